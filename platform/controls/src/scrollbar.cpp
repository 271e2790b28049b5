// Scroll bars: the "ScrollBar" control and the scroll state of windows with
// WS_HSCROLL / WS_VSCROLL. As usual, a scroll bar only reports what the user
// did (WM_HSCROLL / WM_VSCROLL); its owner moves it with SetScrollPos.
#include <algorithm>

#include "ctl_common.h"
#include "ctl_procs.h"

namespace plat::ctl {
namespace {

// The window layer's record serves the control's own bar as well.
using ScrollData = plat::WindowScrollState;

int MaxPos(const ScrollData& d) { return std::max(d.min, d.max - std::max(0, static_cast<int>(d.page) - 1)); }

// Copies in only the fields named by the mask. The order matters: the page is capped by the new
// range, and the position is then limited by both. With range 0..99, page 10 and position 95, the
// stored position becomes 90. trackPos is left alone, since it belongs to the drag.
void Apply(ScrollData& d, const SCROLLINFO& info) {
  if (info.fMask & SIF_RANGE) {
    d.min = info.nMin;
    d.max = info.nMax;
  }
  if (info.fMask & SIF_PAGE) d.page = std::min<UINT>(info.nPage, static_cast<UINT>(std::max(0, d.max - d.min + 1)));
  if (info.fMask & SIF_POS) d.pos = info.nPos;
  // Runs whatever the mask says, so a smaller range or a larger page also pulls an old position
  // back inside.
  d.pos = std::clamp(d.pos, d.min, MaxPos(d));
}

// Fields not asked for keep the caller's values. GetScrollPos and SetScrollPos rely on this by
// presetting zeros.
void Read(const ScrollData& d, SCROLLINFO& info) {
  if (info.fMask & SIF_RANGE) {
    info.nMin = d.min;
    info.nMax = d.max;
  }
  if (info.fMask & SIF_PAGE) info.nPage = d.page;
  if (info.fMask & SIF_POS) info.nPos = d.pos;
  if (info.fMask & SIF_TRACKPOS) info.nTrackPos = d.trackPos;
}

// ----- the control
constexpr int kArrow = 16;

// A press sets either dragging or pressing, and both last until the button is released, with the
// mouse captured.
struct ScrollBarState : ControlBase {
  ScrollData data;
  bool dragging = false;
  // Distance from the thumb's start to the grabbed point, so the thumb doesn't jump to the cursor
  // when a drag begins.
  int dragOffset = 0;
  bool pressing = false;
};

bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & SBS_VERT) != 0; }

int Length(HWND hwnd) {
  const RECT rc = ClientRectOf(hwnd);
  return Vertical(hwnd) ? rc.bottom - rc.top : rc.right - rc.left;
}
int Breadth(HWND hwnd) {
  const RECT rc = ClientRectOf(hwnd);
  return Vertical(hwnd) ? rc.right - rc.left : rc.bottom - rc.top;
}

// Thumb start and size along the track (after the first arrow).
void ThumbSpan(HWND hwnd, const ScrollData& d, int* start, int* size) {
  // What the two arrows leave over; a control shorter than 32 pixels has no track at all.
  const int track = std::max(0, Length(hwnd) - 2 * kArrow);
  // Both ends count: 0..99 is 100 values.
  const int range = d.max - d.min + 1;
  *size = d.page > 0 && range > 0 ? std::max(8, static_cast<int>(static_cast<long long>(track) * d.page / range))
                                  : std::min(track, Breadth(hwnd));
  *size = std::min(*size, track);
  // The thumb travels over track minus its size while the position travels over span. At length
  // 232 the track is 200; range 0..99 with page 10 gives a size of 20, and position 45 starts at
  // 16 + 180 * 45 / 90 = 106. A zero span parks the thumb right after the first arrow. The 64-bit
  // products keep large ranges from overflowing.
  const int span = MaxPos(d) - d.min;
  *start = kArrow + (span > 0 ? static_cast<int>(static_cast<long long>(track - *size) * (d.pos - d.min) / span) : 0);
}

