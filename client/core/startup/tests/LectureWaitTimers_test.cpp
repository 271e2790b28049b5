/*
 * Runs the lecture wait dialog modally and fires its timers by sending WM_TIMER, so no test waits
 * for real time. Between ticks the tests change the user directory or the fake server's reply, and
 * then look at the status text and at which timers still run. Most values are captured inside the
 * modal callback and checked once the dialog has closed.
 */
#include "LectureWaitDialog.h"
#include "StartupServicesFixture.h"
#include "UserRecords.h"

using session_test::Record;

namespace {

// Runs the dialog; `act` works in it, then a dialog still open is closed (Yes to the question).
INT_PTR RunWaiting(CDlgLectureWait& dialog, std::function<void(HWND)> act) {
  plat::test::MessageBoxScript boxes;
  boxes.Expect("Do you want to close the program?.", IDYES);
  plat::test::ModalScript modal;
  modal.Expect("", [act](HWND hwnd) {
    act(hwnd);
    // Posted, so the callback returns before the dialog handles the close and asks its question.
    if (::IsWindow(hwnd)) ::PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
  });
  return dialog.DoModal();
}

}  // namespace

class LectureWaitTimerTest : public StartupServicesTest {
 protected:
  void SetUp() override {
    StartupServicesTest::SetUp();
    ConnectLink();
    TheSettings().id = "anna";
    TheSettings().RoomKey = "teacher";
    TheSettings().RoomName = "class 7";
  }
  void TearDown() override {
    // The directory is shared by the process; a teacher left in it would be online at the start of
    // the next test.
    TheUserDirectory().RemoveAll();
    StartupServicesTest::TearDown();
  }
};

TEST_F(LectureWaitTimerTest, AskingTimerSendsMessage30OnceTheTeacherIsOnline) {
  CDlgLectureWait dialog(&window_);
  std::string before, after;
  RunWaiting(dialog, [&](HWND hwnd) {
    ::SendMessage(hwnd, WM_TIMER, CDlgLectureWait::kAskTeacher, 0);
    // The directory has no teacher yet, so this tick only reports waiting and sends nothing.
    before = dialog.GetStatusText();
    const std::string teacher = Record({"teacher", "", "Teacher T"});
    TheUserDirectory().Load(teacher.data(), static_cast<int>(teacher.size()));
    ::SendMessage(hwnd, WM_TIMER, CDlgLectureWait::kAskTeacher, 0);
    after = dialog.GetStatusText();
    EXPECT_TRUE(dialog.IsTimerRunning(CDlgLectureWait::kAskTeacher)) << "it runs again";
  });
  EXPECT_EQ(before, "The teacher(teacher) is not online yet. Please wait...");
  EXPECT_EQ(after, "Prepparing lecture session. Please wait...");
  // Two ticks but one request: the first found the teacher offline.
  ASSERT_EQ(server_.RequestsFor(60).size(), 1u) << "asked only while the teacher is online";
  EXPECT_NE(server_.RequestsFor(60)[0].body.find("class 7"), std::string::npos);
}

TEST_F(LectureWaitTimerTest, CourseKeyLookupFindsTheTeacherThenAsks) {
  // With site 111 and a course key, the dialog first has to look up who the teacher is.
  TheSettings().SetSiteCode(111);
  TheSettings().CompanyRoomKey = "course";
  CDlgLectureWait dialog(&window_);
  bool findingAtStart = false, stillFinding = true, asking = false, keepAlive = false;
  std::string teacher;
  RunWaiting(dialog, [&](HWND hwnd) {
    findingAtStart = dialog.IsTimerRunning(CDlgLectureWait::kFindCourseTeacher);
    // Two fields are too few, so the search goes on. The three-field reply below ends it, gives
    // its first field as the teacher and starts the asking and keep-alive timers.
    server_.SetReply(740, 2, Record({"t1", "a"}));
    ::SendMessage(hwnd, WM_TIMER, CDlgLectureWait::kFindCourseTeacher, 0);
    EXPECT_TRUE(dialog.IsTimerRunning(CDlgLectureWait::kFindCourseTeacher)) << "two fields: look again";
    server_.SetReply(740, 2, Record({"t1", "a", "b"}));
    ::SendMessage(hwnd, WM_TIMER, CDlgLectureWait::kFindCourseTeacher, 0);
    stillFinding = dialog.IsTimerRunning(CDlgLectureWait::kFindCourseTeacher);
    asking = dialog.IsTimerRunning(CDlgLectureWait::kAskTeacher);
    keepAlive = dialog.IsTimerRunning(CDlgLectureWait::kKeepAlive);
    teacher = dialog.GetTeacherId();
  });
  EXPECT_TRUE(findingAtStart);
  EXPECT_FALSE(stillFinding);
  EXPECT_TRUE(asking && keepAlive);
  EXPECT_EQ(teacher, "t1");
}

TEST_F(LectureWaitTimerTest, Edition136EndsOnceTheTeacherAnswersTheProbe) {
  TheSettings().SetSiteCode(136);
  CDlgLectureWait dialog(&window_);
  // Status 3 makes the probe fail; the later 2 makes it succeed.
  server_.SetReply(62, 3, "");
  // RunWaiting is not used here, because the dialog has to end by itself without the close
  // question.
  plat::test::ModalScript modal;
  modal.Expect("", [&](HWND hwnd) {
    ::SendMessage(hwnd, WM_TIMER, CDlgLectureWait::kProbeTeacher, 0);
    EXPECT_TRUE(dialog.IsTimerRunning(CDlgLectureWait::kProbeTeacher)) << "offline: probe again";
    server_.SetReply(62, 2, Record({"teacher"}));
    ::SendMessage(hwnd, WM_TIMER, CDlgLectureWait::kProbeTeacher, 0);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK) << "OK without a room number for 136";
  EXPECT_EQ(dialog.GetRoomNumber(), 0);
}
