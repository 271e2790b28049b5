// The lobby's commands: the enabling rules as tables, deleting a room,
// the group dialogs and the entry-request dialog, the room order.
#include <gtest/gtest.h>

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

Selection Selected(const RoomRow& row) {
  Selection s;
  s.found = true;
  s.room = MakeRoom(row);
  s.index = 0;
  s.tileCount = 2;
  return s;
}

}  // namespace

TEST(LobbyCommandRulesTest, RoomButtons) {
  LobbyScope scope;
  const Selection none;
  const Selection ownEmpty = Selected({.owner = "ME", .currentUsers = 0});
  const Selection ownBusy = Selected({.owner = "me", .currentUsers = 1});
  const Selection other = Selected({.owner = "kim", .currentUsers = 0});
  const Selection reservation = Selected({.owner = "me", .kind = 7});
  struct Row {
    const char* name;
    Who who;
    const Selection& selection;
    bool create, edit, remove;
  };
  const Row rows[] = {
      {"plain, nothing selected", {}, none, true, false, false},
      {"own empty room", {}, ownEmpty, true, true, true},
      {"own room with users", {}, ownBusy, true, false, false},
      {"another's room", {}, other, true, false, false},
      {"63 holds everything back", {.site = 63}, ownEmpty, false, false, false},
      {"63/143 lecturer with teacher control goes on", {.site = 63, .edition = 143, .role = kLecturer}, ownEmpty, true,
       true, true},
      {"63/125 non-monitor goes on; edit always", {.site = 63, .edition = 125}, other, true, true, false},
      {"114 create disabled", {.site = 114}, ownEmpty, false, true, true},
      {"74 learning: student", {.site = 74, .launchMode = 1}, none, false, false, false},
      {"74 learning: lecturer", {.site = 74, .role = kLecturer, .launchMode = 1}, none, true, false, false},
      {"75 without owner flag", {.site = 75}, none, false, false, false},
      {"75 with owner flag", {.site = 75, .isRoomOwner = 1}, none, true, false, false},
      {"135 student", {.edition = 135}, none, false, false, false},
      {"135 supportor", {.edition = 135, .role = kSupportor}, none, true, false, false},
      {"142 reservation room: no edit", {.edition = 142, .isRoomOwner = 1}, reservation, true, false, true},
      {"142 without owner flag", {.edition = 142}, none, false, false, false},
      {"162 no create", {.edition = 162}, none, false, false, false},
  };
  TheSettings().AuxModeValue = 1;
  TheServerOptions().SetNamedOption(ServerOptions::Named::ReservationRooms, 1);
  for (const Row& row : rows) {
    Apply(row.who);
    const ButtonStates b = RoomButtons(row.selection, 1);
    EXPECT_EQ(b.create, row.create) << row.name;
    EXPECT_EQ(b.edit, row.edit) << row.name;
    EXPECT_EQ(b.remove, row.remove) << row.name;
  }
  // Restricted creation follows the permission.
  Apply({});
  TheSettings().AuxMode = 1;
  TheSettings().AuxModeValue = 1;
  EXPECT_FALSE(RoomButtons(none, 1).create);
  TheSettings().AuxModeValue = 0;
  EXPECT_TRUE(RoomButtons(none, 1).create);
  TheSettings().AuxMode = 0;
  // 153's filter buttons.
  Apply({.edition = 153});
  EXPECT_FALSE(RoomButtons(none, 1).waitingUsers);
  EXPECT_TRUE(RoomButtons(none, 1).roomUsers);
  EXPECT_TRUE(RoomButtons(none, 0).waitingUsers);
  EXPECT_FALSE(RoomButtons(none, 0).roomUsers);
}

