// Window objects, classes and the window tree.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "plat/handle.h"
#include "winimpl.h"

namespace plat::win {
namespace {

// Process-wide window state, reached through G() and guarded by the mutex from Lock(). Functions
// whose names end in Locked expect the caller to hold that mutex. It is a plain std::mutex, so a
// thread that holds it must not take it again, and no message may be sent under it, because a
// window procedure can call back into functions that lock.
struct Globals {
  std::map<DWORD, std::shared_ptr<Window>> windows;  // by serial (creation order)
  std::vector<HWND> topOrder;                       // top-level windows, first = top
  std::map<std::string, std::shared_ptr<WindowClass>> classes;  // by lower-case name
  // Counts up with each registered class. An atom fits below 0x10000, so it can travel in a name
  // pointer and still be told apart from a real string address; FindClassLocked relies on that
  // split.
  ATOM nextAtom = 0xC000;
  // Supplies the low 32 bits of the next handle and the key in `windows`. It is advanced under the
  // lock, so two threads creating windows at once get different serials.
  DWORD nextSerial = 1;
  // May name a child window, unlike `active`, which holds a top-level handle because
  // SetActiveWindow climbs to the root before storing it. Code that removes a window has to clear
  // these three handles, since they are bare values that keep nothing alive.
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND active = nullptr;
};

Globals& G() {
  static Globals* g = new Globals;  // outlives every thread and static destructor
  return *g;
}

// A fixed handle standing for the desktop; no Window object backs it. Its high 32 bits are zero,
// so FindLocked does not match it, and functions that accept the desktop must compare against this
// value before looking a handle up.
const HWND kDesktop = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x10010));

// Folds the name to lower case so class lookup ignores case: "Button" and "BUTTON" give the same
// key. Registration and lookup must both go through this folding or a class could be stored where
// it is not found.
std::string ClassKey(LPCSTR name) {
  if (reinterpret_cast<ULONG_PTR>(name) < 0x10000) return "#atom" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
  return plat::AsciiLower(name);
}

// Accepts a class name or an atom carried in the pointer value. Atoms are matched by scanning the
// map, since it is keyed by name; names use the map directly. Returns null when nothing matches,
// and the caller sets the error code.
std::shared_ptr<WindowClass> FindClassLocked(LPCSTR name) {
  if (!name) return nullptr;
  auto& classes = G().classes;
  if (reinterpret_cast<ULONG_PTR>(name) < 0x10000) {
    const ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    for (auto& [key, cls] : classes)
      if (cls->atom == atom) return cls;
    return nullptr;
  }
  auto it = classes.find(ClassKey(name));
  return it == classes.end() ? nullptr : it->second;
}

// Sends on the window's own thread, posts-with-send semantics elsewhere, so
// notices about focus and activation never block one thread on another.
void Notify(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!hwnd) return;
  SendNotifyMessage(hwnd, msg, wp, lp);
}

}  // namespace

// Works out the border thickness and caption height that a style pair implies. One base border is
// chosen, the thickest matching style winning, and the edge styles add to it. A sizing frame with
// WS_EX_CLIENTEDGE gives 4 + 2 = 6 on each side. It runs with the window lock held in
// FrameInnerRectLocked, so neither it nor GetSystemMetrics may take that lock.
void FrameSizes(DWORD style, DWORD exStyle, int* fx, int* fy, int* caption) {
  int f = 0;
  if (style & WS_THICKFRAME) f = GetSystemMetrics(SM_CXSIZEFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) f = GetSystemMetrics(SM_CXFIXEDFRAME);
  else if (style & WS_BORDER) f = GetSystemMetrics(SM_CXBORDER);
  if (exStyle & WS_EX_CLIENTEDGE) f += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) f += GetSystemMetrics(SM_CXBORDER);
  *fx = f;
  *fy = f;
  *caption = 0;
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so the test compares against the
  // whole mask. A plain nonzero test would give a caption to a window that has just a border.
  if ((style & WS_CAPTION) == WS_CAPTION)
    *caption = GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

namespace {

// Picks the list that holds the window's place in the z-order: its parent's children or the
// top-level order. The answer depends on `parent` and `messageOnly`, so a window must be unlinked
// before either field changes. Null means there is no local list, as for a message-only window or
// one whose parent belongs to another process.
std::vector<HWND>* SiblingsLocked(const Window& w) {
  if (w.messageOnly) return nullptr;
  if (w.parent) {
    auto p = FindLocked(w.parent);
    return p ? &p->children : nullptr;
  }
  return &G().topOrder;
}

void UnlinkLocked(Window& w) {
  if (auto* sib = SiblingsLocked(w)) sib->erase(std::remove(sib->begin(), sib->end(), w.hwnd), sib->end());
}

bool IsTopmostLocked(HWND hwnd) {
  auto w = FindLocked(hwnd);
  return w && (w->exStyle & WS_EX_TOPMOST);
}

// Keeps the windows `w` owns (and theirs) directly above it, in their order.
void RaiseOwnedLocked(Window& w) {
  auto& order = G().topOrder;
  std::vector<HWND> owned;
  // The owned windows are gathered first, in their present order, because the next loop erases
  // from the same vector and would invalidate an iterator still walking it.
  for (HWND h : order)
    if (auto o = FindLocked(h); o && o->owner == w.hwnd) owned.push_back(h);
  if (owned.empty()) return;
  for (HWND h : owned) {
    order.erase(std::remove(order.begin(), order.end(), h), order.end());
    // Above a topmost owner an owned window is topmost too, so the bands stay whole.
    if (w.exStyle & WS_EX_TOPMOST)
      if (auto o = FindLocked(h)) o->exStyle |= WS_EX_TOPMOST;
  }
  // The owner's position is looked up after the erasures, which may have shifted it. With order
  // [A, x, B, W] and A and B owned by W, erasing leaves [x, W] and the insert gives [x, A, B, W]:
  // both sit directly above W and keep their relative order.
  auto at = std::find(order.begin(), order.end(), w.hwnd);
  order.insert(at, owned.begin(), owned.end());
  // An owned window that moved may own others, which would be left behind without this recursion.
  // It works from the copied list, since the nested calls reorder the shared one.
  for (HWND h : owned)
    if (auto o = FindLocked(h)) RaiseOwnedLocked(*o);
}

void PlaceInListLocked(Window& w, HWND after);

// Places `w` in its sibling list relative to `after` (HWND_TOP, HWND_BOTTOM,
// HWND_TOPMOST, HWND_NOTOPMOST or a sibling: directly behind it). Windows it
// owns stay above it.
void PlaceLocked(Window& w, HWND after) {
  PlaceInListLocked(w, after);
  // Sending a window to the bottom leaves its owned windows where they are. Children and
  // message-only windows are skipped because the raise works on the top-level order, which does
  // not contain them.
  if (!w.parent && !w.messageOnly && after != HWND_BOTTOM) RaiseOwnedLocked(w);
}

// Does the list work for PlaceLocked. For top-level windows the list is kept in two bands, topmost
// ones first, and WS_EX_TOPMOST is updated along with the position so that flag and band agree.
// Child lists have no bands, so their windows go straight to the front or back.
void PlaceInListLocked(Window& w, HWND after) {
  auto* sib = SiblingsLocked(w);
  if (!sib) return;
  // Removing the window first keeps it from appearing twice. It also means that asking to be
  // placed behind itself finds no such sibling and ends up in the fallback below.
  sib->erase(std::remove(sib->begin(), sib->end(), w.hwnd), sib->end());
  const bool topLevel = !w.parent;
  auto firstNonTopmost = [&] {
    return std::find_if(sib->begin(), sib->end(), [](HWND h) { return !IsTopmostLocked(h); });
  };
  if (after == HWND_TOPMOST) {
    if (topLevel) w.exStyle |= WS_EX_TOPMOST;
    sib->insert(sib->begin(), w.hwnd);
  } else if (after == HWND_NOTOPMOST) {
    if (topLevel) w.exStyle &= ~WS_EX_TOPMOST;
    sib->insert(topLevel ? firstNonTopmost() : sib->begin(), w.hwnd);
  } else if (after == HWND_TOP) {
    // Front of the window's own band. With [T1, T2, N1], where T1 and T2 are topmost, an ordinary
    // window lands at index 2 and gives [T1, T2, W, N1]; a topmost one goes to index 0. If the
    // rest of the list is topmost, the search returns the end and the window is appended.
    sib->insert(topLevel && !(w.exStyle & WS_EX_TOPMOST) ? firstNonTopmost() : sib->begin(), w.hwnd);
  } else if (after == HWND_BOTTOM) {
    // The end of the list lies in the ordinary band, so a topmost window sent there has to lose
    // the flag; otherwise firstNonTopmost would no longer mark the border between the bands.
    if (topLevel) w.exStyle &= ~WS_EX_TOPMOST;
    sib->push_back(w.hwnd);
  } else {
    auto it = std::find(sib->begin(), sib->end(), after);
    // `after` is not a sibling, for example because it was destroyed or has another parent. The
    // window is then placed as for HWND_TOP rather than being left out of the list it was just
    // removed from.
    if (it == sib->end()) {
      sib->insert(topLevel && !(w.exStyle & WS_EX_TOPMOST) ? firstNonTopmost() : sib->begin(), w.hwnd);
      return;
    }
    // Directly behind a window: the window joins that window's band.
    if (topLevel) {
      if (IsTopmostLocked(after)) w.exStyle |= WS_EX_TOPMOST;
      else w.exStyle &= ~WS_EX_TOPMOST;
    }
    sib->insert(it + 1, w.hwnd);
  }
}

// Climbs from `hwnd` through its parents, so a window is not its own descendant. The climb ends at
// a top-level window or at a parent that has no local Window. Ownership does not count here.
bool IsDescendantLocked(HWND ancestor, HWND hwnd) {
  for (auto w = FindLocked(hwnd); w && w->parent; w = FindLocked(w->parent))
    if (w->parent == ancestor) return true;
  return false;
}

// A null class or title matches everything. A class may be given as an atom, and both class names
// and titles compare without regard to case.
bool MatchesLocked(const Window& w, LPCSTR className, LPCSTR title) {
  if (className) {
    if (reinterpret_cast<ULONG_PTR>(className) < 0x10000) {
      if (w.cls->atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))) return false;
    } else if (!plat::EqualsNoCase(w.cls->name, className)) {
      return false;
    }
  }
  return !title || plat::EqualsNoCase(w.text, title);
}

