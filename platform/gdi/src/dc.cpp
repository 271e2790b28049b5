// Device contexts: kinds, state, coordinates, clipping, saving and printing.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "gdi_internal.h"

namespace plat::gdi {

namespace {

// Device contexts live here as objects found through handles, each with a kind that decides which
// pixels it draws on: a selected bitmap, a printer page, a caller's surface or the screen. The API
// functions resolve the handle first, then read or change the DC's state of selected objects,
// colours, mapping and clip. Logical coordinates pass through the mapping functions to device
// pixels, and the effective clip narrows what may be drawn there. Saving pushes a copy of the
// state and restoring pops it. Printing needs StartDoc, then StartPage and EndPage for each page,
// then EndDoc.
struct Screen {
  std::mutex mutex;
  ScreenSurfaceProvider provider;
  SIZE providerSize{0, 0};  // read once: asking the provider may composite the whole screen
  int width = 1024, height = 768;
  std::vector<std::uint32_t> pixels;  // private memory screen
};
// Allocated once and never deleted, so it stays usable for calls made while other statics are
// destroyed at exit.
Screen& screen() {
  static Screen* s = new Screen;
  return *s;
}

// One bitmap shared by new memory DCs. It is created and registered on first use, and marked as
// stock before a handle to it exists.
std::shared_ptr<BitmapObj> StockMonoBitmap() {
  static std::shared_ptr<BitmapObj> b = [] {
    auto bm = NewBitmap(1, 1, 1, false, false);
    bm->stock = true;
    Register(bm);
    return bm;
  }();
  return b;
}

// The provider runs with the screen mutex held, so it must not call back into functions that take
// it, such as GetScreenSize. Without a provider the private screen is allocated here on first use,
// and a changed pixel count starts it again from zeros.
PixelSurface ScreenSurface() {
  auto& s = screen();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.provider) return s.provider();
  size_t n = size_t(s.width) * s.height;
  if (s.pixels.size() != n) s.pixels.assign(n, 0);
  return PixelSurface{s.pixels.data(), s.width, s.height, s.width * 4};
}

// No bitmap is set here, because only memory DCs have one and CreateCompatibleDC selects it
// itself.
void InitState(DCState& st) {
  st.pen = Get<PenObj>(GetStockObject(BLACK_PEN), Kind::Pen);
  st.brush = Get<BrushObj>(GetStockObject(WHITE_BRUSH), Kind::Brush);
  st.font = Get<FontObj>(GetStockObject(SYSTEM_FONT), Kind::Font);
  st.palette = Get<PaletteObj>(GetStockObject(DEFAULT_PALETTE), Kind::Palette);
}

// State is filled in before registration, so no handle can lead to a DC that still lacks its pen,
// brush, font or palette.
HDC NewDC(std::shared_ptr<DCObj> dc) {
  InitState(dc->s);
  return static_cast<HDC>(Register(std::move(dc)));
}

// Pitch counts 32-bit pixels, not bytes. With a stride of 400 bytes and origin (10, 5), pitch is
// 100 and bits moves on by 510 pixels, so device (0, 0) is surface pixel (10, 5). Width and height
// stay those of the whole surface, so they are not the limits of device coordinates; EffectiveClip
// works those out from the origin.
Surface FromPixelSurface(const PixelSurface& p, POINT origin) {
  Surface s;
  if (!p.bits || p.width <= 0 || p.height <= 0) return s;
  s.pitch = p.strideBytes / 4;
  // Device area: what lies right of and below the origin; the part left of or
  // above it is reachable through negative device coordinates, so keep the
  // whole surface and shift bits.
  s.bits = p.bits + s.pitch * origin.y + origin.x;
  s.width = p.width;
  s.height = p.height;
  return s;
}

}  // namespace

DCRef GetDC(HDC dc) { return DCRef(Get<DCObj>(dc, Kind::DC)); }

// Builds the reference to the object with the lower address first, whichever way round the handles
// came, so two threads passing the same pair swapped acquire them in the same order. The result
// still follows the argument order.
std::pair<DCRef, DCRef> GetDCPair(HDC first, HDC second) {
  auto a = Get<DCObj>(first, Kind::DC), b = Get<DCObj>(second, Kind::DC);
  if (a && b && b.get() < a.get()) {
    DCRef rb(std::move(b));
    DCRef ra(std::move(a));
    return {std::move(ra), std::move(rb)};
  }
  DCRef ra(std::move(a));
  DCRef rb(std::move(b));
  return {std::move(ra), std::move(rb)};
}

// A pixel takes one storage element even when bpp is 1; mono only flags the format.
Surface BitmapObj::View() const {
  Surface s;
  if (!storage) return s;
  s.width = width;
  s.height = height;
  s.mono = bpp == 1;
  // Bottom-up storage holds the last row first, so the view starts at the last stored row and
  // walks backwards. For 4 by 3 pixels, bits is storage + 8 and pitch is -4, which puts row 2 at
  // storage + 0. Callers can then treat y as growing downwards in both layouts.
  if (bottomUp) {
    s.bits = storage + std::ptrdiff_t(width) * (height - 1);
    s.pitch = -width;
  } else {
    s.bits = storage;
    s.pitch = width;
  }
  return s;
}