TEST(LobbyCommandRulesTest, PaidRoomAndGroupButtons) {
  LobbyScope scope(66);
  struct Row {
    const char* name;
    int role;
    bool privateGroup;
    RoomRow room;
    bool create, edit, remove;
  };
  const Row rows[] = {
      {"student, free group, own empty", kStudent, false, {.owner = "me"}, true, true, false},
      {"student, private group", kStudent, true, {.owner = "me"}, false, false, false},
      {"lecturer, private group, own empty", kLecturer, true, {.owner = "me"}, true, true, false},
      {"lecturer, another's room", kLecturer, false, {.owner = "kim"}, true, false, false},
      {"supportor, busy room", kSupportor, true, {.owner = "kim", .currentUsers = 2}, true, false, true},
      {"supportor, empty room", kSupportor, false, {.owner = "kim"}, true, true, true},
  };
  for (const Row& row : rows) {
    Apply({.site = 66, .role = row.role});
    Selection s = Selected(row.room);
    s.privateGroup = row.privateGroup;
    const ButtonStates b = PaidRoomButtons(s);
    EXPECT_EQ(b.create, row.create) << row.name;
    EXPECT_EQ(b.edit, row.edit) << row.name;
    EXPECT_EQ(b.remove, row.remove) << row.name;
  }
  Selection group;
  group.groupSelected = true;
  group.roomsInGroup = 2;
  EXPECT_TRUE(PaidRoomButtons(group).editGroup);
  EXPECT_FALSE(PaidRoomButtons(group).deleteGroup) << "a group with rooms cannot be deleted";
  group.roomsInGroup = 0;
  EXPECT_TRUE(PaidRoomButtons(group).deleteGroup);
  EXPECT_FALSE(PaidRoomButtons(Selection{}).editGroup);
}

TEST(LobbyCommandRulesTest, MenuStates) {
  LobbyScope scope;
  const Selection ownEmpty = Selected({.owner = "me"});
  const Selection busy = Selected({.owner = "me", .currentUsers = 3});
  // File and Tools.
  Apply({});
  MenuRules m = MenuStates(Selection{}, false);
  EXPECT_TRUE(m.removeOnlineUsers);
  EXPECT_TRUE(m.removeExitSeparator);
  EXPECT_TRUE(m.removeFileChangePassword);
  EXPECT_TRUE(m.removeToolsChangePassword);
  TheServerOptions().SetNamedOption(ServerOptions::Named::OnlineUsersMenu, 1);
  TheSettings().Site.UseUserIdPrefix = 1;
  m = MenuStates(Selection{}, false);
  EXPECT_FALSE(m.removeOnlineUsers);
  EXPECT_FALSE(m.removeFileChangePassword);
  EXPECT_FALSE(m.removeToolsChangePassword);
  TheSettings().Site.UseUserIdPrefix = 0;
  Apply({.site = 57});
  EXPECT_FALSE(MenuStates(Selection{}, false).removeExitSeparator);
  Apply({.site = 58});
  m = MenuStates(Selection{}, false);
  EXPECT_FALSE(m.removeFileChangePassword) << "58 removes nothing else from File";
  EXPECT_TRUE(m.removeToolsChangePassword);
  // Room.
  struct Row {
    const char* name;
    Who who;
    const Selection& selection;
    bool create, edit, remove;
  };
  const Selection none;
  const Row rows[] = {
      {"own empty", {}, ownEmpty, true, true, true},
      {"busy", {}, busy, true, false, false},
      {"143 lecturer with teacher control, busy", {.edition = 143, .role = kLecturer}, busy, true, false, false},
      {"143 student, busy room", {.edition = 143}, busy, true, true, true},
      {"72 without owner flag", {.site = 72}, none, false, false, false},
      {"76 learning without owner flag", {.site = 76, .launchMode = 1}, none, false, false, false},
      {"135 lecturer", {.edition = 135, .role = kLecturer}, none, false, false, false},
      {"142 owner", {.edition = 142, .isRoomOwner = 1}, none, true, false, false},
      {"162", {.edition = 162}, none, false, false, false},
      {"112 owner", {.edition = 112, .isRoomOwner = 1}, none, true, false, false},
  };
  TheSettings().AuxModeValue = 1;
  for (const Row& row : rows) {
    Apply(row.who);
    m = MenuStates(row.selection, false);
    EXPECT_EQ(m.createEnabled, row.create) << row.name;
    EXPECT_EQ(m.editEnabled, row.edit) << row.name;
    EXPECT_EQ(m.deleteEnabled, row.remove) << row.name;
  }
  // 66: a student in a private group gets nothing; a supportor deletes there.
  Apply({.site = 66});
  Selection paid = ownEmpty;
  paid.privateGroup = true;
  m = MenuStates(paid, false);
  EXPECT_FALSE(m.createEnabled);
  EXPECT_FALSE(m.editEnabled);
  EXPECT_FALSE(m.deleteEnabled);
  Apply({.site = 66, .role = kSupportor});
  EXPECT_TRUE(MenuStates(paid, true).deleteEnabled);
}

