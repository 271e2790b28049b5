#include <gtest/gtest.h>

#include <vector>

#include "plat/gdi.h"
#include "plat/testdriver.h"
#include "plat/win.h"
#include "win_test_util.h"

using wintest::TestWindow;
namespace drv = plat::test;

namespace {

std::uint32_t Rgb(COLORREF c) { return (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c); }

std::uint32_t PixelAt(HWND top, int x, int y) {
  plat::WindowPixels px;
  if (!plat::GetWindowPixels(top, &px)) return 0xFFFFFFFFu;
  return px.bits[static_cast<std::size_t>(y) * (px.strideBytes / 4) + x] & 0xFFFFFF;
}

// How many caption pixels show the caption text colour (the title's glyphs).
int TextPixels(HWND top, COLORREF textColour) {
  int count = 0;
  const int height = GetSystemMetrics(SM_CYCAPTION);
  for (int y = 3; y < 3 + height; ++y)
    for (int x = 3; x < 120; ++x) count += PixelAt(top, x, y) == Rgb(textColour);
  return count;
}

// A captioned window gets its frame drawn by the platform with every paint:
// the caption bar in the active or inactive colour with the window text, a
// close button, and the frame follows SetWindowText.
TEST(CaptionFrame, CaptionBarShowsTheTitleInTheActiveState) {
  TestWindow w({}, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, nullptr, "Title");
  SetWindowPos(w.hwnd(), HWND_TOPMOST, 100, 100, 240, 120, 0);
  SetActiveWindow(w.hwnd());
  drv::Pump();
  const int x = 140, y = 3 + GetSystemMetrics(SM_CYCAPTION) / 2;  // in the bar, right of the text
  EXPECT_EQ(PixelAt(w.hwnd(), x, y), Rgb(GetSysColor(COLOR_ACTIVECAPTION)));
  const int shortTitle = TextPixels(w.hwnd(), GetSysColor(COLOR_CAPTIONTEXT));
  EXPECT_GT(shortTitle, 10);
  SetWindowText(w.hwnd(), "A longer title");
  EXPECT_GT(TextPixels(w.hwnd(), GetSysColor(COLOR_CAPTIONTEXT)), shortTitle);

  TestWindow other({}, WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, nullptr, "Other");
  SetActiveWindow(other.hwnd());
  drv::Pump();
  EXPECT_EQ(PixelAt(w.hwnd(), x, y), Rgb(GetSysColor(COLOR_INACTIVECAPTION)));
}

// The caption buttons are hit-tested and act when the mouse goes up on them:
// the close button gives WM_SYSCOMMAND SC_CLOSE, which gives WM_CLOSE.
TEST(CaptionFrame, CloseButtonSendsScCloseThenWmClose) {
  std::vector<UINT> seen;
  TestWindow w([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_SYSCOMMAND) seen.push_back(static_cast<UINT>(wp & 0xFFF0));
    if (m == WM_CLOSE) {
      seen.push_back(WM_CLOSE);
      return 0;
    }
    return wintest::Default(h, m, wp, lp);
  }, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE);
  SetWindowPos(w.hwnd(), HWND_TOPMOST, 300, 200, 240, 120, 0);
  drv::Pump();
  const RECT r = drv::ScreenRect(w.hwnd());
  const int cy = r.top + 3 + GetSystemMetrics(SM_CYCAPTION) / 2;
  struct Row {
    const char* name;
    int x;
    LRESULT hit;
  };
  const int size = GetSystemMetrics(SM_CYCAPTION) - 4;
  const std::vector<Row> rows = {
      {"close", r.right - 3 - 2 - size / 2, HTCLOSE},
      {"maximize", r.right - 3 - 2 - size - 2 - size / 2, HTMAXBUTTON},
      {"minimize", r.right - 3 - 2 - 2 * size - 2 - size / 2, HTMINBUTTON},
      {"caption", r.left + 60, HTCAPTION},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SendMessage(w.hwnd(), WM_NCHITTEST, 0, MAKELPARAM(row.x, cy)), row.hit);
  }
  // Pressed on close, released elsewhere: nothing.
  plat::InjectMouseButton(plat::MouseButton::Left, true, rows[0].x, cy);
  plat::InjectMouseButton(plat::MouseButton::Left, false, r.left + 60, cy);
  drv::Pump();
  EXPECT_TRUE(seen.empty());
  plat::InjectMouseButton(plat::MouseButton::Left, true, rows[0].x, cy);
  plat::InjectMouseButton(plat::MouseButton::Left, false, rows[0].x, cy);
  drv::Pump();
  EXPECT_EQ(seen, (std::vector<UINT>{SC_CLOSE, WM_CLOSE}));
}

// Frameless pop-ups keep every pixel to themselves.
TEST(CaptionFrame, PopupsWithoutCaptionStayFrameless) {
  TestWindow w([](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m != WM_PAINT) return wintest::Default(h, m, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT all{0, 0, 1000, 1000};
    HBRUSH brush = CreateSolidBrush(RGB(0, 200, 0));
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    EndPaint(h, &ps);
    return 0;
  }, WS_POPUP | WS_VISIBLE);
  SetWindowPos(w.hwnd(), HWND_TOPMOST, 500, 300, 100, 60, 0);
  SetActiveWindow(w.hwnd());
  drv::Pump();
  EXPECT_EQ(PixelAt(w.hwnd(), 0, 0), 0x00C800u);
  EXPECT_EQ(PixelAt(w.hwnd(), 99, 5), 0x00C800u);
}

}  // namespace
