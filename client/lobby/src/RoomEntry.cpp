/*
 * Takes a user from a chosen room to the call that enters it. CheckAndEnterRoom reads the room
 * record, runs the ownership, reservation, lock and password checks, and gathers the values for
 * the session in an EntryFacts. Site and edition rules adjust that copy, and it reaches the shared
 * settings only after the last check. The order matters, because later steps overwrite what
 * earlier ones put into the copy.
 */
#include "RoomEntry.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "GlobalSettings.h"
#include "LobbyRules.h"
#include "LobbyServices.h"
#include "Md5.h"
#include "PathUtils.h"
#include "RoomPasswordDialog.h"
#include "RoomRecords.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "UserIdentity.h"
#include "plat/text.h"
#include "plat/win.h"

using namespace lobby_rules;

namespace {

constexpr const char* kOwnRoomOnly = "You can only enter the room created by him/herself.";
constexpr const char* kTeacherOwnRoomOnly = "Teacher can only enter the room created by him/herself.";
constexpr const char* kReservationRefused = "예약 시간이 안되서 입장할 수 없습니다.\n(예약시간 : %s)";
constexpr const char* kRoomLocked = "This class room is locked. You cannot enter this room";
constexpr const char* kWrongPassword = "Please check the Password.";
constexpr const char* kRoomInfoFailed = "Failed to get room list info.";
constexpr const char* kNoMonitorRoom = "선택하신 강의실은 모니터 기능을 지원하지 않습니다.";

// What the entry writes into the settings once every check passed.
struct EntryFacts {
  std::string ownerId;
  std::string roomName;
  int maxUsers = 0;
  int launchMode = 0;
  // Goes to and from the IsLecturer setting; only editions 143 and 151 of site 63 change it on the
  // way.
  int isRoomOwner = 0;

  // Starting from the current settings means that a field no rule touches is written back with the
  // value it had.
  static EntryFacts FromSettings() {
    const GlobalSettings& s = TheSettings();
    return {s.RoomKey, s.RoomName, s.MaxUsers, s.LaunchMode, s.IsLecturer};
  }
  void Write() const {
    GlobalSettings& s = TheSettings();
    s.RoomKey = ownerId;
    s.RoomName = roomName;
    s.MaxUsers = maxUsers;
    s.LaunchMode = launchMode;
    s.IsLecturer = isRoomOwner;
  }
};

// Returns nothing, so a caller can show the box and leave in one statement, as in "return
// Refuse(...)".
void Refuse(const std::string& text, UINT icon = MB_ICONINFORMATION) {
  ::MessageBox(nullptr, text.c_str(), TheSettings().GetProgramTitle().c_str(), MB_OK | icon | MB_TOPMOST);
}

bool Mine(const char* userId) { return SameUserId(userId, TheSettings().id); }

// Request 540 for the room's owner id; false when it fails.
bool AskOwner(int room, std::string& ownerId) { return TheServerLink().SendCommand540Request(room, ownerId) != 0; }

// Asks for the password and compares it; false when cancelled or wrong (after the box).
bool PasswordMatches(const RoomRecord& room, HWND owner) {
  std::optional<std::string> typed = RunRoomPasswordDialog(owner);
  if (!typed) return false;
  // With the MD5 option on, the typed text is hashed first and room.password is matched against
  // the digest text. The comparison ignores case, so the letter case of the digest makes no
  // difference.
  std::string compared = TheServerOptions().Md5RoomPassword()
                             ? std::string(ComputeMd5OfBuffer(typed->data(), typed->size()).GetString())
                             : *typed;
  const bool same = plat::EqualsNoCase(compared, room.password);
  // Wiped before the strings are freed.
  std::fill(typed->begin(), typed->end(), '\0');
  std::fill(compared.begin(), compared.end(), '\0');
  if (!same) Refuse(kWrongPassword);
  return same;
}

long long SecondsOf(const SYSTEMTIME& t) {
  // Days from the civil date (proleptic Gregorian), then seconds.
  int y = t.wYear;
  const int m = t.wMonth;
  // January and February count as the last months of the previous year, which puts the leap day at
  // the year's end and keeps the month formula regular.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + t.wDay - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The offset makes 1970-01-01 day 0. For that date y becomes 1969, era 4, yoe 369, doy 306 and
  // doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
  const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
  return days * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
}

}  // namespace

// True means the user may enter. The limit applies only to edition 142 with reservation rooms on
// and a positive ClassOption, which is the number of minutes before the start at which entry
// opens.
bool CheckReservationTime() {
  const GlobalSettings& s = TheSettings();
  if (Edition() != 142 || !TheServerOptions().ReservationRooms() || s.ClassOption <= 0) return true;
  SYSTEMTIME reserved{};
  // A start time that cannot be read, or has an impossible month or day, does not hold the user
  // back.
  if (!ParseDateTimeText(CString(s.LectureStartText.c_str()), reserved)) return true;
  if (reserved.wMonth < 1 || reserved.wMonth > 12 || reserved.wDay < 1) return true;
  const long long left = SecondsOf(reserved) - SecondsOf(TheLobbyServices().ServerNow());
  if (left <= 0) return true;
  // Whole minutes are compared, so with a ClassOption of 10 entry opens at 659 seconds before the
  // start (10 minutes after division) but not at 660 (11).
  return left / 60 <= s.ClassOption;
}

