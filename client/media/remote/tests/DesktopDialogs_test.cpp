// CDlgDesktopControl and CDlgDesktopView against a scripted fake DeskControl
// or DeskViewer (testsupport/deskfake.cpp), timers on a manual clock, the
// embedding worker in real time with short steps.
#include <gtest/gtest.h>

#include "DesktopDialogs.h"
#include "DeskRemoteTest.h"
#include "DlgMainVideo.h"
#include "ShareDialogs.h"
#include "TransparentCanvas.h"

namespace {

using namespace deskremotetest;

// A test calls Script before StartDialog, because the fake reads its script and the DESKFAKE
// variables from the environment it was started with.
class DesktopDialogsTest : public DeskRemoteTest {
 protected:
  void SetUp() override {
    // The base creates the folder that InstallFake copies into, so it runs first.
    DeskRemoteTest::SetUp();
    InstallFake("DeskControl");
    InstallFake("DeskViewer");
    // The id becomes part of the login text: "me" gives "Ctrlme_0,s3cret" or "Viewme_0,s3cret",
    // with the password set by the base fixture.
    TheSettings().id = "me";
  }
  void TearDown() override {
    // The environment outlives a test, so a title or size left set would make the fake of a later
    // test show a window.
    unsetenv("DESKFAKE_TITLE");
    unsetenv("DESKFAKE_SIZE");
    DeskRemoteTest::TearDown();
  }
  // Creates and starts the dialog owned by the notify window; waits for the login.
  void StartDialog(CDlgDesktopBase& dialog) {
    ASSERT_TRUE(dialog.CreateModeless());
    dialog.programFolder = folder.string();
    // The search for the desktop window runs in real time, not on the manual clock, so these short
    // values keep a search that finds nothing to about 300 ms.
    dialog.searchStepMs = 10;
    dialog.searchLimitMs = 300;
    dialog.Start("127.0.0.1", 8080, "A");
    // The first two commands are 21 and the login, 10. Once both are in the log, tests can rely on
    // Received()[0] and Received()[1].
    ASSERT_TRUE(WaitFor([&] { return Received().size() >= 2; }));
  }
  CWnd* Owner() const { return CWnd::FromHandle(notify); }
  // Time passes by `ms`; then the fake's answers are handled.
  void Pass(std::uint64_t ms) {
    // Counted before the clock moves, so that a command sent by a timer during Advance is seen as
    // new.
    const size_t before = Received().size();
    Advance(ms);
    // The result is left unused on purpose: where no command is due, this merely costs 200 ms of
    // real time.
    WaitFor([&] { return Received().size() > before; }, 200);
    Pump();
  }
  // Tells whether a window was taken in: an embedded one leaves the top-level list, one that was
  // given up on stays there.
  static bool TopLevel(HWND window) {
    for (const plat::WindowSummary& w : plat::ListTopLevelWindows())
      if (w.hwnd == window) return true;
    return false;
  }
  // Compares whole log lines, "<code> <cbData> <sender> <text>". cbData counts the closing zero,
  // so command 20 with the text "A" reads "20 2 1 A".
  size_t Count(const std::string& line) const {
    size_t n = 0;
    for (const Command& c : Received()) n += c.Line() == line;
    return n;
  }
};

TEST_F(DesktopDialogsTest, AnInactiveFirstStatusFailsWithoutCommand20) {
  Script("30=CONTORL,0");
  CDlgDesktopControl dialog(Owner());
  StartDialog(dialog);
  EXPECT_EQ(Received()[0].Line(), "21 5 1 3,-1");
  EXPECT_EQ(Received()[1].Line(), "10 16 1 Ctrlme_0,s3cret");
  Pass(500);  // the first poll, 0.5 s after the login's answer
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0], (Post{WM_DESKCONTROL_RESULT, 0, 0}));
  // Goes past the 3 seconds after which an active status would have led to command 20.
  Pass(3000);
  EXPECT_EQ(Count("20 2 1 A"), 0u);
  dialog.DestroyWindow();
}

