// The trackbar ("msctls_trackbar32"): a thumb on a channel, horizontal or
// vertical, with custom draw and scroll codes to the parent.
#include <algorithm>

#include "ctl_common.h"
#include "ctl_procs.h"

namespace plat::ctl {
namespace {

// Draws a thumb on a channel, lets mouse and keyboard move it and reports the movement to the
// parent as scroll messages. PixelOf and PositionAt convert between positions and pixels along the
// channel, and both painting and dragging build on them. Input handlers call SetPos first and
// Scroll second, so a parent that asks with TBM_GETPOS while handling the message gets the new
// position. Messages that set the position or range from a program change the state without
// calling Scroll.
constexpr int kThumbBreadth = 10;  // along the channel
constexpr int kChannelThickness = 4;
constexpr int kEndMargin = 8;

struct TrackbarState : ControlBase {
  int min = 0;
  int max = 100;
  int pos = 0;
  int page = 20;
  int line = 1;
  int thumbLength = 0;  // across the channel; 0: from the window size
  bool focused = false;
  // At most one of dragging and paging is set by a press: dragging when it hits the thumb, paging
  // when it hits elsewhere. The release uses them to choose the closing scroll codes.
  bool dragging = false;
  bool paging = false;
  // Distance along the channel from the thumb's centre to the point where it was grabbed.
  int dragOffset = 0;
};

bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & TBS_VERT) != 0; }

// A length that was set is limited to the window. Otherwise 8 pixels are left free and the result
// is kept from 6 to 20: a window 20 pixels across gives 12, one of 40 gives 20.
int ThumbLength(HWND hwnd, const TrackbarState* s) {
  const RECT rc = ClientRectOf(hwnd);
  const int across = Vertical(hwnd) ? rc.right - rc.left : rc.bottom - rc.top;
  if (s->thumbLength > 0) return std::min(s->thumbLength, across);
  return std::clamp(across - 8, 6, 20);
}

RECT ChannelRect(HWND hwnd) {
  const RECT rc = ClientRectOf(hwnd);
  if (Vertical(hwnd)) {
    const int cx = (rc.left + rc.right) / 2;
    return RECT{cx - kChannelThickness / 2, rc.top + kEndMargin, cx + kChannelThickness / 2, rc.bottom - kEndMargin};
  }
  const int cy = (rc.top + rc.bottom) / 2;
  return RECT{rc.left + kEndMargin, cy - kChannelThickness / 2, rc.right - kEndMargin, cy + kChannelThickness / 2};
}

// Pixel along the channel of a position.
int PixelOf(HWND hwnd, const TrackbarState* s, int pos) {
  const RECT ch = ChannelRect(hwnd);
  const int from = Vertical(hwnd) ? ch.top : ch.left;
  const int length = Vertical(hwnd) ? ch.bottom - ch.top : ch.right - ch.left;
  // An empty or reversed range puts the thumb at the start and avoids a division by zero.
  if (s->max <= s->min) return from;
  // The product is formed in 64 bits, since a length of 600 and a distance of 10000000 would
  // overflow an int. In a window 216 wide the channel runs from 8 to 208, so position 25 of 0 to
  // 100 lies at 8 + 50 = 58.
  return from + static_cast<int>(static_cast<long long>(length) * (pos - s->min) / (s->max - s->min));
}

// The reverse of PixelOf, rounded to the nearest position and limited to the range. With the
// channel from 8 to 208 and a range of 0 to 100, pixel 60 gives 26, and pixels before the channel
// give 0.
int PositionAt(HWND hwnd, const TrackbarState* s, int pixel) {
  const RECT ch = ChannelRect(hwnd);
  const int from = Vertical(hwnd) ? ch.top : ch.left;
  const int length = Vertical(hwnd) ? ch.bottom - ch.top : ch.right - ch.left;
  if (length <= 0 || s->max <= s->min) return s->min;
  const double ratio = static_cast<double>(pixel - from) / length;
  return std::clamp(s->min + static_cast<int>(ratio * (s->max - s->min) + 0.5), s->min, s->max);
}

RECT ThumbRect(HWND hwnd, const TrackbarState* s) {
  const RECT rc = ClientRectOf(hwnd);
  const int at = PixelOf(hwnd, s, s->pos);
  const int length = ThumbLength(hwnd, s);
  if (Vertical(hwnd)) {
    const int cx = (rc.left + rc.right) / 2;
    // The far edge is computed from the near one plus the full size, so an odd thumb length does
    // not lose a pixel to the halving.
    return RECT{cx - length / 2, at - kThumbBreadth / 2, cx - length / 2 + length, at - kThumbBreadth / 2 + kThumbBreadth};
  }
  const int cy = (rc.top + rc.bottom) / 2;
  return RECT{at - kThumbBreadth / 2, cy - length / 2, at - kThumbBreadth / 2 + kThumbBreadth, cy - length / 2 + length};
}

