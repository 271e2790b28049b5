// Fonts and text through FreeType and fontconfig.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_GLYPH_H

#include "gdi_internal.h"
#include "plat/text.h"

namespace plat::gdi {

namespace {

// Face names the client asks for, mapped to fonts installed with the system.
const char* AliasFace(const std::string& face) {
  // Keys must be in lower case, since the lookup folds the requested name first. A name without an
  // entry gives null, and the callers then use the name as it is.
  static const std::map<std::string, const char*> aliases = {
      {"arial", "Liberation Sans"},
      {"\xea\xb5\xb4\xeb\xa6\xbc", "NanumGothic"},              // 굴림
      {"\xeb\x8f\x8b\xec\x9d\x8c", "NanumGothic"},              // 돋음
      {"\xeb\x8f\x8b\xec\x9b\x80", "NanumGothic"},              // 돋움
      {"\xea\xb5\xb4\xeb\xa6\xbc\xec\xb2\xb4", "NanumGothicCoding"},  // 굴림체
      {"\xeb\x8f\x8b\xec\x9b\x80\xec\xb2\xb4", "NanumGothicCoding"},  // 돋움체
      {"gulim", "NanumGothic"},
      {"dotum", "NanumGothic"},
      {"gulimche", "NanumGothicCoding"},
      {"dotumche", "NanumGothicCoding"},
      {"", "Liberation Sans"},
      {"system", "Liberation Sans"},
  };
  std::string key = face;
  // Folds ASCII letters alone, so the bytes of a Korean name in UTF-8, all above 0x7F, pass
  // through unchanged.
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  auto it = aliases.find(key);
  return it == aliases.end() ? nullptr : it->second;
}

// The two style flags describe the file that was found, not the style asked for. InstanceFor
// compares the two to decide what has to be imitated.
struct FaceFile {
  std::string path;
  int index = 0;
  bool bold = false;    // the file itself is bold
  bool italic = false;  // the file itself is slanted
};

// Asks fontconfig for the closest installed font, which may belong to another family than the one
// named. The path stays empty when the configuration cannot be loaded or nothing matches.
FaceFile MatchFace(const std::string& family, int weight, bool italic) {
  FaceFile out;
  // Loaded at the first call and kept for the life of the process, so fonts installed later are
  // not seen through it.
  static FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return out;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // The weight asked for (100 thin .. 900 black, 0 the default) picks the
  // family's nearest face: semi-bold, bold, extra-bold and black faces where
  // the family has them.
  FcPatternAddInteger(pat, FC_WEIGHT, weight > 0 ? FcWeightFromOpenType(std::clamp(weight, 1, 1000)) : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  // Both substitutions have to run before FcFontMatch: they add the configured replacements and
  // fill in the properties left open.
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pat, &result);
  if (match) {
    FcChar8* file = nullptr;
    int index = 0, w = 0, slant = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) out.path = reinterpret_cast<char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
    // The limit matches the 600 from which InstanceFor wants bold, so a semi-bold file is not
    // thickened a second time.
    if (FcPatternGetInteger(match, FC_WEIGHT, 0, &w) == FcResultMatch) out.bold = w >= FC_WEIGHT_DEMIBOLD;
    if (FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch) out.italic = slant != FC_SLANT_ROMAN;
    // The file name belongs to the pattern, so it must be copied into out before the pattern is
    // destroyed.
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return out;
}

// One drawn glyph. left and top place the bitmap relative to the pen on the baseline, with top
// counted upwards, and coverage holds one byte per pixel, row by row without padding. A space has
// an advance but no pixels.
struct GlyphBitmap {
  int advanceX = 0;  // pixels along the text direction
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> coverage;
};

// A font at one scale, with its metrics in device pixels and the glyphs drawn so far. The two
// faces belong to the engine and are shared with other instances, so their current size and
// transform cannot be relied on between calls.
struct Instance {
  FT_Face face = nullptr;
  FT_Face fallback = nullptr;
  bool emboldenMain = false, slantMain = false;
  bool emboldenFallback = false, slantFallback = false;
  int em = 12;
  int xEm = 0;  // horizontal em when the font asks for a character width
  int ascent = 0, descent = 0, internalLeading = 0, aveWidth = 0, maxWidth = 0;
  int underlinePos = 0, underlineThickness = 1, strikePos = 0;
  double angle = 0;  // radians, counter-clockwise
  LOGFONT lf{};
  std::string faceName;
  std::unordered_map<std::uint64_t, GlyphBitmap> glyphs;
};

// The mutex guards the caches and the FreeType state. The helpers that use them take no lock, so
// each entry point must hold it for as long as it works with an Instance.
struct Engine {
  std::mutex mutex;
  FT_Library lib = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> faces;
  std::map<std::string, std::unique_ptr<Instance>> instances;

  Engine() { FT_Init_FreeType(&lib); }

