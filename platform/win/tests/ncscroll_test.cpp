// Scroll bars in the non-client area of windows with WS_HSCROLL / WS_VSCROLL.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plat/gdi.h"
#include "plat/testdriver.h"
#include "plat/win.h"
#include "win_test_util.h"

using wintest::TestWindow;
namespace drv = plat::test;

namespace {

constexpr int kBar = 17;

struct ScrollEvent {
  UINT msg;
  UINT code;
  int pos;
  bool operator==(const ScrollEvent&) const = default;
};

// A window that records its scroll messages and sizes and fills its client white.
struct ScrolledWindow {
  std::vector<ScrollEvent> scrolls;
  std::vector<SIZE> sizes;
  TestWindow window{[this](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                      if (m == WM_VSCROLL || m == WM_HSCROLL)
                        scrolls.push_back(ScrollEvent{m, LOWORD(wp), static_cast<short>(HIWORD(wp))});
                      if (m == WM_SIZE) sizes.push_back(SIZE{LOWORD(lp), HIWORD(lp)});
                      if (m == WM_PAINT) {
                        PAINTSTRUCT ps;
                        HDC dc = BeginPaint(h, &ps);
                        RECT rc;
                        GetClientRect(h, &rc);
                        FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
                        EndPaint(h, &ps);
                        return 0;
                      }
                      return wintest::Default(h, m, wp, lp);
                    },
                    WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL};
  HWND hwnd() const { return window.hwnd(); }
};

void SetBar(HWND hwnd, int bar, int pos, UINT page = 10) {
  plat::WindowScrollState s;
  s.min = 0;
  s.max = 99;
  s.page = page;
  s.pos = pos;
  s.used = true;
  ASSERT_TRUE(plat::SetWindowScrollState(hwnd, bar, s, true));
}

COLORREF WindowPixel(HWND top, int x, int y) {
  plat::PumpPending();
  plat::WindowPixels px;
  if (!plat::GetWindowPixels(top, &px)) return CLR_INVALID;
  const std::uint32_t v =
      px.bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(px.strideBytes / 4) + static_cast<std::size_t>(x)];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

TEST(NonClientScrollBars, BarsTakeTheirRoomFromTheClientAreaOnceGivenAState) {
  ScrolledWindow w;
  SetWindowPos(w.hwnd(), HWND_TOPMOST, 300, 200, 200, 100, SWP_NOACTIVATE);
  RECT rc;
  GetClientRect(w.hwnd(), &rc);
  EXPECT_EQ(rc.right, 200);  // a bar without a state (a control drawing its own) takes nothing
  w.sizes.clear();
  SetBar(w.hwnd(), SB_VERT, 0);
  GetClientRect(w.hwnd(), &rc);
  EXPECT_EQ(rc.right, 200 - kBar);
  EXPECT_EQ(rc.bottom, 100);
  SetBar(w.hwnd(), SB_HORZ, 0);
  GetClientRect(w.hwnd(), &rc);
  EXPECT_EQ(rc.bottom, 100 - kBar);
  ASSERT_EQ(w.sizes.size(), 2u);  // each bar that came told the window its new size
  EXPECT_EQ(w.sizes[1].cx, 200 - kBar);
  EXPECT_EQ(w.sizes[1].cy, 100 - kBar);
  SetBar(w.hwnd(), SB_VERT, 40);  // a new position does not resize
  EXPECT_EQ(w.sizes.size(), 2u);

  const struct {
    POINT screen;
    LRESULT hit;
  } hits[] = {{{300 + 190, 200 + 10}, HTVSCROLL}, {{300 + 10, 200 + 90}, HTHSCROLL},
              {{300 + 190, 200 + 90}, HTBORDER}, {{300 + 10, 200 + 10}, HTCLIENT}};
  for (const auto& h : hits)
    EXPECT_EQ(SendMessage(w.hwnd(), WM_NCHITTEST, 0, MAKELPARAM(h.screen.x, h.screen.y)), h.hit)
        << h.screen.x << "," << h.screen.y;

  // Taking the style away gives the room back.
  SetWindowLongPtr(w.hwnd(), GWL_STYLE, GetWindowLongPtr(w.hwnd(), GWL_STYLE) & ~WS_VSCROLL);
  GetClientRect(w.hwnd(), &rc);
  EXPECT_EQ(rc.right, 200);
  EXPECT_EQ(w.sizes.back().cx, 200);
}

TEST(NonClientScrollBars, ArrowsTrackAndThumbAreDrawnFlat) {
  ScrolledWindow w;
  SetWindowPos(w.hwnd(), HWND_TOPMOST, 300, 200, 200, 100, SWP_NOACTIVATE);
  SetBar(w.hwnd(), SB_VERT, 0, 50);  // the thumb fills half the track
  UpdateWindow(w.hwnd());
  // Vertical bar: x 183..199, y 0..99; arrows 17 high, thumb from y 17.
  EXPECT_EQ(WindowPixel(w.hwnd(), 184, 1), RGB(218, 218, 218));   // up arrow box
  EXPECT_EQ(WindowPixel(w.hwnd(), 184, 98), RGB(218, 218, 218));  // down arrow box
  EXPECT_EQ(WindowPixel(w.hwnd(), 191, 30), RGB(166, 166, 166));  // thumb
  EXPECT_EQ(WindowPixel(w.hwnd(), 191, 75), RGB(233, 233, 233));  // track below the thumb
  EXPECT_EQ(WindowPixel(w.hwnd(), 182, 50), RGB(255, 255, 255));  // client
  drv::ClickAt(w.hwnd(), POINT{191, 75});
  InvalidateRect(w.hwnd(), nullptr, TRUE);  // a client repaint keeps the bar
  UpdateWindow(w.hwnd());
  EXPECT_EQ(WindowPixel(w.hwnd(), 191, 30), RGB(166, 166, 166));
}

TEST(NonClientScrollBars, ClicksBecomeScrollMessages) {
  ScrolledWindow w;
  SetWindowPos(w.hwnd(), HWND_TOPMOST, 300, 200, 200, 100, SWP_NOACTIVATE);
  SetBar(w.hwnd(), SB_VERT, 50);
  SetBar(w.hwnd(), SB_HORZ, 0);
  // Vertical bar: 83 long (the horizontal one takes the corner), track 49,
  // thumb 8 at 17 + 41 * 50 / 90 = 39.
  const struct {
    int y;
    UINT code;
  } parts[] = {{5, SB_LINEUP}, {25, SB_PAGEUP}, {60, SB_PAGEDOWN}, {78, SB_LINEDOWN}};
  for (const auto& p : parts) {
    w.scrolls.clear();
    drv::ClickAt(w.hwnd(), POINT{191, p.y});
    EXPECT_EQ(w.scrolls, (std::vector<ScrollEvent>{{WM_VSCROLL, p.code, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}})) << p.y;
  }
  w.scrolls.clear();
  drv::ClickAt(w.hwnd(), POINT{5, 190 - 100});  // left arrow of the horizontal bar
  EXPECT_EQ(w.scrolls, (std::vector<ScrollEvent>{{WM_HSCROLL, SB_LINELEFT, 0}, {WM_HSCROLL, SB_ENDSCROLL, 0}}));

  // Dragging the thumb: track positions while it moves, then the final one.
  w.scrolls.clear();
  POINT grab{191, 41};
  POINT moved{191, 51};  // 10 of the 41 free pixels further: 90 * 10 / 41 positions on
  ClientToScreen(w.hwnd(), &grab);
  ClientToScreen(w.hwnd(), &moved);
  plat::InjectMouseMove(grab.x, grab.y);
  plat::InjectMouseButton(plat::MouseButton::Left, true, grab.x, grab.y);
  plat::InjectMouseMove(moved.x, moved.y);
  plat::InjectMouseButton(plat::MouseButton::Left, false, moved.x, moved.y);
  drv::Pump();
  ASSERT_EQ(w.scrolls.size(), 3u);
  EXPECT_EQ(w.scrolls[0].code, static_cast<UINT>(SB_THUMBTRACK));
  EXPECT_NEAR(w.scrolls[0].pos, 50 + 90 * 10 / 41, 2);
  EXPECT_EQ(w.scrolls[1], (ScrollEvent{WM_VSCROLL, SB_THUMBPOSITION, w.scrolls[0].pos}));
  EXPECT_EQ(w.scrolls[2].code, static_cast<UINT>(SB_ENDSCROLL));
  EXPECT_EQ(GetCapture(), nullptr);

  // Nothing to scroll: clicks do nothing.
  plat::WindowScrollState all;
  ASSERT_TRUE(plat::GetWindowScrollState(w.hwnd(), SB_VERT, &all));
  all.page = 100;
  plat::SetWindowScrollState(w.hwnd(), SB_VERT, all, true);
  w.scrolls.clear();
  drv::ClickAt(w.hwnd(), POINT{191, 5});
  EXPECT_TRUE(w.scrolls.empty());
}

}  // namespace