TEST_F(DesktopDialogsTest, Command20GoesOnce3SecondsAfterBecomingActive) {
  Script("30=CONTORL,-1;20=20");
  CDlgDesktopControl dialog(Owner());
  StartDialog(dialog);
  Pass(500);
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0], (Post{WM_DESKCONTROL_RESULT, 0, 1}));
  Pass(2999);
  EXPECT_EQ(Count("20 2 1 A"), 0u);
  Pass(1);
  EXPECT_EQ(Count("20 2 1 A"), 1u);
  // The script's single reply to 30 is repeated, so the status stays active here and must not
  // bring a second command 20.
  for (int poll = 0; poll < 3; ++poll) Pass(3000);
  EXPECT_EQ(Count("20 2 1 A"), 1u);
  dialog.DestroyWindow();
  // Nothing is waited for in between, so DestroyWindow must have delivered command 99 by the time
  // it returns. The empty text still counts 1 byte, its zero.
  EXPECT_EQ(Received().back().Line(), "99 1 1 ");
}

TEST_F(DesktopDialogsTest, TheViewUsesDeskViewerWithoutTheFlagAndDeskControlWithIt) {
  struct Row {
    bool flag;
    const char* login;
    const char* title;
  };
  const Row rows[] = {{false, "10 16 1 Viewme_0,s3cret", "A - Desktop View"},
                      {true, "10 16 1 Ctrlme_0,s3cret", "A - Desktop Control"}};
  for (const Row& row : rows) {
    // Also removes the log of the previous row, so that index 1 below is the login of this row's
    // program.
    Script("30=VIEWER,-1");
    CDlgDesktopView dialog(Owner(), row.flag);
    StartDialog(dialog);
    EXPECT_EQ(Received()[1].Line(), row.login);
    EXPECT_EQ(dialog.DesktopTitle(), row.title);
    // readlink adds no closing zero; the cleared buffer and the length of one less than its size
    // provide it.
    char exe[4096] = {};
    const ssize_t n = readlink(("/proc/" + std::to_string(dialog.GetProgramProcessId()) + "/exe").c_str(), exe,
                               sizeof exe - 1);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(std::string(exe).ends_with(row.flag ? "/DeskControl" : "/DeskViewer")) << exe;
    EXPECT_EQ(dialog.GetCanvas() != nullptr, row.flag);
    dialog.DestroyWindow();
  }
}