  FT_Face Open(const FaceFile& f) {
    if (f.path.empty() || !lib) return nullptr;
    auto key = std::make_pair(f.path, f.index);
    auto it = faces.find(key);
    if (it != faces.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, f.path.c_str(), f.index, &face) != 0) face = nullptr;
    // A failure is stored as null too, so a file that cannot be opened is not tried again for
    // every font.
    faces[key] = face;
    return face;
  }
};

Engine& engine() {
  // The object is never deleted, so text calls made while static objects are being destroyed still
  // find it alive.
  static Engine* e = new Engine;
  return *e;
}

std::string FamilyFor(const char* faceName) {
  // The name field need not end in a zero when it is full, hence the bounded length.
  std::string name(faceName, strnlen(faceName, LF_FACESIZE));
  const char* alias = AliasFace(name);
  return alias ? alias : name;
}

// xEm 0: the same as em (no horizontal stretch).
void SetSize(FT_Face face, int em, int xEm) {
  FT_Set_Pixel_Sizes(face, FT_UInt(std::max(0, xEm)), FT_UInt(std::max(1, em)));
}

// The em size in pixels for a font height (negative: character height; positive: cell height).
int EmFor(FT_Face face, LONG height, double scale) {
  double h = std::fabs(height * scale);
  // Height 0 asks for the default size, which is 12 pixels whatever the scale.
  if (height == 0) return 12;
  if (height < 0 || !face) return std::max(1, int(std::lround(h)));
  double cell = double(face->ascender - face->descender);
  if (cell <= 0) return std::max(1, int(std::lround(h)));
  // A cell height includes the space above and below the em. With ascender 1900, descender -500
  // and 2048 units per em, a height of 24 gives 24 * 2048 / 2400 = 20.48, so an em of 20; a height
  // of -24 gives 24.
  return std::max(1, int(std::lround(h * face->units_per_EM / cell)));
}

// Returns the cached instance for this font and scale, or builds one. The pointer belongs to the
// cache, which is emptied when full, so it must not be kept past the lock or across another call
// of this function.
Instance* InstanceFor(const LOGFONT& lf, double scale) {
  Engine& e = engine();
  // The raw bytes of the font description and the scale form the key, so every difference in them,
  // even in the underline flag, gets an instance of its own.
  std::string key(reinterpret_cast<const char*>(&lf), sizeof lf);
  key.append(reinterpret_cast<const char*>(&scale), sizeof scale);
  auto it = e.instances.find(key);
  if (it != e.instances.end()) return it->second.get();
  // Bounded caches: fonts at many zoom levels start afresh instead of growing.
  if (e.instances.size() >= 256) e.instances.clear();
  auto inst = std::make_unique<Instance>();
  inst->lf = lf;
  std::string family = FamilyFor(lf.lfFaceName);
  bool wantBold = lf.lfWeight >= 600, wantItalic = lf.lfItalic != 0;
  FaceFile main = MatchFace(family, lf.lfWeight, wantItalic);
  // The fallback supplies characters that the main face lacks, and is the main face itself when
  // that cannot be opened. It is requested upright, so italic text always slants it artificially.
  FaceFile fb = MatchFace("NanumGothic", lf.lfWeight, false);
  inst->face = e.Open(main);
  inst->fallback = e.Open(fb);
  if (!inst->face) inst->face = inst->fallback;
  inst->emboldenMain = wantBold && !main.bold;
  inst->slantMain = wantItalic && !main.italic;
  inst->emboldenFallback = wantBold && !fb.bold;
  inst->slantFallback = wantItalic;
  inst->faceName = family;
  // lfEscapement counts tenths of a degree: 900 is a quarter turn and makes the text run upwards.
  inst->angle = lf.lfEscapement / 10.0 * M_PI / 180.0;
  if (FT_Face f = inst->face) {
    inst->em = EmFor(f, lf.lfHeight, scale);
    SetSize(f, inst->em, 0);
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    // Pixels per font unit. At an em of 20 with 2048 units, an average width of 1024 units becomes
    // 10 pixels.
    double px = double(inst->em) / f->units_per_EM;
    inst->aveWidth = os2 && os2->xAvgCharWidth > 0 ? int(std::lround(os2->xAvgCharWidth * px)) : inst->em / 2;
    if (lf.lfWidth > 0 && inst->aveWidth > 0) {
      // A width asks for that average character width: stretch the em horizontally.
      inst->xEm = std::max(1, int(std::lround(double(inst->em) * std::fabs(lf.lfWidth * scale) / inst->aveWidth)));
      SetSize(f, inst->em, inst->xEm);
      inst->aveWidth = std::max(1, int(std::lround(std::fabs(lf.lfWidth * scale))));
    }
    // FreeType gives these in 1/64 pixel, and adding 63 rounds up so that no part of a glyph is
    // cut off: 784 is 12.25 pixels and becomes 13. The descender is negative below the baseline,
    // hence the sign change.
    inst->ascent = int((f->size->metrics.ascender + 63) >> 6);
    inst->descent = int((-f->size->metrics.descender + 63) >> 6);
    inst->maxWidth = int((f->size->metrics.max_advance + 63) >> 6);
    // The font counts upwards from the baseline while RenderLine wants an offset downwards. At
    // least 1 keeps the line off the baseline itself, and the thickness is kept at 1 or more so
    // that it stays visible.
    inst->underlinePos = std::max(1, int(std::lround(-f->underline_position * px)));
    inst->underlineThickness = std::max(1, int(std::lround(f->underline_thickness * px)));
    inst->strikePos = os2 && os2->yStrikeoutPosition > 0 ? int(std::lround(os2->yStrikeoutPosition * px))
                                                        : inst->ascent / 3;
  } else {
    // No face could be opened. These fixed metrics still give lines a height, so layout goes on
    // although no glyphs are drawn.
    inst->em = 12;
    inst->ascent = 10;
    inst->descent = 3;
    inst->aveWidth = 6;
    inst->maxWidth = 12;
  }
  // The part of the cell that exceeds the em: ascent 19 and descent 5 with an em of 20 leave 4.
  inst->internalLeading = std::max(0, inst->ascent + inst->descent - inst->em);
  Instance* raw = inst.get();
  e.instances.emplace(std::move(key), std::move(inst));
  return raw;
}

// Draws a glyph on first use and keeps it. A failure is kept as well, as an empty glyph with no
// advance. The reference holds until the cache is emptied, which a later call can do, so finish
// with one glyph before asking for the next.
const GlyphBitmap& Glyph(Instance& in, char32_t ch) {
  auto it = in.glyphs.find(ch);
  if (it != in.glyphs.end()) return it->second;
  if (in.glyphs.size() >= 8192) in.glyphs.clear();
  GlyphBitmap g;
  FT_Face face = in.face;
  FT_UInt index = face ? FT_Get_Char_Index(face, ch) : 0;
  bool embolden = in.emboldenMain, slant = in.slantMain;
  // Index 0 means that the face lacks the character. When the fallback lacks it too, the main face
  // stays chosen and draws its own missing-glyph shape.
  if (!index && in.fallback && in.fallback != face) {
    FT_UInt fi = FT_Get_Char_Index(in.fallback, ch);
    if (fi) face = in.fallback, index = fi, embolden = in.emboldenFallback, slant = in.slantFallback;
  }
  if (face) {
    // The face is shared between instances and may have been left at another size, so the size is
    // set again before every load.
    SetSize(face, in.em, in.xEm);
    FT_Matrix m{0x10000, 0, 0, 0x10000};
    if (slant) m.xy = 0x3800;  // about 12 degrees
    if (in.angle != 0) {
      double c = std::cos(in.angle), s = std::sin(in.angle);
      FT_Matrix r{FT_Fixed(c * 0x10000), FT_Fixed(-s * 0x10000), FT_Fixed(s * 0x10000), FT_Fixed(c * 0x10000)};
      // The product is stored in m and applies the slant first, then the rotation. The other way
      // round, the slant would follow the screen instead of the turned baseline.
      FT_Matrix_Multiply(&r, &m);
    }
    FT_Set_Transform(face, &m, nullptr);
    FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;
    if (in.lf.lfQuality == NONANTIALIASED_QUALITY) flags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO;
    if (FT_Load_Glyph(face, index, flags) == 0) {
      FT_GlyphSlot slot = face->glyph;
      if (embolden) FT_GlyphSlot_Embolden(slot);
      bool mono = in.lf.lfQuality == NONANTIALIASED_QUALITY;
      if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& b = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(b.width);
        g.height = int(b.rows);
        g.coverage.resize(size_t(g.width) * g.height);
        for (int y = 0; y < g.height; ++y) {
          // Rows in the FreeType bitmap are pitch bytes apart, which can differ from the width;
          // coverage is packed tightly.
          const unsigned char* row = b.buffer + std::ptrdiff_t(y) * b.pitch;
          // A mono bitmap holds eight pixels per byte with the leftmost in the highest bit: pixel
          // 10 is bit 5 of byte 1. It is widened to 0 or 255 so that drawing handles both kinds
          // alike.
          for (int x = 0; x < g.width; ++x)
            g.coverage[size_t(y) * g.width + x] =
                b.pixel_mode == FT_PIXEL_MODE_MONO ? (((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0) : row[x];
        }
      }
      // The advance along the text direction (the slot's vector is turned with the text).
      g.advanceX = in.angle == 0 ? int((slot->advance.x + 32) >> 6)
                                 : int(std::lround(std::hypot(double(slot->advance.x), double(slot->advance.y)) / 64.0));
    }
    // Other instances use the same face, so the slant and rotation must not stay behind on it.
    FT_Set_Transform(face, nullptr, nullptr);
  }
  return in.glyphs.emplace(ch, std::move(g)).first->second;
}

// Turns UTF-8 into code points. A malformed byte yields U+FFFD and decoding resumes at the very
// next byte, so a stray lead byte does not swallow the text after it; a lone E2 82 at the end
// gives two replacements.
std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The leading bits tell the length, and 0 marks a byte that cannot start a character. EA B5 B4
    // has length 3 and yields A, 35 and 34 in hex, which join to U+AD74.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + size_t(n) > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    bool bad = false;
    for (int k = 1; k < n; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) bad = true;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (bad) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(n);
  }
  return out;
}

