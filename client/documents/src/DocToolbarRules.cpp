// The drawing toolbar's enabling rules, start state and zoom texts.
#include "DocToolbarRules.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace {

// Works out which drawing toolbar buttons and whether the zoom box are enabled, and sets the
// tools' start values and zoom texts. RefreshToolbarButtons settles special cases first and
// returns; the remaining sites go through SiteRule, which falls back on CommonRule, and then
// through a tail of overrides. Strip writes straight into the caller's ToolbarButtons, so a later
// step overrules an earlier one and their order is part of the rule. A site outside the list here,
// apart from 45 and 46, leaves the buttons as they were.
bool IsConferenceSite(int site) {
  return site == 50 || (site >= 52 && site <= 64) || (site >= 66 && site <= 95) || (site >= 99 && site <= 101) ||
         site == 105 || site == 109 || site == 113 || site == 114 || site == 117 || site == 120;
}

// Works on the buttons of one refresh.
struct Strip {
  ToolbarButtons& b;
  void All(bool on) { b.enabled.fill(on); }
  // Ids index the array without the range check that CurrentOff makes, so pass only known button
  // numbers.
  void Set(std::initializer_list<int> ids, bool on) {
    for (int id : ids) b.enabled[static_cast<std::size_t>(id)] = on;
  }
  void CurrentOff(int tool) {
    if (tool >= 0 && tool < kDocToolButtonCount) b.enabled[static_cast<std::size_t>(tool)] = false;
  }
};

// The common rule: everything, and a user who is neither lecturer nor
// presenter loses 0, 1, 8 (and 23 unless `keep23`) and the zoom box.
void CommonRule(const ToolbarRoles& r, Strip& s, bool keep23 = false) {
  s.All(true);
  s.b.zoomBox = true;
  if (r.lecturer || r.presenter) return;
  s.Set({0, 1, 8}, false);
  if (!keep23) s.Set({23}, false);
  s.b.zoomBox = false;
}

// The rule of a SiteCode of step 5; true when the button-2 step is skipped.
bool SiteRule(const ToolbarRoles& r, Strip& s) {
  const bool lp = r.lecturer || r.presenter;
  switch (r.siteCode) {
    case 52: {
      const bool on = lp || r.talkRight;
      s.All(on);
      s.b.zoomBox = on;
      // With everything on, the button-2 step still runs, so a talker or lecturer who is not
      // presenter ends without button 2.
      return !on;
    }
    case 53:
      s.All(lp);
      s.b.zoomBox = lp;
      return false;
    case 54:
      CommonRule(r, s, true);
      return false;
    case 56:
      if (r.editionSiteCode == 135 && r.roomPolicy) {
        s.All(true);
        s.b.zoomBox = true;
        if (!r.lecturer && !r.talkRight) s.Set({0, 1, 8, 23}, false), s.b.zoomBox = false;
        // Button 2 follows the talk right alone here, so the caller's step, which would take it
        // from a non-presenter, has to be skipped.
        s.Set({2}, r.talkRight);
        return true;
      }
      if (r.editionSiteCode == 133 && r.sharedScreenRoom && r.controlRight && !lp) {
        s.All(true);
        s.b.zoomBox = false;
        return false;
      }
      CommonRule(r, s);
      return false;
    case 59:
      if (r.roomPolicy) {
        s.All(lp);
        s.b.zoomBox = true;
      } else {
        s.All(true);
        s.b.zoomBox = true;
        if (!lp) s.Set({0, 8, 23}, false), s.b.zoomBox = false;
      }
      // Set after both branches, so button 1 survives the All(false) an ordinary user gets under
      // roomPolicy.
      s.Set({1}, true);
      return false;
    case 66:
      if (r.supporter) {
        s.All(false);
        s.Set({1}, true);
        s.b.zoomBox = false;
        return true;
      }
      s.All(lp);
      s.b.zoomBox = lp;
      return false;
    case 69: {
      const bool on = !r.roomPolicy || lp;
      s.All(on);
      s.b.zoomBox = on;
      // The test is for the lecturer alone: a presenter gets everything from All(on) and then
      // loses these four and the zoom box.
      if (!r.lecturer) s.Set({0, 1, 8, 23}, false), s.b.zoomBox = false;
      return true;
    }
    case 74:
      // The zoom box is not switched on here; it keeps the true that RefreshToolbarButtons wrote
      // before the call.
      s.All(!r.roomPolicy || r.lecturer || r.talkRight);
      if (!lp) s.Set({0, 1, 8, 23}, false), s.b.zoomBox = false;
      return false;
    case 78:
    case 86: {
      s.All(r.controlRight || r.presenter);
      // The lecturer alone keeps 0, 1 and 8, except at site 78 with optionE17 at 2, where a
      // presenter keeps them too.
      const bool loses = r.siteCode == 78 && r.optionE17 == 2 ? !lp : !r.lecturer;
      if (loses) s.Set({0, 1, 8}, false), s.b.zoomBox = false;
      return false;
    }
    case 84:
      s.All(true);
      s.b.zoomBox = lp;
      return false;
    case 87:
    case 94:
      s.All(true);
      s.b.zoomBox = true;
      if (!lp && !r.supporter) {
        s.Set({1, 23}, false);
        if (r.siteCode == 87) s.Set({0}, false);
        s.b.zoomBox = false;
      }
      return false;
    case 113:
    case 114:
      CommonRule(r, s);
      s.b.button23Hidden = true;
      return false;
    default:
      CommonRule(r, s);
      return false;
  }
}

}  // namespace

