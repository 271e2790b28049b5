// The SDL display on a real (virtual) X server, driven through XTest: typed
// text arrives once, captioned windows show their frame and title, window
// regions shape the X window, and SIGTERM closes through WM_CLOSE.
#include <gtest/gtest.h>

#include <signal.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plat/display.h"
#include "plat/signals.h"
#include "plat/testdriver.h"
#include "real_display_util.h"

namespace {

using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

LRESULT CALLBACK HandlerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE)
    SetWindowLongPtr(hwnd, GWLP_USERDATA,
                     reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams));
  auto* handler = reinterpret_cast<Handler*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (handler && *handler) return (*handler)(hwnd, msg, wParam, lParam);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A top-level window whose procedure is `handler` (DefWindowProc for the rest).
class Shown {
 public:
  Shown(const char* title, DWORD style, RECT at, Handler handler = {})
      : handler_(std::make_unique<Handler>(std::move(handler))) {
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = HandlerProc;
      wc.lpszClassName = "RealDisplayTestWindow";
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    hwnd_ = CreateWindowEx(0, "RealDisplayTestWindow", title, style, at.left, at.top, at.right - at.left,
                           at.bottom - at.top, nullptr, nullptr, nullptr, handler_.get());
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
  }
  ~Shown() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  HWND hwnd() const { return hwnd_; }

 private:
  std::unique_ptr<Handler> handler_;
  HWND hwnd_ = nullptr;
};

class RealDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!realdisplay::UnderXvfb()) GTEST_SKIP() << "runs inside RealDisplayUnderXvfb.EveryCasePasses";
    ASSERT_EQ(plat::StartDisplay(), plat::DisplayBackend::Sdl);
    ASSERT_TRUE(x.ok());
  }
  // Waits for the X window of `title` and returns where it is.
  RECT Mapped(const char* title) {
    RECT r{};
    EXPECT_TRUE(realdisplay::Eventually([&] { return x.FindWindow(title, &r); })) << title;
    return r;
  }
  realdisplay::XServer x;
};

