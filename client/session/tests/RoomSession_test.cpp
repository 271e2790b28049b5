// A whole stay in a room against the test conference and relay servers: a
// signed-in user enters, the room window asks for the room information and
// the controller loads the room (entry, relay join, participants,
// confirmation, room start); a second user enters and leaves on the server,
// and the pushes reach the controller through the dispatcher; the leave
// cleans up and returns to the lobby.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "BRXServer.h"
#include "ConferenceController.h"
#include "RoomEntryFixture.h"
#include "ServerPacket.h"
#include "SessionLists.h"
#include "UserMessageChannel.h"
#include "UserMessageServices.h"
#include "confserver/TestClient.h"

namespace {

using namespace room_entry_test;

// The pushes the server link delivers (on the link's thread), kept for the
// test to dispatch on the window thread as the push road would.
std::mutex g_pushMutex;
std::vector<std::string> g_pushes;

int CapturePush(const ServerPacket* packet, int size) {
  std::lock_guard<std::mutex> lock(g_pushMutex);
  g_pushes.emplace_back(reinterpret_cast<const char*>(packet), static_cast<size_t>(size));
  return 1;
}

// Dispatches the first captured push of `command` (waiting for it); false when none came.
bool DispatchPush(int command) {
  std::string packet;
  const bool arrived = plat::test::PumpUntil([&] {
    std::lock_guard<std::mutex> lock(g_pushMutex);
    const auto found = std::find_if(g_pushes.begin(), g_pushes.end(), [&](const std::string& p) {
      ServerPacketHeader header;
      std::memcpy(&header, p.data(), sizeof(header));
      return header.command == command;
    });
    if (found == g_pushes.end()) return false;
    packet = *found;
    g_pushes.erase(found);
    return true;
  });
  if (arrived) TheUserMessageChannel().DispatchPacket(packet.data(), static_cast<int>(packet.size()));
  return arrived;
}

// The room window's panes and the lobby as the controller reaches them.
class RoomAndLobby : public UserMessageServices {
 public:
  RoomAndLobby() {
    lobby.CreateEx(0, AfxRegisterWndClass(0), "lobby", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0);
    SetUserMessageServices(this);
  }
  ~RoomAndLobby() override {
    SetUserMessageServices(nullptr);
    lobby.DestroyWindow();
  }
  HWND LobbyWindow() override { return lobby.GetSafeHwnd(); }
  void LobbyReloadAndShow(bool maximised) override {
    calls.push_back(maximised ? "lobby maximised" : "lobby");
    lobby.ShowWindow(SW_SHOW);
  }
  void RoomStartSession() override { calls.push_back("start session"); }
  void RoomAddParticipant(const char* id) override { calls.push_back(std::string("add ") + id); }
  bool RoomRemoveParticipant(const char* id, bool, bool, bool, bool) override {
    calls.push_back(std::string("remove ") + id);
    return true;
  }
  void DocOpenQueuedContents() override { calls.push_back("queued contents"); }
  void RoomPrepareLeave() override { calls.push_back("prepare leave"); }
  std::vector<std::string> calls;
  CWnd lobby;
};

class RoomSessionTest : public ConferenceEntryTest {
 protected:
  void SetUp() override {
    ConferenceEntryTest::SetUp();
    {
      std::lock_guard<std::mutex> lock(g_pushMutex);
      g_pushes.clear();
    }
    BRXServer_SetCallbackFunc(&CapturePush);
  }
  void TearDown() override {
    BRXServer_SetCallbackFunc(nullptr);
    ConferenceEntryTest::TearDown();
  }
  size_t Received(UINT message) const {
    const auto& r = rooms_.windows.at(0)->received;
    return static_cast<size_t>(std::count_if(r.begin(), r.end(), [&](const auto& m) { return m.first == message; }));
  }
};

TEST_F(RoomSessionTest, ASignedInUserLoadsARoomMeetsAnotherAndLeavesToTheLobby) {
  TheSettings().SetSiteCode(57);
  SignIn("me");
  AddUser("ann", "pw", "Ann");
  ASSERT_EQ(LoadUserDirectory(), 1);
  ASSERT_TRUE(TheRoomList().Load());
  RoomAndLobby services;
  MessageBoxScript boxes;  // no box on the whole stay

  // Entry and the room load the room window asks for.
  ASSERT_EQ(controller_.EnterRoom(1, 101), 1);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return controller_.IsRoomLoaded(); }));
  EXPECT_TRUE(controller_.IsRelayJoined());
  EXPECT_EQ(controller_.GetParticipantCount(), 1);
  EXPECT_TRUE(controller_.IsParticipant("me"));
  for (int command : {50, 175, 46, 410}) EXPECT_EQ(server_.RequestsFor(command).size(), 1u) << command;
  EXPECT_FALSE(services.lobby.IsWindowVisible()) << "the room hides the lobby";
  EXPECT_EQ(services.calls, (std::vector<std::string>{"start session", "queued contents"}));
  ASSERT_TRUE(plat::test::PumpUntil([&] { return Received(WM_PARTICIPANT_ADDED) == 1; }));
  EXPECT_TRUE(LockIsFree());

  // A second user enters the room on the server; the push adds her.
  confserver::TestClient ann;
  ASSERT_TRUE(ann.Connect(server_.Port()));
  ASSERT_EQ(ann.Request(14, BuildFieldList({"ann", "pw"}))->status, kServerStatusSuccess);
  ASSERT_EQ(ann.Request(50, BuildFieldList({"101", "ann", "", "Meeting room", "1"}))->status, kServerStatusSuccess);
  ASSERT_TRUE(DispatchPush(55));
  EXPECT_TRUE(controller_.IsParticipant("ann"));
  EXPECT_EQ(controller_.GetParticipantCount(), 2);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return Received(WM_PARTICIPANT_ADDED) == 2; }));

  // She leaves; the push removes her.
  ASSERT_EQ(ann.Request(51, BuildFieldList({"101", "ann"}))->status, kServerStatusSuccess);
  ASSERT_TRUE(DispatchPush(56));
  EXPECT_FALSE(controller_.IsParticipant("ann"));
  EXPECT_EQ(controller_.GetParticipantCount(), 1);
  EXPECT_EQ(std::vector<std::string>(services.calls.begin() + 2, services.calls.end()),
            (std::vector<std::string>{"add ann", "remove ann"}));

  // I leave: the server and the relay are left, the room is gone, the lobby is back.
  controller_.PostMessage(WM_LEAVE_CONFERENCE, 0, 0);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !controller_.HasRoomWindow(); }));
  EXPECT_EQ(server_.RequestsFor(51).size(), 2u);
  EXPECT_FALSE(controller_.IsRelayJoined());
  EXPECT_FALSE(controller_.IsRoomLoaded());
  EXPECT_EQ(controller_.GetParticipantCount(), 0);
  EXPECT_EQ(controller_.GetRoomKey(), 0);
  EXPECT_EQ(services.calls.back(), "lobby");
  EXPECT_TRUE(services.lobby.IsWindowVisible());
  const auto roomList = ann.Request(175, BuildFieldList({"101"}));
  ASSERT_TRUE(roomList);
  EXPECT_TRUE(roomList->body.empty()) << "nobody is left in the room on the server";
  EXPECT_TRUE(LockIsFree());
  ann.Close();
}

}  // namespace
