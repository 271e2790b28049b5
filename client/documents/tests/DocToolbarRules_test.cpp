// The drawing toolbar's rules as tables: which buttons and whether the zoom
// box a refresh leaves pressable, the tool state at start, the zoom texts and
// which width and colour a choice changes.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "DocToolbarRules.h"

namespace {

// One case of the refresh: who the user is, the strip before, and what is expected after. The
// defaults of the last four fields suit most rows, so a row names them only when it deals with the
// first refresh or the hidden button.
struct RefreshRow {
  const char* name;
  // Fills in the roles in place. The rows assign Site(n) first and set single rights after it,
  // since that assignment replaces the whole structure.
  std::function<void(ToolbarRoles&)> roles;
  // Together with flipped this describes the whole strip briefly. true with {0, 1, 9} means all on
  // but those three; false with {1} means all off but button 1.
  bool baseOn;             // the expected buttons: all on (or all off) ...
  std::set<int> flipped;   // ... except these
  bool zoomBox;
  // Passed to the refresh by reference, so it is both input and result. The guest rows show the
  // pair: true before gives false after with all buttons off, and false before stays false with
  // the buttons on.
  bool firstRefresh = true;
  // Matters for a SiteCode that has no rules: 65 expects all buttons and the zoom box on, simply
  // because they were on before.
  bool startOn = true;     // the strip before the refresh
  bool firstAfter = true;  // firstRefresh after it
  // Hidden is kept apart from enabled: the row for 113 expects button 23 to be hidden although it
  // is not among the flipped ones and so still counts as enabled.
  bool hidden23 = false;
};

// Starts from default roles with nothing but the SiteCode set, so that a row lists just the rights
// its case depends on.
ToolbarRoles Site(int site) {
  ToolbarRoles r;
  r.siteCode = site;
  return r;
}

// Several rows exist in pairs that differ in one role, to fix which rule wins. A lecturer at 50
// has nearly all buttons, but with layoutNumber 3 has none; at 45 the control right gives buttons
// 0 and 1 and the zoom box, but no longer does so once drawingPermissionOption is set.
TEST(DocToolbarRules, RefreshTable) {
  // The current tool is 9 (pen) in every row.
  const std::vector<RefreshRow> rows = {
      {"45 in conference with control and the drawing slot", [](auto& r) { r = Site(45), r.conferenceShowsVideo = r.controlRight = r.drawingHolder = true; }, true, {9}, true},
      {"45 without the control right", [](auto& r) { r = Site(45), r.conferenceShowsVideo = r.drawingHolder = true; }, true, {0, 1, 9}, false},
      {"45 drawing permission decides the control", [](auto& r) { r = Site(45), r.conferenceShowsVideo = r.drawingHolder = r.controlRight = r.drawingPermissionOption = true; }, true, {0, 1, 9}, false},
      {"45 without the drawing slot", [](auto& r) { r = Site(45), r.conferenceShowsVideo = r.controlRight = true; }, true, {2, 9}, true},
      {"46 without conference", [](auto& r) { r = Site(46), r.controlRight = r.drawingHolder = true; }, false, {}, false},
      {"a layout number disables all", [](auto& r) { r = Site(50), r.lecturer = true, r.layoutNumber = 3; }, false, {}, false},
      {"a guest's first refresh", [](auto& r) { r = Site(50), r.guest = true; }, false, {}, false, true, true, false},
      {"a guest's later refresh", [](auto& r) { r = Site(50), r.guest = true; }, true, {9}, true, false, true, false},
      {"75's monitor keeps button 1", [](auto& r) { r = Site(75), r.monitor = true; }, false, {1}, false, true, true, false},
      {"79 lecturer at first", [](auto& r) { r = Site(79), r.lecturer = true; }, true, {}, true, true, true, false},
      {"79 interpreter at first", [](auto& r) { r = Site(79), r.interpreter = true; }, true, {}, true, true, true, false},
      {"79 anybody else at first", [](auto& r) { r = Site(79); }, false, {}, true, true, true, false},
      {"79 later", [](auto& r) { r = Site(79); }, true, {9}, true, false, true, false},
      {"109 presenter", [](auto& r) { r = Site(109), r.presenter = true; }, true, {9}, true},
      {"109 anybody else", [](auto& r) { r = Site(109); }, false, {}, true},
      {"drawing permission, may grant, neither", [](auto& r) { r = Site(50), r.drawingPermissionOption = r.mayGrantRights = true; }, true, {0, 1, 2, 8, 9}, false},
      {"drawing permission, lecturer", [](auto& r) { r = Site(50), r.drawingPermissionOption = r.mayGrantRights = r.lecturer = true; }, true, {2, 9}, true},
      {"drawing permission, may not grant", [](auto& r) { r = Site(50), r.drawingPermissionOption = true, r.lecturer = true; }, false, {23}, false},
      {"drawing permission, may not grant, login flag", [](auto& r) { r = Site(50), r.drawingPermissionOption = r.keepButtons0And8 = true; }, false, {0, 8, 23}, false},
      {"87 ignores drawing permission: supporter", [](auto& r) { r = Site(87), r.drawingPermissionOption = r.supporter = true; }, true, {2, 9}, true},
      {"50 lecturer", [](auto& r) { r = Site(50), r.lecturer = true; }, true, {2, 9}, true},
      {"50 presenter", [](auto& r) { r = Site(50), r.presenter = true; }, true, {9}, true},
      {"50 participant", [](auto& r) { r = Site(50); }, true, {0, 1, 2, 8, 9, 23}, false},
      {"52 talk right", [](auto& r) { r = Site(52), r.talkRight = true; }, true, {2, 9}, true},
      {"52 nobody", [](auto& r) { r = Site(52); }, false, {}, false},
      {"53 lecturer", [](auto& r) { r = Site(53), r.lecturer = true; }, true, {2, 9}, true},
      {"53 participant", [](auto& r) { r = Site(53); }, false, {}, false},
      {"54 keeps 23", [](auto& r) { r = Site(54); }, true, {0, 1, 2, 8, 9}, false},
      {"56 edition 135 in a policy edition with the talk right", [](auto& r) { r = Site(56), r.editionSiteCode = 135, r.roomPolicy = r.talkRight = true; }, true, {9}, true},
      {"56 edition 135 in a policy edition without it", [](auto& r) { r = Site(56), r.editionSiteCode = 135, r.roomPolicy = true; }, true, {0, 1, 2, 8, 9, 23}, false},
      {"56 edition 133 shared screen with control", [](auto& r) { r = Site(56), r.editionSiteCode = 133, r.sharedScreenRoom = r.controlRight = true; }, true, {2, 9}, false},
      {"59 policy participant", [](auto& r) { r = Site(59), r.roomPolicy = true; }, false, {1}, true},
      {"59 participant", [](auto& r) { r = Site(59); }, true, {0, 2, 8, 9, 23}, false},
      {"60 control right gets 0 and 1 back", [](auto& r) { r = Site(60), r.controlRight = true; }, true, {2, 8, 9, 23}, false},
      {"66 supporter", [](auto& r) { r = Site(66), r.supporter = true; }, false, {1}, false},
      {"66 presenter", [](auto& r) { r = Site(66), r.presenter = true; }, true, {9}, true},
      {"69 participant elsewhere keeps 2", [](auto& r) { r = Site(69); }, true, {0, 1, 8, 9, 23}, false},
      {"69 policy participant", [](auto& r) { r = Site(69), r.roomPolicy = true; }, false, {}, false},
      {"74 policy participant", [](auto& r) { r = Site(74), r.roomPolicy = true; }, false, {}, false},
      {"74 policy talk right", [](auto& r) { r = Site(74), r.roomPolicy = r.talkRight = true; }, true, {0, 1, 2, 8, 9, 23}, false},
      {"78 presenter", [](auto& r) { r = Site(78), r.presenter = true; }, true, {0, 1, 8, 9}, false},
      {"78 presenter with E17 = 2", [](auto& r) { r = Site(78), r.presenter = true, r.optionE17 = 2; }, true, {9}, true},
      {"78 without rights", [](auto& r) { r = Site(78); }, false, {}, false},
      {"84 participant loses only the zoom box", [](auto& r) { r = Site(84); }, true, {2, 9}, false},
      {"86 control right", [](auto& r) { r = Site(86), r.controlRight = true; }, true, {0, 1, 2, 8, 9}, false},
      {"87 participant", [](auto& r) { r = Site(87); }, true, {0, 1, 2, 9, 23}, false},
      {"94 participant keeps 0", [](auto& r) { r = Site(94); }, true, {1, 2, 9, 23}, false},
      {"113 hides 23", [](auto& r) { r = Site(113), r.lecturer = true; }, true, {2, 9}, true, true, true, true, true},
      {"D31 switch off", [](auto& r) { r = Site(50), r.optionD31 = true; }, false, {23, 24}, false},
      {"D31 switch on", [](auto& r) { r = Site(50), r.optionD31 = r.freeDrawing = true; }, true, {0, 1, 2, 8, 9}, false},
      {"D31 lecturer untouched", [](auto& r) { r = Site(50), r.optionD31 = r.lecturer = true; }, true, {2, 9}, true},
      {"login flag keeps 0 and 8", [](auto& r) { r = Site(50), r.keepButtons0And8 = true; }, true, {1, 2, 9, 23}, false},
      {"another SiteCode changes nothing", [](auto& r) { r = Site(65); }, true, {}, true},
  };
  for (const RefreshRow& row : rows) {
    // Names the row in any failure below, as all rows share the same expectations.
    SCOPED_TRACE(row.name);
    ToolbarRoles roles;
    row.roles(roles);
    ToolbarButtons buttons;
    buttons.enabled.fill(row.startOn);
    buttons.zoomBox = row.startOn;
    // A copy, because the refresh writes its answer into it and the row is const.
    bool first = row.firstRefresh;
    RefreshToolbarButtons(roles, kToolPen, first, buttons);
    // Both strips are written as texts of 0 and 1, so one comparison shows the state of all
    // buttons at once instead of failing button by button.
    std::string want, got;
    for (int i = 0; i < kDocToolButtonCount; ++i) {
      // An exclusive or of base and exception. For baseOn true, a flipped button gives 0 and the
      // others 1; for the monitor at 75, with false and {1}, the text begins with 010.
      want += (row.baseOn != (row.flipped.count(i) != 0)) ? '1' : '0';
      got += buttons.enabled[static_cast<std::size_t>(i)] ? '1' : '0';
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(buttons.zoomBox, row.zoomBox);
    EXPECT_EQ(first, row.firstAfter);
    EXPECT_EQ(buttons.button23Hidden, row.hidden23);
  }
}

TEST(DocToolbarRules, StartState) {
  // colour and width are the values in use, the other two pairs are kept for pen and marker. The
  // first row shows the plain start; editions 128 and 129 with d21 start with a red pen of width 2
  // and a yellow marker of width 5, as COLORREF holds red in its lowest byte.
  struct Row {
    int site, edition;
    bool d21;
    COLORREF colour, pen, marker;
    int width, penWidth, markerWidth;
  } rows[] = {
      {50, 0, false, 0, 0, 0, 5, 5, 5},
      {50, 128, true, 255, 255, 0x00FFFF, 2, 2, 5},
      {50, 129, true, 255, 255, 0x00FFFF, 2, 2, 5},
      {50, 128, false, 0, 0, 0, 5, 5, 5},
      {59, 0, false, 0, 0, 0, 2, 5, 5},
      {71, 0, true, 0, 0, 0, 2, 5, 5},
  };
  // The rows also show what is not enough: edition 128 without d21 keeps the plain start, and d21
  // at 71 without such an edition changes no colour. At 59 and 71 just the width in use drops to
  // 2, while those of pen and marker stay 5.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.site * 1000 + row.edition);
    DrawingToolState tools;
    // Tool and zoom begin with values other than the expected ones, so that the start has to reset
    // them and cannot pass by leaving them alone.
    tools.tool = 12;
    tools.zoomSetting = 999;
    StartDrawingTools(row.site, row.edition, row.d21, tools);
    EXPECT_EQ(tools.tool, kToolPointer);
    EXPECT_EQ(tools.previousTool, kToolPointer);
    EXPECT_EQ(tools.zoomSetting, 100);
    EXPECT_EQ(tools.colour, row.colour);
    EXPECT_EQ(tools.penColour, row.pen);
    EXPECT_EQ(tools.markerColour, row.marker);
    EXPECT_EQ(tools.width, row.width);
    EXPECT_EQ(tools.penWidth, row.penWidth);
    EXPECT_EQ(tools.markerWidth, row.markerWidth);
  }
}

// The first part maps an option to a place in the zoom list, the second reads what was typed or
// chosen in the box.
TEST(DocToolbarRules, ZoomTexts) {
  // option A6 -> start index
  EXPECT_EQ(ZoomStartIndex(4), 4);
  // Options 3 and 6 do not keep their own number: 3 shares index 4 with option 4, and 6 shares
  // index 7 with option 7.
  EXPECT_EQ(ZoomStartIndex(3), 4);
  EXPECT_EQ(ZoomStartIndex(6), 7);
  EXPECT_EQ(ZoomStartIndex(7), 7);
  EXPECT_EQ(ZoomStartIndex(0), 0);
  // Values on either side of the known range, 8 and -1, fall back to index 4.
  EXPECT_EQ(ZoomStartIndex(8), 4);
  EXPECT_EQ(ZoomStartIndex(-1), 4);
  // choice has no value when the text names no zoom, whereas percent must always be usable and
  // falls back to 100. The bounds 1 and 300 are accepted, 0 and 301 are not, and a percent sign
  // may stand on both sides.
  struct Row {
    const char* text;
    std::optional<int> choice;
    int percent;
  } rows[] = {
      {"120", 120, 120},  {"250%", 250, 250}, {"%250%", 250, 250}, {"1", 1, 1},      {"300", 300, 300},
      {"0", std::nullopt, 100}, {"301", std::nullopt, 100}, {"-5", std::nullopt, 100}, {"abc", std::nullopt, 100},
      {"", std::nullopt, 100},  {"99999999999", std::nullopt, 100}, {"Fit to window size", 999, 100},
  };
  // "99999999999" does not fit an int and must be refused, not wrapped into some other number. The
  // fit text is a valid choice, 999, but no percentage, so the second function gives 100 for it.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ReadZoomChoice(row.text), row.choice);
    EXPECT_EQ(ZoomPercentOfText(row.text), row.percent);
  }
}

