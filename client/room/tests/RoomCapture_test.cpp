// The own camera's start, the session's start and stop order, the timers
// that end the room and the leave question.
#include <sys/wait.h>

#include "RoomFixture.h"
#include "plat/clock.h"
#include "plat/testdriver.h"

namespace room_test {
namespace {

// Records what the room asks of its video and voice engines as one list of strings, so a test can
// compare the order of the calls as well as their content. CaptureTest installs the recorder for
// each test, puts "me" and "a" in the room and calls the room's camera, session and leave methods
// directly. The results are read from three places: the recorded calls, the fields of env, and the
// messages that reached the controller window. Posted messages arrive there after a pump, and
// timers run on a clock the test moves by hand.
class FakeEngines : public RoomPaneVideo {
 public:
  std::vector<std::string> calls;
  int drivers = 2;
  bool supports = true;
  bool voiceStarts = true;
  bool HasVideoEngine() override { return true; }
  int CaptureDriverCount() override { return drivers; }
  bool IsSupportedSize(int, int, int) override { return supports; }
  // Reports success whatever is asked, so a start that returns 0 in these tests was turned down by
  // the room's own checks. The unnamed last argument is not recorded.
  bool StartCapture(int camera, int width, int height, int rate, int) override {
    calls.push_back("capture " + std::to_string(camera) + " " + std::to_string(width) + "x" + std::to_string(height) +
                    " " + std::to_string(rate));
    return true;
  }
  void StartVideoEngine() override { calls.push_back("video engine"); }
  void StopVideoEngine() override { calls.push_back("stop video engine"); }
  bool AddLocal(const VideoPane& pane) override { return calls.push_back("own pane " + pane.userId), true; }
  bool AddRemote(const VideoPane& pane, const RemotePeer&) override { return calls.push_back("pane " + pane.userId), true; }
  // The comma operator records the call first and then yields the answer, so a refused voice start
  // still appears in the list.
  bool StartVoice() override { return calls.push_back("voice"), voiceStarts; }
  void StopVoice() override { calls.push_back("stop voice"); }
  void MuteMicrophone() override { calls.push_back("mute"); }
  void StopCapture() override { calls.push_back("stop capture"); }
  void Clear(const VideoPane& pane) override { calls.push_back("clear " + pane.userId); }
};

class CaptureTest : public RoomTest {
 protected:
  // The base class goes first because it installs env, the fake panels and the controller. "me"
  // has to match env.self, whose camera and pane are the own ones.
  void SetUp() override {
    RoomTest::SetUp();
    SetRoomPaneVideo(&engines);
    env.participants = {{"me", ""}, {"a", ""}};
    env.records["me"].alias = "Me";
    env.records["a"].alias = "A";
  }
  // The base class closes the room while the engines are still installed, so calls made during
  // closing reach a living object. The pointer is taken back before the fixture and its engines
  // member are destroyed.
  void TearDown() override {
    RoomTest::TearDown();
    SetRoomPaneVideo(nullptr);
  }
  // rfind with position 0 can match at the start and nowhere else, which makes it a prefix test:
  // "capture" finds "capture 1 320x240 15" but not "stop capture".
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : engines.calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
  FakeEngines engines;
};

TEST_F(CaptureTest, TwoCamerasAndNoIndexAskOnce) {
  ASSERT_NE(Open(), nullptr);
  // env starts with index -1 and the fake has two drivers, so the room has to ask. The answer 1 is
  // stored through SetCameraIndex, which is why the second start below goes to camera 1 without a
  // question.
  EXPECT_EQ(room->StartLocalCapture(), 1);
  EXPECT_EQ(env.cameraQuestions, 1);
  EXPECT_EQ(env.cameraIndex, 1) << "the choice is kept";
  EXPECT_EQ(room->StartLocalCapture(), 1);
  EXPECT_EQ(env.cameraQuestions, 1);
  EXPECT_EQ(Only("capture"), (std::vector<std::string>{"capture 1 320x240 15", "capture 1 320x240 15"}));
  // Cancel: no camera.
  env.cameraIndex = -1;
  // The index was put back to -1 first; with the stored 1 still in place the room would not ask
  // and this answer would not be read.
  env.cameraAnswer = -1;
  EXPECT_EQ(room->StartLocalCapture(), 0);
  // One camera is taken without asking; an index past the cameras becomes 0.
  engines.drivers = 1;
  env.cameraIndex = 3;
  EXPECT_EQ(room->StartLocalCapture(), 1);
  EXPECT_EQ(env.cameraIndex, 0);
}

TEST_F(CaptureTest, AnUnsupportedSizeBecomes176x144AndIsKept) {
  env.cameraIndex = 0;
  env.width = 1600;
  env.height = 1200;
  // The fake refuses every size, 176x144 included, so the test also fixes that the fallback is
  // started without being refused in turn.
  engines.supports = false;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(room->StartLocalCapture(), 1);
  EXPECT_EQ(Only("capture"), (std::vector<std::string>{"capture 0 176x144 15"}));
  EXPECT_EQ(env.width, 176);
  EXPECT_EQ(env.height, 144);
}

TEST_F(CaptureTest, NoCameraNeededForMonitorsAndNoneWithoutDrivers) {
  ASSERT_NE(Open(), nullptr);
  env.monitors = {"me"};
  // For a monitor the result 1 means that nothing stands in the way, not that a camera runs: no
  // capture call is made.
  EXPECT_EQ(room->StartLocalCapture(), 1);
  EXPECT_TRUE(Only("capture").empty());
  env.monitors.clear();
  engines.drivers = 0;
  EXPECT_EQ(room->StartLocalCapture(), 0);
  // SiteCode 46 waits for its connect dialog.
  env.site = 46;
  // A driver is back, so the 0 that follows comes from the site's wait and not from a missing
  // camera.
  engines.drivers = 1;
  EXPECT_EQ(room->StartLocalCapture(), 0);
  room->AllowVideo46(true);
  EXPECT_EQ(room->StartLocalCapture(), 1);
}

TEST_F(CaptureTest, TheSessionStartsOnceInOrderAndAVoiceFailureStopsTheVideo) {
  env.cameraIndex = 0;
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(room->StartSession(), 1);
  // The whole list is compared, so the order counts: the engine runs before the camera and the own
  // pane, and the voice before the pane of the other participant.
  EXPECT_EQ(engines.calls, (std::vector<std::string>{"video engine", "capture 0 320x240 15", "own pane me", "voice",
                                                     "pane a"}));
  engines.calls.clear();
  ASSERT_EQ(room->StartSession(), 1);
  EXPECT_TRUE(engines.calls.empty()) << "nothing starts twice";
  ASSERT_EQ(room->StopSession(), 1);
  // An exact list again: stopping the session clears the other user's pane, while neither "stop
  // capture" nor "clear me" may appear.
  EXPECT_EQ(engines.calls, (std::vector<std::string>{"stop video engine", "stop voice", "clear a"}));
  Close();

  // Emptied after Close, so that calls made by closing the first room do not mix with the second
  // start.
  engines.calls.clear();
  engines.voiceStarts = false;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(room->StartSession(), 0);
  EXPECT_EQ(env.errors, (std::vector<std::string>{"No avaliable audio device.\nPlease check it."}));
  // The video engine was already started when the voice failed, so the failed start has to undo it
  // as its last step.
  EXPECT_EQ(engines.calls.back(), "stop video engine");
}

TEST_F(CaptureTest, TheLoginKindEndsTheRoomOnceAfter180Seconds) {
  plat::ManualClock clock;
  // Installed before Open so that the room's timers are set against the manual clock.
  plat::SetClock(&clock);
  env.loginKindTimeout = true;
  env.cameraIndex = 0;
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(room->StartSession(), 1);
  // Each comparison adds 0 or 1 to n. The second value is the message's lParam; 6668 tells this
  // leave from the one with 0 in the leave question's test.
  auto leaves = [&] {
    int n = 0;
    for (const auto& m : controller.received) n += m.first == WM_LEAVE_CONFERENCE && m.second == 6668;
    return n;
  };
  // The limit is 180 s = 180,000 ms: one millisecond short of it nothing may be posted, and the
  // next step of 1 ms reaches it exactly.
  clock.Advance(179999);
  plat::test::Pump();
  EXPECT_EQ(leaves(), 0);
  clock.Advance(1);
  plat::test::Pump();
  EXPECT_EQ(leaves(), 1);
  // Longer than two further periods of 180,000 ms, so a repeating timer would be seen.
  clock.Advance(400000);
  plat::test::Pump();
  EXPECT_EQ(leaves(), 1) << "a one-shot timer";
  // The room is closed here and not left to TearDown, because the clock is a local variable and no
  // timer may use it after the test's end.
  Close();
  plat::SetClock(nullptr);
}

TEST_F(CaptureTest, TheLeaveQuestion) {
  ASSERT_NE(Open(), nullptr);
  auto leaves = [&] {
    int n = 0;
    for (const auto& m : controller.received) n += m.first == WM_LEAVE_CONFERENCE && m.second == 0;
    return n;
  };
  env.answerYes = false;
  EXPECT_EQ(room->ConfirmLeave(), 0);
  // Pumped after the refusal too; a leave posted by mistake would otherwise still sit in the queue
  // and go unseen.
  plat::test::Pump();
  EXPECT_EQ(leaves(), 0);
  EXPECT_EQ(env.questions, (std::vector<std::string>{"Do you want to exit from this conference room?"}));
  env.answerYes = true;
  EXPECT_EQ(room->ConfirmLeave(), 1);
  plat::test::Pump();
  EXPECT_EQ(leaves(), 1);
  // Without the question where the server says so; 45 always asks.
  env.noLeaveConfirmation = true;
  env.questions.clear();
  EXPECT_EQ(room->ConfirmLeave(), 1);
  EXPECT_TRUE(env.questions.empty());
  env.site = 45;
  EXPECT_EQ(room->ConfirmLeave(), 1);
  EXPECT_EQ(env.questions.size(), 1u);
}

TEST_F(CaptureTest, ThePeerMonitorWatchesTheRoomAcrossStopSession) {
  // Off by default in env; set before Open so that both the opening and the session's start see
  // it.
  env.peerKeepAlive = true;
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(room->StartSession(), 1);
  EXPECT_TRUE(room->PeerMonitor().IsRunning());
  EXPECT_TRUE(room->PeerMonitor().HasPeer("a"));
  EXPECT_EQ(room->RemoveParticipant("a", false, false, false, false), 1);
  EXPECT_FALSE(room->PeerMonitor().HasPeer("a"));
  room->StopSession();
  EXPECT_TRUE(room->PeerMonitor().IsRunning()) << "the leave stops it, not the session's stop";
}

TEST_F(CaptureTest, MicrophonesClosedByRoleAtTheStart) {
  // The rows pair up to show what decides: a supporter is muted at 74 but not at 56, and a monitor
  // at 56 follows monitorMute while one at 66 stays open despite it.
  const struct {
    int site;
    const char* role;  // "supporter", "monitor", "interpreter", "student"
    bool monitorMute;
    bool muted;
  } cases[] = {
      {74, "supporter", false, true}, {56, "supporter", false, false}, {79, "student", false, true},
      {79, "interpreter", false, false}, {56, "monitor", true, true}, {56, "monitor", false, false},
      {66, "monitor", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.site) + c.role);
    env.site = c.site;
    // env lives through all rows, so "me" would keep the role of an earlier row if the sets were
    // not emptied.
    env.supporters.clear();
    env.monitors.clear();
    env.interpreters.clear();
    const std::string role = c.role;
    if (role == "supporter") env.supporters = {"me"};
    if (role == "monitor") env.monitors = {"me"};
    if (role == "interpreter") env.interpreters = {"me"};
    env.monitorMute = c.monitorMute;
    env.seats = 4;  // panes for the hidden roles from seat 4 on
    engines.calls.clear();
    ASSERT_NE(Open(), nullptr);
    room->StartSession();
    // An exact count, so muting twice fails as well as not muting.
    EXPECT_EQ(std::count(engines.calls.begin(), engines.calls.end(), "mute"), c.muted ? 1 : 0);
    Close();
  }
}

TEST_F(CaptureTest, EditionTimersAtTheStart) {
  // A student of a conference edition reports the start time every 30 s; a
  // lecturer does not; SiteCode 113's lecturer becomes the main speaker.
  ASSERT_NE(Open(), nullptr);
  room->StartSession();
  EXPECT_TRUE(room->IsLecturerClockTimerRunning());
  Close();
  env.lecturers = {"me"};
  ASSERT_NE(Open(), nullptr);
  room->StartSession();
  EXPECT_FALSE(room->IsLecturerClockTimerRunning());
  Close();
  env.site = 113;
  // "me" is still a lecturer from the step above, so the start has to replace this speaker with
  // "me" and send the room state at least once.
  env.mainSpeaker = "a";
  ASSERT_NE(Open(), nullptr);
  room->StartSession();
  EXPECT_EQ(env.mainSpeaker, "me");
  EXPECT_GE(env.statesSent, 1);
}

TEST_F(CaptureTest, TheOutsideCaptureLendsTheCameraUntilTheHelperEnds) {
  env.site = 114;
  env.cameraIndex = 0;
  env.helperPath = "/definitely/not/here/FieldHelper";
  ASSERT_NE(Open(), nullptr);
  // Without a running helper the camera comes back at once.
  room->StartOutsideCapture();
  EXPECT_EQ(Only("stop capture").size(), 1u);
  EXPECT_TRUE(room->IsWindowEnabled());
  // State 1 goes out when the camera is lent and 3 when it is back; with no helper running both
  // follow within the one call.
  ASSERT_EQ(env.videoStatesSent.size(), 2u);
  EXPECT_EQ(env.videoStatesSent[0].second, 1);
  EXPECT_EQ(env.videoStatesSent[1].second, 3);
  // With one (this test program stands in for it, any letter case) it waits for 10524.
  env.helperPath = "/x/PLMT_ROOM_TESTS";
  env.videoStatesSent.clear();
  room->StartOutsideCapture();
  EXPECT_FALSE(room->IsWindowEnabled());
  ASSERT_EQ(env.videoStatesSent.size(), 1u);
  ::SendMessage(room->GetSafeHwnd(), 10524, 0, 0);
  EXPECT_TRUE(room->IsWindowEnabled());
  ASSERT_EQ(env.videoStatesSent.size(), 2u);
  EXPECT_EQ(env.videoStatesSent[1].second, 3);
  // One start for each return of the camera. No session was started, so no other capture call can
  // be in the list.
  EXPECT_EQ(Only("capture").size(), 2u);
}

TEST_F(CaptureTest, TheFieldHelperIsFoundByNameOrStartedOnItsOwn) {
  // The folder part, with its backslashes, and the letter case do not count: the name matches this
  // running test program.
  EXPECT_TRUE(CDlgConfRoom::IsProgramRunning("C:\\Program\\PLMT_Room_Tests"));
  EXPECT_FALSE(CDlgConfRoom::IsProgramRunning("no-such-helper-program"));
  EXPECT_FALSE(CDlgConfRoom::IsProgramRunning(""));
  env.site = 46;
  env.remoteSupport = true;
  env.helperPath = "/bin/true";
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(room->StartDetached("/bin/true"));
  ASSERT_EQ(room->GetHelperPids().size(), 1u);
  int status = -1;
  // waitpid accepts direct children only, so this also proves that the recorded pid belongs to a
  // child of this process, and it collects the ended child.
  EXPECT_EQ(::waitpid(room->GetHelperPids()[0], &status, 0), room->GetHelperPids()[0]);
  EXPECT_TRUE(WIFEXITED(status));
  // The text has to be taken as one program path. No such file exists, so the start fails; a shell
  // would split it at the semicolon and run the second half.
  EXPECT_FALSE(room->StartDetached("/no/such/program; rm -rf /"));
}

}  // namespace
}  // namespace room_test