TEST(RealDisplayUnderXvfb, EveryCasePasses) {
  if (!realdisplay::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  EXPECT_EQ(realdisplay::RunUnderXvfb("RealDisplay.*"), 0);
}

// Keys typed on the X server give one WM_CHAR per character; Ctrl+A gives
// only its control character.
TEST_F(RealDisplay, TypedTextArrivesOnce) {
  std::u32string typed;
  Shown w("Typing", WS_POPUP, RECT{100, 100, 300, 200}, [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_CHAR) typed.push_back(static_cast<char32_t>(wp));
    return DefWindowProc(h, m, wp, lp);
  });
  SetActiveWindow(w.hwnd());
  SetFocus(w.hwnd());
  const RECT r = Mapped("Typing");
  x.MovePointer((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // The display gives a window it shows the X keyboard focus, and reads the
  // keyboard's state when it hears of that: keys typed before then could
  // arrive with modifiers held later. A probe key that arrives shows that
  // the focus has been taken.
  ASSERT_TRUE(realdisplay::Eventually([&] { return x.HasKeyboardFocus("Typing"); }));
  x.Key(XK_space);
  ASSERT_TRUE(realdisplay::Eventually([&] { return !typed.empty(); }));
  typed.clear();
  x.Key(XK_x);
  x.Key(XK_y);
  x.Key(XK_1);
  x.Key(XK_z, {XK_Shift_L});
  x.Key(XK_a, {XK_Control_L});
  x.Key(XK_Return);  // comes last: anything doubled would come before it
  ASSERT_TRUE(realdisplay::Eventually([&] { return !typed.empty() && typed.back() == U'\r'; }));
  EXPECT_EQ(typed, std::u32string(U"xy1Z\x01\r"));
}

// A short-lived window (a progress box) takes the X keyboard focus when it
// is mapped; once it is gone the keys go to the active window again.
TEST_F(RealDisplay, KeysReachTheActiveWindowAfterAShortLivedWindowCloses) {
  std::u32string typed;
  Shown w("Staying", WS_POPUP, RECT{100, 100, 300, 200}, [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_CHAR) typed.push_back(static_cast<char32_t>(wp));
    return DefWindowProc(h, m, wp, lp);
  });
  SetActiveWindow(w.hwnd());
  SetFocus(w.hwnd());
  Mapped("Staying");
  ASSERT_TRUE(realdisplay::Eventually([&] { return x.HasKeyboardFocus("Staying"); }));
  {
    Shown brief("Working", WS_POPUP, RECT{400, 100, 500, 150});
    Mapped("Working");
    ASSERT_TRUE(realdisplay::Eventually([&] { return x.HasKeyboardFocus("Working"); }))
        << "the display maps a window with the keyboard focus";
  }
  SetActiveWindow(w.hwnd());
  SetFocus(w.hwnd());
  EXPECT_TRUE(realdisplay::Eventually([&] { return x.HasKeyboardFocus("Staying"); }));
  x.Key(XK_q);
  EXPECT_TRUE(realdisplay::Eventually([&] { return typed == U"q"; }));
}

// A captioned window shows the platform's caption bar with its title, the
// same pixels as the window's own rendering, and its X window has the title.
TEST_F(RealDisplay, CaptionBarWithTheTitle) {
  Shown w("Caption test", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, RECT{300, 200, 560, 340});
  SetActiveWindow(w.hwnd());
  const RECT r = Mapped("Caption test");
  plat::Image own;
  ASSERT_TRUE(plat::CaptureWindow(w.hwnd(), &own));
  const RECT caption{0, 0, own.width, 3 + GetSystemMetrics(SM_CYCAPTION)};
  EXPECT_TRUE(realdisplay::Eventually([&] { return realdisplay::SamePixels(x.Capture(r), own, caption); }));
  int captionColour = 0;
  for (std::uint32_t p : own.pixels) captionColour += (p & 0xFFFFFF) == realdisplay::Rgb(GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_GT(captionColour, 1000);
  SetWindowText(w.hwnd(), "Renamed");
  EXPECT_TRUE(realdisplay::Eventually([&] { return x.FindWindow("Renamed", nullptr); }));
}

// A window region or a layered colour key shapes the X window: the desktop
// shows through the rounded corners.
TEST_F(RealDisplay, DesktopShowsThroughARoundedCorner) {
  x.SetDesktopColour(plat::kDesktopColour);
  constexpr COLORREF kKey = RGB(255, 0, 255);
  struct Row {
    const char* title;
    DWORD exStyle;
    std::function<void(HWND)> shape;
  };
  const std::vector<Row> rows = {
      {"Region", 0, [](HWND h) { SetWindowRgn(h, CreateRoundRectRgn(0, 0, 201, 121, 40, 40), TRUE); }},
      {"Colour key", WS_EX_LAYERED, [](HWND h) { SetLayeredWindowAttributes(h, kKey, 255, LWA_COLORKEY); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    // Green inside a rounded rectangle, the colour key outside it.
    Shown w(row.title, WS_POPUP, RECT{500, 400, 700, 520}, [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      if (m != WM_PAINT) return DefWindowProc(h, m, wp, lp);
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT all{0, 0, 1000, 1000};
      HBRUSH key = CreateSolidBrush(kKey);
      FillRect(dc, &all, key);
      DeleteObject(key);
      HRGN inside = CreateRoundRectRgn(0, 0, 201, 121, 40, 40);
      HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
      FillRgn(dc, inside, green);
      DeleteObject(green);
      DeleteObject(inside);
      EndPaint(h, &ps);
      return 0;
    });
    if (row.exStyle) SetWindowLong(w.hwnd(), GWL_EXSTYLE, static_cast<LONG>(row.exStyle));
    row.shape(w.hwnd());
    InvalidateRect(w.hwnd(), nullptr, TRUE);
    UpdateWindow(w.hwnd());
    const RECT r = Mapped(row.title);
    EXPECT_TRUE(realdisplay::Eventually([&] {
      const plat::Image shown = x.Capture(r);
      return realdisplay::At(shown, 1, 1) == realdisplay::Rgb(plat::kDesktopColour) &&
             realdisplay::At(shown, 198, 118) == realdisplay::Rgb(plat::kDesktopColour) &&
             realdisplay::At(shown, 100, 60) == 0x00A000u;
    }));
  }
}

// The caption bar moves the real window when dragged, and its close button
// closes the window through WM_SYSCOMMAND and WM_CLOSE.
TEST_F(RealDisplay, CaptionDragMovesAndCloseButtonCloses) {
  std::vector<UINT> seen;
  Shown w("Dragged", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, RECT{100, 300, 340, 420},
          [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_SYSCOMMAND) seen.push_back(static_cast<UINT>(wp & 0xFFF0));
            if (m == WM_CLOSE) seen.push_back(WM_CLOSE);
            return DefWindowProc(h, m, wp, lp);
          });
  const RECT r = Mapped("Dragged");
  const int captionY = r.top + 3 + GetSystemMetrics(SM_CYCAPTION) / 2;
  x.MovePointer(r.left + 60, captionY);
  x.Press(true);
  x.MovePointer(r.left + 100, captionY + 20);
  x.MovePointer(r.left + 140, captionY + 40);
  x.Press(false);
  RECT moved{};
  EXPECT_TRUE(realdisplay::Eventually([&] {
    return x.FindWindow("Dragged", &moved) && moved.left == r.left + 80 && moved.top == r.top + 40;
  }));
  EXPECT_EQ(plat::test::ScreenRect(w.hwnd()).left, r.left + 80);
  x.Click(moved.right - 3 - 2 - (GetSystemMetrics(SM_CYCAPTION) - 4) / 2, moved.top + 3 + GetSystemMetrics(SM_CYCAPTION) / 2);
  ASSERT_TRUE(realdisplay::Eventually([&] { return !IsWindow(w.hwnd()); }));
  EXPECT_EQ(seen, (std::vector<UINT>{SC_CLOSE, WM_CLOSE}));
}

// A drag inside the client area (a pen stroke) follows the pointer, however
// it moves (device motion or a warp), and ends where it is released.
TEST_F(RealDisplay, DragInsideTheClientAreaFollowsThePointer) {
  std::vector<POINT> moves;
  POINT released{-1, -1};
  Shown w("Canvas", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, RECT{200, 200, 500, 400},
          [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_MOUSEMOVE && (wp & MK_LBUTTON)) moves.push_back(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            if (m == WM_LBUTTONUP) released = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            return DefWindowProc(h, m, wp, lp);
          });
  Mapped("Canvas");
  auto screen = [&](int cx, int cy) {
    POINT p{cx, cy};
    ClientToScreen(w.hwnd(), &p);
    return p;
  };
  const struct {
    const char* how;
    bool warp;
  } ways[] = {{"device motion", false}, {"warps", true}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    moves.clear();
    released = POINT{-1, -1};
    auto move = [&](int cx, int cy) {
      const POINT p = screen(cx, cy);
      if (way.warp) x.WarpPointer(p.x, p.y);
      else x.MovePointer(p.x, p.y);
    };
    move(20, 20);
    x.Press(true);
    move(60, 50);
    ASSERT_TRUE(realdisplay::Eventually([&] { return !moves.empty() && moves.back().x == 60 && moves.back().y == 50; }));
    move(120, 90);
    ASSERT_TRUE(realdisplay::Eventually([&] { return moves.back().x == 120 && moves.back().y == 90; }));
    x.Press(false);
    ASSERT_TRUE(realdisplay::Eventually([&] { return released.x >= 0; }));
    EXPECT_EQ(released.x, 120);
    EXPECT_EQ(released.y, 90);
  }
}

// SIGTERM closes the main window through WM_CLOSE, and its X window goes.
TEST_F(RealDisplay, SigtermClosesThroughWmClose) {
  int closes = 0;
  Shown w("Stopping", WS_POPUP, RECT{150, 450, 350, 550}, [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_CLOSE) ++closes;
    return DefWindowProc(h, m, wp, lp);
  });
  Mapped("Stopping");
  HWND main = w.hwnd();
  plat::CloseMainWindowOnSignals([main] { return main; });
  raise(SIGTERM);
  ASSERT_TRUE(realdisplay::Eventually([&] { return !IsWindow(main); }));
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(realdisplay::Eventually([&] { return !x.FindWindow("Stopping", nullptr); }));
}

}  // namespace

namespace {

// A screen capture (a blit from the screen DC with CAPTUREBLT, as the screen
// recorders grab) sees the X server's desktop, where other programs' windows
// are; a plain blit reads this program's own screen.
TEST_F(RealDisplay, ScreenCaptureSeesTheWholeDesktop) {
  constexpr COLORREF kOtherDesktop = RGB(20, 160, 90);
  x.SetDesktopColour(kOtherDesktop);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ old = SelectObject(memory, bitmap);
  EXPECT_TRUE(realdisplay::Eventually([&] {
    BitBlt(memory, 0, 0, 8, 8, screen, 900, 700, SRCCOPY | CAPTUREBLT);
    return GetPixel(memory, 4, 4) == kOtherDesktop;
  }));
  BitBlt(memory, 0, 0, 8, 8, screen, 900, 700, SRCCOPY);
  EXPECT_NE(GetPixel(memory, 4, 4), kOtherDesktop);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  x.SetDesktopColour(plat::kDesktopColour);
}

}  // namespace