std::shared_ptr<BitmapObj> NewBitmap(int width, int height, int bpp, bool dib, bool bottomUp) {
  // The product is taken in 64 bits so it cannot overflow before the test. The limit is 268435456
  // pixels: 20000 by 20000 is refused, 16384 by 16384 is just allowed.
  if (width <= 0 || height <= 0 || std::int64_t(width) * height > (std::int64_t(1) << 28)) return nullptr;
  auto b = std::make_shared<BitmapObj>();
  b->width = width;
  b->height = height;
  b->bpp = bpp;
  b->dib = dib;
  b->bottomUp = bottomUp;
  // Running out of memory for the pixels becomes a null result, which CreateDC checks for.
  try {
    b->owned.assign(size_t(width) * height, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // This points into the vector's buffer, so owned must not be resized afterwards.
  b->storage = b->owned.data();
  return b;
}

// Surface of the DC, shifted so that device (0, 0) is bits[0]; the rectangle
// [minX, maxX) x [minY, maxY) of device coordinates is addressable.
Surface DCObj::Target() const {
  // A memory DC without a bitmap or a printer without a page yields an empty surface, which
  // EffectiveClip turns into an empty region.
  switch (dcKind) {
    case DCKind::Memory: return s.bitmap ? s.bitmap->View() : Surface{};
    case DCKind::Printer: return page ? page->View() : Surface{};
    case DCKind::Surface: {
      Surface v = FromPixelSurface(external, origin);
      return v;
    }
    // The screen is asked for again on each call, so existing screen DCs follow a new provider or
    // screen size.
    case DCKind::Screen: return FromPixelSurface(ScreenSurface(), POINT{0, 0});
  }
  return Surface{};
}

// Intersects the device area, the visible region and the selected clip, all in device coordinates.
Rgn DCObj::EffectiveClip() const {
  Surface t = Target();
  Rgn r;
  if (!t.Valid()) return r;
  if (dcKind == DCKind::Surface) {
    // A 200 by 100 surface with origin (10, 5) covers device x from -10 to 190 and y from -5 to
    // 95, right and bottom excluded.
    r = Rgn::FromRect(-origin.x, -origin.y, external.width - origin.x, external.height - origin.y);
  } else {
    r = Rgn::FromRect(0, 0, t.width, t.height);
  }
  // The visible region belongs to the DC and not to its saved state, so RestoreDC cannot widen
  // drawing beyond it.
  if (visible) r = Rgn::Combine(r, *visible, RGN_AND);
  if (s.clip) r = Rgn::Combine(r, *s.clip, RGN_AND);
  // Remembers the bounding box of the clips computed so far, for GetSurfaceDCReach. It only grows,
  // and a mere query of the clip counts as well, so it is an upper bound on what was drawn.
  if (dcKind == DCKind::Surface) {
    const RECT box = r.Box();
    if (box.right > box.left && box.bottom > box.top) {
      // An empty box is replaced, not merged, because a union with its zero corners would pull in
      // device (0, 0).
      if (reached.right <= reached.left || reached.bottom <= reached.top) reached = box;
      else reached = RECT{std::min(reached.left, box.left), std::min(reached.top, box.top),
                          std::max(reached.right, box.right), std::max(reached.bottom, box.bottom)};
    }
  }
  return r;
}

// Takes the region once at construction; later changes to the DC's clip do not alter this object.
Clip::Clip(const DCObj& dc) : rgn_(dc.EffectiveClip()) {}

// MM_TEXT is a plain integer shift. Otherwise the distance from the window origin is scaled and
// rounded before the viewport origin is added: with lx 30, window origin 10, scale 0.5 and
// viewport origin 5 the result is 15.
int DCObj::DX(int lx) const {
  if (s.mapMode == MM_TEXT) return lx - s.windowOrg.x + s.viewportOrg.x;
  return int(std::lround(double(lx - s.windowOrg.x) * ScaleX())) + s.viewportOrg.x;
}
int DCObj::DY(int ly) const {
  if (s.mapMode == MM_TEXT) return ly - s.windowOrg.y + s.viewportOrg.y;
  return int(std::lround(double(ly - s.windowOrg.y) * ScaleY())) + s.viewportOrg.y;
}
// Lengths are scaled without the origins and keep the sign of the scale, so a positive height can
// come out negative where y points up.
int DCObj::DW(int w) const { return s.mapMode == MM_TEXT ? w : int(std::lround(w * ScaleX())); }
int DCObj::DH(int h) const { return s.mapMode == MM_TEXT ? h : int(std::lround(h * ScaleY())); }
POINT DCObj::ToDevice(int x, int y) const { return POINT{DX(x), DY(y)}; }
// Inverse of ToDevice: device 15 in the example at DX gives (15 - 5) / 0.5 + 10 = 30. It divides
// by the scale, which is one reason SetExtent refuses zero extents. Rounding means a round trip
// need not return the exact starting point.
void DCObj::ToLogical(POINT* p) const {
  if (s.mapMode == MM_TEXT) {
    p->x = p->x - s.viewportOrg.x + s.windowOrg.x;
    p->y = p->y - s.viewportOrg.y + s.windowOrg.y;
    return;
  }
  p->x = LONG(std::lround(double(p->x - s.viewportOrg.x) / ScaleX())) + s.windowOrg.x;
  p->y = LONG(std::lround(double(p->y - s.viewportOrg.y) / ScaleY())) + s.windowOrg.y;
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace plat {

// Only the surface description is kept, not its pixels, so the pixel memory must outlive the DC.
// The visible region is copied and is in device coordinates, relative to origin. A non-null handle
// that is not a region makes creation fail.
HDC CreateSurfaceDC(const PixelSurface& surface, POINT origin, HRGN visible) {
  auto dc = std::make_shared<DCObj>();
  dc->dcKind = DCKind::Surface;
  dc->external = surface;
  dc->origin = origin;
  if (visible) {
    auto r = Get<RegionObj>(visible, Kind::Region);
    if (!r) return nullptr;
    dc->visible = r->rgn;
  }
  return NewDC(dc);
}

// Null lifts the restriction, while a bad handle fails and leaves the old region in place.
BOOL SetSurfaceDCVisibleRegion(HDC hdc, HRGN visible) {
  auto dc = GetDC(hdc);
  if (!dc || dc->dcKind != DCKind::Surface) return FALSE;
  if (!visible) {
    dc->visible.reset();
    return TRUE;
  }
  auto r = Get<RegionObj>(visible, Kind::Region);
  if (!r) return FALSE;
  dc->visible = r->rgn;
  return TRUE;
}

bool GetDCSurface(HDC hdc, PixelSurface* out, POINT* origin) {
  auto dc = GetDC(hdc);
  if (!dc || !out) return false;
  POINT o{0, 0};
  PixelSurface p{};
  switch (dc->dcKind) {
    // Handing out the raw pixels bypasses the clip, so the reach can no longer be known;
    // reachedAll makes GetSurfaceDCReach fail from now on.
    case DCKind::Surface: p = dc->external, o = dc->origin, dc->reachedAll = true; break;
    case DCKind::Screen: p = ScreenSurface(); break;
    default: {
      // The pitch goes back from pixels to bytes. It is negative for a bottom-up bitmap, whose
      // bits then point at the top row.
      Surface t = dc->Target();
      if (t.Valid()) p = PixelSurface{t.bits, t.width, t.height, int(t.pitch * 4)};
    }
  }
  *out = p;
  if (origin) *origin = o;
  return p.bits != nullptr;
}

// False means the reach is unknown or the DC has none; true with an empty rectangle means no
// non-empty clip was computed yet. Otherwise device coordinates become surface coordinates: with
// origin (10, 5), a reach of (-10, -5, 40, 20) becomes (0, 0, 50, 25).
bool GetSurfaceDCReach(HDC hdc, RECT* area) {
  auto dc = GetDC(hdc);
  if (!dc || !area || dc->dcKind != DCKind::Surface || dc->reachedAll) return false;
  const RECT& r = dc->reached;
  if (r.right <= r.left || r.bottom <= r.top) {
    *area = RECT{0, 0, 0, 0};
    return true;
  }
  *area = RECT{std::max(0, r.left + dc->origin.x), std::max(0, r.top + dc->origin.y),
               std::min(dc->external.width, r.right + dc->origin.x), std::min(dc->external.height, r.bottom + dc->origin.y)};
  return true;
}

bool GetBitmapSurface(HBITMAP bitmap, PixelSurface* out) {
  auto b = Get<BitmapObj>(bitmap, Kind::Bitmap);
  if (!b || !out) return false;
  Surface v = b->View();
  *out = PixelSurface{v.bits, v.width, v.height, int(v.pitch * 4)};
  return true;
}

void SetScreenSurfaceProvider(ScreenSurfaceProvider provider) {
  auto& s = screen();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.provider = std::move(provider);
  // Cleared first, so a null provider or one without pixels leaves zero here and GetScreenSize
  // falls back to the private screen's size. The provider's size is taken only at this point; if
  // it changes later, the provider has to be set again.
  s.providerSize = SIZE{0, 0};
  if (s.provider) {
    const PixelSurface p = s.provider();
    if (p.bits) s.providerSize = SIZE{p.width, p.height};
  }
}

HDC CreateScreenDC() {
  auto dc = std::make_shared<DCObj>();
  dc->dcKind = DCKind::Screen;
  return NewDC(dc);
}

// Sizes that are not positive are ignored. The pixels are not touched here; ScreenSurface
// reallocates them when next asked.
void SetScreenSize(int width, int height) {
  auto& s = screen();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (width > 0 && height > 0) s.width = width, s.height = height;
}

namespace {
std::atomic<int> g_screenBitsPerPixel{32};
}  // namespace

// Zero or less restores 32. This is the depth GetDeviceCaps reports; pixels are stored in 32 bits
// regardless.
void SetScreenBitsPerPixel(int bits) { g_screenBitsPerPixel = bits > 0 ? bits : 32; }
int GetScreenBitsPerPixel() { return g_screenBitsPerPixel; }

SIZE GetScreenSize() {
  auto& s = screen();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Asked with every window geometry (GetSystemMetrics): never composites.
  if (s.provider && s.providerSize.cx > 0) return s.providerSize;
  return SIZE{s.width, s.height};
}

}  // namespace plat

// The DC passed in is not used, so null works too. Until a bitmap is selected the drawing area is
// the 1 by 1 stock bitmap.
HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_shared<DCObj>();
  dc->dcKind = DCKind::Memory;
  dc->s.bitmap = StockMonoBitmap();
  return NewDC(dc);
}

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void*) {
  // Null has to be ruled out first, as strcasecmp must not receive it.
  auto is = [](LPCSTR a, const char* b) { return a && strcasecmp(a, b) == 0; };
  // The device name counts only when no driver is given. Apart from two nulls, all other names
  // lead to a printer DC.
  if (is(driver, "DISPLAY") || (!driver && is(device, "DISPLAY"))) return plat::CreateScreenDC();
  if (!driver && !device) return nullptr;
  auto dc = std::make_shared<DCObj>();
  dc->dcKind = DCKind::Printer;
  // A page of A4 at 96 dots per inch.
  dc->page = NewBitmap(794, 1123, 32, false, false);
  if (!dc->page) return nullptr;
  // White with a zero top byte; EndPage makes the pixels opaque when it saves them.
  std::fill(dc->page->owned.begin(), dc->page->owned.end(), 0xFFFFFFu);
  // The port is the file the pages go to unless a document names its own.
  if (port) dc->output = port;
  return NewDC(dc);
}
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const void* devmode) {
  return CreateDC(driver, device, port, devmode);
}

