// TdmSelectRegion: a region dragged in any direction is stored ordered and
// shifted by the desktop's origin; the crosshair and the rectangle invert the
// screenshot.
#include <gtest/gtest.h>

#include "plat/display.h"
#include "remote/SelectRegion.h"

namespace {

plat::Image Grey(int width, int height) {
  plat::Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height, 0xFF404040u);
  return image;
}

COLORREF At(HWND hwnd, int x, int y) {
  plat::Image shown;
  if (!plat::CaptureWindow(hwnd, &shown)) return CLR_INVALID;
  const std::uint32_t p = shown.pixels[static_cast<size_t>(y) * shown.width + x];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

}  // namespace

TEST(SelectRegion, CornersAreOrderedAndShifted) {
  struct Row {
    POINT start, end, origin;
    RECT region;
  };
  //  start      end        origin      region
  const Row rows[] = {
      {{10, 20}, {110, 220}, {0, 0}, {10, 20, 110, 220}},      // left to right, top to bottom
      {{110, 220}, {10, 20}, {0, 0}, {10, 20, 110, 220}},      // right to left, bottom to top
      {{110, 20}, {10, 220}, {0, 0}, {10, 20, 110, 220}},      // right to left only
      {{10, 20}, {110, 220}, {-1280, 0}, {-1270, 20, -1170, 220}},  // a monitor left of the primary
  };
  for (const Row& row : rows) {
    const RECT r = remote::OrderedRegion(row.start, row.end, row.origin);
    EXPECT_EQ(r.left, row.region.left);
    EXPECT_EQ(r.top, row.region.top);
    EXPECT_EQ(r.right, row.region.right);
    EXPECT_EQ(r.bottom, row.region.bottom);
  }
}

TEST(SelectRegion, ADragRightToLeftAndBottomToTopIsStoredOrdered) {
  setenv("PLMT_DISPLAY", "headless", 1);
  plat::SetScreenSize(320, 240);
  plat::StartDisplay();
  remote::TdmSelectRegion* form = remote::TdmSelectRegion::Create(Grey(320, 240), POINT{0, 0});
  ASSERT_NE(form, nullptr);
  HWND hwnd = form->Handle();
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  // The crosshair follows the pointer, inverted.
  SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(200, 150));
  EXPECT_EQ(At(hwnd, 5, 150), RGB(0xBF, 0xBF, 0xBF));
  EXPECT_EQ(At(hwnd, 200, 5), RGB(0xBF, 0xBF, 0xBF));
  EXPECT_EQ(At(hwnd, 5, 5), RGB(0x40, 0x40, 0x40));
  SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
  EXPECT_EQ(At(hwnd, 5, 150), RGB(0x40, 0x40, 0x40));  // the old crosshair is gone
  // Pressed at 200,150 and dragged up and left to 50,40.
  SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 150));
  SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 40));
  EXPECT_TRUE(form->Dragging());
  EXPECT_EQ(At(hwnd, 120, 41), RGB(0xBF, 0xBF, 0xBF));  // the top side, at the pointer + 1
  EXPECT_EQ(At(hwnd, 5, 100), RGB(0x40, 0x40, 0x40));   // no crosshair while dragging
  SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(50, 40));
  const std::optional<RECT> region = form->Run();  // the release already ended it
  ASSERT_TRUE(region);
  EXPECT_EQ(region->left, 51);  // the pointer + 1
  EXPECT_EQ(region->top, 41);
  EXPECT_EQ(region->right, 200);
  EXPECT_EQ(region->bottom, 150);
  EXPECT_FALSE(IsWindow(hwnd));
  plat::StopDisplay();
}
