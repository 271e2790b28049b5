// Pop-up menus on the screen: the "#32768" window, its drawing and the
// tracking loop of TrackPopupMenu.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

#include "ctl_common.h"
#include "menu_model.h"

namespace plat::menu {
namespace {

// Runs a pop-up menu as a modal loop: Track opens the root window, captures the mouse and pumps
// messages until a choice or dismissal is recorded, then destroys the windows and returns the
// chosen id, or 0. Each window owns a Popup, reached through its extra bytes and freed on
// WM_NCDESTROY, and tOpen lists the thread's open windows. Mouse and key handlers get the root
// window, since Finish stores the result there for the loop to find. Open copies the menu's items,
// so later edits to the menu do not disturb a pop-up already on screen.
constexpr char kPopupClass[] = "#32768";
constexpr int kBorder = 2;
constexpr int kItemHeight = 22;
constexpr int kSeparatorHeight = 8;
constexpr int kCheckArea = 24;
constexpr int kArrowArea = 18;
constexpr COLORREF kMenuBack = RGB(242, 242, 242);

// State of one pop-up window. Open allocates it and WM_NCDESTROY deletes it, so a pointer to it
// must not be used after its window is destroyed.
struct Popup {
  HMENU menu = nullptr;
  HWND owner = nullptr;
  UINT flags = 0;
  // The root points to itself here; sub-menus copy the value from their parent, so a handler in
  // any of them can reach the result fields.
  HWND root = nullptr;
  HWND parent = nullptr;  // the pop-up this one cascades from
  HWND child = nullptr;   // the open sub-menu
  std::vector<Item> items;
  // Parallel to items: rects[i] is the row of items[i], and one index serves both.
  std::vector<RECT> rects;  // client coordinates
  HBRUSH background = nullptr;
  // Index of the highlighted row, or -1 while nothing is highlighted, as when the pop-up has just
  // opened.
  int hot = -1;
  // Root only.
  bool done = false;
  // Command id that Track returns; 0 stands for nothing chosen.
  UINT chosen = 0;
};

// Per thread, because a window belongs to the thread that created it. Open appends and
// WM_NCDESTROY removes, so the last entry is the innermost sub-menu.
thread_local std::vector<HWND> tOpen;  // outermost first

// Gives null before Open has attached the state and after WM_NCDESTROY has cleared it. Slot 0 has
// this meaning for windows of the pop-up class alone, so handles from outside are looked up in
// tOpen first.
Popup* StateOf(HWND hwnd) { return reinterpret_cast<Popup*>(GetWindowLongPtr(hwnd, 0)); }

// Guards Hook(). Both objects are allocated once and not destroyed, so they stay usable while
// static objects are torn down at exit.
std::mutex& HookMutex() {
  static auto* m = new std::mutex;
  return *m;
}
PopupMenuHook& Hook() {
  static auto* h = new PopupMenuHook;
  return *h;
}

std::atomic<MenuOwnerDrawFallback> gFallback{nullptr};

// Sends an owner-draw message to the owner; unanswered ones go to the fallback.
void SendOwnerDraw(HWND owner, UINT msg, LPARAM record) {
  // A zero result counts as unanswered, so an owner that handles the message must return nonzero
  // to keep the fallback from running as well.
  const LRESULT answered = owner ? SendMessage(owner, msg, 0, record) : 0;
  if (answered) return;
  // Loaded once into a local, so the pointer tested is the one called even if another thread
  // replaces it in between.
  if (MenuOwnerDrawFallback fallback = gFallback.load()) fallback(msg, record);
}

// True for items that can end the menu with a command. An item with a sub-menu fails here because
// it opens instead, which callers handle first.
bool Selectable(const Item& it) {
  return !it.subMenu && !(it.type & MFT_SEPARATOR) && !(it.state & (MF_GRAYED | MF_DISABLED));
}

HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Cuts at the first tab: "Open\tCtrl+O" gives "Open" and "Ctrl+O". Without a tab the second part
// is empty.
std::pair<std::string, std::string> SplitAccelerator(const std::string& text) {
  const std::size_t tab = text.find('\t');
  if (tab == std::string::npos) return {text, {}};
  return {text.substr(0, tab), text.substr(tab + 1)};
}

// Returns the size of a row without the window border. Owner-drawn items are tested first, so an
// owner-drawn separator is sized by the owner too.
SIZE Measure(HWND owner, const Item& it) {
  if (it.type & MFT_OWNERDRAW) {
    MEASUREITEMSTRUCT mis{ODT_MENU, 0, it.id, 0, 0, it.data};
    SendOwnerDraw(owner, WM_MEASUREITEM, reinterpret_cast<LPARAM>(&mis));
    return SIZE{static_cast<LONG>(mis.itemWidth), static_cast<LONG>(mis.itemHeight)};
  }
  if (it.type & MFT_SEPARATOR) return SIZE{0, kSeparatorHeight};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  const auto [label, accel] = SplitAccelerator(it.text);
  RECT r{0, 0, 0, 0};
  // The '&' is processed as a prefix here just as in PaintItem, so the measured width matches the
  // drawn text; the accelerator uses DT_NOPREFIX in both places.
  DrawText(dc, label.c_str(), static_cast<int>(label.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  int width = r.right - r.left;
  if (!accel.empty()) {
    RECT a{0, 0, 0, 0};
    DrawText(dc, accel.c_str(), static_cast<int>(accel.size()), &a, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // 24 pixels keep label and accelerator apart. A 60 pixel label with a 40 pixel accelerator
    // gives 124, and the check and arrow areas make the row 24 + 124 + 18 = 166 wide.
    width += 24 + (a.right - a.left);
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return SIZE{kCheckArea + width + kArrowArea, kItemHeight};
}

void SendMenuSelect(const Popup* p) {
  if (!p->owner || (p->flags & TPM_NONOTIFY)) return;
  UINT item = 0, flags = 0xFFFF;
  if (p->hot >= 0) {
    const Item& it = p->items[p->hot];
    // WM_MENUSELECT identifies an item that opens a sub-menu by its position and a command by its
    // id; MF_POPUP in the flags tells the owner which one it got.
    item = it.subMenu ? static_cast<UINT>(p->hot) : it.id;
    flags = (it.type | it.state | (it.subMenu ? MF_POPUP : 0) | MF_HILITE) & 0xFFFF;
  }
  SendMessage(p->owner, WM_MENUSELECT, MAKEWPARAM(item, flags), reinterpret_cast<LPARAM>(p->menu));
}

void DrawCheck(HDC dc, const RECT& r, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 2, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  const int cx = r.left + kCheckArea / 2, cy = (r.top + r.bottom) / 2;
  MoveToEx(dc, cx - 5, cy, nullptr);
  LineTo(dc, cx - 2, cy + 3);
  LineTo(dc, cx + 4, cy - 4);
  // The pen has to be out of the device context before DeleteObject, because GDI does not delete a
  // selected object.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Fills a small triangle pointing right, its base 11 pixels in from the row's right edge. The null
// pen leaves out the outline.
void DrawArrow(HDC dc, const RECT& r, COLORREF colour) {
  const int x = r.right - kArrowArea / 2 - 2, y = (r.top + r.bottom) / 2;
  const POINT points[3] = {{x, y - 4}, {x + 4, y}, {x, y + 4}};
  HBRUSH brush = ctl::SolidBrush(colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, points, 3);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

// Draws one row over the background that Paint has already filled, so a plain row needs no fill of
// its own.
void PaintItem(HDC dc, const Popup* p, int index) {
  const Item& it = p->items[index];
  const RECT& r = p->rects[index];
  const bool hot = index == p->hot;
  const bool disabled = (it.state & (MF_GRAYED | MF_DISABLED)) != 0;
  if (it.type & MFT_OWNERDRAW) {
    UINT state = 0;
    if (hot) state |= ODS_SELECTED;
    if (it.state & MF_GRAYED) state |= ODS_GRAYED;
    if (it.state & MF_DISABLED) state |= ODS_DISABLED;
    if (it.state & MF_CHECKED) state |= ODS_CHECKED;
    if (it.state & MFS_DEFAULT) state |= ODS_DEFAULT;
    // By Win32 convention hwndItem carries the menu handle when the control type is ODT_MENU,
    // hence the cast.
    DRAWITEMSTRUCT dis{ODT_MENU, 0, it.id, ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(p->menu), dc, r, it.data};
    SendOwnerDraw(p->owner, WM_DRAWITEM, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (it.type & MFT_SEPARATOR) {
    RECT line{r.left + 4, (r.top + r.bottom) / 2, r.right - 4, (r.top + r.bottom) / 2 + 1};
    ctl::FillSolid(dc, line, ctl::kLightBorder);
    return;
  }
  COLORREF text = disabled ? ctl::kGrayText : ctl::kText;
  // The text colour must be settled before the check mark and arrow are drawn, as they share it. A
  // disabled row can be highlighted too, but gets a pale grey fill and keeps its grey text.
  if (hot && !disabled) {
    ctl::FillSolid(dc, r, ctl::kAccent);
    text = ctl::kAccentText;
  } else if (hot) {
    ctl::FillSolid(dc, r, RGB(225, 225, 225));
  }
  if (it.state & MF_CHECKED) DrawCheck(dc, r, text);
  if (it.subMenu) DrawArrow(dc, r, text);
  const auto [label, accel] = SplitAccelerator(it.text);
  HGDIOBJ oldFont = SelectObject(dc, MenuFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  RECT tr{r.left + kCheckArea, r.top, r.right - kArrowArea, r.bottom};
  DrawText(dc, label.c_str(), static_cast<int>(label.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  if (!accel.empty())
    DrawText(dc, accel.c_str(), static_cast<int>(accel.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
  SelectObject(dc, oldFont);
}

// Repaints the entire client area each time, which is why WM_ERASEBKGND can report the erasing as
// done. The frame goes last so that it lies over the background.
void Paint(HWND hwnd, Popup* p) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT rc = ctl::ClientRectOf(hwnd);
  FillRect(dc, &rc, p->background ? p->background : ctl::SolidBrush(kMenuBack));
  for (std::size_t i = 0; i < p->items.size(); ++i) PaintItem(dc, p, static_cast<int>(i));
  ctl::FrameSolid(dc, rc, ctl::kBorder);
  EndPaint(hwnd, &ps);
}

// Returns -1 for a point on the border, since the rows start kBorder pixels inside the window.
int ItemAtClient(const Popup* p, POINT pt) {
  for (std::size_t i = 0; i < p->rects.size(); ++i)
    if (ctl::Inside(p->rects[i], pt)) return static_cast<int>(i);
  return -1;
}

HWND Open(HMENU menu, HWND owner, UINT flags, int x, int y, HWND parent, int indexInParent);

// Closes the whole chain below p, innermost window first. The link is cleared before anything is
// destroyed, so code that runs during destruction does not find a dying child through p.
void CloseChild(Popup* p) {
  if (!p->child) return;
  HWND child = p->child;
  p->child = nullptr;
  if (Popup* c = StateOf(child)) CloseChild(c);
  DestroyWindow(child);
}

void SetHot(HWND hwnd, Popup* p, int index) {
  // Mouse moves within one row end here, which spares a repaint and a repeated WM_MENUSELECT for
  // each of them.
  if (index == p->hot) return;
  p->hot = index;
  InvalidateRect(hwnd, nullptr, TRUE);
  SendMenuSelect(p);
}

void OpenSubMenu(HWND hwnd, Popup* p, int index) {
  const Item& it = p->items[index];
  if (!it.subMenu || (it.state & (MF_GRAYED | MF_DISABLED))) return;
  if (p->child) {
    // The sub-menu is already open for this item. Returning keeps it, along with its own
    // highlight, while the mouse moves about on the parent row.
    if (Popup* c = StateOf(p->child); c && c->menu == it.subMenu) return;
    CloseChild(p);
  }
  RECT wr;
  GetWindowRect(hwnd, &wr);
  const RECT& r = p->rects[index];
  const HMENU sub = it.subMenu;
  // The alignment flags are dropped because x and y are the sub-menu's top left corner. Its first
  // row lines up with the parent row: with the parent at 100 and r.top 46, y is 100 + 46 - 2 =
  // 144, and the sub-menu's border brings its first row to 146. The 2 pixels in x overlap the two
  // borders.
  p->child = Open(sub, p->owner, p->flags & ~(TPM_RIGHTALIGN | TPM_CENTERALIGN | TPM_BOTTOMALIGN | TPM_VCENTERALIGN),
                  wr.right - 2, wr.top + r.top - kBorder, hwnd, index);
}

// Records the result and closes nothing; Track destroys the windows once its loop sees done. The
// first call wins, so a later capture change cannot overwrite a choice.
void Finish(HWND root, UINT id) {
  Popup* p = StateOf(root);
  if (!p || p->done) return;
  p->chosen = id;
  p->done = true;
}

// The deepest open pop-up under a screen point.
HWND PopupAtScreen(POINT screen) {
  // Searched from the innermost outwards, because a sub-menu overlaps its parent and lies on top
  // of it.
  for (auto it = tOpen.rbegin(); it != tOpen.rend(); ++it) {
    RECT wr;
    GetWindowRect(*it, &wr);
    if (ctl::Inside(wr, screen)) return *it;
  }
  return nullptr;
}

// With the capture on the root, mouse input arrives there even when the pointer is over a
// sub-menu. The window is therefore found again from the screen point, not taken from the message.
void OnMouse(HWND root, UINT msg, POINT screen) {
  HWND over = PopupAtScreen(screen);
  Popup* rootState = StateOf(root);
  if (!over) {
    // A press outside all the pop-ups dismisses the menu. Moves and releases outside are ignored,
    // so letting go of the button that opened the menu does not close it.
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) Finish(root, 0);
    return;
  }
  Popup* p = StateOf(over);
  POINT pt = screen;
  ScreenToClient(over, &pt);
  const int index = ItemAtClient(p, pt);
  switch (msg) {
    case WM_MOUSEMOVE:
      if (index >= 0) {
        SetHot(over, p, index);
        if (p->items[index].subMenu) {
          OpenSubMenu(over, p, index);
        } else {
          CloseChild(p);
        }
      }
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // The right button chooses items only if the menu was opened with TPM_RIGHTBUTTON.
      if (msg == WM_RBUTTONUP && !(rootState->flags & TPM_RIGHTBUTTON)) break;
      if (index < 0) break;
      if (p->items[index].subMenu) {
        OpenSubMenu(over, p, index);
      } else if (Selectable(p->items[index])) {
        Finish(root, p->items[index].id);
      }
      break;
    default:
      break;
  }
}

HWND Deepest() { return tOpen.empty() ? nullptr : tOpen.back(); }

// The item whose mnemonic ('&' before a letter or digit) is `vk`, or -1.
int ItemByMnemonic(const Popup* p, UINT vk) {
  for (std::size_t i = 0; i < p->items.size(); ++i) {
    const std::string& text = p->items[i].text;
    // Stepping by 2 passes over a doubled '&', which stands for a literal one. In "A && &Save" the
    // pair at 2 is skipped and the mark at 5 gives 'S'.
    for (std::size_t at = text.find('&'); at != std::string::npos && at + 1 < text.size(); at = text.find('&', at + 2)) {
      if (text[at + 1] == '&') continue;
      const auto c = static_cast<unsigned char>(text[at + 1]);
      if (c < 0x80 && static_cast<UINT>(std::toupper(c)) == vk) return static_cast<int>(i);
      // The first real mnemonic of an item settles it; later marks in the same text are not tried.
      // If two items share a letter, the earlier one is returned.
      break;
    }
  }
  return -1;
}

// Keys act on the innermost open pop-up, whichever window received them. After a CloseChild on the
// parent, p is freed and must not be touched.
void OnKey(HWND root, UINT vk) {
  HWND hwnd = Deepest();
  Popup* p = hwnd ? StateOf(hwnd) : nullptr;
  if (!p) return;
  const int count = static_cast<int>(p->items.size());
  // Moves the highlight with wrap-around, passing over separators but stopping on disabled items.
  // With 5 items and no highlight, Down gives (-1 + 1 + 5) % 5 = 0, the first item.
  auto step = [&](int dir) {
    if (count == 0) return;
    int i = p->hot;
    for (int n = 0; n < count; ++n) {
      i = (i + dir + count) % count;
      if (i < 0) i = count - 1;
      if (!(p->items[i].type & MFT_SEPARATOR)) break;
    }
    SetHot(hwnd, p, i);
  };
  switch (vk) {
    case VK_ESCAPE:
      // Escape closes one level at a time; on the root it ends the menu with nothing chosen.
      if (p->parent) {
        Popup* parent = StateOf(p->parent);
        CloseChild(parent);
      } else {
        Finish(root, 0);
      }
      break;
    case VK_DOWN: step(1); break;
    // With no highlight yet, a step of 0 makes Up begin at the last item: (-1 + 0 + 5) % 5 = 4.
    case VK_UP: step(p->hot < 0 ? 0 : -1); break;
    case VK_LEFT:
      if (p->parent) CloseChild(StateOf(p->parent));
      break;
    case VK_RIGHT:
      if (p->hot >= 0 && p->items[p->hot].subMenu) OpenSubMenu(hwnd, p, p->hot);
      break;
    case VK_RETURN:
    case VK_SPACE:
      if (p->hot < 0) break;
      if (p->items[p->hot].subMenu) {
        OpenSubMenu(hwnd, p, p->hot);
      } else if (Selectable(p->items[p->hot])) {
        Finish(root, p->items[p->hot].id);
      }
      break;
    default:
      if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        const int index = ItemByMnemonic(p, vk);
        if (index < 0) break;
        // The highlight moves even if the item is disabled; in that case nothing opens and nothing
        // is chosen.
        SetHot(hwnd, p, index);
        if (p->items[index].subMenu) {
          OpenSubMenu(hwnd, p, index);
        } else if (Selectable(p->items[index])) {
          Finish(root, p->items[index].id);
        }
      }
      break;
  }
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Popup* p = StateOf(hwnd);
  // Messages sent during CreateWindowEx come before the state is attached, so they take the
  // default path.
  if (!p) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd, p);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEACTIVATE:
      // Keeps a click from activating the pop-up, so the owner's window stays active while the
      // menu is open.
      return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      POINT pt = ctl::PointOf(lParam);
      ClientToScreen(hwnd, &pt);
      OnMouse(p->root, msg, pt);
      return 0;
    }
    case WM_KEYDOWN:
      OnKey(p->root, static_cast<UINT>(wParam));
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window dismisses the menu, since clicks elsewhere would no
      // longer reach it. If a choice was already recorded, Finish leaves it alone.
      if (hwnd == p->root && reinterpret_cast<HWND>(lParam) != hwnd) Finish(hwnd, 0);
      return 0;
    case WM_NCDESTROY: {
      // Every way of destroying the window passes here, so this is where it leaves tOpen. The slot
      // is cleared before the delete so that StateOf cannot return a dangling pointer.
      tOpen.erase(std::remove(tOpen.begin(), tOpen.end(), hwnd), tOpen.end());
      SetWindowLongPtr(hwnd, 0, 0);
      delete p;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void RegisterPopupClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.style = CS_SAVEBITS | CS_DROPSHADOW | CS_GLOBALCLASS;
    wc.lpfnWndProc = PopupProc;
    // Room for the Popup pointer that StateOf reads at offset 0.
    wc.cbWndExtra = sizeof(void*);
    wc.lpszClassName = kPopupClass;
    RegisterClass(&wc);
    plat::KeepClassPrivate(wc.lpszClassName);
  });
}

// Creates and shows one pop-up, root or sub-menu, and returns null if the menu is gone or the
// window cannot be created. The position given is adjusted for the alignment flags first and then
// kept on the screen.
HWND Open(HMENU menu, HWND owner, UINT flags, int x, int y, HWND parent, int indexInParent) {
  // Sent before the snapshot, so items that the owner adds, removes or greys in its handler appear
  // in this pop-up.
  if (owner && !(flags & TPM_NONOTIFY))
    SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(indexInParent, 0));
  Menu snapshot;
  if (!Snapshot(menu, &snapshot)) return nullptr;
  auto* p = new Popup;
  p->menu = menu;
  p->owner = owner;
  p->flags = flags;
  p->parent = parent;
  p->items = snapshot.items;
  p->background = snapshot.background;
  int width = 60, height = 0;
  std::vector<SIZE> sizes;
  for (const Item& it : p->items) {
    sizes.push_back(Measure(owner, it));
    width = std::max<int>(width, sizes.back().cx);
  }
  // A second pass, because each row gets the width of the widest. Rows 100x22, 0x8 and 100x22 get
  // tops 2, 24 and 32, and the window becomes 104 by 56.
  for (const SIZE& s : sizes) {
    p->rects.push_back(RECT{kBorder, kBorder + height, kBorder + width, kBorder + height + s.cy});
    height += s.cy;
  }
  const int w = width + 2 * kBorder, h = height + 2 * kBorder;
  if (flags & TPM_RIGHTALIGN) {
    x -= w;
  } else if (flags & TPM_CENTERALIGN) {
    x -= w / 2;
  }
  if (flags & TPM_BOTTOMALIGN) {
    y -= h;
  } else if (flags & TPM_VCENTERALIGN) {
    y -= h / 2;
  }
  const SIZE screen = GetScreenSize();
  // On a screen 1920 wide, a 200 pixel menu asked for at 1800 moves to 1720. The inner max keeps
  // the upper bound from going negative, which std::clamp does not allow; a menu larger than the
  // screen starts at 0.
  x = std::clamp(x, 0, std::max(0, static_cast<int>(screen.cx) - w));
  y = std::clamp(y, 0, std::max(0, static_cast<int>(screen.cy) - h));
  RegisterPopupClass();
  HWND hwnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kPopupClass, "", WS_POPUP, x, y, w, h, owner, nullptr,
                             nullptr, nullptr);
  if (!hwnd) {
    delete p;
    return nullptr;
  }
  p->root = parent ? StateOf(parent)->root : hwnd;
  SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(p));
  tOpen.push_back(hwnd);
  // Shown only after the state is attached and the window is listed, so the first paint finds its
  // items. SWP_NOACTIVATE leaves the activation where it was.
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  return hwnd;
}

bool IsKeyMessage(UINT msg) { return msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_CHAR || msg == WM_KEYUP; }

}  // namespace

UINT Track(HMENU menu, UINT flags, int x, int y, HWND owner, HMENU bar, int barPosition, int* switchTo) {
  if (switchTo) *switchTo = -1;
  if (!IsMenu(menu)) return 0;
  if (!tOpen.empty()) return 0;  // one tracked menu per thread at a time
  if (owner && !(flags & TPM_NONOTIFY)) {
    SendMessage(owner, WM_ENTERMENULOOP, bar ? FALSE : TRUE, 0);
    SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(bar ? bar : menu), 0);
  }
  HWND root = Open(menu, owner, flags, x, y, nullptr, barPosition);
  if (!root) return 0;
  // Shown and painted before anyone looks at it; a key already pressed
  // belongs to the menu, not to the window that had the focus.
  for (MSG pending; IsWindow(root) && PeekMessage(&pending, nullptr, 0, 0, PM_REMOVE);) {
    if (pending.message == WM_QUIT) {
      // The quit message has been taken from the queue, so it is posted again for the main loop
      // below, which in turn passes it on to the caller's loop.
      PostQuitMessage(static_cast<int>(pending.wParam));
      break;
    }
    if (IsKeyMessage(pending.message)) {
      if (pending.message == WM_KEYDOWN || pending.message == WM_SYSKEYDOWN)
        SendMessage(root, WM_KEYDOWN, pending.wParam, pending.lParam);
      continue;
    }
    TranslateMessage(&pending);
    DispatchMessage(&pending);
  }
  // The menu takes the mouse while it is open: a click elsewhere dismisses it.
  HWND previousCapture = GetCapture();
  SetCapture(root);
  PopupMenuHook hook;
  {
    std::lock_guard<std::mutex> lock(HookMutex());
    // Copied under the lock and called outside it, so a hook may itself call SetPopupMenuHook
    // without deadlocking on the mutex.
    hook = Hook();
  }
  if (hook) {
    const UINT id = hook(root, menu);
    // An id that ChoosePopupMenuItem refuses, such as a disabled item, leaves the menu open for
    // the user.
    if (id && IsWindow(root)) ChoosePopupMenuItem(root, id);
  }
  // The window is checked on each round because a dispatched message may destroy it, and its state
  // with it.
  while (IsWindow(root) && !StateOf(root)->done) {
    MSG m;
    if (!GetMessage(&m, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (bar && switchTo) {
      // Along the bar: the mouse over another of its menus, or Left/Right
      // where the open pop-up has nowhere to go, moves to that menu.
      int next = -1;
      if (m.message == WM_MOUSEMOVE) {
        next = MenuBarItemAtScreen(owner, m.pt);
      } else if (m.message == WM_KEYDOWN && (m.wParam == VK_LEFT || m.wParam == VK_RIGHT)) {
        const Popup* deepest = StateOf(Deepest());
        // Right on a highlighted item with a sub-menu goes into that sub-menu, and Left inside a
        // sub-menu closes it. Both are left to OnKey; otherwise the key moves along the bar.
        const bool intoSubMenu = m.wParam == VK_RIGHT && deepest && deepest->hot >= 0 &&
                                 deepest->items[deepest->hot].subMenu;
        if (Deepest() == root && !intoSubMenu) next = NextMenuBarItem(owner, barPosition, m.wParam == VK_LEFT ? -1 : 1);
      }
      if (next >= 0 && next != barPosition) {
        *switchTo = next;
        // Ends this menu with 0, so the caller tells a switch from a dismissal by *switchTo. The
        // message is used up here and not dispatched.
        Finish(root, 0);
        continue;
      }
    }
    if (IsKeyMessage(m.message)) {
      // Sent to the root, whose OnKey passes it to the innermost pop-up. TranslateMessage is
      // skipped for these keys, so they produce no characters for the window that has the focus.
      if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) SendMessage(root, WM_KEYDOWN, m.wParam, m.lParam);
      continue;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  UINT chosen = 0;
  if (IsWindow(root)) {
    Popup* p = StateOf(root);
    // Read before DestroyWindow, which frees p through WM_NCDESTROY.
    chosen = p->chosen;
    p->done = true;  // a capture change while closing must not count
    if (GetCapture() == root) ReleaseCapture();
    CloseChild(p);
    DestroyWindow(root);
  }
  // Given back after the root is gone, so a control that was tracking the mouse before the menu
  // opened can go on.
  if (previousCapture && IsWindow(previousCapture)) SetCapture(previousCapture);
  if (owner && !(flags & TPM_NONOTIFY)) {
    SendMessage(owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    SendMessage(owner, WM_EXITMENULOOP, bar ? FALSE : TRUE, 0);
  }
  return chosen;
}

}  // namespace plat::menu

using namespace plat::menu;

// With TPM_RETURNCMD the id is the return value and no command is sent. Otherwise WM_COMMAND is
// posted, so the owner handles it after the menu has closed and this call has returned.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
  const UINT chosen = Track(menu, flags, x, y, owner);
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen && owner && !(flags & TPM_NONOTIFY)) PostMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return chosen != 0;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

// Marks this thread's menu as finished with nothing chosen. The windows are still there on return
// and go away when Track's loop next checks.
BOOL EndMenu() {
  if (tOpen.empty()) return FALSE;
  Finish(StateOf(tOpen.front())->root, 0);
  return TRUE;
}

namespace plat {

void SetMenuOwnerDrawFallback(MenuOwnerDrawFallback fallback) { menu::gFallback.store(fallback); }

// Track takes its copy once, after opening the root, so a hook set later applies from the next
// menu on.
void SetPopupMenuHook(PopupMenuHook hook) {
  std::lock_guard<std::mutex> lock(menu::HookMutex());
  menu::Hook() = std::move(hook);
}

// A copy of the calling thread's list, outermost first; pop-ups of other threads are not in it.
std::vector<HWND> OpenPopupMenus() { return menu::tOpen; }

HMENU PopupMenuOf(HWND popup) {
  if (std::find(menu::tOpen.begin(), menu::tOpen.end(), popup) == menu::tOpen.end()) return nullptr;
  return menu::StateOf(popup)->menu;
}

// Ends the menu as if the item had been clicked. The state comes from the menu itself, not from
// the copied items, and unknown ids, sub-menus, separators and disabled items are refused.
bool ChoosePopupMenuItem(HWND popup, UINT id) {
  if (std::find(menu::tOpen.begin(), menu::tOpen.end(), popup) == menu::tOpen.end()) return false;
  menu::Popup* p = menu::StateOf(popup);
  const UINT state = GetMenuState(p->menu, id, MF_BYCOMMAND);
  if (state == static_cast<UINT>(-1) || (state & (MF_POPUP | MF_SEPARATOR | MF_GRAYED | MF_DISABLED))) return false;
  menu::Finish(p->root, id);
  return true;
}


bool PopupMenuItemRect(HWND popup, int position, RECT* out) {
  if (std::find(menu::tOpen.begin(), menu::tOpen.end(), popup) == menu::tOpen.end()) return false;
  menu::Popup* p = menu::StateOf(popup);
  if (position < 0 || position >= static_cast<int>(p->rects.size())) return false;
  RECT r = p->rects[position];
  // The RECT is passed as its two corner points, and the null target window means screen
  // coordinates.
  MapWindowPoints(popup, nullptr, reinterpret_cast<POINT*>(&r), 2);
  *out = r;
  return true;
}

}  // namespace plat
