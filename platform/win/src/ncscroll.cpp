// The scroll bars of windows with WS_HSCROLL / WS_VSCROLL, drawn in their
// non-client area: layout, drawing, and the click and thumb drag that turn
// into WM_HSCROLL / WM_VSCROLL.
#include <algorithm>

#include "winimpl.h"

namespace plat::win {
namespace {

// Works out where a window's scroll bars and their parts lie, paints them, and turns a press on
// them into scroll messages. LayoutLocked copies the window's stored state into a Layout under the
// window lock, and painting, hit testing and dragging work from that copy with the lock released.
// During a thumb drag the pointer is mapped to a position, stored as trackPos, sent to the window
// and repainted, while the thread-local Dragging record makes the layout use trackPos instead of
// pos. Nothing in the drag writes pos, so storing the new position is left to the window.
constexpr COLORREF kTrackColour = RGB(233, 233, 233);
constexpr COLORREF kArrowColour = RGB(218, 218, 218);
constexpr COLORREF kGlyphColour = RGB(80, 80, 80);
constexpr COLORREF kDisabledGlyphColour = RGB(170, 170, 170);
constexpr COLORREF kThumbColour = RGB(166, 166, 166);
constexpr COLORREF kDraggedThumbColour = RGB(96, 96, 96);

// The bar whose thumb this thread is dragging (drawn at its track position).
struct Dragging {
  HWND hwnd = nullptr;
  int bar = -1;
};
thread_local Dragging tlsDragging;

// Needs both the style bit and `used`, so a window can keep the style while its bar takes no room.
bool ShownLocked(const Window& w, int bar) {
  const DWORD bit = bar == SB_VERT_BAR ? WS_VSCROLL : WS_HSCROLL;
  return (w.style & bit) && w.scroll[bar].used;
}

// The highest position the thumb can reach, where the last page ends exactly at max. With min 0,
// max 99 and page 10 it is 90; a page of 0 or 1 gives max, and a page larger than the range gives
// min.
int MaxPos(const WindowScrollState& s) { return std::max(s.min, s.max - std::max(0, static_cast<int>(s.page) - 1)); }

// A bar's parts as distances along it from its start.
struct Layout {
  RECT rect{};  // window coordinates
  bool vertical = false;
  int length = 0;
  int arrow = 0;
  int track = 0;  // between the arrows
  int thumbStart = 0;
  int thumbSize = 0;
  bool active = false;  // there is something to scroll
  WindowScrollState state;
};

// Multiplies before dividing, in 64 bits, so that the product cannot overflow and no precision is
// lost. With arrow 17, track 166, thumb 16 and positions 0 to 90, position 45 gives 17 + 150 * 45
// / 90 = 92.
int ThumbStartFor(const Layout& l, int pos) {
  const int span = MaxPos(l.state) - l.state.min;
  const int room = l.track - l.thumbSize;
  return l.arrow + (span > 0 ? static_cast<int>(static_cast<long long>(room) * (pos - l.state.min) / span) : 0);
}

Layout LayoutLocked(const Window& w, int bar, bool atTrackPos) {
  Layout l;
  l.rect = ScrollBarRectLocked(w, bar);
  l.vertical = bar == SB_VERT_BAR;
  l.state = w.scroll[bar];
  l.length = l.vertical ? l.rect.bottom - l.rect.top : l.rect.right - l.rect.left;
  const int breadth = l.vertical ? l.rect.right - l.rect.left : l.rect.bottom - l.rect.top;
  // On a bar shorter than two full arrows the arrows shrink to half of it each, so they do not
  // overlap. A length of 20 and a breadth of 17 give arrows of 10 and no track, which makes the
  // bar inactive.
  l.arrow = std::min(breadth, l.length / 2);
  l.track = std::max(0, l.length - 2 * l.arrow);
  const WindowScrollState& s = l.state;
  const long long range = static_cast<long long>(s.max) - s.min + 1;
  l.active = l.track > 0 && s.max > s.min && (s.page == 0 || static_cast<long long>(s.page) < range);
  // An inactive layout keeps thumbStart and thumbSize at 0, so callers check `active` before they
  // use the thumb.
  if (!l.active) return l;
  // The thumb is to the track as the page is to the range, but at least 8 pixels: track 166, page
  // 10 and range 100 give 16, while page 1 gives 8 instead of 1. Without a page size the thumb is
  // as long as the bar is broad.
  l.thumbSize = s.page > 0 ? std::max(8, static_cast<int>(l.track * static_cast<long long>(s.page) / range))
                           : std::min(l.track, breadth);
  l.thumbSize = std::min(l.thumbSize, l.track);
  l.thumbStart = ThumbStartFor(l, atTrackPos ? s.trackPos : s.pos);
  return l;
}

bool DraggingHere(HWND hwnd, int bar) { return tlsDragging.hwnd == hwnd && tlsDragging.bar == bar; }

// The part of the bar between distances `from` and `to` along it.
RECT Along(const Layout& l, int from, int to) {
  return l.vertical ? RECT{l.rect.left, l.rect.top + from, l.rect.right, l.rect.top + to}
                    : RECT{l.rect.left + from, l.rect.top, l.rect.left + to, l.rect.bottom};
}

// A small flat triangle pointing up/left (`first`) or down/right in `box`.
void Arrow(HDC dc, const RECT& box, bool vertical, bool first, COLORREF colour) {
  const int cx = (box.left + box.right) / 2;
  const int cy = (box.top + box.bottom) / 2;
  constexpr int kHalf = 4;
  for (int i = 0; i < kHalf; ++i) {
    const int row = first ? i : kHalf - 1 - i;  // the tip row is the narrowest
    const int offset = i - kHalf / 2;
    const RECT r = vertical ? RECT{cx - row, cy + offset, cx + row + 1, cy + offset + 1}
                            : RECT{cx + offset, cy - row, cx + offset + 1, cy + row + 1};
    FillSolid(dc, r, colour);
  }
}

// The order matters: TrackScrollBarClick uses the value as an index into its table of scroll
// codes.
enum class Part { LineUp, PageUp, Thumb, PageDown, LineDown };

Part PartAt(const Layout& l, int along) {
  if (along < l.arrow) return Part::LineUp;
  if (along >= l.length - l.arrow) return Part::LineDown;
  if (along < l.thumbStart) return Part::PageUp;
  if (along >= l.thumbStart + l.thumbSize) return Part::PageDown;
  return Part::Thumb;
}

// The inverse of ThumbStartFor, rounded to the nearest position by adding half the room. Thumb
// start 107 with arrow 17, room 150 and span 90 gives (90 * 90 + 75) / 150 = 54. A pointer pulled
// past either end is held by the clamp, and room is at least 1 so that a thumb filling the track
// does not divide by zero.
int PositionAt(const Layout& l, int thumbStart) {
  const int room = std::max(1, l.track - l.thumbSize);
  const int span = MaxPos(l.state) - l.state.min;
  const int pos = l.state.min + static_cast<int>((static_cast<long long>(thumbStart - l.arrow) * span + room / 2) / room);
  return std::clamp(pos, l.state.min, MaxPos(l.state));
}

// Distance along the bar of a screen point; false when the window is gone.
bool AlongAt(HWND hwnd, int bar, POINT screen, Layout* layout, int* along) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  // Also fails once the bar is no longer shown, which ends a drag whose handler took the bar away.
  if (!w || !ShownLocked(*w, bar)) return false;
  *layout = LayoutLocked(*w, bar, DraggingHere(hwnd, bar));
  const RECT sr = ScreenRectLocked(*w);
  *along = layout->vertical ? screen.y - sr.top - layout->rect.top : screen.x - sr.left - layout->rect.left;
  return true;
}

// The message has 16 bits for the position, so 70000 arrives as 4464. The full value is in
// trackPos, which SetTrackPos stores before the thumb messages go out.
void SendScroll(HWND hwnd, int bar, UINT code, int pos) {
  const WORD high = (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) ? static_cast<WORD>(pos) : 0;
  SendMessage(hwnd, bar == SB_VERT_BAR ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(static_cast<WORD>(code), high), 0);
}

void SetTrackPos(HWND hwnd, int bar, int pos) {
  std::lock_guard<std::mutex> lock(Lock());
  if (auto w = FindLocked(hwnd)) w->scroll[bar].trackPos = pos;
}

}  // namespace