// The kind is checked first so that a pen or bitmap handle cannot be removed through this call. A
// reference still held elsewhere keeps the object alive until it is released.
BOOL DeleteDC(HDC dc) {
  if (!Get<DCObj>(dc, Kind::DC)) return FALSE;
  return Unregister(dc);
}

// An invalid handle is not an error here: it gets the screen's values. Memory DCs report the
// screen's size too, not that of their bitmap.
int GetDeviceCaps(HDC hdc, int index) {
  auto dc = GetDC(hdc);
  bool printer = dc && dc->dcKind == DCKind::Printer;
  SIZE screenSize = plat::GetScreenSize();
  SIZE size = printer ? SIZE{dc->page->width, dc->page->height} : screenSize;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZRES:
    case DESKTOPHORZRES:
    case PHYSICALWIDTH: return size.cx;
    case VERTRES:
    case DESKTOPVERTRES:
    case PHYSICALHEIGHT: return size.cy;
    // Pixels to millimetres in integers, with 25.4 written as 254 / 10. At 96 dots per inch, 794
    // pixels give 794 * 254 / 960 = 210.
    case HORZSIZE: return size.cx * 254 / (plat::kScreenDpi * 10);
    case VERTSIZE: return size.cy * 254 / (plat::kScreenDpi * 10);
    case BITSPIXEL:
      if (dc && dc->dcKind == DCKind::Memory && dc->s.bitmap && dc->s.bitmap->bpp == 1) return 1;
      return printer ? 32 : plat::GetScreenBitsPerPixel();
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    // No capability bit is set, RC_PALETTE included, which agrees with a palette size of 0.
    case RASTERCAPS: return 0;
    case LOGPIXELSX:
    case LOGPIXELSY: return plat::kScreenDpi;
    case SIZEPALETTE: return 0;
    default: return 0;
  }
}

