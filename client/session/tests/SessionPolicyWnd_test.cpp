/*
 * Drives the talk right policy against a recording controller, a scripted server link and
 * recording push targets. HandOverTalkRight picks a waiting participant, asks the server with
 * command 320, and on success follows with 542 and lists the user as a holder. CheckTimeLimit
 * compares the grant time in that list with the limit in the options and posts a leave to the
 * controller when it is reached. Start runs the policy on a three-second timer if settings and
 * options allow it. The talk right list and the options are global, so the fixture sets them up
 * for each test.
 */
#include "SessionPolicyWnd.h"

#include <gtest/gtest.h>

#include <ctime>

#include "ConferenceController.h"
#include "PushRoadSupport.h"
#include "PushTargets.h"
#include "SessionLists.h"
#include "SessionTestSupport.h"
#include "plat/clock.h"
#include "plat/testdriver.h"

using namespace push_test;

namespace {

// The controller with participants, recording the leaves posted to it.
class PolicyController : public session_test::LeaveRecording<ConferenceController> {
 public:
  explicit PolicyController(CWnd* startup) {
    SetConferenceController(this);
    CreateHidden(startup);
  }
  // The window is destroyed here, while the recording WindowProc is still in force; once the base
  // destructors run, virtual calls no longer reach it.
  ~PolicyController() override {
    SetConferenceController(nullptr);
    DestroyWindow();
  }
  // Goes through AddRecord with bytes, so that role and queue place are read as from a server
  // reply. A participant with an empty queue text can still be handed the right, as HandOverTable
  // shows.
  void Add(const std::string& id, const std::string& role, const std::string& queue = "") {
    const std::string record = ParticipantBytes(id, role, queue);
    Participants().AddRecord(record.data(), static_cast<int>(record.size()));
  }
  int GetRoomKey() override { return 12; }
};

// Registers itself as the push targets for its lifetime and keeps the order of the users added to
// the voice side.
class VoiceTargets : public PushTargets {
 public:
  VoiceTargets() { SetPushTargets(this); }
  ~VoiceTargets() override { SetPushTargets(nullptr); }
  int VoiceAddUser(const char* id) override {
    added.push_back(id);
    return 1;
  }
  void RoomMediaStateChanged() override { ++mediaChanges; }
  std::vector<std::string> added;
  int mediaChanges = 0;
};

// Members are built in the order they are declared and destroyed in reverse. The settings and
// options scopes come first and so outlast the rest, startup precedes the controller whose window
// is created with it, and policy comes last, so that it is gone before the controller it was
// created on.
class SessionPolicyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheTalkRightList().RemoveAll();
    // D[4] is the number of talk right slots and D[6] the time limit in minutes; tests set their
    // own values over these.
    TheServerOptions().D[4] = 5;
    TheServerOptions().D[6] = 3;
    ASSERT_TRUE(policy.Create(&controller));
  }
  void TearDown() override { TheTalkRightList().RemoveAll(); }

  session_test::SettingsScope settings{"me", 50};
  OptionsScope options;
  StartupStandIn startup;
  PolicyController controller{&startup};
  ScriptedLink link;
  VoiceTargets targets;
  CSessionPolicyWnd policy;
};

TEST_F(SessionPolicyTest, HandOverTable) {
  // With 3 slots and two holders the right is not handed on, although "c" is waiting. A lecturer
  // alone gets nothing even with 5 slots. The role text is compared with its letter case:
  // "lecturer" does not count as a lecturer, so "low" is handed the right.
  struct Case {
    const char* name;
    int slots;
    std::vector<std::pair<std::string, std::string>> participants;  // id, role
    std::vector<std::string> holders;
    bool granted;
  } cases[] = {
      {"slots 3 with two holders: nothing", 3,
       {{"lec", "Lecturer"}, {"a", "Student"}, {"b", "Student"}, {"c", "Student"}}, {"a", "b"}, false},
      {"lecturer and one student, no holder: granted", 3, {{"lec", "Lecturer"}, {"st", "Student"}}, {}, true},
      {"one participant: nothing", 5, {{"lec", "Lecturer"}}, {}, false},
      {"lower-case lecturer is a candidate", 5, {{"lec", "Lecturer"}, {"low", "lecturer"}}, {}, true},
  };
  for (const Case& c : cases) {
    controller.Participants().RemoveAll();
    for (const auto& [id, role] : c.participants) controller.Add(id, role);
    TheTalkRightList().RemoveAll();
    for (const std::string& id : c.holders) TheTalkRightList().Add(id.c_str());
    TheServerOptions().D[4] = c.slots;
    targets.added.clear();
    // The link keeps what earlier cases sent, so each case looks only at the messages from this
    // index on.
    const int sentBefore = static_cast<int>(link.Sent().size());
    policy.HandOverTalkRight();
    const auto sent = link.Sent();
    const bool granted = static_cast<int>(sent.size()) > sentBefore;
    EXPECT_EQ(granted, c.granted) << c.name;
    if (c.granted) {
      // The cases that grant list the lecturer first and the candidate second.
      const std::string& candidate = c.participants[1].first;
      EXPECT_EQ(sent[sentBefore].first, 320) << c.name;
      EXPECT_EQ(sent[sentBefore + 1].first, 542) << c.name;
      EXPECT_TRUE(TheTalkRightList().Contains(candidate.c_str())) << c.name;
      EXPECT_EQ(targets.added, std::vector<std::string>{candidate}) << c.name;
    }
  }
}

