// The object table, stock objects, pens, brushes, fonts, palettes and system colours.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "gdi_internal.h"

namespace plat::gdi {

namespace {

// Handles are serial numbers never reused in a process, so a stale or forged
// value never reaches a freed object.
struct Table {
  // Guards both next and objects. It covers the map alone: once Lookup has handed an object out,
  // its fields are read and written without this lock.
  std::mutex mutex;
  std::uintptr_t next = 0x40000000;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> objects;
};
// The table is built on the first call, so code that runs during static initialisation can
// register objects whatever the order of the translation units.
Table& table() {
  static Table* t = new Table;  // outlives static destructors of other objects
  return *t;
}

}  // namespace

// The object must not be null. Its handle field is filled in while the lock is held, before the
// entry exists, so no thread can look the object up and find the field unset. Handles step by 4:
// 0x40000000, then 0x40000004, and so on.
HGDIOBJ Register(std::shared_ptr<Object> object) {
  auto& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  std::uintptr_t v = t.next;
  t.next += 4;
  object->handle = reinterpret_cast<HGDIOBJ>(v);
  t.objects.emplace(v, std::move(object));
  return reinterpret_cast<HGDIOBJ>(v);
}

// Returns a counted reference, so the object stays alive for the caller even if another thread
// unregisters the handle right afterwards. A null handle becomes key 0, which lies below the first
// serial, and gives nullptr like any unknown value.
std::shared_ptr<Object> Lookup(const void* handle) {
  auto& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

// Removes the handle, not necessarily the object: whoever still holds a shared_ptr, such as a DC
// with the pen selected, keeps using it. Returns false for unknown handles and for stock objects.
bool Unregister(const void* handle) {
  // Declared before the lock guard so that it is destroyed after it. If the last reference died
  // under the mutex, a destructor that came back to the table would deadlock, since std::mutex is
  // not recursive.
  std::shared_ptr<Object> keep;  // released outside the lock
  auto& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.objects.end() || it->second->stock) return false;
  keep = std::move(it->second);
  t.objects.erase(it);
  return true;
}

// An index without a case gives 0, which is black. stock() builds its system brushes from the same
// values, so GetSysColor and GetSysColorBrush agree on every index below kSysColours.
COLORREF SysColour(int index) {
  switch (index) {
    case COLOR_SCROLLBAR: return RGB(200, 200, 200);
    case COLOR_BACKGROUND: return RGB(58, 110, 165);
    case COLOR_ACTIVECAPTION: return RGB(10, 36, 106);
    case COLOR_INACTIVECAPTION: return RGB(128, 128, 128);
    case COLOR_MENU: return RGB(240, 240, 240);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(100, 100, 100);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_ACTIVEBORDER: return RGB(180, 180, 180);
    case COLOR_INACTIVEBORDER: return RGB(244, 247, 252);
    case COLOR_APPWORKSPACE: return RGB(171, 171, 171);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_INACTIVECAPTIONTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_3DLIGHT: return RGB(227, 227, 227);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    case COLOR_HOTLIGHT: return RGB(0, 102, 204);
    case COLOR_GRADIENTACTIVECAPTION: return RGB(166, 202, 240);
    case COLOR_GRADIENTINACTIVECAPTION: return RGB(192, 192, 192);
    case COLOR_MENUHILIGHT: return RGB(0, 120, 215);
    case COLOR_MENUBAR: return RGB(240, 240, 240);
    default: return 0;
  }
}

namespace {

// GetStockObject and GetSysColorBrush repeat these two sizes as the literals 20 and 31, so a
// change here has to be made there too or their range checks no longer match the arrays.
constexpr int kStockCount = 20;
constexpr int kSysColours = 31;

// Slots that stock() does not assign stay null, and GetStockObject returns that null as it is.
struct Stock {
  HGDIOBJ objects[kStockCount] = {};
  HBRUSH sysBrushes[kSysColours] = {};
};

// Returns the brush unregistered, so stock() can still set dcBrush or sysColourIndex before anyone
// can reach it through a handle. The mask drops the top byte of the COLORREF and keeps the three
// colour channels.
std::shared_ptr<BrushObj> MakeSolid(COLORREF c) {
  auto b = std::make_shared<BrushObj>();
  b->style = BS_SOLID;
  b->colour = c & 0xFFFFFF;
  return b;
}

// The flag is set before the handle exists, so there is no moment at which Unregister would accept
// a stock object.
HGDIOBJ RegisterStock(std::shared_ptr<Object> o) {
  o->stock = true;
  return Register(std::move(o));
}

// Height follows the GDI convention: a negative value is the character height, a positive one the
// cell height. So -12 comes from 9 * 96 / 72, while the 16 of SYSTEM_FONT includes internal
// leading.
LOGFONT StockLogFont(int which) {
  LOGFONT lf{};
  lf.lfHeight = -12;  // 9 points at 96 dots per inch
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  const char* face = "Liberation Sans";
  if (which == OEM_FIXED_FONT || which == ANSI_FIXED_FONT || which == SYSTEM_FIXED_FONT) {
    face = "Liberation Mono";
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  } else if (which == SYSTEM_FONT) {
    lf.lfHeight = 16;
    lf.lfWeight = FW_BOLD;
  }
  // Copies at most LF_FACESIZE - 1 characters; the last one stays 0 from the zeroed structure, so
  // the name is terminated.
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

// Built once, on first use; the language makes other threads wait for the initialiser to finish.
// The initialiser must not reach stock() again, for example through GetStockObject, because
// re-entering a static's initialisation is undefined. Like the table, the result is never freed.
Stock& stock() {
  static Stock* s = [] {
    auto* st = new Stock;
    st->objects[WHITE_BRUSH] = RegisterStock(MakeSolid(RGB(255, 255, 255)));
    st->objects[LTGRAY_BRUSH] = RegisterStock(MakeSolid(RGB(192, 192, 192)));
    st->objects[GRAY_BRUSH] = RegisterStock(MakeSolid(RGB(128, 128, 128)));
    st->objects[DKGRAY_BRUSH] = RegisterStock(MakeSolid(RGB(64, 64, 64)));
    st->objects[BLACK_BRUSH] = RegisterStock(MakeSolid(RGB(0, 0, 0)));
    auto nb = std::make_shared<BrushObj>();
    nb->style = BS_NULL;
    st->objects[NULL_BRUSH] = RegisterStock(nb);
    auto pen = [](int style, COLORREF c) {
      auto p = std::make_shared<PenObj>();
      p->style = style;
      p->colour = c;
      return p;
    };
    st->objects[WHITE_PEN] = RegisterStock(pen(PS_SOLID, RGB(255, 255, 255)));
    st->objects[BLACK_PEN] = RegisterStock(pen(PS_SOLID, 0));
    st->objects[NULL_PEN] = RegisterStock(pen(PS_NULL, 0));
    for (int f : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                  SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT}) {
      auto fo = std::make_shared<FontObj>();
      fo->lf = StockLogFont(f);
      st->objects[f] = RegisterStock(fo);
    }
    auto pal = std::make_shared<PaletteObj>();
    const BYTE base[][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},     {128, 128, 0}, {0, 0, 128},
                            {128, 0, 128},   {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},
                            {0, 255, 0},     {255, 255, 0}, {0, 0, 255},     {255, 0, 255}, {0, 255, 255},
                            {255, 255, 255}};
    for (auto& c : base) pal->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
    st->objects[DEFAULT_PALETTE] = RegisterStock(pal);
    // The white given here only shows in GetObject. With dcBrush set, BrushPixel takes the colour
    // from the drawing DC, so one shared brush can paint differently in each DC. The DC pen below
    // works the same way through PenPixel.
    auto dcb = MakeSolid(RGB(255, 255, 255));
    dcb->dcBrush = true;
    st->objects[DC_BRUSH] = RegisterStock(dcb);
    auto dcp = pen(PS_SOLID, 0);
    dcp->dcPen = true;
    st->objects[DC_PEN] = RegisterStock(dcp);
    for (int i = 0; i < kSysColours; ++i) {
      auto b = MakeSolid(SysColour(i));
      b->sysColourIndex = i;
      st->sysBrushes[i] = static_cast<HBRUSH>(RegisterStock(b));
    }
    return st;
  }();
  return *s;
}

// 8x8 hatch patterns, one byte per row, bit 7 = leftmost pixel.
const std::uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

}  // namespace

