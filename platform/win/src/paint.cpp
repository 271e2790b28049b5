// Update regions, WM_PAINT generation, device contexts on window surfaces and
// the notices the display module composites from.
#include <algorithm>

#include "winimpl.h"

namespace plat::win {
namespace {

// Keeps one pending update rectangle per window and lets windows draw into a pixel buffer held by
// their top-level window. Invalidation grows the rectangle and raises the owning queue's count;
// TakePaintMessage turns that into WM_PAINT, and BeginPaint takes the rectangle and clears it. DCs
// from MakeWindowDC are recorded with their buffer until ReleaseDC deletes them and reports the
// drawn area to the listeners held here. Window state is guarded by Lock(), the DC records and the
// listeners by mutexes of their own, and messages and listener calls go out with none of them
// held.
struct ChangeListeners {
  std::mutex mutex;
  int nextId = 1;
  std::map<int, plat::WindowChangeListener> listeners;
};

// Allocated once and not freed, so that it still works while other statics are being destroyed at
// exit.
ChangeListeners& Listeners() {
  static auto* l = new ChangeListeners;
  return *l;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Rectangles that do not meet give inverted edges rather than zeros, so the result has to be
// tested with Empty(): {0, 0, 10, 10} and {20, 0, 30, 10} give {20, 0, 10, 10}.
RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The bounding box of both, so it may take in pixels of neither. Empty inputs are left out;
// otherwise a {0, 0, 0, 0} would stretch the box to the origin.
RECT Union(const RECT& a, const RECT& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RECT ClientBoundsLocked(const Window& w) {
  const RECT c = ClientRectInWindowLocked(w);
  return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

#if PLAT_WIN_HAS_GDI
// Shares ownership of the buffer, so a DC still in use keeps valid memory when the window is
// resized or drops its surface. A null topLevel marks a screen DC, for which no listener is told.
struct DcRecord {
  std::shared_ptr<std::vector<std::uint32_t>> pixels;
  HWND topLevel = nullptr;
};

std::mutex& DcMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<HDC, DcRecord>& Dcs() {
  static auto* m = new std::map<HDC, DcRecord>;
  return *m;
}

// A change of size replaces the buffer with a zeroed one and does not copy the old pixels; the
// window has to paint again to fill it.
void EnsurePixelsLocked(Window& top) {
  const int width = std::max<LONG>(0, top.rect.right - top.rect.left);
  const int height = std::max<LONG>(0, top.rect.bottom - top.rect.top);
  if (top.pixels && top.pixelWidth == width && top.pixelHeight == height) return;
  top.pixels = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(width) * height, 0u);
  top.pixelWidth = width;
  top.pixelHeight = height;
}

HRGN RectRgn(const RECT& r) { return CreateRectRgn(r.left, r.top, r.right, r.bottom); }

// A DC on the top-level surface for `hwnd`: its client area (or whole window),
// clipped to its ancestors' client areas and, for the client area, to the
// outside of its visible children that are not transparent. `clip` (client
// coordinates) narrows it.
HDC MakeWindowDC(HWND hwnd, bool wholeWindow, const RECT* clip) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) return nullptr;
  auto top = FindLocked(TopLevelOfLocked(hwnd));
  if (!top) return nullptr;
  EnsurePixelsLocked(*top);
  const RECT topScreen = ScreenRectLocked(*top);
  const RECT winScreen = ScreenRectLocked(*w);
  // The screen point that becomes the DC's (0, 0); the rectangles below are made relative to it.
  // For a top-level window at (100, 100) and a client area at (130, 160), the surface offset
  // passed to CreateSurfaceDC is (30, 60).
  POINT originScreen;
  RECT area;
  if (wholeWindow) {
    originScreen = POINT{winScreen.left, winScreen.top};
    area = RECT{0, 0, winScreen.right - winScreen.left, winScreen.bottom - winScreen.top};
  } else {
    originScreen = ClientOriginLocked(*w);
    area = ClientBoundsLocked(*w);
  }
  if (clip) area = Intersect(area, *clip);
  // Ancestors' client areas, in this DC's coordinates.
  for (auto a = w->parent ? FindLocked(w->parent) : nullptr; a; a = a->parent ? FindLocked(a->parent) : nullptr) {
    const POINT ao = ClientOriginLocked(*a);
    const RECT ac = ClientBoundsLocked(*a);
    RECT inDc{ac.left + ao.x - originScreen.x, ac.top + ao.y - originScreen.y, ac.right + ao.x - originScreen.x,
              ac.bottom + ao.y - originScreen.y};
    area = Intersect(area, inDc);
  }
  if (Empty(area)) area = RECT{0, 0, 0, 0};
  HRGN visible = RectRgn(area);
  if (!wholeWindow) {
    for (HWND c : w->children) {
      auto cw = FindLocked(c);
      // A transparent child (a group box) lets its parent's drawing show
      // through: it is not cut out.
      if (!cw || !(cw->style & WS_VISIBLE) || (cw->exStyle & WS_EX_TRANSPARENT)) continue;
      const RECT cs = ScreenRectLocked(*cw);
      HRGN hole = RectRgn(RECT{cs.left - originScreen.x, cs.top - originScreen.y, cs.right - originScreen.x,
                               cs.bottom - originScreen.y});
      CombineRgn(visible, visible, hole, RGN_DIFF);
      DeleteObject(hole);
    }
  }
  plat::PixelSurface surface{top->pixels->data(), top->pixelWidth, top->pixelHeight, top->pixelWidth * 4};
  HDC dc = plat::CreateSurfaceDC(surface, POINT{originScreen.x - topScreen.left, originScreen.y - topScreen.top}, visible);
  DeleteObject(visible);
  if (dc) {
    std::lock_guard<std::mutex> dcLock(DcMutex());
    // ReleaseDC finds the DC through this record. DcMutex is taken inside Lock() here, so code
    // holding DcMutex must not take Lock().
    Dcs()[dc] = DcRecord{top->pixels, top->hwnd};
  }
  return dc;
}
#endif

}  // namespace

// Changes the flag together with the queue's count, which TakePaintMessage relies on; setting
// `invalid` directly would leave the count wrong. Clearing also forgets the rectangle and the
// pending erase, so BeginPaint reads both first.
void SetInvalidLocked(Window& w, bool invalid) {
  if (w.invalid == invalid) return;
  w.invalid = invalid;
  w.queue->invalidWindows.fetch_add(invalid ? 1 : -1);
  if (!invalid) {
    w.eraseNeeded = false;
    w.invalidRect = RECT{0, 0, 0, 0};
  }
}

void InvalidateLocked(Window& w, const RECT* clientRect, bool erase, ChildInvalidation children) {
  const RECT bounds = ClientBoundsLocked(w);
  const RECT r = clientRect ? Intersect(*clientRect, bounds) : bounds;
  if (!Empty(r) || (!clientRect && !Empty(bounds))) {
    // Has to look at `invalid` before the next line sets it: a window that was valid starts from
    // this rectangle alone.
    w.invalidRect = w.invalid ? Union(w.invalidRect, r) : r;
    SetInvalidLocked(w, true);
    w.eraseNeeded = w.eraseNeeded || erase;
    WakeQueue(w.queue);
  }
  if (children == ChildInvalidation::All) {
    for (HWND c : w.children)
      if (auto cw = FindLocked(c)) InvalidateLocked(*cw, nullptr, erase, ChildInvalidation::All);
  } else if (children == ChildInvalidation::Overlapped && !(w.style & WS_CLIPCHILDREN) && !Empty(r)) {
    // The whole child paints again: what covers it need not keep to the
    // parent's invalid part (a skin drawn under shaped children does not).
    const POINT origin = ClientOriginLocked(w);
    for (HWND c : w.children) {
      auto cw = FindLocked(c);
      // A transparent child (a group box) lets its parent's drawing show
      // through: it is not cut out.
      if (!cw || !(cw->style & WS_VISIBLE) || (cw->exStyle & WS_EX_TRANSPARENT)) continue;
      const RECT cs = ScreenRectLocked(*cw);
      const RECT inParent{cs.left - origin.x, cs.top - origin.y, cs.right - origin.x, cs.bottom - origin.y};
      if (!Empty(Intersect(inParent, r))) InvalidateLocked(*cw, nullptr, erase, ChildInvalidation::Overlapped);
    }
  }
}

// Leaves the window invalid, so the same WM_PAINT comes again until BeginPaint or ValidateRect
// clears it. The count is tested first so that a queue with nothing to paint is spared the lock
// and the walk over the windows.
bool TakePaintMessage(ThreadQueue& q, MSG* out) {
  if (q.invalidWindows.load() == 0) return false;
  std::lock_guard<std::mutex> lock(Lock());
  for (auto& [serial, w] : AllWindowsLocked()) {
    if (w->threadId != q.threadId || !w->invalid || w->destroying) continue;
    if (!IsVisibleLocked(*w)) continue;
    // Parents paint before their children: a parent's drawing may cover
    // them (it need not clip them), and they draw over it.
    Window* first = w.get();
    // The climb goes on after a hit, so the outermost invalid ancestor wins; it stops at a window
    // of another thread, which this queue does not paint.
    for (auto a = FindLocked(w->parent); a && a->threadId == q.threadId; a = FindLocked(a->parent))
      if (a->invalid && !a->destroying) first = a.get();
    *out = MSG{first->hwnd, WM_PAINT, 0, 0, GetTickCount(), POINT{0, 0}};
    return true;
  }
  return false;
}

void ReleaseSurface(Window& w) {
  w.pixels.reset();
  w.pixelWidth = 0;
  w.pixelHeight = 0;
}

void NotifyWindowChanged(HWND hwnd, const RECT* area) {
  HWND top;
  {
    std::lock_guard<std::mutex> lock(Lock());
    top = TopLevelOfLocked(hwnd);
  }
  if (!top) top = hwnd;
  std::vector<plat::WindowChangeListener> copy;
  {
    std::lock_guard<std::mutex> lock(Listeners().mutex);
    // The listeners are copied and then called without a lock, so they may add or remove listeners
    // or use windows themselves. One removed meanwhile may still get this call.
    for (auto& [id, fn] : Listeners().listeners) copy.push_back(fn);
  }
  for (auto& fn : copy) fn(top, top == hwnd ? area : nullptr);
}

}  // namespace plat::win