void Scroll(HWND hwnd, UINT code, int pos) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  // The two thumb codes carry the position, but just its low 16 bits: 70000 arrives as 4464.
  // Larger positions have to be read with TBM_GETPOS, as do those behind the other codes, which
  // carry 0.
  const WORD high = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? static_cast<WORD>(pos) : 0;
  SendMessage(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, high), reinterpret_cast<LPARAM>(hwnd));
}

// Returns true only if the position really changed after limiting it, which keeps a drag from
// sending repeated TB_THUMBTRACK codes for the same position.
bool SetPos(HWND hwnd, TrackbarState* s, int pos) {
  // The inner maximum keeps the clamp's bounds in order when max is below min; the position is
  // then min.
  pos = std::clamp(pos, s->min, std::max(s->min, s->max));
  if (pos == s->pos) return false;
  s->pos = pos;
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// Sends one custom draw stage to the parent and returns its answer, whose flags tell Paint what to
// skip and which further stages to send.
LRESULT Custom(HWND hwnd, HDC dc, DWORD stage, DWORD_PTR item, const RECT& rc, UINT itemState) {
  NMCUSTOMDRAW cd{};
  cd.dwDrawStage = stage;
  cd.hdc = dc;
  cd.rc = rc;
  cd.dwItemSpec = item;
  cd.uItemState = itemState;
  return NotifyParent(hwnd, &cd.hdr, NM_CUSTOMDRAW);
}

void DrawPart(HWND hwnd, HDC dc, TrackbarState* s, DWORD_PTR part) {
  const bool enabled = IsWindowEnabled(hwnd);
  if (part == TBCD_CHANNEL) {
    const RECT ch = ChannelRect(hwnd);
    FillSolid(dc, ch, RGB(231, 234, 234));
    FrameSolid(dc, ch, kLightBorder);
    RECT done = ch;
    if (Vertical(hwnd)) {
      // The accent colour covers the channel from its start to the middle of the thumb.
      done.bottom = PixelOf(hwnd, s, s->pos);
    } else {
      done.right = PixelOf(hwnd, s, s->pos);
    }
    if (enabled) FillSolid(dc, done, kAccent);
  } else if (part == TBCD_THUMB) {
    const RECT thumb = ThumbRect(hwnd, s);
    FillSolid(dc, thumb, !enabled ? kLightBorder : s->dragging ? RGB(0, 84, 153) : kAccent);
    if (s->focused) {
      RECT focus = thumb;
      Inflate(&focus, 2, 2);
      FrameSolid(dc, focus, kBorder);
    }
  }
}

void Paint(HWND hwnd, TrackbarState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT rc = ClientRectOf(hwnd);
  SetTextColor(dc, kText);
  FillRect(dc, &rc, AskColourBrush(hwnd, dc, WM_CTLCOLORSTATIC, SolidBrush(kFace)));
  UINT itemState = 0;
  if (s->focused) itemState |= CDIS_FOCUS;
  if (!IsWindowEnabled(hwnd)) itemState |= CDIS_DISABLED;
  const LRESULT pre = Custom(hwnd, dc, CDDS_PREPAINT, 0, rc, itemState);
  if (!(pre & CDRF_SKIPDEFAULT)) {
    // This is the order of painting: the thumb comes last because it lies over the channel.
    const DWORD_PTR parts[] = {TBCD_TICS, TBCD_CHANNEL, TBCD_THUMB};
    for (DWORD_PTR part : parts) {
      const RECT partRect = part == TBCD_THUMB ? ThumbRect(hwnd, s) : part == TBCD_CHANNEL ? ChannelRect(hwnd) : rc;
      const UINT partState = itemState | (part == TBCD_THUMB && s->dragging ? CDIS_SELECTED : 0);
      LRESULT itemAnswer = CDRF_DODEFAULT;
      // Parts are announced one by one only if the parent asked for that at the first stage.
      // Without it the default answer stands and the part is drawn normally.
      if (pre & CDRF_NOTIFYITEMDRAW) itemAnswer = Custom(hwnd, dc, CDDS_ITEMPREPAINT, part, partRect, partState);
      if (!(itemAnswer & CDRF_SKIPDEFAULT)) DrawPart(hwnd, dc, s, part);
      if (itemAnswer & CDRF_NOTIFYPOSTPAINT) Custom(hwnd, dc, CDDS_ITEMPOSTPAINT, part, partRect, partState);
    }
  }
  if (pre & CDRF_NOTIFYPOSTPAINT) Custom(hwnd, dc, CDDS_POSTPAINT, 0, rc, itemState);
  EndPaint(hwnd, &ps);
}

void KeyStep(HWND hwnd, TrackbarState* s, UINT key) {
  UINT code;
  int to;
  switch (key) {
    case VK_LEFT:
    case VK_UP: code = TB_LINEUP; to = s->pos - s->line; break;
    case VK_RIGHT:
    case VK_DOWN: code = TB_LINEDOWN; to = s->pos + s->line; break;
    case VK_PRIOR: code = TB_PAGEUP; to = s->pos - s->page; break;
    case VK_NEXT: code = TB_PAGEDOWN; to = s->pos + s->page; break;
    case VK_HOME: code = TB_TOP; to = s->min; break;
    case VK_END: code = TB_BOTTOM; to = s->max; break;
    default: return;
  }
  // SetPos limits the step, so 95 plus a page of 20 becomes 100. The scroll code follows even when
  // the position was already at the end.
  SetPos(hwnd, s, to);
  Scroll(hwnd, code, s->pos);
}

}  // namespace

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = GetState<TrackbarState>(hwnd);
  LRESULT result = 0;
  if (HandleCommon(hwnd, s, msg, wParam, lParam, &result)) return result;
  // Messages can arrive before WM_NCCREATE has created the state, and the cases below use s
  // without checking it.
  if (!s && msg != WM_NCCREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      CreateState<TrackbarState>(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      const POINT p = PointOf(lParam);
      const RECT thumb = ThumbRect(hwnd, s);
      // With the capture, moves and the release arrive even when the mouse leaves the window, so a
      // drag can be followed and ended there.
      SetCapture(hwnd);
      if (Inside(thumb, p)) {
        s->dragging = true;
        // Keeps the thumb from jumping under the mouse: grabbed at 61 with its centre at 58, the
        // offset is 3, and a move to 81 is treated as pixel 78.
        s->dragOffset = (Vertical(hwnd) ? p.y : p.x) - PixelOf(hwnd, s, s->pos);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
      }
      s->paging = true;
      // A press beside the thumb moves by one page towards the mouse, judged by the thumb's near
      // edge.
      const bool before = Vertical(hwnd) ? p.y < thumb.top : p.x < thumb.left;
      SetPos(hwnd, s, before ? s->pos - s->page : s->pos + s->page);
      Scroll(hwnd, before ? TB_PAGEUP : TB_PAGEDOWN, s->pos);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) {
        const POINT p = PointOf(lParam);
        if (SetPos(hwnd, s, PositionAt(hwnd, s, (Vertical(hwnd) ? p.y : p.x) - s->dragOffset))) {
          // Repaints at once, so the thumb follows the mouse even if the parent takes long over
          // the scroll message.
          UpdateWindow(hwnd);
          Scroll(hwnd, TB_THUMBTRACK, s->pos);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->dragging) {
        // The flag is cleared first, so mouse moves that arrive while the capture is released or
        // the parent handles the codes no longer move the thumb.
        s->dragging = false;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        Scroll(hwnd, TB_THUMBPOSITION, s->pos);
        Scroll(hwnd, TB_ENDTRACK, s->pos);
      } else if (s->paging) {
        s->paging = false;
        ReleaseCapture();
        Scroll(hwnd, TB_ENDTRACK, s->pos);
      }
      return 0;
    case WM_KEYDOWN:
      KeyStep(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case WM_KEYUP:
      switch (wParam) {
        case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
        case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
          // Closes the key movement begun by KeyStep, as the release of the mouse button does for
          // a drag or a page step.
          Scroll(hwnd, TB_ENDTRACK, s->pos);
          break;
        default: break;
      }
      return 0;
    case TBM_GETPOS: return s->pos;
    case TBM_SETPOS:
      SetPos(hwnd, s, static_cast<int>(lParam));
      return 0;
    case TBM_GETRANGEMIN: return s->min;
    case TBM_GETRANGEMAX: return s->max;
    case TBM_SETRANGE:
      // Both ends are signed 16 bit values, so -50 to 50 works. Wider ranges need TBM_SETRANGEMIN
      // and TBM_SETRANGEMAX, which take a full int.
      s->min = static_cast<short>(LOWORD(lParam));
      s->max = static_cast<short>(HIWORD(lParam));
      s->pos = std::clamp(s->pos, s->min, std::max(s->min, s->max));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      (msg == TBM_SETRANGEMIN ? s->min : s->max) = static_cast<int>(lParam);
      // The ends may cross for a moment while they are set one at a time. With 0 to 100, a new
      // minimum of 200 moves the position to 200, and a later maximum of 300 leaves it there.
      s->pos = std::clamp(s->pos, s->min, std::max(s->min, s->max));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETPAGESIZE: {
      const int old = s->page;
      s->page = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETPAGESIZE: return s->page;
    case TBM_SETLINESIZE: {
      const int old = s->line;
      s->line = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETLINESIZE: return s->line;
    case TBM_GETTHUMBRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = ThumbRect(hwnd, s);
      return 0;
    case TBM_GETCHANNELRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = ChannelRect(hwnd);
      return 0;
    case TBM_SETTHUMBLENGTH:
      s->thumbLength = static_cast<int>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    // Reports the length in use, which can differ from the one set when the window is smaller.
    case TBM_GETTHUMBLENGTH: return ThumbLength(hwnd, s);
    case TBM_SETTICFREQ:
    case TBM_CLEARTICS:
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::ctl