bool BrushIsNull(const BrushObj* brush) { return !brush || brush->style == BS_NULL; }

// The order of the tests matters: the DC brush also has style BS_SOLID, so dcBrush must be checked
// first or its stored white would be used. The caller rules out null brushes with BrushIsNull, as
// BS_NULL has no case of its own here.
std::uint32_t BrushPixel(const DCObj& dc, const BrushObj& b, int x, int y) {
  if (b.dcBrush) return PixelFromColour(dc.s.dcBrushColour);
  if (b.style == BS_SOLID) return PixelFromColour(b.colour);
  // Without a pattern the modulo below would divide by zero, so the plain colour stands in.
  if (b.patW <= 0 || b.patH <= 0) return PixelFromColour(b.colour);
  // Tiles the pattern from the brush origin. The % operator keeps the sign of the dividend, so
  // positions left of or above the origin need folding back: with origin 0 and width 8, x = -3
  // gives -3, then 5, the column that x = 5 also uses.
  int px = (x - dc.s.brushOrg.x) % b.patW, py = (y - dc.s.brushOrg.y) % b.patH;
  if (px < 0) px += b.patW;
  if (py < 0) py += b.patH;
  std::uint32_t p = b.pattern[py * b.patW + px];
  if (b.style == BS_HATCHED) {
    // Hatch lines in the brush colour; the gaps in the background colour (opaque mode) or left alone.
    return p ? PixelFromColour(b.colour) : PixelFromColour(dc.s.bkColour);
  }
  // Colours are chosen at draw time, so changing the DC's text or background colour recolours the
  // brush. The mask ignores the top byte, leaving only black or non-black to decide.
  if (b.monoPattern) return (p & 0xFFFFFF) ? PixelFromColour(dc.s.bkColour) : PixelFromColour(dc.s.textColour);
  return p;
}