// The copy shares ownership of the selected objects, so they live at least as long as the saved
// entry. The result is the new depth, starting at 1, which leaves 0 free for failure.
int SaveDC(HDC hdc) {
  auto dc = GetDC(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->s);
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  int n = int(dc->saved.size());
  // With three saved states, -1 gives index 2 and 1 gives index 0. Zero gives -1 and is refused
  // below.
  int index = saved < 0 ? n + saved : saved - 1;  // -1 is the last saved state
  if (index < 0 || index >= n) return FALSE;
  // The state must be copied before the resize, which destroys this entry along with those saved
  // after it.
  dc->s = dc->saved[size_t(index)];
  dc->saved.resize(size_t(index));
  return TRUE;
}

// The object's own kind decides which field is replaced. Palettes fall through to null, since
// SelectPalette handles them.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  auto dc = GetDC(hdc);
  auto o = Lookup(object);
  if (!dc || !o) return nullptr;
  switch (o->kind) {
    case Kind::Pen: {
      auto prev = dc->s.pen;
      dc->s.pen = std::static_pointer_cast<PenObj>(o);
      return prev ? prev->handle : nullptr;
    }
    case Kind::Brush: {
      auto prev = dc->s.brush;
      dc->s.brush = std::static_pointer_cast<BrushObj>(o);
      return prev ? prev->handle : nullptr;
    }
    case Kind::Font: {
      auto prev = dc->s.font;
      dc->s.font = std::static_pointer_cast<FontObj>(o);
      return prev ? prev->handle : nullptr;
    }
    case Kind::Bitmap: {
      // Other kinds of DC draw on a surface of their own and have no bitmap to replace.
      if (dc->dcKind != DCKind::Memory) return nullptr;
      auto prev = dc->s.bitmap;
      dc->s.bitmap = std::static_pointer_cast<BitmapObj>(o);
      // A new bitmap resets the clip to the whole bitmap.
      dc->s.clip.reset();
      return prev ? prev->handle : nullptr;
    }
    case Kind::Region: {
      // For a region the result is a clip complexity code cast to a handle, not a previous object.
      // The DC is fetched a second time while dc is still held, so DCRef has to allow nesting on
      // one thread.
      int r = SelectClipRgn(hdc, static_cast<HRGN>(object));
      return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(r));
    }
    default: return nullptr;
  }
}

