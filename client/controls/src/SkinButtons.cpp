// Button tables of the skinned windows.

#include <array>
#include <cstring>
#include <vector>

#include "SkinLayout.h"

namespace {

// Each folder ends with its separator because Emit joins folder and picture without adding one.
constexpr const char* kSkins = "Skins\\";
constexpr const char* kCommon = "Skins\\Button\\Common\\";
constexpr const char* kWeb = "Skins\\Button\\Web\\";
constexpr const char* kRecording = "Skins\\Button\\Recording\\";
constexpr const char* kVideo = "Skins\\Button\\Video\\";
constexpr const char* kPlayer = "Skins\\Button\\player\\";
constexpr const char* kRoom = "Skins\\Button\\room\\";
constexpr const char* kDocWhite = "Skins\\Button\\DocWhite\\";
constexpr const char* kTarv = "Skins\\Button\\Tarv\\";
constexpr const char* kDrawing = "Skins\\button\\drawing\\";
constexpr const char* kCamctrl = "Skins\\button\\camctrl\\";

// One row of a table. The second picture and tip belong to variant 1 and
// default to the first ones.
struct Button {
  const char* folder = kCommon;
  const char* picture = "";
  const char* picture2 = nullptr;
  const char* tip = "";
  const char* tip2 = nullptr;
  int x = 0;
  int y = 0;
  // A hidden row is still handed out, with its show value set to hidden, so row numbers stay the
  // same across editions.
  bool shown = true;
  // Number of frames in the picture strip, passed on unchanged to the button that draws it.
  int frames = 4;

