// Default message handling and the caption drag loop.
#include <cstring>
#include <utility>

#include "winimpl.h"

namespace plat::win {
namespace {

// Classifies a screen point by testing areas in a fixed order, and the first match wins: client,
// scroll bars, sizing edges, menu band, caption, border. The lock is held throughout so all
// rectangles describe one state of the window. Rectangles are half-open: with left 100 and right
// 300, x = 299 is inside and x = 300 is outside.
LRESULT HitTest(HWND hwnd, POINT screen) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) return HTNOWHERE;
  const RECT r = ScreenRectLocked(*w);
  if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom) return HTNOWHERE;
  const RECT c = ClientRectInWindowLocked(*w);
  // From here on the point is relative to the window's top-left corner, the space in which the
  // client, scroll bar and menu rectangles are compared.
  const LONG x = screen.x - r.left, y = screen.y - r.top;
  if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return HTCLIENT;
  for (int bar : {SB_VERT_BAR, SB_HORZ_BAR}) {
    const RECT b = ScrollBarRectLocked(*w, bar);
    if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return bar == SB_VERT_BAR ? HTVSCROLL : HTHSCROLL;
  }
  // Corners come before edges because a corner point satisfies both edge tests. The top edge is
  // only SM_CYSIZEFRAME deep, since the space between it and the client area also holds the
  // caption and menu band; the other three edges run up to the client rectangle.
  if (w->style & WS_THICKFRAME) {
    const bool left = x < c.left, right = x >= c.right;
    const bool top = y < GetSystemMetrics(SM_CYSIZEFRAME), bottom = y >= c.bottom;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  const RECT band = MenuBandRectLocked(*w);
  if (x >= band.left && x < band.right && y >= band.top && y < band.bottom) return HTMENU;
  if (HasPlatformFrame(w->style) && y < c.top && x >= c.left && x < c.right) return HTCAPTION;
  return HTBORDER;
}

// Refines a caption hit into one of its buttons. HitTest has released the lock when it returns, so
// the calls here run without it.
LRESULT HitTestWithButtons(HWND hwnd, POINT screen) {
  const LRESULT hit = HitTest(hwnd, screen);
  if (hit != HTCAPTION) return hit;
  RECT r;
  GetWindowRect(hwnd, &r);
  const LRESULT button = CaptionButtonAt(hwnd, POINT{screen.x - r.left, screen.y - r.top});
  return button ? button : hit;
}

// A caption button acts when the mouse goes up on the button it went down on.
struct PressedButton {
  HWND hwnd = nullptr;
  WPARAM hit = 0;
};
// Kept per thread: a button press stores it, and the next non-client button release that reaches
// DefWindowProc consumes it.
thread_local PressedButton tlsPressed;

// Maps a hit code to its system command. Zero means "not a caption button", and the mouse handlers
// rely on that as their test before recording a press.
WPARAM CommandOfButton(HWND hwnd, WPARAM hit) {
  switch (hit) {
    case HTCLOSE: return SC_CLOSE;
    case HTMINBUTTON: return SC_MINIMIZE;
    case HTMAXBUTTON: return IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE;
    default: return 0;
  }
}

bool IsFrameActive(HWND hwnd) { return ActiveWindow() == hwnd; }