// Copies what other code may want to know about a window into plain values, with the rectangle
// already in screen coordinates, so the result stays usable after the lock is released.
WindowSummary SummaryLocked(const Window& w) {
  WindowSummary s;
  s.hwnd = w.hwnd;
  s.processId = ProcessId();
  s.threadId = w.threadId;
  s.className = w.cls->name;
  s.text = w.text;
  s.style = w.style;
  s.exStyle = w.exStyle;
  s.rect = ScreenRectLocked(w);
  return s;
}

// Staggers windows created with CW_USEDEFAULT so they do not cover each other exactly: 40, 66, 92
// and so on up to 274, then 40 again. The counter is atomic because windows can be created on
// several threads.
int DefaultPosition() {
  static std::atomic<int> cascade{0};
  return 40 + 26 * (cascade.fetch_add(1) % 10);
}

// Marks the window and its whole subtree for repainting. The recursion reaches the descendants
// itself, which is why the single call passes ChildInvalidation::None.
void InvalidateTreeLocked(Window& w) {
  InvalidateLocked(w, nullptr, true, ChildInvalidation::None);
  for (HWND c : w.children)
    if (auto cw = FindLocked(c)) InvalidateTreeLocked(*cw);
}

}  // namespace

// Allocated once and not freed, so threads still running while static destructors execute can lock
// it. The state in G() is kept alive in the same way.
std::mutex& Lock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

DWORD ProcessId() {
  static const DWORD pid = static_cast<DWORD>(::getpid());
  return pid;
}

// The kernel's thread id, cached per thread to save the system call. It is what Window::threadId
// is compared with when ownership by a thread matters, as in DestroyWindow.
DWORD CurrentThreadId() {
  static thread_local const DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
  return id;
}

SIZE ScreenSize() {
#if PLAT_WIN_HAS_GDI
  return plat::GetScreenSize();
#else
  return SIZE{1920, 1080};
#endif
}

// Resolves a handle of this process. The high half holds the process id and the low half the
// serial: process 1234 with serial 5 is (1234 << 32) | 5. Checking the process first matters
// because another process may use the same serial. The returned shared_ptr keeps the object alive
// even if the window is removed from the map meanwhile.
std::shared_ptr<Window> FindLocked(HWND hwnd) {
  const auto value = reinterpret_cast<ULONG_PTR>(hwnd);
  if (!hwnd || (value >> 32) != ProcessId()) return nullptr;
  auto& windows = G().windows;
  auto it = windows.find(static_cast<DWORD>(value & 0xFFFFFFFFu));
  return it == windows.end() ? nullptr : it->second;
}

// Tells by the handle alone that a window belongs to another process; it does not check that the
// window still exists. Handles without a process id, and null, count as not foreign.
bool IsForeign(HWND hwnd) {
  const DWORD pid = plat::WindowHandleProcess(hwnd);
  return hwnd && pid != 0 && pid != ProcessId();
}

// Moves a local window under a parent that lives in another process. The parent's client origin is
// passed in and stored, because ScreenRectLocked cannot work it out from a local Window. Returns
// the previous parent, the desktop handle if there was none, or null for an unknown child.
HWND SetForeignParent(HWND child, HWND foreignParent, POINT parentClientOrigin) {
  HWND old;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(child);
    if (!w) return nullptr;
    old = w->parent ? w->parent : kDesktop;
    // Must come before `parent` is overwritten, since the list to remove it from is chosen by the
    // old value. With the foreign parent in place no local list holds the window any more.
    UnlinkLocked(*w);
    w->parent = foreignParent;
    w->owner = nullptr;
    w->foreignOrigin = parentClientOrigin;
    if (G().active == child) G().active = nullptr;
    InvalidateTreeLocked(*w);
  }
  NotifyWindowChanged(child);
  return old;
}

std::shared_ptr<Window> Find(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Lock());
  return FindLocked(hwnd);
}

// Returns a reference to the live list without taking the lock, so the caller has to hold Lock()
// for as long as it uses it. The same goes for the map below.
std::vector<HWND>& TopLevelOrder() { return G().topOrder; }
std::map<DWORD, std::shared_ptr<Window>>& AllWindowsLocked() { return G().windows; }

// Window rectangles are stored relative to the parent's client area; this adds the parent's
// origin. It calls ClientOriginLocked, which calls back here for the parent, so the climb covers
// the full chain. A child at (10, 10) in a parent whose client area starts at (104, 123) gets
// (114, 133).
RECT ScreenRectLocked(const Window& w) {
  RECT r = w.rect;
  if (w.parent && IsForeign(w.parent)) {
    r.left += w.foreignOrigin.x;
    r.right += w.foreignOrigin.x;
    r.top += w.foreignOrigin.y;
    r.bottom += w.foreignOrigin.y;
  } else if (w.parent) {
    if (auto p = FindLocked(w.parent)) {
      const POINT o = ClientOriginLocked(*p);
      r.left += o.x;
      r.right += o.x;
      r.top += o.y;
      r.bottom += o.y;
    }
  }
  return r;
}

// The area inside border, caption and menu, relative to the window's top left corner. For a 200 by
// 100 window with a sizing frame, a caption and no menu it is {4, 23, 196, 96}: 4 + 19 at the top
// and 4 on the other sides.
RECT FrameInnerRectLocked(const Window& w) {
  int fx, fy, cap;
  FrameSizes(w.style, w.exStyle, &fx, &fy, &cap);
  const LONG width = w.rect.right - w.rect.left;
  const LONG height = w.rect.bottom - w.rect.top;
  const int top = fy + cap + MenuBandHeightLocked(w);
  // The clamps keep right from falling below left and bottom below top in a window smaller than
  // its frame. At height 10 with the frame above, bottom becomes max(23, 6) = 23 and top min(23,
  // 23) = 23, an empty area instead of a negative one.
  RECT r{fx, std::min<LONG>(top, std::max<LONG>(fy + cap, height - fy)), std::max<LONG>(fx, width - fx),
         std::max<LONG>(fy + cap, height - fy)};
  return r;
}

RECT ClientRectInWindowLocked(const Window& w) {
  RECT r = FrameInnerRectLocked(w);
  // Shown scroll bars take their room from the client area.
  const RECT v = ScrollBarRectLocked(w, SB_VERT_BAR);
  // An empty scroll bar rectangle means the bar is not shown and takes nothing. Otherwise the
  // client area ends where the bar begins.
  if (v.right > v.left) r.right = v.left;
  const RECT h = ScrollBarRectLocked(w, SB_HORZ_BAR);
  if (h.bottom > h.top) r.bottom = h.top;
  return r;
}

POINT ClientOriginLocked(const Window& w) {
  const RECT sr = ScreenRectLocked(w);
  const RECT cr = ClientRectInWindowLocked(w);
  return POINT{sr.left + cr.left, sr.top + cr.top};
}

// A window is visible when it and its local ancestors have WS_VISIBLE; hiding a parent hides its
// children without touching their bits. The visibility of a foreign parent is not consulted, and a
// local parent that no longer exists makes the answer false.
bool IsVisibleLocked(const Window& w) {
  if (!(w.style & WS_VISIBLE)) return false;
  if (!w.parent || IsForeign(w.parent)) return true;
  auto p = FindLocked(w.parent);
  return p && IsVisibleLocked(*p);
}

