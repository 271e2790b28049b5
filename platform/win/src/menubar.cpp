// The menu band of top-level windows: the room it takes under the caption,
// its hit test and the hand-over of its drawing and clicks to the menu layer,
// which knows the items. Drawn into the window's own pixels like the caption,
// so the headless screen and a real one show the same bar.
#include <mutex>

#include "plat/menuband.h"
#include "winimpl.h"

namespace plat::win {
namespace {

std::mutex& FunctionsMutex() {
  static auto* m = new std::mutex;
  return *m;
}
plat::MenuBarFunctions& Functions() {
  static auto* f = new plat::MenuBarFunctions;
  return *f;
}
plat::MenuBarFunctions CurrentFunctions() {
  std::lock_guard<std::mutex> lock(FunctionsMutex());
  return Functions();
}

}  // namespace

int MenuBandHeightLocked(const Window& w) {
  return w.menuBand && !(w.style & WS_CHILD) ? GetSystemMetrics(SM_CYMENU) : 0;
}

RECT MenuBandRectLocked(const Window& w) {
  const int height = MenuBandHeightLocked(w);
  if (height == 0) return RECT{0, 0, 0, 0};
  int fx, fy, cap;
  FrameSizes(w.style, w.exStyle, &fx, &fy, &cap);
  const RECT inner = FrameInnerRectLocked(w);
  return RECT{inner.left, inner.top - height, inner.right, inner.top};
}

bool HasNonClientPaint(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  return w && (HasPlatformFrame(w->style) || MenuBandHeightLocked(*w) > 0);
}

void DrawMenuBand(HWND hwnd) {
#if PLAT_WIN_HAS_GDI
  RECT band;
  if (!plat::GetWindowMenuBand(hwnd, &band)) return;
  const plat::MenuBarFunctions f = CurrentFunctions();
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  if (f.paint) {
    f.paint(hwnd, dc, band);
  } else {
    FillSolid(dc, band, GetSysColor(COLOR_MENU));
  }
  ReleaseDC(hwnd, dc);
#else
  (void)hwnd;
#endif
}

void ClickMenuBand(HWND hwnd, POINT screen) {
  const plat::MenuBarFunctions f = CurrentFunctions();
  if (f.click) f.click(hwnd, screen);
}

}  // namespace plat::win

namespace plat {

using namespace plat::win;

void SetMenuBarFunctions(const MenuBarFunctions& functions) {
  std::lock_guard<std::mutex> lock(FunctionsMutex());
  Functions() = functions;
}

bool SetWindowMenuBand(HWND hwnd, bool shown) {
  RECT before, after;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w || (w->style & WS_CHILD)) return false;
    before = ClientRectInWindowLocked(*w);
    w->menuBand = shown;
    after = ClientRectInWindowLocked(*w);
  }
  if (!EqualRect(&before, &after)) ClientAreaChanged(hwnd);
  SendMessage(hwnd, WM_NCPAINT, 1, 0);
  return true;
}

bool GetWindowMenuBand(HWND hwnd, RECT* band) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w || MenuBandHeightLocked(*w) == 0) return false;
  if (band) *band = MenuBandRectLocked(*w);
  return true;
}

void RedrawMenuBand(HWND hwnd) { DrawMenuBand(hwnd); }

}  // namespace plat
