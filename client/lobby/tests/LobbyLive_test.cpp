// The lobby against the test server: another user's sign-in, room entries
// and room changes reach the lobby through the whole push road, and the
// lobby answers invitations through the server.
#include <gtest/gtest.h>

#include <algorithm>

#include "CallInDialogs.h"
#include "ConfServerFixture.h"
#include "DlgLobby.h"
#include "FieldList.h"
#include "InterfaceManager.h"
#include "LobbyRules.h"
#include "LobbyTestSupport.h"
#include "PushRoadSupport.h"
#include "SkinButton.h"
#include "StartupWindow.h"
#include "UserMessageBody.h"
#include "confserver/TestClient.h"
#include "plat/listview.h"
#include "plat/testdriver.h"

using namespace lobby_test;

namespace {

// The engine table of the push road, with the push callback reaching BRXServer.
class LiveEngines : public push_test::RecordingEngines {
 public:
  // The qualified name goes straight to the SessionEngines version and skips any override that
  // RecordingEngines puts in between.
  void BRXServer_SetCallbackFunc(ServerPushCallback callback) override {
    SessionEngines::BRXServer_SetCallbackFunc(callback);
  }
};

// Two parties share one test server: the client under test signs in as "me", while bob_ is a
// second connection that sends raw numbered requests. What bob does is checked by its effect on
// the lobby's list and tiles; what the lobby answers is checked by the pushes that reach bob and
// by the server model's log.
class LobbyLiveTest : public ConfServerTest {
 protected:
  // The order matters: openSignIn is set before the base SetUp runs, the own login comes before
  // the room list is loaded, and bob is in the directory before the lobby opens. A failed ASSERT
  // leaves SetUp early and skips the test body, but TearDown still runs.
  void SetUp() override {
    model_.directory.openSignIn = true;
    ConfServerTest::SetUp();
    TheServerLink().SetConnected(true);
    SetStartupWindowHandle(startup_.GetSafeHwnd());
    manager_ = std::make_unique<InterfaceManager>();
    ASSERT_TRUE(manager_->Create(&startup_));
    ASSERT_EQ(TheServerLink().SendPasswordLoginRequest("me", "pw", DigestAsked::No), 1);
    ASSERT_TRUE(TheRoomList().Load());
    ASSERT_TRUE(bob_.Connect(server_.Port()));
    ASSERT_TRUE(bob_.Request(14, BuildFieldList({"bob", "pw"})));
    // The answer to bob's request says nothing about this client having handled the sign-in, so
    // messages are pumped until the directory holds him.
    ASSERT_TRUE(plat::test::PumpUntil([] { return TheUserDirectory().Contains("bob"); }));
    ASSERT_EQ(ShowLobbyWindow(), 1);
    plat::test::Pump();
    lobby_ = GetLobbyWindow();
  }
  // Takes things down roughly in reverse: the lobby window first, then bob's connection and the
  // manager. The push callback is cleared after the manager is gone and before the base class
  // shuts down, so a late push has nothing to call.
  void TearDown() override {
    DestroyLobbyWindow();
    bob_.Close();
    manager_.reset();
    BRXServer_SetCallbackFunc(nullptr);
    TheServerLink().SetConnected(false);
    SetStartupWindowHandle(nullptr);
    ConfServerTest::TearDown();
  }
  // Reads the second column of every row from the list control itself, so the tests see what the
  // window holds and not the directory. The buffer takes 127 characters and a terminator.
  std::vector<std::string> UserRows() const {
    HWND list = ::GetDlgItem(lobby_->GetSafeHwnd(), IDC_LOBBY_USERS);
    std::vector<std::string> rows;
    const int count = static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[128] = {};
      LVITEM item{};
      item.iSubItem = 1;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      ::SendMessage(list, LVM_GETITEMTEXT, i, reinterpret_cast<LPARAM>(&item));
      rows.emplace_back(text);
    }
    return rows;
  }
  bool BobListed() const {
    const std::vector<std::string> rows = UserRows();
    return std::find(rows.begin(), rows.end(), "bob") != rows.end();
  }
  // Applies the tile rule to the current room record and the tile's extra seats rather than
  // reading pixels. An empty string means that group 1 has no such room or the view has no tile
  // for it.
  std::string TileCount(int room) {
    RoomRecord record{};
    if (!TheRoomList().GetRoom(1, room, record)) return "";
    CDlgRoomTile* tile = lobby_->GetRoomView()->FindTile(room);
    return tile ? lobby_rules::TileCountText(record, tile->GetExtraSeats(), 1) : "";
  }
  // Compares whole log lines, so a partial match does not count.
  bool Logged(const std::string& line) const {
    const std::vector<std::string> log = model_.LogLines();
    return std::find(log.begin(), log.end(), line) != log.end();
  }