// Outside MM_TEXT the font height is in logical units, so the vertical scale turns it into pixels.
// The sign is dropped, as an axis that points upwards must not change the size.
double FontScale(const DCObj& dc) { return dc.s.mapMode == MM_TEXT ? 1.0 : std::fabs(dc.ScaleY()); }

Instance* CurrentInstance(const DCObj& dc) {
  // Without a selected font a zeroed description is used, whose height 0 leads to the default em.
  LOGFONT lf = dc.s.font ? dc.s.font->lf : LOGFONT{};
  return InstanceFor(lf, FontScale(dc));
}

// Advance of a whole line in device pixels; tabs expand to `tabStop` when nonzero.
// The pen position after `ch` drawn at x.
int StepAdvance(Instance& in, int x, char32_t ch, int charExtra, int tabStop) {
  // A tab moves to the next multiple of the stop, and always forward: with stops every 48 pixels,
  // 50 goes to 96 and so does 48. With tabStop 0 it is handled like any other character.
  if (ch == '\t' && tabStop > 0) return (x / tabStop + 1) * tabStop;
  if (ch == '\r' || ch == '\n') return x;
  return x + Glyph(in, ch).advanceX + charExtra;
}

// Measures with the same steps that RenderLine draws with. The two must stay in agreement, or
// alignment, backgrounds and wrapping would no longer fit the drawn text.
int LineAdvance(Instance& in, const std::u32string& text, int charExtra, int tabStop) {
  int x = 0;
  for (char32_t ch : text) x = StepAdvance(in, x, ch, charExtra, tabStop);
  return x;
}

