// The edition tables of the lobby, its room view and its tiles, as plain
// functions of the settings, the server options and the records they are
// given: which groups and rooms are shown, the window's menu, size, layout,
// title and status line, and the texts a tile draws. No window is touched
// here; the windows ask and draw.
//
// Names of the session settings as this client keeps them: `groupNumber` is
// GroupNo (its copy SavedGroupNo), `userRole` UserType, `launchMode`
// LaunchMode, `editionCode` OriginalSiteCode, `isRoomOwner` IsLecturer, the
// current room owner id RoomKey, the current room name RoomName,
// `roomMaxUsers` MaxUsers, `teacherControlFlag` AuxModeValue, the
// reservation time LectureStartText, `reservationLeadMinutes` ClassOption,
// `pointBalance` RemainingPoints; of the edition block: `companyFlag`
// CompanyEdition, `userIdPrefixFlag` UseUserIdPrefix, `displayCapacity`
// DefaultRoomSize.
#pragma once

#include <string>

#include "RoomRecords.h"
#include "plat/types.h"

namespace lobby_rules {

// Own roles (the settings' UserType).
inline constexpr int kStudent = 0;
inline constexpr int kLecturer = 1;
inline constexpr int kGuest = 2;
inline constexpr int kSupportor = 3;
inline constexpr int kMonitor = 4;

int Site();
int Edition();
int Role();

// ----- groups
// The text after the first '|', or the whole text when there is none or nothing follows it.
std::string StripGroupPrefix(const std::string& name);
// The name the group list shows (SiteCode 66 adds "(Paid)" or "(Free)").
std::string GroupDisplayName(const GroupRecord& group);
// The group list's filter for one group number.
bool GroupShown(int group);
// Extra groups exist (the lobby adds them only with the company flag).
bool HasExtraGroups();
// The value an extra group carries in the list.
int ExtraGroupValue();
// A raw group value of the room view mapped to its group number.
int EffectiveGroup(int rawGroup);

// ----- the window
UINT MenuId();
int SkinButtonCount();
// Initial width (the height is 700).
int InitialWidth();
SIZE MinimumSize();
std::string Title();
// The group buttons 1154-1156 are shown.
bool ShowsGroupButtons();
// The group list is shown (else the user list and "Send Message...").
bool ShowsGroupList();

struct Layout {
  bool placeGroupList = true;
  RECT groupList{};
  bool placeUserList = true;
  RECT userList{};
  RECT sendButton{};
  RECT roomView{};
  bool placeGroupButtons = false;
  RECT groupButtons[3]{};
};
Layout ComputeLayout(int cx, int cy);

struct StatusLine {
  std::string text;  // empty: nothing drawn
  int pointSize = 10;
  bool bold = true;
  int left = 10;
  int rightMargin = 10;  // the strip ends at width - rightMargin
};
// `selected`: the selected room, null when none is selected or found.
StatusLine ComputeStatusLine(const RoomRecord* selected);
// The strip InvalidateStatusLine repaints: x 10 .. width - margin.
int StatusLineRightMargin();
// The status line shows the selected room (editionCode 133), so it is
// repainted when the selection or the room changes.
bool StatusLineShowsRoom();

// ----- the room view and its tiles
// The general rule of ShowSubRooms for one room of the group.
bool RoomShown(const RoomRecord& room, int rawGroup);
// The owner id as a tile shows it.
std::string ShortenOwnerId(const std::string& ownerId);
std::string TileNameText(const RoomRecord& room);
// editionCode 135: "%04d-%02d-%02d %02d:%02d" from the room's sub-room data
// row (the date of its first text, the time of its second, both written as
// "YYYY/MM/DD HH:MM:SS"); "" when the room has no row or the texts do not read.
std::string TileDateText(int room);
// "%d/%d" (or "%d/%d/%d") of a tile of `group` with `extraSeats`.
std::string TileCountText(const RoomRecord& room, int extraSeats, int group);

}  // namespace lobby_rules