  // Declared first, so it is constructed before the other members here and destroyed after them:
  // the settings are put back once the manager and the entry recorder are gone.
  LobbyScope scope_{50};
  LiveEngines engines_;
  push_test::StartupStandIn startup_;
  std::unique_ptr<InterfaceManager> manager_;
  confserver::TestClient bob_;
  EntryRecorder entries_;
  CDlgLobby* lobby_ = nullptr;
};

}  // namespace

TEST_F(LobbyLiveTest, EntriesAndLeavesMoveTheUserBetweenFiltersAndRepaintTheCount) {
  ASSERT_NE(lobby_, nullptr);
  CViewSubRoomInfo* view = lobby_->GetRoomView();
  ASSERT_EQ(view->GetTileCount(), 2);  // the demo rooms 101 and 102 of group 1
  EXPECT_EQ(TileCount(101), "0/9");
  // Filter 1 lists users outside any room.
  lobby_->AddUser("bob");
  EXPECT_TRUE(BobListed());
  ASSERT_TRUE(bob_.Request(50, BuildFieldList({"101", "bob", "", "", "0"})));
  // The push arrives asynchronously. Bob's row going away shows that the entry was handled, and
  // then the count can be compared.
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !BobListed(); }));
  EXPECT_EQ(TileCount(101), "1/9") << "request 113 counted the entry";
  // Filter 0 lists the users of the selected room.
  view->SelectRoom(101);
  plat::test::Pump();
  ::SendMessage(lobby_->GetSafeHwnd(), WM_DIALOG_NOTIFY, 0, 9);
  // From here the row check is reversed: bob was hidden for being in a room, and is now listed
  // because he is in the selected room 101.
  EXPECT_EQ(lobby_->GetLobbyUserFilter(), 0);
  lobby_->RefreshUser("bob");
  EXPECT_TRUE(BobListed());
  ASSERT_TRUE(bob_.Request(51, BuildFieldList({"101", "bob"})));
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !BobListed(); }));
  EXPECT_EQ(TileCount(101), "0/9");
  int group = 0, room = 0;
  EXPECT_TRUE(view->GetSelectedRoom(group, room));
  EXPECT_EQ(room, 101) << "the selection stays";
}

TEST_F(LobbyLiveTest, ANewRoomReloadsTheGroupAndKeepsTheSelection) {
  CViewSubRoomInfo* view = lobby_->GetRoomView();
  view->SelectRoom(102);
  plat::test::Pump();
  ASSERT_TRUE(bob_.Request(36, BuildFieldList({"1", "bob", "", "Bob's room", "0", "", "6", "0", "0", "0", "", "0"})));
  // The group starts with two tiles, so a third one shows that the reload has happened.
  ASSERT_TRUE(plat::test::PumpUntil([&] { return view->GetTileCount() == 3; }));
  plat::test::Pump();
  int group = 0, room = 0;
  ASSERT_TRUE(view->GetSelectedRoom(group, room));
  EXPECT_EQ(room, 102);
  // Tile indexes start at 0 and ordinals at 1, so index 2 has ordinal 3.
  EXPECT_EQ(view->GetTile(2)->GetOrdinal(), 3);
}

