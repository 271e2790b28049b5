// Internal objects of the drawing layer.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/gdi.h"

namespace plat::gdi {

// ---------------------------------------------------------------- pixels

inline std::uint32_t PixelFromColour(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF ColourFromPixel(std::uint32_t p) {
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}
inline std::uint32_t MonoPixel(std::uint32_t p) {
  int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return (r * 30 + g * 59 + b * 11) >= 128 * 100 ? 0xFFFFFFu : 0u;
}

// The row count of a DIB header's height (negative for top-down rows); 0 for
// the heights that have none: 0 and INT32_MIN, whose negation does not exist.
inline int DibRowCount(LONG biHeight) {
  if (biHeight == INT32_MIN) return 0;
  return biHeight < 0 ? -biHeight : biHeight;
}

// A view of pixels; rows may run bottom-up (negative stride).
struct Surface {
  std::uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t pitch = 0;  // in pixels
  bool mono = false;         // one-bit bitmap kept as black/white 32-bit pixels
  std::uint32_t* Row(int y) const { return bits + pitch * y; }
  bool Valid() const { return bits && width > 0 && height > 0; }
};

// ---------------------------------------------------------------- objects

enum class Kind { Bitmap, Region, Pen, Brush, Font, Palette, DC, Icon };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  const Kind kind;
  bool stock = false;
  HGDIOBJ handle = nullptr;  // set when registered
};

HGDIOBJ Register(std::shared_ptr<Object> object);
std::shared_ptr<Object> Lookup(const void* handle);
template <class T>
std::shared_ptr<T> Get(const void* handle, Kind kind) {
  auto o = Lookup(handle);
  if (!o || o->kind != kind) return nullptr;
  return std::static_pointer_cast<T>(o);
}
bool Unregister(const void* handle);

// ---------------------------------------------------------------- regions

// A region: horizontal bands, top to bottom, each with sorted disjoint
// [x0, x1) spans. Bands never overlap, are never empty, and two touching
// bands never hold the same spans.
struct Band {
  int top, bottom;
  std::vector<int> xs;  // x0, x1, x0, x1, ...
};
class Rgn {
 public:
  std::vector<Band> bands;