// Climbs to the outermost window known here. A window whose parent is in another process counts as
// the root, because that parent cannot be looked up locally. Returns null for an unknown handle.
HWND TopLevelOfLocked(HWND hwnd) {
  auto w = FindLocked(hwnd);
  while (w && w->parent) {
    auto p = FindLocked(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->hwnd : nullptr;
}

// The region is in coordinates relative to the window's top left corner, not its client area, so
// the screen point is shifted by the window rectangle. Without a region the full rectangle counts.
static bool InRegionLocked(const Window& w, POINT screen) {
#if PLAT_WIN_HAS_GDI
  if (!w.region) return true;
  const RECT sr = ScreenRectLocked(w);
  return PtInRegion(w.region, screen.x - sr.left, screen.y - sr.top) != FALSE;
#else
  (void)w;
  (void)screen;
  return true;
#endif
}

// Right and bottom edges are exclusive, so two windows that touch do not both claim the pixel
// between them. The cheap rectangle test runs before the region test.
static bool ContainsLocked(const Window& w, POINT screen) {
  const RECT r = ScreenRectLocked(w);
  return screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom && InRegionLocked(w, screen);
}

// Finds the innermost window under the point, given that `w` already contains it. Children are
// tried from the front, which is the top of the z-order, and hidden or WS_EX_TRANSPARENT ones let
// the point through. An excluded window cannot be the answer itself, but its children still can.
static HWND DeepestChildLocked(const Window& w, POINT screen, const std::set<HWND>* excluded) {
  const bool self = !excluded || !excluded->count(w.hwnd);
  for (HWND c : w.children) {
    auto cw = FindLocked(c);
    if (!cw || !(cw->style & WS_VISIBLE) || (cw->exStyle & WS_EX_TRANSPARENT)) continue;
    if (!ContainsLocked(*cw, screen)) continue;
    // A disabled child stops the search and hands the hit to its parent, so siblings lying beneath
    // it do not receive the point.
    if (cw->style & WS_DISABLED) return self ? w.hwnd : nullptr;
    if (HWND found = DeepestChildLocked(*cw, screen, excluded)) return found;
  }
  return self ? w.hwnd : nullptr;
}

HWND HitTestPointLocked(POINT screen, const std::set<HWND>* excluded) {
  for (HWND h : G().topOrder) {
    auto w = FindLocked(h);
    if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE) || (w->exStyle & WS_EX_TRANSPARENT)) continue;
    if (!ContainsLocked(*w, screen)) continue;
    // Null comes back when the hit belongs to an excluded window; the loop then goes on to the
    // next top-level window below. That lets a caller look through chosen windows.
    if (HWND found = DeepestChildLocked(*w, screen, excluded)) return found;
  }
  return nullptr;
}

// Called when a thread ends: its windows go away without messages (there is no
// thread left to run their procedures).
void ForgetThreadWindows(DWORD threadId) {
  std::vector<HWND> gone;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto& g = G();
    // The handles are collected before anything is erased, since erasing inside this loop would
    // invalidate the iterator it stands on. The map holds windows of several threads, so the
    // thread id selects them.
    for (auto& [serial, w] : g.windows)
      if (w->threadId == threadId) gone.push_back(w->hwnd);
    for (HWND h : gone) {
      auto w = FindLocked(h);
      if (!w) continue;
      UnlinkLocked(*w);
      if (g.focus == h) g.focus = nullptr;
      if (g.capture == h) g.capture = nullptr;
      if (g.active == h) g.active = nullptr;
      ReleaseSurface(*w);
    }
    for (HWND h : gone) g.windows.erase(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(h) & 0xFFFFFFFFu));
  }
  // These calls run after the lock is released and take just the handle, because the Window has
  // already left the map.
  for (HWND h : gone) {
    ForgetWindowInput(h);
    NotifyWindowChanged(h);
  }
}

HWND FocusWindow() {
  std::lock_guard<std::mutex> lock(Lock());
  return G().focus;
}
HWND CaptureWindow() {
  std::lock_guard<std::mutex> lock(Lock());
  return G().capture;
}
HWND ActiveWindow() {
  std::lock_guard<std::mutex> lock(Lock());
  return G().active;
}

std::vector<WindowSummary> LocalTopLevelWindows() {
  std::lock_guard<std::mutex> lock(Lock());
  std::vector<WindowSummary> out;
  for (HWND h : G().topOrder)
    if (auto w = FindLocked(h)) out.push_back(SummaryLocked(*w));
  return out;
}

bool LocalSummary(HWND hwnd, WindowSummary* out) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) return false;
  if (out) *out = SummaryLocked(*w);
  return true;
}

}  // namespace plat::win

using namespace plat::win;

// ---------------------------------------------------------------------------
// Classes

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || !wc->lpszClassName || reinterpret_cast<ULONG_PTR>(wc->lpszClassName) < 0x10000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(Lock());
  auto& g = G();
  const std::string key = ClassKey(wc->lpszClassName);
  if (g.classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto cls = std::make_shared<WindowClass>();
  cls->name = wc->lpszClassName;
  cls->atom = g.nextAtom++;
  cls->style = wc->style;
  cls->proc = wc->lpfnWndProc;
  // Negative sizes count as zero; they would otherwise turn into huge values in the cast to size_t
  // when the extra bytes are allocated.
  cls->clsExtra = std::max(0, wc->cbClsExtra);
  cls->wndExtra = std::max(0, wc->cbWndExtra);
  cls->instance = wc->hInstance;
  cls->icon = wc->hIcon;
  cls->iconSmall = wc->hIconSm;
  cls->cursor = wc->hCursor;
  cls->background = wc->hbrBackground;
  // A value below 0x10000 is a numeric resource id and not a string address, so copying it as text
  // would read invalid memory. In that case the name stays empty.
  if (wc->lpszMenuName && reinterpret_cast<ULONG_PTR>(wc->lpszMenuName) >= 0x10000) cls->menuName = wc->lpszMenuName;
  cls->extra.assign(static_cast<std::size_t>(cls->clsExtra), 0);
  g.classes[key] = cls;
  return cls->atom;
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) return 0;
  WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                 wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExA(&ex);
}

// A class still used by a window is kept and ERROR_ACCESS_DENIED reported. The search compares the
// class object itself, so it works the same whether the caller passed a name or an atom.
BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  std::lock_guard<std::mutex> lock(Lock());
  auto cls = FindClassLocked(className);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  for (auto& [serial, w] : G().windows)
    if (w->cls == cls) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  G().classes.erase(plat::AsciiLower(cls->name));
  return TRUE;
}

// The returned class name points into the stored class and not into a copy, so it must not be used
// once the class is unregistered and its last window gone. The menu name is reported as null.
BOOL GetClassInfoEx(HINSTANCE, LPCSTR className, WNDCLASSEX* out) {
  std::lock_guard<std::mutex> lock(Lock());
  auto cls = FindClassLocked(className);
  if (!cls || !out) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = WNDCLASSEX{sizeof(WNDCLASSEX), cls->style, cls->proc, cls->clsExtra, cls->wndExtra, cls->instance, cls->icon,
                    cls->cursor, cls->background, nullptr, cls->name.c_str(), cls->iconSmall};
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* out) {
  WNDCLASSEX ex;
  if (!out || !GetClassInfoEx(instance, className, &ex)) return FALSE;
  *out = WNDCLASS{ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance,
                  ex.hIcon, ex.hCursor, ex.hbrBackground, nullptr, ex.lpszClassName};
  return TRUE;
}

// Falls back to ForeignSummary when the handle is not a local window. The name is cut to the
// buffer size, and a missing or empty buffer gives 0.
int GetClassName(HWND hwnd, LPSTR buffer, int size) {
  std::string name;
  if (auto w = Find(hwnd)) {
    name = w->cls->name;
  } else {
    WindowSummary s;
    if (!ForeignSummary(hwnd, &s)) return 0;
    name = s.className;
  }
  if (!buffer || size <= 0) return 0;
  return static_cast<int>(plat::Utf8CopyTruncated(buffer, static_cast<std::size_t>(size), name));
}

ULONG_PTR GetClassLongPtr(HWND hwnd, int index) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) return 0;
  auto& c = *w->cls;
  switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSmall);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.clsExtra);
    default:
      // Nonnegative indexes address the class's extra bytes, and the full pointer-sized value has
      // to fit. With 16 extra bytes, index 8 is accepted (8 + 8 <= 16) and index 9 is not. The
      // index need not be aligned, hence memcpy.
      if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= c.extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, c.extra.data() + index, sizeof v);
        return static_cast<ULONG_PTR>(v);
      }
      return 0;
  }
}

// Changes the class shared by its windows and returns the previous value. A new GCLP_WNDPROC
// reaches windows created afterwards; existing ones keep the procedure CreateWindowExA copied into
// them. Indexes not handled here change nothing and return 0.
ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) return 0;
  auto& c = *w->cls;
  ULONG_PTR old = 0;
  switch (index) {
    case GCLP_HBRBACKGROUND: old = reinterpret_cast<ULONG_PTR>(c.background); c.background = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HCURSOR: old = reinterpret_cast<ULONG_PTR>(c.cursor); c.cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: old = reinterpret_cast<ULONG_PTR>(c.icon); c.icon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: old = reinterpret_cast<ULONG_PTR>(c.iconSmall); c.iconSmall = reinterpret_cast<HICON>(value); break;
    case GCLP_WNDPROC: old = reinterpret_cast<ULONG_PTR>(c.proc); c.proc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: old = c.style; c.style = static_cast<UINT>(value); break;
    default:
      if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= c.extra.size()) {
        std::memcpy(&old, c.extra.data() + index, sizeof old);
        std::memcpy(c.extra.data() + index, &value, sizeof value);
      }
  }
  return old;
}

