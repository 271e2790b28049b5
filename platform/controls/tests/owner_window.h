// A visible top-level window whose messages go to a test's function, with the
// screen pixel reader the drawing tests use.
#pragma once

#include <functional>
#include <mutex>

#include "plat/controls.h"

namespace popuptest {

using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;

// Creates a popup window and hands its messages to a replaceable function, so a test can watch or
// answer them, while the free functions below turn client points into screen points and read back
// what was painted there. The window's user data holds a raw pointer to the object. That is why
// copying is disabled and why the destructor takes the window down with the object.
class OwnerWindow {
 public:
  explicit OwnerWindow(int x = 100, int y = 100, int width = 300, int height = 200) {
    static std::once_flag once;
    std::call_once(once, [] {
      WNDCLASS wc{};
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = &OwnerWindow::Proc;
      wc.lpszClassName = "PopupTestOwner";
      RegisterClass(&wc);
    });
    hwnd_ = CreateWindowEx(0, "PopupTestOwner", "owner", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr,
                           nullptr, nullptr, this);
  }
  ~OwnerWindow() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  OwnerWindow(const OwnerWindow&) = delete;
  OwnerWindow& operator=(const OwnerWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  HWND AddChild(const char* cls, int id, int x, int y, int w, int h, const char* text = "") {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE, x, y, w, h, hwnd_,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  }
  Handler handler;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE)
      SetWindowLongPtr(hwnd, GWLP_USERDATA,
                       reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<OwnerWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    LRESULT result = 0;
    // True from the handler means result is the answer; false discards result and takes the
    // default path. Messages sent during creation get default handling too, because handler can
    // only be assigned once the constructor has returned.
    if (self && self->handler && self->handler(hwnd, msg, wParam, lParam, &result)) return result;
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  HWND hwnd_ = nullptr;
};

// The colour shown at a screen point of a top-level window (after painting).
inline COLORREF ScreenPixel(HWND topLevel, POINT screen) {
  plat::PumpPending();
  RECT wr;
  GetWindowRect(topLevel, &wr);
  plat::WindowPixels pixels;
  if (!plat::GetWindowPixels(topLevel, &pixels)) return CLR_INVALID;
  // The pixel buffer starts at the window's top left corner, not the client area's, so the window
  // rectangle is subtracted.
  const int x = screen.x - wr.left, y = screen.y - wr.top;
  if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) return CLR_INVALID;
  const std::uint32_t v =
      pixels.bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.strideBytes / 4) + static_cast<std::size_t>(x)];
  // The buffer holds red in the high colour byte while COLORREF holds it in the low one:
  // 0xFF0054A6 becomes RGB(0, 84, 166).
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

inline POINT ScreenPoint(HWND hwnd, POINT client) {
  ClientToScreen(hwnd, &client);
  return client;
}

}  // namespace popuptest