// Style is not looked at: a PS_NULL pen still yields its colour, so whether to draw at all is for
// the caller to decide. With no pen selected the result is black.
std::uint32_t PenPixel(const DCObj& dc) {
  if (!dc.s.pen) return 0;
  return PixelFromColour(dc.s.pen->dcPen ? dc.s.dcPenColour : dc.s.pen->colour);
}

}  // namespace plat::gdi

using namespace plat::gdi;

// Repeated calls return the same shared handle. An index outside the range is turned away before
// stock() is touched, so it does not trigger the build.
HGDIOBJ GetStockObject(int object) {
  if (object < 0 || object >= 20) return nullptr;
  return stock().objects[object];
}

DWORD GetSysColor(int index) { return SysColour(index); }

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= 31) return nullptr;
  return stock().sysBrushes[index];
}

// Reduces its input to what the drawing code can hold: style bits outside the mask are dropped,
// styles beyond PS_INSIDEFRAME become solid, and a negative width becomes 0.
HPEN CreatePen(int style, int width, COLORREF colour) {
  auto p = std::make_shared<PenObj>();
  p->style = style & PS_STYLE_MASK;
  if (p->style > PS_INSIDEFRAME) p->style = PS_SOLID;
  p->width = std::max(0, width);
  p->colour = colour & 0xFFFFFF;
  return static_cast<HPEN>(Register(p));
}
HPEN CreatePenIndirect(const LOGPEN* pen) {
  return pen ? CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}