RECT ScrollBarRectLocked(const Window& w, int bar) {
  if (!ShownLocked(w, bar)) return RECT{0, 0, 0, 0};
  const RECT inner = FrameInnerRectLocked(w);
  const int cx = std::min<int>(GetSystemMetrics(SM_CXVSCROLL), inner.right - inner.left);
  const int cy = std::min<int>(GetSystemMetrics(SM_CYHSCROLL), inner.bottom - inner.top);
  const bool both = ShownLocked(w, SB_VERT_BAR) && ShownLocked(w, SB_HORZ_BAR);
  if (bar == SB_VERT_BAR) return RECT{inner.right - cx, inner.top, inner.right, both ? inner.bottom - cy : inner.bottom};
  return RECT{inner.left, inner.bottom - cy, both ? inner.right - cx : inner.right, inner.bottom};
}

bool HasScrollBarsLocked(const Window& w) { return ShownLocked(w, SB_VERT_BAR) || ShownLocked(w, SB_HORZ_BAR); }

void DrawScrollBars(HWND hwnd) {
#if PLAT_WIN_HAS_GDI
  Layout bars[2];
  bool shown[2] = {false, false};
  bool enabled = true;
  {
    // The layouts are copied out under the lock and drawn after it is released, because
    // GetWindowDC and ReleaseDC take the same lock.
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w || !HasScrollBarsLocked(*w)) return;
    enabled = !(w->style & WS_DISABLED);
    for (int bar : {SB_HORZ_BAR, SB_VERT_BAR}) {
      shown[bar] = ShownLocked(*w, bar);
      if (shown[bar]) bars[bar] = LayoutLocked(*w, bar, DraggingHere(hwnd, bar));
    }
  }
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  for (int bar : {SB_HORZ_BAR, SB_VERT_BAR}) {
    if (!shown[bar]) continue;
    const Layout& l = bars[bar];
    FillSolid(dc, l.rect, kTrackColour);
    const COLORREF glyph = l.active && enabled ? kGlyphColour : kDisabledGlyphColour;
    const RECT first = Along(l, 0, l.arrow);
    const RECT last = Along(l, l.length - l.arrow, l.length);
    FillSolid(dc, first, kArrowColour);
    FillSolid(dc, last, kArrowColour);
    Arrow(dc, first, l.vertical, true, glyph);
    Arrow(dc, last, l.vertical, false, glyph);
    if (l.active && enabled) {
      RECT thumb = Along(l, l.thumbStart, l.thumbStart + l.thumbSize);
      if (l.vertical) {
        thumb.left += 2;
        thumb.right -= 2;
      } else {
        thumb.top += 2;
        thumb.bottom -= 2;
      }
      FillSolid(dc, thumb, DraggingHere(hwnd, bar) ? kDraggedThumbColour : kThumbColour);
    }
  }
  if (shown[SB_HORZ_BAR] && shown[SB_VERT_BAR]) {
    // The corner between the two bars.
    const RECT corner{bars[SB_VERT_BAR].rect.left, bars[SB_HORZ_BAR].rect.top, bars[SB_VERT_BAR].rect.right,
                      bars[SB_HORZ_BAR].rect.bottom};
    FillSolid(dc, corner, GetSysColor(COLOR_BTNFACE));
  }
  ReleaseDC(hwnd, dc);