// Moves the window with the mouse until the button goes up (or Escape puts it back).
void CaptionDrag(HWND hwnd, POINT start) {
  RECT startRect;
  GetWindowRect(hwnd, &startRect);
  HWND parent = GetAncestor(hwnd, GA_PARENT);
  // SetWindowPos places a child in its parent's client coordinates, so the starting rectangle is
  // converted from screen space. The mouse offsets need no conversion because only differences are
  // used.
  if (parent && parent != GetDesktopWindow()) MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&startRect), 2);
  SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  auto moveTo = [&](POINT at) {
    SetWindowPos(hwnd, nullptr, startRect.left + at.x - start.x, startRect.top + at.y - start.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  bool cancelled = false;
  TrackWithCapture(hwnd, [&](const MSG& m) {
    if (m.message == WM_MOUSEMOVE && m.hwnd == hwnd) {
      moveTo(m.pt);
      return TrackStep::Handled;
    }
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      // Escape restores the starting position; the flag then keeps the final move below from
      // undoing that.
      SetWindowPos(hwnd, nullptr, startRect.left, startRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      cancelled = true;
      return TrackStep::Stop;
    }
    return TrackStep::Dispatch;
  });
  // The window ends where the button went up (moves just before it may
  // have been folded into it).
  POINT end;
  if (!cancelled && GetCursorPos(&end)) moveTo(end);
  SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// Stores the window text, treating null as empty. The lock covers only the record; the style is
// read under it so that drawing and notifying can happen after it is released.
void StoreText(HWND hwnd, const char* text) {
  bool captioned;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w) return;
    w->text = text ? text : "";
    captioned = HasPlatformFrame(w->style);
  }
  if (captioned) DrawCaptionFrame(hwnd, IsFrameActive(hwnd));  // notifies the display
  else NotifyWindowChanged(hwnd);
}

}  // namespace

// Runs a nested message loop while `hwnd` holds the capture. It ends on button up, on Stop, on
// WM_QUIT, or when a handler moves the capture elsewhere. The button-up message is swallowed, so
// callers must do their finishing work after this returns.
void TrackWithCapture(HWND hwnd, const std::function<TrackStep(const MSG&)>& step) {
  SetCapture(hwnd);
  MSG m;
  while (GetCapture() == hwnd) {
    if (!GetMessage(&m, nullptr, 0, 0)) {
      // This loop has consumed WM_QUIT, so it is posted again for the outer loop, which would
      // otherwise keep running.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (m.message == WM_LBUTTONUP) break;
    const TrackStep next = step(m);
    if (next == TrackStep::Stop) break;
    if (next == TrackStep::Dispatch) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  // The capture may already belong to another window, and that one must not lose it.
  if (GetCapture() == hwnd) ReleaseCapture();
}

}  // namespace plat::win

using namespace plat::win;

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      // Values below 0x10000 are integer identifiers rather than string pointers, so they must not
      // be read as text.
      if (cs && cs->lpszName && reinterpret_cast<ULONG_PTR>(cs->lpszName) >= 0x10000) StoreText(hwnd, cs->lpszName);
      return TRUE;
    }
    case WM_SETTEXT:
      StoreText(hwnd, reinterpret_cast<const char*>(lParam));
      return TRUE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char*>(lParam);
      // wParam is the buffer size including the terminator, so zero leaves no room even for an
      // empty string.
      if (!buffer || wParam == 0) return 0;
      std::lock_guard<std::mutex> lock(Lock());
      auto w = FindLocked(hwnd);
      if (!w) {
        buffer[0] = 0;
        return 0;
      }
      return static_cast<LRESULT>(plat::Utf8CopyTruncated(buffer, wParam, w->text));
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::mutex> lock(Lock());
      auto w = FindLocked(hwnd);
      // Counts bytes of the stored text without a terminator; a caller allocating a buffer adds
      // one.
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty begin/end pair validates the update region. Without it WM_PAINT would keep being
      // generated for this window.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtr(hwnd, GCLP_HBRBACKGROUND));
      // Zero reports that the background was not erased.
      if (!brush) return 0;
#if PLAT_WIN_HAS_GDI
      // A class brush may be a system colour index plus one.
      if (reinterpret_cast<ULONG_PTR>(brush) <= 31) brush = GetSysColorBrush(static_cast<int>(reinterpret_cast<ULONG_PTR>(brush)) - 1);
      if (auto dc = reinterpret_cast<HDC>(wParam)) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(dc, &rc, brush);
      }
