// The room load's early leave and the participants that enter and leave a
// loaded room.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ConferenceController.h"
#include "PushRoadSupport.h"
#include "SessionTestSupport.h"
#include "UserMessageServices.h"
#include "plat/testdriver.h"

namespace {

using session_test::Record;

// Drives the controller through room loading, participants entering and leaving, the talk-right
// lists and the seat check, with a scripted link in place of the server. A pushed entry makes the
// controller send command 176; the link answers with a record built here, the controller lists the
// user, and Panes notes the pane call. LoadedController records leaves and can report whether the
// conference lock was released. Tests read link_.Commands() to prove that a refused or repeated
// entry sent nothing.
std::string ParticipantBytes(const std::string& id, const std::string& role) {
  return Record({id, "N", id, "N", "Y", "N", "N", "N", "", "", role, "", "0", "", "", "0", "t"});
}

class LoadedController : public session_test::LeaveRecording<session_test::FakeController> {
 public:
  LoadedController(CWnd* parent) {
    CreateHidden(parent);
    m_relayJoined = 1;
  }
  // Done in this destructor so that the overrides of this class still apply while the window goes;
  // in a base destructor they no longer would.
  ~LoadedController() override { DestroyWindow(); }
  bool HasRoomWindow() const override { return inRoom; }
  // Whether another thread could take the conference lock now.
  bool LockFree() {
    bool free = false;
    // The attempt is made on a second thread because a lock that its holder may enter again would
    // look free from this one. The join comes before free is read, so the two threads do not race
    // on it.
    std::thread other([&] {
      free = m_conferenceLock.TryLock();
      if (free) m_conferenceLock.Unlock();
    });
    other.join();
    return free;
  }
  bool inRoom = true;
};

class Panes : public UserMessageServices {
 public:
  Panes() { SetUserMessageServices(this); }
  ~Panes() override { SetUserMessageServices(nullptr); }
  void RoomAddParticipant(const char* id) override { calls.push_back(std::string("add ") + id); }
  // The id is kept exactly as passed, which lets a test see the spelling the controller hands on.
  bool RoomRemoveParticipant(const char* id, bool, bool, bool, bool) override {
    calls.push_back(std::string("remove ") + id);
    return true;
  }
  std::vector<std::string> calls;
};

class RoomLoadTest : public ::testing::Test {
 protected:
  RoomLoadTest() : settings_("me", 52), controller_(&startup_) {
    // Makes 7 the current room; the tests use 8 for another one.
    controller_.roomKey = 7;
    link_.answer = [](int command, const std::string& body) {
      // The requested id is the body up to the first \x01, and the reply echoes it as a Student
      // record. Without a separator find gives npos and the whole body is taken.
      if (command == 176) return push_test::ScriptedLink::Reply{.status = 2, .body = ParticipantBytes(body.substr(0, body.find('\x01')), "Student")};
      return push_test::ScriptedLink::Reply{};
    };
  }
  session_test::SettingsScope settings_;
  // Declared before controller_, whose window has it as parent, and therefore destroyed after it.
  push_test::StartupStandIn startup_;
  LoadedController controller_;
  Panes panes_;
  push_test::ScriptedLink link_;
};

TEST_F(RoomLoadTest, LoadingWithLParamZeroLeavesAtOnce) {
  EXPECT_EQ(controller_.SendMessage(WM_LOAD_ROOM_INFO, 0, 0), 1);
  // SendMessage has already run the handler; the pump delivers what the handler may have posted
  // before the leaves are read.
  plat::test::Pump();
  EXPECT_EQ(controller_.leaves, std::vector<LPARAM>{0});
  EXPECT_TRUE(link_.Sent().empty());
  EXPECT_FALSE(controller_.IsRoomLoaded());
}

TEST_F(RoomLoadTest, PushedEntriesOnlyForTheCurrentRoom) {
  controller_.OnParticipantEntered(8, "ann");
  EXPECT_FALSE(controller_.IsParticipant("ann")) << "another room";
  TheSettings().SetSiteCode(114);
  controller_.OnParticipantEntered(7, "ann");
  EXPECT_FALSE(controller_.IsParticipant("ann")) << "SiteCode 114 admits lecturers only";
  // Both refusals were decided before any request was sent to the server.
  EXPECT_TRUE(link_.Sent().empty());
  controller_.lecturers = {"bob"};
  controller_.OnParticipantEntered(7, "bob");
  EXPECT_TRUE(controller_.IsParticipant("bob"));
  controller_.OnParticipantEntered(7, "BOB");
  // "BOB" matches the listed "bob" regardless of case, so the only request is the one for the
  // first entry.
  EXPECT_EQ(link_.Commands(), std::vector<int>{176}) << "a listed user is not loaded again";
  EXPECT_EQ(panes_.calls, std::vector<std::string>{"add bob"});
  // Checked after refused, admitted and repeated entries alike: none of these paths may keep the
  // lock.
  EXPECT_TRUE(controller_.LockFree());
}

TEST_F(RoomLoadTest, ALeavingParticipantIsRemovedFromTheListsAndPanes) {
  controller_.OnParticipantEntered(7, "ann");
  controller_.AddSpeaker(7, "ann");
  controller_.OnParticipantLeft(8, "ann");
  EXPECT_TRUE(controller_.IsParticipant("ann")) << "another room";
  controller_.OnParticipantLeft(7, "ANN");
  EXPECT_FALSE(controller_.IsParticipant("ann"));
  EXPECT_FALSE(TheTalkRightList().Contains("ann"));
  // The user was found although the case differs, and the pane is told the id as it came in,
  // "ANN".
  EXPECT_EQ(panes_.calls, (std::vector<std::string>{"add ann", "remove ANN"}));
  // Another user's departure must not make the signed-in user leave.
  EXPECT_TRUE(controller_.leaves.empty());
}

TEST_F(RoomLoadTest, SmallestScreenOfTheOthers) {
  int width = 0, height = 0;
  controller_.GetSmallestScreen(width, height);
  // With nobody listed the result is the starting value of 3000 for each side.
  EXPECT_EQ(width, 3000);
  EXPECT_EQ(height, 3000);
  for (const char* id : {"me", "ann", "cy"}) {
    const std::string record = ParticipantBytes(id, "Student");
    controller_.Participants().AddRecord(record.data(), static_cast<int>(record.size()));
  }
  controller_.Participants().SetScreenSize("me", 640, 480);
  controller_.Participants().SetScreenSize("ann", 1920, 1000);
  controller_.Participants().SetScreenSize("cy", 1280, 1080);
  controller_.GetSmallestScreen(width, height);
  // The two sides are minimised separately: the width is cy's and the height ann's, a size that
  // neither has. The 640 by 480 of "me" is left out because only the others count.
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 1000);
}

