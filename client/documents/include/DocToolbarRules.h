// The drawing toolbar's rules, apart from its window so that they are tested
// as tables: which of the 25 buttons and whether the zoom box may be pressed
// (Refresh), the tool state at start, the zoom box's texts, and which colour
// and width a choice changes.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "DrawingActions.h"

inline constexpr int kDocToolButtonCount = 25;
inline constexpr int kZoomFit = 999;

// What the refresh knows of the edition and of the local user.
struct ToolbarRoles {
  int siteCode = 50;
  int editionSiteCode = 0;  // the SiteCode of the edition data (kept beside a replaced one)
  int layoutNumber = 0;     // the room state's layout
  bool lecturer = false;
  bool presenter = false;
  bool controlRight = false;
  bool talkRight = false;
  bool guest = false;
  bool monitor = false;
  bool interpreter = false;
  bool supporter = false;
  bool mayGrantRights = false;
  bool drawingPermissionOption = false;
  bool roomPolicy = false;         // a room-policy edition
  bool sharedScreenRoom = false;
  bool conferenceShowsVideo = false;  // 45/46: the conference flag and video may show
  bool drawingHolder = false;      // 45/46: holds the drawing slot
  bool optionD31 = false;
  bool freeDrawing = false;        // the switch of button 24
  bool keepButtons0And8 = false;   // the login-time flag
  int optionE17 = 0;
};

// The pressable state of the strip; Refresh changes it in place (some rules
// only take buttons away from what the last refresh left).
struct ToolbarButtons {
  std::array<bool, kDocToolButtonCount> enabled{};
  bool zoomBox = false;
  bool button23Hidden = false;
};

// The enabling rules; `firstRefresh` is cleared by the refresh that disables
// a guest's, a monitor's or a SiteCode-79 user's buttons.
void RefreshToolbarButtons(const ToolbarRoles& roles, int currentTool, bool& firstRefresh, ToolbarButtons& buttons);

// The start of the tool state: tool 7, colours and widths of the edition,
// zoom 100.
void StartDrawingTools(int siteCode, int editionSiteCode, bool separateMarker, DrawingToolState& tools);

// The zoom box's items ("10%" .. "200%", and "Fit to window size" when the
// start index is 7) and the start index from option A6 (3 reads as 4, 6 as 7;
// anything outside 0 to 7 as 4).
int ZoomStartIndex(int optionA6);
std::array<const char*, 8> ZoomItems();
inline constexpr const char* kZoomFitText = "Fit to window size";

// A zoom typed or chosen: 999 for "Fit to window size", else the percent
// without its "%" signs; nullopt when it is not a number from 1 to 300.
std::optional<int> ReadZoomChoice(const std::string& text);
// The box text as a percent, 100 for the fit item, an empty text or anything outside 1 to 300.
int ZoomPercentOfText(const std::string& text);

// The colour and the width a choice of the colour button or of the width
// menu changes: the current pair without the separate-marker option, else
// the marker's for tool 10 and the pen's otherwise.
COLORREF& ChosenColour(DrawingToolState& tools, bool separateMarker);
int& ChosenWidth(DrawingToolState& tools, bool separateMarker);