// The style word also carries pen type, end cap and join bits; the mask keeps just the line style.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD, const DWORD*) {
  if (!brush) return nullptr;
  return CreatePen(int(style & PS_STYLE_MASK), int(width), brush->lbStyle == BS_NULL ? 0 : brush->lbColor);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  auto b = std::make_shared<BrushObj>();
  b->colour = colour & 0xFFFFFF;
  return static_cast<HBRUSH>(Register(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
  // This range check is also what keeps hatch a valid row index into kHatches below.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto b = std::make_shared<BrushObj>();
  b->style = BS_HATCHED;
  b->colour = colour & 0xFFFFFF;
  b->hatch = hatch;
  b->patW = b->patH = 8;
  b->pattern.resize(64);
  // Stores 1 for a line and 0 for a gap rather than colours; BrushPixel picks those when drawing.
  // Column x reads bit 7 - x, so x = 0 shifts by 7 to fetch the leftmost pixel and x = 7 does not
  // shift.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) b->pattern[y * 8 + x] = (kHatches[hatch][y] >> (7 - x)) & 1;
  return static_cast<HBRUSH>(Register(b));
}

// The pixels are copied, so the bitmap can be changed or deleted afterwards without affecting the
// brush.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto bm = Get<BitmapObj>(bitmap, Kind::Bitmap);
  if (!bm) return nullptr;
  auto b = std::make_shared<BrushObj>();
  b->style = BS_PATTERN;
  b->patW = bm->width;
  b->patH = bm->height;
  b->monoPattern = bm->bpp == 1;
  Surface v = bm->View();
  b->pattern.resize(size_t(bm->width) * bm->height);
  // Copied row by row because the view's pitch may be negative for bottom-up storage; the pattern
  // itself ends up packed, top row first, as BrushPixel indexes it.
  for (int y = 0; y < bm->height; ++y)
    std::memcpy(&b->pattern[size_t(y) * bm->width], v.Row(y), size_t(bm->width) * 4);
  return static_cast<HBRUSH>(Register(b));
}

// lbHatch has two meanings: a hatch index for BS_HATCHED, a bitmap handle for BS_PATTERN. BS_NULL
// hands out the shared stock brush instead of a new one, which callers may still pass to
// DeleteObject.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(int(brush->lbHatch), brush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default: return nullptr;
  }
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) return nullptr;
  auto f = std::make_shared<FontObj>();
  f->lf = *font;
  // The caller's name may fill the whole array, so a terminator is forced to stop later string
  // reads inside it.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(Register(f));
}
HFONT CreateFontIndirectA(const LOGFONT* font) { return CreateFontIndirect(font); }

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR face) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = BYTE(italic);
  lf.lfUnderline = BYTE(underline);
  lf.lfStrikeOut = BYTE(strikeOut);
  lf.lfCharSet = BYTE(charSet);
  lf.lfOutPrecision = BYTE(outPrecision);
  lf.lfClipPrecision = BYTE(clipPrecision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitchAndFamily);
  // A null face leaves the name empty; a longer one is cut to fit.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face) {
  return CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                    outPrecision, clipPrecision, quality, pitchAndFamily, face);
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette) return nullptr;
  auto p = std::make_shared<PaletteObj>();
  // palPalEntry is a trailing array of variable length, so palNumEntries must match what the
  // caller really allocated.
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return static_cast<HPALETTE>(Register(p));
}

// A null out asks for the total count. Otherwise the copy stops at whichever ends first: on the
// 16-entry default palette, start 14 with count 5 copies two entries and returns 2. A start past
// the end returns 0.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
  auto p = Get<PaletteObj>(palette, Kind::Palette);
  if (!p) return 0;
  if (!out) return UINT(p->entries.size());
  UINT n = 0;
  for (UINT i = start; i < p->entries.size() && n < count; ++i, ++n) out[n] = p->entries[i];
  return n;
}

// DCs and icons are refused and keep their handles. An object still selected into a DC can be
// deleted, because the DC's state holds its own reference; just the handle stops working, and a
// second call returns FALSE.
BOOL DeleteObject(HGDIOBJ object) {
  auto o = Lookup(object);
  if (!o || o->kind == Kind::DC || o->kind == Kind::Icon) return FALSE;
  if (o->stock) return TRUE;  // stock objects are never deleted
  return Unregister(object);
}