namespace {

class LobbyCommandsTest : public LobbyWindowFixture {
 protected:
  std::vector<int> Commands() { return link_.Commands(); }
  push_test::ScriptedLink link_;
};

}  // namespace

TEST_F(LobbyCommandsTest, DeletingARoomAsksThenDeletesThenLogs) {
  LoadRooms({{1, "First", {{.number = 11, .owner = "me"}, {.number = 12, .owner = "kim"}}}});
  CDlgLobby* lobby = Open();
  TheServerOptions().SetNamedOption(ServerOptions::Named::RoomCreationLog, 1);
  // Nothing selected: nothing happens.
  lobby->OnDeleteRoom();
  EXPECT_TRUE(Commands().empty());
  lobby->GetRoomView()->SelectRoom(11);
  plat::test::Pump();
  EXPECT_TRUE(::IsWindowEnabled(lobby->GetSkinButton(3)->GetSafeHwnd())) << "own empty room";
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Do you want to delete this room?", IDNO);
    ::SendMessage(lobby->GetSafeHwnd(), WM_DIALOG_NOTIFY, 0, 3);
  }
  EXPECT_TRUE(Commands().empty());
  // A refused deletion writes no log mark.
  link_.answer = [](int command, const std::string&) {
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
    if (command == 92) return push_test::ScriptedLink::Reply{2, RoomBytes({.number = 12, .owner = "kim"})};
    return push_test::ScriptedLink::Reply{2, ""};
  };
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Do you want to delete this room?", IDYES);
    lobby->OnDeleteRoom();
  }
  EXPECT_EQ(Commands(), (std::vector<int>{37, 37, 621, 92}));
  EXPECT_EQ(link_.Sent()[1].second, BuildFieldList({"1", "11"}));
  EXPECT_NE(link_.Sent()[2].second.find("UPDATE roomcreatelog"), std::string::npos);
  EXPECT_EQ(lobby->GetRoomView()->GetTileCount(), 1);
}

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
  const size_t before = Commands().size();
  lobby->MoveRoomUp();
  EXPECT_EQ(Commands().size(), before) << "the first tile cannot move up";
  lobby->MoveRoomDown();
  ASSERT_EQ(Commands().size(), before + 2);  // 797, then 796 to show the group again
  EXPECT_EQ(link_.Sent()[before].first, 797);
  EXPECT_EQ(link_.Sent()[before].second, BuildFieldList({"1", "12\x03" "0\x04" "11\x03" "1\x04" "13\x03" "2\x04"}));
  plat::test::Pump();
  int group = 0, room = 0;
  ASSERT_TRUE(view->GetSelectedRoom(group, room));
  EXPECT_EQ(room, 11) << "selected again";
}