#endif
      return 1;
    }
    case WM_NCHITTEST:
      return HitTestWithButtons(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
      DrawCaptionFrame(hwnd, IsFrameActive(hwnd));
      DrawMenuBand(hwnd);
      return 0;
    case WM_NCLBUTTONUP: {
      // The press is cleared before the command is sent, so messages handled during the command
      // see no stale press. A release over another button or window also clears it without acting.
      const PressedButton pressed = std::exchange(tlsPressed, PressedButton{});
      if (pressed.hwnd == hwnd && pressed.hit == wParam)
        if (WPARAM command = CommandOfButton(hwnd, wParam)) SendMessage(hwnd, WM_SYSCOMMAND, command, lParam);
      return 0;
    }
    case WM_NCLBUTTONDOWN:
      // Only remembers the press; the command runs on release. The caption, menu and scroll bar
      // cases instead hand over to functions that take care of the click from here.
      if (CommandOfButton(hwnd, wParam)) tlsPressed = PressedButton{hwnd, wParam};
      if (wParam == HTCAPTION) CaptionDrag(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (wParam == HTMENU) ClickMenuBand(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (wParam == HTVSCROLL || wParam == HTHSCROLL)
        TrackScrollBarClick(hwnd, static_cast<int>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_NCLBUTTONDBLCLK:
      // A quick second click on a caption button presses it again.
      if (CommandOfButton(hwnd, wParam)) tlsPressed = PressedButton{hwnd, wParam};
      if (wParam == HTMENU) ClickMenuBand(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // The double-click toggle applies only to windows with a maximize box.
      if (wParam == HTCAPTION && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
        ShowWindow(hwnd, IsZoomed(hwnd) ? SW_RESTORE : SW_MAXIMIZE);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!pos) return 0;
      // WM_MOVE carries the client origin, relative to the parent for a child and to the screen
      // otherwise. The WORD casts keep the low 16 bits, so -5 travels as 0xFFFB and GET_X_LPARAM
      // reads it back as -5.
      if (!(pos->flags & SWP_NOMOVE)) {
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        HWND parent = GetAncestor(hwnd, GA_PARENT);
        if (parent && parent != GetDesktopWindow()) ScreenToClient(parent, &origin);
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
      }
      if (!(pos->flags & SWP_NOSIZE)) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        const WPARAM kind = IsZoomed(hwnd) ? SIZE_MAXIMIZED : IsIconic(hwnd) ? SIZE_MINIMIZED : SIZE_RESTORED;
        SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(rc.right), static_cast<WORD>(rc.bottom)));
      }
      return 0;
    }
    case WM_ACTIVATE:
      // A nonzero high word means the window is minimized, and then it takes no focus. Focus
      // already on the window or one of its children is left where it is.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
        HWND focus = FocusWindow();
        if (focus != hwnd && !IsChild(hwnd, focus)) SetFocus(hwnd);
      }
      return 0;
    case WM_MOUSEACTIVATE: {
      HWND parent = GetAncestor(hwnd, GA_PARENT);
      // The parent is asked first and its nonzero answer wins; a parent that also ends up here
      // asks its own parent in turn.
      if ((GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) && parent && parent != GetDesktopWindow()) {
        if (LRESULT r = SendMessage(parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_SETCURSOR:
      return DefaultSetCursor(hwnd, wParam, lParam);
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU: {
      // Handed up to the parent when the child does not handle it.
      HWND parent = GetAncestor(hwnd, GA_PARENT);
      if ((GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) && parent && parent != GetDesktopWindow())
        return SendMessage(parent, msg, wParam, lParam);
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits of the command are reserved for system use, so 0xF063 is handled as
      // 0xF060.
      switch (wParam & 0xFFF0) {
        // Closing goes through WM_CLOSE so that the window's own procedure can refuse or replace
        // it.
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 is set while Alt is down. The command goes to the root window, so Alt+F4 in a child
      // closes the whole window, and it is posted so that this key message finishes first.
      if (wParam == VK_F4 && (lParam & (1 << 29))) {
        HWND top = GetAncestor(hwnd, GA_ROOT);
        PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_NCACTIVATE:
      // Draws with the state given in wParam instead of asking IsFrameActive, because the message
      // announces the new state. TRUE lets the change proceed.
      DrawCaptionFrame(hwnd, wParam != 0);
      return TRUE;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      return TRUE;
    default:
      return 0;
  }
}