TEST_F(SessionPolicyTest, ARefusedGrantMovesOnAndOneGrantPerTick) {
  controller.Add("lec", "Lecturer");
  // Added as b, a, c, so that the list below can only be right if the queue places 1, 2, 3 decide
  // the order.
  controller.Add("b", "Student", "2");
  controller.Add("a", "Student", "1");
  controller.Add("c", "Student", "3");
  EXPECT_EQ(policy.ListQueuedUsers(), (std::vector<std::string>{"a", "b", "c"}));
  // Refuses by looking for the letter in the whole body, which works only while nothing else in
  // the request for "b" contains an "a".
  link.answer = [](int command, const std::string& body) {
    ScriptedLink::Reply reply;
    if (command == 320 && body.find('a') != std::string::npos) reply.status = 3;  // "a" is refused
    return reply;
  };
  policy.HandOverTalkRight();
  // The first 320 is the refused one for "a", the second the accepted one for "b". Only the
  // accepted one is followed by 542, and "c" is not asked for.
  EXPECT_EQ(link.Commands(), (std::vector<int>{320, 320, 542}));
  EXPECT_FALSE(TheTalkRightList().Contains("a"));
  EXPECT_TRUE(TheTalkRightList().Contains("b"));
  EXPECT_FALSE(TheTalkRightList().Contains("c")) << "at most one hand-over per tick";
  // One change for the grant to "b", none for the refusal.
  EXPECT_EQ(targets.mediaChanges, 1);
}

TEST_F(SessionPolicyTest, TimeLimitCountsTotalMinutes) {
  // The held time is counted in whole minutes across hours. With limit 3 and 61 minutes held, the
  // minute part alone would be 1 and the user would stay; the total of 61 makes him leave.
  struct Case {
    const char* name;
    int limit;
    long heldMinutes;
    bool leaves;
  } cases[] = {
      {"10 of 10 minutes: leave", 10, 10, true},
      {"9 of 10 minutes: stay", 10, 9, false},
      {"limit 60, 61 minutes held: leave", 60, 61, true},
      {"limit 60, 59 minutes held: stay", 60, 59, false},
      {"limit 3, 61 minutes held count as 61: leave", 3, 61, true},
      {"limit 90, 120 minutes: leave", 90, 120, true},
  };
  for (const Case& c : cases) {
    TheTalkRightList().RemoveAll();
    TheTalkRightList().Add("ME");  // my id in other letter case
    TheServerOptions().D[6] = c.limit;
    const std::time_t granted = std::time(nullptr);
    // Add stamped the right with the present time, so the later moment is built from it. The 5
    // seconds stay below a full minute: 9 minutes give 545 seconds, which still count as 9.
    policy.SetNowSource([&] { return granted + c.heldMinutes * 60 + 5; });
    controller.leaves.clear();
    policy.CheckTimeLimit();
    // The leave is posted to the controller's window and is recorded only once the messages are
    // pumped.
    plat::test::Pump();
    EXPECT_EQ(controller.leaves, c.leaves ? std::vector<LPARAM>{0} : std::vector<LPARAM>{}) << c.name;
  }
  // Not holding the right: nothing.
  TheTalkRightList().RemoveAll();
  controller.leaves.clear();
  policy.CheckTimeLimit();
  plat::test::Pump();
  EXPECT_TRUE(controller.leaves.empty());
}

TEST_F(SessionPolicyTest, ElapsedMinutesOfGrantTexts) {
  std::tm start{};
  // 61 minutes after this start is 00:31 on 1 February, so hour, day and month all change while
  // the answer has to stay 61.
  start.tm_year = 2026 - 1900, start.tm_mon = 0, start.tm_mday = 31, start.tm_hour = 23, start.tm_min = 30;
  // Lets mktime work out daylight time, as the grant text is local time.
  start.tm_isdst = -1;
  const std::time_t from = std::mktime(&start);
  EXPECT_EQ(CSessionPolicyWnd::ElapsedMinutes("2026/01/31 23:30:00", from + 61 * 60), 61);
  EXPECT_EQ(CSessionPolicyWnd::ElapsedMinutes("2026/01/31 23:30:00", from + 59), 0);
  EXPECT_EQ(CSessionPolicyWnd::ElapsedMinutes("2026/01/31 23:30", from), -1) << "shorter than 19 characters";
  // This text has exactly 19 characters, so it passes the length rule and fails on its content.
  EXPECT_EQ(CSessionPolicyWnd::ElapsedMinutes("garbage text here!!", from), -1);
}

TEST_F(SessionPolicyTest, TheTimerRunsOnlyWhenTheOptionsAllowAndTicksEveryThreeSeconds) {
  plat::ManualClock clock;
  plat::SetClock(&clock);
  controller.Add("lec", "Lecturer");
  controller.Add("st", "Student");
  policy.Start(1);  // options off: no timer
  clock.Advance(3000);
  plat::test::Pump();
  EXPECT_TRUE(link.Sent().empty());

  TheSettings().LaunchMode = 2;
  TheServerOptions().D[3] = 1;  // lecture-video mode
  TheServerOptions().E[0] = 1;  // push-to-talk
  policy.Start(1);
  EXPECT_EQ(policy.GetMode(), 1);
  // The three seconds count from Start: nothing is sent at 2999 ms, and the tick comes with the
  // next millisecond.
  clock.Advance(2999);
  plat::test::Pump();
  EXPECT_TRUE(link.Sent().empty());
  clock.Advance(1);
  plat::test::Pump();
  EXPECT_EQ(link.Commands(), (std::vector<int>{320, 542}));
  policy.Stop();
  // Long enough for two more ticks if the timer were still running.
  clock.Advance(6000);
  plat::test::Pump();
  EXPECT_EQ(link.Sent().size(), 2u) << "a stopped policy hands out nothing";
  // The clock is a local of this test, so it is taken out of use before it is destroyed.
  plat::SetClock(nullptr);
}

}  // namespace