// Turns a stretch along the bar into a rectangle over its full breadth, so painting needs no
// separate code for each direction.
RECT Along(HWND hwnd, int from, int to) {
  const RECT rc = ClientRectOf(hwnd);
  return Vertical(hwnd) ? RECT{rc.left, from, rc.right, to} : RECT{from, rc.top, to, rc.bottom};
}

void Paint(HWND hwnd, ScrollBarState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT rc = ClientRectOf(hwnd);
  SetTextColor(dc, kText);
  FillRect(dc, &rc, AskColourBrush(hwnd, dc, WM_CTLCOLORSCROLLBAR, SolidBrush(RGB(233, 233, 233))));
  const int length = Length(hwnd);
  FillSolid(dc, Along(hwnd, 0, kArrow), RGB(218, 218, 218));
  FillSolid(dc, Along(hwnd, length - kArrow, length), RGB(218, 218, 218));
  int start = 0, size = 0;
  // Drawn from data.pos, not trackPos: during a drag the thumb moves only once the owner has set
  // the new position.
  ThumbSpan(hwnd, s->data, &start, &size);
  RECT thumb = Along(hwnd, start, start + size);
  Inflate(&thumb, Vertical(hwnd) ? -2 : 0, Vertical(hwnd) ? 0 : -2);
  FillSolid(dc, thumb, IsWindowEnabled(hwnd) ? (s->dragging ? RGB(96, 96, 96) : RGB(166, 166, 166)) : kLightBorder);
  EndPaint(hwnd, &ps);
}

void Notify(HWND hwnd, UINT code, int pos) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  // The message has room for only 16 bits, so position 70000 arrives as 4464. An owner with larger
  // ranges reads the full value with SIF_TRACKPOS while handling the message.
  const WORD high = (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) ? static_cast<WORD>(pos) : 0;
  SendMessage(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, high), reinterpret_cast<LPARAM>(hwnd));
}

