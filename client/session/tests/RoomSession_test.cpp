// A whole stay in a room against the test conference and relay servers: a
// signed-in user enters, the room window asks for the room information and
// the controller loads the room (entry, relay join, participants,
// confirmation, room start); a second user enters and leaves on the server,
// and the pushes reach the controller through the dispatcher; the leave
// cleans up and returns to the lobby.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "BRXServer.h"
#include "ConferenceController.h"
#include "RoomEntryFixture.h"
#include "RoomServicesFake.h"
#include "ServerOptions.h"
#include "ServerPacket.h"
#include "SessionLists.h"
#include "UserMessageChannel.h"
#include "EntryModeDialog.h"
#include "FieldList.h"
#include "confserver/TestClient.h"

namespace {

using namespace room_entry_test;

// The pushes the server link delivers (on the link's thread), kept for the
// test to dispatch on the window thread as the push road would.
std::mutex g_pushMutex;
// Whole packets, header included, in order of arrival. The link's thread appends while the test's
// thread searches and removes, so access goes through g_pushMutex.
std::vector<std::string> g_pushes;

// Copies the packet's bytes and does nothing more, so the entry stays usable after the callback
// returns and no controller code runs on the link's thread.
int CapturePush(const ServerPacket* packet, int size) {
  std::lock_guard<std::mutex> lock(g_pushMutex);
  g_pushes.emplace_back(reinterpret_cast<const char*>(packet), static_cast<size_t>(size));
  return 1;
}

// Dispatches the first captured push of `command` (waiting for it); false when none came.
bool DispatchPush(int command) {
  std::string packet;
  // Pumps window messages while it waits, so the controller keeps working. A match is removed from
  // the list, so a later call for the same command takes the next push; pushes of other commands
  // stay where they are.
  const bool arrived = plat::test::PumpUntil([&] {
    std::lock_guard<std::mutex> lock(g_pushMutex);
    const auto found = std::find_if(g_pushes.begin(), g_pushes.end(), [&](const std::string& p) {
      ServerPacketHeader header;
      // The header is copied out because the bytes of a string are not a ServerPacketHeader object
      // that could be read in place.
      std::memcpy(&header, p.data(), sizeof(header));
      return header.command == command;
    });
    if (found == g_pushes.end()) return false;
    packet = *found;
    g_pushes.erase(found);
    return true;
  });
  // The mutex is held inside the search only, so the link's thread can go on storing pushes while
  // this one is dispatched.
  if (arrived) TheUserMessageChannel().DispatchPacket(packet.data(), static_cast<int>(packet.size()));
  return arrived;
}

// Adds the capture of pushes to the entry fixture. The list is emptied before the callback is set,
// so a test cannot pick up a push left by an earlier one, and the callback is removed before the
// base fixture is torn down.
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
    // Looks at the first window in the list; at() throws if no room window was created. A test
    // that enters several rooms has to clear the list in between.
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
  session_test::RoomServicesFake services;
  MessageBoxScript boxes;  // no box on the whole stay

  // Entry and the room load the room window asks for.
  ASSERT_EQ(controller_.EnterRoom(1, 101), 1);
  // EnterRoom returns before the room is loaded. The rest of the load runs from window messages,
  // so they must be pumped until it is complete.
  ASSERT_TRUE(plat::test::PumpUntil([&] { return controller_.IsRoomLoaded(); }));
  EXPECT_TRUE(controller_.IsRelayJoined());
  EXPECT_EQ(controller_.GetParticipantCount(), 1);
  EXPECT_TRUE(controller_.IsParticipant("me"));
  for (int command : {50, 175, 46, 410}) EXPECT_EQ(server_.RequestsFor(command).size(), 1u) << command;
  EXPECT_FALSE(services.lobby.IsWindowVisible()) << "the room hides the lobby";
  // The order matters: the session starts, then the panels are refreshed, then the queued contents
  // are opened. This user's own arrival makes no "add" call, though the window message below does
  // come.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"start session", "side panels", "queued contents"}));
  ASSERT_TRUE(plat::test::PumpUntil([&] { return Received(WM_PARTICIPANT_ADDED) == 1; }));
  EXPECT_TRUE(LockIsFree());