TEST(DocToolbarRules, WithASeparateMarkerAChoiceChangesOnlyThePairOfTheTool) {
  DrawingToolState tools;
  // The width in use and the pen's differ, so a write to the wrong field is seen.
  tools.width = 5, tools.penWidth = 2, tools.markerWidth = 5;
  tools.tool = kToolMarker;
  // The function returns a reference to the field that the choice belongs to, and the assignment
  // goes straight into it. With a separate marker and the marker as the tool, that is markerWidth.
  ChosenWidth(tools, true) = 9;
  EXPECT_EQ(tools.markerWidth, 9);
  EXPECT_EQ(tools.penWidth, 2);
  EXPECT_EQ(tools.width, 5);
  tools.tool = kToolPen;
  // The tool was changed just above, so the same kind of call now reaches the pen's colour and
  // leaves the marker's at its initial 0.
  ChosenColour(tools, true) = RGB(1, 2, 3);
  EXPECT_EQ(tools.penColour, RGB(1, 2, 3));
  EXPECT_EQ(tools.markerColour, 0u);
  // Without a separate marker the tool no longer matters: the shared width becomes 7 although the
  // pen is chosen, and penWidth stays 2.
  ChosenWidth(tools, false) = 7;
  EXPECT_EQ(tools.width, 7);
  EXPECT_EQ(tools.penWidth, 2);
}

}  // namespace