// Draws glyphs starting at the baseline origin (ox, oy) in device pixels.
void RenderLine(DCObj& dc, const Clip& clip, Instance& in, const std::u32string& text, double ox, double oy,
                int tabStop, int underlineIndex) {
  Surface t = dc.Target();
  if (!t.Valid()) return;
  std::uint32_t colour = PixelFromColour(dc.s.textColour);
  double c = std::cos(in.angle), s = std::sin(in.angle);
  double pen = 0;
  // Pixel range of the underlined prefix character, with -1 meaning none. The caller gives its
  // index in text, or -1.
  int ux0 = -1, ux1 = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    if (ch == '\t' && tabStop > 0) {
      pen = (int(pen) / tabStop + 1) * tabStop;
      continue;
    }
    if (ch == '\r' || ch == '\n') continue;
    const GlyphBitmap& g = Glyph(in, ch);
    // The pen moves along the turned baseline. Device y grows downwards while the angle runs
    // counter-clockwise, so the sine is subtracted, and so is top, which counts upwards.
    int gx = int(std::lround(ox + pen * c)) + g.left;
    int gy = int(std::lround(oy - pen * s)) - g.top;
    for (int y = 0; y < g.height; ++y) {
      const std::uint8_t* cov = &g.coverage[size_t(y) * g.width];
      clip.Span(gy + y, gx, gx + g.width, [&](int a, int e) {
        std::uint32_t* row = t.Row(gy + y);
        for (int x = a; x < e; ++x) {
          // The callback's range may begin right of gx, so the coverage is indexed by the distance
          // from the glyph's own left edge.
          unsigned v = cov[x - gx];
          if (!v) continue;
          if (t.mono) {
            // A mono surface cannot blend, so a pixel is set from half coverage upwards and
            // otherwise left alone.
            if (v >= 128) row[x] = MonoPixel(colour);
          } else {
            row[x] = BlendCoverage(row[x], colour, v);
          }
        }
      });
    }
    if (int(i) == underlineIndex) ux0 = int(pen), ux1 = int(pen) + g.advanceX;
    pen += g.advanceX + dc.s.charExtra;
  }
  // Fills a horizontal bar relative to the baseline origin; a positive offset lies below the
  // baseline. That is why strikePos is passed negated.
  auto bar = [&](int x0, int x1, int yOff, int thick) {
    if (in.angle != 0) return;  // lines under rotated text are left out
    int y0 = int(std::lround(oy)) + yOff;
    for (int y = y0; y < y0 + thick; ++y)
      clip.Span(y, int(std::lround(ox)) + x0, int(std::lround(ox)) + x1, [&](int a, int e) {
        std::uint32_t* row = t.Row(y);
        for (int x = a; x < e; ++x) row[x] = t.mono ? MonoPixel(colour) : colour;
      });
  };
  if (in.lf.lfUnderline) bar(0, int(pen), in.underlinePos, in.underlineThickness);
  if (in.lf.lfStrikeOut) bar(0, int(pen), -in.strikePos, in.underlineThickness);
  if (ux0 >= 0) bar(ux0, ux1, in.underlinePos, in.underlineThickness);
}

}  // namespace