  static Rgn FromRect(int l, int t, int r, int b);
  static Rgn FromRects(const std::vector<RECT>& rects);
  // Rows of spans starting at `top` (one span list per row).
  static Rgn FromRows(int top, const std::vector<std::vector<int>>& rows);
  static Rgn Combine(const Rgn& a, const Rgn& b, int mode);
  bool Empty() const { return bands.empty(); }
  RECT Box() const;
  int Complexity() const;  // NULLREGION, SIMPLEREGION, COMPLEXREGION
  void Offset(int dx, int dy);
  bool Contains(int x, int y) const;
  bool Intersects(const RECT& r) const;
  std::vector<RECT> Rects() const;
  bool operator==(const Rgn& o) const;
  // Band containing row y, or nullptr.
  const Band* BandAt(int y) const;
  void AppendBand(int top, int bottom, std::vector<int>&& xs);  // keeps the invariants
};

struct RegionObj : Object {
  RegionObj() : Object(Kind::Region) {}
  Rgn rgn;
};

// Spans of shapes, in device pixels.
// Rows outside [yMin, yMax) are left out: drawing passes its clip's rows, and
// regions stop at 2^16 rows either way of 0 so a wild size cannot exhaust memory.
constexpr int kRowLimit = 1 << 16;
std::vector<std::vector<int>> PolygonRows(const std::vector<std::vector<POINT>>& polys, int fillMode, int* top,
                                          int yMin = -kRowLimit, int yMax = kRowLimit);
Rgn EllipseRgn(int l, int t, int r, int b, int yMin = -kRowLimit, int yMax = kRowLimit);
Rgn RoundRectRgn(int l, int t, int r, int b, int ew, int eh, int yMin = -kRowLimit, int yMax = kRowLimit);

// ---------------------------------------------------------------- bitmaps

struct BitmapObj : Object {
  BitmapObj() : Object(Kind::Bitmap) {}
  int width = 0, height = 0;
  int bpp = 32;         // 1 or 32 (what GetObject reports)
  bool dib = false;     // a DIB section (bits exposed, bottom-up when bottomUp)
  bool bottomUp = false;
  std::vector<std::uint32_t> owned;  // storage of non-DIB bitmaps
  std::uint32_t* storage = nullptr;  // first stored row
  Surface View() const;
  BITMAPINFOHEADER dibHeader{};
};
std::shared_ptr<BitmapObj> NewBitmap(int width, int height, int bpp, bool dib, bool bottomUp);

// ---------------------------------------------------------------- pens, brushes, fonts

struct PenObj : Object {
  PenObj() : Object(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 0;
  COLORREF colour = 0;
  bool dcPen = false;
};

struct BrushObj : Object {
  BrushObj() : Object(Kind::Brush) {}
  int style = BS_SOLID;
  COLORREF colour = 0;
  int hatch = 0;
  bool dcBrush = false;
  int sysColourIndex = -1;
  // Pattern brush: a copy of the pattern's pixels (8x8 for hatches, the bitmap for patterns).
  int patW = 0, patH = 0;
  std::vector<std::uint32_t> pattern;
  bool monoPattern = false;  // pattern bitmap was one-bit: 0 = text colour, 1 = bk colour
};

struct FontObj : Object {
  FontObj() : Object(Kind::Font) {}
  LOGFONT lf{};
};

struct PaletteObj : Object {
  PaletteObj() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

struct IconObj : Object {
  IconObj() : Object(Kind::Icon) {}
  bool isIcon = true;
  POINT hotSpot{0, 0};
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, straight alpha; alpha 0 = transparent
  std::vector<std::uint8_t> invert;   // 1 where a mask-and-colour icon inverts the screen
};

// ---------------------------------------------------------------- device contexts

enum class DCKind { Memory, Surface, Screen, Printer };

struct DCState {
  std::shared_ptr<PenObj> pen;
  std::shared_ptr<BrushObj> brush;
  std::shared_ptr<FontObj> font;
  std::shared_ptr<PaletteObj> palette;
  std::shared_ptr<BitmapObj> bitmap;
  COLORREF textColour = 0;
  COLORREF bkColour = 0xFFFFFF;
  COLORREF dcBrushColour = 0xFFFFFF;
  COLORREF dcPenColour = 0;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int polyFillMode = ALTERNATE;
  int charExtra = 0;
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0}, viewportOrg{0, 0};
  SIZE windowExt{1, 1}, viewportExt{1, 1};
  POINT brushOrg{0, 0};
  POINT position{0, 0};  // current position, logical
  std::optional<Rgn> clip;  // user clip, device coordinates
};

struct DCObj : Object {
  DCObj() : Object(Kind::DC) {}
  DCKind dcKind = DCKind::Memory;
  std::recursive_mutex lock;
  DCState s;
  std::vector<DCState> saved;
  // Surface DCs.
  PixelSurface external{};
  POINT origin{0, 0};
  // Every drawing call clips through EffectiveClip, so the union of the
  // clips it gave bounds what the DC may have changed (device coordinates);
  // `reachedAll` once its pixels were handed out raw.
  mutable RECT reached{0, 0, 0, 0};
  mutable bool reachedAll = false;
  std::optional<Rgn> visible;
  // Printer DCs.
  std::shared_ptr<BitmapObj> page;
  std::string output;
  int pageNumber = 0;
  bool inDoc = false;

