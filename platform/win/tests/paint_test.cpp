#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "plat/gdi.h"
#include "plat/win.h"
#include "win_test_util.h"

using wintest::TestWindow;

namespace {

std::uint32_t PixelAt(const plat::WindowPixels& px, int x, int y) {
  return px.bits[static_cast<std::size_t>(y) * (px.strideBytes / 4) + x] & 0xFFFFFF;
}

wintest::Handler Filling(COLORREF colour) {
  return [colour](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m != WM_PAINT) return wintest::Default(h, m, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT all{-1000, -1000, 1000, 1000};  // clipping keeps it inside the window
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    EndPaint(h, &ps);
    return 0;
  };
}

// A child paints into its top-level window's pixels at its own place, and the
// parent's painting leaves the child's area alone.
TEST(Paint, ChildrenDrawIntoTheTopLevelSurfaceClippedToThemselves) {
  TestWindow top(Filling(RGB(255, 0, 0)), WS_POPUP | WS_VISIBLE);
  SetWindowPos(top.hwnd(), nullptr, 0, 0, 100, 80, SWP_NOZORDER | SWP_NOACTIVATE);
  TestWindow child(Filling(RGB(0, 0, 255)), WS_CHILD | WS_VISIBLE, top.hwnd());
  SetWindowPos(child.hwnd(), nullptr, 10, 20, 30, 15, SWP_NOZORDER);
  plat::PumpPending();
  // The parent repaints after the child: the child's pixels stay.
  InvalidateRect(top.hwnd(), nullptr, TRUE);
  plat::PumpPending();
  plat::WindowPixels px;
  ASSERT_TRUE(plat::GetWindowPixels(top.hwnd(), &px));
  ASSERT_EQ(px.width, 100);
  EXPECT_EQ(PixelAt(px, 5, 5), 0xFF0000u);
  EXPECT_EQ(PixelAt(px, 10, 20), 0x0000FFu);
  EXPECT_EQ(PixelAt(px, 39, 34), 0x0000FFu);
  EXPECT_EQ(PixelAt(px, 40, 34), 0xFF0000u);
  EXPECT_EQ(PixelAt(px, 39, 35), 0xFF0000u);
}


// A parent without WS_CLIPCHILDREN may draw over its children (here through
// its whole-window DC, as skinned dialogs put their picture under shaped
// children). Its children paint after it, whatever asked for the paint: the
// parent's own invalidation, or a child's UpdateWindow while the parent
// still waits to paint.
TEST(Paint, ChildrenPaintAfterAParentThatDrawsOverThem) {
  auto coveringParent = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m != WM_PAINT) return wintest::Default(h, m, wp, lp);
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    EndPaint(h, &ps);
    HDC whole = GetWindowDC(h);
    RECT all{0, 0, 1000, 1000};
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(whole, &all, brush);
    DeleteObject(brush);
    ReleaseDC(h, whole);
    return 0;
  };
  struct Row {
    const char* name;
    std::function<void(HWND parent, HWND child)> repaint;
  };
  const std::vector<Row> rows = {
      {"parent invalidated", [](HWND parent, HWND) { InvalidateRect(parent, nullptr, TRUE); }},
      {"part of the parent over the child invalidated",
       [](HWND parent, HWND) {
         const RECT part{15, 25, 20, 30};
         InvalidateRect(parent, &part, TRUE);
       }},
      {"child updated first while both wait",
       [](HWND parent, HWND child) {
         InvalidateRect(parent, nullptr, TRUE);
         InvalidateRect(child, nullptr, TRUE);
         UpdateWindow(child);
       }},
      {"child moved", [](HWND, HWND child) { SetWindowPos(child, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestWindow top(coveringParent, WS_POPUP | WS_VISIBLE);
    SetWindowPos(top.hwnd(), nullptr, 0, 0, 100, 80, SWP_NOZORDER | SWP_NOACTIVATE);
    TestWindow child(Filling(RGB(0, 0, 255)), WS_CHILD | WS_VISIBLE, top.hwnd());
    SetWindowPos(child.hwnd(), nullptr, 12, 20, 30, 15, SWP_NOZORDER);
    plat::PumpPending();
    row.repaint(top.hwnd(), child.hwnd());
    plat::PumpPending();
    plat::WindowPixels px;
    ASSERT_TRUE(plat::GetWindowPixels(top.hwnd(), &px));
    RECT at;
    GetWindowRect(child.hwnd(), &at);
    EXPECT_EQ(PixelAt(px, 5, 5), 0xFF0000u);
    EXPECT_EQ(PixelAt(px, at.left, at.top), 0x0000FFu);
    EXPECT_EQ(PixelAt(px, at.right - 1, at.bottom - 1), 0x0000FFu);
  }
}

}  // namespace

namespace {

// The window owns its region: hit tests follow it and GetWindowRgn copies it.
TEST(Paint, WindowRegionShapesHitTesting) {
  TestWindow w({}, WS_POPUP | WS_VISIBLE);
  SetWindowPos(w.hwnd(), HWND_TOPMOST, 1200, 700, 100, 100, SWP_NOACTIVATE);
  EXPECT_EQ(WindowFromPoint(POINT{1201, 701}), w.hwnd());
  ASSERT_EQ(SetWindowRgn(w.hwnd(), CreateEllipticRgn(0, 0, 100, 100), TRUE), 1);
  EXPECT_NE(WindowFromPoint(POINT{1201, 701}), w.hwnd());  // outside the ellipse
  EXPECT_EQ(WindowFromPoint(POINT{1250, 750}), w.hwnd());
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(GetWindowRgn(w.hwnd(), copy), 0);
  EXPECT_TRUE(PtInRegion(copy, 50, 50));
  EXPECT_FALSE(PtInRegion(copy, 1, 1));
  DeleteObject(copy);
  SetWindowRgn(w.hwnd(), nullptr, TRUE);  // the old region is the window's to delete
  EXPECT_EQ(WindowFromPoint(POINT{1201, 701}), w.hwnd());
}

}  // namespace
