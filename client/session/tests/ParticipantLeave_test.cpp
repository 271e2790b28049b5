// A participant leaves the loaded room: the rights that go back, the web
// sharing of the interpreter editions and the edition's rule afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConferenceController.h"
#include "ConferenceRoomState.h"
#include "PushRoadSupport.h"
#include "ServerOptions.h"
#include "SessionLists.h"
#include "SessionTestSupport.h"
#include "UserMessageServices.h"
#include "plat/testdriver.h"

namespace {

using Facts = ConferenceController::LeaveFacts;
using After = ConferenceController::AfterParticipantLeft;
using Web = ConferenceController::WebSharingAfterLeave;
using session_test::Record;

// The rule gets the facts of the leave as an argument but reads site, edition, launch mode, owner
// and the leave switch from the global settings and options. Each row therefore has to set both
// sides before it asks for the decision.
TEST(ParticipantLeaveRules, EditionRuleTable) {
  struct Case {
    const char* name;
    int site, edition, launchMode;
    bool leaveSwitch;
    Facts facts;
    After expected;
  };
  // Builds the usual facts from the three flags that vary most. Three participants remain, so the
  // rule for being left alone does not come into play unless a row changes that number.
  const auto f = [](bool userLecturer, bool hadPane, bool meLecturer) {
    Facts facts;
    facts.userId = "ann";
    facts.userLecturer = userLecturer;
    facts.hadPane = hadPane;
    facts.meLecturer = meLecturer;
    facts.participantsLeft = 3;
    return facts;
  };
  Facts aloneMonitor = f(false, false, false);
  aloneMonitor.meMonitorOrSupporter = true;
  aloneMonitor.participantsLeft = 1;
  Facts owner = f(false, false, false);
  owner.userId = "OWN";  // the settings' owner id, in other case
  // Neighbouring rows differ in few inputs to show what decides. On site 52 a lecturer's leave
  // ends in Leave with the switch on, but in RefreshAndAutoRecord with it off. It also ends in
  // RefreshAndAutoRecord with the switch on when the local user lectures.
  const Case cases[] = {
      {"45 lecturer sees a pane go", 45, -1, 0, false, f(false, true, true), After::NotifyPaneGoneAndRefresh},
      {"45 without a pane", 45, -1, 0, false, f(false, false, true), After::Refresh},
      {"46 lecturer ends the call", 46, -1, 0, false, f(true, false, false), After::EndCallAndRefresh},
      {"63 conference: lecturer gone", 63, -1, 0, false, f(true, false, false), After::Leave},
      {"63 conference: student gone", 63, -1, 0, false, f(false, false, false), After::Refresh},
      {"63 learning 129, switch off", 63, 129, 1, false, f(true, true, false), After::Refresh},
      {"63 learning 129, switch on", 63, 129, 1, true, f(true, false, false), After::Leave},
      {"71 learning, switch on, pane gone", 71, -1, 1, true, f(false, true, true), After::Leave},
      {"71 learning, switch on, I lecture", 71, -1, 1, true, f(true, false, true), After::Refresh},
      {"86 learning, switch off, student", 86, -1, 1, false, f(true, false, false), After::Leave},
      {"86 learning, switch off, lecturer", 86, -1, 1, false, f(true, false, true), After::Refresh},
      {"74 owner gone", 74, -1, 0, false, owner, After::Leave},
      {"74 other gone", 74, -1, 0, false, f(true, false, false), After::Refresh},
      {"109 nothing", 109, -1, 0, true, f(true, true, false), After::Nothing},
      {"94 monitor alone", 94, -1, 0, false, aloneMonitor, After::Leave},
      {"94 student", 94, -1, 0, false, f(true, false, false), After::Nothing},
      {"78 refresh", 78, -1, 0, true, f(true, false, false), After::Refresh},
      {"52 lecturer gone, switch on", 52, -1, 0, true, f(true, false, false), After::Leave},
      {"52 lecturer gone, switch off", 52, -1, 0, false, f(true, false, false), After::RefreshAndAutoRecord},
      {"52 I lecture", 52, -1, 0, true, f(true, false, true), After::RefreshAndAutoRecord},
  };
  push_test::OptionsScope options;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session_test::SettingsScope settings("me", c.site, c.edition);
    // The scope above brings the user id, site and edition; the launch mode and the owner are
    // written on top of it, so they have to come after it.
    TheSettings().LaunchMode = c.launchMode;
    TheSettings().RoomKey = "own";
    // Written for both values, because the options scope spans the whole loop and a switch turned
    // on by one row would otherwise reach the next.
    TheServerOptions().SetNamedOption(server_options::Named::LeaveWithLecturer, c.leaveSwitch ? 1 : 0);
    EXPECT_EQ(ConferenceController::ChooseAfterParticipantLeft(c.facts), c.expected);
  }
}

