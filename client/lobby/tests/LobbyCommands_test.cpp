// The lobby's commands: the enabling rules as tables, deleting a room,
// the group dialogs and the entry-request dialog, the room order.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DlgLobby.h"
#include "FieldList.h"
#include "GroupDialogs.h"
#include "OnlineUsers.h"
#include "PaidRoomDialog.h"
#include "PushTargets.h"
#include "plat/listview.h"
#include "LobbyCommandRules.h"
#include "LobbyRules.h"
#include "LobbyTestSupport.h"
#include "PushRoadSupport.h"
#include "SkinButton.h"
#include "StartupWindow.h"
#include "plat/testdriver.h"

using namespace lobby_rules;
using namespace lobby_test;

namespace {

// Builds the selection for a room that is in the list, placed as the first of two tiles.
Selection Selected(const RoomRow& row) {
  Selection s;
  s.found = true;
  s.room = MakeRoom(row);
  s.index = 0;
  s.tileCount = 2;
  return s;
}

// The room permission and the teacher control share one setting: `restricted`
// is AuxMode; `auxValue` 1 means teacher control on and creation not allowed.
struct Aux {
  // With the defaults, creation is unrestricted and teacher control is on: in the tables, the
  // value 1 forbids creation only while AuxMode is 1.
  int restricted = 0;
  int auxValue = 1;
};

// Puts one table row into the process-wide settings. Both aux fields are written on each call, so
// a row does not inherit them from the row before.
void ApplyAll(const Who& who, const Aux& aux) {
  Apply(who);
  TheSettings().AuxMode = aux.restricted;
  TheSettings().AuxModeValue = aux.auxValue;
}

constexpr Aux kNotAllowed{1, 1};
constexpr Aux kAllowed{1, 0};
// The value 0 switches teacher control off, while AuxMode 0 keeps the room permission out of play.
// This differs from kAllowed only in AuxMode.
constexpr Aux kNoTeacherControl{0, 0};
constexpr int kInterpreter = 6;

// Selections shared by the table tests. The tables keep references to them, so a Rows object has
// to be declared before the table and outlive it.
struct Rows {
  Selection none;
  // The owner is in capitals here and in small letters in ownBusy; both count as the user's own,
  // because the owner is compared without regard to case.
  Selection ownEmpty = Selected({.owner = "ME", .currentUsers = 0});
  Selection ownBusy = Selected({.owner = "me", .currentUsers = 1});
  Selection other = Selected({.owner = "kim", .currentUsers = 0});
  Selection otherBusy = Selected({.owner = "kim", .currentUsers = 2});
  // Kind 7 is treated as a reservation only while the ReservationRooms option is on, so this
  // selection gives different results before and after that option is switched.
  Selection reservation = Selected({.owner = "me", .kind = 7});
  Selection lost = [] {
    Selection s;  // a tile whose room is not in the room list
    s.index = 0;
    s.tileCount = 1;
    return s;
  }();
};

}  // namespace