// Takes the engine lock, which is not recursive, so code that already holds it must call
// LineAdvance instead.
SIZE MeasureText(const DCObj& dc, const std::string& utf8) {
  std::lock_guard<std::mutex> lock(engine().mutex);
  Instance* in = CurrentInstance(dc);
  int w = LineAdvance(*in, Decode(utf8), dc.s.charExtra, 0);
  return SIZE{w, in->ascent + in->descent};
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

// Device -> logical length.
int LogicalW(const DCObj& dc, int w) { return dc.s.mapMode == MM_TEXT ? w : int(std::lround(w / std::fabs(dc.ScaleX()))); }
// Turns a device height back into logical units. The sign of the scale is dropped so that a length
// stays positive even when the axis is flipped.
int LogicalH(const DCObj& dc, int h) { return dc.s.mapMode == MM_TEXT ? h : int(std::lround(h / std::fabs(dc.ScaleY()))); }

// Draws one line at the logical reference point with the DC's alignment;
// `rect` (device, optional) fills the opaque box and clips.
bool TextLine(DCObj& dc, int x, int y, UINT options, const RECT* rect, const std::string& utf8) {
  std::lock_guard<std::mutex> lock(engine().mutex);
  Instance* in = CurrentInstance(dc);
  std::u32string text = Decode(utf8);
  int width = LineAdvance(*in, text, dc.s.charExtra, 0);
  UINT align = dc.s.textAlign;
  // With TA_UPDATECP the text starts at the DC's current position and the x and y passed in are
  // ignored.
  POINT ref = (align & TA_UPDATECP) ? dc.ToDevice(dc.s.position.x, dc.s.position.y) : dc.ToDevice(x, y);
  double c = std::cos(in->angle), s = std::sin(in->angle);
  // Horizontal: shift along the text direction; vertical: along its normal.
  double along = 0, down = 0;
  // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE contains the TA_BOTTOM bit. The combined
  // values must be compared in full and first, or centred text would be taken for right-aligned.
  if ((align & TA_CENTER) == TA_CENTER) along = -width / 2.0;
  else if (align & TA_RIGHT) along = -width;
  if ((align & TA_BASELINE) == TA_BASELINE) down = 0;
  else if (align & TA_BOTTOM) down = -in->descent;
  else down = in->ascent;
  // Turns the two shifts by the text angle. At 90 degrees the cosine is 0 and the sine 1, so a
  // shift of one ascent down from the line's top becomes a shift to the right.
  double ox = ref.x + along * c + down * s, oy = ref.y - along * s + down * c;
  Clip clip(dc);
  Surface t = dc.Target();
  RECT drect{};
  if (rect) {
    POINT a = dc.ToDevice(rect->left, rect->top), b = dc.ToDevice(rect->right, rect->bottom);
    // The mapping can flip either axis, so the corners are sorted again in device space.
    drect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  auto fillBox = [&](const RECT& box) {
    std::uint32_t bk = PixelFromColour(dc.s.bkColour);
    if (t.mono) bk = MonoPixel(bk);
    clip.Rects(box, [&](const RECT& r) {
      for (int yy = r.top; yy < r.bottom; ++yy) std::fill(t.Row(yy) + r.left, t.Row(yy) + r.right, bk);
    });
  };
  if (t.Valid()) {
    // ETO_OPAQUE fills the given rectangle whatever the background mode is, and replaces the box
    // behind the text. The latter follows the text's own size and is left out when the text is
    // turned.
    if (rect && (options & ETO_OPAQUE)) fillBox(drect);
    else if (dc.s.bkMode == OPAQUE && in->angle == 0)
      fillBox(RECT{LONG(std::lround(ox)), LONG(std::lround(oy)) - in->ascent, LONG(std::lround(ox)) + width,
                   LONG(std::lround(oy)) + in->descent});
    if (rect && (options & ETO_CLIPPED)) {
      // Narrow the DC's clip to the rectangle for this line only.
      auto saved = dc.s.clip;
      dc.s.clip = saved ? Rgn::Combine(*saved, Rgn::FromRect(drect.left, drect.top, drect.right, drect.bottom), RGN_AND)
                        : Rgn::FromRect(drect.left, drect.top, drect.right, drect.bottom);
      // The clip has to be built while the DC holds the narrowed region, because the saved one is
      // put back before the line is drawn.
      Clip inner(dc);
      dc.s.clip = saved;
      RenderLine(dc, inner, *in, text, ox, oy, 0, -1);
    } else {
      RenderLine(dc, clip, *in, text, ox, oy, 0, -1);
    }
  }
  if (align & TA_UPDATECP) {
    // The current position moves by the line's width along its direction, so the next call carries
    // on where this one ended. It is stored in logical units, hence the conversion back.
    POINT end{LONG(std::lround(ref.x + width * c)), LONG(std::lround(ref.y - width * s))};
    dc.ToLogical(&end);
    dc.s.position = end;
  }
  return true;
}

}  // namespace

namespace plat {

// Follows the same alias and matching steps as text drawing, without opening the font. The path is
// empty if no font is found.
std::string ResolveFontFile(const std::string& face, int weight, bool italic) {
  std::lock_guard<std::mutex> lock(engine().mutex);
  const char* alias = AliasFace(face);
  return MatchFace(alias ? alias : face, weight, italic).path;
}

std::vector<std::string> InstalledFontFaces() {
  std::lock_guard<std::mutex> lock(engine().mutex);
  std::vector<std::string> faces;
  // Asks for scalable fonts, the same kind that MatchFace requests.
  FcPattern* pattern = FcPatternBuild(nullptr, FC_SCALABLE, FcTypeBool, FcTrue, nullptr);
  FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
  // Every result is tested on its own, so when one allocation fails the list is empty and the
  // others are still released.
  FcFontSet* set = pattern && fields ? FcFontList(nullptr, pattern, fields) : nullptr;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
      faces.emplace_back(reinterpret_cast<const char*>(family));
  }
  if (set) FcFontSetDestroy(set);
  if (fields) FcObjectSetDestroy(fields);
  if (pattern) FcPatternDestroy(pattern);
  // A family appears once per style file. Sorting brings equal names together, which unique needs
  // in order to remove the repeats.
  std::sort(faces.begin(), faces.end());
  faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
  return faces;
}

}  // namespace plat

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT*) {
  auto dc = GetDC(hdc);
  // Null text is accepted with length 0, so a call can fill its opaque rectangle without drawing
  // any characters.
  if (!dc || (!text && length)) return FALSE;
  std::string s = text ? std::string(text, length) : std::string();
  return TextLine(*dc, x, y, options, rect, s);
}
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx) {
  return ExtTextOut(dc, x, y, options, rect, text, length, dx);
}
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const INT* dx) {
  // The length counts UTF-16 units and differs from the UTF-8 length, so the converted string's
  // own size is passed on.
  std::string s = text ? plat::Utf16ToUtf8(std::u16string_view(text, length)) : std::string();
  return ExtTextOut(dc, x, y, options, rect, s.data(), UINT(s.size()), dx);
}
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length) {
  // A negative length would turn into a huge unsigned value in the call below.
  if (length < 0) return FALSE;
  return ExtTextOut(dc, x, y, 0, nullptr, text, UINT(length), nullptr);
}
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) { return TextOut(dc, x, y, text, length); }
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
  if (length < 0) return FALSE;
  return ExtTextOutW(dc, x, y, 0, nullptr, text, UINT(length), nullptr);
}

