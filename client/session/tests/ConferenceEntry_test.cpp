// Room entry of the ConferenceController against the test servers, and its
// tables: exchange arguments and reserved seats, default layouts, camera
// formats and the edition and role predicates.
#include <future>
#include <memory>
#include <vector>

#include "ConferenceController.h"
#include "ConferenceRoomState.h"
#include "EntryModeDialog.h"
#include "FieldList.h"
#include "RoomRecords.h"
#include "RoomWindowService.h"
#include "RoomEntryFixture.h"
#include "SessionTestSupport.h"
#include "SignInFixture.h"

namespace {

using namespace room_entry_test;

TEST_F(ConferenceEntryTest, ANeverSeenUserSignsInAndReachesARoomWindow) {
  OpenSignIn();
  TheSettings().SetSiteCode(57);
  MessageBoxScript boxes;  // no box on the whole road
  ASSERT_EQ(Login(&window_, "visitor", "first-time", "", nullptr, 0, 0), 1);
  ASSERT_EQ(LoadUserDirectory(), 1);
  ASSERT_TRUE(TheRoomList().Load());
  // Taken after sign-in, so windows that were already open appear in both lists and the difference
  // shows only what the entry itself opened.
  const std::vector<HWND> before = TopLevels();

  ASSERT_EQ(controller_.EnterRoom(1, 101), 1);
  ASSERT_EQ(rooms_.windows.size(), 1u);
  EXPECT_TRUE(controller_.HasRoomWindow());
  EXPECT_TRUE(rooms_.windows[0]->IsWindowVisible());
  EXPECT_EQ(controller_.GetRoomWindowHandle(), rooms_.windows[0]->GetSafeHwnd());
  EXPECT_EQ(controller_.GetGroupNumber(), 1);
  EXPECT_EQ(controller_.GetRoomKey(), 101);
  EXPECT_EQ(TheSettings().GroupNo, 1);
  EXPECT_EQ(controller_.GetExchangeArgument(), 1) << "9 seats";
  EXPECT_EQ(TheRoomState().GetScreenLayout(), 16) << "the default layout of 9 seats";
  EXPECT_EQ(TheRoomState().GetConferenceMode(), 100);
  EXPECT_EQ(server_.RequestsFor(127).size(), 1u);
  const std::vector<HWND> after = TopLevels();
  EXPECT_EQ(after.size(), before.size() + 1) << "the room window and no wait box";
  EXPECT_TRUE(LockIsFree());
  // The message may still be waiting when EnterRoom returns, so the test pumps messages until
  // exactly one has arrived.
  EXPECT_TRUE(plat::test::PumpUntil([&] {
    return std::count(controller_.received.begin(), controller_.received.end(), WM_LOAD_ROOM_INFO) == 1;
  })) << "the room window asks for the room information";
}

// Runs each refusal against the same controller and checks that nothing of the attempt remains: no
// window, room key, group number, relay membership, wait box or held lock. What one case left
// behind would spoil the next.
TEST_F(ConferenceEntryTest, RefusalsLeaveNoWindowNoRoomAndAFreeLock) {
  SignIn();
  struct Case {
    const char* name;
    int site;
    int lockKind;  // 2: private, so positions are checked
    std::string positions;  // reply of request 26; empty: the model's
    const char* text;       // the refusal's text, null when silent
    int result;
  };
  // The room has two seats, so position 2 is already out of range. The second case lists somebody
  // else's position only. The last case shows that a result of 1 doesn't by itself mean a window:
  // edition 130 returns 1, silently, and still has no room.
  const Case cases[] = {
      {"position equal to the capacity", 57, 2, BuildFieldList({"me", "2"}), "No available user position for you", 0},
      {"no position of mine", 57, 2, BuildFieldList({"other", "0"}), "No available user position for you", 0},
      {"edition outside the table", 130, 0, BuildFieldList({"me", "0"}), nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TheSettings().SetSiteCode(c.site);
    SetRooms(1, {{101, 2, c.lockKind}});  // two seats
    // Sets the positions reply anew for each case, before the entry that asks for it.
    server_.SetReply(26, kServerStatusSuccess, c.positions);
    const std::vector<HWND> before = TopLevels();
    // A fresh script for each case keeps the box count below at one per refusal, and the silent
    // case runs with no box expected.
    MessageBoxScript boxes;
    if (c.text) boxes.Expect(c.text, IDOK, kTitle);
    EXPECT_EQ(controller_.EnterRoom(1, 101), c.result);
    EXPECT_FALSE(controller_.HasRoomWindow());
    EXPECT_EQ(controller_.GetRoomKey(), 0);
    EXPECT_EQ(controller_.GetGroupNumber(), 0);
    EXPECT_FALSE(controller_.IsRelayJoined());
    EXPECT_TRUE(rooms_.windows.empty());
    EXPECT_EQ(TopLevels(), before) << "no wait box remains";
    EXPECT_TRUE(LockIsFree());
    if (c.text) {
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
    }
  }
}

// The first room stays open for the whole test. The second attempt must return 0 without a message
// box, add no window and give the lock back.
TEST_F(ConferenceEntryTest, ASecondEntryWhileTheWindowExistsIsRefusedSilently) {
  SignIn();
  TheSettings().SetSiteCode(50);
  SetRooms(1, {{101, 9, 0}});
  ASSERT_EQ(controller_.EnterRoom(1, 101), 1);
  MessageBoxScript boxes;  // none
  EXPECT_EQ(controller_.EnterRoom(1, 101), 0);
  EXPECT_EQ(rooms_.windows.size(), 1u);
  EXPECT_EQ(TheSettings().SavedGroupNo, 1);
  EXPECT_TRUE(LockIsFree());
}

TEST_F(ConferenceEntryTest, ExchangeArgumentAndReservedSeatsByEdition) {
  SignIn();
  struct Case {
    int site;
    int capacity;
    int exchange;
    int reserved;
    int freeSeats;
  };
  // The seat count at which the exchange argument turns to 1 depends on the edition: 50 gives 0
  // for 8 seats and 1 for 9, while 58 and 91 give 0 for 7 and 1 for 8. Reserved seats don't reduce
  // the free ones in 75 and 79: 79 reserves 280 and still has all 9 free.
  const Case cases[] = {
      {50, 9, 1, 0, 9},   {50, 8, 0, 0, 8},   {52, 7, 0, 0, 0},   {58, 8, 1, 0, 8},  {58, 7, 0, 0, 7},
      {60, 9, 1, 0, 9},   {62, 8, 1, 0, 8},   {77, 7, 1, 0, 7},   {79, 9, 1, 280, 9}, {80, 7, 1, 0, 7},
      {91, 8, 1, 0, 8},   {91, 7, 0, 0, 7},   {94, 30, 0, 2, 0},  {75, 7, 1, 2, 7},  {120, 7, 1, 0, 7},
      {71, 9, 0, 0, 0},   {67, 4, 1, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "SiteCode " << c.site << ", " << c.capacity << " seats");
    TheSettings().SetSiteCode(c.site);
    // Editions such as 52 take their capacity from this setting and not from the room, so with 0
    // here the 7 seats of the room leave none free.
    TheSettings().MaxUsers = 0;
    SetRooms(1, {{101, c.capacity, 0}});
    ASSERT_EQ(controller_.EnterRoom(1, 101), 1);
    EXPECT_EQ(controller_.GetExchangeArgument(), c.exchange);
    EXPECT_EQ(controller_.GetReservedSeats(), c.reserved);
    EXPECT_EQ(controller_.GetFreeSeatCount(), c.freeSeats);
    // The window has to go before the next round, because an entry is refused while one exists.
    controller_.CloseRoomWindow();
  }
}

TEST_F(ConferenceEntryTest, Site66RoomOnTheFullListIsRefused) {
  SignIn();
  TheSettings().SetSiteCode(66);
  SetRooms(1, {{101, 9, 0}});
  // The reply names room 101, the room about to be entered, and that alone turns the entry down.
  // The box carries the error icon, unlike the refusals for a missing position, which show the
  // information icon.
  server_.SetReply(680, kServerStatusSuccess, BuildFieldList({"101", "x"}));
  MessageBoxScript boxes;
  boxes.Expect("This room is full with maximum participants.", IDOK, kTitle);
  EXPECT_EQ(controller_.EnterRoom(1, 101), 0);
  EXPECT_EQ(boxes.Boxes()[0].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_FALSE(controller_.HasRoomWindow());
  EXPECT_TRUE(LockIsFree());
}

// Walks through the three answers of the entry dialog. Guest and Student must each send one
// request 124 with the role as its first field and open a window; Cancelled must send none, return
// 0 and open nothing.
TEST_F(ConferenceEntryTest, Site66AsksTheEntryRoleAndSendsIt) {
  SignIn();
  TheSettings().SetSiteCode(66);
  TheSettings().MaxUsers = 6;
  SetRooms(1, {{101, 9, 0}});
  // An empty reply keeps room 101 off the full list, so that the entry gets as far as the dialog.
  server_.SetReply(680, kServerStatusSuccess, "");
  server_.SetReply(505, kServerStatusSuccess, BuildFieldList({"10", "0"}));
  struct Case {
    EntryModeChoice choice;
    int result;
    const char* role;
  };
  for (const Case& c : {Case{EntryModeChoice::Guest, 1, "Guest"}, Case{EntryModeChoice::Student, 1, "Student"},
                        Case{EntryModeChoice::Cancelled, 0, nullptr}}) {
    // Drops the requests of the round before, so that the count of request 124 below belongs to
    // this choice alone.
    server_.ClearRequests();
    // Starts with the value that must not remain: the later check for false also proves that the
    // dialog was really asked.
    bool askedGuestOnly = true;
    // The runner refers to locals of this round, so each round installs its own.
    SetEntryModeDialogRunner([&](HWND, bool guestOnly) {
      askedGuestOnly = guestOnly;
      // While the dialog is open the entry holds the lock: the push road waits.
      EXPECT_TRUE(controller_.IsEntryInProgress());
      return c.choice;
    });
    EXPECT_EQ(controller_.EnterRoom(1, 101), c.result);
    EXPECT_FALSE(askedGuestOnly) << "free seats: both choices";
    const auto sent = server_.RequestsFor(124);
    ASSERT_EQ(sent.size(), c.role ? 1u : 0u);
    if (c.role) {
      EXPECT_EQ(SplitFieldList(sent[0].body)[0], c.role);
    }
    EXPECT_EQ(controller_.HasRoomWindow(), c.result == 1);
    EXPECT_FALSE(controller_.IsEntryInProgress());
    EXPECT_TRUE(LockIsFree());
    controller_.CloseRoomWindow();
  }
}

// ----- Tables without servers

class ControllerRules : public ::testing::Test {
 protected:
  // Makes the fixture's controller the program-wide one, so that code which asks for the current
  // controller finds it.
  void SetUp() override { SetConferenceController(&controller_); }
  // The registration is withdrawn while the controller still exists, since members are destroyed
  // only after TearDown. The room list and the server options are shared by the whole program and
  // are emptied for the next test.
  void TearDown() override {
    SetConferenceController(nullptr);
    TheRoomList().Clear();
    TheServerOptions().Reset();
  }
  // Declared before the controller, so it is built first and destroyed last, and the controller
  // lives entirely within these settings.
  session_test::SettingsScope settings_{"me", 50};
  TestController controller_;
};

// Looks up the default layout from the site code, the original edition and the seats. An edition
// can override single entries: at site 50 two seats give layout 1, but with edition 140 layout 4.
// A result of -1 means no default, as for 11 seats at site 50, although 10 and 12 seats have one.
TEST_F(ControllerRules, DefaultLayoutBySeatsAndEdition) {
  struct Case {
    int site;
    int edition;
    int seats;
    int layout;
  };
  const Case cases[] = {
      {50, -1, 2, 1},    {50, 140, 2, 4},  {50, -1, 3, 18},  {50, -1, 4, 2},   {50, 131, 4, 5},  {50, -1, 5, 8},
      {50, 140, 5, 17},  {50, -1, 6, 14},  {50, -1, 7, 3},   {50, 132, 7, 15}, {50, -1, 8, 6},   {50, -1, 9, 16},
      {50, -1, 10, 13},  {50, -1, 12, 7},  {50, -1, 13, 7},  {50, -1, 17, 11}, {50, -1, 20, 12}, {50, -1, 22, 20},
      {50, -1, 30, 1},   {50, -1, 41, 21}, {50, -1, 42, 19}, {50, -1, 11, -1}, {64, -1, 22, 10}, {64, 133, 22, 20},
      {64, -1, 10, 9},   {67, -1, 3, -1},  {75, -1, 11, 15}, {77, -1, 20, 12}, {89, -1, 3, 6},   {79, -1, 200, 4},
      {113, -1, 6, 14},  {80, -1, 8, 6},   {91, -1, 11, 3},  {81, -1, 2, 4},   {105, -1, 7, 3},  {82, -1, 3, 18},
      {94, -1, 10, 9},   {95, -1, 10, 13}, {95, -1, 9, -1},  {99, -1, 2, 1},   {100, -1, 5, 17}, {101, -1, 30, 4},
      {101, -1, 2, 1},   {130, -1, 9, -1}, {46, -1, 9, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.site << "/" << c.edition << ", " << c.seats << " seats");
    TheSettings().SetSiteCode(c.site);
    TheSettings().OriginalSiteCode = c.edition;
    TheSettings().MaxUsers = c.seats;  // the seats of the editions that take them from the arguments
    SetRooms(1, {{101, c.seats, 0}});
    // Choosing the room directly skips the entry procedure, so the table needs no server.
    controller_.SetRoom(1, 101);
    EXPECT_EQ(controller_.GetDefaultLayout(), c.layout);
  }
}

TEST_F(ControllerRules, VideoFormatForTheRoom) {
  struct Case {
    int site;
    int videoClass;
    int perRoom;
    int seats;
    bool lecturer;
    int width, height, fps;  // from 160 x 120 at 5
  };
  // Each row starts from 160 x 120 at 5. Site 78 keeps all of that. Site 50 with 9 seats gets 176
  // x 144 at 5, but with 40 seats the rate drops to 1. With the per-room option on, the same site
  // gives 176 x 144 for 8 seats and 320 x 240 for 30.
  const Case cases[] = {
      {86, 0, 0, 9, false, 176, 144, 5},  {105, 0, 0, 9, false, 320, 240, 5}, {67, 0, 0, 9, true, 320, 240, 3},
      {67, 0, 0, 9, false, 176, 144, 3},  {78, 0, 0, 9, false, 160, 120, 5},  {50, 4, 0, 9, false, 320, 240, 10},
      {50, 0, 0, 9, false, 176, 144, 5},  {50, 0, 0, 40, false, 176, 144, 1}, {50, 0, 1, 8, false, 176, 144, 5},
      {50, 0, 1, 30, false, 320, 240, 5}, {81, 0, 1, 4, false, 320, 240, 5},  {120, 0, 1, 6, false, 640, 480, 10},
      {46, 3, 0, 9, false, 176, 144, 5},  {46, 3, 1, 9, false, 640, 480, 5},  {50, 5, 1, 2, false, 176, 144, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "SiteCode " << c.site << " class " << c.videoClass << " seats " << c.seats);
    GlobalSettings& s = TheSettings();
    s.SetSiteCode(c.site);
    // SetVideoFormatForRoom writes its result into these settings, so each case has to put the
    // starting values back.
    s.camwidth = 160;
    s.camheight = 120;
    s.fps = 5;
    s.PerRoomVideoSize = c.perRoom;
    s.MaxUsers = c.seats;
    s.IsLecturer = c.lecturer;
    s.RoomKey = c.lecturer ? "me" : "boss";
    TheServerOptions().SetNamedOption(server_options::Named::VideoClass, c.videoClass);
    SetRooms(1, {{101, c.seats, 0}}, c.lecturer ? "me" : "boss");  // 67's lecturer owns the room
    controller_.SetRoom(1, 101);
    controller_.SetVideoFormatForRoom();
    EXPECT_EQ(s.camwidth, c.width);
    EXPECT_EQ(s.camheight, c.height);
    EXPECT_EQ(s.fps, c.fps);
  }
}

TEST_F(ControllerRules, EditionPredicates) {
  struct Case {
    int site, edition, mode, extended;
    bool conference, lecture, roomPolicy, control, site59Extended, support;
  };
  // The flags follow the order of the struct. Launch mode decides much of the outcome: site 50 in
  // mode 0 is a conference site only, mode 1 adds lecture and control, and mode 2 has lecture and
  // room policy without control. Site 59 in mode 2 with the extended option is no room policy
  // site.
  const Case cases[] = {
      {50, -1, 0, 0, true, false, false, false, false, false},  {50, -1, 1, 0, true, true, false, true, false, false},
      {50, -1, 2, 0, true, true, true, false, false, false},    {113, -1, 1, 0, true, false, false, true, false, false},
      {45, -1, 2, 0, false, false, true, false, false, false},  {59, -1, 2, 1, true, true, false, false, true, false},
      {59, -1, 1, 0, true, true, false, true, false, false},    {63, -1, 0, 0, true, false, false, false, false, true},
      {96, -1, 1, 0, false, false, false, false, false, false}, {121, -1, 2, 0, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.site << " mode " << c.mode);
    GlobalSettings& s = TheSettings();
    s.SetSiteCode(c.site);
    s.OriginalSiteCode = c.edition;
    s.LaunchMode = c.mode;
    s.ExtendedOption = c.extended;
    EXPECT_EQ(controller_.IsConferenceSite(), c.conference);
    EXPECT_EQ(controller_.IsLectureSite(), c.lecture);
    EXPECT_EQ(controller_.IsRoomPolicySite(), c.roomPolicy);
    EXPECT_EQ(controller_.IsControlSite(), c.control);
    EXPECT_EQ(controller_.IsSite59Extended(), c.site59Extended);
    EXPECT_EQ(controller_.IsSupportSite(), c.support);
  }
  TheSettings().ExtendedOption = 0;
}

TEST_F(ControllerRules, SharedScreenAndLargeRoomFacts) {
  TheSettings().OriginalSiteCode = 133;
  // The option is set to 9, so the room with 9 seats is a shared-screen room and the one with 4
  // seats is not.
  TheServerOptions().SetNamedOption(server_options::Named::SharedScreenCount, 9);
  SetRooms(1, {{101, 9, 0}, {102, 4, 0}});
  controller_.SetRoom(1, 101);
  EXPECT_TRUE(controller_.IsSharedScreenRoom());
  EXPECT_TRUE(controller_.IsLargeSharedScreen());
  controller_.SetRoom(1, 102);
  EXPECT_FALSE(controller_.IsSharedScreenRoom());
  TheSettings().OriginalSiteCode = -1;
  TheSettings().SetSiteCode(101);
  TheSettings().MaxUsers = 0;
  SetRooms(1, {{101, 30, 0}});
  controller_.SetRoom(1, 101);
  EXPECT_TRUE(controller_.IsLargeRoomMode());
  TheSettings().SetSiteCode(66);
  TheSettings().LaunchMode = 1;
  EXPECT_FALSE(controller_.UsesTalkQueue());
  // Launch mode is still 1 from the lines above, so the answer changes through the site code and
  // the room alone.
  TheSettings().SetSiteCode(50);
  SetRooms(1, {{101, 5, 0}});
  EXPECT_TRUE(controller_.UsesTalkQueue());
}

TEST_F(ControllerRules, RoomFactsByEdition) {
  GlobalSettings& s = TheSettings();
  s.MaxUsers = 6;
  s.RoomKey = "teacher";
  s.RoomName = "From arguments";
  SetRooms(1, {{101, 9, 0}});
  struct Case {
    int site;
    int reserved;
    int capacity, maxUsers;
    const char* owner;
  };
  // Shows where each edition takes its facts from. Site 52 uses MaxUsers and RoomKey, giving 6 and
  // "teacher", while 45 mixes 6 with the room's own owner. Reserved seats come on top in 63 (6 + 2
  // = 8) and 79 (9 + 280 = 289), are already part of the capacity in 75 (9 + 2 = 11), and are not
  // added in 66, where 9 - 3 leaves 6 free.
  const Case cases[] = {
      {45, 0, 6, 6, "owner"},   {52, 0, 6, 6, "teacher"}, {63, 2, 6, 8, "teacher"}, {66, 3, 9, 9, "owner"},
      {75, 2, 11, 11, "owner"}, {79, 280, 9, 289, "owner"}, {50, 1, 9, 10, "owner"}, {96, 0, 0, 9, ""},
      {121, 0, 0, 9, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site);
    s.SetSiteCode(c.site);
    controller_.SetRoom(1, 101, c.reserved);
    EXPECT_EQ(controller_.GetRoomCapacity(), c.capacity);
    EXPECT_EQ(controller_.GetMaxUsers(), c.maxUsers);
    EXPECT_EQ(controller_.GetFreeSeatCount(), c.maxUsers - c.reserved);
    EXPECT_EQ(controller_.GetCurrentOwnerId(), c.owner);
  }
}

TEST_F(ControllerRules, RolePredicatesWithMyOwnRole) {
  GlobalSettings& s = TheSettings();
  s.RoomKey = "teacher";
  struct Case {
    int site;
    int userRole;
    int lecturerFlag;
    bool lecturer, guest, student, supporter, monitor, lecturer2;
  };
  // The source of the user's own role depends on the edition: 52 follows the lecturer flag, 87
  // follows UserType, where 1 is lecturer and 0 student. Site 63 uses both, so one user can be
  // lecturer and supporter at once. Sites 50 and 96 give him no role, even with the flag set.
  const Case cases[] = {
      {52, -1, 1, true, false, false, false, false, false},  {52, -1, 0, false, false, false, false, false, false},
      {87, 1, 0, true, false, false, false, false, false},   {87, 0, 0, false, false, true, false, false, false},
      {79, 2, 0, false, true, false, false, false, false},   {109, 5, 0, false, false, false, false, false, true},
      {63, 3, 1, true, false, false, true, false, false},    {56, 4, 0, false, false, false, false, true, false},
      {50, 4, 1, false, false, false, false, false, false},  {96, 1, 1, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.site << " role " << c.userRole);
    s.SetSiteCode(c.site);
    s.UserType = c.userRole;
    s.IsLecturer = c.lecturerFlag;
    EXPECT_EQ(controller_.IsLecturer("me"), c.lecturer);
    // Asked in capitals on purpose: the user's own id must be recognised whatever its letter case.
    EXPECT_EQ(controller_.IsGuest("ME"), c.guest);
    EXPECT_EQ(controller_.IsStudent("me"), c.student);
    EXPECT_EQ(controller_.IsSupporter("me"), c.supporter);
    EXPECT_EQ(controller_.IsMonitor("me"), c.monitor);
    EXPECT_EQ(controller_.IsLecturer2("me"), c.lecturer2);
  }
  s.SetSiteCode(52);
  // The lecturer flag is still set from the last row, but it speaks only for the user himself; for
  // this id the match with RoomKey decides, again ignoring letter case.
  EXPECT_TRUE(controller_.IsLecturer("TEACHER")) << "another id: the owner id of the arguments";
}

}  // namespace