  // The pixels this DC draws on, with device (0, 0) at bits; width/height the
  // addressable device area (origin applied).
  Surface Target() const;
  // Effective clip in device coordinates: the target's bounds, the visible
  // region and the user clip.
  Rgn EffectiveClip() const;
  // Logical -> device.
  POINT ToDevice(int x, int y) const;
  double ScaleX() const { return double(s.viewportExt.cx) / s.windowExt.cx; }
  double ScaleY() const { return double(s.viewportExt.cy) / s.windowExt.cy; }
  int DX(int lx) const;
  int DY(int ly) const;
  int DW(int w) const;  // a length in x, rounded
  int DH(int h) const;
  void ToLogical(POINT* p) const;
};

// A DC in use: its lock is held for the life of the reference, so two threads
// drawing through one DC take turns instead of tearing its state.
class DCRef {
 public:
  DCRef() = default;
  explicit DCRef(std::shared_ptr<DCObj> p) : p_(std::move(p)) {
    if (p_) p_->lock.lock();
  }
  DCRef(DCRef&& o) noexcept : p_(std::move(o.p_)) {}
  DCRef& operator=(DCRef&& o) noexcept {
    if (this != &o) {
      Release();
      p_ = std::move(o.p_);
    }
    return *this;
  }
  DCRef(const DCRef&) = delete;
  DCRef& operator=(const DCRef&) = delete;
  ~DCRef() { Release(); }
  DCObj* operator->() const { return p_.get(); }
  DCObj& operator*() const { return *p_; }
  DCObj* get() const { return p_.get(); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  void Release() {
    if (p_) p_->lock.unlock();
    p_.reset();
  }
  std::shared_ptr<DCObj> p_;
};

DCRef GetDC(HDC dc);
// Two DCs locked in a fixed order (either may be null or the same DC).
std::pair<DCRef, DCRef> GetDCPair(HDC first, HDC second);

// The clip of a draw, ready for span tests.
class Clip {
 public:
  Clip(const DCObj& dc);
  const Rgn& rgn() const { return rgn_; }
  // Calls fn(x0, x1) for every visible piece of [x0, x1) on row y.
  template <class F>
  void Span(int y, int x0, int x1, F&& fn) const {
    if (x0 >= x1) return;
    const Band* b = rgn_.BandAt(y);
    if (!b) return;
    for (size_t i = 0; i < b->xs.size(); i += 2) {
      int a = std::max(x0, b->xs[i]), e = std::min(x1, b->xs[i + 1]);
      if (a < e) fn(a, e);
    }
  }
  // Calls fn(rect) for every visible piece of rect.
  template <class F>
  void Rects(const RECT& r, F&& fn) const {
    for (const Band& b : rgn_.bands) {
      if (b.bottom <= r.top) continue;
      if (b.top >= r.bottom) break;
      int t = std::max<int>(r.top, b.top), bt = std::min<int>(r.bottom, b.bottom);
      for (size_t i = 0; i < b.xs.size(); i += 2) {
        int a = std::max<int>(r.left, b.xs[i]), e = std::min<int>(r.right, b.xs[i + 1]);
        if (a < e) fn(RECT{a, t, e, bt});
      }
    }
  }

 private:
  Rgn rgn_;
};

// Pixel operations.
std::uint32_t Rop2(int rop2, std::uint32_t pen, std::uint32_t dst);
std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d);
// Brush pixel at device (x, y).
std::uint32_t BrushPixel(const DCObj& dc, const BrushObj& brush, int x, int y);
bool BrushIsNull(const BrushObj* brush);
// The pen's colour as a pixel (DC pen colour applied).
std::uint32_t PenPixel(const DCObj& dc);
// Fills device spans with the brush through ROP2 (rop2 0 = copy ignoring the DC's ROP2).
void FillSpansWithBrush(DCObj& dc, const Clip& clip, const BrushObj& brush, int top,
                        const std::vector<std::vector<int>>& rows, int rop2);
void FillRgnWithBrush(DCObj& dc, const Clip& clip, const Rgn& rgn, const BrushObj& brush, int rop2);
// Plots a pixel span in pen colour through the DC's ROP2.
void PenSpan(DCObj& dc, const Clip& clip, int y, int x0, int x1, std::uint32_t colour);

// System colours as pixels for brushes.
COLORREF SysColour(int index);

// Text (text.cpp).
SIZE MeasureText(const DCObj& dc, const std::string& utf8);

// Blending a coverage value (0..255) of colour over a pixel.
inline std::uint32_t BlendCoverage(std::uint32_t dst, std::uint32_t colour, unsigned cov) {
  if (cov >= 255) return colour & 0xFFFFFFu;
  if (cov == 0) return dst;
  unsigned inv = 255 - cov;
  unsigned r = (((colour >> 16) & 0xFF) * cov + ((dst >> 16) & 0xFF) * inv + 127) / 255;
  unsigned g = (((colour >> 8) & 0xFF) * cov + ((dst >> 8) & 0xFF) * inv + 127) / 255;
  unsigned b = ((colour & 0xFF) * cov + (dst & 0xFF) * inv + 127) / 255;
  return (dst & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

}  // namespace plat::gdi