// ---------------------------------------------------------------------------
// Creation and destruction

namespace {
// One hook for each thread, so it sees the windows created by its own thread alone and needs no
// lock.
thread_local plat::WindowCreationHook tlsCreationHook;

// A window's rectangle within what the drawing layer can hold: each side at
// most kMaxWindowSide, and corners that stay in range (a size asked by another
// program or a broken caller must not make a surface the layer cannot hold).
RECT BoundedRect(int x, int y, int width, int height) {
  constexpr int kMaxWindowSide = 32767;
  constexpr int kMaxCoordinate = 1 << 24;
  x = std::clamp(x, -kMaxCoordinate, kMaxCoordinate);
  y = std::clamp(y, -kMaxCoordinate, kMaxCoordinate);
  return RECT{x, y, x + std::clamp(width, 0, kMaxWindowSide), y + std::clamp(height, 0, kMaxWindowSide)};
}
}  // namespace

// Returns the hook it replaces so that a caller can put it back afterwards and nest its own hook
// inside another's.
plat::WindowCreationHook plat::SetWindowCreationHook(WindowCreationHook hook) {
  WindowCreationHook old = std::move(tlsCreationHook);
  tlsCreationHook = std::move(hook);
  return old;
}

// Builds the Window under the lock, then runs the creation messages without it: hook, WM_NCCREATE,
// WM_CREATE, WM_SIZE, WM_MOVE, the notice to the parent, and finally showing. Handlers may destroy
// the window at several of these points, so the handle is checked again before going on, and null
// is returned if it is gone.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  auto queue = CurrentQueue();
  const HWND requestedParent = parent;
  bool messageOnly = false;
  if (parent == HWND_MESSAGE) {
    messageOnly = true;
    parent = nullptr;
  }
  if (parent == kDesktop) parent = nullptr;
  HWND hwnd = nullptr;
  std::shared_ptr<Window> w;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto cls = FindClassLocked(className);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    std::shared_ptr<Window> p;
    if (parent) {
      p = FindLocked(parent);
      if (!p) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    if ((style & WS_CHILD) && !p && !messageOnly) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    auto& g = G();
    w = std::make_shared<Window>();
    hwnd = plat::MakeWindowHandle(ProcessId(), g.nextSerial++);
    w->hwnd = hwnd;
    w->cls = cls;
    w->queue = queue;
    w->threadId = queue->threadId;
    w->proc = cls->proc;
    // WS_VISIBLE is held back until the creation messages have run. The ShowWindow call at the end
    // then sees a hidden window and goes through the normal show sequence.
    w->style = style & ~WS_VISIBLE;
    // An overlapped window always has a caption.
    if (!(style & (WS_CHILD | WS_POPUP))) w->style |= WS_CAPTION | WS_CLIPSIBLINGS;
    w->exStyle = exStyle;
    w->messageOnly = messageOnly;
    w->instance = instance;
    w->extra.assign(static_cast<std::size_t>(cls->wndExtra), 0);
    // The `menu` argument has two meanings: for a child it carries the control id. A parent given
    // for a window without WS_CHILD becomes its owner instead, raised to its top-level window,
    // since ownership links top-level windows.
    if ((style & WS_CHILD) && p) {
      w->parent = parent;
      w->id = reinterpret_cast<LONG_PTR>(menu);
    } else if (p) {
      w->owner = TopLevelOfLocked(parent);
    }
    const SIZE screen = ScreenSize();
    // A default x overrides y as well. Top-level windows take the next staggered position for both
    // coordinates; children start at 0, 0.
    if (x == CW_USEDEFAULT) {
      x = w->parent ? 0 : DefaultPosition();
      y = w->parent ? 0 : x;
    }
    // A default width likewise decides the height: three quarters of the screen, so 1440 by 810 on
    // a 1920 by 1080 screen, or 0 by 0 for a child.
    if (width == CW_USEDEFAULT) {
      width = w->parent ? 0 : screen.cx * 3 / 4;
      height = w->parent ? 0 : screen.cy * 3 / 4;
    }
    w->rect = BoundedRect(x, y, width, height);
    w->normalRect = w->rect;
    // The window has to be in the map before the first message goes out, because its procedure
    // will pass this handle to functions that look it up.
    g.windows[static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(hwnd) & 0xFFFFFFFFu)] = w;
    // New children go below their siblings (so creation order is tab order);
    // new top-level windows go on top of their band.
    if (w->parent) p->children.push_back(hwnd);
    else if (!messageOnly) PlaceLocked(*w, (exStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP);
  }
  EnsureEndpoint();

  // Position and size are the values after defaults were resolved, while the style is the one the
  // caller asked for, still including WS_VISIBLE. The structure lives on this stack frame, so
  // handlers must copy what they want to keep.
  CREATESTRUCT cs{param, instance, menu, requestedParent == HWND_MESSAGE ? nullptr : requestedParent,
                  height, width, y, x, static_cast<LONG>(style), windowName, className, exStyle};
  if (tlsCreationHook) {
    // A copy: the hook may replace itself while it runs.
    const plat::WindowCreationHook hook = tlsCreationHook;
    hook(hwnd);
    if (!IsWindow(hwnd)) return nullptr;
  }
  // Refusing WM_NCCREATE ends creation while `created` is still false. DestroyWindow reads that
  // flag and then skips WM_DESTROY and the parent's notice, since the procedure has not seen
  // WM_CREATE.
  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  w->created = true;
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  RECT client;
  GetClientRect(hwnd, &client);
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
  {
    POINT origin{0, 0};
    {
      std::lock_guard<std::mutex> lock(Lock());
      // WM_MOVE carries the client area's corner relative to the parent's client area, or to the
      // screen for a top-level window, so the stored rectangle is used and not the screen one.
      if (auto cw = FindLocked(hwnd)) {
        const RECT cr = ClientRectInWindowLocked(*cw);
        origin = POINT{cw->rect.left + cr.left, cw->rect.top + cr.top};
      }
    }
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
  }
  HWND createdParent;
  LONG_PTR createdId;
  {
    std::lock_guard<std::mutex> lock(Lock());
    // Read again under the lock, because a WM_CREATE handler may have changed the parent or the
    // id.
    createdParent = w->parent;
    createdId = w->id;
  }
  if (createdParent && !IsForeign(createdParent) && !(exStyle & WS_EX_NOPARENTNOTIFY))
    SendMessage(createdParent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(createdId)), reinterpret_cast<LPARAM>(hwnd));
  if (!IsWindow(hwnd)) return nullptr;
  if (style & WS_VISIBLE) {
    int cmd = SW_SHOW;
    if (style & WS_MAXIMIZE) cmd = SW_SHOWMAXIMIZED;
    else if (style & WS_MINIMIZE) cmd = SW_SHOWMINIMIZED;
    ShowWindow(hwnd, cmd);
  }
  NotifyWindowChanged(hwnd);
  return hwnd;
}

// Sends WM_DESTROY from the top down, so a parent hears of it while its children still exist. The
// child list is copied after the message, since the handler may have changed it, and no lock is
// held while sending.
static void SendDestroyTree(HWND hwnd) {
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  if (auto w = Find(hwnd)) {
    std::lock_guard<std::mutex> lock(Lock());
    children = w->children;
  }
  for (HWND c : children) SendDestroyTree(c);
}

// Removes the subtree from the bottom up, so WM_NCDESTROY reaches a window after its children are
// gone. The window stays findable during that message and is then taken out of the lists, the
// focus, capture and active handles, and the map in one locked step.
static void FinishTree(HWND hwnd) {
  std::vector<HWND> children;
  if (auto w = Find(hwnd)) {
    std::lock_guard<std::mutex> lock(Lock());
    children = w->children;
  }
  for (HWND c : children) FinishTree(c);
  DropTimersOf(hwnd);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  HWND newActive = nullptr;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w) return;
    auto& g = G();
    UnlinkLocked(*w);
    if (g.focus == hwnd) g.focus = nullptr;
    if (g.capture == hwnd) g.capture = nullptr;
    if (g.active == hwnd) {
      g.active = nullptr;
      // An active window that goes away passes activation to its owner if that still exists. The
      // handle is just noted here, as SetActiveWindow takes the lock itself and sends messages.
      if (w->owner && FindLocked(w->owner)) newActive = w->owner;
    }
    if (w->parent) {
      if (auto p = FindLocked(w->parent)) {
        const RECT r = w->rect;
        // The area the child covered has to be repainted by the parent, along with siblings that
        // overlapped it. The rectangle is already in the parent's client coordinates.
        InvalidateLocked(*p, &r, true, ChildInvalidation::Overlapped);
      }
    }
    ReleaseSurface(*w);
    SetInvalidLocked(*w, false);
    g.windows.erase(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(hwnd) & 0xFFFFFFFFu));
  }
  ForgetWindowInput(hwnd);
  PurgePostedFor(hwnd);
  NotifyWindowChanged(hwnd);
  if (newActive) SetActiveWindow(newActive);
}