#else
  (void)hwnd;
#endif
}

void TrackScrollBarClick(HWND hwnd, int hit, POINT screen) {
  const int bar = hit == HTVSCROLL ? SB_VERT_BAR : SB_HORZ_BAR;
  Layout l;
  int along = 0;
  if (!AlongAt(hwnd, bar, screen, &l, &along) || !l.active || !IsWindowEnabled(hwnd)) return;
  const Part part = PartAt(l, along);
  if (part != Part::Thumb) {
    static constexpr UINT kCodes[] = {SB_LINEUP, SB_PAGEUP, 0, SB_PAGEDOWN, SB_LINEDOWN};
    SendScroll(hwnd, bar, kCodes[static_cast<int>(part)], 0);
    SendScroll(hwnd, bar, SB_ENDSCROLL, 0);
    return;
  }
  // Drag the thumb until the button goes up.
  const int grip = along - l.thumbStart;
  int trackPos = l.state.pos;
  // Set before tlsDragging, since from then on the thumb is drawn at trackPos, which may still
  // hold an old value.
  SetTrackPos(hwnd, bar, trackPos);
  const Dragging outer = tlsDragging;
  tlsDragging = Dragging{hwnd, bar};
  DrawScrollBars(hwnd);
  TrackWithCapture(hwnd, [&](const MSG& m) {
    if (m.message != WM_MOUSEMOVE || m.hwnd != hwnd) return TrackStep::Dispatch;
    Layout now;
    if (!AlongAt(hwnd, bar, m.pt, &now, &along)) return TrackStep::Stop;
    const int pos = PositionAt(now, along - grip);
    if (pos != trackPos) {
      trackPos = pos;
      SetTrackPos(hwnd, bar, pos);
      SendScroll(hwnd, bar, SB_THUMBTRACK, pos);
      DrawScrollBars(hwnd);
    }
    return TrackStep::Handled;
  });
  // Ends the drag before the last drawing, which then shows the thumb at pos in its normal colour.
  tlsDragging = outer;
  if (!IsWindow(hwnd)) return;
  SendScroll(hwnd, bar, SB_THUMBPOSITION, trackPos);
  SendScroll(hwnd, bar, SB_ENDSCROLL, 0);
  DrawScrollBars(hwnd);
}

