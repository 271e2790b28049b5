// The room start after the room load, the push-to-talk bar, the seminar
// limit of the seats and the controller's own destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConferenceController.h"
#include "PushRoadSupport.h"
#include "RoomServicesFake.h"
#include "RoomEntryFixture.h"
#include "SessionTestSupport.h"

namespace {

using session_test::Record;

// A controller whose room window is a recording stand-in at (100, 200), 800 x 500.
class WithRoomWindow : public session_test::FakeController {
 public:
  // The base part and its participant list are complete before window receives this. m_roomWindow
  // then points at the member itself, so the room window object lives as long as the controller
  // and is not a separate allocation.
  explicit WithRoomWindow(CWnd* parent) : window(this) {
    CreateHidden(parent);
    window.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP, CRect(100, 200, 900, 700), nullptr, 0);
    m_roomWindow = &window;
    m_roomNumber = 7;
    roomKey = 7;
  }
  // The window has to go in this destructor body, because window and the base class are still
  // whole here. The handle test covers a test that has already destroyed the controller.
  ~WithRoomWindow() override {
    if (GetSafeHwnd()) DestroyWindow();
  }
  void Add(const std::string& id, const std::string& role) {
    // Seventeen fields, counted from 0: the id fills fields 0 and 2, and the role is field 10.
    const std::string record = Record({id, "N", id, "N", "Y", "N", "N", "N", "", "", role, "", "0", "", "", "0", "t"});
    Participants().AddRecord(record.data(), static_cast<int>(record.size()));
  }
  room_entry_test::FakeRoomWindow window;
};

class RoomStartTest : public ::testing::Test {
 protected:
  session_test::SettingsScope settings_{"me", 46, 162};
  push_test::OptionsScope options_;
  push_test::StartupStandIn startup_;
  session_test::RoomServicesFake services_;
  push_test::ScriptedLink link_;
  WithRoomWindow controller_{&startup_};
};

TEST_F(RoomStartTest, AnEditionWithoutAChainStartsTheRoomAtOnce) {
  EXPECT_EQ(controller_.SendMessage(WM_LOAD_ROOM_INFO, 0, 1), 1);
  EXPECT_TRUE(controller_.IsRoomLoaded());
  EXPECT_EQ(link_.Commands(), std::vector<int>{410}) << "only my status report";
  EXPECT_FALSE(services_.lobby.IsWindowVisible());
  // The bar sits in the lower right corner of the room window: 320 + 580 = 900 is its right edge
  // and 670 + 30 = 700 its bottom edge.
  EXPECT_EQ(services_.calls, (std::vector<std::string>{"side panels", "queued contents", "bar 320,670 580x30 owned"}))
      << "editionCode 162 always shows the bar; push-to-talk is not allowed, so no key hook";
  EXPECT_TRUE(controller_.HasPushToTalkBar());
  // Posted messages are delivered here, before the messages recorded by the room window are
  // counted.
  plat::test::Pump();
  ASSERT_EQ(controller_.window.received.size(), 1u);
  EXPECT_EQ(controller_.window.received[0].first, static_cast<UINT>(WM_PARTICIPANT_ADDED));

  controller_.ShowPushToTalkBar();
  EXPECT_EQ(services_.calls.size(), 3u) << "the bar is created once";
}

TEST_F(RoomStartTest, TheLecturerGetsNoBar) {
  // The signed-in id from settings_ is also "me", which makes this user the lecturer.
  controller_.lecturers = {"me"};
  controller_.ShowPushToTalkBar();
  EXPECT_TRUE(services_.calls.empty());
  EXPECT_FALSE(controller_.HasPushToTalkBar());
}

TEST_F(RoomStartTest, DestroyingTheControllerTakesTheRoomWindowAndTheBar) {
  controller_.ShowPushToTalkBar();
  // The handle is copied first, since the window object no longer gives it after the destruction.
  const HWND room = controller_.window.GetSafeHwnd();
  controller_.DestroyWindow();
  EXPECT_FALSE(::IsWindow(room));
  EXPECT_FALSE(controller_.HasRoomWindow());
  EXPECT_EQ(services_.calls.back(), "bar destroyed");
}

TEST_F(RoomStartTest, TheSeminarLimitOfSiteCode74) {
  TheSettings().SetSiteCode(74);
  TheSettings().OriginalSiteCode = -1;
  // The limit is a shared setting that this test lowers to 2, so the old value is kept and written
  // back after the loop.
  const int savedSeminar = TheSettings().SeminarMaxUsers;
  TheSettings().MaxUsers = 30;
  TheSettings().SeminarMaxUsers = 2;
  struct Case {
    int launchMode;
    int others;  // students besides me
    // Null means that entry is allowed and no message box is expected.
    const char* refused;
  };
  const Case cases[] = {
      {2, 2, "This room is full with maximum participants."},
      {2, 1, "Teacher is already in this room. You can not enter this room as a teacher"},
      {2, 0, nullptr},
      {0, 2, nullptr},
  };
  for (const Case& c : cases) {
    // The trace number joins both inputs: 21 is launch mode 2 with one other student.
    SCOPED_TRACE(c.launchMode * 10 + c.others);
    TheSettings().LaunchMode = c.launchMode;
    // A new controller for each case starts with an empty participant list, so students of an
    // earlier case are not counted.
    WithRoomWindow controller(&startup_);
    controller.Add("me", "Student");
    for (int i = 0; i < c.others; ++i) controller.Add("s" + std::to_string(i), "Student");
    plat::test::MessageBoxScript boxes;
    if (c.refused) boxes.Expect(c.refused, IDOK);
    EXPECT_EQ(controller.CheckRoomCapacity(), c.refused ? 0 : 1);
  }
  TheSettings().SeminarMaxUsers = savedSeminar;
}

}  // namespace