// Checks the create, edit and delete buttons over a table of user, permission and selection.
// Several rows meet two rules at once to pin which one wins: edition 135 lets a guest create even
// with kNotAllowed, while site 114 refuses creation even with kAllowed. EXPECT is used in the loop
// so that one failing row does not hide the others, and the row name tells which one it was.
TEST(LobbyCommandRulesTest, RoomButtons) {
  LobbyScope scope;
  const Rows r;
  struct Row {
    const char* name;
    // An empty Who is a student at site 56 with no edition, in conference mode and without the
    // owner flag, as the row names show. A row lists just what differs from that.
    Who who;
    Aux aux;
    // Held by reference, so a row must name an object that lives as long as the table, not a
    // temporary.
    const Selection& selection;
    bool create, edit, remove;
  };
  // To read a row, take "63/125 student goes on, edit always": site 63 would hold the buttons
  // back, edition 125 lifts that for a non-monitor, so create is true. Edit is true although the
  // room is kim's, and delete stays false because the room is not the user's own.
  const Row rows[] = {
      // Own room, empty or not; nothing or a lost room selected.
      {"plain, nothing selected", {}, {}, r.none, true, false, false},
      {"own empty room (id case ignored)", {}, {}, r.ownEmpty, true, true, true},
      {"own room with users", {}, {}, r.ownBusy, true, false, false},
      {"another's room", {}, {}, r.other, true, false, false},
      {"selected room not in the list", {}, {}, r.lost, true, false, false},
      // SiteCodes 63, 78, 92 hold everything back unless 143/151 lecturer with teacher control or 125 non-monitor.
      {"63", {.site = 63}, {}, r.ownEmpty, false, false, false},
      {"78", {.site = 78}, {}, r.ownEmpty, false, false, false},
      {"92 lecturer", {.site = 92, .role = kLecturer}, {}, r.ownEmpty, false, false, false},
      {"63/143 lecturer, teacher control", {.site = 63, .edition = 143, .role = kLecturer}, {}, r.ownEmpty, true,
       true, true},
      {"78/151 lecturer, teacher control", {.site = 78, .edition = 151, .role = kLecturer}, {}, r.ownEmpty, true,
       true, true},
      {"63/143 lecturer, no teacher control", {.site = 63, .edition = 143, .role = kLecturer}, kNoTeacherControl,
       r.ownEmpty, false, false, false},
      {"63/143 student", {.site = 63, .edition = 143}, {}, r.ownEmpty, false, false, false},
      {"63/125 student goes on, edit always", {.site = 63, .edition = 125}, {}, r.other, true, true, false},
      {"92/125 monitor", {.site = 92, .edition = 125, .role = kMonitor}, {}, r.ownEmpty, false, false, false},
      {"114 no create", {.site = 114}, {}, r.ownEmpty, false, true, true},
      {"114 no create even when allowed", {.site = 114}, kAllowed, r.none, false, false, false},
      // Create by SiteCode, launchMode and owner flag.
      {"74 learning student", {.site = 74, .launchMode = 1}, {}, r.none, false, false, false},
      {"74 learning lecturer", {.site = 74, .role = kLecturer, .launchMode = 1}, {}, r.none, true, false, false},
      {"74 conference student", {.site = 74}, {}, r.none, true, false, false},
      {"94 learning student", {.site = 94, .launchMode = 1}, {}, r.none, false, false, false},
      {"94 learning lecturer", {.site = 94, .role = kLecturer, .launchMode = 1}, {}, r.none, true, false, false},
      {"76 learning, no owner flag", {.site = 76, .launchMode = 1}, {}, r.none, false, false, false},
      {"76 learning, owner flag", {.site = 76, .launchMode = 1, .isRoomOwner = 1}, {}, r.none, true, false, false},
      {"76 conference, no owner flag", {.site = 76}, {}, r.none, true, false, false},
      {"72, no owner flag", {.site = 72}, {}, r.none, false, false, false},
      {"72, owner flag", {.site = 72, .isRoomOwner = 1}, {}, r.none, true, false, false},
      {"75, no owner flag", {.site = 75}, {}, r.none, false, false, false},
      {"75, owner flag", {.site = 75, .isRoomOwner = 1}, {}, r.none, true, false, false},
      {"112, no owner flag", {.edition = 112}, {}, r.none, false, false, false},
      {"112, owner flag", {.edition = 112, .isRoomOwner = 1}, {}, r.none, true, false, false},
      {"room permission: not allowed", {}, kNotAllowed, r.none, false, false, false},
      {"room permission: allowed", {}, kAllowed, r.none, true, false, false},
      {"74 learning lecturer, not allowed", {.site = 74, .role = kLecturer, .launchMode = 1}, kNotAllowed, r.none,
       false, false, false},
      {"135 student", {.edition = 135}, {}, r.none, false, false, false},
      {"135 lecturer", {.edition = 135, .role = kLecturer}, {}, r.none, false, false, false},
      {"135 guest", {.edition = 135, .role = kGuest}, {}, r.none, true, false, false},
      {"135 supportor", {.edition = 135, .role = kSupportor}, {}, r.none, true, false, false},
      {"135 monitor", {.edition = 135, .role = kMonitor}, {}, r.none, true, false, false},
      {"135 interpreter", {.edition = 135, .role = kInterpreter}, {}, r.none, true, false, false},
      {"135 guest: the role rule comes after the permission", {.edition = 135, .role = kGuest}, kNotAllowed, r.none,
       true, false, false},
      // Edit and delete.
      {"142 reservation room: no edit", {.edition = 142, .isRoomOwner = 1}, {}, r.reservation, true, false, true},
      {"125 edit always, nothing selected", {.edition = 125}, {}, r.none, true, true, false},
      // The last create rules.
      {"142, no owner flag", {.edition = 142}, {}, r.none, false, false, false},
      {"142, owner flag", {.edition = 142, .isRoomOwner = 1}, {}, r.none, true, false, false},
      {"142 owner flag, not allowed", {.edition = 142, .isRoomOwner = 1}, kNotAllowed, r.none, false, false, false},
      {"162 no create", {.edition = 162}, {}, r.ownEmpty, false, true, true},
  };
  // The option is on for the whole table, but the one row with a kind 7 room is the one that
  // depends on it: 142 with the owner flag may delete that room and not edit it.
  TheServerOptions().SetNamedOption(ServerOptions::Named::ReservationRooms, 1);
  for (const Row& row : rows) {
    ApplyAll(row.who, row.aux);
    // The second argument selects the user filter. The table does not look at its effect; the
    // edition 153 checks after the loop do.
    const ButtonStates b = RoomButtons(row.selection, 1);
    EXPECT_EQ(b.create, row.create) << row.name;
    EXPECT_EQ(b.edit, row.edit) << row.name;
    EXPECT_EQ(b.remove, row.remove) << row.name;
  }
  // Without the reservation option a room of kind 7 is edited as any other.
  ApplyAll({.edition = 142, .isRoomOwner = 1}, {});
  // User and room are the same as in the 142 reservation row, which expects edit to be false, so
  // the option alone makes the difference.
  TheServerOptions().SetNamedOption(ServerOptions::Named::ReservationRooms, 0);
  EXPECT_TRUE(RoomButtons(r.reservation, 1).edit);
  // 153's filter buttons.
  ApplyAll({.edition = 153}, {});
  // The two filter buttons exclude each other: 1 leaves just the room users button enabled, 0 just
  // the waiting users button.
  EXPECT_FALSE(RoomButtons(r.none, 1).waitingUsers);
  EXPECT_TRUE(RoomButtons(r.none, 1).roomUsers);
  EXPECT_TRUE(RoomButtons(r.none, 0).waitingUsers);
  EXPECT_FALSE(RoomButtons(r.none, 0).roomUsers);
  TheSettings().AuxMode = 0;
}