  // A second user enters the room on the server; the push adds her.
  confserver::TestClient ann;
  // ann gets a connection of her own, signs in with 14 and enters room 101 with 50, so the server
  // itself produces the push that this user receives.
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
  // Skips the three calls recorded during the load, which leaves those caused by ann's coming and
  // going.
  EXPECT_EQ(std::vector<std::string>(services.calls.begin() + 3, services.calls.end()),
            (std::vector<std::string>{"add ann", "remove ann"}));

  // I leave: the server and the relay are left, the room is gone, the lobby is back.
  controller_.PostMessage(WM_LEAVE_CONFERENCE, 0, 0);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !controller_.HasRoomWindow(); }));
  // One of the two requests is ann's departure above, the other is this user's.
  EXPECT_EQ(server_.RequestsFor(51).size(), 2u);
  EXPECT_FALSE(controller_.IsRelayJoined());
  EXPECT_FALSE(controller_.IsRoomLoaded());
  EXPECT_EQ(controller_.GetParticipantCount(), 0);
  EXPECT_EQ(controller_.GetRoomKey(), 0);
  EXPECT_EQ(services.calls.back(), "lobby");
  EXPECT_TRUE(services.lobby.IsWindowVisible());
  // ann is still connected though out of the room, so she can ask the server itself who is left,
  // independently of the controller's own state.
  const auto roomList = ann.Request(175, BuildFieldList({"101"}));
  ASSERT_TRUE(roomList);
  EXPECT_TRUE(roomList->body.empty()) << "nobody is left in the room on the server";
  EXPECT_TRUE(LockIsFree());
  ann.Close();
}

TEST_F(RoomSessionTest, EditionCode108RegistersTheUserAndAFailingStepLeavesOnce) {
  TheSettings().SetSiteCode(57);
  // This edition code adds the registration, command 310, to the load, even though the site code
  // is the same 57 as in the test above.
  TheSettings().OriginalSiteCode = 108;
  SignIn("me");
  ASSERT_EQ(LoadUserDirectory(), 1);
  ASSERT_TRUE(TheRoomList().Load());
  session_test::RoomServicesFake services;

  // Status 3 makes the registration fail. The load then shows the scripted box and takes the user
  // out of the room.
  server_.SetReply(310, 3, "");
  {
    MessageBoxScript boxes;
    boxes.Expect("사용자 정보 등록실패(TS).", IDOK);
    ASSERT_EQ(controller_.EnterRoom(1, 101), 1);
    ASSERT_TRUE(plat::test::PumpUntil([&] { return !controller_.HasRoomWindow(); }));
  }
  // The failing step must ask for the leave exactly once; a second message would run the clean-up
  // again.
  EXPECT_EQ(std::count(controller_.received.begin(), controller_.received.end(), WM_LEAVE_CONFERENCE), 1);
  EXPECT_FALSE(controller_.IsRoomLoaded());
  EXPECT_FALSE(controller_.IsRelayJoined());
  EXPECT_EQ(server_.RequestsFor(310).size(), 1u);
  EXPECT_TRUE(server_.RequestsFor(46).empty()) << "the chain stopped at the registration";
  // The leave sends each of these clean-up commands once, although the load had not finished.
  for (int command : {51, 313, 311}) EXPECT_EQ(server_.RequestsFor(command).size(), 1u) << command;

  server_.SetReply(310, kServerStatusSuccess, "");
  MessageBoxScript boxes;
  ASSERT_EQ(controller_.EnterRoom(1, 101), 1);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return controller_.IsRoomLoaded(); }));
  // The server's request log runs on from the failed attempt, so 310 now stands at two, while 46
  // is reached for the first time.
  EXPECT_EQ(server_.RequestsFor(310).size(), 2u);
  EXPECT_EQ(server_.RequestsFor(46).size(), 1u);
}

