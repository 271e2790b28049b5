// The controller's rights of the current room: pushed room states and their
// notices, talk rights and push-to-talk, the rights notice, the lecture-seat
// answer and the head of the talk queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConferenceController.h"
#include "ConferenceRoomState.h"
#include "PushRoadSupport.h"
#include "PushTargets.h"
#include "ServerOptions.h"
#include "SessionLists.h"
#include "SessionTestSupport.h"
#include "UserMessageServices.h"

namespace {

using session_test::Record;

// The wire form of a room state: room, presenter, application control,
// control, web sharing, mode, layout, application sharing, then the sub-list.
std::string State(int room, const std::string& web, const std::string& appSharing, int mode = 0) {
  // The two empty fields after the presenter are application control and control; the layout is
  // fixed at 1. The literals are split after "\x01" because a hex escape swallows following hex
  // digits: "\x01" joined directly to the 1 would be read as a single escape.
  return std::to_string(room) + "\x01" "pat\x01\x01\x01" + web + "\x01" + std::to_string(mode) + "\x01" "1\x01" +
         appSharing + "\x01" "||||||||||16777215|\x02";
}

// Stands in for both the message services and the push targets and writes their calls into one
// list, so a test can check the order across the two interfaces. It registers itself on
// construction and clears both registrations on destruction, so no pointer to it is left behind.
class Seen : public UserMessageServices, public PushTargets {
 public:
  Seen() {
    SetUserMessageServices(this);
    SetPushTargets(this);
  }
  ~Seen() override {
    SetUserMessageServices(nullptr);
    SetPushTargets(nullptr);
  }
  // Keeps the text and the display time; the title and the other numbers are dropped, so a test
  // cannot see them.
  void ShowNotify(const char*, const char* text, int, int, int ms) override {
    calls.push_back(std::string("notice ") + text + " " + std::to_string(ms));
  }
  void RoomHolderChanged(const char* holder, const char* id) override {
    calls.push_back(std::string("holder ") + holder + " " + id);
  }
  void RoomApplyConferenceMode(int mode) override { calls.push_back("mode " + std::to_string(mode)); }
  void StopDeskHost() override { calls.push_back("stop desk host"); }
  void RoomTalkRightGranted(const char* id, bool second) override {
    calls.push_back(std::string("granted ") + id + (second ? " second" : ""));
  }
  void RoomTalkRightCancelled(const char* id, bool second) override {
    calls.push_back(std::string("cancelled ") + id + (second ? " second" : ""));
  }
  // Picks out the notices in call order. Searching backwards from position 0 can match at the
  // start only, which makes it a prefix test.
  std::vector<std::string> Notices() const {
    std::vector<std::string> notices;
    for (const std::string& call : calls)
      if (call.rfind("notice ", 0) == 0) notices.push_back(call);
    return notices;
  }
  std::vector<std::string> calls;
};

// Lets a test switch the room window on and off through inRoom without creating a window.
class InRoomController : public session_test::FakeController {
 public:
  bool HasRoomWindow() const override { return inRoom; }
  // Adds a participant as a seventeen-field record. The tests vary the id, the role in the
  // eleventh field and the queue time in the last one; the id also serves as the third field.
  void Add(const std::string& id, const std::string& role, const std::string& queued) {
    const std::string record =
        Record({id, "N", id, "N", "Y", "N", "N", "N", "", "", role, "", "0", "", "", "0", queued});
    Participants().AddRecord(record.data(), static_cast<int>(record.size()));
  }
  bool inRoom = true;
};

class RoomRightsTest : public ::testing::Test {
 protected:
  RoomRightsTest() : settings_("me", 52) {
    // Room key 7 is what makes the states pushed for room 7 count as the current room's. The room
    // state and the talk lists are shared by the whole process, so they are emptied before and
    // after each test.
    controller_.roomKey = 7;
    TheRoomState().Reset();
    TheTalkRightList().RemoveAll();
    TheSecondTalkRightList().RemoveAll();
    TheShareStateList().SetState("", "None");
  }
  ~RoomRightsTest() override {
    TheRoomState().Reset();
    TheTalkRightList().RemoveAll();
    TheSecondTalkRightList().RemoveAll();
  }
  void Push(const std::string& state) { controller_.ApplyRoomState(state.data(), static_cast<int>(state.size())); }