using namespace plat::win;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  std::lock_guard<std::mutex> lock(Lock());
  if (!hwnd) {
    for (HWND h : TopLevelOrder())
      if (auto w = FindLocked(h)) InvalidateLocked(*w, nullptr, erase != FALSE, ChildInvalidation::All);
    return TRUE;
  }
  auto w = FindLocked(hwnd);
  if (!w) return FALSE;
  InvalidateLocked(*w, rect, erase != FALSE, ChildInvalidation::Overlapped);
  return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
#if PLAT_WIN_HAS_GDI
  if (region) {
    RECT box;
    // The region is reduced to its bounding box, as the update area is a single rectangle. An
    // empty region changes nothing.
    if (GetRgnBox(region, &box) == NULLREGION) return TRUE;
    return InvalidateRect(hwnd, &box, erase);
  }
#else
  (void)region;
#endif
  return InvalidateRect(hwnd, nullptr, erase);
}

// A partial validation leaves the whole box: with {0, 0, 100, 100} pending, validating {0, 0, 100,
// 50} changes nothing.
BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) return FALSE;
  // The update region is kept as a box: it goes when the validated part covers it.
  if (!rect || (rect->left <= w->invalidRect.left && rect->top <= w->invalidRect.top &&
                rect->right >= w->invalidRect.right && rect->bottom >= w->invalidRect.bottom)) {
    SetInvalidLocked(*w, false);
  }
  return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