// Up needs a tile above and down needs one below. With three tiles, index 0 gives down only, index
// 1 gives both, index 2 gives up only since 3 would be past the end, and -1 gives neither. The
// user's own id must also be in RoomNames, or both stay off.
TEST(LobbyCommandRulesTest, Edition133OrderButtons) {
  LobbyScope scope(56, 133);
  // RoomNames is overwritten for each row, so the test keeps a copy and puts it back itself at the
  // end.
  const std::vector<std::string> saved = TheServerOptions().RoomNames;
  struct Row {
    const char* name;
    bool listed;
    int index;
    bool up, down;
  };
  const Row rows[] = {
      {"first tile", true, 0, false, true},
      {"middle tile", true, 1, true, true},
      {"last tile", true, 2, true, false},
      {"no tile selected", true, -1, false, false},
      {"own id not listed", false, 1, false, false},
  };
  for (const Row& row : rows) {
    // "ME" counts as the user's own id, so this match ignores case too. The other list is not
    // empty but holds a stranger, which shows that membership counts and not just a filled list.
    TheServerOptions().RoomNames = row.listed ? std::vector<std::string>{"ME"} : std::vector<std::string>{"kim"};
    // Only the position is filled in: the order rule works from the index and the tile count and
    // needs no room record.
    Selection s;
    s.index = row.index;
    s.tileCount = 3;
    const ButtonStates b = RoomButtons(s, 1);
    EXPECT_EQ(b.up, row.up) << row.name;
    EXPECT_EQ(b.down, row.down) << row.name;
  }
  TheServerOptions().RoomNames = {"ME"};
  // This takes the edition away. Index 1 of 3 with the own id listed had up enabled in the table,
  // so the false below comes from the edition alone.
  TheSettings().OriginalSiteCode = -1;
  Selection s;
  s.index = 1;
  s.tileCount = 3;
  EXPECT_FALSE(RoomButtons(s, 1).up) << "only editionCode 133 orders rooms";
  TheServerOptions().RoomNames = saved;
}

// Site 66 has button rules of its own, led by role and group kind. In these rows a private group
// stops students and monitors from creating, but not lecturers. Students and lecturers edit just
// their own empty room and cannot delete it; a guest may create but not edit even that. A
// supportor edits any empty room and may delete one with users inside.
TEST(LobbyCommandRulesTest, PaidRoomAndGroupButtons) {
  LobbyScope scope(66);
  struct Row {
    const char* name;
    int role;
    bool privateGroup;
    bool selected;
    RoomRow room;
    bool create, edit, remove;
  };
  const Row rows[] = {
      {"student, free group, own empty", kStudent, false, true, {.owner = "me"}, true, true, false},
      {"student, free group, own busy", kStudent, false, true, {.owner = "me", .currentUsers = 1}, true, false,
       false},
      {"student, private group", kStudent, true, true, {.owner = "me"}, false, false, false},
      {"guest, free group, own empty", kGuest, false, true, {.owner = "me"}, true, false, false},
      {"monitor, private group", kMonitor, true, true, {.owner = "me"}, false, false, false},
      {"lecturer, private group, own empty", kLecturer, true, true, {.owner = "me"}, true, true, false},
      {"lecturer, another's room", kLecturer, false, true, {.owner = "kim"}, true, false, false},
      {"supportor, busy room", kSupportor, true, true, {.owner = "kim", .currentUsers = 2}, true, false, true},
      {"supportor, empty room", kSupportor, false, true, {.owner = "kim"}, true, true, true},
      {"supportor, nothing selected", kSupportor, true, false, {}, true, false, false},
  };
  for (const Row& row : rows) {
    Apply({.site = 66, .role = row.role});
    // The room of the row is used only when selected is true; otherwise the default selection
    // means no tile. The group kind is set after that, since it matters without a selected room
    // too.
    Selection s = row.selected ? Selected(row.room) : Selection{};
    s.privateGroup = row.privateGroup;
    const ButtonStates b = PaidRoomButtons(s);
    EXPECT_EQ(b.create, row.create) << row.name;
    EXPECT_EQ(b.edit, row.edit) << row.name;
    EXPECT_EQ(b.remove, row.remove) << row.name;
  }
  // These checks run with the supportor role left by the last table row. A selected group can be
  // edited whatever it contains, but deleted only when roomsInGroup is 0.
  Selection group;
  group.groupSelected = true;
  group.roomsInGroup = 2;
  EXPECT_TRUE(PaidRoomButtons(group).editGroup);
  EXPECT_FALSE(PaidRoomButtons(group).deleteGroup) << "a group with rooms cannot be deleted";
  group.roomsInGroup = 0;
  EXPECT_TRUE(PaidRoomButtons(group).deleteGroup);
  EXPECT_FALSE(PaidRoomButtons(Selection{}).editGroup);
  EXPECT_FALSE(PaidRoomButtons(Selection{}).deleteGroup);
}