// Works just on the thread that created the window, because its procedure has to run there. The
// order is owned windows, hiding, the parent's notice, WM_DESTROY down the tree, then removal up
// the tree. The local shared_ptr keeps the object valid until the end even though the map entry is
// erased on the way.
BOOL DestroyWindow(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->threadId != CurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The exchange lets a single call through. A handler that calls DestroyWindow again on the same
  // window during WM_DESTROY gets FALSE instead of starting a second teardown.
  if (w->destroying.exchange(true)) return FALSE;
  // Owned windows go first.
  std::vector<HWND> owned;
  {
    std::lock_guard<std::mutex> lock(Lock());
    // Handles are copied out because destroying a window changes the map and needs the lock.
    // Windows already being destroyed further up the call chain are left to that call.
    for (auto& [serial, other] : G().windows)
      if (other->owner == hwnd && !other->destroying) owned.push_back(other->hwnd);
  }
  for (HWND o : owned) DestroyWindow(o);
  bool visible, notifyParent;
  HWND parent;
  LONG_PTR id;
  {
    std::lock_guard<std::mutex> lock(Lock());
    visible = (w->style & WS_VISIBLE) != 0;
    parent = w->parent;
    id = w->id;
    notifyParent = parent && !IsForeign(parent) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->created;
  }
  if (visible)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (notifyParent)
    SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(id)), reinterpret_cast<LPARAM>(hwnd));
  if (w->created) SendDestroyTree(hwnd);
  FinishTree(hwnd);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Window data

static LONG_PTR SetStyleField(HWND hwnd, int index, LONG_PTR value) {
  DWORD oldStyle;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w) return 0;
    oldStyle = index == GWL_STYLE ? w->style : w->exStyle;
  }
  STYLESTRUCT ss{oldStyle, static_cast<DWORD>(value)};
  SendMessage(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
  bool clientChanged = false;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w) return 0;
    const RECT before = ClientRectInWindowLocked(*w);
    if (index == GWL_STYLE) w->style = ss.styleNew;
    else w->exStyle = ss.styleNew;
    const RECT after = ClientRectInWindowLocked(*w);
    // Only a scroll bar that comes or goes resizes the client area here.
    clientChanged = index == GWL_STYLE && ((oldStyle ^ ss.styleNew) & (WS_HSCROLL | WS_VSCROLL)) &&
                    !EqualRect(&before, &after);
  }
  SendMessage(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
  if (clientChanged) ClientAreaChanged(hwnd);
  NotifyWindowChanged(hwnd);
  return static_cast<LONG_PTR>(oldStyle);
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  // For a window of another process only the two styles are available, taken from its summary.
  // Other indexes go on to the local lookup, which fails and sets the error code.
  if (IsForeign(hwnd) && (index == GWL_STYLE || index == GWL_EXSTYLE)) {
    WindowSummary s;
    if (!ForeignSummary(hwnd, &s)) return 0;
    return static_cast<LONG_PTR>(index == GWL_STYLE ? s.style : s.exStyle);
  }
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // Reports the parent for a child window and otherwise the owner, which matches the setter:
    // there this index changes the owner, and only of a window without a parent.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default:
      if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  if (IsForeign(hwnd)) {
    LONG_PTR old = 0;
    // Only what makes sense across programs: styles and the id.
    if (index != GWL_STYLE && index != GWL_EXSTYLE && index != GWLP_ID) return 0;
    return ForeignSetLong(hwnd, index, value, &old) ? old : 0;
  }
  if (index == GWL_STYLE || index == GWL_EXSTYLE) return SetStyleField(hwnd, index, value);
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC: old = reinterpret_cast<LONG_PTR>(w->proc); w->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_HINSTANCE: old = reinterpret_cast<LONG_PTR>(w->instance); w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_HWNDPARENT:
      if (w->parent) return 0;
      old = reinterpret_cast<LONG_PTR>(w->owner);
      w->owner = reinterpret_cast<HWND>(value);
      break;
    case GWLP_ID: old = w->id; w->id = value; break;
    case GWLP_USERDATA: old = w->userData; w->userData = value; break;
    default:
      if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        break;
      }
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  return old;
}

// Nonnegative indexes are handled here and not forwarded, because four bytes are read instead of
// eight. With 4 extra bytes, index 0 is valid here but would fail the size check in
// GetWindowLongPtr.
LONG GetWindowLong(HWND hwnd, int index) {
  if (index >= 0) {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w || static_cast<std::size_t>(index) + sizeof(LONG) > w->extra.size()) return 0;
    LONG v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  if (index >= 0) {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w || static_cast<std::size_t>(index) + sizeof(LONG) > w->extra.size()) return 0;
    LONG old;
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  // Styles are 32-bit values: keep the high bit from spreading into the pointer-sized field.
  if (index == GWL_STYLE || index == GWL_EXSTYLE)
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
  return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

// Goes through WM_SETTEXT so that the window's procedure decides what its text is. Null is sent as
// an empty string, sparing handlers a null check.
BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  if (!Find(hwnd)) return FALSE;
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Terminated up front so that the caller finds an empty string if the lookup below fails.
  buffer[0] = 0;
  if (Find(hwnd)) return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
  WindowSummary s;
  if (!ForeignSummary(hwnd, &s)) return 0;
  return static_cast<int>(plat::Utf8CopyTruncated(buffer, static_cast<std::size_t>(size), s.text));
}

int GetWindowTextLength(HWND hwnd) {
  if (Find(hwnd)) return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
  WindowSummary s;
  return ForeignSummary(hwnd, &s) ? static_cast<int>(s.text.size()) : 0;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  const std::string utf8 = plat::Utf16ToUtf8(text ? std::u16string_view(text) : std::u16string_view());
  return SetWindowText(hwnd, utf8.c_str());
}

// Fetches the text as UTF-8 and converts it. The temporary buffer has one byte more than the
// length for the terminator, and it is shortened to what was really copied, since the text can
// change between the two calls. Cutting to the caller's size happens in the conversion.
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const int len = GetWindowTextLength(hwnd);
  std::string utf8(static_cast<std::size_t>(len) + 1, '\0');
  const int got = GetWindowText(hwnd, utf8.data(), len + 1);
  utf8.resize(static_cast<std::size_t>(std::max(0, got)));
  return static_cast<int>(plat::Utf8ToUtf16Truncated(utf8, buffer, static_cast<std::size_t>(size)));
}

// ---------------------------------------------------------------------------
// Geometry

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd == kDesktop) {
    const SIZE s = ScreenSize();
    *rect = RECT{0, 0, s.cx, s.cy};
    return TRUE;
  }
  {
    std::lock_guard<std::mutex> lock(Lock());
    if (auto w = FindLocked(hwnd)) {
      *rect = ScreenRectLocked(*w);
      return TRUE;
    }
  }
  WindowSummary s;
  if (!ForeignSummary(hwnd, &s)) return FALSE;
  *rect = s.rect;
  return TRUE;
}

// Gives the client area moved to (0, 0), so right and bottom are its width and height. Windows of
// other processes are not covered and give FALSE.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd == kDesktop) return GetWindowRect(hwnd, rect);
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) return FALSE;
  const RECT c = ClientRectInWindowLocked(*w);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

// The reverse of FrameInnerRectLocked: grows a wanted client rectangle to the window that holds
// it. For {0, 0, 200, 100} with a sizing frame, caption and menu it gives {-4, -42, 204, 104}, the
// top being 4 + 19 + 19. Scroll bars are not counted, so their room must be added by the caller.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  int fx, fy, cap;
  FrameSizes(style, exStyle, &fx, &fy, &cap);
  rect->left -= fx;
  rect->right += fx;
  rect->top -= fy + cap + (menu && !(style & WS_CHILD) ? GetSystemMetrics(SM_CYMENU) : 0);
  rect->bottom += fy;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// The common path for moving, sizing, ordering, showing and hiding. It fills in a WINDOWPOS, lets
