/*
 * Decides what the lobby shows for the current site, edition, role and launch mode: groups and
 * rooms, menu, sizes, layout, title, status line and tile texts. Each call reads the global
 * settings, server options and shared lists afresh, so an answer can change whenever they do. Most
 * decisions are chains of tests in which the first match returns, so a new case must stand above
 * any broader one that would catch it. Group values come in two forms, raw list values that may
 * carry an offset of 1000 and the real numbers that EffectiveGroup makes of them.
 */
#include "LobbyRules.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "GlobalSettings.h"
#include "ServerOptions.h"
#include "ServerSql.h"
#include "SessionLists.h"
#include "UserIdentity.h"
#include "UserRecords.h"
#include "plat/text.h"
#include "plat/win.h"

namespace lobby_rules {

namespace {

bool In(int value, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

bool CompanyFlag() { return TheSettings().GetCompanyEdition() != 0; }
int GroupNumber() { return TheSettings().GroupNo; }
int LaunchMode() { return TheSettings().LaunchMode; }
bool SupportorOrMonitor() { return Role() == kSupportor || Role() == kMonitor; }

RECT Rect(int x, int y, int width, int height) { return RECT{x, y, x + width, y + height}; }

// The format must take exactly two integers. Longer results are cut at 63 characters.
std::string Format(const char* format, int a, int b) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// Drops `count` leading bytes, never past the end, and moves the cut forward
// to the next character boundary so that no character is split.
std::string DropLeading(const std::string& text, std::size_t count) {
  // Continuation bytes in UTF-8 have the form 10xxxxxx. Dropping 1 byte from a text that starts
  // with a three-byte character therefore moves the cut from 1 to 3 and removes that character
  // whole.
  std::size_t cut = std::min(count, text.size());
  while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
  return text.substr(cut);
}

bool ContainsNoCase(const std::string& text, const std::string& part) {
  // An empty part never matches, so an empty prefix or company code does not count as found in an
  // id. Letter case is ignored for ASCII letters.
  return !part.empty() && plat::AsciiUpper(text).find(plat::AsciiUpper(part)) != std::string::npos;
}

}  // namespace

int Site() { return TheSettings().GetSiteCode(); }
// Edition and Site read two different settings, and many rules test both, so one must not be used
// in place of the other.
int Edition() { return TheSettings().OriginalSiteCode; }
int Role() { return TheSettings().UserType; }

// ----- groups

std::string StripGroupPrefix(const std::string& name) {
  // "3|Sales" becomes "Sales". A name without a bar, or with its first bar at the very end, is
  // returned whole, so stripping never leaves an empty name.
  const std::size_t bar = name.find('|');
  if (bar == std::string::npos || bar + 1 == name.size()) return name;
  return name.substr(bar + 1);
}

std::string GroupDisplayName(const GroupRecord& group) {
  std::string name = StripGroupPrefix(group.name);
  if (Site() == 66) name += group.IsPrivate() ? "(Paid)" : "(Free)";
  return name;
}

bool GroupShown(int g) {
  const ServerOptions& options = TheServerOptions();
  // For supportors and monitors a filter list that is not empty replaces all the site and edition
  // rules below. An empty list falls through to them.
  if (options.GroupFilterOn() && SupportorOrMonitor()) {
    const std::vector<int> listed = options.GetGroupFilter();
    if (!listed.empty()) return std::find(listed.begin(), listed.end(), g) != listed.end();
  }
  const int site = Site();
  const int edition = Edition();
  const int own = GroupNumber();
  auto allUnlessCompany = [&] { return !CompanyFlag() || g == own; };
  if (In(site, {45, 46, 91, 113, 114, 117})) return g == own;
  if (In(site, {63, 76, 105})) return allUnlessCompany();
  if (In(site, {66, 67, 68, 69, 70, 72, 73, 95})) return true;
  if (site == 74) {
    if (LaunchMode() == 1) return g == 999;
    if (LaunchMode() == 2) return false;
    return g < 850;
  }
  if (In(site, {78, 92})) return CompanyFlag() ? g == own : g == 999;
  if (site == 81) return CompanyFlag() ? g == own : g <= 850;
  // With own group 120, site 87 shows 120 and 70. Site 94 goes the other way for supportors and
  // monitors, showing 120 and 170.
  if (site == 87) return g == own || g == own - 50;
  if (site == 94) return SupportorOrMonitor() ? (g == own || g == own + 50) : g == own;
  if (In(edition, {112, 127, 138})) return allUnlessCompany();
  if (edition == 163) return g == own;
  // The general rules: launch mode 1 shows 950 and up even with the company flag set, mode 2
  // without the flag shows 850 to 899, the flag alone shows the own group, and otherwise
  // everything below 850 is shown.
  if (LaunchMode() == 1) return g >= 950;
  if (LaunchMode() == 2 && !CompanyFlag()) return g >= 850 && g < 900;
  if (CompanyFlag()) return g == own;
  return g < 850;
}

bool HasExtraGroups() { return extraGroups.GetCount() > 0; }

int ExtraGroupValue() { return GroupNumber() + 1000; }

// The offset is removed just when extra groups exist; without them a number above 1000 is taken as
// a real group. 1005 becomes 5, while 1000 itself is unchanged.
int EffectiveGroup(int rawGroup) { return HasExtraGroups() && rawGroup > 1000 ? rawGroup - 1000 : rawGroup; }

// ----- the window

UINT MenuId() {
  const int site = Site();
  if (In(site, {45, 113})) return 343;
  if (In(site, {46, 114})) return 344;
  if (In(site, {63, 78, 92})) return 342;
  if (site == 66) return Role() == kSupportor ? 346 : 147;
  if (site == 117) return 353;
  if (site == 120) return 354;
  return Edition() == 150 ? 358 : 147;
}

// The counts have to cover the highest button index UpdateButtons uses: 7 for edition 133, so 8
// buttons, and 9 for edition 153, so 10.
int SkinButtonCount() {
  if (Edition() == 133) return 8;
  if (Edition() == 153) return 10;
  return 6;
}

int InitialWidth() {
  if (In(Site(), {45, 46})) return 400;
  return Edition() == 133 ? 620 : 580;
}

SIZE MinimumSize() { return SIZE{In(Site(), {45, 46}) ? 400 : 500, 400}; }

std::string Title() {
  const std::string title = TheSettings().GetProgramTitle();
  if (!In(Site(), {63, 74, 75, 78, 92, 94})) return title;
  const char* word = nullptr;
  switch (Role()) {
    case kStudent: word = "Student"; break;
    case kLecturer: word = "Teacher"; break;
    case kGuest: word = Edition() == 151 ? "Monitor" : "Guest"; break;
    case kSupportor: word = "Manager"; break;
    case kMonitor: word = "Monitor"; break;
    // A role without a word keeps the plain title; this also keeps the null word from reaching the
    // concatenation below.
    default: return title;
  }
  return title + "(" + word + ")";
}

bool ShowsGroupButtons() { return Site() == 66 && Role() == kSupportor; }

bool ShowsGroupList() { return Edition() != 153; }

Layout ComputeLayout(int cx, int cy) {
  Layout l;
  const int site = Site();
  // Rect takes a width and a height, not a right and bottom edge. At cx 580 the view starts at 173
  // and is 400 wide, so it ends at 573. Edition 153 makes it 50 pixels taller, unless a site
  // branch below sets it again.
  l.roomView = Rect(173, 76, cx - 180, Edition() == 153 ? cy - 82 : cy - 132);
  if (In(site, {45, 46})) {
    l.groupList = Rect(0, 0, 0, 0);
    l.placeUserList = false;
    l.roomView = Rect(5, 76, cx - 10, cy - 132);
    return l;
  }
  if (site == 66) {
    const bool supportor = Role() == kSupportor;
    // A supportor's list is 100 pixels shorter to make room for the group buttons. At cy 400 it
    // ends at 242, and the three buttons start at 250, 280 and 310.
    l.groupList = Rect(11, 82, 156, supportor ? cy - 240 : cy - 140);
    l.userList = Rect(11, 82, 156, supportor ? cy - 260 : cy - 110);
    l.sendButton = Rect(11, cy - 25, 156, 20);
    l.roomView = Rect(173, 76, cx - 180, cy - 132);
    if (supportor) {
      l.placeGroupButtons = true;
      for (int i = 0; i < 3; ++i) l.groupButtons[i] = Rect(8, cy + 30 * i - 150, 156, 30);
    }
    return l;
  }
  l.groupList = Rect(11, 82, 156, cy - 140);
  l.userList = Rect(5, 76, 163, cy - 112);
  l.sendButton = Rect(5, cy - 35, 163, 28);
  return l;
}

StatusLine ComputeStatusLine(const RoomRecord* selected) {
  StatusLine line;
  const GlobalSettings& s = TheSettings();
  if (Edition() == 133) {
    // With no room selected the line keeps its default text and style.
    if (!selected) return line;
    char text[700];
    if (selected->maxUsers == TheServerOptions().SpecialRoomSize())
      std::snprintf(text, sizeof text, "회의실 : %s(%d/%d/%d)", selected->roomName, selected->currentUsers,
                    selected->maxUsers, 40);
    else
      std::snprintf(text, sizeof text, "회의실 : %s(%d/%d)", selected->roomName, selected->currentUsers,
                    selected->maxUsers);
    line.text = text;
    line.pointSize = 12;
    line.bold = false;
    line.rightMargin = 140;
    return line;
  }
  if (Site() == 66) {
    const UserRecord* me = TheUserDirectory().Find(s.id.c_str());
    if (!me) return line;
    char text[400];
    if (Role() != kStudent)
      std::snprintf(text, sizeof text, "ID : %s  Login : %s", s.id.c_str(), me->loginTime);
    else if (s.RemainingPoints < 0)
      std::snprintf(text, sizeof text, "ID : %s  Login : %s Quib point : 정액", s.id.c_str(), me->loginTime);
    else
      std::snprintf(text, sizeof text, "ID : %s  Login : %s  Quib point : %d", s.id.c_str(), me->loginTime,
                    s.RemainingPoints);
    line.text = text;
    return line;
  }
  if (Site() == 63 && plat::EqualsNoCase(s.CompanyCode, "DAMUR")) {
    int lecturers = 0, students = 0;
    const CUserList& users = TheUserDirectory();
    for (int i = 0; i < users.GetCount(); ++i) {
      const std::string role = users.GetAt(i)->userType;
      // Each comparison adds 0 or 1. The type text must match exactly, including case, and users
      // of other types are not counted.
      lecturers += role == "Lecturer";
      students += role == "Student";
    }
    line.text = Format("Teacher : %d   Student : %d", lecturers, students);
  }
  return line;
}

// 140 is also what ComputeStatusLine stores for this edition, so the two have to be changed
// together.
int StatusLineRightMargin() { return Edition() == 133 ? 140 : 10; }

bool StatusLineShowsRoom() { return Edition() == 133; }

// ----- the room view and its tiles

bool RoomShown(const RoomRecord& room, int rawGroup) {
  const int site = Site();
  const int edition = Edition();
  const GlobalSettings& s = TheSettings();
  if (In(site, {63, 74, 78, 92})) {
    if (In(edition, {143, 151})) {
      // In these editions empty rooms are shown to everyone but monitors, and to monitors as well
      // when AuxModeValue is nonzero. Otherwise the room needs at least one user.
      if (Role() != kMonitor) return true;
      if (s.AuxModeValue) return true;
    }
    return room.currentUsers > 0;
  }
  if (site == 94) return SupportorOrMonitor() ? room.currentUsers > 0 : true;
  if (edition == 142) {
    if (!TheServerOptions().ReservationRooms()) return true;
    // With reservation rooms on, a lecturer sees the rooms under the own id and anybody else those
    // of the owner named by RoomKey.
    const std::string& owner = s.IsLecturer ? s.id : s.RoomKey;
    return SameUserId(room.ownerId, owner);
  }
  if (edition == 164) return plat::EqualsNoCase(room.secondId, s.CompanyCode);
  if (!HasExtraGroups()) return true;
  const bool extraValue = rawGroup > 1000;
  // Splits a group's rooms between its two list entries: kind 9 appears under the extra value and
  // all other kinds under the plain one, so no room shows in both.
  return (room.kind == 9) == extraValue;
}

std::string ShortenOwnerId(const std::string& ownerId) {
  const GlobalSettings& s = TheSettings();
  if (In(Site(), {75, 76})) return DropLeading(ownerId, s.CompanyCode.size());
  if (Edition() == 150) {
    // Cuts after the first underscore: "a_b_c" becomes "b_c", and an id without one stays whole.
    const std::size_t bar = ownerId.find('_');
    return bar == std::string::npos ? ownerId : ownerId.substr(bar + 1);
  }
  if (s.Site.UseUserIdPrefix && CompanyFlag()) {
    const std::string prefix = s.GetUserIdPrefix();
    return ContainsNoCase(ownerId, prefix) ? DropLeading(ownerId, prefix.size()) : ownerId;
  }
  if (CompanyFlag()) return ContainsNoCase(ownerId, s.CompanyCode) ? DropLeading(ownerId, s.CompanyCode.size()) : ownerId;
  return ownerId;
}

std::string TileNameText(const RoomRecord& room) {
  std::string name = room.roomName;
  if (Site() == 94 && room.maxUsers > 100) name += "(Conf)";
  return name;
}

std::string TileDateText(int room) {
  const SubRoomDataRecord* row = TheSubRoomDataList().Find(room);
  if (!row) return "";
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, ignored = 0;
  // Both stored texts must parse completely or the tile gets no date at all. The date comes from
  // the first and the hour and minute from the second, whose own date is read and ignored.
  if (std::sscanf(row->temp[0].c_str(), "%d/%d/%d", &year, &month, &day) != 3) return "";
  if (std::sscanf(row->temp[1].c_str(), "%d/%d/%d %d:%d", &ignored, &ignored, &ignored, &hour, &minute) != 5) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
  return text;
}

std::string TileCountText(const RoomRecord& room, int extraSeats, int group) {
  const int max = room.maxUsers;
  const int seats = max + extraSeats;
  // The count shown is capped at the seats: a maximum of 10 with 2 extra seats and 15 users gives
  // "12/12".
  const int cur = std::min(room.currentUsers, seats);
  const int site = Site();
  if (Edition() == 133) {
    // A special-size room has its own order: the fixed 40, then the maximum, then the current
    // users last.
    if (max == TheServerOptions().SpecialRoomSize()) {
      char text[64];
      std::snprintf(text, sizeof text, "%d/%d/%d", 40, max, cur);
      return text;
    }
    return Format("%d/%d", cur, max);
  }
  if (site == 58) return Format("%d/%d", cur, group == 1 ? seats + 1 : seats);
  // A fake room is displayed as full, with the seat number on both sides whatever its real user
  // count.
  if (site == 66) return TheFakeRoomList().Contains(room.roomNumber) ? Format("%d/%d", seats, seats)
                                                                     : Format("%d/%d", cur, seats);
  if (site == 78) return Format("%d/%d", cur, 6);
  // Rooms above 100, the ones TileNameText marks "(Conf)", show 2 as their size instead of the
  // stored maximum.
  if (site == 94) return Format("%d/%d", cur, max < 101 ? max : 2);
  if (site == 101) return Format("%d/%d", cur, max == 30 ? TheSettings().Site.DefaultRoomSize : seats);
  return Format("%d/%d", cur, seats);
}

}  // namespace lobby_rules