// Checks which items MenuStates tells the lobby to take out of the File and Tools menus. The four
// flags are independent: at site 56, the online users option and the prefix flag bring back three
// items, yet the exit separator is still removed.
TEST(LobbyCommandRulesTest, FileAndToolsMenus) {
  LobbyScope scope;
  struct Row {
    const char* name;
    Who who;
    bool onlineUsersMenu, prefix;
    bool removeOnline, removeSeparator, removeFilePassword, removeToolsPassword;
  };
  const Row rows[] = {
      {"56", {}, false, false, true, true, true, true},
      {"56 with the option and the prefix flag", {}, true, true, false, true, false, false},
      {"57 keeps the separator", {.site = 57}, false, false, true, false, true, true},
      {"58 removes only online users", {.site = 58}, false, false, true, false, false, true},
      {"58 with the option", {.site = 58}, true, false, false, false, false, true},
      {"124 removes only online users", {.site = 51, .edition = 124}, false, false, true, false, false, false},
      {"51: Tools keeps the item", {.site = 51}, false, false, true, true, true, false},
  };
  for (const Row& row : rows) {
    Apply(row.who);
    // Written for both values, because the option is global and a true from one row would
    // otherwise carry into the next.
    TheServerOptions().SetNamedOption(ServerOptions::Named::OnlineUsersMenu, row.onlineUsersMenu ? 1 : 0);
    // Set after Apply, so the value of the row is the one in force when the menu rules are read.
    TheSettings().Site.UseUserIdPrefix = row.prefix ? 1 : 0;
    const MenuRules m = MenuStates(Selection{}, false);
    EXPECT_EQ(m.removeOnlineUsers, row.removeOnline) << row.name;
    EXPECT_EQ(m.removeExitSeparator, row.removeSeparator) << row.name;
    EXPECT_EQ(m.removeFileChangePassword, row.removeFilePassword) << row.name;
    EXPECT_EQ(m.removeToolsChangePassword, row.removeToolsPassword) << row.name;
  }
  // The SiteCodes whose Tools menu loses the change-password item, at the edges of their ranges.
  TheSettings().Site.UseUserIdPrefix = 0;
  // Neighbouring codes pin the edges of each range: 51 and 65 keep the item while 52 and 64 lose
  // it, so a bound that slips by one fails here. Codes standing alone, such as 50, 117 and 120,
  // have a keeping neighbour on both sides. When a range changes, both lists have to change.
  const int removing[] = {45, 46, 50, 52, 64, 66, 72, 74, 95, 99, 101, 105, 109, 113, 114, 117, 120};
  const int keeping[] = {44, 47, 49, 51, 65, 73, 96, 98, 102, 104, 106, 110, 112, 115, 116, 118, 119, 121};
  for (int site : removing) {
    Apply({.site = site});
    EXPECT_TRUE(MenuStates(Selection{}, false).removeToolsChangePassword) << site;
  }
  for (int site : keeping) {
    Apply({.site = site});
    EXPECT_FALSE(MenuStates(Selection{}, false).removeToolsChangePassword) << site;
  }
}