TEST(ParticipantLeaveRules, WebSharingOfTheInterpreterEditions) {
  // The flags are positional, and swapping two of them still compiles. `held` says whether the
  // leaving user had web sharing, the `me` flags describe the local user and the `user` flags the
  // one who left.
  struct Case {
    bool held, meInterpreter, meLecturer, userInterpreter, userLecturer, lecturerPresent, otherInterpreter;
    Web expected;
  };
  const Case cases[] = {
      {true, true, false, false, true, true, true, Web::Me},
      {true, false, false, true, false, false, false, Web::Me},
      {true, false, false, true, false, true, false, Web::Nobody},
      {true, false, false, false, false, false, false, Web::Nobody},
      {true, false, false, false, true, false, true, Web::Nobody},
      {true, false, false, false, true, false, false, Web::Me},
      {true, false, true, true, false, false, false, Web::Me},
      {true, false, true, false, false, false, false, Web::Unchanged},
      {false, false, true, true, false, false, false, Web::Me},
      {false, false, true, false, false, false, false, Web::Unchanged},
      {false, true, false, true, false, false, false, Web::Unchanged},
  };
  for (const Case& c : cases) {
    Facts facts;
    facts.heldWebSharing = c.held;
    facts.meInterpreter = c.meInterpreter;
    facts.meLecturer = c.meLecturer;
    facts.userInterpreter = c.userInterpreter;
    facts.userLecturer = c.userLecturer;
    facts.lecturerPresent = c.lecturerPresent;
    facts.otherInterpreterPresent = c.otherInterpreter;
    // The failure text prints the flags as seven digits in struct order, so 1100111 is the first
    // row.
    EXPECT_EQ(ConferenceController::ChooseWebSharingAfterLeave(facts), c.expected)
        << c.held << c.meInterpreter << c.meLecturer << c.userInterpreter << c.userLecturer << c.lecturerPresent
        << c.otherInterpreter;
  }
}

// Records the controller's window calls as text in the order they arrive, so a test can compare
// the whole sequence at once. It registers itself on construction and unregisters on destruction,
// so no call reaches a destroyed object. A second instance would replace the first, so one at a
// time may live.
class Window : public UserMessageServices {
 public:
  Window() { SetUserMessageServices(this); }
  ~Window() override { SetUserMessageServices(nullptr); }
  // The digits are guest, monitor, supporter and the fifth flag: "remove ann 1000" is a guest with
  // no other flag set. The return value tells the controller whether the user had a pane, which is
  // one of the facts for the rule.
  bool RoomRemoveParticipant(const char* id, bool guest, bool monitor, bool supporter, bool fifth) override {
    calls.push_back(std::string("remove ") + id + " " + std::to_string(guest) + std::to_string(monitor) +
                    std::to_string(supporter) + std::to_string(fifth));
    return hadPane;
  }
  void RoomHolderChanged(const char* holder, const char* id) override {
    calls.push_back(std::string("holder ") + holder + " " + id);
  }
  void RoomMainSpeakerChanged(const char* from, const char* to) override {
    calls.push_back(std::string("main speaker ") + from + " -> " + to);
  }
  void RoomRefreshTalkRightPanel() override { calls.push_back("talk panel"); }
  void RoomRefreshParticipantPanel() override { calls.push_back("participant panel"); }
  void RoomRepaintStatusBar() override { calls.push_back("status bar"); }
  void RoomStartAutoRecordTimer() override { calls.push_back("auto record"); }
  std::vector<std::string> calls;
  bool hadPane = true;
};

