// The edition rules of the ConferenceController: room facts (capacity, users,
// owner, name), edition predicates and role predicates. Each rule is a table
// of SiteCodes (and `editionCode`s) read from the settings; a user id is "mine"
// when it equals the settings' id as user ids compare.
#include <algorithm>
#include <initializer_list>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "RoomRecords.h"
#include "ServerOptions.h"
#include "SessionRules.h"
#include "UserIdentity.h"

namespace session_rules {

bool IsEEdition(int site) {
  return site == 50 || (site >= 52 && site <= 64) || (site >= 66 && site <= 95) || (site >= 99 && site <= 101) ||
         SiteIn(site, {105, 109, 113, 114, 117, 120});
}

// Together with IsEEdition this covers 47 to 120 without overlap. Sites 45 and 46 belong to
// neither, so they pass IsOutsideRules but fail the conference predicates.
bool IsReservedEdition(int site) {
  return (site >= 47 && site <= 49) || site == 51 || site == 65 || (site >= 96 && site <= 98) ||
         (site >= 102 && site <= 104) || (site >= 106 && site <= 108) || (site >= 110 && site <= 112) ||
         SiteIn(site, {115, 116, 118, 119});
}

// True for numbers outside 45 to 120 and for the reserved ones between; room facts and lecturer
// checks use it to give up early.
bool IsOutsideRules(int site) { return site < 45 || site > 120 || IsReservedEdition(site); }

int Site() { return TheSettings().GetSiteCode(); }
int EditionCode() { return TheSettings().OriginalSiteCode; }
int LaunchMode() { return TheSettings().LaunchMode; }
// A null id is never the local user, which lets the role predicates call this before their own
// null check.
bool IsMine(const char* userId) { return userId && SameUserId(userId, TheSettings().id); }
bool MyRoleIs(int role) { return TheSettings().UserType == role; }

}  // namespace session_rules

using namespace session_rules;

namespace {

// The room list's facts of a room of the current group (or of the first group
// holding it).
int GroupFor(int currentGroup, int room) {
  // Group 0 stands for no current group; the room list is then searched for the group that holds
  // the room.
  return currentGroup != 0 ? currentGroup : TheRoomList().GetGroupOfRoom(room);
}

// Editions whose owner and room name come from the launch arguments.
bool IsArgumentRoomSite(int site) { return SiteIn(site, {63, 69, 71, 74, 78, 85, 86, 87, 88, 90, 92, 105}); }
bool IAmSupporterOrMonitor() { return MyRoleIs(kUserRoleSupportor) || MyRoleIs(kUserRoleMonitor); }

}  // namespace

// ----- Room facts

int ConferenceController::GetRoomCapacity(int room) {
  const int site = Site();
  if (IsOutsideRules(site)) return 0;
  const int maxUsers = TheSettings().MaxUsers;
  // These sites take the settings' value as it stands, while the next group adds the reserved
  // seats. With MaxUsers 10 and 2 reserved, site 69 gives 10 and site 66 gives 12.
  if (SiteIn(site, {45, 46, 52, 63, 69, 71, 93})) return maxUsers;
  if (SiteIn(site, {66, 74, 78, 85, 86, 87, 88, 90, 92, 94, 105, 109, 113, 114})) return maxUsers + m_reservedSeats;
  const int listed = TheRoomList().GetMaxUsers(GroupFor(m_groupNumber, room), room);
  // The room list's figure is returned without the reserved seats, except on site 75, where they
  // are added.
  return site == 75 ? listed + m_reservedSeats : listed;
}

// Works on the current room and differs from GetRoomCapacity in three ways: sites outside the
// rules get the listed figure instead of 0, sites 63 and 71 add the reserved seats, and so does
// every site that uses the room list. The two are not interchangeable.
int ConferenceController::GetMaxUsers() {
  const int site = Site();
  const int listed = TheRoomList().GetMaxUsers(GroupFor(m_groupNumber, m_roomNumber), m_roomNumber);
  if (IsOutsideRules(site)) return listed;
  const int maxUsers = TheSettings().MaxUsers;
  if (SiteIn(site, {45, 46, 52, 69, 93})) return maxUsers;
  if (SiteIn(site, {63, 66, 71, 74, 78, 85, 86, 87, 88, 90, 92, 94, 105, 109, 113, 114}))
    return maxUsers + m_reservedSeats;
  return listed + m_reservedSeats;
}

