// A parent window that records what its controls tell it, and input helpers.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/controls.h"

namespace ctltest {

// One flat record serves all the recorded messages, so a field's meaning depends on msg. For
// WM_DRAWITEM, code holds the control type and pos the item data; for DTN_DATETIMECHANGE, pos is
// the day and item the month. Fields a message does not fill keep their zero defaults.
struct Event {
  UINT msg = 0;
  UINT id = 0;
  UINT code = 0;      // notification or scroll code
  int pos = 0;        // HIWORD of a scroll message
  HWND from = nullptr;
  DWORD stage = 0;    // custom draw
  DWORD_PTR item = 0;
  UINT state = 0;     // item state of a draw request
  RECT rect{};
};

// The window stores a raw pointer to this object, so a Host must stay at one address; copying is
// deleted for that reason. Events pile up in order of arrival until a test clears them, and
// creating controls or moving focus may already add some.
class Host {
 public:
  explicit Host(int width = 400, int height = 300) {
    static std::once_flag once;
    // All hosts in the process share one class name, and registering the same class a second time
    // would fail.
    std::call_once(once, [] {
      WNDCLASS wc{};
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = &Host::Proc;
      // Reserves room for one pointer at offset 0, where Proc keeps the Host.
      wc.cbWndExtra = sizeof(void*);
      wc.lpszClassName = "CtlTestHost";
      RegisterClass(&wc);
    });
    plat::RegisterStandardControls();
    // Proc already runs during this call, before hwnd_ is assigned, so it finds the object through
    // the creation parameter and must not rely on hwnd_.
    hwnd_ = CreateWindowEx(0, "CtlTestHost", "host", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                           nullptr, this);
  }
  ~Host() {
    // A test may have destroyed the window itself. Destroying it here, while the members still
    // exist, lets Proc go on recording what arrives during teardown.
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  HWND hwnd() const { return hwnd_; }
  // For a child window the menu argument carries the control id, which comes back as Event::id.
  // The controls are children of the host, so they are destroyed with it.
  HWND Add(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id, DWORD exStyle = 0) {
    return CreateWindowEx(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd_,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  }

  std::vector<Event> events;
  // Answers of the parent.
  LRESULT customDrawAnswer = CDRF_DODEFAULT;
  // Called after the event is recorded; when empty, the answer is 0. Custom draw does not come
  // here but gets customDrawAnswer.
  std::function<LRESULT(const Event&)> notifyAnswer;  // other WM_NOTIFY codes
  HBRUSH staticBrush = nullptr;
  // When empty, the height the control put into the request is left as it was.
  std::function<UINT(const MEASUREITEMSTRUCT&)> measure;  // item heights

  // Returns copies in arrival order, so the result stays valid after events is cleared or grows.
  std::vector<Event> Of(UINT msg) const {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.msg == msg) out.push_back(e);
    return out;
  }
  std::vector<UINT> Codes(UINT msg) const {
    std::vector<UINT> out;
    for (const Event& e : events)
      if (e.msg == msg) out.push_back(e.code);
    return out;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The first message that carries the creation parameter; from here on the pointer can be read
    // back from the window's extra bytes.
    if (msg == WM_NCCREATE)
      SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<Host*>(GetWindowLongPtr(hwnd, 0));
    // Messages that come before WM_NCCREATE find a null pointer and get default handling.
    if (!self) return DefWindowProc(hwnd, msg, wParam, lParam);
    Event e;
    e.msg = msg;
    switch (msg) {
      case WM_COMMAND:
        e.id = LOWORD(wParam);
        e.code = HIWORD(wParam);
        e.from = reinterpret_cast<HWND>(lParam);
        self->events.push_back(e);
        return 0;
      case WM_HSCROLL:
      case WM_VSCROLL:
        e.code = LOWORD(wParam);
        // The cast through short keeps the sign: a high word of 0xFFFF is recorded as -1, not
        // 65535.
        e.pos = static_cast<short>(HIWORD(wParam));
        e.from = reinterpret_cast<HWND>(lParam);
        self->events.push_back(e);
        return 0;
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        e.id = static_cast<UINT>(header->idFrom);
        e.code = header->code;
        e.from = header->hwndFrom;
        if (header->code == NM_CUSTOMDRAW) {
          const auto* cd = reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
          e.stage = cd->dwDrawStage;
          e.item = cd->dwItemSpec;
          e.state = cd->uItemState;
          e.rect = cd->rc;
          self->events.push_back(e);
          // One fixed answer goes back for all draw stages, so a test that wants item stages must
          // set CDRF_NOTIFYITEMDRAW before the control paints.
          return self->customDrawAnswer;
        }
        if (header->code == DTN_DATETIMECHANGE) {
          const auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(lParam);
          e.pos = change->st.wDay;
          e.item = change->st.wMonth;
        }
        self->events.push_back(e);
        return self->notifyAnswer ? self->notifyAnswer(e) : 0;
      }
      case WM_DRAWITEM: {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        e.id = dis->CtlID;
        e.code = dis->CtlType;
        e.item = dis->itemID;
        e.state = dis->itemState;
        e.rect = dis->rcItem;
        e.pos = static_cast<int>(dis->itemData);
        e.from = dis->hwndItem;
        self->events.push_back(e);
        return TRUE;
      }
      case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        e.id = mis->CtlID;
        e.item = mis->itemID;
        e.pos = static_cast<int>(mis->itemData);
        self->events.push_back(e);
        if (self->measure) mis->itemHeight = self->measure(*mis);
        return TRUE;
      }
      case WM_LBUTTONDOWN:
        self->events.push_back(e);
        return 0;
      case WM_CTLCOLORSTATIC:
        if (self->staticBrush) return reinterpret_cast<LRESULT>(self->staticBrush);
        return 0;
      default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
  }