// A controller with a real but hidden window, which it needs because a leave is posted as a
// message and arrives when the queue is pumped. Tests steer it through its public fields, such as
// `seats`, `guests` and `lecturers`.
class InRoom : public session_test::LeaveRecording<session_test::FakeController> {
 public:
  explicit InRoom(CWnd* parent) {
    CreateHidden(parent);
    // Both numbers match the 7 that the tests pass to OnParticipantLeft.
    m_roomNumber = 7;
    roomKey = 7;
  }
  ~InRoom() override { DestroyWindow(); }
  bool HasRoomWindow() const override { return true; }
  int GetFreeSeatCount() override { return seats; }
  int seats = 0;
  // Builds a 17-field participant record and adds it through the list's own record reader. The id
  // fills fields 1 and 3 and the role is field 11; the positions matter, so a field added or
  // removed here shifts the role.
  void Add(const std::string& id, const std::string& role) {
    const std::string record = Record({id, "N", id, "N", "Y", "N", "N", "N", "", "", role, "", "0", "", "", "0", "t"});
    Participants().AddRecord(record.data(), static_cast<int>(record.size()));
  }
};

class ParticipantLeaveTest : public ::testing::Test {
 protected:
  ParticipantLeaveTest() : settings_("me", 52), room_(&startup_) {
    TheSettings().RoomKey = "own";  // SiteCode 52: the owner comes from the launch arguments
    // The room state and both talk-right lists are global, so they are emptied first; rights left
    // over from another test would change which calls and commands a leave causes.
    TheRoomState().Reset();
    TheRoomState().InitNewRoom(7, "own", 0, 1);
    TheTalkRightList().RemoveAll();
    TheSecondTalkRightList().RemoveAll();
    room_.Add("me", "Student");
    room_.Add("own", "Lecturer");
    room_.Add("ann", "Student");
  }
  ~ParticipantLeaveTest() override {
    TheRoomState().Reset();
    TheTalkRightList().RemoveAll();
  }
  // The declaration order matters. `room_` uses `startup_` as its parent window, so `startup_` has
  // to be built before it and destroyed after it.
  session_test::SettingsScope settings_;
  push_test::OptionsScope options_;
  push_test::StartupStandIn startup_;
  InRoom room_;
  Window window_;
  push_test::ScriptedLink link_;
};

TEST_F(ParticipantLeaveTest, RightsTheUserHeldGoBackToTheOwner) {
  RoomState& state = TheRoomState();
  // Ann gets every right the state tracks here, so one leave shows which go back without
  // conditions and which need a mode that is off in this test.
  state.SetPresenter("ann");
  state.SetDesktopControlHolder("ann");
  // Stored in capitals to show that a holder is matched without regard to case.
  state.SetAppSharingHolder("ANN");
  state.SetWebSharingHolder("ann");
  state.SetControlHolder("ann");
  state.SetMainSpeaker("ann");
  TheTalkRightList().Add("ann");
  // Makes ann a guest, which gives the first digit in "remove ann 1000".
  room_.guests = {"ann"};

  room_.OnParticipantLeft(7, "ann");
  EXPECT_FALSE(room_.IsParticipant("ann"));
  EXPECT_FALSE(TheTalkRightList().Contains("ann"));
  EXPECT_EQ(state.GetStoredPresenter(), "own");
  EXPECT_EQ(state.GetDesktopControlHolder(), "own");
  EXPECT_EQ(state.GetAppSharingHolder(), "own");
  EXPECT_EQ(state.GetWebSharingHolder(), "ann") << "web sharing may not be granted";
  EXPECT_EQ(state.GetControlHolder(), "ann") << "no drawing-permission mode, no shared-screen room";
  EXPECT_EQ(state.GetMainSpeaker(), "ann") << "no talk queue";
  // The order is part of the check. The window hears of the main speaker's change although the
  // stored main speaker stays "ann". The closing "auto record" agrees with the rule for site 52
  // when someone other than the lecturer leaves.
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"remove ann 1000", "holder presenter own", "main speaker ann -> own",
                                                     "holder appControl own", "holder appSharing own", "talk panel",
                                                     "status bar", "auto record"}));
  EXPECT_TRUE(link_.Sent().empty()) << "I am not the lecturer: nothing cancelled on the server";
  EXPECT_TRUE(room_.leaves.empty());
}