// Where GetMaxUsers added the reserved seats this takes them off again: 10 plus 2 minus 2 is 10.
// Where it didn't, the result is lower than the settings' value, as 10 minus 2 is 8 on site 69.
int ConferenceController::GetFreeSeatCount() { return GetMaxUsers() - m_reservedSeats; }

std::string ConferenceController::GetRoomOwnerId(int room) {
  const int site = Site();
  if (IsOutsideRules(site)) return {};
  const GlobalSettings& s = TheSettings();
  // Edition code 108 sends the argument sites back to the room list, so on site 63 the owner found
  // here agrees with the one IsLecturer uses. On site 94 the source depends on the local user's
  // own role.
  const bool fromArguments = (IsArgumentRoomSite(site) && EditionCode() != 108) || site == 52 || site == 93 ||
                             (site == 94 && IAmSupporterOrMonitor()) || (EditionCode() == 152 && LaunchMode() == 2);
  if (fromArguments) return s.RoomKey;
  return TheRoomList().GetOwnerId(GroupFor(m_groupNumber, room), room);
}

std::string ConferenceController::GetRoomName(int room) {
  const int site = Site();
  if (IsOutsideRules(site)) return {};
  // The set differs from that in GetRoomOwnerId: site 109 and edition code 122 are added, and
  // edition code 108 makes no exception. Name and owner of one room may thus come from different
  // sources.
  const bool fromSettings = IsArgumentRoomSite(site) || SiteIn(site, {52, 93, 109}) ||
                            (site == 94 && IAmSupporterOrMonitor()) || EditionCode() == 122;
  if (fromSettings) return TheSettings().RoomName;
  return TheRoomList().GetRoomNameIn(GroupFor(m_groupNumber, room), room);
}

bool ConferenceController::IsRoomPrivate() {
  return TheRoomList().IsRoomPrivate(GroupFor(m_groupNumber, m_roomNumber), m_roomNumber);
}

// The local user's own number is enough for true, whichever id is asked about. Number 0 counts as
// assigned and a negative one doesn't; a null id leaves just the local check.
bool ConferenceController::HasAssignedNumber(const char* userId) {
  const UserAssignmentRecord* mine = m_assignments.Find(TheSettings().id.c_str());
  if (mine && mine->assignedNumber >= 0) return true;
  const UserAssignmentRecord* record = userId ? m_assignments.Find(userId) : nullptr;
  return record && record->assignedNumber >= 0;
}

// ----- Edition predicates

bool ConferenceController::IsConferenceSite() { return IsEEdition(Site()); }

// Launch modes 1 and 2 both qualify here, while IsControlSite needs mode 1 and IsRoomPolicySite
// mode 2, so those two are never true together.
bool ConferenceController::IsLectureSite() {
  const int site = Site();
  return IsEEdition(site) && site != 113 && site != 114 && (LaunchMode() == 1 || LaunchMode() == 2);
}

bool ConferenceController::IsRoomPolicySite() {
  const int site = Site();
  // Sites 45 and 46 are named separately because IsEEdition leaves them out. Site 59 with its
  // extended option is excluded.
  return (IsEEdition(site) || site == 45 || site == 46) && !IsSite59Extended() && LaunchMode() == 2;
}

bool ConferenceController::IsControlSite() { return IsEEdition(Site()) && !IsSite59Extended() && LaunchMode() == 1; }

bool ConferenceController::IsSite59Extended() { return Site() == 59 && TheSettings().ExtendedOption != 0; }

bool ConferenceController::IsLargeRoomMode() {
  const int site = Site();
  return (site == 101 && GetMaxUsers() == 30) || (site == 109 && GetMaxUsers() == 40);
}