void RefreshToolbarButtons(const ToolbarRoles& r, int tool, bool& firstRefresh, ToolbarButtons& buttons) {
  Strip s{buttons};
  const int site = r.siteCode;
  const bool lp = r.lecturer || r.presenter;
  if (site == 45 || site == 46) {
    s.All(r.conferenceShowsVideo);
    buttons.zoomBox = r.conferenceShowsVideo;
    s.CurrentOff(tool);
    const bool control = r.drawingPermissionOption ? r.mayGrantRights : r.controlRight;
    if (!control) s.Set({0, 1}, false), buttons.zoomBox = false;
    if (!r.drawingHolder) s.Set({2}, false);
    return;
  }
  if (!IsConferenceSite(site)) return;
  if (r.layoutNumber != 0) {
    s.All(false);
    buttons.zoomBox = false;
    return;
  }
  buttons.zoomBox = true;
  if (r.guest || r.monitor) {
    s.CurrentOff(tool);
    // The buttons are laid out on the first refresh only. Later calls just switch off the current
    // tool's button, so other changes made to the buttons in between stand.
    if (firstRefresh) {
      firstRefresh = false;
      s.All(false);
      buttons.zoomBox = false;
      if (site == 75 && r.monitor) s.Set({1}, true);
    }
    return;
  }
  if (site == 79) {
    s.CurrentOff(tool);
    if (firstRefresh) {
      firstRefresh = false;
      s.All(r.lecturer || r.interpreter);
    }
    return;
  }
  if (site == 109) {
    s.All(lp);
    s.CurrentOff(tool);
    return;
  }
  if (r.drawingPermissionOption && site != 87 && site != 94) {
    if (r.mayGrantRights) {
      s.All(true);
      if (!lp) s.Set({0, 1, 8}, false), buttons.zoomBox = false;
      if (!r.presenter) s.Set({2}, false);
    } else {
      s.All(false);
      buttons.zoomBox = false;
    }
    s.Set({23}, true);
    s.CurrentOff(tool);
    // Comes after CurrentOff, so 0 and 8 stay on here even when one of them is the tool in use. In
    // the tail below the order is reversed and the current tool's button ends up off.
    if (r.keepButtons0And8) s.Set({0, 8}, true);
    return;
  }
  const bool skipButton2 = SiteRule(r, s);
  if (!skipButton2 && !r.presenter) s.Set({2}, false);
  // Site 60 takes the common rule, which costs an ordinary user buttons 0 and 1; the control right
  // gives them back, so this has to follow SiteRule.
  if (site == 60 && r.controlRight) s.Set({0, 1}, true);
  // The tail. Button 23 comes back with the free-drawing case only: the
  // rules above that take it away would otherwise mean nothing.
  if (r.optionD31 && !lp) {
    if (!r.freeDrawing) s.All(false);
    s.Set({24, 23}, true);
  }
  if (r.keepButtons0And8) s.Set({0, 8}, true);
  s.CurrentOff(tool);
}

void StartDrawingTools(int siteCode, int editionSiteCode, bool separateMarker, DrawingToolState& tools) {
  tools.tool = tools.previousTool = kToolPointer;
  if (separateMarker && (editionSiteCode == 128 || editionSiteCode == 129)) {
    tools.colour = tools.penColour = RGB(255, 0, 0);
    tools.width = tools.penWidth = 2;
    tools.markerColour = RGB(255, 255, 0);
    tools.markerWidth = 5;
  } else {
    tools.colour = tools.penColour = tools.markerColour = 0;
    tools.width = tools.penWidth = tools.markerWidth = 5;
  }
  tools.zoomSetting = 100;
  // Lowers the general width only; penWidth and markerWidth keep their values, so ChosenWidth
  // shows the difference just without a separate marker.
  if (siteCode == 59 || siteCode == 71) tools.width = 2;
}

// Gives a position in ZoomItems. Option 3 starts at 100% and not at entry 3 (75%), option 6 at the
// fit entry and not at 200%, and a value outside 0 to 7 at 100%.
int ZoomStartIndex(int optionA6) {
  if (optionA6 == 3) return 4;
  if (optionA6 == 6) return 7;
  return optionA6 >= 0 && optionA6 <= 7 ? optionA6 : 4;
}

std::array<const char*, 8> ZoomItems() {
  return {"10%", "25%", "50%", "75%", "100%", "150%", "200%", kZoomFitText};
}

// Percent signs are dropped wherever they stand, so "75%" and "75" both give 75. Empty text, "-5",
// "0" and "301" give nothing.
std::optional<int> ReadZoomChoice(const std::string& text) {
  if (text == kZoomFitText) return kZoomFit;
  std::string digits;
  for (char c : text)
    if (c != '%') digits += c;
  // Nine digits always fit a 32-bit int, so std::stoi below cannot throw for range.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  const int value = std::stoi(digits);
  if (value <= 0 || value > 300) return std::nullopt;
  return value;
}

// The fit choice and unreadable text both become 100; a caller who must tell them apart needs
// ReadZoomChoice.
int ZoomPercentOfText(const std::string& text) {
  const std::optional<int> value = ReadZoomChoice(text);
  return value && *value != kZoomFit ? *value : 100;
}

// Returns a reference into tools, so assigning to it changes the stored colour. With a separate
// marker, every tool but the marker shares the pen's colour.
COLORREF& ChosenColour(DrawingToolState& tools, bool separateMarker) {
  if (!separateMarker) return tools.colour;
  return tools.tool == kToolMarker ? tools.markerColour : tools.penColour;
}

int& ChosenWidth(DrawingToolState& tools, bool separateMarker) {
  if (!separateMarker) return tools.width;
  return tools.tool == kToolMarker ? tools.markerWidth : tools.penWidth;
}