BOOL GetTextExtentPoint32(HDC hdc, LPCSTR text, int length, LPSIZE out) {
  auto dc = GetDC(hdc);
  // The length must be given here; unlike in DrawText, a negative one does not mean text that ends
  // in a zero.
  if (!dc || !out || length < 0 || (!text && length)) return FALSE;
  SIZE s = MeasureText(*dc, std::string(text ? text : "", size_t(length)));
  *out = SIZE{LogicalW(*dc, s.cx), LogicalH(*dc, s.cy)};
  return TRUE;
}
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE out) {
  return GetTextExtentPoint32(dc, text, length, out);
}
BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int length, LPSIZE out) {
  return GetTextExtentPoint32(dc, text, length, out);
}
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, LPSIZE out) {
  // Checked before the conversion, where a negative length would become an enormous size.
  if (length < 0) return FALSE;
  std::string s = text ? plat::Utf16ToUtf8(std::u16string_view(text, size_t(length))) : std::string();
  return GetTextExtentPoint32(dc, s.data(), int(s.size()), out);
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* out) {
  auto dc = GetDC(hdc);
  if (!dc || !out) return FALSE;
  std::lock_guard<std::mutex> lock(engine().mutex);
  Instance* in = CurrentInstance(*dc);
  TEXTMETRIC tm{};
  tm.tmAscent = LogicalH(*dc, in->ascent);
  tm.tmDescent = LogicalH(*dc, in->descent);
  // Added up from the converted parts, not converted on its own, so rounding cannot make the
  // height differ from ascent plus descent.
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = LogicalH(*dc, in->internalLeading);
  tm.tmExternalLeading = 0;
  tm.tmAveCharWidth = LogicalW(*dc, in->aveWidth);
  tm.tmMaxCharWidth = LogicalW(*dc, in->maxWidth);
  // A weight of 0 means that the default was requested, and it is reported as normal.
  tm.tmWeight = in->lf.lfWeight ? in->lf.lfWeight : FW_NORMAL;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = plat::kScreenDpi;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = '?';
  tm.tmBreakChar = ' ';
  tm.tmItalic = in->lf.lfItalic;
  tm.tmUnderlined = in->lf.lfUnderline;
  tm.tmStruckOut = in->lf.lfStrikeOut;
  tm.tmPitchAndFamily = in->lf.lfPitchAndFamily;
  tm.tmCharSet = in->lf.lfCharSet;
  *out = tm;
  return TRUE;
}
BOOL GetTextMetricsA(HDC dc, TEXTMETRIC* out) { return GetTextMetrics(dc, out); }