// The shared screen count must equal the room's listed maximum exactly, without reserved seats. A
// count of 4 marks rooms listed for 4; a count of 1 or less marks none.
bool ConferenceController::IsSharedScreenRoom() {
  const int count = TheServerOptions().GetSharedScreenCount();
  return EditionCode() == 133 && count > 1 &&
         count == TheRoomList().GetMaxUsers(GroupFor(m_groupNumber, m_roomNumber), m_roomNumber);
}

bool ConferenceController::IsLargeSharedScreen() {
  return EditionCode() == 133 && TheServerOptions().GetSharedScreenCount() > 8;
}

bool ConferenceController::IsSharedScreenSite() { return EditionCode() == 133 && IsRoomPolicySite(); }

// Depends on exactly five seats after the reserved ones are taken off, so a change to the reserved
// seats can switch the queue on or off.
bool ConferenceController::UsesTalkQueue() {
  const int site = Site();
  return IsEEdition(site) && site != 66 && LaunchMode() == 1 && GetFreeSeatCount() == 5;
}

bool ConferenceController::IsSupportSite() { return SiteIn(Site(), {63, 78, 87, 94}); }

bool ConferenceController::IsMonitorMode(const char* userId) {
  return Site() == 90 && TheSettings().MonitorMode != 0 && IsLecturer(userId);
}

// ----- Role predicates

bool ConferenceController::IsLecturer(const char* userId) {
  if (!userId) return false;
  const int site = Site();
  if (IsOutsideRules(site)) return false;
  const GlobalSettings& s = TheSettings();
  const bool mine = IsMine(userId);
  // For the local user the settings' flag decides, even if the id equals the room key; for anyone
  // else the id is compared with that key.
  const auto byArguments = [&] { return mine ? s.IsLecturer != 0 : SameUserId(userId, s.RoomKey); };
  const auto byRoomList = [&] {
    return TheRoomList().IsOwnedBy(GroupFor(m_groupNumber, m_roomNumber), m_roomNumber, userId);
  };
  // Must stand before the next test, whose list also contains site 63 and would answer from the
  // arguments.
  if (site == 63 && EditionCode() == 108) return byRoomList();
  if (SiteIn(site, {63, 52, 69, 71, 74, 78, 85, 86, 88, 90, 92, 93, 105}) ||
      (EditionCode() == 152 && LaunchMode() == 2))
    return byArguments();
  if (site == 87) return mine ? MyRoleIs(kUserRoleLecturer) : SameUserId(userId, s.RoomKey);
  if (site == 94) return IAmSupporterOrMonitor() ? byArguments() : byRoomList();
  // The local user is judged by the role in the settings, while others are looked up in the
  // participant list.
  if (site == 109) return mine ? MyRoleIs(kUserRoleLecturer) : m_participants.IsLecturer(userId);
  return byRoomList();
}

bool ConferenceController::IsSelfLecturer() { return IsLecturer(TheSettings().id.c_str()); }

// On the listed sites the local role can answer before the participant list is asked, so it works
// even if the local user isn't in the list. A local role that doesn't match isn't a refusal; the
// list is still consulted. The student, supporter, monitor and second lecturer checks follow the
// same pattern with their own sites.
bool ConferenceController::IsGuest(const char* userId) {
  if (SiteIn(Site(), {79, 109}) && IsMine(userId) && MyRoleIs(kUserRoleGuest)) return true;
  return userId && m_participants.IsGuest(userId);
}

bool ConferenceController::IsStudent(const char* userId) {
  if (SiteIn(Site(), {75, 87, 94}) && IsMine(userId) && MyRoleIs(kUserRoleStudent)) return true;
  return userId && m_participants.IsStudent(userId);
}

bool ConferenceController::IsSupporter(const char* userId) {
  if (SiteIn(Site(), {63, 87, 94}) && IsMine(userId) && MyRoleIs(kUserRoleSupportor)) return true;
  return userId && m_participants.IsSupportor(userId);
}