TEST_F(LobbyLiveTest, InvitationsAreAnsweredOrEntered) {
  // The room is written straight into the server's model, without a request from bob, so the
  // client learns of it through the ReloadGroup call below.
  model_.With([](confserver::Model& m) {
    m.directory.rooms.push_back({301, 1, "Bob's room", "bob", 4, 0, "", 0});
    return 0;
  });
  ASSERT_TRUE(TheRoomList().ReloadGroup(1));
  const std::string text =
      "User (bob alias) has invited you to join in the (Bob's room) conference room. \nDo you want to join now?";
  TheUserDirectory().SetAlias("bob", "bob alias");
  // Reject answers the inviter with code 2 and 4.
  {
    // The script must be in place before the message is sent, because SendMessage returns only
    // after the handler, with its modal dialog, has finished.
    plat::test::ModalScript modal;
    modal.Expect("Call In", [&](HWND dialog) {
      EXPECT_EQ(plat::test::Text(::GetDlgItem(dialog, IDC_CALLIN_MESSAGE)), text);
      plat::test::Click(plat::test::FindControlByText(dialog, "Reject"));
    });
    ::SendMessage(lobby_->GetSafeHwnd(), WM_ROOM_INVITATION, 0, 301);
  }
  ASSERT_TRUE(bob_.WaitForPush(61));
  // The body is the text "4," followed by one byte of value 2, not the digit 2.
  EXPECT_TRUE(Logged("user message 2 from me to bob: 4,\x02"));
  EXPECT_TRUE(entries_.entries.empty());
  // Thirty seconds without an answer count as a rejection.
  plat::ManualClock& clock = UseManualClock();
  {
    plat::test::ModalScript modal;
    modal.Expect("Call In", [&](HWND) {
      // Thirty steps of 1000 ms make the thirty seconds. Pumping after each step lets the dialog
      // handle the time as it passes; the script clicks nothing, so the dialog has to close by
      // itself.
      for (int i = 0; i < 30; ++i) {
        clock.Advance(1000);
        plat::test::Pump();
      }
    });
    ::SendMessage(lobby_->GetSafeHwnd(), WM_ROOM_INVITATION, 0, 301);
  }
  ASSERT_TRUE(bob_.WaitForPush(61));
  EXPECT_TRUE(entries_.entries.empty());
  // OK enters the room.
  {
    plat::test::ModalScript modal;
    modal.Expect("Call In", [](HWND dialog) { plat::test::Click(plat::test::FindControlByText(dialog, "OK")); });
    ::SendMessage(lobby_->GetSafeHwnd(), WM_ROOM_INVITATION, 0, 301);
  }
  ASSERT_EQ(entries_.entries.size(), 1u);
  // The message carried just the room number 301; group 1 was found by the lobby.
  EXPECT_EQ(entries_.entries[0], std::make_pair(1, 301));
  // SiteCode 114 enters without asking; a room outside the list or an owner
  // outside the directory is ignored.
  TheSettings().SetSiteCode(114);
  ::SendMessage(lobby_->GetSafeHwnd(), WM_ROOM_INVITATION, 0, 301);
  EXPECT_EQ(entries_.entries.size(), 2u);
  ::SendMessage(lobby_->GetSafeHwnd(), WM_ROOM_INVITATION, 0, 999);
  // Room 301 is still in the list, so the next invitation is dropped for its missing owner alone.
  TheUserDirectory().Remove("bob");
  ::SendMessage(lobby_->GetSafeHwnd(), WM_ROOM_INVITATION, 0, 301);
  EXPECT_EQ(entries_.entries.size(), 2u);
  // An ignored invitation also sends no answer to the inviter.
  EXPECT_FALSE(bob_.WaitForPush(61, 100));
}