void RegisterRole(const char* role) { TheServerLink().SendUserTypeForUserRequest(TheSettings().id.c_str(), role); }

void RegisterRoleByCode(int role) {
  const char* name = role == kLecturer ? "Lecturer" : role == kMonitor ? "Monitor" : "Student";
  RegisterRole(name);
}

void CheckAndEnterRoom(int group, int roomNumber, HWND owner) {
  RoomRecord room{};
  // The record is read afresh, and a room that has gone from the list ends the attempt without a
  // message.
  if (!TheRoomList().GetRoom(group, roomNumber, room)) return;
  GlobalSettings& s = TheSettings();
  const int site = Site();
  const int edition = Edition();
  const bool ownsRoom = Mine(room.ownerId);
  EntryFacts facts = EntryFacts::FromSettings();
  // Used up to three times because sites differ in when the record may replace the values from the
  // settings.
  auto takeRoom = [&] {
    facts.ownerId = room.ownerId;
    facts.roomName = room.roomName;
    facts.maxUsers = room.maxUsers;
  };
  // Step 2.
  if (site != 78) takeRoom();
  // Steps 3 and 4.
  if (edition == 142) {
    // For a lecturer in reservation mode ownership decides and the clock is not consulted; the
    // time check is for the others, and only in rooms of kind 7.
    if (s.IsLecturer && TheServerOptions().ReservationRooms()) {
      if (!ownsRoom) return Refuse(kOwnRoomOnly);
    } else if (!s.IsLecturer && room.kind == 7 && !CheckReservationTime()) {
      char text[512];
      std::snprintf(text, sizeof text, kReservationRefused, s.LectureStartText.c_str());
      return Refuse(text);
    }
  }
  if (edition == 142 || edition == 159) RegisterRole(ownsRoom ? "Lecturer" : "Student");
  // Steps 5 and 6.
  if (room.IsLockedToOwner() && !ownsRoom) return Refuse(kRoomLocked);
  // A cancelled password dialog ends the entry silently; a wrong password has already been
  // reported by PasswordMatches.
  if (room.AsksPassword() && !PasswordMatches(room, owner)) return;
  // Step 7.
  if (site == 66) {
    if (Role() == kLecturer && TheRoomList().IsGroupPrivate(group) && !ownsRoom) {
      return Refuse(kTeacherOwnRoomOnly, MB_ICONERROR);
    }
    facts.roomName = room.roomName;
    facts.maxUsers = room.maxUsers;
  }
  // Step 8.
  if (site == 78) {
    // Site 78 skipped takeRoom above, so its owner id comes from the server, its name from the
    // record, and maxUsers keeps the value from the settings.
    if (!AskOwner(roomNumber, facts.ownerId)) return Refuse(kRoomInfoFailed);
    facts.roomName = room.roomName;
  } else if (site == 63) {
    facts.roomName = room.roomName;
    facts.ownerId = room.ownerId;
    if (edition == 111 || edition == 125 || edition == 132 || edition == 165) facts.maxUsers = room.maxUsers;
    if (edition == 143 || edition == 151) {
      if (Role() == kLecturer && !ownsRoom) return Refuse(kTeacherOwnRoomOnly);
      // Reduces the role to one of three names: a role that is neither monitor nor lecturer is
      // registered as a student.
      RegisterRoleByCode(Role() == kMonitor ? kMonitor : Role() == kLecturer ? kLecturer : kStudent);
      takeRoom();
      facts.isRoomOwner = ownsRoom ? 1 : 0;
    }
  }
  // Step 9.
  switch (site) {
    case 45:
      if (!ownsRoom) return Refuse(kTeacherOwnRoomOnly);
      break;
    case 66: takeRoom(); break;
    case 81:
      if (room.maxUsers == 3) facts.launchMode = 1;
      break;
    case 92:
      if (!AskOwner(roomNumber, facts.ownerId)) return Refuse(kRoomInfoFailed);
      facts.maxUsers = room.maxUsers;
      facts.roomName = room.roomName;
      break;
    case 94:
      if (Role() == kSupportor || Role() == kMonitor) facts.ownerId = room.ownerId;
      facts.launchMode = 1;
      facts.maxUsers = room.maxUsers;
      // A room of 102 is entered as one for 2 users with launch mode 0, while smaller rooms keep
      // their size and get launch mode 1.
      if (room.maxUsers > 100) facts.maxUsers = 2, facts.launchMode = 0;
      facts.roomName = room.roomName;
      break;
    default: break;
  }
  // Step 10.
  if (edition == 132 && facts.maxUsers > 5) return Refuse(kNoMonitorRoom);
  // The refusals above return before this point, so they leave these five settings as they were.
  facts.Write();
  // A failed entry puts the group number back to the saved one; the five values just written stay.
  if (!TheLobbyServices().EnterRoom(group, roomNumber)) s.GroupNo = s.SavedGroupNo;
}