// The inverse of ThumbSpan, rounded to the nearest position. In the example there, a thumb start
// of 107 gives (91 * 90 + 90) / 180 = 46. Dragging past either end is clamped.
int PositionAt(HWND hwnd, const ScrollData& d, int thumbStart) {
  int start = 0, size = 0;
  ThumbSpan(hwnd, d, &start, &size);
  // At least 1, because a thumb that fills the track would otherwise cause a division by zero.
  const int track = std::max(1, Length(hwnd) - 2 * kArrow - size);
  const int span = MaxPos(d) - d.min;
  return std::clamp(d.min + static_cast<int>((static_cast<long long>(thumbStart - kArrow) * span + track / 2) / track),
                    d.min, MaxPos(d));
}

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = GetState<ScrollBarState>(hwnd);
  LRESULT result = 0;
  if (HandleCommon(hwnd, s, msg, wParam, lParam, &result)) return result;
  // Windows can send messages before WM_NCCREATE; the cases below use the state unchecked, so
  // those messages must stop here.
  if (!s && msg != WM_NCCREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      CreateState<ScrollBarState>(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case WM_LBUTTONDOWN: {
      const POINT p = PointOf(lParam);
      const int at = Vertical(hwnd) ? p.y : p.x;
      int start = 0, size = 0;
      ThumbSpan(hwnd, s->data, &start, &size);
      // Keeps moves and the release coming here even when the cursor leaves the bar.
      SetCapture(hwnd);
      if (at >= start && at < start + size) {
        s->dragging = true;
        s->dragOffset = at - start;
        // Starting from the current position means the first move reports nothing unless it
        // reaches another position.
        s->data.trackPos = s->data.pos;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
      }
      s->pressing = true;
      UINT code;
      if (at < kArrow) {
        code = SB_LINEUP;
      } else if (at >= Length(hwnd) - kArrow) {
        code = SB_LINEDOWN;
      } else {
        code = at < start ? SB_PAGEUP : SB_PAGEDOWN;
      }
      // For line and page codes Notify sends 0 as the position; the owner works out the new one
      // itself.
      Notify(hwnd, code, s->data.pos);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) {
        const POINT p = PointOf(lParam);
        const int pos = PositionAt(hwnd, s->data, (Vertical(hwnd) ? p.y : p.x) - s->dragOffset);
        // Several pixels can map to one position, so only a real change is reported.
        if (pos != s->data.trackPos) {
          s->data.trackPos = pos;
          Notify(hwnd, SB_THUMBTRACK, pos);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->dragging) {
        s->dragging = false;
        ReleaseCapture();
        // The final position goes out before SB_ENDSCROLL, which closes every press, whether on
        // the thumb, an arrow or the track.
        Notify(hwnd, SB_THUMBPOSITION, s->data.trackPos);
        Notify(hwnd, SB_ENDSCROLL, 0);
        InvalidateRect(hwnd, nullptr, TRUE);
      } else if (s->pressing) {
        s->pressing = false;
        ReleaseCapture();
        Notify(hwnd, SB_ENDSCROLL, 0);
      }
      return 0;
    case SBM_SETSCROLLINFO: {
      if (!lParam) return s->data.pos;
      Apply(s->data, *reinterpret_cast<const SCROLLINFO*>(lParam));
      if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
      // Returns the position after clamping, which may differ from the one requested.
      return s->data.pos;
    }
    case SBM_GETSCROLLINFO:
      if (!lParam) return FALSE;
      Read(s->data, *reinterpret_cast<SCROLLINFO*>(lParam));
      return TRUE;
    case SBM_SETPOS: {
      const int old = s->data.pos;
      SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
      Apply(s->data, info);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case SBM_GETPOS: return s->data.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      // Saved first, because Apply may move the position to fit the new range.
      const int old = s->data.pos;
      SCROLLINFO info{sizeof info, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
      Apply(s->data, info);
      if (msg == SBM_SETRANGEREDRAW) InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int*>(wParam) = s->data.min;
      if (lParam) *reinterpret_cast<int*>(lParam) = s->data.max;
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::ctl

using namespace plat::ctl;

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!info) return 0;
  if (bar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
  // Window bars: the window layer keeps their state and draws them.
  ScrollData d;
  // The stored state is read, changed and written back, so fields outside the mask survive.
  if (!plat::GetWindowScrollState(hwnd, bar, &d)) return 0;
  d.used = true;
  Apply(d, *info);
  plat::SetWindowScrollState(hwnd, bar, d, redraw != FALSE);
  return d.pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (!info) return FALSE;
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  ScrollData d;
  if (!plat::GetWindowScrollState(hwnd, bar, &d)) return FALSE;
  const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  // A bar that was never set still answers if the window has its style bit, and then reports the
  // default state.
  if (!d.used && !(style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) return FALSE;
  Read(d.used ? d : ScrollData{}, *info);
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  // The preset zero becomes the returned old position if the read fails.
  SCROLLINFO before{sizeof before, SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(hwnd, bar, &before);
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &info, redraw);
  return before.nPos;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO info{sizeof info, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  SetScrollInfo(hwnd, bar, &info, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
  const BOOL ok = GetScrollInfo(hwnd, bar, &info);
  // On failure both outputs are set to 0 rather than left untouched.
  if (minPos) *minPos = ok ? info.nMin : 0;
  if (maxPos) *maxPos = ok ? info.nMax : 0;
  return ok;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  DWORD bits = 0;
  if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
  if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
  // Only the chosen bits change, so hiding one bar leaves the other bar and the remaining styles
  // as they were.
  const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(show ? (style | bits) : (style & ~bits)));
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  // Disabling a single arrow leaves the control enabled; only ESB_DISABLE_BOTH disables it, and
  // then as a whole window.
  if (bar == SB_CTL) EnableWindow(hwnd, arrows != ESB_DISABLE_BOTH);
  return TRUE;
}
