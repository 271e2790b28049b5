// The push road end to end: the test server pushes what another user (a raw
// test client) does through BRXServer's reader thread, the queue and the pump
// to the dispatcher on this thread.
#include <gtest/gtest.h>

#include <cstring>

#include "ConfServerFixture.h"
#include "ConferenceController.h"
#include "FieldList.h"
#include "InterfaceManager.h"
#include "PushRoadSupport.h"
#include "RoomRecords.h"
#include "SessionTestSupport.h"
#include "UserMessageBody.h"
#include "UserRecords.h"
#include "confserver/TestClient.h"
#include "plat/testdriver.h"

using namespace push_test;

namespace {

// The recording table, except that the push callback reaches BRXServer.
class LiveEngines : public RecordingEngines {
 public:
  // Names the base of RecordingEngines on purpose: the recording version would only store the
  // pointer, and pushes from the test server would never arrive. The call is therefore not noted
  // either, and the recorder's callback member stays null.
  void BRXServer_SetCallbackFunc(ServerPushCallback callback) override {
    SessionEngines::BRXServer_SetCallbackFunc(callback);
  }
};

class RoomController : public ConferenceController {
 public:
  explicit RoomController(CWnd* startup) {
    SetConferenceController(this);
    CreateHidden(startup);
  }
  ~RoomController() override {
    SetConferenceController(nullptr);
    DestroyWindow();
  }
  // The controller counts as being in room 101 for the whole test, the same room that bob enters
  // and leaves below.
  bool HasRoomWindow() const override { return true; }
  int GetRoomKey() override { return 101; }
  void OnParticipantEntered(int room, const char* id) override { calls.push_back("entered " + std::to_string(room) + " " + id); }
  void OnParticipantLeft(int room, const char* id) override { calls.push_back("left " + std::to_string(room) + " " + id); }
  std::vector<std::string> calls;
};

class PushRoadLiveTest : public ConfServerTest {
 protected:
  void SetUp() override {
    model_.directory.openSignIn = true;
    model_.options.Set('C', 6, "1");  // a second sign-in takes over
    ConfServerTest::SetUp();
    TheServerLink().SetConnected(true);
    // Keeps the command of each packet the channel reports; Delivered searches this list.
    channel.SetObserver([this](const char* packet, int) { dispatched.push_back(CommandOf(packet)); });
    manager = std::make_unique<InterfaceManager>();
    ASSERT_TRUE(manager->Create(&startup));
    ASSERT_EQ(TheServerLink().SendPasswordLoginRequest("ann", "pw", DigestAsked::No), 1);
    ASSERT_TRUE(TheRoomList().Load());
    // Emptied after ann's sign-in, so that finding bob later can only be the result of a push.
    TheUserDirectory().RemoveAll();
  }
  void TearDown() override {
    // The manager goes while the engines, the channel and the startup window still exist, since
    // members are destroyed only after TearDown. The callback is then taken away, so the reader
    // thread has nothing left to call while the rest is cleared.
    manager.reset();
    BRXServer_SetCallbackFunc(nullptr);
    TheServerLink().SetConnected(false);
    TheUserDirectory().RemoveAll();
    TheRoomList().Clear();
    ConfServerTest::TearDown();
  }
  // Waits until the dispatcher has seen `command`.
  bool Delivered(int command) {
    // Searches everything seen since SetUp, so a command that came earlier satisfies the wait at
    // once. That works here because the test waits for each command only once.
    return plat::test::PumpUntil(
        [&] { return std::find(dispatched.begin(), dispatched.end(), command) != dispatched.end(); });
  }
  static std::string Fields(std::initializer_list<std::string> fields) { return BuildFieldList(fields); }

  session_test::SettingsScope settings{"ann", 50};
  OptionsScope options;
  LiveEngines engines;
  RecordingChannel channel;
  StartupStandIn startup;
  RoomController controller{&startup};
  std::unique_ptr<InterfaceManager> manager;
  std::vector<int> dispatched;
};

// Bob's requests each lead to a push for ann: 14 to 30, 22 to 33, 50 to 55, 60 to 61, 51 to 56 and
// 36 to 65. The steps build on each other, so a failed request or a missing push stops the test.
TEST_F(PushRoadLiveTest, AnotherUsersSessionReachesTheDispatcher) {
  confserver::TestClient bob;
  ASSERT_TRUE(bob.Connect(server_.Port()));
  ASSERT_TRUE(bob.Request(14, Fields({"bob", "pw"})));
  ASSERT_TRUE(Delivered(30));
  EXPECT_TRUE(TheUserDirectory().Contains("bob")) << "request 228 filled the directory";

  ASSERT_TRUE(bob.Request(22, Fields({"Bobby"})));
  ASSERT_TRUE(Delivered(33));
  EXPECT_EQ(TheUserDirectory().GetAlias("bob"), "Bobby");

  ASSERT_TRUE(bob.Request(50, Fields({"101", "bob", "", "", "0"})));
  ASSERT_TRUE(Delivered(55));
  EXPECT_EQ(controller.calls, std::vector<std::string>{"entered 101 bob"});

  std::vector<char> body(kServerPacketMaxBody);
  // The result is the number of bytes written, and it must be positive before it is used as a
  // size. The body is then sent by that length and not as a terminated string.
  const int length = BuildUserMessageBody(2, "bob", {"ann"}, "hello", body.data());
  ASSERT_GT(length, 0);
  ASSERT_TRUE(bob.Request(60, std::string_view(body.data(), static_cast<std::size_t>(length))));
  ASSERT_TRUE(Delivered(61));
  ASSERT_EQ(channel.userMessages.size(), 1u);
  // Only a search for the text, because the pushed body carries other fields around it.
  EXPECT_NE(channel.userMessages[0].find("hello"), std::string::npos);

  ASSERT_TRUE(bob.Request(51, Fields({"101", "bob"})));
  ASSERT_TRUE(Delivered(56));
  EXPECT_EQ(controller.calls.back(), "left 101 bob");

  // Counted just before the request, so the check does not depend on how many rooms the test
  // server starts with.
  const int roomsBefore = TheRoomList().GetRoomCount(1);
  ASSERT_TRUE(bob.Request(36, Fields({"1", "bob", "", "New room", "0", "", "9", "0", "0", "0", "", "0"})));
  ASSERT_TRUE(Delivered(65));
  EXPECT_EQ(TheRoomList().GetRoomCount(1), roomsBefore + 1) << "the group was loaded again";

  // Ann signs in elsewhere: the session ends with the box.
  plat::test::MessageBoxScript boxes;
  // The box is scripted before the second sign-in, because it can come up as soon as Delivered
  // pumps the push.
  boxes.Expect("It was logged in from other computer with your User ID.", IDOK);
  confserver::TestClient annElsewhere;
  ASSERT_TRUE(annElsewhere.Connect(server_.Port()));
  ASSERT_TRUE(annElsewhere.Request(14, Fields({"ann", "pw"})));
  ASSERT_TRUE(Delivered(85));
  // The dispatcher has seen 85 by now, but WM_SESSION_END is a posted message and needs a further
  // pump to reach the startup window.
  plat::test::Pump();
  ASSERT_EQ(startup.posted.size(), 1u);
  EXPECT_EQ(startup.posted[0].first, WM_SESSION_END);
}

}  // namespace
