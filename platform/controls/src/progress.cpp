// The progress bar ("msctls_progress32").
#include <algorithm>

#include "ctl_common.h"
#include "ctl_procs.h"

namespace plat::ctl {
namespace {

constexpr COLORREF kDefaultBar = RGB(6, 176, 37);
constexpr COLORREF kDefaultBack = RGB(230, 230, 230);

// The position stays between min and max; SetPos and SetRange both clamp it. With max below min it
// is held at min.
struct ProgressState : ControlBase {
  int min = 0;
  int max = 100;
  int pos = 0;
  int step = 10;
  // CLR_DEFAULT selects the colours above at paint time, so setting it again brings the default
  // look back.
  COLORREF bar = CLR_DEFAULT;
  COLORREF back = CLR_DEFAULT;
};

void Paint(HWND hwnd, ProgressState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT rc = ClientRectOf(hwnd);
  FillSolid(dc, rc, s->back == CLR_DEFAULT ? kDefaultBack : s->back);
  RECT inner = rc;
  Inflate(&inner, -1, -1);
  const bool vertical = (StyleOf(hwnd) & PBS_VERTICAL) != 0;
  const int length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
  const int range = s->max - s->min;
  // The product is formed in 64 bits so that large ranges do not overflow. A length of 200 with
  // range 0 to 100 and position 25 gives 50 pixels; an empty or reversed range gives none.
  const int filled = range > 0 ? static_cast<int>(static_cast<long long>(length) * (s->pos - s->min) / range) : 0;
  RECT bar = inner;
  // A vertical bar grows upwards from the bottom edge.
  if (vertical) {
    bar.top = inner.bottom - filled;
  } else {
    bar.right = inner.left + filled;
  }
  const COLORREF colour = s->bar == CLR_DEFAULT ? kDefaultBar : s->bar;
  if (StyleOf(hwnd) & PBS_SMOOTH) {
    FillSolid(dc, bar, colour);
  } else {
    // Blocks with a one-pixel gap, the last one cut at the filled length.
    const int block = std::max(4, (vertical ? inner.right - inner.left : inner.bottom - inner.top) * 2 / 3);
    // With an inner height of 18 a block is 12 pixels long and the blocks start at 0, 13 and 26.
    for (int at = 0; at < filled; at += block + 1) {
      RECT piece = bar;
      if (vertical) {
        piece.bottom = inner.bottom - at;
        piece.top = std::max(bar.top, piece.bottom - block);
      } else {
        piece.left = inner.left + at;
        piece.right = std::min(bar.right, piece.left + block);
      }
      FillSolid(dc, piece, colour);
    }
  }
  FrameSolid(dc, rc, kLightBorder);
  EndPaint(hwnd, &ps);
}

// Clamps the position and returns the previous one. The inner max keeps the upper bound from
// falling below the lower, which std::clamp requires.
int SetPos(HWND hwnd, ProgressState* s, int pos) {
  const int old = s->pos;
  s->pos = std::clamp(pos, s->min, std::max(s->min, s->max));
  if (s->pos != old) InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

// Returns the old limits packed into two words, so only their low 16 bits are reported.
LRESULT SetRange(HWND hwnd, ProgressState* s, int min, int max) {
  const LRESULT old = MAKELONG(static_cast<WORD>(s->min), static_cast<WORD>(s->max));
  s->min = min;
  s->max = max;
  s->pos = std::clamp(s->pos, s->min, std::max(s->min, s->max));
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

// One step; past either end the bar starts over from the other end.
int StepIt(HWND hwnd, ProgressState* s) {
  const int range = s->max - s->min;
  int next = s->pos + s->step;
  // For 0 to 100, position 95 and step 10 give 105, which wraps to 5; position 5 and step -10 give
  // -5, which wraps to 95. Landing exactly on an end stays there.
  if (range > 0) {
    if (next > s->max) next = s->min + (next - s->min) % range;
    if (next < s->min) next = s->max - (s->max - next) % range;
  }
  return SetPos(hwnd, s, next);
}

// Stores a new colour, repaints and returns the old one as the colour messages require.
COLORREF Swap(HWND hwnd, COLORREF& slot, LPARAM value) {
  const COLORREF old = slot;
  slot = static_cast<COLORREF>(value);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

}  // namespace

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = GetState<ProgressState>(hwnd);
  LRESULT result = 0;
  if (HandleCommon(hwnd, s, msg, wParam, lParam, &result)) return result;
  // Until WM_NCCREATE has made the state there is nothing for the cases below to work on.
  if (!s && msg != WM_NCCREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      CreateState<ProgressState>(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case PBM_SETRANGE: return SetRange(hwnd, s, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32: return SetRange(hwnd, s, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE:
      if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{s->min, s->max};
      // A non-zero wParam asks for the lower limit, zero for the upper.
      return wParam ? s->min : s->max;
    case PBM_SETPOS: return SetPos(hwnd, s, static_cast<int>(wParam));
    case PBM_DELTAPOS: return SetPos(hwnd, s, s->pos + static_cast<int>(wParam));
    case PBM_GETPOS: return s->pos;
    case PBM_SETSTEP: {
      const int old = s->step;
      s->step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: return StepIt(hwnd, s);
    case PBM_SETBARCOLOR: return static_cast<LRESULT>(Swap(hwnd, s->bar, lParam));
    case CCM_SETBKCOLOR: return static_cast<LRESULT>(Swap(hwnd, s->back, lParam));
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::ctl