TEST_F(RoomLoadTest, TalkRightListsAreLoadedByEdition) {
  link_.answer = [](int command, const std::string& body) {
    if (command != 319) return push_test::ScriptedLink::Reply{};
    // The literal is split because a hex escape takes every hex digit that follows: in one piece,
    // \x02 would swallow the b of "bob".
    return push_test::ScriptedLink::Reply{.status = 2, .body = body.rfind("5007", 0) == 0 ? "cy\x02" : "ann\x02" "bob\x02"};
  };
  // A stale entry, which the load must clear even though site code 52 does not fetch this second
  // list.
  TheSecondTalkRightList().Add("old");
  controller_.LoadTalkRightLists(7);  // SiteCode 52
  EXPECT_EQ(TheTalkRightList().GetCount(), 2);
  EXPECT_EQ(TheSecondTalkRightList().GetCount(), 0);
  TheSettings().SetSiteCode(66);
  controller_.LoadTalkRightLists(7);
  EXPECT_EQ(TheTalkRightList().GetCount(), 0) << "SiteCode 66 loads nothing";
  // One request over both loads: the second list and everything under site code 66 are emptied
  // without asking.
  EXPECT_EQ(link_.Commands(), std::vector<int>{319});
}

// The role seat table: my role, the others present, the seats.
TEST(RoleSeats, RefusalsByEditionAndRole) {
  struct Case {
    int site;
    int launchMode;
    const char* myRole;
    std::vector<std::string> others;  // roles of the other participants
    int seats;
    int reserved;
    const char* refused;  // null: admitted
  };
  const char* elearning = "E-learning room is full, you can not enter as student";
  const char* tryLater = "This room is full. Please try again later";
  const char* supporter = "Supporter is already in this room. You can not enter this room as a supporter";
  const char* guest = "E-learning room is full, you can not enter as guest";
  const char* monitor = "Monitor is already in this room. You can not enter this room as a supporter";
  // Neighbouring rows mark each limit from both sides. For site 109 with 4 seats, me and three
  // students make 4 and are refused, while me and two make 3 and are admitted. For site 75 a
  // second monitor gets in and a third does not.
  const Case cases[] = {
      {63, 1, "Student", {"Student", "Student"}, 4, 0, elearning},   // me + 2 students >= 4 - 1
      {63, 1, "Student", {"Student"}, 4, 0, nullptr},
      {63, 0, "Student", {"Student", "Student", "Student"}, 4, 0, nullptr},  // outside learning mode
      {75, 0, "Student", {"Student", "Student"}, 4, 0, elearning},
      {90, 1, "Student", std::vector<std::string>(7, "Student"), 8, 0, "This room is full with maximum participants."},
      {79, 0, "Student", {"Student"}, 4, 0, tryLater},
      {79, 0, "Student", {}, 4, 0, nullptr},
      {109, 0, "Student", {"Student", "Student", "Student"}, 4, 0, tryLater},
      {109, 0, "Student", {"Student", "Student"}, 4, 0, nullptr},
      {63, 0, "Supportor", {"Supportor"}, 9, 0, supporter},
      {63, 0, "Supportor", {"Student"}, 9, 0, nullptr},
      {52, 0, "Supportor", {"Supportor"}, 9, 0, nullptr},
      {79, 0, "Guest", {}, 9, 3, nullptr},
      {79, 0, "Guest", {"Guest"}, 9, 3, guest},  // me and one guest >= 3 - 1
      {75, 0, "Monitor", {"Monitor", "Monitor"}, 9, 0, monitor},
      {75, 0, "Monitor", {"Monitor"}, 9, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.site) + " " + c.myRole + " with " + std::to_string(c.others.size()));
    session_test::SettingsScope settings("me", c.site);
    TheSettings().LaunchMode = c.launchMode;
    // Declared inside the loop so that each row starts with an empty participant list. The setter
    // is there because m_reservedSeats is not reachable from the test.
    class SeatController : public session_test::FakeController {
     public:
      // A fixed number from the row; it does not fall as participants are added.
      int GetFreeSeatCount() override { return seats; }
      void SetReserved(int reserved) { m_reservedSeats = reserved; }
      int seats = 0;
    } controller;
    controller.seats = c.seats;
    controller.SetReserved(c.reserved);
    int n = 0;
    const auto add = [&](const std::string& id, const std::string& role) {
      const std::string record = ParticipantBytes(id, role);
      controller.Participants().AddRecord(record.data(), static_cast<int>(record.size()));
      if (role == "Guest") controller.guests.insert(id);
      // The role text is spelled this way in the rows too; changing it in one place only would
      // leave the supporter set empty.
      if (role == "Supportor") controller.supporters.insert(id);
      if (role == "Monitor") controller.monitors.insert(id);
    };
    add("me", c.myRole);
    for (const std::string& role : c.others) add("u" + std::to_string(n++), role);
    const char* refused = controller.CheckRoleSeats();
    // EXPECT_STREQ takes two null pointers as equal and null against a text as different, so null
    // can stand for admitted.
    EXPECT_STREQ(refused, c.refused);
  }
}

}  // namespace