TEST_F(DesktopDialogsTest, TheDesktopWindowOfTheProgramIsTakenInWithoutItsFrame) {
  // A window of another process (this one) with the title is never taken.
  HWND stranger = CreateWindowEx(0, "DeskRemoteNotify", "A - Desktop View", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                 nullptr, nullptr, nullptr, nullptr);
  // Set before StartDialog, as the fake looks the title up in its own copy of the environment.
  setenv("DESKFAKE_TITLE", "A - Desktop View", 1);
  Script("30=VIEWER,-1;20=0");
  CDlgDesktopView dialog(Owner(), false);
  StartDialog(dialog);
  Pass(500);
  Pass(3000);  // command 20: the fake shows its window and answers
  Advance(1000);  // the embedding step
  // The worker finds the window in real time, so its result is waited for and not expected right
  // after the clock has moved.
  ASSERT_TRUE(WaitFor([&] { return dialog.GetEmbeddedWindow() != nullptr; }));
  HWND embedded = dialog.GetEmbeddedWindow();
  EXPECT_NE(embedded, stranger);
  // No longer top-level; placed over the dialog's client area.
  ASSERT_TRUE(WaitFor([&] { return !TopLevel(embedded); }));
  // Filled inside the wait below, so the style checks read the values of the very call in which
  // the position was right.
  plat::WindowSummary summary;
  ASSERT_TRUE(WaitFor([&] {
    POINT origin{0, 0};
    ClientToScreen(dialog.m_hWnd, &origin);
    return plat::GetWindowSummary(embedded, &summary) && summary.rect.left == origin.x && summary.rect.top == origin.y;
  }));
  EXPECT_EQ(summary.style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
  EXPECT_NE(summary.style & WS_CHILD, 0u);
  dialog.DestroyWindow();
  DestroyWindow(stranger);
}

TEST_F(DesktopDialogsTest, AWindowThatStaysSmallIsOnlyRecorded) {
  setenv("DESKFAKE_TITLE", "A - Desktop View", 1);
  // Replaces the fake's default of 640x480 with a size too small for the embedding step to accept.
  setenv("DESKFAKE_SIZE", "80x60", 1);
  Script("30=VIEWER,-1;20=0");
  CDlgDesktopView dialog(Owner(), false);
  StartDialog(dialog);
  Pass(500);
  Pass(3000);
  Advance(1000);
  ASSERT_TRUE(WaitFor([&] { return dialog.GetEmbeddedWindow() != nullptr; }));
  HWND recorded = dialog.GetEmbeddedWindow();
  // The step gives up on its size (300 ms here) and leaves it as it is.
  ASSERT_TRUE(WaitFor([&] {
    Advance(1000);  // later steps only restore it
    plat::WindowSummary summary;
    // A caption together with a place in the top-level list shows that the window was neither
    // stripped of its frame nor made a child.
    return plat::GetWindowSummary(recorded, &summary) && (summary.style & WS_CAPTION) && TopLevel(recorded);
  }));
  dialog.DestroyWindow();
}

TEST_F(DesktopDialogsTest, DestroyingDuringASearchReturnsAtOnce) {
  // No DESKFAKE_TITLE is set, so command 20 shows no window and the search has nothing to find.
  Script("30=VIEWER,-1;20=0");
  CDlgDesktopView dialog(Owner(), false);
  StartDialog(dialog);
  // Replaces the 300 ms set by StartDialog, and must do so before the clock step below starts the
  // search.
  dialog.searchLimitMs = 60000;
  dialog.searchStepMs = 100;
  Pass(500);
  Pass(3000);
  Advance(1000);  // a search that would last 60 s starts
  const auto before = std::chrono::steady_clock::now();
  dialog.DestroyWindow();
  // Far below the 60 s limit, so a destruction that waited for the search to run out would fail
  // here.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

TEST_F(DesktopDialogsTest, CancelOfTheViewAsksAndNoKeepsIt) {
  Script("30=VIEWER,-1");
  CDlgDesktopView dialog(Owner(), false);
  StartDialog(dialog);
  std::vector<std::string> asked;
  // The hook holds this by reference, so changing it between the two cancels changes the button
  // that is "pressed".
  int answer = IDNO;
  plat::SetMessageBoxHook([&](const plat::MessageBoxInfo& box) {
    asked.push_back(box.text);
    return answer;
  });
  dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
  Pump();
  EXPECT_TRUE(Posted().empty());
  EXPECT_TRUE(::IsWindow(dialog.m_hWnd));
  answer = IDYES;
  dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
  Pump();
  // The hook refers to locals of this test, so it is removed before an ASSERT below can leave the
  // function.
  plat::SetMessageBoxHook(nullptr);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "A님의 데스크탑 공유중입니다. 종료 하시겠습니까?");
  ASSERT_EQ(Posted().size(), 1u);
  EXPECT_EQ(Posted()[0], (Post{WM_DESKVIEW_ENDED, 0, 0}));
  // The control dialog ends at once.
  CDlgDesktopControl control(Owner());
  ASSERT_TRUE(control.CreateModeless());
  control.SendMessage(WM_COMMAND, IDCANCEL, 0);
  Pump();
  // Posted() still holds the view's message, so the control dialog's is the second.
  ASSERT_EQ(Posted().size(), 2u);
  EXPECT_EQ(Posted()[1], (Post{WM_DESKCONTROL_ENDED, 0, 0}));
  control.DestroyWindow();
  dialog.DestroyWindow();
}

TEST_F(DesktopDialogsTest, TheCanvasFollowsTheControlRight) {
  CDlgDesktopView dialog(Owner(), true);
  ASSERT_TRUE(dialog.CreateModeless());
  ASSERT_TRUE(dialog.GetCanvas());
  EXPECT_EQ(dialog.GetCanvas()->GetDlgCtrlID(), 12322);
  // A child window counts as visible only while its parent is, so the dialog has to be shown
  // before the canvas can be checked.
  dialog.ShowWindow(SW_SHOW);
  dialog.SetControlHeldByOther(true);
  EXPECT_TRUE(dialog.GetCanvas()->IsWindowVisible());
  dialog.SetControlHeldByOther(false);
  EXPECT_FALSE(dialog.GetCanvas()->IsWindowVisible());
  dialog.DestroyWindow();
}

}  // namespace