#if PLAT_WIN_HAS_GDI
  if (region) {
    RECT box;
    GetRgnBox(region, &box);
    return ValidateRect(hwnd, &box);
  }
#else
  (void)region;
#endif
  return ValidateRect(hwnd, nullptr);
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  std::lock_guard<std::mutex> lock(Lock());
  auto w = FindLocked(hwnd);
  if (!w) return FALSE;
  if (rect) *rect = w->invalid ? w->invalidRect : RECT{0, 0, 0, 0};
  return w->invalid ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
  bool needed;
  HWND parentFirst = nullptr;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w) return FALSE;
    needed = w->invalid && IsVisibleLocked(*w);
    // An ancestor still waiting to paint goes first, as in the queue: its
    // drawing may cover this window.
    for (auto a = FindLocked(w->parent); needed && a && a->threadId == w->threadId; a = FindLocked(a->parent))
      if (a->invalid && !a->destroying) parentFirst = a->hwnd;
  }
  if (parentFirst) SendMessage(parentFirst, WM_PAINT, 0, 0);
  // Painting the ancestor may have destroyed, hidden or validated this window, so the test is made
  // again.
  if (needed && IsWindow(hwnd)) {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    needed = w && w->invalid && IsVisibleLocked(*w);
  }
  if (needed) SendMessage(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  if (!hwnd) return FALSE;
  std::vector<HWND> tree{hwnd};
  if (flags & RDW_ALLCHILDREN) {
    std::lock_guard<std::mutex> lock(Lock());
    // By index, because the list grows while it is walked: children are appended behind their
    // parents, which gives every descendant with parents first.
    for (std::size_t i = 0; i < tree.size(); ++i)
      if (auto w = FindLocked(tree[i])) tree.insert(tree.end(), w->children.begin(), w->children.end());
  }
  for (HWND h : tree) {
    const bool self = h == hwnd;
    if ((flags & RDW_INVALIDATE) && self && (flags & RDW_NOCHILDREN) && !region) {
      std::lock_guard<std::mutex> lock(Lock());
      if (auto w = FindLocked(h)) InvalidateLocked(*w, rect, (flags & RDW_ERASE) != 0, ChildInvalidation::None);
    } else if (flags & RDW_INVALIDATE) {
      if (self && region) InvalidateRgn(h, region, (flags & RDW_ERASE) ? TRUE : FALSE);
      else InvalidateRect(h, self ? rect : nullptr, (flags & RDW_ERASE) ? TRUE : FALSE);
    }
    if (flags & RDW_VALIDATE) ValidateRect(h, nullptr);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(h);
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  RECT rc{0, 0, 0, 0};
  bool erase = false;
  {
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w || !paint) return nullptr;
    if (w->invalid) rc = w->invalidRect;
    erase = w->eraseNeeded;
    // Cleared before the drawing starts, so that an invalidation made while painting leads to
    // another WM_PAINT instead of being lost.
    SetInvalidLocked(*w, false);
  }
  *paint = PAINTSTRUCT{};
  paint->rcPaint = rc;
#if PLAT_WIN_HAS_GDI
  paint->hdc = MakeWindowDC(hwnd, false, &rc);
#endif
  paint->fErase = erase ? TRUE : FALSE;
  // Sent after the lock is released. A nonzero answer means the handler erased the background, so
  // fErase tells the caller that nothing is left to erase.
  if (erase && SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0)) paint->fErase = FALSE;
  return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (paint && paint->hdc) ReleaseDC(hwnd, paint->hdc);
  DrawScrollBars(hwnd);  // the non-client bars go with every paint
  if (HasNonClientPaint(hwnd)) SendMessage(hwnd, WM_NCPAINT, 1, 0);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