TEST_F(RoomSessionTest, Site66ReportsMyPointsAndLoadsTheAssignments) {
  SignIn("me");
  AddUser("ann", "pw");
  TheSettings().SetSiteCode(66);
  TheSettings().MaxUsers = 6;
  TheSettings().CompanyCode = "C7";
  SetRooms(1, {{101, 9, 0}});
  server_.SetReply(680, kServerStatusSuccess, "");
  // The "10" in this reply is the value that the controller must send on in command 507, checked
  // below.
  server_.SetReply(505, kServerStatusSuccess, BuildFieldList({"10", "0"}));
  server_.SetReply(508, kServerStatusSuccess, BuildFieldList({"me", "3", ""}));
  server_.SetReply(509, kServerStatusSuccess, BuildFieldList({"ann", "4", ""}));
  // Answers the entry mode question at once, so no dialog waits for input.
  SetEntryModeDialogRunner([](HWND, bool) { return EntryModeChoice::Student; });
  session_test::RoomServicesFake services;
  MessageBoxScript boxes;

  ASSERT_EQ(controller_.EnterRoom(1, 101), 1);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return controller_.IsRoomLoaded(); }));
  const auto points = server_.RequestsFor(507);
  ASSERT_EQ(points.size(), 1u);
  // The report joins this user's id, the 10 fetched by 505, the company code from the settings and
  // the room number.
  EXPECT_EQ(SplitFieldList(points[0].body), (std::vector<std::string>{"me", "10", "C7", "101"}));
  ASSERT_TRUE(controller_.Assignments().Find("me"));
  EXPECT_EQ(controller_.Assignments().Find("me")->assignedNumber, 3);

  confserver::TestClient ann;
  ASSERT_TRUE(ann.Connect(server_.Port()));
  ASSERT_EQ(ann.Request(14, BuildFieldList({"ann", "pw"}))->status, kServerStatusSuccess);
  ASSERT_EQ(ann.Request(50, BuildFieldList({"101", "ann", "", "Meeting room", "0"}))->status, kServerStatusSuccess);
  ASSERT_TRUE(DispatchPush(55));
  // The push of ann's entry brings her assignment too: the 4 comes from the scripted reply to 509,
  // while this user's 3 came from 508 during the load.
  ASSERT_TRUE(controller_.Assignments().Find("ann"));
  EXPECT_EQ(controller_.Assignments().Find("ann")->assignedNumber, 4);
  ann.Close();
}

TEST_F(RoomSessionTest, TheChainOfEachEditionGroup) {
  SignIn("me");
  ASSERT_EQ(LoadUserDirectory(), 1);
  ASSERT_TRUE(TheRoomList().Load());
  TheSettings().MaxUsers = 9;
  TheSettings().IsLecturer = 0;  // I am not the lecturer: I report my screen size
  TheSettings().RoomKey = "owner";
  TheServerOptions().SetNamedOption(server_options::Named::ScreenSizeSwitch, 1);
  session_test::RoomServicesFake services;
  struct Case {
    int site;
    std::vector<int> chain;  // the load's requests among 127, 50, 175, 412, 751, 46
  };
  // Site 52 runs the full chain. Against it, 45 leaves out 751, 58 leaves out 127, and 57 leaves
  // out both 127 and 412. Site 46 sends none of these commands, yet its room still counts as
  // loaded.
  const Case cases[] = {
      {45, {127, 50, 175, 412, 46}},
      {52, {127, 50, 175, 412, 751, 46}},
      {58, {50, 175, 412, 751, 46}},
      {57, {50, 175, 751, 46}},
      {46, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site);
    TheSettings().SetSiteCode(c.site);
    MessageBoxScript boxes;
    ASSERT_EQ(controller_.EnterRoom(1, 101), 1);
    // Forgets the requests of signing in, of earlier cases and of EnterRoom itself. What follows
    // is sent while the messages are pumped, so the list then holds the load alone.
    server_.ClearRequests();
    ASSERT_TRUE(plat::test::PumpUntil([&] { return controller_.IsRoomLoaded(); }));
    std::vector<int> chain;
    const std::set<int> chainCommands{127, 50, 175, 412, 751, 46};
    for (const auto& request : server_.Requests())
      if (chainCommands.count(request.header.command)) chain.push_back(request.header.command);
    EXPECT_EQ(chain, c.chain);
    // The relay is joined exactly when the chain is not empty, so site 46 loads its room without
    // it.
    EXPECT_EQ(controller_.IsRelayJoined(), !c.chain.empty());
    ASSERT_TRUE(plat::test::PumpUntil([&] { return Received(WM_PARTICIPANT_ADDED) == 1; }));
    controller_.PostMessage(WM_LEAVE_CONFERENCE, 0, 0);
    ASSERT_TRUE(plat::test::PumpUntil([&] { return !controller_.HasRoomWindow(); }));
    // Received reads the first window, so the closed one has to go; otherwise the next case would
    // find this case's message and stop waiting too early.
    rooms_.windows.clear();
  }
}

}  // namespace