  HWND hwnd_ = nullptr;
};

// Mouse input through the window layer's input queue, at client point `p` of `hwnd`.
inline void Press(HWND hwnd, POINT p, bool down) {
  // Injected input takes screen coordinates; p is a by-value copy, so the caller's point is
  // unchanged.
  ClientToScreen(hwnd, &p);
  plat::InjectMouseButton(plat::MouseButton::Left, down, p.x, p.y);
  // Pumping here means the control has handled the input when the helper returns, so a test can
  // check results at once.
  plat::PumpPending();
}
inline void MoveTo(HWND hwnd, POINT p) {
  ClientToScreen(hwnd, &p);
  plat::InjectMouseMove(p.x, p.y);
  plat::PumpPending();
}
inline void Click(HWND hwnd, POINT p) {
  Press(hwnd, p, true);
  Press(hwnd, p, false);
}
inline POINT Centre(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}
inline void Key(UINT vk) {
  plat::InjectKey(vk, true);
  plat::InjectKey(vk, false);
  plat::PumpPending();
}
inline void Type(const std::string& ascii) {
  // Going through unsigned char stops bytes above 0x7F from being sign-extended into huge code
  // points. Each byte is sent as a character of its own, so multi-byte UTF-8 text cannot be typed
  // this way.
  for (char c : ascii) plat::InjectChar(static_cast<char32_t>(static_cast<unsigned char>(c)));
  plat::PumpPending();
}
// The modifier goes down first and up last, so it is held for both the press and the release of
// the key.
inline void Chord(UINT modifier, UINT vk) {
  plat::InjectKey(modifier, true);
  plat::InjectKey(vk, true);
  plat::InjectKey(vk, false);
  plat::InjectKey(modifier, false);
  plat::PumpPending();
}
inline std::string TextOf(HWND hwnd) {
  // Longer texts come back cut to 511 bytes plus the terminator.
  char buffer[512] = {};
  GetWindowText(hwnd, buffer, sizeof buffer);
  return buffer;
}
// Paints everything pending and returns the pixel at a client point of `hwnd`.
inline COLORREF PixelAt(HWND hwnd, POINT p) {
  plat::PumpPending();
  // The pixel buffer belongs to the top-level window, so the point goes from client to screen
  // coordinates and then relative to that window's corner.
  HWND top = GetAncestor(hwnd, GA_ROOT);
  ClientToScreen(hwnd, &p);
  RECT wr;
  GetWindowRect(top, &wr);
  plat::WindowPixels pixels;
  if (!plat::GetWindowPixels(top, &pixels)) return CLR_INVALID;
  const int x = p.x - wr.left, y = p.y - wr.top;
  if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) return CLR_INVALID;
  // Rows are strideBytes / 4 pixels apart, which may be more than the width, so the row offset
  // must not use width.
  const std::uint32_t v = pixels.bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.strideBytes / 4) + static_cast<std::size_t>(x)];
  // The buffer holds red in bits 16 to 23 while COLORREF holds it in the lowest byte: 0x00C80000
  // becomes RGB(200, 0, 0).
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

}  // namespace ctltest
