// The wait dialog of application sharing and the status bar, on a manual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DeskProgramLink.h"
#include "ShareDialogs.h"
#include "plat/clock.h"
#include "plat/display.h"

namespace {

class ShareDialogsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("PLMT_DISPLAY", "headless", 1);
    plat::StartDisplay();
  }
  static void TearDownTestSuite() { plat::StopDisplay(); }
  void SetUp() override { plat::SetClock(&clock); }
  void TearDown() override { plat::SetClock(nullptr); }
  // Runs the prepare dialog; `script` runs on another thread with its window.
  // (Its own window: another test program may show one of that title.)
  INT_PTR RunPrepare(const std::function<void(HWND)>& script) {
    struct Prepare : CDlgSharePrepare {
      std::atomic<HWND> shown{nullptr};
      BOOL OnInitDialog() override {
        const BOOL result = CDlgSharePrepare::OnInitDialog();
        shown = m_hWnd;
        return result;
      }
    } prepare;
    std::atomic<bool> stop{false};
    std::thread helper([&] {
      HWND dialog = nullptr;
      while (!stop && !(dialog = prepare.shown)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (dialog) script(dialog);
    });
    const INT_PTR result = prepare.DoModal();
    stop = true;
    helper.join();
    return result;
  }

  plat::ManualClock clock;
};

TEST_F(ShareDialogsTest, PrepareEndsByTheHostsResultWithItsCaption) {
  std::string caption;
  EXPECT_EQ(RunPrepare([&](HWND dialog) {
              char text[64] = {};
              GetWindowText(dialog, text, sizeof text);
              caption = text;
              PostMessage(dialog, WM_DESKHOST_RESULT, 0, 1);
            }),
            IDOK);
  EXPECT_EQ(caption, "Start application sharing...");
  EXPECT_EQ(RunPrepare([](HWND dialog) { PostMessage(dialog, WM_DESKHOST_RESULT, 0, 0); }), IDCANCEL);
}

TEST_F(ShareDialogsTest, PrepareEndsWithCancelAfter30SecondsAndIgnoresEnterAndEsc) {
  const INT_PTR result = RunPrepare([&](HWND dialog) {
    // Enter and Esc do nothing: the result below still comes from the timer.
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    clock.Advance(29999);
    clock.Advance(1);
    // The dialog ends; the host becoming active afterwards changes nothing.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (IsWindow(dialog) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    PostMessage(dialog, WM_DESKHOST_RESULT, 0, 1);
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(ShareDialogsTest, StatusBarTextCyclesOneToThreePointsASecond) {
  CDlgShareStatusBar bar;
  ASSERT_TRUE(bar.Create(CDlgShareStatusBar::IDD, nullptr));
  bar.ShowWindow(SW_SHOWNOACTIVATE);
  bar.UpdateWindow();
  plat::PumpPending();
  std::vector<std::string> shown;
  for (int second = 0; second < 4; ++second) {
    shown.push_back(bar.Painted());
    clock.Advance(1000);  // the timer repaints
    plat::PumpPending();
    bar.UpdateWindow();
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Application sharing.", "Application sharing..",
                                             "Application sharing...", "Application sharing."}));
  bar.DestroyWindow();
}

}  // namespace