// Gives the handle without changing the selection. OBJ_BITMAP is null except on memory DCs, as
// only they have a bitmap.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  auto dc = GetDC(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->s.pen ? dc->s.pen->handle : nullptr;
    case OBJ_BRUSH: return dc->s.brush ? dc->s.brush->handle : nullptr;
    case OBJ_FONT: return dc->s.font ? dc->s.font->handle : nullptr;
    case OBJ_PAL: return dc->s.palette ? dc->s.palette->handle : nullptr;
    case OBJ_BITMAP: return dc->s.bitmap ? dc->s.bitmap->handle : nullptr;
    default: return nullptr;
  }
}

namespace {

// Sets one field of the DC's state when `valid(v)`; returns the previous value, `fail` on error.
template <class T, class Valid>
T SetState(HDC hdc, T DCState::*field, T v, T fail, Valid valid) {
  // T is deduced from the field, the value and the fail value together, so callers must pass
  // exactly the same type for all three. A rejected value leaves the state unchanged.
  auto dc = GetDC(hdc);
  if (!dc || !valid(v)) return fail;
  T prev = dc->s.*field;
  dc->s.*field = v;
  return prev;
}
template <class T>
T GetState(HDC hdc, T DCState::*field, T fail) {
  auto dc = GetDC(hdc);
  return dc ? dc->s.*field : fail;
}
// For fields where every value is accepted, so only a bad handle can fail.
constexpr auto kAny = [](auto) { return true; };

}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF c) { return SetState(hdc, &DCState::textColour, c, CLR_INVALID, kAny); }
COLORREF GetTextColor(HDC hdc) { return GetState(hdc, &DCState::textColour, CLR_INVALID); }
COLORREF SetBkColor(HDC hdc, COLORREF c) { return SetState(hdc, &DCState::bkColour, c, CLR_INVALID, kAny); }
COLORREF GetBkColor(HDC hdc) { return GetState(hdc, &DCState::bkColour, CLR_INVALID); }
UINT SetTextAlign(HDC hdc, UINT align) { return SetState(hdc, &DCState::textAlign, align, GDI_ERROR, kAny); }
UINT GetTextAlign(HDC hdc) { return GetState(hdc, &DCState::textAlign, GDI_ERROR); }
int SetBkMode(HDC hdc, int mode) {
  return SetState(hdc, &DCState::bkMode, mode, 0, [](int m) { return m == TRANSPARENT || m == OPAQUE; });
}
int GetBkMode(HDC hdc) { return GetState(hdc, &DCState::bkMode, 0); }
int SetROP2(HDC hdc, int rop2) {
  return SetState(hdc, &DCState::rop2, rop2, 0, [](int r) { return r >= R2_BLACK && r <= R2_WHITE; });
}
int GetROP2(HDC hdc) { return GetState(hdc, &DCState::rop2, 0); }
int SetStretchBltMode(HDC hdc, int mode) {
  return SetState(hdc, &DCState::stretchMode, mode, 0, [](int m) { return m >= BLACKONWHITE && m <= HALFTONE; });
}
int GetStretchBltMode(HDC hdc) { return GetState(hdc, &DCState::stretchMode, 0); }
int SetPolyFillMode(HDC hdc, int mode) {
  return SetState(hdc, &DCState::polyFillMode, mode, 0, [](int m) { return m == ALTERNATE || m == WINDING; });
}
int GetPolyFillMode(HDC hdc) { return GetState(hdc, &DCState::polyFillMode, 0); }
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = dc->s.brushOrg;
  dc->s.brushOrg = POINT{x, y};
  return TRUE;
}
COLORREF SetDCBrushColor(HDC hdc, COLORREF colour) {
  // The top byte is dropped, so 0x02FF0000 is stored as 0x00FF0000.
  return SetState(hdc, &DCState::dcBrushColour, COLORREF(colour & 0xFFFFFF), CLR_INVALID, kAny);
}
COLORREF SetDCPenColor(HDC hdc, COLORREF colour) {
  return SetState(hdc, &DCState::dcPenColour, COLORREF(colour & 0xFFFFFF), CLR_INVALID, kAny);
}
int SetTextCharacterExtra(HDC hdc, int extra) {
  // The cast is needed because 0x80000000 is an unsigned literal and T must be int. Zero cannot
  // signal failure here, being an ordinary spacing.
  return SetState(hdc, &DCState::charExtra, extra, int(0x80000000), kAny);
}