  session_test::SettingsScope settings_;
  push_test::OptionsScope options_;
  InRoomController controller_;
  Seen seen_;
  push_test::ScriptedLink link_;
};

TEST_F(RoomRightsTest, AnotherRoomsStateChangesNothing) {
  // The state names this user for both sharing rights and sets a mode, but carries room 8 while
  // the key is 7. It must be dropped whole: nothing is called and the stored room number stays 0.
  Push(State(8, "me", "me", 3));
  EXPECT_TRUE(seen_.calls.empty());
  EXPECT_EQ(TheRoomState().GetRoomNumber(), 0);
}

TEST_F(RoomRightsTest, LosingAndRegainingWebSharingShowsBothNoticesInOrder) {
  Push(State(7, "me", ""));
  Push(State(7, "bob", ""));
  // The id comes back in capitals and still counts as this user's, so the right is granted again;
  // the holder is stored as it was sent.
  Push(State(7, "ME", ""));
  EXPECT_EQ(seen_.Notices(), (std::vector<std::string>{"notice You have been granted the web sharing right. 5000",
                                                       "notice Your web sharing right has been canceled 5000",
                                                       "notice You have been granted the web sharing right. 5000"}));
  EXPECT_EQ(TheRoomState().GetWebSharingHolder(), "ME");
}

TEST_F(RoomRightsTest, LosingApplicationSharingWhileSharingStopsTheHostAndTellsTheServer) {
  Push(State(7, "", "me"));
  TheShareStateList().SetState("me", "Sharing");
  // Drops what the first push recorded, so that the expected list below holds the effects of
  // losing the right and nothing else.
  seen_.calls.clear();
  Push(State(7, "", "bob"));
  // The new holder is announced first, then the notice is shown, then the desk host is stopped.
  EXPECT_EQ(seen_.calls, (std::vector<std::string>{"holder appSharing bob",
                                                   "notice Your application sharing right has been canceled 5000",
                                                   "stop desk host"}));
  // Because sharing was active when the right went, one command 431 carrying "None" goes to the
  // server, and the local share state ends as well.
  ASSERT_EQ(link_.Commands(), (std::vector<int>{431}));
  EXPECT_NE(link_.Sent()[0].second.find("None"), std::string::npos);
  EXPECT_FALSE(TheShareStateList().IsSharing());
}

TEST_F(RoomRightsTest, ApplicationSharingNoticesAreLeftOutUnderSiteCodes113And114) {
  TheSettings().SetSiteCode(113);
  Push(State(7, "", "me"));
  EXPECT_TRUE(seen_.Notices().empty());
  // Only the notice is left out: the holder changes and the mode are still passed on.
  EXPECT_EQ(seen_.calls, (std::vector<std::string>{"holder presenter pat", "holder appSharing me", "mode 0"}));
}

TEST_F(RoomRightsTest, TalkingRules) {
  // Leaves two talk slots. The lecturer talks without taking one and without a request, so ann and
  // cy can still fill both, and dee is then turned away before anything is sent.
  TheServerOptions().E[4] = 2;
  controller_.lecturers = {"bob"};
  EXPECT_EQ(controller_.SetTalking("bob", 1), 1);
  EXPECT_TRUE(link_.Sent().empty()) << "a lecturer always talks";

  EXPECT_EQ(controller_.SetTalking("ann", 1), 1);
  EXPECT_EQ(controller_.SetTalking("ann", 1), 1) << "already holding it";
  EXPECT_EQ(link_.Commands(), (std::vector<int>{320}));
  EXPECT_EQ(controller_.SetTalking("cy", 1), 1);
  EXPECT_EQ(controller_.SetTalking("dee", 1), 0) << "the talk slots are full";
  EXPECT_EQ(link_.Commands(), (std::vector<int>{320, 320}));

  // Returning the right matches the id without regard to case and sends 321. A second return also
  // answers 1, but has nothing to send and reports no further cancellation.
  EXPECT_EQ(controller_.SetTalking("ANN", 0), 1);
  EXPECT_EQ(controller_.SetTalking("ann", 0), 1) << "nothing to return";
  EXPECT_EQ(link_.Commands(), (std::vector<int>{320, 320, 321}));
  EXPECT_EQ(seen_.calls, (std::vector<std::string>{"granted ann", "granted cy", "cancelled ANN"}));

  // ann's return has freed a slot, so this refusal comes from the server's status 3 and not from
  // the limit. A refused user must not end up in the talk list.
  link_.answer = [](int, const std::string&) { return push_test::ScriptedLink::Reply{.status = 3, .body = {}}; };
  EXPECT_EQ(controller_.SetTalking("dee", 1), 0) << "the server refused";
  EXPECT_FALSE(TheTalkRightList().Contains("dee"));
}

TEST_F(RoomRightsTest, SpeakerListsFollowTheTalkNumber) {
  // Talk number 7, the room key, feeds the first list and 5007 the second. Adding "cy" and then
  // "CY" leaves one entry, and clearing one list does not touch the other.
  controller_.AddSpeaker(5007, "ann");
  controller_.AddSpeaker(7, "cy");
  controller_.AddSpeaker(7, "CY");
  EXPECT_TRUE(TheSecondTalkRightList().Contains("ann"));
  EXPECT_FALSE(TheTalkRightList().Contains("ann"));
  EXPECT_EQ(TheTalkRightList().GetCount(), 1);
  controller_.ClearSpeakers(5007);
  EXPECT_EQ(TheSecondTalkRightList().GetCount(), 0);
  EXPECT_EQ(TheTalkRightList().GetCount(), 1);
  controller_.inRoom = false;
  controller_.AddSpeaker(7, "dee");
  EXPECT_FALSE(TheTalkRightList().Contains("dee")) << "nothing without the room window";
}

TEST_F(RoomRightsTest, RightsNoticeOnlyFromTheLecturerOrPresenter) {
  const int audio[4] = {1, 0, 50, 60};
  // This user is not yet the lecturer, so the answer is 0 and nothing reaches the server.
  EXPECT_EQ(controller_.SendRightsNotice("ann", audio), 0);
  EXPECT_TRUE(link_.Sent().empty());
  controller_.lecturers = {"me"};
  EXPECT_EQ(controller_.SendRightsNotice("ann", audio), 1);
  ASSERT_EQ(link_.Commands(), (std::vector<int>{60}));
  // The four audio numbers travel as one field, with a comma after each of them, the last
  // included.
  EXPECT_NE(link_.Sent()[0].second.find("me\x01" "1,0,50,60,\x02"), std::string::npos);
}

TEST_F(RoomRightsTest, TheQueueHeadIsTheEarliestRegularParticipant) {
  // These three queued before anybody else, but their roles do not count for the queue, so there
  // is no head yet.
  controller_.Add("gus", "Guest", "2026-01-01 08:00:00");
  controller_.Add("sue", "Supportor", "2026-01-01 08:00:01");
  controller_.Add("mo", "Monitor", "2026-01-01 08:00:02");
  std::string head;
  EXPECT_FALSE(controller_.ConferenceController::FindFirstQueuedUser(head));
  controller_.Add("zed", "Student", "2026-01-01 09:00:00");
  controller_.Add("amy", "Lecturer", "2026-01-01 08:30:00");
  // amy was added after zed but queued at 08:30 against 09:00, so the queue time decides and not
  // the order of adding. The qualified call runs the controller's own method even if a derived
  // class overrides it.
  ASSERT_TRUE(controller_.ConferenceController::FindFirstQueuedUser(head));
  EXPECT_EQ(head, "amy");
  EXPECT_TRUE(controller_.ConferenceController::IsFirstQueuedUser("AMY"));
  EXPECT_FALSE(controller_.ConferenceController::IsFirstQueuedUser("zed"));
}

TEST_F(RoomRightsTest, RoomListsAnswerTheRelayAndCameraQuestions) {
  link_.answer = [](int command, const std::string&) {
    if (command == 571) return push_test::ScriptedLink::Reply{.status = 2, .body = "ann\x01" "bob\x02"};
    if (command == 742) return push_test::ScriptedLink::Reply{.status = 2, .body = "cy\x02"};
    return push_test::ScriptedLink::Reply{};
  };
  controller_.LoadRoomLists();
  EXPECT_TRUE(link_.Sent().empty()) << "both options off";
  // With these switches on, the same call fetches both lists: 571 answers who is in the relay list
  // and 742 who is a camera user. The lists stay apart, and ids match without regard to case.
  TheServerOptions().SetNamedOption(server_options::Named::Command571Switch, 1);
  TheServerOptions().C[28] = 1;
  TheSettings().usecamcontrol = 1;
  controller_.LoadRoomLists();
  EXPECT_TRUE(controller_.IsInRelayList("BOB"));
  EXPECT_FALSE(controller_.IsInRelayList("cy"));
  EXPECT_EQ(controller_.IsCameraUser("CY"), 1);
  EXPECT_EQ(controller_.IsCameraUser("ann"), 0);
  TheSettings().usecamcontrol = 0;
}

TEST_F(RoomRightsTest, LectureSeatAnswers) {
  int room = 0;
  std::string text;
  // The answer 0 comes with a text for the user, which is compared letter for letter.
  EXPECT_EQ(controller_.PrepareLectureEntry("ann", "", room, text), 0);
  EXPECT_EQ(text, "Prepparing lecture session. Please wait...");
}

}  // namespace