TEST_F(LobbyCommandsTest, GroupDialog) {
  LoadRooms({{5, "Math", {}, "private"}});
  // Cancel sends nothing.
  {
    plat::test::ModalScript modal;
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
    modal.Expect("강의실 그룹", [](HWND dialog) {
      ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
      ::SetDlgItemText(dialog, IDC_GROUP_NAME, "   ");
      ::SendDlgItemMessage(dialog, IDC_GROUP_KIND, CB_SETCURSEL, 1, 0);
      ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    CDlgRoomGroup dialog(0);
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  ASSERT_EQ(Commands(), std::vector<int>{550});
  EXPECT_EQ(link_.Sent()[0].second, BuildFieldList({"   ", "public"}));
  // Editing keeps the kind: the combo is disabled and the stored kind goes back.
  {
    plat::test::ModalScript modal;
    modal.Expect("강의실 그룹", [](HWND dialog) {
      EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog, IDC_GROUP_KIND)));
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
      EXPECT_TRUE(::IsWindowVisible(dialog));
      ::SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    CDlgRoomGroup dialog(5);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
}

TEST_F(LobbyCommandsTest, EntryRequest) {
  session_test::FakeController controller;
  LoadRooms({{1, "G", {{.number = 7, .owner = "teacher"}}}});
  controller.TakeInvitedRoom(1, 7);
  controller.roomKey = 7;
  link_.answer = [](int command, const std::string&) {
    return command == 34 ? push_test::ScriptedLink::Reply{2, BuildFieldList({"Kim"})} : push_test::ScriptedLink::Reply{2, ""};
  };
  CDlgEntryRequest request("kim");
  ASSERT_TRUE(request.Create(IDD_ENTRY_REQUEST, nullptr));
  EXPECT_EQ(request.GetText(), "Kim님께서 강의실 입장 승인 요청을 하였습니다.\n승인 하시겠습니까?");
  request.ShowWindow(SW_SHOW);
  // Cancel only hides; Enter and Escape do nothing.
  ::SendMessage(request.GetSafeHwnd(), WM_COMMAND, IDC_ENTRY_DISMISS, 0);
  EXPECT_FALSE(::IsWindowVisible(request.GetSafeHwnd()));
  EXPECT_EQ(Commands(), std::vector<int>{34});
  request.ShowWindow(SW_SHOW);
  ::SendMessage(request.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(::IsWindowVisible(request.GetSafeHwnd()));
  ::SendMessage(request.GetSafeHwnd(), WM_COMMAND, IDC_ENTRY_APPROVE, 0);
  EXPECT_FALSE(::IsWindowVisible(request.GetSafeHwnd()));
  ASSERT_EQ(Commands().back(), 761);
  EXPECT_NE(link_.Sent().back().second.find("teacher"), std::string::npos);
  EXPECT_NE(link_.Sent().back().second.find("kim"), std::string::npos);
  request.DestroyWindow();
}

TEST_F(LobbyCommandsTest, OnlineUsersFollowTheDirectory) {
  LoadRooms({{1, "First", {{.number = 12, .name = "Twelve"}}}});
  AddDirectoryUser("ann");
  CDlgLobby* lobby = Open();
  ::SendMessage(lobby->GetSafeHwnd(), WM_COMMAND, ID_LOBBY_ONLINE_USERS, 0);
  CDlgOnlineUsers* window = GetOnlineUsersWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(plat::test::Visible(window->GetSafeHwnd()));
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
  ThePushTargets().OnlineUsersUpdateUser("BOB");
  EXPECT_EQ(place("bob"), "Twelve");
  ThePushTargets().OnlineUsersRemoveUser("bob");
  EXPECT_EQ(place("bob"), "(none)");
  ThePushTargets().OnlineUsersUpdateUser("nobody");
  EXPECT_EQ(window->List().GetItemCount(), 1);
  // "Send message..." only with a selection; Close hides.
  HWND send = ::GetDlgItem(window->GetSafeHwnd(), IDC_ONLINE_SEND);
  EXPECT_FALSE(::IsWindowEnabled(send));
  window->List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_TRUE(::IsWindowEnabled(send));
  ::SendMessage(window->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(plat::test::Visible(window->GetSafeHwnd()));
  EXPECT_EQ(ShowOnlineUsersWindow(), window) << "one window, shown again";
}

TEST_F(LobbyCommandsTest, PaidRoomsAreCreatedAndEnteredByTheirCreator) {
  TheSettings().SetSiteCode(66);
  TheSettings().UserType = kStudent;
  LoadRooms({{1, "Paid", {}, "public"}});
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
  EXPECT_EQ(sent[0].second, BuildFieldList({"1", "me", "me", "Paid room", "0", "", "3", "0", "0", "0", "", "0"}));
  EXPECT_EQ(sent[1].first, 501);
  ASSERT_EQ(entries_.entries.size(), 1u) << "a student enters the new room at once";
  EXPECT_EQ(entries_.entries[0], std::make_pair(1, 61));
  EXPECT_EQ(TheSettings().RoomName, "Paid room");
  EXPECT_EQ(TheSettings().MaxUsers, 3);

  // A manager must choose a host; a fake room is not entered.
  TheSettings().UserType = kSupportor;
  link_.answer = [](int command, const std::string&) {
    if (command == 681) return push_test::ScriptedLink::Reply{2, Record({"host1", "Host One"})};
    if (command == 36) return push_test::ScriptedLink::Reply{2, BuildFieldList({"62"})};
    return push_test::ScriptedLink::Reply{2, ""};
  };
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("주관자를 선택하십시오.", IDOK);
    plat::test::ModalScript modal;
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
  auto created = std::find_if(all.rbegin(), all.rend(), [](const auto& r) { return r.first == 36; });
  ASSERT_NE(created, all.rend());
  EXPECT_EQ(created->second, BuildFieldList({"1", "host1", "host1", "Show", "0", "", "2", "0", "1", "3", "", "0"}));
  EXPECT_EQ(entries_.entries.size(), 1u) << "a manager is not taken into the room";
}