// ------------------------------------------------------------------ coordinates

namespace {

// Isotropic mapping keeps one unit the same size in x and y: the viewport
// extent is shrunk on the axis where it is larger.
void FixIsotropic(DCState& s) {
  if (s.mapMode != MM_ISOTROPIC) return;
  // Pixels per logical unit on each axis, signs ignored. The window extents must not be zero,
  // which SetExtent ensures.
  double sx = std::fabs(double(s.viewportExt.cx) / s.windowExt.cx);
  double sy = std::fabs(double(s.viewportExt.cy) / s.windowExt.cy);
  // With a window of 100 by 100 and a viewport of 400 by 200 the scales are 4 and 2, so the
  // viewport width becomes 100 * 2 = 200. The sign is put back afterwards so that a flipped axis
  // stays flipped.
  if (sx > sy) {
    long v = std::lround(std::fabs(double(s.windowExt.cx)) * sy);
    s.viewportExt.cx = LONG(s.viewportExt.cx < 0 ? -v : v);
  } else if (sy > sx) {
    long v = std::lround(std::fabs(double(s.windowExt.cy)) * sx);
    s.viewportExt.cy = LONG(s.viewportExt.cy < 0 ? -v : v);
  }
  // Rounding can reach zero: a window of 1 by 1000 with a viewport of 1 by 100 gives a width of
  // 0.1, rounded to 0. An extent of 1 keeps the mapping invertible.
  if (s.viewportExt.cx == 0) s.viewportExt.cx = 1;
  if (s.viewportExt.cy == 0) s.viewportExt.cy = 1;
}

}  // namespace

// Only the extents depend on the mode; the origins are kept. Zero means failure, as valid modes
// start at MM_TEXT.
int SetMapMode(HDC hdc, int mode) {
  auto dc = GetDC(hdc);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int prev = dc->s.mapMode;
  if (mode == prev) return prev;
  dc->s.mapMode = mode;
  // Fixed metric modes: units per inch in x and y, y up.
  auto metric = [&](double unitsPerInch) {
    // Both extents span 100 inches. For MM_LOMETRIC at 96 dots per inch the window is 25400 and
    // the viewport 9600, so 254 units cover 96 pixels. The negative viewport height makes y grow
    // upwards.
    dc->s.windowExt = SIZE{LONG(std::lround(unitsPerInch * 100)), LONG(std::lround(unitsPerInch * 100))};
    dc->s.viewportExt = SIZE{plat::kScreenDpi * 100, -plat::kScreenDpi * 100};
  };
  switch (mode) {
    case MM_TEXT: dc->s.windowExt = SIZE{1, 1}, dc->s.viewportExt = SIZE{1, 1}; break;
    case MM_LOMETRIC: metric(254); break;
    case MM_HIMETRIC: metric(2540); break;
    case MM_LOENGLISH: metric(100); break;
    case MM_HIENGLISH: metric(1000); break;
    case MM_TWIPS: metric(1440); break;
    default: break;  // isotropic and anisotropic keep the current extents
  }
  return prev;
}
int GetMapMode(HDC hdc) {
  auto dc = GetDC(hdc);
  return dc ? dc->s.mapMode : 0;
}

namespace {

// Origins: set (or move by an offset) and report the previous value.
BOOL MoveOrigin(HDC hdc, POINT DCState::*field, POINT v, bool offset, LPPOINT previous) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  POINT& o = dc->s.*field;
  // Must come before the assignment, since o refers to the live field.
  if (previous) *previous = o;
  o = offset ? POINT{o.x + v.x, o.y + v.y} : v;
  return TRUE;
}

