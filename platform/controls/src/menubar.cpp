// The menu bar of a window that has a menu: its items side by side in the
// band under the caption, the open one highlighted, and a click that drops
// the item's menu down under it (the mouse or Left/Right moves along the
// bar). The chosen command goes to the window as WM_COMMAND.
#include <algorithm>

#include "ctl_common.h"
#include "menu_model.h"
#include "plat/menuband.h"

namespace plat::menu {
namespace {

constexpr int kItemPadding = 7;
constexpr COLORREF kBarBack = ctl::kFace;

HFONT BarFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

struct BarItem {
  Item item;
  RECT rect{};  // window coordinates
};

// The bar's items laid out left to right in `band`; those past its right end
// are left out.
std::vector<BarItem> Layout(HMENU bar, const RECT& band) {
  Menu snapshot;
  std::vector<BarItem> out;
  if (!bar || !Snapshot(bar, &snapshot)) return out;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, BarFont());
  int x = band.left;
  for (const Item& it : snapshot.items) {
    RECT r{0, 0, 0, 0};
    DrawText(dc, it.text.c_str(), static_cast<int>(it.text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    const int width = (it.type & MFT_SEPARATOR) ? kItemPadding : (r.right - r.left) + 2 * kItemPadding;
    if (x + width > band.right && !out.empty()) break;
    out.push_back(BarItem{it, RECT{x, band.top, std::min<LONG>(x + width, band.right), band.bottom}});
    x += width;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return out;
}

bool Usable(const Item& it) { return !(it.type & MFT_SEPARATOR) && !(it.state & (MF_GRAYED | MF_DISABLED)); }

// The drop-down open from a bar on this thread (its window and position).
thread_local HWND tOpenBar = nullptr;
thread_local int tOpenPosition = -1;

std::vector<BarItem> LayoutOf(HWND window, RECT* bandOut = nullptr) {
  RECT band;
  if (!GetWindowMenuBand(window, &band)) return {};
  if (bandOut) *bandOut = band;
  return Layout(GetMenu(window), band);
}

void PaintBar(HWND window, HDC dc, const RECT& band) {
  ctl::FillSolid(dc, band, kBarBack);
  const std::vector<BarItem> items = Layout(GetMenu(window), band);
  HGDIOBJ oldFont = SelectObject(dc, BarFont());
  SetBkMode(dc, TRANSPARENT);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const BarItem& b = items[i];
    if (b.item.type & MFT_SEPARATOR) continue;
    const bool open = tOpenBar == window && tOpenPosition == static_cast<int>(i);
    COLORREF text = Usable(b.item) ? ctl::kText : ctl::kGrayText;
    if (open) {
      ctl::FillSolid(dc, b.rect, ctl::kAccent);
      text = ctl::kAccentText;
    }
    SetTextColor(dc, text);
    RECT tr = b.rect;
    DrawText(dc, b.item.text.c_str(), static_cast<int>(b.item.text.size()), &tr,
             DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  SelectObject(dc, oldFont);
  // A thin line parts the bar from the client area below it.
  ctl::FillSolid(dc, RECT{band.left, band.bottom - 1, band.right, band.bottom}, ctl::kLightBorder);
}

int ItemAt(const std::vector<BarItem>& items, POINT window) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (ctl::Inside(items[i].rect, window)) return static_cast<int>(i);
  return -1;
}

POINT ToWindow(HWND window, POINT screen) {
  RECT wr;
  GetWindowRect(window, &wr);
  return POINT{screen.x - wr.left, screen.y - wr.top};
}

// Drops down the bar's menus starting at `position` until one is chosen or
// the user leaves the bar; returns the chosen command (0: none). A command on
// the bar itself is chosen only by a click (`clicked`).
UINT TrackBar(HWND window, int position, bool clicked) {
  HMENU bar = GetMenu(window);
  UINT chosen = 0;
  while (position >= 0 && IsWindow(window)) {
    const std::vector<BarItem> items = LayoutOf(window);
    if (position >= static_cast<int>(items.size())) break;
    const BarItem& b = items[position];
    if (!Usable(b.item)) break;
    if (!b.item.subMenu) {  // a command on the bar itself
      if (clicked) chosen = b.item.id;
      break;
    }
    RECT wr;
    GetWindowRect(window, &wr);
    tOpenBar = window;
    tOpenPosition = position;
    RedrawMenuBand(window);
    int next = -1;
    chosen = Track(b.item.subMenu, TPM_LEFTALIGN | TPM_TOPALIGN, wr.left + b.rect.left, wr.top + b.rect.bottom,
                   window, bar, position, &next);
    tOpenBar = nullptr;
    tOpenPosition = -1;
    if (chosen || next < 0) break;
    position = next;
  }
  if (IsWindow(window)) RedrawMenuBand(window);
  return chosen;
}

void ClickBar(HWND window, POINT screen) {
  const int position = ItemAt(LayoutOf(window), ToWindow(window, screen));
  if (position < 0) return;
  if (const UINT chosen = TrackBar(window, position, true)) PostMessage(window, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

const int registeredAtLoad = [] {
  MenuBarFunctions functions;
  functions.paint = &PaintBar;
  functions.click = &ClickBar;
  SetMenuBarFunctions(functions);
  return 0;
}();

}  // namespace

int MenuBarItemAtScreen(HWND window, POINT screen) {
  const std::vector<BarItem> items = LayoutOf(window);
  const int position = ItemAt(items, ToWindow(window, screen));
  return position >= 0 && items[position].item.subMenu && Usable(items[position].item) ? position : -1;
}

int NextMenuBarItem(HWND window, int position, int step) {
  const std::vector<BarItem> items = LayoutOf(window);
  const int count = static_cast<int>(items.size());
  for (int n = 1; n < count; ++n) {
    const int i = ((position + step * n) % count + count) % count;
    if (items[i].item.subMenu && Usable(items[i].item)) return i;
  }
  return -1;
}

}  // namespace plat::menu

namespace plat {

UINT OpenMenuBarItem(HWND window, int position) {
  const UINT chosen = menu::TrackBar(window, position, false);
  if (chosen) PostMessage(window, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return chosen;
}

bool MenuBarItemRect(HWND window, int position, RECT* out) {
  const std::vector<menu::BarItem> items = menu::LayoutOf(window);
  if (position < 0 || position >= static_cast<int>(items.size())) return false;
  RECT r = items[position].rect;
  RECT wr;
  GetWindowRect(window, &wr);
  OffsetRect(&r, wr.left, wr.top);
  *out = r;
  return true;
}

}  // namespace plat
