// The sample dialog as the display shows it: each control kind drawn where it is.
#include <gtest/gtest.h>

#include <cstdlib>

#include "plat/clock.h"
#include "plat/display.h"
#include "sample_dialog.h"

namespace {

class SampleDialogShot : public testing::Test {
 protected:
  void SetUp() override {
    // The animation moves on clock time; a still clock keeps it on its first frame.
    plat::SetClock(&clock_);
    setenv("PLMT_DISPLAY", "headless", 1);
    plat::StartDisplay();
    dialog_ = demo::CreateSampleDialog(nullptr, false);
    ASSERT_NE(dialog_, nullptr);
    UpdateWindow(dialog_);
    plat::PumpPending();
    ASSERT_TRUE(plat::CaptureWindow(dialog_, &shot_));
    GetWindowRect(dialog_, &frame_);
  }
  void TearDown() override {
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
    plat::StopDisplay();
    plat::SetClock(nullptr);
  }
  // The colour of the screenshot at a point of control `id` (its client coordinates).
  COLORREF At(UINT id, int x, int y) const {
    POINT p{x, y};
    ClientToScreen(GetDlgItem(dialog_, static_cast<int>(id)), &p);
    const int sx = p.x - frame_.left, sy = p.y - frame_.top;
    if (sx < 0 || sy < 0 || sx >= shot_.width || sy >= shot_.height) return CLR_INVALID;
    const std::uint32_t v = shot_.pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(shot_.width) +
                                         static_cast<std::size_t>(sx)];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  RECT Client(UINT id) const {
    RECT rc{};
    GetClientRect(GetDlgItem(dialog_, static_cast<int>(id)), &rc);
    return rc;
  }

  plat::ManualClock clock_;
  HWND dialog_ = nullptr;
  plat::Image shot_;
  RECT frame_{};
};

TEST_F(SampleDialogShot, EveryControlKindIsDrawn) {
  const COLORREF accent = plat::ControlAccentColour();
  // The owner-drawn button is painted by the dialog.
  const RECT owner = Client(demo::kOwnerDrawn);
  EXPECT_EQ(At(demo::kOwnerDrawn, 3, owner.bottom / 2), demo::kOwnerDrawnColour);
  // A ticked check box fills its box with the accent colour.
  const RECT check = Client(demo::kCheck);
  EXPECT_EQ(At(demo::kCheck, 11, check.bottom / 2 + 5), accent);  // away from the tick
  // Edits are white inside their frame.
  EXPECT_EQ(At(demo::kEdit, Client(demo::kEdit).right - 3, 3), RGB(255, 255, 255));
  // The selected row of the list box.
  RECT row{};
  SendDlgItemMessage(dialog_, demo::kList, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  EXPECT_EQ(At(demo::kList, row.right - 3, (row.top + row.bottom) / 2), accent);
  // The trackbar thumb.
  RECT thumb{};
  SendDlgItemMessage(dialog_, demo::kSlider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  EXPECT_EQ(At(demo::kSlider, (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2), accent);
  // 40 % of the progress bar is green, the rest is not.
  const RECT progress = Client(demo::kProgress);
  EXPECT_EQ(At(demo::kProgress, progress.right / 5, progress.bottom / 2), RGB(6, 176, 37));
  EXPECT_NE(At(demo::kProgress, progress.right * 4 / 5, progress.bottom / 2), RGB(6, 176, 37));
  // The vertical bar fills from the bottom.
  const RECT vertical = Client(demo::kVerticalProgress);
  EXPECT_EQ(At(demo::kVerticalProgress, vertical.right / 2, vertical.bottom - 4), accent);
  EXPECT_NE(At(demo::kVerticalProgress, vertical.right / 2, 3), accent);
  // The selected tab has an accent line on top.
  RECT tab{};
  SendDlgItemMessage(dialog_, demo::kTabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab));
  EXPECT_EQ(At(demo::kTabs, (tab.left + tab.right) / 2, tab.top), accent);
  // The first frame of the animation (a red disc) at its centre.
  const RECT animation = Client(demo::kAnimation);
  EXPECT_EQ(At(demo::kAnimation, animation.right / 2, animation.bottom / 2), RGB(0xE8, 0x11, 0x23));
  // The combo box field shows the chosen text on white.
  EXPECT_EQ(At(demo::kDropList, 2, 2), RGB(255, 255, 255));
}

TEST_F(SampleDialogShot, TabKeyWalksTheControlsThroughTheDialogManager) {
  SetFocus(GetDlgItem(dialog_, demo::kEdit));
  MSG tab{};
  tab.hwnd = GetFocus();
  tab.message = WM_KEYDOWN;
  tab.wParam = VK_TAB;
  EXPECT_TRUE(IsDialogMessage(dialog_, &tab));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, demo::kPassword));
  // Arrow keys stay with a trackbar; Enter from a single-line edit presses the default button.
  SetFocus(GetDlgItem(dialog_, demo::kSlider));
  MSG right{};
  right.hwnd = GetFocus();
  right.message = WM_KEYDOWN;
  right.wParam = VK_RIGHT;
  EXPECT_FALSE(IsDialogMessage(dialog_, &right) && GetFocus() != GetDlgItem(dialog_, demo::kSlider));
}

}  // namespace