// Tells the window about a client area that changed without a resize of the window itself. It
// sends messages, so it must be called without Lock() held.
void ClientAreaChanged(HWND hwnd) {
  RECT client;
  if (!GetClientRect(hwnd, &client)) return;
  const WPARAM kind = IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED;
  SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
  InvalidateRect(hwnd, nullptr, TRUE);
}

#if PLAT_WIN_HAS_GDI
void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}
#endif

}  // namespace plat::win

using namespace plat::win;

namespace plat {

bool GetWindowScrollState(HWND hwnd, int bar, WindowScrollState* out) {
  if (!out || (bar != SB_HORZ_BAR && bar != SB_VERT_BAR)) return false;
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) return false;
  *out = w->scroll[bar];
  return true;
}

bool SetWindowScrollState(HWND hwnd, int bar, const WindowScrollState& state, bool redraw) {
  if (bar != SB_HORZ_BAR && bar != SB_VERT_BAR) return false;
  RECT before, after;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w) return false;
    // Measured before and after the change, because turning a bar on or off moves an edge of the
    // client area. In that case the window gets WM_SIZE and a full repaint whatever `redraw` says,
    // and EndPaint draws the bars; otherwise only the bars are drawn, if asked for.
    before = ClientRectInWindowLocked(*w);
    w->scroll[bar] = state;
    after = ClientRectInWindowLocked(*w);
  }
  if (!EqualRect(&before, &after)) {
    ClientAreaChanged(hwnd);
  } else if (redraw) {
    DrawScrollBars(hwnd);
  }
  return true;
}

}  // namespace plat