// Extents count only in the isotropic and anisotropic modes.
BOOL SetExtent(HDC hdc, SIZE DCState::*field, SIZE v, LPSIZE previous) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  // Filled in even when the new extent is then ignored or refused.
  if (previous) *previous = dc->s.*field;
  // The fixed modes report success but keep their extents.
  if (dc->s.mapMode != MM_ISOTROPIC && dc->s.mapMode != MM_ANISOTROPIC) return TRUE;
  if (v.cx == 0 || v.cy == 0) return FALSE;
  dc->s.*field = v;
  // In isotropic mode this can shrink the viewport extent even when the window extent was the one
  // set, so callers should set the window extent first.
  FixIsotropic(dc->s);
  return TRUE;
}

template <class T>
BOOL ReadState(HDC hdc, T DCState::*field, T* out) {
  auto dc = GetDC(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->s.*field;
  return TRUE;
}

}  // namespace

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
  return MoveOrigin(hdc, &DCState::windowOrg, POINT{x, y}, false, previous);
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
  return MoveOrigin(hdc, &DCState::viewportOrg, POINT{x, y}, false, previous);
}
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT previous) {
  return MoveOrigin(hdc, &DCState::windowOrg, POINT{dx, dy}, true, previous);
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous) {
  return MoveOrigin(hdc, &DCState::viewportOrg, POINT{dx, dy}, true, previous);
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT out) { return ReadState(hdc, &DCState::windowOrg, out); }
BOOL GetViewportOrgEx(HDC hdc, LPPOINT out) { return ReadState(hdc, &DCState::viewportOrg, out); }
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE previous) {
  return SetExtent(hdc, &DCState::windowExt, SIZE{x, y}, previous);
}
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE previous) {
  return SetExtent(hdc, &DCState::viewportExt, SIZE{x, y}, previous);
}
BOOL GetWindowExtEx(HDC hdc, LPSIZE out) { return ReadState(hdc, &DCState::windowExt, out); }
BOOL GetViewportExtEx(HDC hdc, LPSIZE out) { return ReadState(hdc, &DCState::viewportExt, out); }
// Converts in place. A count of zero or less succeeds and does nothing.
BOOL LPtoDP(HDC hdc, LPPOINT points, int count) {
  auto dc = GetDC(hdc);
  if (!dc || (!points && count > 0)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = dc->ToDevice(points[i].x, points[i].y);
  return TRUE;
}
BOOL DPtoLP(HDC hdc, LPPOINT points, int count) {
  auto dc = GetDC(hdc);
  if (!dc || (!points && count > 0)) return FALSE;
  for (int i = 0; i < count; ++i) dc->ToLogical(&points[i]);
  return TRUE;
}

// ------------------------------------------------------------------ clipping

namespace {

// Maps two opposite corners and sorts them, because a flipped axis swaps top with bottom or left
// with right.
RECT DeviceRect(const DCObj& dc, int l, int t, int r, int b) {
  POINT a = dc.ToDevice(l, t), c = dc.ToDevice(r, b);
  RECT out{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
  return out;
}

// The code describes the effective clip, visible region and device limits included, so it can be
// an empty region even when the selected clip is not.
int ClipResult(const DCObj& dc) { return dc.EffectiveClip().Complexity(); }

}  // namespace

// The region is taken in device coordinates and is not mapped, unlike the rectangles of
// IntersectClipRect and ExcludeClipRect.
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
  auto dc = GetDC(hdc);
  if (!dc) return ERROR;
  if (!region) {
    // A null region means removing the clip, which makes sense only for RGN_COPY.
    if (mode != RGN_COPY) return ERROR;
    dc->s.clip.reset();
    return ClipResult(*dc);
  }
  auto r = Get<RegionObj>(region, Kind::Region);
  if (!r || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (mode == RGN_COPY) {
    // The region is copied, so the caller may change or delete its own afterwards.
    dc->s.clip = r->rgn;
  } else {
    // Without a clip of its own the DC's clip is its whole device area.
    Rgn current = dc->s.clip ? *dc->s.clip : dc->EffectiveClip();
    dc->s.clip = Rgn::Combine(current, r->rgn, mode);
  }
  return ClipResult(*dc);
}

int SelectClipRgn(HDC hdc, HRGN region) { return ExtSelectClipRgn(hdc, region, RGN_COPY); }

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
  auto dc = GetDC(hdc);
  if (!dc) return ERROR;
  RECT d = DeviceRect(*dc, l, t, r, b);
  Rgn box = Rgn::FromRect(d.left, d.top, d.right, d.bottom);
  // With no clip yet the box alone will do, as EffectiveClip cuts it to the device area anyway.
  dc->s.clip = dc->s.clip ? Rgn::Combine(*dc->s.clip, box, RGN_AND) : box;
  return ClipResult(*dc);
}

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
  auto dc = GetDC(hdc);
  if (!dc) return ERROR;
  RECT d = DeviceRect(*dc, l, t, r, b);
  Rgn box = Rgn::FromRect(d.left, d.top, d.right, d.bottom);
  // Subtracting needs an area to start from, so without a clip the current effective one is used.
  dc->s.clip = Rgn::Combine(dc->s.clip ? *dc->s.clip : dc->EffectiveClip(), box, RGN_DIFF);
  return ClipResult(*dc);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  auto dc = GetDC(hdc);
  if (!dc) return ERROR;
  // The offset is logical and is scaled as a length, without the origins. With no clip there is
  // nothing to move.
  if (dc->s.clip) dc->s.clip->Offset(dc->DW(dx), dc->DH(dy));
  return ClipResult(*dc);
}