TEST_F(ParticipantLeaveTest, ControlRightAndTheLecturerLeavingWithTheSwitchOn) {
  TheServerOptions().F[6] = 1;  // drawing-permission mode
  TheServerOptions().SetNamedOption(server_options::Named::LeaveWithLecturer, 1);
  TheRoomState().SetControlHolder("ann");
  // The same leave kept the control right with "ann" in the test above; with the mode on it
  // returns to the owner.
  room_.OnParticipantLeft(7, "ann");
  EXPECT_EQ(TheRoomState().GetControlHolder(), "own");
  // Set after ann's leave, so that only the owner's leave counts as a lecturer's and triggers the
  // switch.
  room_.lecturers = {"own"};
  room_.OnParticipantLeft(7, "OWN");
  EXPECT_FALSE(room_.IsParticipant("own"));
  EXPECT_EQ(room_.leaves, std::vector<LPARAM>{}) << "the leave is posted, not sent";
  // The posted leave is delivered here, after OnParticipantLeft has returned, so the participant's
  // removal is finished before the room starts to close.
  plat::test::Pump();
  EXPECT_EQ(room_.leaves, std::vector<LPARAM>{0});
  room_.OnParticipantLeft(7, "own");
  // Pumped again because a leave posted by mistake would not show up until its message is
  // delivered.
  plat::test::Pump();
  EXPECT_EQ(room_.leaves.size(), 1u) << "a user no longer listed changes nothing";
}

TEST_F(ParticipantLeaveTest, TheLecturerCancelsTalkRightsAndTakesTheMainSpeaker) {
  TheSettings().SetSiteCode(63);
  TheSettings().LaunchMode = 1;
  room_.seats = 5;  // learning mode with five seats: the talk queue applies
  room_.lecturers = {"me"};
  TheRoomState().SetMainSpeaker("ann");
  room_.OnParticipantLeft(7, "ann");
  // As lecturer the local user takes the main speaker's place, although "own" is still the room's
  // owner.
  EXPECT_EQ(TheRoomState().GetMainSpeaker(), "me");
  // One 321 goes out for each of the two talk-right lists, and both come before the 114 that sends
  // the changed state.
  EXPECT_EQ(link_.Commands(), (std::vector<int>{321, 321, 114})) << "both lists' rights cancelled, the state sent";
  EXPECT_NE(std::find(window_.calls.begin(), window_.calls.end(), "participant panel"), window_.calls.end());
  EXPECT_TRUE(room_.leaves.empty());
}

TEST_F(ParticipantLeaveTest, TheInterpreterEditionsHandWebSharingOn) {
  TheSettings().SetSiteCode(63);
  // Together with site 63 this selects the interpreter rules for web sharing; the option below is
  // needed too, as without it sharing stays with the user who left.
  TheSettings().OriginalSiteCode = 129;
  TheServerOptions().C[29] = 1;  // web sharing may be granted
  room_.Add("ivy", "Interpreter");
  TheRoomState().SetWebSharingHolder("ivy");
  room_.OnParticipantLeft(7, "ivy");
  EXPECT_EQ(TheRoomState().GetWebSharingHolder(), "me") << "the interpreter left and no lecturer is present";
  EXPECT_EQ(link_.Commands(), std::vector<int>{114});

  // The first leave took ivy off the list, so she has to be added again to count as an interpreter
  // who is present.
  room_.Add("ivy", "Interpreter");
  TheRoomState().SetWebSharingHolder("ann");
  room_.lecturerPresent = true;
  room_.OnParticipantLeft(7, "ann");
  EXPECT_EQ(TheRoomState().GetWebSharingHolder(), "") << "a student held it while an interpreter is present";
  // The list still holds the first leave's 114, as sent commands add up over the test. Clearing
  // the holder to an empty id adds none.
  EXPECT_EQ(link_.Commands(), std::vector<int>{114}) << "nobody: nothing sent";
}

}  // namespace