  void MoveTo(int newX, int newY) {
    x = newX;
    y = newY;
  }
};

Button Row(const char* folder, const char* picture, int x, int y, const char* tip = "", bool shown = true) {
  // Leaves the second picture and tip null, so both variants of the row look the same.
  Button b;
  b.folder = folder;
  b.picture = picture;
  b.tip = tip;
  b.x = x;
  b.y = y;
  b.shown = shown;
  return b;
}

Button Toggle(const char* folder, const char* picture, const char* picture2, int x, int y, const char* tip = "",
              const char* tip2 = nullptr, bool shown = true) {
  // Only variant 1 uses picture2. A null tip2 keeps the first tip for both variants, so a tip that
  // has to change with the picture must be given twice.
  Button b = Row(folder, picture, x, y, tip, shown);
  b.picture2 = picture2;
  b.tip2 = tip2;
  return b;
}

// Copies text into a fixed field, cutting it short without splitting a
// UTF-8 character.
void CopyText(char* field, size_t size, const std::string& text) {
  size_t n = text.size();
  if (n >= size) {
    // One byte is kept for the terminator, so size must be at least 1. If the first byte left out
    // continues a character, the cut moves back to where that character starts: with size 4, two
    // letters and a three-byte character keep just the two letters.
    n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

bool Emit(const SkinLayoutState& s, const Button& b, int variant, SkinButtonInfo& info) {
  // Any variant other than 1 counts as the first one, and a missing second picture falls back to
  // the first.
  const char* picture = (variant == 1 && b.picture2) ? b.picture2 : b.picture;
  const char* tip = (variant == 1 && b.tip2) ? b.tip2 : b.tip;
  // The relative path goes through s.Picture before it is copied, and a result too long for the
  // field is cut short by CopyText.
  CopyText(info.picturePath, sizeof info.picturePath, s.Picture((std::string(b.folder) + picture).c_str()));
  info.cursor = kSkinButtonCursor;
  info.frames = b.frames;
  info.show = b.shown ? kSkinButtonShown : kSkinButtonHidden;
  info.x = b.x;
  info.y = b.y;
  CopyText(info.tip, sizeof info.tip, tip);
  return true;
}

bool EmitRow(const SkinLayoutState& s, const std::vector<Button>& rows, int row, int variant, SkinButtonInfo& info) {
  // A row outside the table returns false and leaves info untouched, so a caller can count upwards
  // until it gets false.
  if (row < 0 || row >= static_cast<int>(rows.size())) return false;
  return Emit(s, rows[static_cast<size_t>(row)], variant, info);
}

bool In(int value, std::initializer_list<int> set) {
  for (int v : set)
    if (v == value) return true;
  return false;
}

// Both ends belong to the range: Between(60, 57, 62) and Between(62, 57, 62) are true.
bool Between(int value, int low, int high) { return value >= low && value <= high; }

// --- Sign-in dialogs -------------------------------------------------------

std::vector<Button> LoginButtons(const SkinLayoutState& s) {
  // The classic family has two rows; the other one has a third, the registration button, which
  // starts hidden.
  if (s.Family() == SkinFamily::Classic)
    return {Row(kSkins, "login_ok.bmp", 97, 137), Row(kSkins, "login_cancel.bmp", 178, 137)};
  std::vector<Button> rows = {Row(kCommon, "login_ok.bmp", 97, 137), Row(kCommon, "login_cancel.bmp", 178, 137),
                              Row(kCommon, "login_reg.bmp", 52, 184, "", false)};
  // Leaving the switch through break shows row 2. Site 89 therefore keeps the default positions
  // and gains the button, while sites not listed return early with it hidden.
  switch (s.siteCode) {
    case 89: break;
    case 114: rows[0].y = rows[1].y = 160; break;
    case 128: rows[0].MoveTo(85, 151), rows[1].MoveTo(170, 151); break;
    case 129: rows[0].MoveTo(85, 169), rows[1].MoveTo(170, 169); break;
    case 140: rows[0].MoveTo(86, 161), rows[1].MoveTo(170, 161); break;
    case 153: rows[0].MoveTo(97, 151), rows[1].MoveTo(178, 151); break;
    default: return rows;
  }
  rows[2].shown = true;
  return rows;
}

// --- Conference title bar --------------------------------------------------

bool IsMainTitleSite(int siteCode) {
  // Sites 60 and 87 are left out of the ranges because GetConfRoomButton gives them other tables.
  return In(siteCode, {50, 52, 95, 105, 109, 117, 120}) || Between(siteCode, 55, 59) || Between(siteCode, 61, 64) ||
         Between(siteCode, 66, 86) || Between(siteCode, 88, 93) || Between(siteCode, 99, 101);
}

std::vector<Button> ClassicTitleButtons(const SkinLayoutState& s) {
  const bool customer = s.siteCode == 113 || s.siteCode == 114;
  // Decides two things: which x positions apply, and whether the first two rows or the two gis
  // rows are shown. Sites 45 and 113 show the gis rows and hide the video and snapshot buttons.
  const bool wide = s.siteCode == 45 || s.siteCode == 113;  // the first of the two columns
  const char* folder = customer ? kTarv : kSkins;
  const int y = customer ? 8 : 6;
  std::vector<Button> rows = {
      Row(folder, "show_video.bmp", 231, y, "View video", !wide),
      Row(folder, "openshapshot.bmp", 265, y, "Snapshot", !wide),
      Row(folder, "doc_mode.bmp", wide ? 608 : 357, y, "Collaboration mode"),
      Row(folder, "appshare_mode.bmp", wide ? 702 : 450, y, "Radioactivity program share mode"),
      Row(folder, "conf_min.bmp", wide ? 1174 : 920, y, "Minimize"),
      Row(folder, "conf_close.bmp", wide ? 1208 : 954, y, "Close program"),
      Row(folder, "gis1.bmp", 5, 990, "", wide),
      Row(folder, "gis2.bmp", 5, 990, "", wide),
      Row(folder, "view_video.bmp", 5, 990),
  };
  // Site 113 takes its visibility from the wide layout but has its own x positions. These
  // assignments must follow the table, which has just filled in the wide ones.
  if (s.siteCode == 113) {
    rows[2].x = 378;
    rows[3].x = 472;
    rows[4].x = 920;
    rows[5].x = 954;
  }
  return rows;
}

// Rows 0 to 9 (and 10, 11) of the main title bar at their meeting positions.
std::vector<Button> MainTitleBase() {
  // The callers address these rows by number, so the order is fixed and a new row can only be
  // added at the end.
  return {
      Row(kCommon, "Go_Conf_Room.bmp", 632, 8),
      Row(kCommon, "Go_Learning_Room.bmp", 727, 8),
      Row(kCommon, "Go_Web_Mode.bmp", 822, 8),
      Row(kCommon, "Minimize_Program.bmp", 964, 13, "Minimize"),
      Toggle(kCommon, "Maximize_Program.bmp", "Restore_Program.bmp", 980, 13, "Maximize"),
      Row(kCommon, "Exit_room.bmp", 996, 13, "Close program"),
      Row(kCommon, "view_video.bmp", 0, 0, "", false),
      Row(kCommon, "screen_mode.bmp", 915, 8, "Close program"),
      Row(kCommon, "bd.bmp", 910, 8, "", false),
      Row(kCommon, "dictionary.bmp", 840, 8, "", false),
      Row(kCommon, "view_video.bmp", 6, 181, "", false),
      Row(kCommon, "app_close.bmp", 817, 9, "", false),
  };
}

// Class modes hide the meeting and screen buttons and close up the rest.
void ApplyClassTitleChange(const SkinLayoutState& s, std::vector<Button>& rows) {
  if (!s.IsClassMode()) return;
  rows[0].shown = false;
  rows[7].shown = false;
  // Row 2 must take the place of row 1 before row 1 moves. From the base positions row 2 goes from
  // 822 to 727 and row 1 from 727 to 632; in the other order both would end at 632.
  rows[2].MoveTo(rows[1].x, rows[1].y);
  rows[1].MoveTo(rows[0].x, rows[0].y);
}

std::vector<Button> MainTitleButtons(const SkinLayoutState& s, int selfLecturer) {
  std::vector<Button> rows = MainTitleBase();
  // These positions come before the class-mode change, which copies them: with the option on,
  // class mode puts row 2 at 715 and row 1 at 636.
  if (s.optionD9) {
    rows[0].MoveTo(636, 9);
    rows[1].MoveTo(715, 9);
    rows[2].MoveTo(795, 9);
    rows[7].MoveTo(875, 9);
  }
  ApplyClassTitleChange(s, rows);
  // Rows 9, 10 and 11 are extras that start hidden, and each is shown for one edition.
  // GetConfRoomButtonCount reports enough rows for that edition to reach its extra button.
  if (s.siteCode == 52) rows[10].shown = true;
  if (s.siteCode == 86 && selfLecturer == 0) rows[9].shown = true;
  // Runs after the class-mode change, so row 0 takes the place where row 2 has ended up.
  if (s.siteCode == 117) rows[0].MoveTo(rows[2].x, rows[2].y);
  // Comes last so that these editions override the earlier steps. Only x is changed; y stays as
  // set above.
  switch (s.originalSiteCode) {
    case 111:
    case 128:
    case 129:
      rows[1].x = 769;
      rows[2].x = 864;
      // Site 117 has just moved row 0 to row 2's place; for this original site it goes back to
      // 632.
      if (s.siteCode == 117 && s.originalSiteCode == 111) rows[0].x = 632;
      break;
    case 135:
      rows[11].shown = true;
      rows[0].x = 568;
      rows[1].x = 628;
      rows[2].x = 688;
      rows[7].x = 748;
      if (s.IsLectureMode()) {
        rows[1].x = 686;
        rows[2].x = 748;
      }
      break;
    default: break;
  }
  return rows;
}

std::vector<Button> ShortTitleButtons(const SkinLayoutState& s) {
  return {
      Row(kCommon, "Go_Conf_Room.bmp", 666, 8),
      Row(kCommon, "Go_Learning_Room.bmp", 766, 8),
      Row(kCommon, "Go_Web_Mode.bmp", 864, 8),
      Row(kCommon, "Minimize_Program.bmp", 975, 13, "Minimize"),
      Toggle(kCommon, "Maximize_Program.bmp", "Restore_Program.bmp", 975, 13, "Maximize", nullptr, s.editionFlag1),
      Row(kCommon, "Exit_room.bmp", 997, 13, "Close program"),
  };
}

std::vector<Button> SupportTitleButtons(const SkinLayoutState& s) {
  std::vector<Button> rows = MainTitleBase();
  // Keeps rows 0 to 9 and then adds the video button as row 10, so row 10 here is a different
  // button from row 10 of the main title bar.
  rows.resize(10);
  ApplyClassTitleChange(s, rows);
  rows.push_back(Row(kCommon, "pt_video.bmp", 860, 6, "", s.optionC19));
  return rows;
}

// --- Participant box: talk and control permissions -------------------------

std::vector<Button> TalkControlButtons(const SkinLayoutState& s) {
  // In login mode 2, rows 2 and 4 use the talk pictures in place of the control ones; their
  // numbers and default places do not change.
  const bool seminar = s.loginMode == 2;
  std::vector<Button> rows = {
      Row(kCommon, "Audio_All.bmp", 115, 7),
      Toggle(kCommon, "TalkPermission_on.bmp", "TalkPermission_off.bmp", 8, 177),
      seminar ? Toggle(kCommon, "TalkPermission_on.bmp", "TalkPermission_off.bmp", 110, 177)
              : Toggle(kCommon, "CtrlPermission_on.bmp", "CtrlPermission_off.bmp", 110, 177),
      Row(kCommon, "Rqst_TalkPermission.bmp", 8, 177),
      Row(kCommon, seminar ? "Rqst_TalkPermission.bmp" : "Rqst_CtrlPermission.bmp", 110, 177),
      Toggle(kCommon, "DesktopShareStart.bmp", "DesktopShareStop.bmp", 5, 177),
  };
  const int site = s.siteCode;
  const bool grouped = site == 53 || site == 54 || Between(site, 57, 62);
  if (!s.IsClassMode()) {
    if (site == 109) {
      rows[0].picture = "AllTalkPermission_on.bmp";
      rows[0].picture2 = "AllTalkPermission_off.bmp";
      rows[0].MoveTo(110, 7);
    }
    // Rows 2 and 4 share one place, as do rows 1 and 3, so they are moved together.
    if (site == 79) rows[2].x = rows[4].x = 209;
    if (s.originalSiteCode == 133) {
      rows[0].MoveTo(115, 107);
      for (int i = 1; i <= 4; ++i) rows[i].y = 277;
    }
  } else {
    // In class modes rows 1 to 4 share one place and row 5 goes to the left; the cases below
    // refine this.
    for (int i = 1; i <= 4; ++i) rows[i].MoveTo(93, 177);
    rows[5].MoveTo(7, 177);
    // Grouped sites are tested first, so the layout column has no effect on them.
    if (grouped) {
      rows[0].MoveTo(0, 0);
      for (int i = 1; i <= 3; ++i) rows[i].MoveTo(113, 219);
      rows[4].MoveTo(9, 219);
    } else if (s.Family() == SkinFamily::Skin && site != 52) {
      // 0 means the column has no layout of its own, and the class positions set above remain.
      int y = 0;
      switch (s.ClassColumn()) {
        case ClassLayoutColumn::L11: y = 219; break;
        case ClassLayoutColumn::L12: y = seminar ? 294 : 296; break;
        case ClassLayoutColumn::L14: y = 202; break;
        default: break;
      }
      if (y != 0) {
        rows[0].MoveTo(0, 0);
        for (int i = 1; i <= 4; ++i) rows[i].MoveTo(seminar ? 93 : 108, y);
        // Row 5 normally starts at x = 3; column L11 in login mode 2 is the one case that uses 9.
        if (s.ClassColumn() == ClassLayoutColumn::L11 && seminar)
          rows[5].MoveTo(9, 219);
        else
          rows[5].MoveTo(3, y);
      }
    }
    // Comes after the column layout on purpose, since it replaces the places of rows 1 and 2 that
    // were set there.
    if (seminar && s.originalSiteCode == 112) {
      rows[1].MoveTo(115, 202);
      rows[2].MoveTo(115, 202);
    }
  }

  // Visible rows as a bit mask (bit i for row i).
  constexpr int kMeeting = 0b100100, kLearning = 0b101100, kSeminar = 0b110100;
  // The lowest bit is row 0, so 0b101100 shows rows 2, 3 and 5. The branches also differ for a
  // login mode that is neither 1 nor 2: the list with site 56 falls back to kSeminar, site 75 to
  // kLearning and the remaining sites to kMeeting.
  int visible;
  if (In(site, {45, 46, 52}))
    visible = 0b101111;
  else if (grouped)
    visible = kMeeting;
  else if (In(site, {56, 93, 99, 100, 101, 117, 120}))
    visible = s.loginMode == 1 ? kLearning : kSeminar;
  else if (site == 75)
    visible = seminar ? kSeminar : kLearning;
  else
    visible = s.loginMode == 1 ? kLearning : (seminar ? kSeminar : kMeeting);
  // Overwrites the shown flag of each row, so visibility set earlier in this function would be
  // lost. Changes belong in the masks.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].shown = (visible >> i) & 1;
  return rows;
}

// --- Document tool bar -------------------------------------------------------

struct DocTool {
  const char* picture;
  const char* tip;
};

// The position in this list is the row number in both drawing tool bars. Inserting a tool shifts
// the later rows, and with them the coordinate arrays and the numbered exceptions below.
constexpr std::array<DocTool, 22> kDocTools = {{
    {"doctool_openl.bmp", "Open local document"},
    {"doctool_opens.bmp", "Open document from server"},
    {"doctool_browser.bmp", "Web Page"},
    {"doctool_save.bmp", "Save current page"},
    {"doctool_print.bmp", "Print current page"},
    {"doctool_capture1.bmp", "Area Capture"},
    {"doctool_capture2.bmp", "Window Capture"},
    {"doctool_normal.bmp", "..."},
    {"doctool_mark.bmp", "Marking"},
    {"doctool_pen1.bmp", "Pen"},
    {"doctool_pen2.bmp", "Transparent Pen"},
    {"doctool_text.bmp", "Text"},
    {"doctool_line.bmp", "Line"},
    {"doctool_framerect.bmp", "Rectangle"},
    {"doctool_fillrect.bmp", "Filled Rectangle"},
    {"doctool_arc.bmp", "Ellipse"},
    {"doctool_ellipse.bmp", "Filled Ellipse"},
    {"doctool_erase1.bmp", "Eraser"},
    {"doctool_erase2.bmp", "Area Eraser"},
    {"doctool_erase3.bmp", "Clear All"},
    {"doctool_color.bmp", "Select drawing color"},
    {"doctool_penwidth.bmp", "Select pen width"},
}};

constexpr const char* kFullScreenTip = "Full Screen Presentation Mode";

// The 22 common tools plus the options row, all in one folder.
std::vector<Button> DocToolRows(const char* folder) {
  std::vector<Button> rows;
  for (const DocTool& tool : kDocTools) rows.push_back(Row(folder, tool.picture, 0, 0, tool.tip));
  // Becomes row 22, right after the common tools 0 to 21, and starts hidden.
  rows.push_back(Row(folder, "doctool_option.bmp", 0, 0, "Document Appearance", false));
  return rows;
}

std::vector<Button> DocToolButtons(const SkinLayoutState& s) {
  // The skin family gets 25 rows: 22 tools, the options row and two toggles. The classic family
  // gets 24, and with no family the table is empty, so each row request fails.
  if (s.Family() == SkinFamily::Skin) {
    std::vector<Button> rows = DocToolRows(kDrawing);
    rows.push_back(Toggle(kDrawing, "doctool_pton.bmp", "doctool_ptoff.bmp", 0, 0, kFullScreenTip));
    rows.push_back(Toggle(kDrawing, "doctool_dcoff.bmp", "doctool_dcon.bmp", 0, 0, "Disable drawing", "Enable drawing",
                          false));
    constexpr std::array<int, 25> xs = {8,   37,  66,  106, 135, 175, 204, 244, 66,  273, 302, 342, 371,
                                        411, 440, 469, 498, 538, 567, 596, 636, 665, 754, 754, 776};
    // xs is read by row number and must hold one entry for each row; adding a row means adding an
    // x as well.
    for (size_t i = 0; i < rows.size(); ++i) rows[i].MoveTo(xs[i], 5);
    // Rows 2 and 8 both sit at x = 66, so row 2 is hidden to leave that place to row 8.
    rows[2].shown = false;
    if (s.optionD31) {
      // Moves the full-screen toggle left from 754 to 747, which makes room for row 24 at 776.
      rows[23].MoveTo(747, 5);
      rows[24].shown = true;
    }
    if (s.originalSiteCode == 128 || s.originalSiteCode == 129) {
      rows[15].x = 440;
      constexpr std::array<int, 7> moved = {480, 509, 538, 578, 607, 637, 710};
      // Entry i belongs to row 17 + i, so the first value goes to row 17 and the last, 710, to row
      // 23. That replaces the 747 the option may have set.
      for (size_t i = 0; i < moved.size(); ++i) rows[17 + i].x = moved[i];
    }
    if (s.siteCode == 71) {
      constexpr std::array<int, 5> moved = {675, 607, 636, 0, 766};
      // Entry i belongs to row 19 + i. The 0 falls on row 22, the options row, which is hidden.
      for (size_t i = 0; i < moved.size(); ++i) rows[19 + i].x = moved[i];
    }
    if (s.siteCode == 79) rows[23].shown = false;
    if (s.siteCode == 59) rows[1].tip = "내 자료";
    return rows;
  }
  if (s.Family() != SkinFamily::Classic) return {};
  std::vector<Button> rows = DocToolRows(kSkins);
  rows.push_back(Row(kSkins, "doctool_fullscr.bmp", 0, 0, kFullScreenTip, false));
  if (s.siteCode == 45) {
    constexpr std::array<int, 24> xs = {7,   33,  61,  105, 131, 175, 201, 235, 261, 289, 315, 349,
                                        375, 409, 435, 461, 487, 521, 547, 573, 617, 645, 730, 730};
    // Rows 5 and 6, the two capture tools, sit one pixel lower than the rest of the bar.
    for (size_t i = 0; i < rows.size(); ++i) rows[i].MoveTo(xs[i], (i == 5 || i == 6) ? 9 : 8);
  } else {
    // The vertical palette of SiteCode 46.
    constexpr std::array<POINT, 10> top = {
        {{13, 19}, {13, 59}, {13, 99}, {5, 282}, {35, 282}, {5, 312}, {35, 312}, {13, 139}, {13, 179}, {13, 219}}};
    // The first ten rows have hand-set places; the remaining tools follow the regular two-column
    // pattern below.
    for (size_t i = 0; i < top.size(); ++i) rows[i].MoveTo(top[i].x, top[i].y);
    // Even rows go in the left column and odd rows in the right, and each pair is 30 pixels lower.
    // Row 10 is at 5,342, row 13 at 35,372 and row 21 at 35,492.
    for (int i = 10; i <= 21; ++i) rows[static_cast<size_t>(i)].MoveTo(i % 2 == 0 ? 5 : 35, 342 + 30 * ((i - 10) / 2));
    rows[22].MoveTo(617, 8);
    rows[23].MoveTo(617, 8);
    rows[0].frames = rows[1].frames = 5;
  }
  return rows;
}

std::vector<Button> DocDrawToolButtons() {
  std::vector<Button> rows;
  constexpr std::array<int, 5> columns = {8, 39, 70, 101, 132};
  // Takes the 22 common tools alone, without the options row that DocToolRows adds.
  for (size_t i = 0; i < kDocTools.size(); ++i) rows.push_back(Row(kDrawing, kDocTools[i].picture, 0, 0, kDocTools[i].tip));
  // The file and page commands stay in the table but are hidden, so the row numbers still match
  // kDocTools.
  for (size_t i = 0; i <= 4; ++i) rows[i].MoveTo(columns[i], 8), rows[i].shown = false;
  rows[5].MoveTo(8, 8), rows[5].shown = false;
  rows[6].MoveTo(39, 8), rows[6].shown = false;
  rows[7].MoveTo(8, 44);
  // Row 8 lies under row 7 in the first cell and is hidden, which is why the grid continues with
  // row 9 in cell 1.
  rows[8].MoveTo(8, 44), rows[8].shown = false;
  // Rows 9 on fill the five-column grid after row 7's cell.
  for (size_t i = 9; i < rows.size(); ++i) {
    const size_t cell = i - 8;  // row 7 sits in cell 0
    // Row 9 is cell 1, at 39,44. Row 13 is cell 5 and starts the second line at 8,80. Row 21 is
    // cell 13, at 101,116.
    rows[i].MoveTo(columns[cell % 5], 44 + 36 * static_cast<int>(cell / 5));
  }
  return rows;
}

// --- Other bars --------------------------------------------------------------

std::vector<Button> DocWhiteButtons(const SkinLayoutState& s) {
  const int y = s.optionD9 ? 6 : 5;
  std::array<int, 3> xs = {105, 144, 187};
  // Site 79 is tested before the option and decides x alone, while y follows the option for each
  // site, 79 included.
  if (s.siteCode == 79)
    xs = {202, 241, 284};
  else if (s.optionD9)
    xs = {97, 138, 181};
  return {Row(kDocWhite, "Upload.bmp", xs[0], y), Row(kDocWhite, "Download.bmp", xs[1], y),
          Row(kDocWhite, "Delete.bmp", xs[2], y)};
}

std::vector<Button> WebShareButtons(const SkinLayoutState& s) {
  const bool classic = s.Family() == SkinFamily::Classic;
  const char* folder = classic ? kSkins : kWeb;
  std::vector<Button> rows = {
      Row(folder, "url_prev.bmp", 0, 0, "Back"),
      Row(folder, "url_next.bmp", 0, 0, "Forword"),
      Row(folder, "url_stop.bmp", 0, 0, "Stop"),
      Row(folder, "url_refresh.bmp", 0, 0, "Refresh"),
      Row(folder, "url_go.bmp", 0, 0, "Open"),
      Toggle(folder, "url_block.bmp", "url_unblock.bmp", 0, 0, "Open"),
      Row(folder, "url_share.bmp", 0, 0, "Open"),
  };
  if (classic) {
    constexpr std::array<int, 7> xs = {13, 47, 81, 115, 881, 940, 940};
    // Rows 5 and 6 share x = 940, and row 6 is hidden just below.
    for (size_t i = 0; i < rows.size(); ++i) rows[i].MoveTo(xs[i], 6);
    rows[6].shown = false;
    return rows;
  }
  // This button is shown only when the launch address is longer than four characters; otherwise
  // the row exists but is hidden.
  rows.push_back(Row(kWeb, "contents_load.bmp", 0, 0, "", s.launchWebAddressLength > 4));
  rows.push_back(Toggle(kWeb, "url_grantctrlpmss.bmp", "url_cancelctrlpmss.bmp", 0, 0));
  constexpr std::array<int, 9> skinXs = {16, 45, 76, 105, 526, 557, 639, 721, 721};
  constexpr std::array<int, 9> site79Xs = {9, 38, 67, 96, 499, 530, 613, 721, 721};
  constexpr std::array<int, 9> ys = {6, 6, 5, 5, 5, 5, 5, 5, 5};
  const std::array<int, 9>& xs = s.siteCode == 79 ? site79Xs : skinXs;
  // The three arrays have nine entries for the seven shared rows and the two added above, and have
  // to grow with the table.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].MoveTo(xs[i], ys[i]);
  return rows;
}

bool IsCompactPanelEdition(const SkinLayoutState& s) {
  // Checks the current site code for two editions and the original site code for three others.
  // Both the volume and the recording panel depend on it, so a change here moves the buttons of
  // both.
  return s.siteCode == 113 || s.siteCode == 114 || In(s.originalSiteCode, {111, 128, 129});
}

std::vector<Button> VolumePanelButtons(const SkinLayoutState& s) {
  const bool classic = s.Family() == SkinFamily::Classic;
  const char* folder = classic ? kSkins : kCommon;
  std::vector<Button> rows = {
      Toggle(folder, "mic_on.bmp", "mic_off.bmp", 8, 5, "Mic Off", "Mic On"),
      Toggle(folder, "spk_on.bmp", "spk_off.bmp", 110, 5, "Speaker Off", "Speaker On"),
  };
  // The first match wins: the compact editions come before the option, and the option before the
  // classic positions. The skin family keeps the table's own places when neither applies.
  if (IsCompactPanelEdition(s)) {
    rows[0].MoveTo(8, 2);
    rows[1].MoveTo(84, 2);
  } else if (s.optionD9) {
    rows[0].MoveTo(5, 4);
    rows[1].MoveTo(108, 4);
  } else if (classic) {
    rows[0].MoveTo(7, 1);
    rows[1].MoveTo(83, 1);
  }
  return rows;
}

std::vector<Button> RecordButtons(const SkinLayoutState& s) {
  // Classic returns here, so the compact places and the hiding for original site 133 below do not
  // reach it.
  if (s.Family() == SkinFamily::Classic)
    return {Row(kSkins, "rec_start.bmp", 2, 1, "Start recording"), Row(kSkins, "rec_stop.bmp", 25, 1, "Stop recording")};
  std::vector<Button> rows = {Row(kRecording, "Start_Recording.bmp", 91, 6, "Start recording"),
                              Row(kRecording, "Stop_Recording.bmp", 165, 6, "Stop recording")};
  // Start and stop share one place in the compact editions.
  if (IsCompactPanelEdition(s)) rows[0].MoveTo(77, 7), rows[1].MoveTo(77, 7);
  if (s.originalSiteCode == 133) rows[0].shown = rows[1].shown = false;
  return rows;
}

std::vector<Button> SidePanelTabButtons(const SkinLayoutState& s) {
  if (s.Family() == SkinFamily::Classic)
    return {Row(kSkins, "unt_user.bmp", 4, 6, "user list", false), Row(kSkins, "unt_text.bmp", 4, 6, "text chatting"),
            Row(kSkins, "unt_doc.bmp", 68, 6, "Document sharing")};
  const bool customer = s.siteCode == 113 || s.siteCode == 114;
  // The three tables of this function differ in pictures and places but keep one order: user list,
  // chat, documents. Callers can therefore use the same row numbers for all of them.
  if (!s.IsClassMode() && !customer) {
    std::vector<Button> rows = {Row(kCommon, "Text_Tab.bmp", 11, 4, "user list", false),
                                Row(kCommon, "Text_Tab.bmp", 11, 4, "text chatting"),
                                Row(kCommon, "Doc_Tab.bmp", 82, 4, "Document sharing")};
    // Without the chat tab, the document tab moves from 82 to the chat tab's place at 11.
    if (s.siteCode == 59) rows[1].shown = false, rows[2].MoveTo(11, 4);
    return rows;
  }
  std::vector<Button> rows = {Row(kCommon, "Paticipant_Tab_L.bmp", 12, 4, "user list"),
                              Row(kCommon, "Text_Tab_L.bmp", 77, 4, "text chatting"),
                              Row(kCommon, "Doc_Tab_L.bmp", 135, 4, "Document sharing")};
  // With the user tab hidden, the other two close up to the left: chat goes from 77 to 12 and
  // documents from 135 to 67.
  if (s.optionF24 || customer) {
    rows[0].shown = false;
    rows[1].MoveTo(12, 4);
    rows[2].MoveTo(67, 4);
  }
  // Must stay after the step above: site 59 puts the document tab at 77 even when that step has
  // just set 67.
  if (s.siteCode == 59) rows[1].shown = false, rows[2].MoveTo(77, 4);
  return rows;
}

std::vector<Button> LobbyButtons(const SkinLayoutState& s, int variant) {
  if (s.Family() == SkinFamily::Classic) {
    std::vector<Button> rows = {
        Row(kSkins, "room_refresh.bmp", 21, 4),      Row(kSkins, "room_create.bmp", 69, 4),
        Row(kSkins, "room_update.bmp", 117, 4),      Row(kSkins, "room_delete.bmp", 165, 4),
        Row(kSkins, "room_check_device.bmp", 218, 4), Row(kSkins, "room_close.bmp", 265, 4),
    };
    if (s.siteCode == 46) {
      // Hides create, update and delete, then moves the device check and close buttons into the
      // first two free places.
      rows[1].shown = rows[2].shown = rows[3].shown = false;
      rows[4].MoveTo(69, 4);
      rows[5].MoveTo(117, 4);
    }
    return rows;
  }
  // Here the variant selects the picture folder and not a second picture, since these rows have
  // none. The classic table above ignores it.
  const char* folder = variant == 1 ? kCommon : kRoom;
  std::vector<Button> rows = {
      Row(folder, "room_refresh.bmp", 21, 4),         Row(folder, "room_create.bmp", 69, 4),
      Row(folder, "room_update.bmp", 117, 4),         Row(folder, "room_delete.bmp", 165, 4),
      Row(folder, "room_check_device.bmp", 218, 4),   Row(folder, "room_close.bmp", 265, 4),
      Row(folder, "room_pos_up.bmp", 265, 4),         Row(folder, "room_pos_down.bmp", 265, 4),
      Row(folder, "room_wusers.bmp", 5, 51, "", false), Row(folder, "room_rusers.bmp", 86, 51, "", false),
  };
  if (s.originalSiteCode == 150) {
    // Same idea as site 46 in the classic table, but the two position buttons, rows 6 and 7, are
    // hidden as well.
    for (size_t i : {1, 2, 3, 6, 7}) rows[i].shown = false;
    rows[4].MoveTo(69, 4);
    rows[5].MoveTo(117, 4);
  }
  if (s.originalSiteCode == 153) rows[8].shown = rows[9].shown = true;
  if (s.siteCode == 66 && s.userType == 3) {
    // With the device check hidden, close moves into its place at 218.
    rows[4].shown = false;
    rows[5].MoveTo(218, 4);
  }
  return rows;
}

std::vector<Button> CameraControlButtons() {
  struct Pad {
    const char* picture;
    const char* tip;
  };
  constexpr std::array<Pad, 9> pad = {{
      {"cclefttop.bmp", "왼쪽 위로 이동"},
      {"cctop.bmp", "위로 이동"},
      {"ccrighttop.bmp", "오른쪽 위로 이동"},
      {"ccleft.bmp", "왼쪽으로 이동"},
      {"ccorigin.bmp", "초기 위치로 이동"},
      {"ccright.bmp", "오른쪽으로 이동"},
      {"ccleftbottom.bmp", "왼쪽 아래로 이동"},
      {"ccbottom.bmp", "아래로 이동"},
      {"ccrightbottom.bmp", "오른쪽 아래로 이동"},
  }};
  constexpr std::array<int, 3> xs = {21, 62, 104};
  constexpr std::array<int, 3> ys = {312, 353, 395};
  std::vector<Button> rows;
  for (size_t i = 0; i < pad.size(); ++i) rows.push_back(Row(kCamctrl, pad[i].picture, xs[i % 3], ys[i / 3], pad[i].tip));
  rows.push_back(Row(kCamctrl, "cczoomin.bmp", 23, 448, "축소"));
  rows.push_back(Row(kCamctrl, "cczoomout.bmp", 86, 448, "확대"));
  rows.push_back(Row(kCamctrl, "ccquit.bmp", 325, 5, "닫기"));
  return rows;
}

}  // namespace

bool CSkinLayout::GetLoginButton(int row, SkinButtonInfo& info, int variant) const {
  const SkinLayoutState s = CurrentState();
  // The table is built again from the current state on each call, so a change of edition or mode
  // shows at the next request. There is no family check: without a family the non-classic rows are
  // used.
  return EmitRow(s, LoginButtons(s), row, variant, info);
}

int CSkinLayout::GetConfRoomButtonCount() const {
  const SkinLayoutState s = CurrentState();
  const int site = s.siteCode;
  // The classic table has nine rows for its four sites, and this count limits how many are asked
  // for: eight take in the two gis rows, six stop before them.
  if (site == 45 || site == 113) return 8;
  if (site == 46 || site == 114) return 6;
  // Site 52 needs row 10 of the main table, and sites 87 and 94 have the video button as their row
  // 10, so all three need a count of 11.
  if (In(site, {52, 87, 94})) return 11;
  if (site == 53 || site == 54) return 7;
  // Ten rows reach row 9, the dictionary button, which MainTitleButtons can show for this site.
  if (site == 86) return 10;
  if (In(site, {50, 95, 105, 109, 117, 120}) || Between(site, 55, 64) || Between(site, 66, 85) ||
      Between(site, 88, 93) || Between(site, 99, 101))
    return s.originalSiteCode == 135 ? 12 : 9;
  return 0;
}

// For a site without a table the result is true for whatever row is asked and info stays unfilled.
// Loops must therefore be bounded by GetConfRoomButtonCount, not by waiting for false.
// selfLecturer matters for site 86 alone.
bool CSkinLayout::GetConfRoomButton(int row, SkinButtonInfo& info, int variant, int selfLecturer) const {
  const SkinLayoutState s = CurrentState();
  const int site = s.siteCode;
  std::vector<Button> rows;
  if (In(site, {45, 46, 113, 114}))
    rows = ClassicTitleButtons(s);
  else if (In(site, {53, 54, 60}))
    rows = ShortTitleButtons(s);
  else if (site == 87 || site == 94)
    rows = SupportTitleButtons(s);
  else if (IsMainTitleSite(site))
    rows = MainTitleButtons(s, selfLecturer);
  else
    return true;  // editions without a title bar table: nothing to fill
  return EmitRow(s, rows, row, variant, info);
}

bool CSkinLayout::GetTalkControlButton(int row, SkinButtonInfo& info, int variant) const {
  const SkinLayoutState s = CurrentState();
  // Without a skin family the panel has no buttons, and the first row already reports false.
  if (s.Family() == SkinFamily::None) return false;
  return EmitRow(s, TalkControlButtons(s), row, variant, info);
}

bool CSkinLayout::GetVolumePanelButton(int row, SkinButtonInfo& info, int variant) const {
  const SkinLayoutState s = CurrentState();
  if (s.Family() == SkinFamily::None) return false;
  return EmitRow(s, VolumePanelButtons(s), row, variant, info);
}

bool CSkinLayout::GetDocToolButton(int row, SkinButtonInfo& info, int variant) const {
  const SkinLayoutState s = CurrentState();
  // Needs no family check, because DocToolButtons returns an empty table without a family and
  // EmitRow then fails.
  return EmitRow(s, DocToolButtons(s), row, variant, info);
}

bool CSkinLayout::GetDocDrawToolButton(int row, SkinButtonInfo& info, int variant) const {
  return EmitRow(CurrentState(), DocDrawToolButtons(), row, variant, info);
}

bool CSkinLayout::GetDocWhiteButton(int row, SkinButtonInfo& info, int variant) const {
  const SkinLayoutState s = CurrentState();
  return EmitRow(s, DocWhiteButtons(s), row, variant, info);
}

bool CSkinLayout::GetWebShareButton(int row, SkinButtonInfo& info, int variant) const {
  const SkinLayoutState s = CurrentState();
  if (s.Family() == SkinFamily::None) return false;
  return EmitRow(s, WebShareButtons(s), row, variant, info);
}

bool CSkinLayout::GetRecordButton(int row, SkinButtonInfo& info, int variant) const {
  const SkinLayoutState s = CurrentState();
  if (s.Family() == SkinFamily::None) return false;
  return EmitRow(s, RecordButtons(s), row, variant, info);
}

bool CSkinLayout::GetSidePanelTabButton(int row, SkinButtonInfo& info, int variant) const {
  const SkinLayoutState s = CurrentState();
  if (s.Family() == SkinFamily::None) return false;
  return EmitRow(s, SidePanelTabButtons(s), row, variant, info);
}

bool CSkinLayout::GetLobbyButton(int row, SkinButtonInfo& info, int variant) const {
  const SkinLayoutState s = CurrentState();
  // The variant is used twice: LobbyButtons picks the folder with it, and EmitRow would pick a
  // second picture, which no lobby row has.
  return EmitRow(s, LobbyButtons(s, variant), row, variant, info);
}

bool CSkinLayout::GetRoomEnterButton(int row, SkinButtonInfo& info, int variant) const {
  const SkinLayoutState s = CurrentState();
  if (s.Family() == SkinFamily::None) return false;
  // The folder choice matches the one in LobbyButtons, so the enter button comes from the same
  // picture set as the rest of the lobby.
  const char* folder = s.Family() == SkinFamily::Classic ? kSkins : (variant == 1 ? kCommon : kRoom);
  return EmitRow(s, {Row(folder, "room_enter.bmp", 325, 4)}, row, variant, info);
}

bool CSkinLayout::GetChatFontButton(int row, SkinButtonInfo& info, int variant) const {
  const SkinLayoutState s = CurrentState();
  if (s.Family() == SkinFamily::None) return false;
  const char* folder = s.Family() == SkinFamily::Classic ? kSkins : kCommon;
  return EmitRow(s, {Row(folder, "text_font.bmp", 4, 6, "Select font"), Row(folder, "text_color.bmp", 72, 6, "Select color")},
                 row, variant, info);
}

bool CSkinLayout::GetCameraControlButton(int row, SkinButtonInfo& info, int variant) const {
  return EmitRow(CurrentState(), CameraControlButtons(), row, variant, info);
}

bool CSkinLayout::GetSnapshotButton(int row, SkinButtonInfo& info, int variant) const {
  // Several rows share a place: 0 and 1, 2 and 5, 3 and 6. Row 1 is the one that starts hidden.
  return EmitRow(CurrentState(),
                 {
                     Row(kSkins, "snapshoot_mode1.bmp", 658, 1),
                     Row(kSkins, "snapshoot_mode2.bmp", 658, 1, "", false),
                     Toggle(kSkins, "snapshoot.gif", "snapshoot_retry.bmp", 672, 73),
                     Row(kSkins, "snapshoot_share.bmp", 672, 187),
                     Row(kSkins, "snapshoot_close.bmp", 672, 371),
                     Toggle(kSkins, "snapshoot_recstart.bmp", "snapshoot_recstop.bmp", 672, 73),
                     Row(kSkins, "snapshoot_recshare.bmp", 672, 187),
                 },
                 row, variant, info);
}

bool CSkinLayout::GetPageBarButton(int row, SkinButtonInfo& info, int variant) const {
  // Variant 1 changes row 3 alone, from the close picture to the quit picture.
  return EmitRow(CurrentState(),
                 {
                     Row(kCommon, "pt_menu.bmp", 9, 7),
                     Row(kCommon, "pt_prev.bmp", 102, 6),
                     Row(kCommon, "pt_next.bmp", 563, 6),
                     Toggle(kCommon, "pt_close.bmp", "pt_quit.bmp", 615, 7),
                     Row(kCommon, "pt_video.bmp", 690, 7),
                 },
                 row, variant, info);
}

bool CSkinLayout::GetPlayerButton(int row, SkinButtonInfo& info, int variant) const {
  // Rows 4, 5 and 6 reuse the places of rows 0, 1 and 2, so the window buttons and the playback
  // buttons overlap if put in one window.
  return EmitRow(CurrentState(),
                 {
                     Row(kPlayer, "open.bmp", 7, 23, "Open"),
                     Row(kPlayer, "play.bmp", 35, 23, "Play"),
                     Row(kPlayer, "pause.bmp", 75, 23, "Pause"),
                     Row(kPlayer, "stop.bmp", 700, 23, "Stop"),
                     Row(kPlayer, "min.bmp", 7, 23),
                     Row(kPlayer, "max.bmp", 35, 23),
                     Row(kPlayer, "exit.bmp", 75, 23),
                 },
                 row, variant, info);
}

bool CSkinLayout::GetVideoTileButton(int row, SkinButtonInfo& info, int variant) const {
  // Variant 1 gives the off pictures. The three toggles stand in one column, 36 pixels apart.
  return EmitRow(CurrentState(),
                 {
                     Toggle(kVideo, "videoon.bmp", "videooff.bmp", 209, 23),
                     Toggle(kVideo, "micon.bmp", "micoff.bmp", 209, 59),
                     Toggle(kVideo, "spkon.bmp", "spkoff.bmp", 209, 95),
                 },
                 row, variant, info);
}

bool CSkinLayout::GetMobileCallButton(int row, SkinButtonInfo& info, int variant) const {
  // A single row whose variant 1 swaps the call picture for the disconnect one at the same place.
  return EmitRow(CurrentState(), {Toggle(kTarv, "umpc_call.bmp", "umpc_disconnect.bmp", 107, 48)}, row, variant, info);
}

bool CSkinLayout::GetSnapshotShortcutButton(int row, SkinButtonInfo& info, int variant) const {
  return EmitRow(CurrentState(), {Row(kCommon, "snapshort.bmp", 427, 409)}, row, variant, info);
}

bool CSkinLayout::GetMinimizeButton(int row, SkinButtonInfo& info, int variant) const {
  const SkinLayoutState s = CurrentState();
  // The button is described for each edition but starts visible only for site 52.
  return EmitRow(s, {Row(kCommon, "Minimize_Program.bmp", 175, 7, "", s.siteCode == 52)}, row, variant, info);
}
