// The frame of captioned windows (WS_CAPTION): the border band, the caption
// bar with the window text in the active or inactive colours, and the close,
// maximize and minimize buttons at its right end. It is drawn into the
// window's own pixels, so the headless screen and a real one show the same
// frame. Frameless pop-ups (skinned windows) are left alone.
#include <algorithm>

#include "winimpl.h"

namespace plat::win {
namespace {

constexpr int kButtonGap = 2;

struct CaptionLayout {
  RECT frame{};    // the whole window, window coordinates
  RECT caption{};  // the bar
  RECT close{}, maximize{}, minimize{};  // empty when absent
};

CaptionLayout LayoutLocked(const Window& w) {
  CaptionLayout l;
  int fx, fy, cap;
  FrameSizes(w.style, w.exStyle, &fx, &fy, &cap);
  const LONG width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  l.frame = RECT{0, 0, width, height};
  l.caption = RECT{fx, fy, std::max<LONG>(fx, width - fx), fy + cap};
  const int size = std::max(0, cap - 2 * kButtonGap);
  auto next = [&](LONG right) { return RECT{right - size, fy + kButtonGap, right, fy + kButtonGap + size}; };
  l.close = next(l.caption.right - kButtonGap);
  LONG right = l.close.left - kButtonGap;
  if (w.style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
    l.maximize = next(right);
    l.minimize = next(l.maximize.left);  // the pair sits together
  }
  return l;
}

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

#if PLAT_WIN_HAS_GDI
HFONT CaptionFont() {
  static HFONT font = CreateFont(-12, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
  return font;
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// A raised face with its glyph: x for close, a box for maximize (two for
// restore), a bar for minimize.
void DrawButton(HDC dc, const RECT& r, UINT hit, bool enabled, bool zoomed) {
  if (r.right <= r.left) return;
  FillSolid(dc, r, GetSysColor(COLOR_BTNFACE));
  FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, GetSysColor(COLOR_BTNSHADOW));
  FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, GetSysColor(COLOR_BTNSHADOW));
  HPEN pen = CreatePen(PS_SOLID, 1, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  const int m = (r.right - r.left) / 4;
  const RECT g{r.left + m, r.top + m, r.right - m, r.bottom - m};
  switch (hit) {
    case HTCLOSE:
      Line(dc, g.left, g.top, g.right, g.bottom);
      Line(dc, g.left + 1, g.top, g.right + 1, g.bottom);
      Line(dc, g.right - 1, g.top, g.left - 1, g.bottom);
      Line(dc, g.right, g.top, g.left, g.bottom);
      break;
    case HTMAXBUTTON:
      if (zoomed) {
        FillSolid(dc, RECT{g.left + 2, g.top, g.right, g.top + 2}, GetSysColor(COLOR_BTNTEXT));
        FillSolid(dc, RECT{g.left, g.top + 3, g.right - 2, g.top + 5}, GetSysColor(COLOR_BTNTEXT));
        FrameRect(dc, &g, GetSysColorBrush(COLOR_BTNTEXT));
      } else {
        FillSolid(dc, RECT{g.left, g.top, g.right, g.top + 2}, GetSysColor(COLOR_BTNTEXT));
        FrameRect(dc, &g, GetSysColorBrush(COLOR_BTNTEXT));
      }
      break;
    case HTMINBUTTON: FillSolid(dc, RECT{g.left, g.bottom - 2, g.right, g.bottom}, GetSysColor(COLOR_BTNTEXT)); break;
    default: break;
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}
#endif

}  // namespace

bool HasPlatformFrame(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

LRESULT CaptionButtonAt(HWND hwnd, POINT window) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w || !HasPlatformFrame(w->style)) return 0;
  const CaptionLayout l = LayoutLocked(*w);
  if (Inside(l.close, window)) return HTCLOSE;
  if (Inside(l.maximize, window)) return HTMAXBUTTON;
  if (Inside(l.minimize, window)) return HTMINBUTTON;
  return 0;
}

void DrawCaptionFrame(HWND hwnd, bool active) {
#if PLAT_WIN_HAS_GDI
  CaptionLayout l;
  std::string text;
  DWORD style;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w || !HasPlatformFrame(w->style)) return;
    l = LayoutLocked(*w);
    text = w->text;
    style = w->style;
  }
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  // The border band: a dark outline around the face colour.
  HRGN band = CreateRectRgn(l.frame.left, l.frame.top, l.frame.right, l.frame.bottom);
  HRGN inner = CreateRectRgn(l.caption.left, l.caption.top, l.caption.right, l.frame.bottom - l.caption.left);
  CombineRgn(band, band, inner, RGN_DIFF);
  FillRgn(dc, band, GetSysColorBrush(COLOR_BTNFACE));
  DeleteObject(inner);
  DeleteObject(band);
  FrameRect(dc, &l.frame, GetSysColorBrush(COLOR_WINDOWFRAME));
  FillSolid(dc, l.caption, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  RECT textRect = l.caption;
  textRect.left += 4;
  textRect.right = (l.minimize.right > l.minimize.left ? l.minimize.left : l.close.left) - kButtonGap;
  HGDIOBJ oldFont = SelectObject(dc, CaptionFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  DrawText(dc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  DrawButton(dc, l.close, HTCLOSE, true, false);
  DrawButton(dc, l.maximize, HTMAXBUTTON, (style & WS_MAXIMIZEBOX) != 0, (style & WS_MAXIMIZE) != 0);
  DrawButton(dc, l.minimize, HTMINBUTTON, (style & WS_MINIMIZEBOX) != 0, false);
  ReleaseDC(hwnd, dc);
#else
  (void)hwnd;
  (void)active;
#endif
}

}  // namespace plat::win