int GetClipBox(HDC hdc, LPRECT out) {
  auto dc = GetDC(hdc);
  if (!dc || !out) return ERROR;
  Rgn clip = dc->EffectiveClip();
  RECT box = clip.Box();
  // The box is mapped back corner by corner and sorted again when written, since a flipped axis
  // reverses the order.
  POINT a{box.left, box.top}, b{box.right, box.bottom};
  dc->ToLogical(&a);
  dc->ToLogical(&b);
  *out = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return clip.Complexity();
}

// Reports only the clip selected by the application, in device coordinates, without the visible
// region. A result of 0 means there is none and leaves out unchanged; -1 is an error.
int GetClipRgn(HDC hdc, HRGN out) {
  auto dc = GetDC(hdc);
  auto r = Get<RegionObj>(out, Kind::Region);
  if (!dc || !r) return -1;
  if (!dc->s.clip) return 0;
  r->rgn = *dc->s.clip;
  return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  POINT p = dc->ToDevice(x, y);
  return dc->EffectiveClip().Contains(p.x, p.y);
}

// The rectangle is logical, and a partial overlap with the clip is enough.
BOOL RectVisible(HDC hdc, const RECT* rect) {
  auto dc = GetDC(hdc);
  if (!dc || !rect) return FALSE;
  return dc->EffectiveClip().Intersects(DeviceRect(*dc, rect->left, rect->top, rect->right, rect->bottom));
}

// ------------------------------------------------------------------ palettes

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
  // The unnamed last argument has no effect.
  auto dc = GetDC(hdc);
  auto p = Get<PaletteObj>(palette, Kind::Palette);
  if (!dc || !p) return nullptr;
  HPALETTE prev = dc->s.palette ? static_cast<HPALETTE>(dc->s.palette->handle) : nullptr;
  dc->s.palette = p;
  return prev;
}

// No palette entries are ever remapped, so a valid DC gives 0.
UINT RealizePalette(HDC hdc) { return Get<DCObj>(hdc, Kind::DC) ? 0 : GDI_ERROR; }

// ------------------------------------------------------------------ printing

int StartDoc(HDC hdc, const DOCINFO* info) {
  auto dc = GetDC(hdc);
  if (!dc || dc->dcKind != DCKind::Printer || !info) return 0;
  // This replaces the port given to CreateDC and stays in force for later documents on the same
  // DC.
  if (info->lpszOutput && *info->lpszOutput) dc->output = info->lpszOutput;
  if (dc->output.empty()) return 0;
  // Page numbers restart, so a second document with the same output name writes to the same file
  // names.
  dc->pageNumber = 0;
  dc->inDoc = true;
  return 1;
}
int StartDocA(HDC hdc, const DOCINFO* info) { return StartDoc(hdc, info); }

int StartPage(HDC hdc) {
  auto dc = GetDC(hdc);
  if (!dc || !dc->inDoc) return 0;
  // Wipes the previous page, which shares this bitmap. Only printer DCs can have inDoc set, and
  // CreateDC gives those a page.
  std::fill(dc->page->owned.begin(), dc->page->owned.end(), 0xFFFFFFu);
  return 1;
}

int EndPage(HDC hdc) {
  auto dc = GetDC(hdc);
  if (!dc || !dc->inDoc) return 0;
  // Counted before the name is built and even if saving fails. The first page keeps the plain
  // name.
  ++dc->pageNumber;
  std::string path = dc->output;
  if (dc->pageNumber > 1) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    std::string suffix = "-" + std::to_string(dc->pageNumber);
    // The number goes before the extension: page 2 of out.png is out-2.png. A dot that belongs to
    // a directory does not count, so a.b/out becomes a.b/out-2.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.insert(dot, suffix);
    else path += suffix;
  }
  plat::Image img;
  img.width = dc->page->width;
  img.height = dc->page->height;
  img.pixels.resize(dc->page->owned.size());
  // The page's top byte may be zero, which would read as transparent in the image, so each pixel
  // is made opaque.
  for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = dc->page->owned[i] | 0xFF000000u;
  return plat::SaveImageFile(path, img, plat::ImageFormat::Png) ? 1 : 0;
}

// Nothing is left to write, since EndPage has saved each page. Further StartPage and EndPage calls
// fail until the next StartDoc.
int EndDoc(HDC hdc) {
  auto dc = GetDC(hdc);
  if (!dc || !dc->inDoc) return 0;
  dc->inDoc = false;
  return 1;
}

// Ends the document just as EndDoc does; pages already saved stay on disk.
int AbortDoc(HDC hdc) { return EndDoc(hdc); }