// WM_WINDOWPOSCHANGING edit it, applies it under the lock, then sends WM_WINDOWPOSCHANGED and
// deals with activation. The lock is released for the messages, so the window is looked up afresh
// for the second step.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (IsForeign(hwnd)) return ForeignSetPos(hwnd, insertAfter, x, y, cx, cy, flags) ? TRUE : FALSE;
  WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
  bool topLevel;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    topLevel = !w->parent;
    // Fields the caller told us to ignore are filled with the present values, so a handler of
    // WM_WINDOWPOSCHANGING sees a complete rectangle and not stray arguments.
    if (flags & SWP_NOMOVE) {
      pos.x = w->rect.left;
      pos.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      pos.cx = w->rect.right - w->rect.left;
      pos.cy = w->rect.bottom - w->rect.top;
    }
  }
  if (!(flags & SWP_NOSENDCHANGING)) SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  bool moved = false, sized = false, shown = false, hidden = false;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w) return FALSE;
    const RECT old = w->rect;
    // From here on pos.flags counts and not `flags`, because the handler may have changed it. A
    // request for the position the window already has does not count as a move, which avoids
    // needless repainting.
    if (!(pos.flags & SWP_NOMOVE) && (pos.x != old.left || pos.y != old.top)) moved = true;
    if (!(pos.flags & SWP_NOSIZE) && (pos.cx != old.right - old.left || pos.cy != old.bottom - old.top)) sized = true;
    w->rect = BoundedRect(moved ? pos.x : old.left, moved ? pos.y : old.top, sized ? pos.cx : old.right - old.left,
                          sized ? pos.cy : old.bottom - old.top);
    // normalRect follows the rectangle except while the window is minimized or maximized, so it
    // keeps the place to return to. ShowWindow depends on this and sets the state bits before
    // calling here.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = w->rect;
    if (!(pos.flags & SWP_NOZORDER)) PlaceLocked(*w, pos.hwndInsertAfter);
    if ((pos.flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
      w->style |= WS_VISIBLE;
      shown = true;
    }
    if ((pos.flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
      w->style &= ~WS_VISIBLE;
      hidden = true;
      auto& g = G();
      if (g.focus && (g.focus == hwnd || IsDescendantLocked(hwnd, g.focus))) g.focus = nullptr;
    }
    // The surface was made for the old size, so it is dropped. Children draw into their top-level
    // window's surface and have none to release here.
    if (sized && topLevel) ReleaseSurface(*w);
    // Pixels live in the top-level window's surface and are never copied
    // along: a window that moved paints again where it now is.
    if (sized || shown || moved) InvalidateTreeLocked(*w);
    if (w->parent && (moved || sized || shown || hidden)) {
      if (auto p = FindLocked(w->parent)) {
        // The smallest rectangle around the old and new places, so the parent repaints both what
        // was uncovered and what is now covered. Moving from {0, 0, 50, 50} to {100, 0, 150, 50}
        // gives {0, 0, 150, 50}.
        RECT both{std::min(old.left, w->rect.left), std::min(old.top, w->rect.top),
                  std::max(old.right, w->rect.right), std::max(old.bottom, w->rect.bottom)};
        InvalidateLocked(*p, &both, true, ChildInvalidation::Overlapped);
      }
    }
  }
  // Tells the WM_WINDOWPOSCHANGED handler what really happened: a move or size that changed
  // nothing is reported as not done.
  if (!moved) pos.flags |= SWP_NOMOVE;
  if (!sized) pos.flags |= SWP_NOSIZE;
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  // A hidden window must not stay active. Activation goes to its owner; without one the handle is
  // null and SetActiveWindow leaves no window active.
  if (hidden && ActiveWindow() == hwnd) {
    HWND owner = GetWindow(hwnd, GW_OWNER);
    SetActiveWindow(owner);
  }
  if (topLevel && !(flags & SWP_NOACTIVATE) && !hidden && IsWindowVisible(hwnd) &&
      !(GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE))
    SetActiveWindow(hwnd);
  NotifyWindowChanged(hwnd);
  return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Turns a show command into a state change and SetWindowPos calls, and returns whether the window
// was visible before, not whether the call worked. Commands that change the minimized or maximized
// state resize and send WM_SIZE; the others just set visibility. Activation comes last, for
// top-level windows alone.
BOOL ShowWindow(HWND hwnd, int cmd) {
  if (IsForeign(hwnd)) {
    BOOL was = FALSE;
    return ForeignShow(hwnd, cmd, &was) ? was : FALSE;
  }
  DWORD style;
  bool topLevel;
  RECT normal;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w) return FALSE;
    style = w->style;
    topLevel = !w->parent;
    w->lastShowCmd = static_cast<UINT>(cmd);
    normal = w->normalRect;
  }
  const bool wasVisible = (style & WS_VISIBLE) != 0;
  UINT flags = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
  bool activate = topLevel;
  RECT target = normal;
  DWORD newState = style & (WS_MINIMIZE | WS_MAXIMIZE);
  WPARAM sizeKind = SIZE_RESTORED;
  bool stateChange = false;
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | flags | SWP_NOACTIVATE);
      return TRUE;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      newState = WS_MINIMIZE;
      sizeKind = SIZE_MINIMIZED;
      stateChange = !(style & WS_MINIMIZE);
      // Of the minimizing commands only SW_SHOWMINIMIZED activates the window.
      activate = activate && cmd == SW_SHOWMINIMIZED;
      break;
    case SW_SHOWMAXIMIZED:
      if (topLevel) {
        const SIZE s = ScreenSize();
        target = RECT{0, 0, s.cx, s.cy};
      }
      newState = WS_MAXIMIZE;
      sizeKind = SIZE_MAXIMIZED;
      stateChange = !(style & WS_MAXIMIZE);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      stateChange = (style & (WS_MINIMIZE | WS_MAXIMIZE)) != 0;
      newState = 0;
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
      activate = false;
      break;
    default:  // SW_SHOW
      break;
  }
  if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
  if (stateChange) {
    {
      std::lock_guard<std::mutex> lock(Lock());
      auto w = FindLocked(hwnd);
      if (!w) return FALSE;
      // The state bits go in before SetWindowPos runs. Otherwise maximizing to 1920 by 1080 would
      // overwrite normalRect with the full screen, and restoring would have nothing smaller to go
      // back to.
      w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | newState;
    }
    SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOSENDCHANGING);
    {
      // Keep the rectangle to restore to.
      std::lock_guard<std::mutex> lock(Lock());
      if (auto w = FindLocked(hwnd)) w->normalRect = normal;
    }
    RECT client;
    GetClientRect(hwnd, &client);
    // A minimized window keeps its normal rectangle here, so GetClientRect would report the old
    // size; the message says 0 by 0 instead.
    if (newState == WS_MINIMIZE) client = RECT{0, 0, 0, 0};
    SendMessage(hwnd, WM_SIZE, sizeKind, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
  } else {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  }
  if (activate && !(GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) SetActiveWindow(hwnd);
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  return w && IsVisibleLocked(*w);
}

BOOL IsIconic(HWND hwnd) { return (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MINIMIZE) ? TRUE : FALSE; }
BOOL IsZoomed(HWND hwnd) { return (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MAXIMIZE) ? TRUE : FALSE; }

// Hidden is tested before the other states, so a window that is both hidden and minimized reports
// SW_HIDE. The rectangle is the one to restore to, which differs from the present one while
// maximized.
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  if (!placement) return FALSE;
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) return FALSE;
  placement->length = sizeof(WINDOWPLACEMENT);
  placement->flags = 0;
  if (!(w->style & WS_VISIBLE)) placement->showCmd = SW_HIDE;
  else if (w->style & WS_MINIMIZE) placement->showCmd = SW_SHOWMINIMIZED;
  else if (w->style & WS_MAXIMIZE) placement->showCmd = SW_SHOWMAXIMIZED;
  else placement->showCmd = SW_SHOWNORMAL;
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  placement->rcNormalPosition = w->normalRect;
  return TRUE;
}

// The rectangle goes first: if the command then maximizes an ordinary window, ShowWindow picks up
// this new rectangle as the one to restore.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
  if (!placement || !IsWindow(hwnd)) return FALSE;
  const RECT& r = placement->rcNormalPosition;
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, static_cast<int>(placement->showCmd));
  return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled;
  HWND lostFocus = nullptr;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // `!enable` is the disabled state being asked for. If the window already has it, no message is
    // sent. In both cases the result says whether the window was disabled before the call.
    if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
      auto& g = G();
      if (g.focus == hwnd) {
        lostFocus = hwnd;
        g.focus = nullptr;
      }
    }
  }
  // Sent after the lock is released. The focus is left empty and not passed to another window.
  if (lostFocus) Notify(lostFocus, WM_KILLFOCUS, 0, 0);
  SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  NotifyWindowChanged(hwnd);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  return w && !(w->style & WS_DISABLED);
}

// The desktop handle counts as a window although no object backs it. A handle of this process is
// settled locally, so other processes are asked just about handles that can be theirs.
BOOL IsWindow(HWND hwnd) {
  if (!hwnd) return FALSE;
  if (hwnd == kDesktop) return TRUE;
  if (plat::WindowHandleProcess(hwnd) == ProcessId()) return Find(hwnd) ? TRUE : FALSE;
  return ForeignSummary(hwnd, nullptr) ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  std::lock_guard<std::mutex> lock(Lock());
  return IsDescendantLocked(parent, hwnd) ? TRUE : FALSE;
}