int GetTextFace(HDC hdc, int size, LPSTR out) {
  auto dc = GetDC(hdc);
  if (!dc) return 0;
  // Reports the name from the selected font, not the installed font that replaces it.
  const char* face = dc->s.font ? dc->s.font->lf.lfFaceName : "";
  int n = int(strnlen(face, LF_FACESIZE));
  // Without a buffer the result is the size needed, including the final zero. With one it is the
  // number of characters copied, without the zero: a 5-byte name gives 6 and then 5.
  if (!out) return n + 1;
  if (size <= 0) return 0;
  int k = std::min(n, size - 1);
  std::memcpy(out, face, size_t(k));
  out[k] = 0;
  return k;
}

// ------------------------------------------------------------------ DrawText

namespace {

struct Line {
  std::u32string text;
  int underline = -1;  // index of the character after an '&'
};

// Splits text into lines (unless single line) and strips '&' prefixes.
std::vector<Line> SplitLines(const std::u32string& text, UINT format) {
  // Starts with one line, so even empty text has the height of a line.
  std::vector<Line> lines(1);
  bool prefixes = !(format & DT_NOPREFIX);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    if (!(format & DT_SINGLELINE) && (ch == '\n' || ch == '\r')) {
      // A carriage return followed by a line feed is one break; either of them alone is one as
      // well.
      if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
      continue;
    }
    if ((format & DT_SINGLELINE) && (ch == '\n' || ch == '\r')) continue;
    if (prefixes && ch == '&') {
      // "&&" stands for a literal ampersand. In "&File" the ampersand is dropped and underline
      // becomes 0, the index in the stripped text. An ampersand at the very end just disappears,
      // and of several in a line the last one wins.
      if (i + 1 < text.size() && text[i + 1] == '&') {
        lines.back().text.push_back('&');
        ++i;
      } else if (i + 1 < text.size()) {
        if (!(format & DT_HIDEPREFIX)) lines.back().underline = int(lines.back().text.size());
      }
      continue;
    }
    lines.back().text.push_back(ch);
  }
  return lines;
}

// Breaks one line into pieces that fit the width, measured with the same steps as drawing. There
// is at least one piece, so a blank line keeps its height.
std::vector<Line> WrapLine(Instance& in, const Line& line, int width, int extra, int tab) {
  std::vector<Line> out;
  const std::u32string& t = line.text;
  size_t start = 0;
  while (start <= t.size()) {
    // Longest run of whole words from start that fits.
    size_t end = start, lastBreak = std::u32string::npos;
    int x = 0;
    while (end < t.size()) {
      // The space is noted before its width is tested, so a word that fits exactly can still be
      // cut right after it when the space itself no longer fits.
      if (t[end] == ' ') lastBreak = end;
      int next = StepAdvance(in, x, t[end], extra, tab);
      if (next > width) break;
      x = next;
      ++end;
    }
    if (end >= t.size()) {
      out.push_back(Line{t.substr(start), -1});
      break;
    }
    size_t cut = lastBreak != std::u32string::npos && lastBreak > start ? lastBreak : end;
    if (cut == start) {
      // A word longer than the box stays whole on its own line.
      cut = t.find(' ', start);
      if (cut == std::u32string::npos) {
        out.push_back(Line{t.substr(start), -1});
        break;
      }
    }
    out.push_back(Line{t.substr(start, cut - start), -1});
    // The cut lands before the space, and the spaces there are skipped, so the next piece begins
    // with a word and its alignment is not shifted.
    start = cut;
    while (start < t.size() && t[start] == ' ') ++start;
    if (start >= t.size()) break;
  }
  if (out.empty()) out.push_back(Line{});
  // The underline index counts from the start of the whole line, so it is valid as it stands for
  // the first piece alone.
  if (line.underline >= 0 && !out.empty() && size_t(line.underline) < out[0].text.size())
    out[0].underline = line.underline;
  return out;
}

// Cuts a line that is too wide and adds three dots; a line that fits is left as it is. In a box
// too narrow even for the dots, the dots remain on their own.
void Ellipsize(Instance& in, Line* line, int width, int extra, int tab) {
  const std::u32string& t = line->text;
  if (LineAdvance(in, t, extra, tab) <= width) return;
  // The longest start of the text that still fits with "..." after it.
  size_t keep = 0;
  int x = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    x = StepAdvance(in, x, t[i], extra, tab);
    // With characters 8 pixels wide, dots of 4 and a width of 50, four characters fit because 32 +
    // 12 is 44, while a fifth would need 52.
    if (LineAdvance(in, U"...", extra, 0) + x > width) break;
    keep = i + 1;
  }
  line->text = t.substr(0, keep) + U"...";
  // The underlined character was cut away, and its index would now point at a dot or past the end.
  if (line->underline >= int(keep)) line->underline = -1;
}

}  // namespace

