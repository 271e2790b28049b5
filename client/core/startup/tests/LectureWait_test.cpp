/*
 * Checks how the lecture wait dialog shows its start date and reacts to replies and to closing.
 * Replies are handed straight to OnTeacherReply while the dialog is open. A reply counts only when
 * it comes from the awaited teacher and holds both a room number and a text.
 */
#include "LectureWaitDialog.h"
#include "StartupServicesFixture.h"

TEST(LectureStartText, TenCharactersReadAsADateNineOrGarbageAsUnknown) {
  EXPECT_EQ(LectureStartShown("2026-12-17"), "Thursday, December 17, 2026");
  EXPECT_EQ(LectureStartShown("2026-12-1"), "Unknown");
  EXPECT_EQ(LectureStartShown("abcdefghij"), "Unknown");
  EXPECT_EQ(LectureStartShown(""), "Unknown");
}

using LectureWaitTest = StartupServicesTest;

TEST_F(LectureWaitTest, OnlyTheTeachersAnswerWithARoomEndsTheWait) {
  GlobalSettings& s = TheSettings();
  s.RoomKey = "teacher";
  s.LectureStartText = "2026-12-17";
  s.LectureDuration = 50;
  CDlgLectureWait dialog(&window_);
  std::vector<std::string> statuses;
  std::string start, duration;
  plat::test::ModalScript modal;
  modal.Expect("Checking lecture room status", [&](HWND hwnd) {
    start = plat::test::Text(::GetDlgItem(hwnd, IDC_WAIT_START));
    duration = plat::test::Text(::GetDlgItem(hwnd, IDC_WAIT_DURATION));
    statuses.push_back(dialog.GetStatusText());
    // Has a room number but the wrong sender, so it is ignored; the next one has the right sender
    // but no second field. The third argument is the text's length.
    dialog.OnTeacherReply("other", "12,elsewhere", 12);
    dialog.OnTeacherReply("teacher", "12", 2);
    statuses.push_back(dialog.GetStatusText());
    // The sender matches in any letter case. Room 0 means no room yet: the text becomes the status
    // and the wait goes on.
    dialog.OnTeacherReply("TEACHER", "0,Starting soon", 15);
    statuses.push_back(dialog.GetStatusText());
    EXPECT_EQ(dialog.GetRoomNumber(), 0);
    // A room number other than 0 ends the dialog with OK.
    dialog.OnTeacherReply("teacher", "12,Go", 5);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetRoomNumber(), 12);
  EXPECT_EQ(start, "Thursday, December 17, 2026");
  EXPECT_EQ(duration, "50");
  ASSERT_EQ(statuses.size(), 3u);
  EXPECT_EQ(statuses[0], "The teacher(teacher) is not online yet. Please wait...");
  EXPECT_EQ(statuses[1], statuses[0]) << "another sender and a single field change nothing";
  EXPECT_EQ(statuses[2], "Starting soon");
}

TEST_F(LectureWaitTest, NoToTheCloseQuestionKeepsTheTimers) {
  TheSettings().RoomKey = "teacher";
  CDlgLectureWait dialog(&window_);
  bool before0 = false, before1 = false, after0 = false, after1 = false;
  plat::test::MessageBoxScript boxes;
  // The first close is answered No and the second Yes, so the dialog can still end.
  boxes.Expect("Do you want to close the program?.", IDNO);
  boxes.Expect("Do you want to close the program?.", IDYES);
  plat::test::ModalScript modal;
  modal.Expect("Checking lecture room status", [&](HWND hwnd) {
    before0 = dialog.IsTimerRunning(CDlgLectureWait::kAskTeacher);
    before1 = dialog.IsTimerRunning(CDlgLectureWait::kKeepAlive);
    ::SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
    // SendMessage returned only after the question was answered, so these values show the timers
    // after No.
    after0 = dialog.IsTimerRunning(CDlgLectureWait::kAskTeacher);
    after1 = dialog.IsTimerRunning(CDlgLectureWait::kKeepAlive);
    ::PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(before0 && before1);
  EXPECT_TRUE(after0 && after1);
  EXPECT_EQ(boxes.Boxes().size(), 2u);
  // Masks the type so that the box's other style bits do not matter.
  EXPECT_EQ(boxes.Boxes()[0].type & MB_TOPMOST, static_cast<UINT>(MB_TOPMOST));
}