#if PLAT_WIN_HAS_GDI
  if (!hwnd || hwnd == GetDesktopWindow()) {
    HDC dc = plat::CreateScreenDC();
    if (dc) {
      std::lock_guard<std::mutex> lock(DcMutex());
      Dcs()[dc] = DcRecord{};
    }
    return dc;
  }
  return MakeWindowDC(hwnd, false, nullptr);
#else
  (void)hwnd;
  return nullptr;
#endif
}

HDC GetWindowDC(HWND hwnd) {
#if PLAT_WIN_HAS_GDI
  if (!hwnd || hwnd == GetDesktopWindow()) return GetDC(nullptr);
  return MakeWindowDC(hwnd, true, nullptr);
#else
  (void)hwnd;
  return nullptr;
#endif
}

int ReleaseDC(HWND, HDC dc) {
#if PLAT_WIN_HAS_GDI
  HWND top = nullptr;
  RECT area{};
  bool known = false;
  {
    std::lock_guard<std::mutex> lock(DcMutex());
    auto it = Dcs().find(dc);
    // A DC that is not on record, for example one already released, is refused with 0.
    if (it == Dcs().end()) return 0;
    top = it->second.topLevel;
    // Read before DeleteDC, after which the DC cannot be asked. The record goes last, since it may
    // hold the final reference to the pixels the DC draws on.
    known = plat::GetSurfaceDCReach(dc, &area);
    DeleteDC(dc);
    Dcs().erase(it);
  }
  if (top && known && (area.right <= area.left || area.bottom <= area.top)) return 1;  // nothing drawn
  // Called after DcMutex is released, because this takes Lock() and MakeWindowDC takes the two in
  // the other order.
  if (top) NotifyWindowChanged(top, known ? &area : nullptr);
  return 1;
#else
  (void)dc;
  return 0;
#endif
}

namespace plat {

bool GetWindowPixels(HWND topLevel, WindowPixels* out) {
#if PLAT_WIN_HAS_GDI
  std::lock_guard<std::mutex> lock(win::Lock());
  auto w = win::FindLocked(topLevel);
  if (!w || w->parent || !out) return false;
  // The caller gets a pointer into the window's buffer, not a copy: it ends with the buffer, which
  // a change of size replaces and ReleaseSurface drops.
  win::EnsurePixelsLocked(*w);
  *out = WindowPixels{w->pixels->data(), w->pixelWidth, w->pixelHeight, w->pixelWidth * 4};
  return true;
#else
  (void)topLevel;
  (void)out;
  return false;
#endif
}

int AddWindowChangeListener(WindowChangeListener listener) {
  auto& l = win::Listeners();
  std::lock_guard<std::mutex> lock(l.mutex);
  const int id = l.nextId++;
  l.listeners[id] = std::move(listener);
  return id;
}

void RemoveWindowChangeListener(int id) {
  auto& l = win::Listeners();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.listeners.erase(id);
}

}  // namespace plat