// Checks the room popup, whose rules are close to those of the buttons but not the same. A guest
// of edition 135 with kNotAllowed may not create from the menu, though the button allows it. A
// student of edition 143 may edit and delete another's busy room here. Do not merge the two sets
// of rules on the strength of the rows they share.
TEST(LobbyCommandRulesTest, RoomMenu) {
  LobbyScope scope;
  const Rows r;
  // The shared selections are const, so the private group variant is a copy. It is made before the
  // table because rows refer to it.
  Selection privateOwnEmpty = r.ownEmpty;
  privateOwnEmpty.privateGroup = true;
  struct Row {
    const char* name;
    Who who;
    Aux aux;
    const Selection& selection;
    // Chooses the manager variant of the menu, the second argument of MenuStates. That variant
    // skips the creation rules of editions 142 and 162 but still obeys the room permission.
    bool manager;
    bool create, edit, remove;
  };
  // At site 66 the group kind changes the answer for the same user and room: a lecturer may delete
  // an own empty room in a public group but only edit it in a private one. A student may edit it
  // in the public group and do nothing with it in the private one.
  const Row rows[] = {
      {"own empty", {}, {}, r.ownEmpty, false, true, true, true},
      {"own busy", {}, {}, r.ownBusy, false, true, false, false},
      {"another's room", {}, {}, r.other, false, true, false, false},
      {"nothing selected", {}, {}, r.none, false, true, false, false},
      {"selected room not in the list", {}, {}, r.lost, false, true, false, false},
      // 143, 151: only a lecturer with teacher control is held back, and only by the users inside.
      {"143 lecturer, teacher control, busy", {.edition = 143, .role = kLecturer}, {}, r.ownBusy, false, true, false,
       false},
      {"151 lecturer, teacher control, busy", {.edition = 151, .role = kLecturer}, {}, r.otherBusy, false, true,
       false, false},
      {"143 lecturer, teacher control, another's empty room", {.edition = 143, .role = kLecturer}, {}, r.other, false,
       true, true, true},
      {"143 lecturer, no teacher control, busy", {.edition = 143, .role = kLecturer}, kNoTeacherControl, r.ownBusy,
       false, true, true, true},
      {"143 student, busy", {.edition = 143}, {}, r.otherBusy, false, true, true, true},
      // 66 by group kind and role.
      {"66 private, student", {.site = 66}, {}, privateOwnEmpty, false, false, false, false},
      {"66 private, guest", {.site = 66, .role = kGuest}, {}, privateOwnEmpty, false, false, false, false},
      {"66 private, lecturer", {.site = 66, .role = kLecturer}, {}, privateOwnEmpty, false, true, true, false},
      {"66 private, supportor", {.site = 66, .role = kSupportor}, {}, privateOwnEmpty, true, true, true, true},
      {"66 public, student", {.site = 66}, {}, r.ownEmpty, false, true, true, false},
      {"66 public, lecturer", {.site = 66, .role = kLecturer}, {}, r.ownEmpty, false, true, true, true},
      {"66 public, supportor, busy", {.site = 66, .role = kSupportor}, {}, r.otherBusy, true, true, false, false},
      // Create by SiteCode.
      {"72, no owner flag", {.site = 72}, {}, r.none, false, false, false, false},
      {"72, owner flag", {.site = 72, .isRoomOwner = 1}, {}, r.none, false, true, false, false},
      {"75, no owner flag", {.site = 75}, {}, r.none, false, false, false, false},
      {"74 learning, no owner flag", {.site = 74, .launchMode = 1}, {}, r.none, false, false, false, false},
      {"74 conference, no owner flag", {.site = 74}, {}, r.none, false, true, false, false},
      {"76 learning, no owner flag", {.site = 76, .launchMode = 1}, {}, r.none, false, false, false, false},
      {"94 learning, owner flag", {.site = 94, .launchMode = 1, .isRoomOwner = 1}, {}, r.none, false, true, false,
       false},
      // Create by editionCode (not in the manager menu), then the room permission.
      {"112, no owner flag", {.edition = 112}, {}, r.none, false, false, false, false},
      {"112, owner flag", {.edition = 112, .isRoomOwner = 1}, {}, r.none, false, true, false, false},
      {"112 owner flag, not allowed", {.edition = 112, .isRoomOwner = 1}, kNotAllowed, r.none, false, false, false,
       false},
      {"135 student", {.edition = 135}, {}, r.none, false, false, false, false},
      {"135 lecturer", {.edition = 135, .role = kLecturer}, {}, r.none, false, false, false, false},
      {"135 guest", {.edition = 135, .role = kGuest}, {}, r.none, false, true, false, false},
      {"135 guest, not allowed", {.edition = 135, .role = kGuest}, kNotAllowed, r.none, false, false, false, false},
      {"142, no owner flag", {.edition = 142}, {}, r.none, false, false, false, false},
      {"142, owner flag", {.edition = 142, .isRoomOwner = 1}, {}, r.none, false, true, false, false},
      {"162", {.edition = 162}, {}, r.ownEmpty, false, false, true, true},
      {"not allowed", {}, kNotAllowed, r.none, false, false, false, false},
      {"allowed", {}, kAllowed, r.none, false, true, false, false},
      {"manager menu: no 162 rule", {.site = 66, .edition = 162, .role = kSupportor}, {}, r.none, true, true, false,
       false},
      {"manager menu: no 142 rule", {.site = 66, .edition = 142, .role = kSupportor}, {}, r.none, true, true, false,
       false},
      {"manager menu: not allowed", {.site = 66, .role = kSupportor}, kNotAllowed, r.none, true, false, false, false},
  };
  for (const Row& row : rows) {
    ApplyAll(row.who, row.aux);
    const MenuRules m = MenuStates(row.selection, row.manager);
    EXPECT_EQ(m.createEnabled, row.create) << row.name;
    EXPECT_EQ(m.editEnabled, row.edit) << row.name;
    EXPECT_EQ(m.deleteEnabled, row.remove) << row.name;
  }
  // Group popup of the manager menu.
  ApplyAll({.site = 66, .role = kSupportor}, {});
  // A default selection has no group, so both group commands start disabled.
  Selection group;
  EXPECT_FALSE(MenuStates(group, true).editGroupEnabled);
  EXPECT_FALSE(MenuStates(group, true).deleteGroupEnabled);
  group.groupSelected = true;
  group.roomsInGroup = 1;
  EXPECT_TRUE(MenuStates(group, true).editGroupEnabled);
  EXPECT_FALSE(MenuStates(group, true).deleteGroupEnabled) << "a group with rooms cannot be deleted";
  group.roomsInGroup = 0;
  EXPECT_TRUE(MenuStates(group, true).deleteGroupEnabled);
  TheSettings().AuxMode = 0;
}

namespace {

// Adds a scripted server link to the lobby window fixture. Tests set link_.answer to choose the
// reply to each command, then check the recorded commands and bodies. In these scripts a reply of
// 2 means success and 3 means refusal.
class LobbyCommandsTest : public LobbyWindowFixture {
 protected:
  // The record grows through the whole test and is not cleared between steps. A check must
  // therefore compare the full list, look at its end, or count from a size taken earlier.
  std::vector<int> Commands() { return link_.Commands(); }
  push_test::ScriptedLink link_;
};

}  // namespace