// Returns the parent of a child, or the owner for a WS_POPUP window. An owned window without
// WS_POPUP gives null; GetWindow with GW_OWNER still reports its owner.
HWND GetParent(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) return nullptr;
  if (w->parent) return w->parent;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent : kDesktop;
    case GA_ROOT: return TopLevelOfLocked(hwnd);
    case GA_ROOTOWNER: {
      HWND h = TopLevelOfLocked(hwnd);
      // Climbs from owner to owner once the root is found: a control in a dialog owned by a main
      // window yields the main window. The climb stops where an owner no longer exists, so the
      // result is the last one still alive.
      for (auto t = FindLocked(h); t && t->owner && FindLocked(t->owner); t = FindLocked(t->owner)) h = t->owner;
      return h;
    }
    default: return nullptr;
  }
}

// Three cases: a foreign child is handed to its own process, a local child under a foreign parent
// goes to SetForeignParent, and the rest is relinked here. Returns the old parent, the desktop
// handle if there was none, or null on failure.
HWND SetParent(HWND child, HWND newParent) {
  if (newParent == kDesktop) newParent = nullptr;
  if (IsForeign(child)) {
    POINT origin{0, 0};
    if (newParent && !ClientToScreen(newParent, &origin)) return nullptr;
    HWND old = nullptr;
    return ForeignSetParent(child, newParent, origin, &old) ? old : nullptr;
  }
  if (newParent && IsForeign(newParent)) {
    // The parent's owner knows where its client area is.
    WindowSummary s;
    if (!ForeignSummary(newParent, &s)) return nullptr;
    return SetForeignParent(child, newParent, POINT{s.rect.left, s.rect.top});
  }
  HWND old;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(child);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    std::shared_ptr<Window> p;
    if (newParent) {
      p = FindLocked(newParent);
      // Refuses a parent that is the window itself or lies beneath it. Such a loop would make the
      // functions that climb through parents run without end.
      if (!p || newParent == child || IsDescendantLocked(child, newParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
    }
    old = w->parent ? w->parent : kDesktop;
    if (w->parent) {
      if (auto op = FindLocked(w->parent)) {
        const RECT r = w->rect;
        InvalidateLocked(*op, &r, true, ChildInvalidation::Overlapped);
      }
    }
    // Comes before the parent changes, for the list is chosen by the old parent, and after the old
    // parent's area was marked for repainting.
    UnlinkLocked(*w);
    w->messageOnly = false;
    auto& g = G();
    if (p) {
      w->parent = newParent;
      w->owner = nullptr;
      // As a child the window draws into its new top-level window's surface, so its own is given
      // up. It joins at the front of the children, above its new siblings.
      ReleaseSurface(*w);
      p->children.insert(p->children.begin(), child);
    } else {
      w->parent = nullptr;
      // The parent is cleared first so that PlaceLocked picks the top-level list. The window's
      // owner, if it has one, is left as it was.
      PlaceLocked(*w, HWND_TOP);
    }
    if (g.active == child && p) g.active = nullptr;
    InvalidateTreeLocked(*w);
  }
  NotifyWindowChanged(child);
  if (old != kDesktop) NotifyWindowChanged(old);
  return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_OWNER) return w->owner;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_ENABLEDPOPUP) return nullptr;
  // Lists run from top to bottom, so GW_HWNDNEXT is the window just below and GW_HWNDPREV the one
  // just above. Windows without a local list, such as message-only ones, give null.
  auto* sib = SiblingsLocked(*w);
  if (!sib || sib->empty()) return nullptr;
  auto it = std::find(sib->begin(), sib->end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return sib->front();
    case GW_HWNDLAST: return sib->back();
    case GW_HWNDNEXT: return (it == sib->end() || it + 1 == sib->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == sib->end() || it == sib->begin()) ? nullptr : *(it - 1);
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd || hwnd == kDesktop) {
    std::lock_guard<std::mutex> lock(Lock());
    return G().topOrder.empty() ? nullptr : G().topOrder.front();
  }
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }
HWND GetDesktopWindow() { return kDesktop; }

// Searches direct children from the top of the z-order and returns the first match, so with
// duplicate ids the uppermost child wins.
HWND GetDlgItem(HWND dialog, int id) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(dialog);
  if (!w) return nullptr;
  for (HWND c : w->children)
    if (auto cw = FindLocked(c); cw && static_cast<int>(cw->id) == id) return c;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  return w && w->parent ? static_cast<int>(w->id) : 0;
}

// Searches local windows first and then, for top-level searches alone, those of other processes.
// `childAfter` resumes after an earlier result, so calling in a loop with the last handle found
// walks through the matches.
HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
  {
    std::lock_guard<std::mutex> lock(Lock());
    std::vector<HWND> candidates;
    if (parent == HWND_MESSAGE) {
      for (auto& [serial, w] : G().windows)
        if (w->messageOnly) candidates.push_back(w->hwnd);
    } else if (parent && parent != kDesktop) {
      auto p = FindLocked(parent);
      if (!p) return nullptr;
      candidates = p->children;
    } else {
      candidates = G().topOrder;
    }
    // If `childAfter` is not among the candidates the search starts at the end and finds nothing
    // locally. That is wanted when it belongs to another process, because the local windows were
    // passed earlier.
    auto it = candidates.begin();
    if (childAfter) {
      it = std::find(candidates.begin(), candidates.end(), childAfter);
      if (it != candidates.end()) ++it;
    }
    for (; it != candidates.end(); ++it)
      if (auto w = FindLocked(*it); w && MatchesLocked(*w, className, windowName)) return *it;
    if (parent && parent != kDesktop) return nullptr;
    if (childAfter && plat::WindowHandleProcess(childAfter) != ProcessId()) {
      // Continue among other programs' windows after a foreign one.
    } else if (childAfter && it == candidates.end() && std::find(candidates.begin(), candidates.end(), childAfter) == candidates.end()) {
      return nullptr;
    }
  }
  if (parent == HWND_MESSAGE) return nullptr;
  // With a foreign `childAfter`, entries up to and including it are skipped. If it has disappeared
  // from the list meanwhile, nothing is returned.
  bool passed = !childAfter || plat::WindowHandleProcess(childAfter) == ProcessId();
  for (const auto& s : ForeignTopLevelWindows()) {
    if (!passed) {
      passed = s.hwnd == childAfter;
      continue;
    }
    const bool classOk = !className || reinterpret_cast<ULONG_PTR>(className) < 0x10000 || plat::EqualsNoCase(s.className, className);
    const bool titleOk = !windowName || plat::EqualsNoCase(s.text, windowName);
    if (classOk && titleOk) return s.hwnd;
  }
  return nullptr;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) { return FindWindowExA(nullptr, nullptr, className, windowName); }

// Walks a snapshot with the lock free, so the callback may create or destroy windows. Local
// windows come first, then those of other processes; the callback ends the walk by returning
// FALSE, which is also the result.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  for (const auto& s : plat::ListTopLevelWindows())
    if (!proc(s.hwnd, lParam)) return FALSE;
  return TRUE;
}

// Lists the subtree depth first, each child followed by its own descendants: with children B and
// C, and D inside B, the order is B, D, C. The lock must be held.
static void CollectDescendants(HWND hwnd, std::vector<HWND>& out) {
  auto w = FindLocked(hwnd);
  if (!w) return;
  for (HWND c : w->children) {
    out.push_back(c);
    CollectDescendants(c, out);
  }
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> all;
  {
    std::lock_guard<std::mutex> lock(Lock());
    CollectDescendants(parent, all);
  }
  for (HWND h : all)
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> all;
  {
    std::lock_guard<std::mutex> lock(Lock());
    for (HWND h : G().topOrder)
      if (auto w = FindLocked(h); w && w->threadId == threadId) all.push_back(h);
  }
  for (HWND h : all)
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  return TRUE;
}

// Another process is asked only if the handle does not carry our own id; a stale local handle goes
// straight to failure, with 0 for both the thread and the process.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  {
    std::lock_guard<std::mutex> lock(Lock());
    if (auto w = FindLocked(hwnd)) {
      if (processId) *processId = ProcessId();
      return w->threadId;
    }
  }
  WindowSummary s;
  if (plat::WindowHandleProcess(hwnd) != ProcessId() && ForeignSummary(hwnd, &s)) {
    if (processId) *processId = s.processId;
    return s.threadId;
  }
  if (processId) *processId = 0;
  return 0;
}

// Property names ignore case, and small values are taken as atoms and turned into text like
// "#123". A string "#123" therefore names the same property as atom 123.
static std::string PropKey(LPCSTR name) {
  if (reinterpret_cast<ULONG_PTR>(name) < 0x10000) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
  return plat::AsciiLower(name);
}

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w || !name) return FALSE;
  w->props[PropKey(name)] = data;
  return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(PropKey(name));
  return it == w->props.end() ? nullptr : it->second;
}

// Returns the removed handle and does not free what it refers to; that stays with the caller.
HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(PropKey(name));
  if (it == w->props.end()) return nullptr;
  HANDLE h = it->second;
  w->props.erase(it);
  return h;
}