// Splits, wraps and shortens the text in device pixels, then either reports its size or draws it.
// The return value is a logical height.
int DrawText(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format) {
  auto dc = GetDC(hdc);
  if (!dc || !rect || !text) return 0;
  std::string utf8 = length < 0 ? std::string(text) : std::string(text, size_t(length));
  std::lock_guard<std::mutex> lock(engine().mutex);
  Instance* in = CurrentInstance(*dc);
  POINT a = dc->ToDevice(rect->left, rect->top), b = dc->ToDevice(rect->right, rect->bottom);
  RECT box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  int boxW = box.right - box.left;
  // A tab stop is eight average characters wide, and at least 8 pixels. 0 turns the expansion off.
  int tab = (format & DT_EXPANDTABS) ? 8 * std::max(1, in->aveWidth) : 0;
  int extra = dc->s.charExtra;
  int lineH = in->ascent + in->descent;
  std::vector<Line> lines;
  for (const Line& l : SplitLines(Decode(utf8), format)) {
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      for (Line& w : WrapLine(*in, l, boxW, extra, tab)) lines.push_back(std::move(w));
    } else {
      lines.push_back(l);
    }
  }
  // Shortening comes after wrapping and before measuring, so DT_CALCRECT reports the width
  // including the dots.
  if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))
    for (Line& l : lines) Ellipsize(*in, &l, boxW, extra, tab);
  int maxW = 0;
  for (const Line& l : lines) maxW = std::max(maxW, LineAdvance(*in, l.text, extra, tab));
  int totalH = lineH * int(lines.size());
  // Measuring returns before anything is drawn.
  if (format & DT_CALCRECT) {
    // The box grows or shrinks to the text; a single line keeps its top and left.
    POINT br{box.left + maxW, box.top + totalH};
    dc->ToLogical(&br);
    rect->right = br.x;
    rect->bottom = br.y;
    return LogicalH(*dc, totalH);
  }
  int y = box.top;
  // Vertical placement applies to single-line text; everything else starts at the top of the box.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = box.top + (box.bottom - box.top - lineH) / 2;
    else if (format & DT_BOTTOM) y = box.bottom - lineH;
  }
  Surface t = dc->Target();
  if (t.Valid()) {
    auto saved = dc->s.clip;
    // DT_NOCLIP lets text run out of the box but still respects the clip that the DC already has.
    if (!(format & DT_NOCLIP)) {
      Rgn r = Rgn::FromRect(box.left, box.top, box.right, box.bottom);
      dc->s.clip = saved ? Rgn::Combine(*saved, r, RGN_AND) : r;
    }
    Clip clip(*dc);
    // The narrowed region is needed just to build clip. Putting the old one back at once leaves
    // the DC's state as the caller set it.
    dc->s.clip = saved;
    std::uint32_t bk = PixelFromColour(dc->s.bkColour);
    int ly = y;
    for (const Line& l : lines) {
      int w = LineAdvance(*in, l.text, extra, tab);
      int x = box.left;
      if (format & DT_CENTER) x = box.left + (boxW - w) / 2;
      else if (format & DT_RIGHT) x = box.right - w;
      if (dc->s.bkMode == OPAQUE)
        clip.Rects(RECT{x, ly, x + w, ly + lineH}, [&](const RECT& r) {
          for (int yy = r.top; yy < r.bottom; ++yy)
            std::fill(t.Row(yy) + r.left, t.Row(yy) + r.right, t.mono ? MonoPixel(bk) : bk);
        });
      // RenderLine expects the baseline, which lies one ascent below the top of the line.
      RenderLine(*dc, clip, *in, l.text, x, ly + in->ascent, tab, l.underline);
      ly += lineH;
    }
  }
  // Measured from the top of the box to the end of the text: a 16-pixel line centred in a 40-pixel
  // box starts at 12 and gives 28.
  int result = (y - box.top) + totalH;
  return LogicalH(*dc, result);
}
int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
  return DrawText(dc, text, length, rect, format);
}
int DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format) {
  if (!text) return 0;
  // A negative length means text that ends in a zero. It is counted in UTF-16 units before the
  // conversion, so the null check has to come first.
  size_t n = length < 0 ? std::char_traits<char16_t>::length(text) : size_t(length);
  std::string s = plat::Utf16ToUtf8(std::u16string_view(text, n));
  return DrawText(dc, s.c_str(), int(s.size()), rect, format);
}
int DrawTextEx(HDC dc, LPSTR text, int length, LPRECT rect, UINT format, DRAWTEXTPARAMS* params) {
  // A structure of another size is refused before anything is drawn or written to it.
  if (params && params->cbSize != sizeof(DRAWTEXTPARAMS)) return 0;
  int h = DrawText(dc, text, length, rect, format);
  if (params) params->uiLengthDrawn = UINT(length < 0 ? std::strlen(text) : size_t(length));
  return h;
}