// Walks the delete command through its outcomes in order: no selection, the question answered no,
// a refusal by the server, and success. Later checks depend on this order, because the recorded
// commands add up.
TEST_F(LobbyCommandsTest, DeletingARoomAsksThenDeletesThenLogs) {
  LoadRooms({{1, "First", {{.number = 11, .owner = "me"}, {.number = 12, .owner = "kim"}}}});
  CDlgLobby* lobby = Open();
  // With this option on, a successful deletion also sends the log request, 621, so its absence
  // after a refusal means something.
  TheServerOptions().SetNamedOption(ServerOptions::Named::RoomCreationLog, 1);
  // Nothing selected: nothing happens.
  lobby->OnDeleteRoom();
  EXPECT_TRUE(Commands().empty());
  lobby->GetRoomView()->SelectRoom(11);
  // The button state is read only after the queued messages have been handled.
  plat::test::Pump();
  // Index 3 is the delete button: the notification sent below carries the same 3 and brings up the
  // delete question.
  EXPECT_TRUE(::IsWindowEnabled(lobby->GetSkinButton(3)->GetSafeHwnd())) << "own empty room";
  {
    // The script answers the box in place of a user. It must be alive while the handler runs,
    // which holds because SendMessage returns only after the message has been handled.
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Do you want to delete this room?", IDNO);
    ::SendMessage(lobby->GetSafeHwnd(), WM_DIALOG_NOTIFY, 0, 3);
  }
  EXPECT_TRUE(Commands().empty());
  // A refused deletion writes no log mark.
  link_.answer = [](int command, const std::string&) {
    // Only the delete request, 37, is refused. A log request would be accepted if it were sent, so
    // the lone 37 below shows that the lobby stopped by itself.
    return push_test::ScriptedLink::Reply{command == 37 ? 3 : 2, ""};
  };
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Do you want to delete this room?", IDYES);
    lobby->OnDeleteRoom();
  }
  EXPECT_EQ(Commands(), std::vector<int>{37});
  // A deletion: the request, then the log mark, then the group again.
  link_.answer = [](int command, const std::string&) {
    // Command 92 reloads the group. The reply leaves out room 11, as a server would after the
    // deletion.
    if (command == 92) return push_test::ScriptedLink::Reply{2, RoomBytes({.number = 12, .owner = "kim"})};
    return push_test::ScriptedLink::Reply{2, ""};
  };
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Do you want to delete this room?", IDYES);
    lobby->OnDeleteRoom();
  }
  // The first 37 is left over from the refused attempt; the remaining three belong to this
  // deletion. That is why the next checks use index 1 for the request and index 2 for the log.
  EXPECT_EQ(Commands(), (std::vector<int>{37, 37, 621, 92}));
  EXPECT_EQ(link_.Sent()[1].second, BuildFieldList({"1", "11"}));
  EXPECT_NE(link_.Sent()[2].second.find("UPDATE roomcreatelog"), std::string::npos);
  // Two tiles became one, so the view was filled again from the reply to 92.
  EXPECT_EQ(lobby->GetRoomView()->GetTileCount(), 1);
}

// Moves a room down and checks the order sent to the server. After the move the group is loaded
// again, so the test also checks that the moved room is still the selected one.
TEST_F(LobbyCommandsTest, Edition133MovesRoomsAndSendsTheOrder) {
  TheSettings().OriginalSiteCode = 133;
  link_.answer = [](int command, const std::string&) {
    if (command == 796) return push_test::ScriptedLink::Reply{3, ""};  // the view falls back to the list order
    return push_test::ScriptedLink::Reply{2, ""};
  };
  LoadRooms({{1, "First", {{.number = 11}, {.number = 12}, {.number = 13}}}});
  CDlgLobby* lobby = Open();
  CViewSubRoomInfo* view = lobby->GetRoomView();
  view->SelectRoom(11);
  plat::test::Pump();
  // Opening the lobby and selecting a room may already have sent requests, so the checks count
  // from here and not from zero.
  const size_t before = Commands().size();
  lobby->MoveRoomUp();
  EXPECT_EQ(Commands().size(), before) << "the first tile cannot move up";
  lobby->MoveRoomDown();
  ASSERT_EQ(Commands().size(), before + 2);  // 797, then 796 to show the group again
  EXPECT_EQ(link_.Sent()[before].first, 797);
  // Each entry is room number, 0x03, new position, 0x04. Moving 11 down swaps it with 12, giving
  // 12 at 0, 11 at 1 and 13 still at 2; the whole group is sent, not just the pair. The literals
  // are split because a hex escape takes in the digits after it: "\x030" would be a single
  // character.
  EXPECT_EQ(link_.Sent()[before].second, BuildFieldList({"1", "12\x03" "0\x04" "11\x03" "1\x04" "13\x03" "2\x04"}));
  // The selection is checked after the queue has run, since the reload has rebuilt the tiles in
  // between.
  plat::test::Pump();
  int group = 0, room = 0;
  ASSERT_TRUE(view->GetSelectedRoom(group, room));
  EXPECT_EQ(room, 11) << "selected again";
}