DWORD GetObjectType(HGDIOBJ object) {
  auto o = Lookup(object);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Palette: return OBJ_PAL;
    case Kind::DC: return std::static_pointer_cast<DCObj>(o)->dcKind == DCKind::Memory ? OBJ_MEMDC : OBJ_DC;
    case Kind::Icon: return 0;
  }
  return 0;
}

// A null out asks for the size needed. Pens, brushes and bitmaps are copied whole or not at all,
// giving 0 when the buffer is too small, whereas fonts allow a partial copy.
int GetObject(HGDIOBJ object, int size, LPVOID out) {
  auto o = Lookup(object);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::Bitmap: {
      auto b = std::static_pointer_cast<BitmapObj>(o);
      BITMAP bm{};
      bm.bmWidth = b->width;
      bm.bmHeight = b->height;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = WORD(b->bpp);
      // One-bit rows are reported padded to 16 bits, although the pixels are kept as 32-bit
      // values: width 17 gives (32 / 16) * 2 = 4 bytes.
      bm.bmWidthBytes = b->bpp == 1 ? ((b->width + 15) / 16) * 2 : b->width * 4;
      bm.bmBits = b->dib ? static_cast<void*>(b->storage) : nullptr;
      if (!out) return b->dib ? int(sizeof(DIBSECTION)) : int(sizeof(BITMAP));
      // A DIB section queried with a buffer too small for DIBSECTION falls through and is
      // described by the plain BITMAP part.
      if (b->dib && size >= int(sizeof(DIBSECTION))) {
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih = b->dibHeader;
        std::memcpy(out, &ds, sizeof ds);
        return sizeof(DIBSECTION);
      }
      if (size < int(sizeof(BITMAP))) return 0;
      std::memcpy(out, &bm, sizeof bm);
      return sizeof(BITMAP);
    }
    case Kind::Pen: {
      auto p = std::static_pointer_cast<PenObj>(o);
      if (!out) return sizeof(LOGPEN);
      if (size < int(sizeof(LOGPEN))) return 0;
      // The width travels in x alone. For the DC pen this is the stored colour, not the one set in
      // a DC.
      LOGPEN lp{UINT(p->style), POINT{p->width, 0}, p->colour};
      std::memcpy(out, &lp, sizeof lp);
      return sizeof(LOGPEN);
    }
    case Kind::Brush: {
      auto b = std::static_pointer_cast<BrushObj>(o);
      if (!out) return sizeof(LOGBRUSH);
      if (size < int(sizeof(LOGBRUSH))) return 0;
      LOGBRUSH lb{UINT(b->style), b->colour, ULONG_PTR(b->hatch)};
      std::memcpy(out, &lb, sizeof lb);
      return sizeof(LOGBRUSH);
    }
    case Kind::Font: {
      auto f = std::static_pointer_cast<FontObj>(o);
      if (!out) return sizeof(LOGFONT);
      int n = std::min<int>(size, sizeof(LOGFONT));
      // Also stops a negative size, which would turn into a huge length in the size_t cast.
      if (n <= 0) return 0;
      std::memcpy(out, &f->lf, size_t(n));
      return n;
    }
    case Kind::Palette: {
      auto p = std::static_pointer_cast<PaletteObj>(o);
      if (!out || size < 2) return 2;
      WORD n = WORD(p->entries.size());
      std::memcpy(out, &n, 2);
      return 2;
    }
    default: return 0;
  }
}
int GetObjectA(HGDIOBJ object, int size, LPVOID out) { return GetObject(object, size, out); }

// Returns -1 for a zero denominator or a result outside int, which a caller cannot tell from a
// true -1. The product is formed in 64 bits, where even INT32_MIN squared, 2^62, fits. Half the
// divisor is added to the magnitude and the sign put back afterwards: 7 * 3 / 2 gives (21 + 1) / 2
// = 11, and -7 * 3 / 2 gives -11.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  long long v = (long long)number * numerator;
  long long d = denominator;
  // Rounds half away from zero.
  long long q = (v >= 0) == (d >= 0) ? (std::llabs(v) + std::llabs(d) / 2) / std::llabs(d)
                                     : -((std::llabs(v) + std::llabs(d) / 2) / std::llabs(d));
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return int(q);
}