// Each direction is worked out by itself: the size is the smaller of the two, and the margin is
// half of what is left, rounded down. For 1600x600 on 1280x1024 the width becomes 1280 with no
// margin, and the height stays 600 with (1024 - 600) / 2 = 212 above it.
TEST(DesktopViewTarget, SiteCode59CentresTheSharersScreenBoundedByTheLocalOne) {
  struct Row {
    const char* name;
    int sharerWidth, sharerHeight, screenWidth, screenHeight;
    CRect target;
  };
  const Row rows[] = {
      {"smaller sharer: half the free space each side", 1024, 768, 1280, 1024, CRect(128, 128, 1152, 896)},
      {"same size: no margin", 1280, 1024, 1280, 1024, CRect(0, 0, 1280, 1024)},
      {"larger sharer: the local screen", 1920, 1080, 1280, 1024, CRect(0, 0, 1280, 1024)},
      {"one pixel of free space: no margin", 1279, 1023, 1280, 1024, CRect(0, 0, 1279, 1023)},
      {"larger in one direction only", 1600, 600, 1280, 1024, CRect(0, 212, 1280, 812)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CDlgDesktopView::CentredTarget(row.sharerWidth, row.sharerHeight, row.screenWidth, row.screenHeight),
              row.target);
  }
}

TEST_F(DesktopDialogsTest, SiteCode59ViewCoversTheScreenWithThePresenterVideoAndTheCloseBar) {
  // The settings are shared by the whole test program, so the site code is put back at the end.
  const int savedSite = TheSettings().GetSiteCode();
  TheSettings().SetSiteCode(59);
  Script("30=VIEWER,-1");
  {
    // The dialog lives in an inner block, so its destructor too runs while the site code is still
    // 59.
    CDlgDesktopView dialog(Owner(), false);
    StartDialog(dialog);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    CRect place;
    dialog.GetWindowRect(&place);
    EXPECT_EQ(place, CRect(0, 0, width, height));
    ASSERT_NE(dialog.GetMainVideo(), nullptr);
    dialog.GetMainVideo()->GetWindowRect(&place);
    // The video sits in the lower left corner, 320 wide and 310 high.
    EXPECT_EQ(place, CRect(0, height - 310, 320, height));
    ASSERT_NE(dialog.GetCloseBar(), nullptr);
    dialog.GetCloseBar()->GetWindowRect(&place);
    EXPECT_EQ(place.right, width);
    EXPECT_EQ(place.top, 0);
    EXPECT_TRUE(dialog.GetCloseBar()->IsWindowVisible());
    // Taken as plain handles, so that after the destruction they can be checked without going
    // through the dialog's objects.
    const HWND bar = dialog.GetCloseBar()->m_hWnd, video = dialog.GetMainVideo()->m_hWnd;
    dialog.DestroyWindow();
    EXPECT_FALSE(IsWindow(bar));
    EXPECT_FALSE(IsWindow(video));
  }
  TheSettings().SetSiteCode(savedSite);
}
