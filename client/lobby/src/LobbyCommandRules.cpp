/*
 * Works out which lobby commands are available from a snapshot of the selection, the global
 * settings and the server options; it touches no window. RoomButtons and PaidRoomButtons fill a
 * ButtonStates and MenuStates fills a MenuRules, which the caller then applies to the real
 * controls. Each result starts from its struct's defaults and is narrowed or overwritten step by
 * step, so the order of the assignments decides the outcome. Buttons and menus are computed by
 * separate code, so a rule meant for both has to be changed in both.
 */
#include "LobbyCommandRules.h"

#include <algorithm>
#include <initializer_list>

#include "GlobalSettings.h"
#include "LobbyRules.h"
#include "ServerOptions.h"
#include "UserIdentity.h"

namespace lobby_rules {

namespace {

bool In(int value, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

bool IsRoomOwner() { return TheSettings().IsLecturer != 0; }
bool TeacherControl() { return TheSettings().AuxModeValue != 0; }
bool CreateRestricted() { return TheSettings().AuxMode != 0; }
bool CreateAllowed() { return TheSettings().AuxModeValue == 0; }
int Launch() { return TheSettings().LaunchMode; }

}  // namespace

// A count of zero or below passes as empty, so a negative count does not lock the owner out of the
// room.
bool IsOwnedAndEmpty(const RoomRecord& room) {
  return SameUserId(room.ownerId, TheSettings().id) && room.currentUsers <= 0;
}

ButtonStates RoomButtons(const Selection& selection, int lobbyUserFilter) {
  ButtonStates b;
  const int site = Site();
  const int edition = Edition();
  const int role = Role();
  // Step 1.
  if (In(site, {63, 78, 92})) {
    // Example: site 63 with edition 143 continues for a lecturer while AuxModeValue is nonzero.
    // With any edition other than 143, 151 or 125 it returns here, with create off and the other
    // flags still at their defaults.
    const bool goesOn = (In(edition, {143, 151}) && TeacherControl() && role == kLecturer) ||
                        (edition == 125 && role != kMonitor);
    if (!goesOn) {
      b.create = false;
      return b;
    }
  }
  if (site == 114) b.create = false;
  // Step 3. Each "only" condition can only take create away; edition 135 sets it by role.
  if (In(site, {74, 94}) && Launch() == 1) b.create = b.create && role == kLecturer;
  if ((site == 76 && Launch() == 1) || In(site, {72, 75}) || edition == 112) b.create = b.create && IsRoomOwner();
  // Create is lost here when AuxMode and AuxModeValue are both nonzero. With AuxMode at 0 the
  // value of AuxModeValue does not matter to this step.
  if (CreateRestricted()) b.create = b.create && CreateAllowed();
  // This assigns instead of combining, so it replaces whatever the earlier steps decided about
  // create. Steps that must still hold for edition 135 belong below it.
  if (edition == 135) b.create = role == kGuest || role == kSupportor || role == kMonitor || role == 6;
  // Step 4.
  if (selection.found && IsOwnedAndEmpty(selection.room)) {
    b.edit = b.remove = true;
    if (edition == 142 && TheServerOptions().ReservationRooms() && selection.room.kind == 7) b.edit = false;
  }
  // Edit is on here even with no room selected; OnEditRoom checks for a selection itself.
  if (edition == 125) b.edit = true;
  // Step 5.
  if (edition == 133 && selection.index >= 0 && TheServerOptions().HasChangedUserValue(TheSettings().id)) {
    // With three tiles, index 0 can move down, index 1 both ways and index 2 up. A single tile can
    // move neither way.
    b.up = selection.index > 0;
    b.down = selection.index < selection.tileCount - 1;
  }
  // Step 6.
  if (edition == 153) {
    b.waitingUsers = lobbyUserFilter != 1;
    b.roomUsers = lobbyUserFilter == 1;
  }
  if (edition == 162) b.create = false;
  // Only a room owner creates; the room permission of step 3 still holds (as in the menu).
  if (edition == 142) b.create = b.create && IsRoomOwner();
  return b;
}

ButtonStates PaidRoomButtons(const Selection& selection) {
  ButtonStates b;
  b.create = false;
  b.editGroup = selection.groupSelected;
  b.deleteGroup = selection.groupSelected && selection.roomsInGroup == 0;
  const int role = Role();
  // The group flags are already set at this point, but create stays off, and edit and remove keep
  // their defaults, even for an empty room the user owns.
  if (selection.privateGroup && role != kLecturer && role != kSupportor) return b;
  b.create = true;
  if (!selection.found) return b;
  const bool empty = selection.room.currentUsers <= 0;
  if ((role == kStudent || role == kLecturer) && IsOwnedAndEmpty(selection.room)) b.edit = true;
  if (role == kSupportor) {
    // A supportor can edit a room once it is empty but can remove it whatever its user count.
    b.edit = empty;
    b.remove = true;
  }
  return b;
}

MenuRules MenuStates(const Selection& selection, bool manager) {
  MenuRules m;
  const GlobalSettings& s = TheSettings();
  const int site = Site();
  const int edition = Edition();
  const int role = Role();
  const bool usePrefix = s.Site.UseUserIdPrefix != 0;
  const bool onlineUsers = TheServerOptions().OnlineUsersMenu() != 0;
  // File.
  if (site == 58 || edition == 124) {
    m.removeOnlineUsers = !onlineUsers;
  } else {
    m.removeExitSeparator = site != 57;
    m.removeFileChangePassword = !usePrefix;
    m.removeOnlineUsers = !onlineUsers;
  }
  // Tools removes the change-password item for these SiteCodes unless the prefix flag is set.
  const bool toolsSite = In(site, {45, 46, 50, 66, 67, 68, 69, 70, 71, 72, 99, 100, 101, 105, 109, 113, 114, 117, 120}) ||
                         (site >= 52 && site <= 64) || (site >= 74 && site <= 95);
  m.removeToolsChangePassword = toolsSite && !usePrefix;
  // Room.
  if (selection.found) {
    bool editable;
    // In these editions ownership plays no part: the one case that blocks editing is a lecturer
    // under teacher control with users still in the room.
    if (In(edition, {143, 151}))
      editable = !(TeacherControl() && role == kLecturer && selection.room.currentUsers > 0);
    else
      editable = IsOwnedAndEmpty(selection.room);
    m.editEnabled = m.deleteEnabled = editable;
  }
  bool toRestriction = false;
  if (site == 66) {
    const bool staff = role == kLecturer || role == kSupportor;
    if (selection.privateGroup && !staff) m.createEnabled = m.editEnabled = false;
    // A supportor passes for both kinds of group, a lecturer just for groups that are not private.
    // Passing does not enable delete; it merely keeps the value set from the selected room above.
    const bool mayDelete = (staff && !selection.privateGroup) || (role == kSupportor && selection.privateGroup);
    if (!mayDelete) m.deleteEnabled = false;
  } else if (In(site, {72, 75})) {
    if (!IsRoomOwner()) m.createEnabled = false;
  } else if (In(site, {74, 76, 94})) {
    if (Launch() == 1 && !IsRoomOwner()) m.createEnabled = false;
  }
  if (!manager) {
    if (edition == 112) {
      if (IsRoomOwner()) toRestriction = true;
      else m.createEnabled = false;
    }
    if (!toRestriction) {
      if (edition == 135 && (role == kStudent || role == kLecturer)) m.createEnabled = false;
      if (edition == 142 && !IsRoomOwner()) m.createEnabled = false;
      if (edition == 162) m.createEnabled = false;
    }
  }
  // Placed outside the manager test, so the restriction also applies to the manager menu.
  if (CreateRestricted() && !CreateAllowed()) m.createEnabled = false;
  // Group (manager menu).
  m.editGroupEnabled = selection.groupSelected;
  m.deleteGroupEnabled = selection.groupSelected && selection.roomsInGroup == 0;
  return m;
}

}  // namespace lobby_rules