// The constructor argument sets the mode: 0 creates a group, a group number edits that one. The
// steps share one link, so the commands of the create part are still recorded when the edit part
// is checked.
TEST_F(LobbyCommandsTest, GroupDialog) {
  // Group 5 is private on purpose: the create part sends "public", so a kind of "private" in the
  // later update can only come from the stored group.
  LoadRooms({{5, "Math", {}, "private"}});
  // Cancel sends nothing.
  {
    plat::test::ModalScript modal;
    // The callback runs while DoModal is active and has to close the dialog, or DoModal would not
    // return.
    modal.Expect("강의실 그룹", [](HWND dialog) { ::SendMessage(dialog, WM_COMMAND, IDCANCEL, 0); });
    CDlgRoomGroup dialog(0);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  EXPECT_TRUE(Commands().empty());
  // An empty name is refused; blanks are a name; create sends 550 with the kind.
  link_.answer = [](int, const std::string&) { return push_test::ScriptedLink::Reply{2, BuildFieldList({"9"})}; };
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Please enter group name", IDOK);
    plat::test::ModalScript modal;
    // The first OK meets an empty name, so it shows the box and leaves the dialog open. The same
    // dialog then gets a name and a kind and is confirmed a second time.
    modal.Expect("강의실 그룹", [](HWND dialog) {
      ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
      ::SetDlgItemText(dialog, IDC_GROUP_NAME, "   ");
      ::SendDlgItemMessage(dialog, IDC_GROUP_KIND, CB_SETCURSEL, 1, 0);
      ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    CDlgRoomGroup dialog(0);
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  // Two OKs gave a single 550, so the refused one sent nothing.
  ASSERT_EQ(Commands(), std::vector<int>{550});
  // The blanks go out untrimmed, and combo index 1 is sent as "public".
  EXPECT_EQ(link_.Sent()[0].second, BuildFieldList({"   ", "public"}));
  // Editing keeps the kind: the combo is disabled and the stored kind goes back.
  {
    plat::test::ModalScript modal;
    modal.Expect("강의실 그룹", [](HWND dialog) {
      EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog, IDC_GROUP_KIND)));
      // The name is filled in from the loaded room list, found by the group number.
      EXPECT_EQ(plat::test::Text(::GetDlgItem(dialog, IDC_GROUP_NAME)), "Math");
      ::SetDlgItemText(dialog, IDC_GROUP_NAME, "Algebra");
      ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    CDlgRoomGroup dialog(5);
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  ASSERT_EQ(Commands().back(), 551);
  EXPECT_EQ(link_.Sent().back().second, BuildFieldList({"5", "Algebra", "private"}));
  // A failed update keeps the dialog open with its box.
  link_.answer = [](int, const std::string&) { return push_test::ScriptedLink::Reply{3, ""}; };
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Room info update failed.", IDOK);
    plat::test::ModalScript modal;
    modal.Expect("강의실 그룹", [](HWND dialog) {
      ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
      // SendMessage has returned, so the failed update is over by now and the dialog was not
      // closed by it. Cancel then ends it, which is why DoModal gives IDCANCEL.
      EXPECT_TRUE(::IsWindowVisible(dialog));
      ::SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    CDlgRoomGroup dialog(5);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
}

// Follows one request window through dismiss, Escape and approval. The window is modeless and is
// reused after hiding, so the same object serves all three steps.
TEST_F(LobbyCommandsTest, EntryRequest) {
  session_test::FakeController controller;
  // The owner differs from the requesting user, so the approval body can be checked for both
  // names.
  LoadRooms({{1, "G", {{.number = 7, .owner = "teacher"}}}});
  controller.TakeInvitedRoom(1, 7);
  controller.roomKey = 7;
  link_.answer = [](int command, const std::string&) {
    // Command 34 looks up the display name: the window was given the id "kim", and its text shows
    // "Kim" from this reply.
    return command == 34 ? push_test::ScriptedLink::Reply{2, BuildFieldList({"Kim"})} : push_test::ScriptedLink::Reply{2, ""};
  };
  CDlgEntryRequest request("kim");
  ASSERT_TRUE(request.Create(IDD_ENTRY_REQUEST, nullptr));
  EXPECT_EQ(request.GetText(), "Kim님께서 강의실 입장 승인 요청을 하였습니다.\n승인 하시겠습니까?");
  request.ShowWindow(SW_SHOW);
  // Cancel only hides; Enter and Escape do nothing.
  ::SendMessage(request.GetSafeHwnd(), WM_COMMAND, IDC_ENTRY_DISMISS, 0);
  EXPECT_FALSE(::IsWindowVisible(request.GetSafeHwnd()));
  // The one request so far is the name lookup, so dismissing sent nothing to the server.
  EXPECT_EQ(Commands(), std::vector<int>{34});
  request.ShowWindow(SW_SHOW);
  ::SendMessage(request.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  // Windows turns Escape into IDCANCEL, while the dismiss button has an id of its own. This lets
  // the button hide the window and Escape leave it open.
  EXPECT_TRUE(::IsWindowVisible(request.GetSafeHwnd()));
  ::SendMessage(request.GetSafeHwnd(), WM_COMMAND, IDC_ENTRY_APPROVE, 0);
  EXPECT_FALSE(::IsWindowVisible(request.GetSafeHwnd()));
  // Approval sends 761 with the room's owner and the requesting id. The owner comes from the
  // loaded room, so room 7 has to be in the list.
  ASSERT_EQ(Commands().back(), 761);
  EXPECT_NE(link_.Sent().back().second.find("teacher"), std::string::npos);
  EXPECT_NE(link_.Sent().back().second.find("kim"), std::string::npos);
  // Approving only hides the window, so it is destroyed by hand before the local object goes out
  // of scope.
  request.DestroyWindow();
}

// Checks that the window follows the user directory through the push hooks. A push carries just a
// user id; the place shown is looked up in the directory, so the directory has to be changed
// before the push is made.
TEST_F(LobbyCommandsTest, OnlineUsersFollowTheDirectory) {
  LoadRooms({{1, "First", {{.number = 12, .name = "Twelve"}}}});
  AddDirectoryUser("ann");
  CDlgLobby* lobby = Open();
  ::SendMessage(lobby->GetSafeHwnd(), WM_COMMAND, ID_LOBBY_ONLINE_USERS, 0);
  CDlgOnlineUsers* window = GetOnlineUsersWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(plat::test::Visible(window->GetSafeHwnd()));
  // Finds the row by the id in column 2 and returns the place in column 1, or "(none)" when the
  // user has no row, which tells a missing user from one with an empty place.
  auto place = [&](const char* id) -> std::string {
    for (int i = 0; i < window->List().GetItemCount(); ++i)
      if (window->List().GetItemText(i, 2) == id) return window->List().GetItemText(i, 1).GetString();
    return "(none)";
  };
  EXPECT_EQ(place("ann"), "Waiting");
  // The session's pushes reach it through the lobby hooks.
  AddDirectoryUser("bob");
  ThePushTargets().OnlineUsersUpdateUser("bob");
  EXPECT_EQ(place("bob"), "Waiting");
  TheUserDirectory().SetRoom("bob", 12);
  // The id is in capitals here, yet the existing row of bob is updated, so ids match without
  // regard to case. Room number 12 is shown by its name from the room list.
  ThePushTargets().OnlineUsersUpdateUser("BOB");
  EXPECT_EQ(place("bob"), "Twelve");
  ThePushTargets().OnlineUsersRemoveUser("bob");
  EXPECT_EQ(place("bob"), "(none)");
  ThePushTargets().OnlineUsersUpdateUser("nobody");
  // An id that is not in the directory adds no row; the one left is ann.
  EXPECT_EQ(window->List().GetItemCount(), 1);
  // "Send message..." only with a selection; Close hides.
  HWND send = ::GetDlgItem(window->GetSafeHwnd(), IDC_ONLINE_SEND);
  EXPECT_FALSE(::IsWindowEnabled(send));
  // Row 0 is ann, the only row. Changing its state notifies the window at once, so the button can
  // be checked without pumping messages.
  window->List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_TRUE(::IsWindowEnabled(send));
  ::SendMessage(window->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(plat::test::Visible(window->GetSafeHwnd()));
  EXPECT_EQ(ShowOnlineUsersWindow(), window) << "one window, shown again";
}

// Runs the create command at site 66 twice in the same lobby, first as a student and then as a
// supportor. The student becomes the host and is taken into the new room; the supportor has to
// choose a host, and the room is not entered.
TEST_F(LobbyCommandsTest, PaidRoomsAreCreatedAndEnteredByTheirCreator) {
  TheSettings().SetSiteCode(66);
  TheSettings().UserType = kStudent;
  LoadRooms({{1, "Paid", {}, "public"}});
  // Creation, 36, is answered with the new room number, 61. The room itself arrives with the
  // reload of group 1 by 92, whose body starts with the group number; rfind with position 0 tests
  // for that prefix. Without this room record the lobby would have no name or size for room 61.
  link_.answer = [](int command, const std::string& body) {
    if (command == 36) return push_test::ScriptedLink::Reply{2, BuildFieldList({"61"})};
    if (command == 92 && body.rfind("1", 0) == 0)
      return push_test::ScriptedLink::Reply{2, RoomBytes({.number = 61, .owner = "me", .name = "Paid room", .maxUsers = 3})};
    return push_test::ScriptedLink::Reply{2, ""};
  };
  CDlgLobby* lobby = Open();
  {
    plat::test::ModalScript modal;
    modal.Expect("Create Room", [](HWND w) {
      EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(w, IDC_PAID_HOST))) << "students choose no host";
      ::SetDlgItemText(w, IDC_ROOM_NAME, "Paid room");
      ::SendDlgItemMessage(w, IDC_ROOM_SIZE, CB_SETCURSEL, 1, 0);    // 3
      ::SendDlgItemMessage(w, IDC_PAID_GUESTS, CB_SETCURSEL, 3, 0);  // 4 guests
      ::SendMessage(w, WM_COMMAND, IDOK, 0);
    });
    lobby->OnCreateRoom();
  }
  const auto sent = link_.Sent();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, 36);
  // The student's own id fills both the second and the third field, since no host can be chosen.
  // The 3 is the size picked at combo index 1.
  EXPECT_EQ(sent[0].second, BuildFieldList({"1", "me", "me", "Paid room", "0", "", "3", "0", "0", "0", "", "0"}));
  EXPECT_EQ(sent[1].first, 501);
  // ASSERT stops the test here if there is no entry, so the index below stays in range.
  ASSERT_EQ(entries_.entries.size(), 1u) << "a student enters the new room at once";
  EXPECT_EQ(entries_.entries[0], std::make_pair(1, 61));
  // Entering also copies the name and size of the room into the settings.
  EXPECT_EQ(TheSettings().RoomName, "Paid room");
  EXPECT_EQ(TheSettings().MaxUsers, 3);

  // A manager must choose a host; a fake room is not entered.
  TheSettings().UserType = kSupportor;
  // Command 681 supplies the list of hosts, here a single one, so combo index 0 in the dialog
  // below is host1.
  link_.answer = [](int command, const std::string&) {
    if (command == 681) return push_test::ScriptedLink::Reply{2, Record({"host1", "Host One"})};
    if (command == 36) return push_test::ScriptedLink::Reply{2, BuildFieldList({"62"})};
    return push_test::ScriptedLink::Reply{2, ""};
  };
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("주관자를 선택하십시오.", IDOK);
    plat::test::ModalScript modal;
    // The first OK has a name but no host, so it brings up the box and the dialog stays open. The
    // same run then chooses the host, marks the room as fake and confirms again.
    modal.Expect("Create Room", [](HWND w) {
      ::SetDlgItemText(w, IDC_ROOM_NAME, "Show");
      ::SendMessage(w, WM_COMMAND, IDOK, 0);
      ::SendDlgItemMessage(w, IDC_PAID_HOST, CB_SETCURSEL, 0, 0);
      ::CheckDlgButton(w, IDC_PAID_FAKE, BST_CHECKED);
      ::SendMessage(w, WM_COMMAND, IDOK, 0);
    });
    lobby->OnCreateRoom();
  }
  const auto all = link_.Sent();
  // The student's 36 is still on record, so the search runs from the end to find the newest one.
  auto created = std::find_if(all.rbegin(), all.rend(), [](const auto& r) { return r.first == 36; });
  ASSERT_NE(created, all.rend());
  // The chosen host takes both fields that held the student's own id. The size was not touched and
  // goes out as 2.
  EXPECT_EQ(created->second, BuildFieldList({"1", "host1", "host1", "Show", "0", "", "2", "0", "1", "3", "", "0"}));
  // The count is still 1 from the student's entry, so this creation added none.
  EXPECT_EQ(entries_.entries.size(), 1u) << "a manager is not taken into the room";
}