bool ConferenceController::IsMonitor(const char* userId) {
  if (SiteIn(Site(), {56, 63, 74, 79, 87, 94, 109}) && IsMine(userId) && MyRoleIs(kUserRoleMonitor)) return true;
  return userId && m_participants.IsMonitor(userId);
}

bool ConferenceController::IsInterpreter(const char* userId) { return userId && m_participants.IsInterpreter(userId); }

bool ConferenceController::IsLecturer2(const char* userId) {
  if (SiteIn(Site(), {79, 109}) && IsMine(userId) && MyRoleIs(kUserRoleLecturer2)) return true;
  return userId && m_participants.IsLecturer2(userId);
}

bool ConferenceController::IsLecturer3(const char* userId) { return userId && m_participants.IsLecturer3(userId); }

// ----- Participants

void ConferenceController::CollectOtherParticipantIds(std::vector<std::string>& ids) const {
  m_participants.CollectOtherIds(TheSettings().id.c_str(), ids);
}

// The local user is skipped, so callers that care must ask IsSelfLecturer too. Another participant
// counts either by IsLecturer's site rules or by the role text in the record.
bool ConferenceController::IsLecturerPresent() {
  for (int i = 0; i < m_participants.GetCount(); ++i) {
    const ParticipantRecord* record = m_participants.GetAt(i);
    if (IsMine(record->userId)) continue;
    if (IsLecturer(record->userId) || std::string_view(record->role) == kRoleLecturer) return true;
  }
  return false;
}

// Takes the first match in list order. When there is none, userId keeps whatever the caller had in
// it.
bool ConferenceController::FindFirstStudent(std::string& userId) const {
  for (int i = 0; i < m_participants.GetCount(); ++i) {
    const ParticipantRecord* record = m_participants.GetAt(i);
    if (std::string_view(record->role) == kRoleStudent) {
      userId = record->userId;
      return true;
    }
  }
  return false;
}

namespace {

// Role texts are wrapped in a string_view so that their characters are compared and not their
// addresses. With othersOnly the local user is left out of the count.
int CountRole(const CParticipantList& list, const char* role, bool othersOnly) {
  int count = 0;
  for (int i = 0; i < list.GetCount(); ++i) {
    const ParticipantRecord* record = list.GetAt(i);
    if (othersOnly && IsMine(record->userId)) continue;
    if (std::string_view(record->role) == role) ++count;
  }
  return count;
}

}  // namespace

int ConferenceController::CountOtherSupporters() const { return CountRole(m_participants, kRoleSupportor, true); }
int ConferenceController::CountOtherMonitors() const { return CountRole(m_participants, kRoleMonitor, true); }
int ConferenceController::CountOtherInterpreters() { return CountRole(m_participants, kRoleInterpreter, true); }
int ConferenceController::CountGuests() const { return CountRole(m_participants, kRoleGuest, false); }
int ConferenceController::CountStudents() const { return CountRole(m_participants, kRoleStudent, false); }

// Subtracts guests, supporters and monitors, the local user included: 10 participants with 2
// guests, 1 supporter and 1 monitor leave 6. Lecturers, students and interpreters stay in the
// figure.
int ConferenceController::CountRegularParticipants() const {
  return m_participants.GetCount() - CountGuests() - CountRole(m_participants, kRoleSupportor, false) -
         CountRole(m_participants, kRoleMonitor, false);
}

// The null test comes first because the comparison inside would otherwise receive a null id; an
// empty list gives false.
bool ConferenceController::IsInRelayList(const char* userId) {
  return userId && std::any_of(m_relayList.begin(), m_relayList.end(),
                               [&](const std::string& id) { return SameUserId(id, userId); });
}

bool ConferenceController::SetParticipantValue(const char* userId, uint32_t value) {
  // Without a room window the participant list isn't touched and the result is false, so false
  // doesn't by itself mean that the user is unknown.
  return HasRoomWindow() && m_participants.SetInfoWord(userId, value);
}
