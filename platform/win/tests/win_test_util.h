// A window whose procedure is a std::function, for tests.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "plat/win.h"

namespace wintest {

using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// The handler's address arrives as the create parameter and is stored at WM_NCCREATE, before the
// lookup below, so the handler already sees that message. Messages sent earlier, and windows
// created with a null or empty handler, fall through to DefWindowProc.
inline LRESULT CALLBACK FunctionProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* handler = reinterpret_cast<Handler*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (handler && *handler) return (*handler)(hwnd, msg, wParam, lParam);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

inline const char* ClassName() {
  // A class name can be registered only once, so repeated calls must skip the registration and
  // just return the name.
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = FunctionProc;
    wc.lpszClassName = "WinTestWindow";
    RegisterClass(&wc);
  });
  return "WinTestWindow";
}

// Owns the handler; destroys the window (on the creating thread) when it goes.
class TestWindow {
 public:
  explicit TestWindow(Handler handler = {}, DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr,
                      const char* title = "test", int id = 0, DWORD exStyle = 0)
      : handler_(std::make_unique<Handler>(std::move(handler))) {
    // CreateWindowEx sends messages before it returns. The handler therefore has to exist already,
    // and while it runs for those messages hwnd_ is still null.
    hwnd_ = CreateWindowEx(exStyle, ClassName(), title, style, 10, 10, 200, 100, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, handler_.get());
  }
  // The window may be gone already, destroyed by the test or along with its parent. This body runs
  // before handler_ is freed, so the handler can still receive the destruction messages.
  ~TestWindow() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  HWND hwnd() const { return hwnd_; }
  // Assigns into the existing object, so the pointer kept in the window's user data stays valid.
  void SetHandler(Handler h) { *handler_ = std::move(h); }

 private:
  std::unique_ptr<Handler> handler_;
  HWND hwnd_ = nullptr;
};

inline LRESULT Default(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace wintest