// ---------------------------------------------------------------------------
// Focus, capture, activation

HWND SetActiveWindow(HWND hwnd) {
  HWND old, top = nullptr;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto& g = G();
    old = g.active;
    if (hwnd) {
      top = TopLevelOfLocked(hwnd);
      if (!top) return nullptr;
      auto w = FindLocked(top);
      if (w->messageOnly) return nullptr;
    }
    // Ends repeated requests early, so the notices go out once for a change. The window is not
    // raised again in that case.
    if (old == top) return old;
    g.active = top;
    if (top) PlaceLocked(*FindLocked(top), HWND_TOP);
  }
  // The notices go out after the state is stored, so a handler that asks sees the new active
  // window. The old one is told first.
  if (old && IsWindow(old)) {
    Notify(old, WM_NCACTIVATE, FALSE, 0);
    Notify(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(top));
  }
  if (top) {
    Notify(top, WM_NCACTIVATE, TRUE, 0);
    Notify(top, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(top) ? 1 : 0), reinterpret_cast<LPARAM>(old));
    NotifyWindowChanged(top);
  }
  return old;
}

// Reports the active window just to the thread that owns it; other threads get null. ActiveWindow
// and GetForegroundWindow give the process-wide value. GetFocus and GetCapture make the same
// distinction.
HWND GetActiveWindow() {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(G().active);
  return w && w->threadId == CurrentThreadId() ? G().active : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!Find(hwnd)) return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}

HWND GetForegroundWindow() { return ActiveWindow(); }

BOOL FlashWindow(HWND, BOOL) { return FALSE; }

HWND SetFocus(HWND hwnd) {
  HWND old;
  if (hwnd) {
    auto w = Find(hwnd);
    if (!w) return nullptr;
    HWND top;
    {
      std::lock_guard<std::mutex> lock(Lock());
      top = TopLevelOfLocked(hwnd);
    }
    // The top-level window is activated before the focus moves, so its activation notices are
    // issued ahead of WM_SETFOCUS. A null `hwnd` skips this and simply clears the focus.
    if (ActiveWindow() != top) SetActiveWindow(top);
  }
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto& g = G();
    old = g.focus;
    if (old == hwnd) return old;
    g.focus = hwnd;
  }
  if (old && IsWindow(old)) Notify(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd) Notify(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(G().focus);
  return w && w->threadId == CurrentThreadId() ? G().focus : nullptr;
}

// Setting capture again on the same window sends no notice. An unknown handle leaves the present
// capture in place and returns null, which is also the result when nothing was captured before.
HWND SetCapture(HWND hwnd) {
  HWND old;
  {
    std::lock_guard<std::mutex> lock(Lock());
    if (!FindLocked(hwnd)) return nullptr;
    old = G().capture;
    G().capture = hwnd;
  }
  if (old && old != hwnd) Notify(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    std::lock_guard<std::mutex> lock(Lock());
    old = G().capture;
    G().capture = nullptr;
  }
  if (old) {
    Notify(old, WM_CAPTURECHANGED, 0, 0);
    MouseCaptureEnded();
  }
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(G().capture);
  return w && w->threadId == CurrentThreadId() ? G().capture : nullptr;
}

// ---------------------------------------------------------------------------
// Coordinates

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  if (!point) return FALSE;
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) return FALSE;
  const POINT o = ClientOriginLocked(*w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  if (!point) return FALSE;
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) return FALSE;
  const POINT o = ClientOriginLocked(*w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

// Shifts the points by the difference of the two client origins; null or the desktop counts as (0,
// 0). From an origin of (100, 50) to one of (30, 20) the shift is (70, 30), so (5, 5) becomes (75,
// 35). The shift is also the return value, packed into two 16-bit halves.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from && from != kDesktop) ClientToScreen(from, &a);
  if (to && to != kDesktop) ClientToScreen(to, &b);
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

HWND WindowFromPoint(POINT point) {
  std::lock_guard<std::mutex> lock(Lock());
  return HitTestPointLocked(point);
}

// Looks at direct children alone, from the top, and unlike HitTestPointLocked it also finds
// hidden, disabled and transparent ones. A point on the parent outside its children gives the
// parent; one outside the parent gives null.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
  std::lock_guard<std::mutex> lock(Lock());
  auto p = FindLocked(parent);
  if (!p) return nullptr;
  const POINT o = ClientOriginLocked(*p);
  const POINT screen{point.x + o.x, point.y + o.y};
  for (HWND c : p->children) {
    auto cw = FindLocked(c);
    if (cw && ContainsLocked(*cw, screen)) return c;
  }
  const RECT sr = ScreenRectLocked(*p);
  if (screen.x < sr.left || screen.x >= sr.right || screen.y < sr.top || screen.y >= sr.bottom) return nullptr;
  return parent;
}

// Fixed sizes apart from the screen itself. Frame, caption and menu values feed FrameSizes and
// AdjustWindowRectEx, so changing one changes the client area of windows. The full-screen height
// leaves out one caption: 1080 - 19 = 1061. Unknown indexes give 0.
int GetSystemMetrics(int index) {
  const SIZE s = ScreenSize();
  switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXVIRTUALSCREEN: case SM_CXMAXIMIZED: return s.cx;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: case SM_CYMAXIMIZED: return s.cy;
    case SM_CYFULLSCREEN: return s.cy - 19;
    case SM_XVIRTUALSCREEN: case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 17;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CYSMCAPTION: return 15;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXFIXEDFRAME: case SM_CYFIXEDFRAME: return 3;
    case SM_CXSIZEFRAME: case SM_CYSIZEFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CMONITORS: return 1;
    default: return 0;
  }
}

BOOL SystemParametersInfo(UINT action, UINT, PVOID data, UINT) {
  if (action == SPI_GETWORKAREA && data) {
    const SIZE s = ScreenSize();
    *static_cast<RECT*>(data) = RECT{0, 0, s.cx, s.cy};
    return TRUE;
  }
  if (action == SPI_GETGRADIENTCAPTIONS && data) {
    *static_cast<BOOL*>(data) = TRUE;
    return TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------
// Layered windows and window regions

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    // Needs WS_EX_LAYERED to be set beforehand; without it nothing is stored. The getter applies
    // the same test.
    if (!w || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
    w->layerKey = key;
    w->layerAlpha = alpha;
    w->layerFlags = flags;
  }
  NotifyWindowChanged(hwnd);
  return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
  if (key) *key = w->layerKey;
  if (alpha) *alpha = w->layerAlpha;
  if (flags) *flags = w->layerFlags;
  return TRUE;
}

// Takes over the region: the handle is stored, not copied, so the caller must not delete it
// afterwards. A null region makes the window a full rectangle again.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  HRGN old = nullptr;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w) return 0;
    old = w->region;
    w->region = region;
    if (redraw) InvalidateTreeLocked(*w);
  }
#if PLAT_WIN_HAS_GDI
  // The previous region is freed once the window no longer refers to it. Setting the same handle
  // again must not free it, hence the comparison.
  if (old && old != region) DeleteObject(old);
#endif
  NotifyWindowChanged(hwnd);
  return 1;
}

// Copies the region into `out`, which has to be an existing region, so the caller does not get
// hold of the one the window owns.
int GetWindowRgn(HWND hwnd, HRGN out) {
#if PLAT_WIN_HAS_GDI
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w || !w->region || !out) return 0;
  return CombineRgn(out, w->region, nullptr, RGN_COPY);
#else
  (void)hwnd;
  (void)out;
  return 0;
#endif
}

// ---------------------------------------------------------------------------

namespace plat {

std::string WindowHandleToString(HWND hwnd) { return std::to_string(reinterpret_cast<ULONG_PTR>(hwnd)); }

// Accepts decimal digits alone, as WindowHandleToString writes them; signs, spaces and other
// characters give null. Twenty digits are enough for the largest 64-bit value.
HWND WindowHandleFromString(const std::string& text) {
  if (text.empty() || text.size() > 20) return nullptr;
  ULONG_PTR v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return nullptr;
    const ULONG_PTR next = v * 10 + static_cast<ULONG_PTR>(c - '0');
    // Detects overflow: after a wrap, dividing by 10 no longer gives back the old value. With v =
    // 1844674407370955161 the digit 5 still fits, while 6 wraps to 0 and is refused.
    if (next / 10 != v) return nullptr;
    v = next;
  }
  return reinterpret_cast<HWND>(v);
}

std::vector<WindowSummary> ListTopLevelWindows() {
  auto all = win::LocalTopLevelWindows();
  for (auto& s : win::ForeignTopLevelWindows()) all.push_back(std::move(s));
  return all;
}

// Asks locally first and goes to another process only for a handle that does not carry our own id.
// If it returns false, `out` should not be relied on.
bool GetWindowSummary(HWND hwnd, WindowSummary* out) {
  if (win::LocalSummary(hwnd, out)) return true;
  return plat::WindowHandleProcess(hwnd) != win::ProcessId() && win::ForeignSummary(hwnd, out);
}

}  // namespace plat
