/*
 * Tests the shared state of a conference room: its text form on the wire, who holds which right,
 * and the screen layouts. The wire tests build bodies with Wire, parse them and read the state
 * back through getters or Serialize. The rights tests set up a room, a fake controller and a set
 * of rule options, then ask one question per case. Settings, server options and the talk-right
 * list are shared by the whole program, so tests that change them scope, clear or reset them.
 */
#include "ConferenceRoomState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ServerOptions.h"
#include "SessionLists.h"
#include "SessionTestSupport.h"

namespace {

using session_test::FakeController;
using session_test::Length;
using session_test::SettingsScope;

// A room state whose server options the test sets.
class TestRoomState : public RoomState {
 public:
  RuleOptions options;

 protected:
  // Takes the place of reading the server's options. Because it returns the current member, a test
  // can change an option between two calls on the same state.
  RuleOptions ReadRuleOptions() const override { return options; }
};

// Builds a body of eight fields, each closed by \x01, with the sub-list closed by \x02. The
// literals are split after each \x01 because a hex escape takes in all hex digits that follow: in
// "\x01appctl" the a would become part of the escape.
std::string Wire(const std::string& room, const std::string& subList, bool withSubList = true) {
  std::string body = room + "\x01" "pres\x01" "appctl\x01" "ctl\x01" "web\x01" "101\x01" "9\x01" "appshare\x01";
  if (withSubList) body += subList + "\x02";
  return body;
}

// Eleven items, each closed by a bar: main speaker, the two screen users, screen mode, media
// option, document auto size, slot, slot user, board colour, slot memory and discussion flag. The
// slot memory is itself a list of layout, slot and user, so here kim has slot 2 and lee slot 3,
// both in layout 9.
const std::string kFullSubList = "speaker|s1|s2|full|on|off|4|slotuser|255|9^2^kim^9^3^lee^|1|";

// Without a sub-list nobody is named for speaking or for the screens, so the presenter from the
// second field fills all three places.
TEST(RoomStateWire, EightFieldsMakeThePresenterSpeakAndShowOnBothScreens) {
  SettingsScope scope;
  TestRoomState state;
  const std::string body = Wire("77", "", false);
  ASSERT_TRUE(state.Parse(body.data(), Length(body)));
  EXPECT_EQ(state.GetRoomNumber(), 77);
  EXPECT_EQ(state.GetStoredPresenter(), "pres");
  EXPECT_EQ(state.GetDesktopControlHolder(), "appctl");
  EXPECT_EQ(state.GetControlHolder(), "ctl");
  EXPECT_EQ(state.GetWebSharingHolder(), "web");
  EXPECT_EQ(state.GetConferenceMode(), 101);
  EXPECT_EQ(state.GetScreenLayout(), 9);
  EXPECT_EQ(state.GetAppSharingHolder(), "appshare");
  EXPECT_EQ(state.GetMainSpeaker(), "pres");
  EXPECT_EQ(state.GetScreen1User(), "pres");
  EXPECT_EQ(state.GetScreen2User(), "pres");
  EXPECT_EQ(state.GetScreenMode(), "normal");
}

TEST(RoomStateWire, TooFewFieldsLeaveTheStateUnchanged) {
  SettingsScope scope;
  TestRoomState state;
  // Gives the state recognisable values, so that a refused parse which had already written
  // something would show.
  state.InitNewRoom(5, "kim", 100, 2);
  const std::string seven = "1\x01" "a\x01" "b\x01" "c\x01" "d\x01" "100\x01" "3\x01";
  EXPECT_FALSE(state.Parse(seven.data(), Length(seven)));
  EXPECT_EQ(state.GetRoomNumber(), 5);
  EXPECT_EQ(state.GetStoredPresenter(), "kim");
  // Without the room-number field seven fields are enough.
  EXPECT_TRUE(state.ParseForRoom(66, seven.data(), Length(seven)));
  EXPECT_EQ(state.GetRoomNumber(), 66);
  EXPECT_EQ(state.GetStoredPresenter(), "1");
  EXPECT_EQ(state.GetScreenLayout(), 100);
}

// Each case parses a full body first and a shorter sub-list afterwards, so an item that is kept
// can be told from one that is overwritten. Fewer than six items are not used at all; from six on,
// the items that are there replace the old ones and the rest keep their values. The screens are
// the exception: with five items they still fall back to the presenter and the mode to normal.
TEST(RoomStateWire, SubListItemsAreTakenByCount) {
  SettingsScope scope;
  // Sub-list, then what the state holds afterwards; a full parse came first.
  const struct {
    const char* name;
    std::string subList;
    std::function<void(const TestRoomState&)> check;
  } cases[] = {
      {"five items change no sub-item", "a|b|c|normal|off|",
       [](const TestRoomState& s) {
         EXPECT_EQ(s.GetMainSpeaker(), "speaker");
         EXPECT_EQ(s.GetMediaOption(), "on");
         EXPECT_EQ(s.GetScreen1User(), "pres");  // the screens still become the presenter
         EXPECT_EQ(s.GetScreen2User(), "pres");
         EXPECT_EQ(s.GetScreenMode(), "normal");
         EXPECT_EQ(s.GetAssignedSlot(), 4);
         EXPECT_EQ(s.GetSlotMemory().size(), 2u);
       }},
      {"six items take the first six", "m|x|y|full|off|on|",
       [](const TestRoomState& s) {
         EXPECT_EQ(s.GetMainSpeaker(), "m");
         EXPECT_EQ(s.GetScreen1User(), "x");
         EXPECT_EQ(s.GetScreen2User(), "y");
         EXPECT_EQ(s.GetScreenMode(), "full");
         EXPECT_EQ(s.GetMediaOption(), "off");
         EXPECT_EQ(s.GetDocAutoSize(), "on");
         EXPECT_EQ(s.GetAssignedSlot(), 4);  // items missing from the end keep the older values
       }},
      {"eight items take the slot", "m|x|y|full|off|on|6|su|",
       [](const TestRoomState& s) {
         EXPECT_EQ(s.GetAssignedSlot(), 6);
         EXPECT_EQ(s.GetAssignedSlotUser(), "su");
         EXPECT_EQ(s.GetBoardColour(), "255");
       }},
      {"text after the last bar is no item", "m|x|y|full|off|on|6|su|0",
       [](const TestRoomState& s) { EXPECT_EQ(s.GetBoardColour(), "255"); }},
      {"a slot memory of five items empties it", "m|x|y|full|off|on|6|su|0|9^2^kim^9^3|0|",
       [](const TestRoomState& s) {
         EXPECT_TRUE(s.GetSlotMemory().empty());
         EXPECT_EQ(s.GetDiscussionFlag(), 0);
       }},
      {"a slot memory of two items empties it", "m|x|y|full|off|on|6|su|0|9^2^|1|",
       [](const TestRoomState& s) { EXPECT_TRUE(s.GetSlotMemory().empty()); }},
  };
  for (const auto& c : cases) {
    // A new state for each case keeps the results independent of the order of the table.
    TestRoomState state;
    state.options.slotMemory = true;
    const std::string full = Wire("77", kFullSubList);
    ASSERT_TRUE(state.Parse(full.data(), Length(full)));
    const std::string body = Wire("77", c.subList);
    ASSERT_TRUE(state.Parse(body.data(), Length(body))) << c.name;
    SCOPED_TRACE(c.name);
    c.check(state);
  }
}

TEST(RoomStateWire, SlotMemoryIsReadOnlyWhileItsOptionIsOn) {
  SettingsScope scope;
  TestRoomState state;
  state.options.slotMemory = true;
  const std::string body = Wire("77", kFullSubList);
  state.Parse(body.data(), Length(body));
  ASSERT_EQ(state.GetSlotMemory().size(), 2u);
  EXPECT_EQ(state.GetSlotMemory()[1].layout, 9);
  EXPECT_EQ(state.GetSlotMemory()[1].slot, 3);
  EXPECT_STREQ(state.GetSlotMemory()[1].userId, "lee");

  // With the option off the new memory is passed over, neither stored nor used to clear the old
  // one, so both earlier entries remain.
  state.options.slotMemory = false;
  const std::string other = Wire("77", "m|x|y|full|off|on|6|su|0|1^1^x^|0|");
  state.Parse(other.data(), Length(other));
  EXPECT_EQ(state.GetSlotMemory().size(), 2u);  // unchanged
}

TEST(RoomStateWire, ParseThenSerializeGivesTheSameBytes) {
  SettingsScope scope;
  TestRoomState state;
  state.options.slotMemory = true;
  const std::string body = Wire("77", kFullSubList);
  ASSERT_TRUE(state.Parse(body.data(), Length(body)));
  char out[1024];
  const int length = state.Serialize(77, out, sizeof out);
  ASSERT_GT(length, 0);
  // The returned length is the exact number of body bytes, so the text is built from it and not
  // from a terminator.
  EXPECT_EQ(std::string(out, static_cast<size_t>(length)), body);

  // With the option off the slot memory travels empty.
  state.options.slotMemory = false;
  // The item stays as an empty place between two bars, so the discussion flag is still the
  // eleventh item for a reader that counts.
  const int shorter = state.Serialize(77, out, sizeof out);
  EXPECT_EQ(std::string(out, static_cast<size_t>(shorter)), Wire("77", "speaker|s1|s2|full|on|off|4|slotuser|255||1|"));
}

TEST(RoomStateWire, SerializeRefusesNoRoomAnotherRoomAndAnOverlongForm) {
  SettingsScope scope;
  TestRoomState state;
  state.options.slotMemory = true;
  char out[38400];
  EXPECT_EQ(state.Serialize(0, out, sizeof out), -1);  // room 0
  // The state now holds room 12, so asking for 13 must fail although the buffer is large enough.
  state.InitNewRoom(12, "kim", 100, 9);
  EXPECT_EQ(state.Serialize(13, out, sizeof out), -1);
  ASSERT_GT(state.Serialize(12, out, sizeof out), 0);

  // A slot memory longer than the body: refused, nothing written past it.
  const std::string longId(51, 'u');
  // Each id is different, because a repeated user in the same layout would only update his entry.
  // An entry is 55 bytes for a three-digit slot: "9^", the slot and "^", and an id of 48
  // characters and "^". With 53 for two digits and 51 for one, the memory alone takes 700 * 55 +
  // 90 * 53 + 10 * 51 = 43780 bytes, more than the 38400 offered.
  for (int slot = 0; slot < 800; ++slot) {
    ASSERT_TRUE(state.SetUserSlot((longId.substr(0, 45) + std::to_string(slot)).c_str(), slot));
  }
  // The buffer is 16 bytes longer than the size passed to Serialize, and the fill letter right
  // after the limit shows whether anything was written beyond it.
  char small[38400 + 16];
  std::memset(small, 'z', sizeof small);
  EXPECT_EQ(state.Serialize(12, small, 38400), -1);
  EXPECT_EQ(small[38400], 'z');
}

TEST(RoomStateWire, ResetAndNewRoom) {
  SettingsScope scope("me");
  // Set before the state is built, because the first check reads the value the state starts with.
  TheSettings().docautosize = 0;
  TestRoomState state;
  EXPECT_EQ(state.GetDocAutoSize(), "off");
  state.InitNewRoom(12, "kim", 100, 9);
  EXPECT_EQ(state.GetRoomNumber(), 12);
  // A new room gives the presenter all six holder roles. The screen users are not among them and
  // stay empty, unlike after parsing a body without a sub-list.
  for (const std::string& holder : {state.GetStoredPresenter(), state.GetDesktopControlHolder(), state.GetControlHolder(),
                                    state.GetAppSharingHolder(), state.GetMainSpeaker(), state.GetWebSharingHolder()}) {
    EXPECT_EQ(holder, "kim");
  }
  EXPECT_EQ(state.GetScreen1User(), "");
  EXPECT_EQ(state.GetScreenMode(), "normal");
  EXPECT_EQ(state.GetMediaOption(), "off");
  EXPECT_EQ(state.GetBoardColour(), "16777215");
  EXPECT_EQ(state.GetConferenceMode(), 100);
  // After Reset the room number is 0, which stands for no room, and the mode is -1, which differs
  // from the 100 of the new room.
  state.Reset();
  EXPECT_EQ(state.GetRoomNumber(), 0);
  EXPECT_EQ(state.GetConferenceMode(), -1);
  EXPECT_EQ(state.GetStoredPresenter(), "");
}

TEST(RoomStateWire, InterpretedEditionsGiveTheWebToTheInterpreter) {
  // Edition, my role number, interpreters other than me, expected web holder.
  const struct {
    int edition;
    int role;
    int otherInterpreters;
    const char* webHolder;
  } cases[] = {
      {128, 6, 1, "me"},   // I interpret
      {129, 1, 0, "me"},   // a lecturer without interpreters
      {128, 1, 1, ""},     // a lecturer beside an interpreter
      {129, 0, 0, ""},     // a student
      {-1, 0, 0, "kim"},   // other editions: the presenter
  };
  for (const auto& c : cases) {
    SettingsScope scope("me", 50, c.edition);
    TheSettings().UserType = c.role;
    // Created inside the settings scope, so it is gone before the settings change for the next
    // case.
    FakeController controller;
    controller.otherInterpreters = c.otherInterpreters;
    TestRoomState state;
    state.InitNewRoom(3, "kim", 100, 1);
    EXPECT_EQ(state.GetWebSharingHolder(), c.webHolder) << c.edition << " role " << c.role;
  }
}

TEST(RoomStateRights, HoldersInOtherLetterCaseKeepTheirRights) {
  SettingsScope scope;
  TestRoomState state;
  const std::string body = Wire("77", kFullSubList);
  state.Parse(body.data(), Length(body));
  EXPECT_TRUE(state.HasPresenterRight("PRES"));
  EXPECT_TRUE(state.IsAppControlHolder("AppCtl"));
  EXPECT_TRUE(state.IsWebSharingHolder("WEB"));
  EXPECT_TRUE(state.IsMainSpeaker("Speaker"));
  EXPECT_TRUE(state.IsAppSharingHolder("APPSHARE"));
  EXPECT_TRUE(state.IsScreen1User("S1"));
  EXPECT_TRUE(state.IsScreen2User("s2"));
  // s2 holds only the second screen; the check shows that the two screens are compared separately.
  EXPECT_FALSE(state.IsScreen1User("s2"));
  EXPECT_TRUE(state.IsFullScreen());
  EXPECT_TRUE(state.IsMediaOptionOn());
  EXPECT_FALSE(state.IsDocAutoSizeOn());

  // Nobody holds an empty holder text, and no room means no rights.
  state.SetWebSharingHolder("");
  EXPECT_FALSE(state.IsWebSharingHolder(""));
  state.Reset();
  EXPECT_FALSE(state.HasPresenterRight("pres"));
  EXPECT_FALSE(state.IsMainSpeaker("speaker"));
}

TEST(RoomStateRights, PresenterRule) {
  // The defaults describe a plain edition without special rules where pat, who is not the
  // presenter, asks. Each case names just what differs, and the designators must follow the order
  // of the members.
  struct Case {
    const char* name;
    int siteCode = 50;
    int edition = -1;
    int presenterRule = 0;
    bool freePresenting = false;
    // A function that does nothing, and not an empty std::function, because the loop calls it for
    // every case and calling an empty one throws.
    std::function<void(FakeController&)> setUp = [](FakeController&) {};
    const char* asked = "pat";
    bool expected = false;
  };
  // Rule 1 gives the right to one person: the presenter while a lecturer is present or the user is
  // one, and otherwise the head of the talk queue. Rule 2 and free presenting open it to others
  // but stop in edition 136 and in shared-screen rooms. Sites 88 and 94 look at the rank of the
  // user himself, not of the id asked about, and 94 ignores free presenting.
  const Case cases[] = {
      {.name = "the presenter", .asked = "PRES", .expected = true},
      {.name = "anybody else", .expected = false},
      {.name = "edition 128 gives everybody the right", .edition = 128, .expected = true},
      {.name = "edition 129 too", .edition = 129, .expected = true},
      {.name = "135 policy: on the talk-right list", .edition = 135,
       .setUp = [](FakeController& c) { c.roomPolicySite = true; TheTalkRightList().Add("PAT"); }, .expected = true},
      {.name = "135 policy: the presenter off the list", .edition = 135,
       .setUp = [](FakeController& c) { c.roomPolicySite = true; }, .asked = "pres", .expected = false},
      {.name = "135 outside policy: the presenter", .edition = 135, .asked = "pres", .expected = true},
      {.name = "rule 1: a guest never", .presenterRule = 1,
       .setUp = [](FakeController& c) { c.guests = {"pres"}; }, .asked = "pres", .expected = false},
      {.name = "rule 1: lecturer present, presenter alone", .presenterRule = 1,
       .setUp = [](FakeController& c) { c.lecturerPresent = true; c.queueHead = "pat"; }, .asked = "pres", .expected = true},
      {.name = "rule 1: lecturer present, queue head has none", .presenterRule = 1,
       .setUp = [](FakeController& c) { c.lecturerPresent = true; c.queueHead = "pat"; }, .expected = false},
      {.name = "rule 1: I am lecturer, presenter alone", .presenterRule = 1,
       .setUp = [](FakeController& c) { c.lecturers = {"me"}; c.queueHead = "pat"; }, .expected = false},
      {.name = "rule 1: no lecturer, the queue head", .presenterRule = 1,
       .setUp = [](FakeController& c) { c.queueHead = "PAT"; }, .expected = true},
      {.name = "rule 1: no lecturer, the presenter is not the head", .presenterRule = 1,
       .setUp = [](FakeController& c) { c.queueHead = "pat"; }, .asked = "pres", .expected = false},
      {.name = "rule 2: a student", .presenterRule = 2, .expected = true},
      {.name = "rule 2: a monitor", .presenterRule = 2,
       .setUp = [](FakeController& c) { c.monitors = {"pat"}; }, .expected = false},
      {.name = "rule 2: a supporter", .presenterRule = 2,
       .setUp = [](FakeController& c) { c.supporters = {"pat"}; }, .expected = false},
      {.name = "rule 2 does not hold in 136", .edition = 136, .presenterRule = 2, .expected = false},
      {.name = "rule 2 does not hold in a shared-screen room", .presenterRule = 2,
       .setUp = [](FakeController& c) { c.sharedScreenRoom = true; }, .expected = false},
      {.name = "88: my own rank Lecturer2", .siteCode = 88,
       .setUp = [](FakeController& c) { c.lecturers2 = {"me"}; }, .expected = true},
      {.name = "88: my own rank Lecturer3", .siteCode = 88,
       .setUp = [](FakeController& c) { c.lecturers3 = {"me"}; }, .expected = true},
      {.name = "88: the asked id's rank does not count", .siteCode = 88,
       .setUp = [](FakeController& c) { c.lecturers2 = {"pat"}; }, .expected = false},
      {.name = "94: I am a supporter", .siteCode = 94,
       .setUp = [](FakeController& c) { c.supporters = {"me"}; }, .expected = true},
      {.name = "94: I am none", .siteCode = 94, .freePresenting = true, .expected = false},
      {.name = "free presenting", .freePresenting = true, .expected = true},
      {.name = "free presenting, not for a lecturer me", .freePresenting = true,
       .setUp = [](FakeController& c) { c.lecturers = {"me"}; }, .expected = false},
      {.name = "free presenting, not in a shared-screen room", .freePresenting = true,
       .setUp = [](FakeController& c) { c.sharedScreenRoom = true; }, .expected = false},
      {.name = "free presenting, not in 136", .edition = 136, .freePresenting = true, .expected = false},
  };
  for (const Case& c : cases) {
    SettingsScope scope("me", c.siteCode, c.edition);
    FakeController controller;
    // The list is shared by the whole program and one case adds PAT to it, so it is emptied before
    // the case's own setup, which may fill it again.
    TheTalkRightList().RemoveAll();
    c.setUp(controller);
    TestRoomState state;
    state.options.presenterRule = c.presenterRule;
    state.options.freePresenting = c.freePresenting;
    state.InitNewRoom(40, "pres", 100, 1);
    EXPECT_EQ(state.HasPresenterRight(c.asked), c.expected) << c.name;
  }
  // Also emptied after the last case, so that no entry reaches other tests.
  TheTalkRightList().RemoveAll();
}

// The stored presenter stays pres throughout. Only the answer changes: under rule 1 it is the head
// of the queue, until a lecturer is present and the stored presenter counts again.
TEST(RoomStateRights, PresenterIdFollowsTheTalkQueueUnderRuleOne) {
  SettingsScope scope("me");
  FakeController controller;
  controller.queueHead = "first";
  TestRoomState state;
  state.InitNewRoom(40, "pres", 100, 1);
  EXPECT_EQ(state.GetPresenterId(), "pres");
  state.options.presenterRule = 1;
  EXPECT_EQ(state.GetPresenterId(), "first");
  controller.lecturerPresent = true;
  EXPECT_EQ(state.GetPresenterId(), "pres");
}

TEST(RoomStateRights, ControlRule) {
  struct Case {
    const char* name;
    int siteCode = 50;
    std::function<void(FakeController&)> setUp = [](FakeController&) {};
    const char* asked = "pat";
    bool noRoom = false;
    bool expected = false;
  };
  // Site 45 grants control even without a room, while elsewhere a missing room refuses it. In a
  // shared-screen room only the control holder passes, not the presenter. Outside room policy an
  // ordinary edition lets pat through, and within it a student is refused.
  const Case cases[] = {
      {.name = "45 always", .siteCode = 45, .noRoom = true, .expected = true},
      {.name = "46 always", .siteCode = 46, .expected = true},
      {.name = "no room", .noRoom = true, .expected = false},
      {.name = "a monitor", .setUp = [](FakeController& c) { c.monitors = {"pat"}; }, .expected = false},
      {.name = "shared screen: the control holder", .setUp = [](FakeController& c) { c.sharedScreenRoom = true; },
       .asked = "CTL", .expected = true},
      {.name = "shared screen: the presenter", .setUp = [](FakeController& c) { c.sharedScreenRoom = true; },
       .asked = "pres", .expected = false},
      {.name = "66: a supporter", .siteCode = 66, .setUp = [](FakeController& c) { c.supporters = {"pat"}; },
       .expected = false},
      {.name = "66: a lecturer", .siteCode = 66, .setUp = [](FakeController& c) { c.lecturers = {"pat"}; }, .expected = true},
      {.name = "66: the presenter", .siteCode = 66, .asked = "pres", .expected = true},
      {.name = "66: a student", .siteCode = 66, .expected = false},
      {.name = "other edition outside policy", .expected = true},
      {.name = "other edition in policy: a student", .setUp = [](FakeController& c) { c.roomPolicySite = true; },
       .expected = false},
      {.name = "78: a guest", .siteCode = 78, .setUp = [](FakeController& c) { c.guests = {"pat"}; }, .expected = false},
      {.name = "86: a lecturer", .siteCode = 86, .setUp = [](FakeController& c) { c.lecturers = {"pat"}; }, .expected = true},
      {.name = "92: the presenter", .siteCode = 92, .asked = "Pres", .expected = true},
  };
  for (const Case& c : cases) {
    SettingsScope scope("me", c.siteCode);
    FakeController controller;
    c.setUp(controller);
    TestRoomState state;
    if (!c.noRoom) {
      state.InitNewRoom(40, "pres", 100, 1);
      // InitNewRoom makes the presenter the control holder as well. A separate holder is needed,
      // or the two shared-screen cases could not tell one from the other.
      state.SetControlHolder("ctl");
    }
    EXPECT_EQ(state.HasControlRight(c.asked), c.expected) << c.name;
  }
}

// Edition 59 accepts the administrators, the presenter and the holder, while 50 accepts the holder
// alone. The administrator sits in the second place of the list, so a check of the first place
// only would fail.
TEST(RoomStateRights, AppSharingAdministratorsInEdition59) {
  const struct {
    int siteCode;
    const char* asked;
    bool expected;
  } cases[] = {
      {59, "ADMIN2", true}, {59, "pres", true}, {59, "holder", true}, {59, "pat", false},
      {50, "admin2", false}, {50, "pres", false}, {50, "HOLDER", true},
  };
  for (const auto& c : cases) {
    SettingsScope scope("me", c.siteCode);
    TestRoomState state;
    state.options.administratorIds[1] = "admin2";
    state.InitNewRoom(40, "pres", 100, 1);
    // Has to follow InitNewRoom, which gives app sharing to the presenter; otherwise the refusal
    // of pres in edition 50 could not be tested.
    state.SetAppSharingHolder("holder");
    EXPECT_EQ(state.IsAppSharingHolder(c.asked), c.expected) << c.siteCode << " " << c.asked;
  }
}

TEST(RoomStateLayout, VideoCountPerLayout) {
  const struct {
    int layout;
    // Several layouts share a pane count, such as 10 and 20 with 22 panes, so a count doesn't lead
    // back to one layout. Numbers without a layout, here 0 and 22, give 0.
    int panes;
  } cases[] = {{0, 0},   {1, 2},   {4, 2},   {2, 4},   {5, 4},   {3, 7},   {15, 7},  {6, 8},   {7, 13},
               {8, 5},   {17, 5},  {9, 10},  {13, 10}, {10, 22}, {20, 22}, {11, 17}, {12, 20}, {14, 6},
               {16, 9},  {18, 3},  {19, 42}, {21, 41}, {22, 0}};
  for (const auto& c : cases) EXPECT_EQ(RoomState::VideoCountOfLayout(c.layout), c.panes) << c.layout;
}

TEST(RoomStateLayout, MultiVideoMode) {
  const struct {
    int launchMode;
    int edition;
    int layout;
    // In launch mode 0 the layout decides: 1, 3, 8 and 10 count as multi-video, 4 and 11 don't.
    // Layout 1 no longer counts when edition 135 runs in mode 2, so mode and edition come into it
    // as well.
    bool expected;
  } cases[] = {
      {1, -1, 7, true}, {2, -1, 7, true}, {2, 135, 1, false},
      {0, -1, 1, true}, {0, -1, 3, true}, {0, -1, 4, false}, {0, -1, 8, true}, {0, -1, 10, true}, {0, -1, 11, false},
      {0, 135, 2, true},
  };
  for (const auto& c : cases) {
    SettingsScope scope("me", 50, c.edition);
    TheSettings().LaunchMode = c.launchMode;
    TestRoomState state;
    state.InitNewRoom(1, "kim", 100, c.layout);
    EXPECT_EQ(state.IsMultiVideoMode(), c.expected) << c.launchMode << "/" << c.edition << "/" << c.layout;
  }
}

// An entry belongs to a user and a layout together. Kim's slot 5 in layout 9 is not found after
// the switch to layout 2, where a second entry is made, and removing the user drops the entries of
// both layouts.
TEST(RoomStateLayout, SlotMemoryPerUserAndLayout) {
  SettingsScope scope;
  TestRoomState state;
  state.InitNewRoom(1, "kim", 100, 9);
  EXPECT_FALSE(state.SetUserSlot("kim", 2));  // option off
  EXPECT_EQ(state.GetUserSlot("kim"), -1);

  state.options.slotMemory = true;
  EXPECT_TRUE(state.SetUserSlot("kim", 2));
  // The other spelling of the name must find the existing entry; a second one would leave it open
  // which slot counts.
  EXPECT_TRUE(state.SetUserSlot("KIM", 5));  // same user and layout: updated
  EXPECT_EQ(state.GetSlotMemory().size(), 1u);
  EXPECT_EQ(state.GetUserSlot("Kim"), 5);
  state.SetScreenLayout(2);
  EXPECT_EQ(state.GetUserSlot("kim"), -1);
  EXPECT_TRUE(state.SetUserSlot("kim", 1));
  EXPECT_EQ(state.GetSlotMemory().size(), 2u);
  state.RemoveUserSlots("KIM");
  EXPECT_TRUE(state.GetSlotMemory().empty());

  state.SetSlotAssignment(3, "lee");
  EXPECT_EQ(state.GetAssignedSlot(), 3);
  EXPECT_EQ(state.GetAssignedSlotUser(), "lee");
}

TEST(RoomStateRights, RulesReadTheServerOptions) {
  SettingsScope scope("me", 59);
  ServerOptions& options = TheServerOptions();
  // The plain class and not the test one, so the options are really read from the server options.
  // Each change below takes effect on the next question, without a new room.
  RoomState state;
  state.InitNewRoom(40, "pres", 100, 1);
  EXPECT_FALSE(state.HasPresenterRight("pat"));
  EXPECT_FALSE(state.SetUserSlot("pat", 1));

  options.SetNamedOption(server_options::Named::FreePresenting, 1);
  EXPECT_TRUE(state.HasPresenterRight("pat"));
  // Switched off again before the next option is tried, so that the right can come from the
  // presenter rule alone.
  options.SetNamedOption(server_options::Named::FreePresenting, 0);
  options.SetNamedOption(server_options::Named::PresenterRule, 2);
  EXPECT_TRUE(state.HasPresenterRight("pat"));
  options.SetNamedOption(server_options::Named::PresenterRule, 0);
  const server_options::Placement& administrators = server_options::PlacementOf(server_options::Named::AdministratorIds);
  // The place of the option is looked up, not assumed, and the write below is valid only if it
  // lies in the text list A.
  ASSERT_EQ(administrators.list, 'A');
  // The ids are separated by ^. The last of the three is the one asked for, in capitals, which
  // covers both the splitting and the letter case.
  options.AText[administrators.item] = "root^admin^boss";
  EXPECT_TRUE(state.IsAppSharingHolder("BOSS"));
  options.E[28] = 1;  // slot memory
  EXPECT_TRUE(state.SetUserSlot("pat", 1));
  // Puts the shared options back for other tests, and the check after it shows that the
  // administrator right ends with the option.
  options.Reset();
  EXPECT_FALSE(state.IsAppSharingHolder("boss"));
}

TEST(RoomStateLayout, TheCurrentRoomStateIsTheInstalledService) {
  // Compares addresses: both access functions must lead to the same object, one of them through
  // its CRoomState base.
  EXPECT_EQ(GetCurrentRoomState(), static_cast<CRoomState*>(&TheRoomState()));
}

}  // namespace
