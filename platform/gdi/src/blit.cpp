// Bitmaps, DIB conversion and every blit.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "gdi_internal.h"

namespace plat::gdi {

// Each set bit i of `code` adds one minterm: bit 2 of i stands for the pattern, bit 1 for the
// source, bit 0 for the destination, and a clear bit takes that operand inverted. So 0x5A has bits
// 1, 3, 4 and 6 set, where pattern and destination differ, and gives p ^ d. The 32 bits of the
// operands are worked on side by side, top byte included. BlitCore falls back on this for codes
// without a loop of their own.
std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((code >> i) & 1)) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

// The pen counterpart of Rop3, chosen by the named mode instead of a truth table. An unknown mode
// draws like R2_COPYPEN. The inverting modes and R2_WHITE also set bits in the top byte of the
// pixel.
std::uint32_t Rop2(int rop2, std::uint32_t pen, std::uint32_t d) {
  switch (rop2) {
    case R2_BLACK: return 0;
    case R2_NOTMERGEPEN: return ~(pen | d);
    case R2_MASKNOTPEN: return ~pen & d;
    case R2_NOTCOPYPEN: return ~pen;
    case R2_MASKPENNOT: return pen & ~d;
    case R2_NOT: return ~d;
    case R2_XORPEN: return pen ^ d;
    case R2_NOTMASKPEN: return ~(pen & d);
    case R2_MASKPEN: return pen & d;
    case R2_NOTXORPEN: return ~(pen ^ d);
    case R2_NOP: return d;
    case R2_MERGENOTPEN: return ~pen | d;
    case R2_COPYPEN: return pen;
    case R2_MERGEPENNOT: return pen | ~d;
    case R2_MERGEPEN: return pen | d;
    case R2_WHITE: return 0xFFFFFFFFu;
    default: return pen;
  }
}

namespace {

// A temporary top-down image used as a blit source.
struct Temp {
  // Owns the pixels `view` points at, so a Surface copied out of a Temp may be used only while
  // that Temp lives. Calling Make again frees the earlier buffer.
  std::unique_ptr<std::uint32_t[]> px;
  Surface view;
  // `clear`: black to start with; else the caller writes every pixel.
  void Make(int w, int h, bool mono, bool clear = true) {
    // Widened before the multiplication, so that a large w x h is not cut off at the range of int.
    const size_t count = size_t(w) * h;
    // The buffer starts with indeterminate values. A caller passing `clear` as false must
    // therefore write the full w x h, as Scale does for its part.
    px = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    if (clear) std::fill_n(px.get(), count, 0u);
    view.bits = px.get();
    view.width = w;
    view.height = h;
    // The pitch counts pixels, not bytes, and rows follow each other without padding.
    view.pitch = w;
    view.mono = mono;
  }
};

struct Source {
  Surface s;              // device (0, 0) at bits; width x height addressable from (minX, minY)
  RECT bounds{0, 0, 0, 0};  // addressable device area of the source
  COLORREF bk = 0xFFFFFF;
};

// Fills `out` with what BlitCore and Scale need to read from a DC; false if the DC has no usable
// surface. The Source borrows the DC's pixels and owns nothing.
bool SourceOf(const DCObj& dc, Source* out) {
  out->s = dc.Target();
  if (!out->s.Valid()) return false;
  if (dc.dcKind == DCKind::Surface) {
    // Device (0, 0) of such a DC sits at `origin` inside the external surface, so pixels left of
    // and above it have negative coordinates. With origin.x 10 and a width of 100, the bounds run
    // from -10 to 90.
    out->bounds = RECT{-dc.origin.x, -dc.origin.y, dc.external.width - dc.origin.x, dc.external.height - dc.origin.y};
  } else {
    out->bounds = RECT{0, 0, out->s.width, out->s.height};
  }
  out->bk = dc.s.bkColour;
  return true;
}

// Turns a box with negative sizes into ordered edges, right and bottom exclusive: x 10 with w -4
// becomes 6 to 10.
RECT Normalised(int x, int y, int w, int h) {
  RECT r{x, y, x + w, y + h};
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // An empty result is collapsed to zeros on both axes, so callers can detect it from left >=
  // right alone, even when the rectangles missed each other only vertically.
  if (r.left >= r.right || r.top >= r.bottom) return RECT{0, 0, 0, 0};
  return r;
}

// The core of every blit: dst device rect `d`, source pixel for (x, y) at
// src (x + dx, y + dy). Handles colour <-> mono conversion, the pattern and
// the raster operation, clipped to the DC and to the source.
void BlitCore(DCObj& dst, RECT d, const Source& src, int dx, int dy, DWORD rop) {
  Surface t = dst.Target();
  if (!t.Valid()) return;
  // The truth table for Rop3 is held in bits 16 to 23 of the raster operation; the low word plays
  // no part here.
  std::uint8_t code = std::uint8_t((rop >> 16) & 0xFF);
  // Compares the table's entries with the source bit set against those with it clear; if they
  // agree, the source cannot change the result. 0xCC gives 0x33 against 0x00 and needs a source,
  // while 0xF0 gives 0x30 on both sides and does not.
  bool usesSrc = ((code >> 2) & 0x33) != (code & 0x33);
  // The same test for the pattern, whose entries are the two halves of the byte: 0xF0 compares 0xF
  // with 0x0 and needs the brush, 0xCC compares 0xC with 0xC and does not.
  bool usesPat = ((code >> 4) & 0x0F) != (code & 0x0F);
  if (usesSrc) {
    RECT sb = src.bounds;
    // Trims the destination so that x + dx and y + dy stay inside the source, which is what keeps
    // the row reads below in range. With source columns 0 to 10 and dx -5, the columns left are 5
    // to 15. Destination pixels without a source pixel are not touched.
    d = Intersect(d, RECT{sb.left - dx, sb.top - dy, sb.right - dx, sb.bottom - dy});
  }
  if (d.left >= d.right) return;
  Clip clip(dst);
  const BrushObj* brush = dst.s.brush.get();
  bool nullBrush = BrushIsNull(brush);
  std::uint32_t dstBk = PixelFromColour(dst.s.bkColour), dstText = PixelFromColour(dst.s.textColour);
  std::uint32_t srcBk = PixelFromColour(src.bk);
  // Colour to mono: pixels equal to the source's background colour become white, the others black.
  // In the other direction, set pixels take the destination's background colour and clear ones its
  // text colour.
  bool toMono = usesSrc && !src.s.mono && t.mono;
  bool fromMono = usesSrc && src.s.mono && !t.mono;
  bool plain = !toMono && !fromMono;
  // Source and destination are the same pixels in the same layout, so the two areas may overlap;
  // row order and the row copy below depend on this.
  bool same = usesSrc && src.s.bits == t.bits && src.s.pitch == t.pitch;
  bool solidPat = brush && (brush->style == BS_SOLID || brush->dcBrush);
  // A solid brush gives one colour whatever the position, so it is looked up once at (0, 0) and
  // not per pixel.
  std::uint32_t solid = solidPat ? BrushPixel(dst, *brush, 0, 0) : 0;
  if (t.mono) solid = MonoPixel(solid);
  std::vector<std::uint32_t> rowCopy;

  std::vector<RECT> pieces;
  // The visible pieces are gathered first because their order may have to be turned round before
  // drawing starts.
  clip.Rects(d, [&](const RECT& r) { pieces.push_back(r); });
  if (same && dy < 0) std::reverse(pieces.begin(), pieces.end());  // overlapping move down: rows from the bottom
  for (const RECT& r : pieces) {
    int w = r.right - r.left;
    int y0 = r.top, y1 = r.bottom, step = 1;
    // With dy -1, row 5 reads row 4, so row 5 has to be written before row 4 is overwritten. Going
    // from the top would smear the first row downwards.
    if (same && dy < 0) y0 = r.bottom - 1, y1 = r.top - 1, step = -1;
    for (int y = y0; y != y1; y += step) {
      std::uint32_t* out = t.Row(y) + r.left;
      const std::uint32_t* in = usesSrc ? src.s.Row(y + dy) + r.left + dx : nullptr;
      if (same && in) {
        // On a shared surface the row is read from a copy, because the loops below write left to
        // right and could otherwise read pixels they have just changed, for instance with dy 0 and
        // dx -1.
        rowCopy.assign(in, in + w);
        in = rowCopy.data();
      }
      // A plain copy between surfaces of the same kind needs no work per pixel. 0xCC uses the
      // source, so `in` is not null here.
      if (plain && code == 0xCC) {
        std::memmove(out, in, size_t(w) * 4);
        continue;
      }
      // Neither source nor pattern matters for these two. White is written with a zero top byte,
      // unlike the 0xFFFFFFFF that Rop3 would give.
      if (code == 0x00 || code == 0xFF) {
        std::uint32_t v = code ? 0xFFFFFFu : 0u;
        std::fill(out, out + w, v);
        continue;
      }
      // A pattern copy with a solid brush fills the row with the one colour worked out above;
      // other brushes go through the general loop.
      if (code == 0xF0 && solidPat) {
        std::fill(out, out + w, solid);
        continue;
      }
      if (plain && !usesPat) {
        // Direct loops for common source and destination mixes. The `continue` after each loop
        // moves on to the next row, while a code not listed leaves the switch and reaches the
        // general loop.
        switch (code) {
          case 0x88: for (int i = 0; i < w; ++i) out[i] &= in[i]; continue;
          case 0xEE: for (int i = 0; i < w; ++i) out[i] |= in[i]; continue;
          case 0x66: for (int i = 0; i < w; ++i) out[i] ^= in[i]; continue;
          case 0x22: for (int i = 0; i < w; ++i) out[i] &= ~in[i]; continue;
          case 0x33: for (int i = 0; i < w; ++i) out[i] = ~in[i]; continue;
          default: break;
        }
      }
      // The general case: convert the source pixel, fetch the brush pixel, then combine both with
      // the destination through Rop3. Operands the code does not depend on stay 0, which cannot
      // alter the result.
      for (int i = 0; i < w; ++i) {
        std::uint32_t S = 0, P = 0;
        if (usesSrc) {
          S = in[i];
          // Tested on the low 24 bits because the top byte of a mono pixel need not be zero:
          // inverting 0xFFFFFF with the 0x33 loop above gives 0xFF000000, which still has to count
          // as clear.
          if (fromMono) S = (S & 0xFFFFFF) ? dstBk : dstText;
          else if (toMono) S = ((S & 0xFFFFFF) == srcBk) ? 0xFFFFFFu : 0u;
        }
        if (usesPat) {
          // The brush is asked by destination device position, so a pattern lines up across the
          // separate clip pieces. A null brush counts as 0.
          P = nullBrush ? 0 : BrushPixel(dst, *brush, r.left + i, y);
          if (t.mono) P = MonoPixel(P);
        }
        std::uint32_t v = Rop3(code, P, S, out[i]);
        // A mono surface is to hold just two colours, so a result with a set bit in its low 24
        // bits is written as 0xFFFFFF and the rest as 0.
        out[i] = t.mono ? (v & 0xFFFFFF ? 0xFFFFFFu : 0u) : v;
      }
    }
  }
}

// Boxes of fewer pixels than this have channel sums that fit 16 bits
// (255 x 257 < 65536), and for sums up to 255 n with n below it, x * (2^32 / n
// + 1) >> 32 is exactly x / n (the error, at most 255 n / 2^32, stays below 1 / n).
constexpr unsigned kSmallBox = 258;
// Entry 0 stays 0 and must not be used as a divisor. The + 1 makes up for the rounding down of
// 2^32 / n: for n = 3 and a sum of 765 the product passes 255 x 2^32 by 510 and yields 255, while
// without it the result would be 254.
const std::array<std::uint64_t, kSmallBox> kReciprocals = [] {
  std::array<std::uint64_t, kSmallBox> r{};
  for (unsigned n = 1; n < kSmallBox; ++n) r[n] = (std::uint64_t(1) << 32) / n + 1;
  return r;
}();

// A pixel's four channels side by side in 16-bit lanes (blue, red, green,
// alpha), so that the pixels of a small box add up in one sum.
inline std::uint64_t Lanes(std::uint32_t p) { return (p & 0x00FF00FFu) | (std::uint64_t(p & 0xFF00FF00u) << 24); }
// The mean pixel of a box of n (< kSmallBox) pixels from their summed lanes.
inline std::uint32_t MeanOfLanes(std::uint64_t sum, unsigned n) {
  // Even for n = 1, a 16-bit lane times m (2^32 + 1) fits in 64 bits. The mean is rounded down,
  // like an integer division.
  const std::uint64_t m = kReciprocals[n];
  const auto mean = [&](int lane) { return std::uint32_t((((sum >> lane) & 0xFFFF) * m) >> 32); };
  // The lanes hold blue at 0, red at 16, green at 32 and alpha at 48, so red and green change
  // places on the way back to a pixel.
  return (mean(48) << 24) | (mean(16) << 16) | (mean(32) << 8) | mean(0);
}

// Scales the source rectangle (device coordinates of the source, may be
// mirrored by negative sizes) to a w x h image, of which only the pixels in
// `part` (inside 0, 0, w, h) are made. Source positions are worked out once
// per column and per row (clamped to the source), not once per pixel: video
// views scale every frame.
void Scale(const Source& src, int sx, int sy, int sw, int sh, int w, int h, int mode, const RECT& part, Temp* out) {
  // The buffer is left uncleared, since each of the paths below writes the whole of `part`. For an
  // empty part the loops do not run and no source pixel is read.
  out->Make(part.right - part.left, part.bottom - part.top, src.s.mono, false);
  bool mirrorX = sw < 0, mirrorY = sh < 0;
  // A negative size means that sx is the exclusive right edge. sx 10 with sw -4 becomes the range
  // from 6 with 4 columns, and the mirror flag turns the output positions round instead.
  if (mirrorX) sx += sw, sw = -sw;
  if (mirrorY) sy += sh, sh = -sh;
  const RECT& b = src.bounds;
  // Positions outside the source repeat its edge pixel. The bounds must not be empty, because
  // std::clamp needs a low limit no greater than the high one.
  const auto clampX = [&](int x) { return std::clamp<int>(x, b.left, b.right - 1); };
  const auto clampY = [&](int y) { return std::clamp<int>(y, b.top, b.bottom - 1); };
  // Mono images take the nearest pixel even in HALFTONE mode, as averaging would make shades
  // between the two values.
  bool smooth = mode == HALFTONE && !src.s.mono;
  // Source pixels per output pixel, taken from the full output size and not from `part`, so a
  // clipped stretch picks the same pixels as an unclipped one. w and h must not be 0.
  double fx = double(sw) / w, fy = double(sh) / h;
  const int columns = part.right - part.left;
  // The position (before mirroring) of output column ox and row oy.
  const auto column = [&](int ox) { return mirrorX ? w - 1 - ox : ox; };
  const auto line = [&](int oy) { return mirrorY ? h - 1 - oy : oy; };
  if (!smooth) {
    // Nearest pixel: each output pixel samples at its centre. Going from 4 columns to 2, fx is 2,
    // so columns 0 and 1 read source columns int(0.5 x 2) = 1 and int(1.5 x 2) = 3.
    std::vector<int> xs(static_cast<std::size_t>(columns));
    for (int ox = part.left; ox < part.right; ++ox)
      xs[std::size_t(ox - part.left)] = clampX(sx + int((column(ox) + 0.5) * fx));
    for (int oy = part.top; oy < part.bottom; ++oy) {
      const std::uint32_t* in = src.s.Row(clampY(sy + int((line(oy) + 0.5) * fy)));
      std::uint32_t* row = out->view.Row(oy - part.top);
      for (int i = 0; i < columns; ++i) row[i] = in[xs[std::size_t(i)]];
    }
    return;
  }
  // Whole source pixels per output pixel. The products checked next reject sizes that do not
  // divide evenly: 5 columns to 2 give kx 2, but 2 x 2 is not 5. They reject an enlarged axis too,
  // where the quotient is 0.
  const int kx = sw / w, ky = sh / h;
  // The bounds are tested here because the loops below index the source without clamping, and the
  // box size because the sums must fit 16-bit lanes.
  if ((kx > 1 || ky > 1) && kx * w == sw && ky * h == sh && unsigned(kx * ky) < kSmallBox && !mirrorX && !mirrorY &&
      sx >= b.left && sy >= b.top && sx + sw <= b.right && sy + sh <= b.bottom) {
    // Shrinking by whole numbers from inside the source: every box is kx x ky
    // pixels at (sx + kx x, sy + ky y); the rows of a box are summed along
    // the whole output row at once.
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(columns));
    for (int oy = part.top; oy < part.bottom; ++oy) {
      std::fill(sums.begin(), sums.end(), 0);
      for (int yy = sy + oy * ky; yy < sy + (oy + 1) * ky; ++yy) {
        // Starts at the first visible box: with part.left 3 and kx 2 the row begins 6 source
        // pixels in.
        const std::uint32_t* in = src.s.Row(yy) + sx + part.left * kx;
        // Halving gets a loop without the inner one; it adds the same pixels as the general form
        // would for kx = 2.
        if (kx == 2) {
          for (int i = 0; i < columns; ++i) sums[std::size_t(i)] += Lanes(in[2 * i]) + Lanes(in[2 * i + 1]);
        } else {
          for (int i = 0; i < columns; ++i)
            for (int xx = 0; xx < kx; ++xx) sums[std::size_t(i)] += Lanes(in[i * kx + xx]);
        }
      }
      std::uint32_t* row = out->view.Row(oy - part.top);
      const unsigned n = unsigned(kx * ky);
      for (int i = 0; i < columns; ++i) row[i] = MeanOfLanes(sums[std::size_t(i)], n);
    }
    return;
  }
  // Reached when at least one axis shrinks. The other axis may grow, and its box is then kept one
  // pixel wide by the std::max below.
  if (fx > 1.0 || fy > 1.0) {
    // Shrinking: the average of the source box, its columns and rows clamped one by one.
    std::vector<int> boxStart(std::size_t(columns) + 1), boxColumns;
    for (int ox = part.left; ox < part.right; ++ox) {
      const int x = column(ox);
      // Neighbouring boxes share their edge, so no source column is skipped while shrinking: 5
      // columns to 2 give fx 2.5 and the boxes 0 to 2 and 2 to 5. The + 1 guards against an empty
      // box, which would leave nothing to divide by.
      const int x0 = sx + int(x * fx), x1 = std::max(x0 + 1, sx + int((x + 1) * fx));
      // The source columns of all boxes lie in one list, and output column i owns the entries from
      // boxStart[i] up to boxStart[i + 1].
      boxStart[std::size_t(ox - part.left)] = int(boxColumns.size());
      // A column beyond the edge is added as a repeat of the edge column, so it counts towards
      // both the sum and n.
      for (int xx = x0; xx < x1; ++xx) boxColumns.push_back(clampX(xx));
    }
    // One closing entry, so that the last column's box has an end as well.
    boxStart[std::size_t(columns)] = int(boxColumns.size());
    std::vector<const std::uint32_t*> boxRows;
    for (int oy = part.top; oy < part.bottom; ++oy) {
      const int y = line(oy);
      const int y0 = sy + int(y * fy), y1 = std::max(y0 + 1, sy + int((y + 1) * fy));
      boxRows.clear();
      for (int yy = y0; yy < y1; ++yy) boxRows.push_back(src.s.Row(clampY(yy)));
      std::uint32_t* row = out->view.Row(oy - part.top);
      for (int i = 0; i < columns; ++i) {
        const int* first = boxColumns.data() + boxStart[std::size_t(i)];
        const int* last = boxColumns.data() + boxStart[std::size_t(i) + 1];
        const unsigned n = unsigned(boxRows.size()) * unsigned(last - first);
        // From 258 pixels on, a channel sum can reach 258 x 255 = 65790, which would carry out of
        // its 16-bit lane into the next channel. Such boxes are added up channel by channel below.
        if (n < kSmallBox) {
          std::uint64_t sum = 0;
          for (const std::uint32_t* in : boxRows)
            for (const int* xx = first; xx != last; ++xx) sum += Lanes(in[*xx]);
          row[i] = MeanOfLanes(sum, n);
          continue;
        }
        // 32-bit sums hold boxes of up to about 16.8 million pixels (2^32 / 255) before a channel
        // could wrap.
        unsigned a = 0, r = 0, g = 0, bl = 0;
        for (const std::uint32_t* in : boxRows)
          for (const int* xx = first; xx != last; ++xx) {
            std::uint32_t p = in[*xx];
            a += p >> 24, r += (p >> 16) & 0xFF, g += (p >> 8) & 0xFF, bl += p & 0xFF;
          }
        row[i] = ((a / n) << 24) | ((r / n) << 16) | ((g / n) << 8) | (bl / n);
      }
    }
    return;
  }
  // Enlarging (or the same size): bilinear between the four nearest source pixels.
  struct Tap {
    // The two neighbouring source positions, already clamped, and the weight `t` of i1, from 0 to
    // below 1; i0 gets 1 - t.
    int i0, i1;
    double t;
  };
  const auto tap = [](double g, const auto& clamp) {
    // floor and not a cast, because positions near the left or top edge can be negative. Doubling
    // from sx 0 puts the first column at 0.5 x 0.5 - 0.5 = -0.25: i is -1 and t 0.75, and with
    // bounds starting at 0 both neighbours clamp to column 0.
    const int i = int(std::floor(g));
    return Tap{clamp(i), clamp(i + 1), g - i};
  };
  std::vector<Tap> xs(static_cast<std::size_t>(columns));
  for (int ox = part.left; ox < part.right; ++ox)
    xs[std::size_t(ox - part.left)] = tap(sx + (column(ox) + 0.5) * fx - 0.5, clampX);
  for (int oy = part.top; oy < part.bottom; ++oy) {
    const Tap ty = tap(sy + (line(oy) + 0.5) * fy - 0.5, clampY);
    const std::uint32_t* in0 = src.s.Row(ty.i0);
    const std::uint32_t* in1 = src.s.Row(ty.i1);
    std::uint32_t* row = out->view.Row(oy - part.top);
    for (int i = 0; i < columns; ++i) {
      const Tap& tx = xs[std::size_t(i)];
      // At equal size fx and fy are 1 and each position falls on a whole pixel, so this branch
      // makes the result an exact copy, top byte included.
      if (tx.t == 0 && ty.t == 0) {  // on a source pixel: itself
        row[i] = in0[tx.i0];
        continue;
      }
      std::uint32_t p00 = in0[tx.i0], p10 = in0[tx.i1], p01 = in1[tx.i0], p11 = in1[tx.i1];
      std::uint32_t v = 0;
      // Weights the four neighbours channel by channel, the top byte like the colours. The weights
      // add up to 1.
      for (int shift = 0; shift < 32; shift += 8) {
        double c = ((p00 >> shift) & 0xFF) * (1 - tx.t) * (1 - ty.t) + ((p10 >> shift) & 0xFF) * tx.t * (1 - ty.t) +
                   ((p01 >> shift) & 0xFF) * (1 - tx.t) * ty.t + ((p11 >> shift) & 0xFF) * tx.t * ty.t;
        // Adding 0.5 rounds to nearest, and the clamp keeps a rounding error from spilling into
        // the next channel.
        v |= std::uint32_t(std::clamp(int(c + 0.5), 0, 255)) << shift;
      }
      row[i] = v;
    }
  }
}

// Device rectangle of a logical (x, y, w, h); sizes may be negative (mirroring).
struct DevBox {
  int x, y, w, h;
};
DevBox ToDevice(const DCObj& dc, int x, int y, int w, int h) {
  // Both corners are converted and then subtracted, so the size carries the scale and the sign of
  // the DC's mapping. An axis that runs the other way gives a negative w or h.
  POINT a = dc.ToDevice(x, y), b = dc.ToDevice(x + w, y + h);
  return DevBox{a.x, a.y, b.x - a.x, b.y - a.y};
}

// Draws a prepared top-down image with the ROP at device (x, y).
void BlitImage(DCObj& dst, int x, int y, const Temp& img, COLORREF srcBk, DWORD rop) {
  Source s;
  s.s = img.view;
  s.bounds = RECT{0, 0, img.view.width, img.view.height};
  // Matters only when the image is in colour and the destination mono, where this colour becomes
  // white.
  s.bk = srcBk;
  // The offsets -x and -y bring device position (x, y) to pixel (0, 0) of the image.
  BlitCore(dst, RECT{x, y, x + img.view.width, y + img.view.height}, s, -x, -y, rop);
}

// A stretched source, made only where the destination's clip lets it show.
struct Stretched {
  // Holds just the visible part of the stretched box, and may be empty.
  Temp img;
  int x = 0, y = 0;  // device position of img
  RECT box{};        // the whole destination box (device)
};

// Stretches src into the device box of dst. False for an empty box or source.
bool StretchInto(DCObj& dst, DevBox d, const Source& src, DevBox s, int mode, Stretched* out) {
  // Must come before the call of Scale, which divides by w and h.
  if (d.w == 0 || d.h == 0 || s.w == 0 || s.h == 0) return false;
  int w = std::abs(d.w), h = std::abs(d.h);
  // Mirroring comes from a sign difference between source and destination.
  int sw = (d.w < 0) != (s.w < 0) ? -std::abs(s.w) : std::abs(s.w);
  // Two negative signs cancel out: a source and a destination that both run upwards give an
  // upright image.
  int sh = (d.h < 0) != (s.h < 0) ? -std::abs(s.h) : std::abs(s.h);
  // First the left and top edge of the source whatever its sign. For a mirrored axis the start
  // then moves to the far edge, as Scale expects: source x 0 and width 4 onto width -8 is passed
  // as sx 4, sw -4.
  int sx = s.w < 0 ? s.x + s.w : s.x, sy = s.h < 0 ? s.y + s.h : s.y;
  if (sw < 0) sx += -sw;
  if (sh < 0) sy += -sh;
  // A mirrored box runs from its origin pixel backwards, origin included.
  int bx = d.w < 0 ? d.x + d.w + 1 : d.x, by = d.h < 0 ? d.y + d.h + 1 : d.y;
  // For d.x 10 and d.w -4, bx is 7 and the box runs from 7 to 11, which includes pixel 10.
  out->box = RECT{bx, by, bx + w, by + h};
  // Limits the work to the bounding box of the clip; pixels inside that box but outside the clip
  // itself are sorted out later, when the image is drawn.
  RECT visible = Intersect(out->box, dst.EffectiveClip().Box());
  RECT part{visible.left - bx, visible.top - by, visible.right - bx, visible.bottom - by};
  // An empty intersection comes back as zeros, which after the subtraction would be an empty
  // rectangle at (-bx, -by). Scale wants a part inside the box, so it is put at 0.
  if (visible.left >= visible.right) part = RECT{0, 0, 0, 0};
  Scale(src, sx, sy, sw, sh, w, h, mode, part, &out->img);
  out->x = bx + part.left;
  out->y = by + part.top;
  return true;
}

// --------------------------------------------------------------------- DIBs

struct DibInfo {
  int width = 0, height = 0;
  bool topDown = false;
  int bpp = 0;
  DWORD compression = BI_RGB;
  // Points into the caller's BITMAPINFO, which has to outlive this struct.
  const RGBQUAD* colours = nullptr;
  int colourCount = 0;
  // Red, green and blue, in that order. They stay 0 where the pixel format does not use them.
  DWORD masks[3] = {0, 0, 0};
  size_t stride = 0;
};

// Checks the header and works out the layout. On false, `out` may be partly filled and must not be
// used. The pixel data itself is not looked at.
bool ParseDib(const BITMAPINFO* info, DibInfo* out) {
  if (!info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || DibRowCount(h.biHeight) == 0) return false;
  out->width = h.biWidth;
  // A negative height marks rows stored from the top; otherwise the first stored row is the bottom
  // one.
  out->topDown = h.biHeight < 0;
  out->height = DibRowCount(h.biHeight);
  out->bpp = h.biBitCount;
  out->compression = h.biCompression;
  // Counted in 64 bits and capped at 2^28 pixels, which is 1 GiB once decoded to 32 bits each.
  if (std::int64_t(out->width) * out->height > (std::int64_t(1) << 28)) return false;
  switch (out->bpp) {
    case 1: case 4: case 8: {
      if (h.biCompression != BI_RGB) return false;
      // A count of 0 stands for the full table, and a larger count than the depth can address is
      // cut: at 4 bits per pixel both 0 and 300 give 16 entries.
      out->colourCount = h.biClrUsed ? int(std::min<DWORD>(h.biClrUsed, 1u << out->bpp)) : (1 << out->bpp);
      // The table starts after biSize bytes, not after sizeof(BITMAPINFOHEADER), so longer headers
      // are stepped over.
      out->colours = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const char*>(info) + h.biSize);
      break;
    }
    case 16:
      if (h.biCompression == BI_BITFIELDS) {
        std::memcpy(out->masks, reinterpret_cast<const char*>(info) + h.biSize, 12);
      } else if (h.biCompression == BI_RGB) {
        // Without masks, 16-bit pixels are 5-5-5 with red in the high bits.
        out->masks[0] = 0x7C00, out->masks[1] = 0x03E0, out->masks[2] = 0x001F;
      } else {
        return false;
      }
      break;
    case 24:
      if (h.biCompression != BI_RGB) return false;
      break;
    case 32:
      if (h.biCompression == BI_BITFIELDS) {
        std::memcpy(out->masks, reinterpret_cast<const char*>(info) + h.biSize, 12);
      } else if (h.biCompression != BI_RGB) {
        return false;
      }
      break;
    default: return false;
  }
  // Rows are padded to whole 32-bit words: 5 pixels at 24 bits make 120 bits, which round up to 4
  // words or 16 bytes.
  out->stride = ((size_t(out->width) * out->bpp + 31) / 32) * 4;
  return true;
}

// Moves the masked bits down and stretches them to 0 to 255 with rounding. For a 5-bit channel m
// is 31, so 31 gives 255 and 16 gives (4080 + 15) / 31 = 132. An empty mask returns early, because
// the count of trailing zeros is undefined for 0.
std::uint32_t MaskChannel(std::uint32_t v, DWORD mask) {
  if (!mask) return 0;
  int shift = __builtin_ctz(mask);
  std::uint32_t m = mask >> shift;
  std::uint32_t c = (v & mask) >> shift;
  return m ? (c * 255 + m / 2) / m : 0;
}

// One stored DIB row (`row` bytes) to 32-bit pixels.
void DecodeDibRow(const DibInfo& d, const std::uint8_t* row, std::uint32_t* out) {
  auto colour = [&](unsigned index) -> std::uint32_t {
    // An index past the colour table gives black and does not read beyond the entries that
    // ParseDib counted.
    if (int(index) >= d.colourCount) return 0;
    const RGBQUAD& q = d.colours[index];
    return (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
  };
  switch (d.bpp) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
      for (int x = 0; x < d.width; ++x) out[x] = colour((row[x >> 3] >> (7 - (x & 7))) & 1);
      break;
    case 4:
      // The even pixel is in the high half of the byte, the odd one in the low half.
      for (int x = 0; x < d.width; ++x) out[x] = colour((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
      break;
    case 8:
      for (int x = 0; x < d.width; ++x) out[x] = colour(row[x]);
      break;
    case 16:
      for (int x = 0; x < d.width; ++x) {
        std::uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
        out[x] = (MaskChannel(v, d.masks[0]) << 16) | (MaskChannel(v, d.masks[1]) << 8) | MaskChannel(v, d.masks[2]);
      }
      break;
    case 24: {
      static_assert(std::endian::native == std::endian::little);
      // Blue, green, red in memory are the low three bytes of a little-endian
      // word: one load a pixel; the last pixel alone, whose word would pass the row.
      const int whole = d.width - 1;
      for (int x = 0; x < whole; ++x) {
        std::uint32_t v;
        std::memcpy(&v, row + 3 * x, 4);
        out[x] = v & 0xFFFFFF;
      }
      out[whole] = (std::uint32_t(row[3 * whole + 2]) << 16) | (std::uint32_t(row[3 * whole + 1]) << 8) | row[3 * whole];
      break;
    }
    case 32:
      if (d.compression == BI_BITFIELDS) {
        // memcpy, because the caller's data need not be aligned for 32-bit reads.
        for (int x = 0; x < d.width; ++x) {
          std::uint32_t v;
          std::memcpy(&v, row + 4 * x, 4);
          out[x] = (MaskChannel(v, d.masks[0]) << 16) | (MaskChannel(v, d.masks[1]) << 8) |
                   MaskChannel(v, d.masks[2]);
        }
      } else {
        // Without masks the words are taken as they are, including the fourth byte, whereas the
        // other formats leave the top byte 0.
        std::memcpy(out, row, size_t(d.width) * 4);
      }
      break;
  }
}

// The DIB (rows startScan .. startScan + lines in storage order) as a top-down image.
bool DibToTemp(const BITMAPINFO* info, const void* bits, UINT startScan, UINT lines, Temp* out, DibInfo* d) {
  if (!ParseDib(info, d) || !bits) return false;
  out->Make(d->width, d->height, false, startScan != 0 || lines < UINT(d->height));  // rows not given stay black
  const auto* b = static_cast<const std::uint8_t*>(bits);
  // Cuts the range to the rows the DIB has. StretchDIBits relies on this when it asks for
  // 0x7FFFFFFF lines to mean the whole image.
  UINT end = std::min<UINT>(UINT(d->height), startScan + lines);
  for (UINT i = startScan; i < end; ++i) {
    // For a bottom-up DIB of 10 rows, stored row 0 lands on image row 9.
    int y = d->topDown ? int(i) : d->height - 1 - int(i);
    // `bits` begins with row startScan, not with row 0 of the DIB, hence the difference.
    DecodeDibRow(*d, b + size_t(i - startScan) * d->stride, out->view.Row(y));
  }
  return true;
}

}  // namespace

}  // namespace plat::gdi

using namespace plat::gdi;

// ---------------------------------------------------------------- bitmaps

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
  if (planes != 1 || (bpp != 1 && bpp != 24 && bpp != 32)) {
    if (!(planes == 1 && (bpp == 8 || bpp == 16))) return nullptr;
  }
  // Bitmaps have two depths in storage, 1 and 32; the other accepted depths become 32.
  auto b = NewBitmap(width, height, bpp == 1 ? 1 : 32, false, false);
  if (!b) return nullptr;
  HBITMAP h = static_cast<HBITMAP>(Register(b));
  // The size given is simply a high limit, and SetBitmapBits cuts it to the bitmap's own total.
  // `bits` must therefore cover the whole bitmap: a one-bit one of 10 x 4 takes 2 bytes a row, 8
  // in total. The handle has to be registered first, as it is looked up there.
  if (bits) SetBitmapBits(h, 0xFFFFFFFFu, bits);
  return h;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  auto dc = GetDC(hdc);
  if (!dc) return nullptr;
  // A memory DC makes bitmaps of the kind selected into it (one-bit for a new one).
  bool mono = dc->dcKind == DCKind::Memory && dc->s.bitmap && dc->s.bitmap->bpp == 1;
  // An empty or negative size yields a 1 x 1 bitmap and not a failure.
  if (width <= 0 || height <= 0) width = height = 1;
  auto b = NewBitmap(width, height, mono ? 1 : 32, false, false);
  if (!b) return nullptr;
  return static_cast<HBITMAP>(Register(b));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE section, DWORD) {
  // Cleared before the checks, so the caller sees null after a failure as well.
  if (bits) *bits = nullptr;
  // File-mapping sections are refused; the pixels come from the bitmap's own storage.
  if (!info || section) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 ||
      (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) || h.biWidth <= 0 ||
      DibRowCount(h.biHeight) == 0)
    return nullptr;
  int height = DibRowCount(h.biHeight);
  // The last argument tells whether rows run from the bottom, which a positive height means.
  auto b = NewBitmap(h.biWidth, height, 32, true, h.biHeight > 0);
  if (!b) return nullptr;
  b->dibHeader = h;
  // The stored header is cut to the basic one, whatever longer header the caller passed.
  b->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
  b->dibHeader.biSizeImage = DWORD(size_t(h.biWidth) * height * 4);
  // The caller draws straight into the bitmap's storage, so the pointer is tied to the bitmap
  // object and is not the caller's to free.
  if (bits) *bits = b->storage;
  return static_cast<HBITMAP>(Register(b));
}

// The size comes from `header`, while the layout of the pixels comes from `info`. The bitmap is
// returned even if SetDIBits stores no rows.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  if (!header) return nullptr;
  int height = DibRowCount(header->biHeight);
  HBITMAP b = CreateCompatibleBitmap(hdc, header->biWidth, height);
  if (!b) return nullptr;
  if ((init & CBM_INIT) && bits && info) SetDIBits(hdc, b, 0, UINT(height), bits, info, usage);
  return b;
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
  auto b = Get<BitmapObj>(bitmap, Kind::Bitmap);
  DibInfo d;
  if (!b || !ParseDib(info, &d) || !bits) return 0;
  Surface v = b->View();
  // One row of the DIB's full width, since the DIB may be wider than the bitmap and DecodeDibRow
  // writes d.width pixels.
  std::vector<std::uint32_t> row(size_t(d.width));
  const auto* src = static_cast<const std::uint8_t*>(bits);
  UINT end = std::min<UINT>(UINT(d.height), start + lines);
  int done = 0;
  for (UINT i = start; i < end; ++i) {
    int y = d.topDown ? int(i) : d.height - 1 - int(i);
    // Rows are matched from the top, and those below the bitmap are neither stored nor counted. A
    // bottom-up DIB of 10 rows onto 8 skips i = 0 and 1 (y = 9 and 8) and returns 8.
    if (y >= b->height) continue;
    DecodeDibRow(d, src + size_t(i - start) * d.stride, row.data());
    std::uint32_t* out = v.Row(y);
    int w = std::min(d.width, b->width);
    for (int x = 0; x < w; ++x) out[x] = v.mono ? MonoPixel(row[x]) : row[x];
    ++done;
  }
  return done;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT) {
  auto b = Get<BitmapObj>(bitmap, Kind::Bitmap);
  if (!b || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (!bits) {
    // Fill in the bitmap's format.
    if (h.biBitCount == 0) {
      h.biWidth = b->width;
      // Positive, so a caller that passes the filled header back gets its rows from the bottom up.
      h.biHeight = b->height;
      h.biPlanes = 1;
      h.biBitCount = WORD(b->bpp);
      h.biCompression = BI_RGB;
    }
    // Uses the depth in the header, which may be the caller's own choice and not that of the
    // bitmap.
    h.biSizeImage = DWORD(((size_t(b->width) * h.biBitCount + 31) / 32) * 4 * b->height);
    return b->height;
  }
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  int width = b->width;
  bool topDown = h.biHeight < 0;
  // Width and height are the bitmap's; from the header's height only the sign is used, for the row
  // order.
  int height = b->height;
  size_t stride = ((size_t(width) * bpp + 31) / 32) * 4;
  if (bpp == 1) {
    // Writes two colours behind the header, so for one bit per pixel the caller's `info` must have
    // room for both.
    info->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
    (&info->bmiColors[0])[1] = RGBQUAD{255, 255, 255, 0};
  }
  Surface v = b->View();
  auto* out = static_cast<std::uint8_t*>(bits);
  UINT end = std::min<UINT>(UINT(height), start + lines);
  int done = 0;
  for (UINT i = start; i < end; ++i) {
    int y = topDown ? int(i) : height - 1 - int(i);
    const std::uint32_t* in = v.Row(y);
    std::uint8_t* row = out + size_t(i - start) * stride;
    // Zeroes the padding, and also the bits that the one-bit case below merely sets and does not
    // clear.
    std::memset(row, 0, stride);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = in[x];
      if (bpp == 32) {
        std::memcpy(row + 4 * x, &p, 4);
      } else if (bpp == 24) {
        row[3 * x] = p & 0xFF, row[3 * x + 1] = (p >> 8) & 0xFF, row[3 * x + 2] = (p >> 16) & 0xFF;
      } else if (bpp == 16) {  // 5-5-5, blue in the low bits
        // Keeps the upper 5 bits of each channel: white becomes 31 + (31 << 5) + (31 << 10) =
        // 0x7FFF.
        const unsigned v = ((p & 0xFF) >> 3) | (((p >> 8) & 0xFF) >> 3) << 5 | (((p >> 16) & 0xFF) >> 3) << 10;
        row[2 * x] = std::uint8_t(v), row[2 * x + 1] = std::uint8_t(v >> 8);
      } else if (MonoPixel(p)) {
        row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
      }
    }
    ++done;
  }
  h.biWidth = width;
  h.biPlanes = 1;
  // The size of the whole bitmap, even if fewer rows were asked for.
  h.biSizeImage = DWORD(stride * height);
  return done;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
  auto b = Get<BitmapObj>(bitmap, Kind::Bitmap);
  if (!b || size < 0) return 0;
  Surface v = b->View();
  if (b->bpp == 1) {
    // Rows here are padded to 16 bits, not to 32 as in a DIB: 17 pixels take 4 bytes.
    size_t stride = ((size_t(b->width) + 15) / 16) * 2;
    size_t total = stride * b->height;
    // Without a buffer the answer is the number of bytes needed.
    if (!bits) return LONG(total);
    // Packed in full first, so that a size ending inside a row needs no special case.
    std::vector<std::uint8_t> all(total, 0);
    for (int y = 0; y < b->height; ++y)
      for (int x = 0; x < b->width; ++x)
        if (v.Row(y)[x] & 0xFFFFFF) all[size_t(y) * stride + (x >> 3)] |= std::uint8_t(0x80 >> (x & 7));
    size_t n = std::min<size_t>(total, size_t(size));
    std::memcpy(bits, all.data(), n);
    return LONG(n);
  }
  size_t total = size_t(b->width) * b->height * 4;
  if (!bits) return LONG(total);
  size_t n = std::min<size_t>(total, size_t(size));
  auto* out = static_cast<std::uint8_t*>(bits);
  // Stops once n bytes are written; the last row may be copied in part.
  for (int y = 0; y < b->height && size_t(y) * b->width * 4 < n; ++y) {
    size_t off = size_t(y) * b->width * 4;
    std::memcpy(out + off, v.Row(y), std::min<size_t>(size_t(b->width) * 4, n - off));
  }
  return LONG(n);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
  auto b = Get<BitmapObj>(bitmap, Kind::Bitmap);
  if (!b || !bits) return 0;
  Surface v = b->View();
  const auto* in = static_cast<const std::uint8_t*>(bits);
  if (b->bpp == 1) {
    size_t stride = ((size_t(b->width) + 15) / 16) * 2;
    size_t total = std::min<size_t>(stride * b->height, size);
    for (int y = 0; y < b->height; ++y)
      for (int x = 0; x < b->width; ++x) {
        size_t at = size_t(y) * stride + (x >> 3);
        // Ends at the first pixel whose byte was not supplied; the remaining pixels keep their
        // values.
        if (at >= total) return LONG(total);
        v.Row(y)[x] = ((in[at] >> (7 - (x & 7))) & 1) ? 0xFFFFFFu : 0u;
      }
    return LONG(total);
  }
  size_t total = std::min<size_t>(size_t(b->width) * b->height * 4, size);
  for (int y = 0; y < b->height; ++y) {
    size_t off = size_t(y) * b->width * 4;
    if (off >= total) break;
    std::memcpy(v.Row(y), in + off, std::min<size_t>(size_t(b->width) * 4, total - off));
  }
  return LONG(total);
}

// Reports 0 x 0 for a valid bitmap, so the result says nothing about its size in pixels.
BOOL GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE out) {
  auto b = Get<BitmapObj>(bitmap, Kind::Bitmap);
  if (!b || !out) return FALSE;
  *out = SIZE{0, 0};
  return TRUE;
}

HANDLE CopyImage(HANDLE image, UINT type, int width, int height, UINT flags) {
  if (type != IMAGE_BITMAP) return nullptr;
  auto b = Get<BitmapObj>(image, Kind::Bitmap);
  if (!b) return nullptr;
  // A width or height of 0 or less keeps that side of the original.
  int w = width > 0 ? width : b->width, h = height > 0 ? height : b->height;
  // The copy of a DIB section is one too, even without the flag.
  bool dib = (flags & LR_CREATEDIBSECTION) || b->dib;
  auto c = NewBitmap(w, h, b->bpp, dib, dib);
  if (!c) return nullptr;
  if (dib) {
    c->dibHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, DWORD(w * h * 4), 0, 0, 0, 0};
  }
  Source s;
  s.s = b->View();
  s.bounds = RECT{0, 0, b->width, b->height};
  Temp t;
  // HALFTONE averages or blends when the size changes; a mono bitmap still gets the nearest pixel,
  // and an equal size gives an exact copy.
  Scale(s, 0, 0, b->width, b->height, w, h, HALFTONE, RECT{0, 0, w, h}, &t);
  Surface v = c->View();
  for (int y = 0; y < h; ++y) std::memcpy(v.Row(y), t.view.Row(y), size_t(w) * 4);
  return Register(c);
}

// ---------------------------------------------------------------- blits

namespace {

// Guards the provider below. Both are function statics, built at first use, so a provider can be
// set during start-up regardless of initialisation order.
std::mutex& CaptureMutex() {
  static std::mutex mutex;
  return mutex;
}
// Returns a reference to shared state, so the caller must hold CaptureMutex while using it.
plat::ScreenCaptureProvider& CaptureProvider() {
  static plat::ScreenCaptureProvider provider;
  return provider;
}

// The desktop for a capturing blit from the screen DC, into `desktop` (which
// the source then points into); false to read the screen surface instead.
bool CaptureSource(const DCObj& src, plat::Image* desktop, Source* out) {
  // Copied under the lock but called after its release, so a slow provider does not block
  // SetScreenCaptureProvider, and one that calls it does not deadlock.
  plat::ScreenCaptureProvider provider;
  {
    std::lock_guard<std::mutex> lock(CaptureMutex());
    provider = CaptureProvider();
  }
  if (src.dcKind != DCKind::Screen || !provider || !provider(desktop)) return false;
  // The image must hold width x height pixels, because the Surface made from it is read to that
  // extent.
  if (desktop->width <= 0 || desktop->height <= 0 ||
      desktop->pixels.size() < std::size_t(desktop->width) * std::size_t(desktop->height))
    return false;
  out->s = Surface{desktop->pixels.data(), desktop->width, desktop->height, desktop->width};
  out->bounds = RECT{0, 0, desktop->width, desktop->height};
  out->bk = src.s.bkColour;
  return true;
}

}  // namespace

// Replaces the provider for later blits; one already copied by CaptureSource finishes its call. An
// empty provider turns capturing off.
void plat::SetScreenCaptureProvider(ScreenCaptureProvider provider) {
  std::lock_guard<std::mutex> lock(CaptureMutex());
  CaptureProvider() = std::move(provider);
}

BOOL BitBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, DWORD rop) {
  auto [dst, src] = GetDCPair(hdst, hsrc);
  if (!dst) return FALSE;
  const bool capture = (rop & CAPTUREBLT) != 0;
  rop &= ~(CAPTUREBLT | NOMIRRORBITMAP);
  std::uint8_t code = std::uint8_t((rop >> 16) & 0xFF);
  bool usesSrc = ((code >> 2) & 0x33) != (code & 0x33);
  DevBox d = ToDevice(*dst, x, y, width, height);
  // Without a source in the raster operation hsrc is ignored, so it may be null, as PatBlt passes
  // it.
  if (!usesSrc) {
    RECT r = Normalised(d.x, d.y, d.w, d.h);
    Source none;
    BlitCore(*dst, r, none, 0, 0, rop);
    return TRUE;
  }
  Source s;
  // Declared beside `s` and outside the condition, because `s` may point into its pixels until
  // BlitCore is done.
  plat::Image desktop;  // what a capturing blit reads
  if (!src || !((capture && CaptureSource(*src, &desktop, &s)) || SourceOf(*src, &s))) return FALSE;
  DevBox sb = ToDevice(*src, srcX, srcY, width, height);
  // Equal logical sizes can differ in device pixels when the two DCs map differently, and then the
  // blit becomes a stretch.
  if (sb.w != d.w || sb.h != d.h) {
    return StretchBlt(hdst, x, y, width, height, hsrc, srcX, srcY, width, height, rop);
  }
  RECT r = Normalised(d.x, d.y, d.w, d.h);
  // The sizes match including their signs here, so nothing is mirrored and the left and top edges
  // are enough to work out the offset.
  int sx = sb.w < 0 ? sb.x + sb.w : sb.x, sy = sb.h < 0 ? sb.y + sb.h : sb.y;
  BlitCore(*dst, r, s, sx - r.left, sy - r.top, rop);
  return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  std::uint8_t code = std::uint8_t((rop >> 16) & 0xFF);
  if (((code >> 2) & 0x33) != (code & 0x33)) return FALSE;  // a source is not allowed
  return BitBlt(hdc, x, y, width, height, nullptr, 0, 0, rop);
}

BOOL StretchBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  auto [dst, src] = GetDCPair(hdst, hsrc);
  if (!dst) return FALSE;
  rop &= ~(CAPTUREBLT | NOMIRRORBITMAP);
  std::uint8_t code = std::uint8_t((rop >> 16) & 0xFF);
  bool usesSrc = ((code >> 2) & 0x33) != (code & 0x33);
  // Cannot loop back: BitBlt hands over to StretchBlt only for operations that use the source.
  if (!usesSrc) return BitBlt(hdst, x, y, width, height, nullptr, 0, 0, rop);
  Source s;
  if (!src || !SourceOf(*src, &s)) return FALSE;
  DevBox d = ToDevice(*dst, x, y, width, height);
  DevBox sb = ToDevice(*src, srcX, srcY, srcWidth, srcHeight);
  // Equal sizes skip the temporary image and go to BlitCore directly, which handles overlap on a
  // shared surface itself.
  if (d.w == sb.w && d.h == sb.h && d.w > 0 && d.h > 0) {
    RECT r = Normalised(d.x, d.y, d.w, d.h);
    BlitCore(*dst, r, s, sb.x - r.left, sb.y - r.top, rop);
    return TRUE;
  }
  Stretched st;
  // An empty destination counts as success with nothing to draw, an empty source as failure.
  if (!StretchInto(*dst, d, s, sb, dst->s.stretchMode, &st)) return d.w == 0 || d.h == 0;
  BlitImage(*dst, st.x, st.y, st.img, src->s.bkColour, rop);
  return TRUE;
}

BOOL TransparentBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, int srcWidth,
                    int srcHeight, UINT key) {
  auto [dst, src] = GetDCPair(hdst, hsrc);
  Source s;
  if (!dst || !src || !SourceOf(*src, &s) || width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return FALSE;
  DevBox d = ToDevice(*dst, x, y, width, height);
  DevBox sb = ToDevice(*src, srcX, srcY, srcWidth, srcHeight);
  Stretched st;
  // Nearest pixel whatever the DC's stretch mode, since averaging would mix the key colour into
  // its neighbours and they would no longer match it.
  if (!StretchInto(*dst, d, s, sb, COLORONCOLOR, &st)) return FALSE;
  // Pixels outside the source stay transparent.
  std::uint32_t keyPx = PixelFromColour(key & 0xFFFFFF);
  // A one-bit source draws in the destination's colours (taken here: the
  // span callback cannot capture a structured binding in every compiler).
  const std::uint32_t monoSet = PixelFromColour(dst->s.bkColour);
  const std::uint32_t monoClear = PixelFromColour(dst->s.textColour);
  Surface out = dst->Target();
  Clip clip(*dst);
  const Temp& t = st.img;
  int ox = st.x, oy = st.y, w = t.view.width, h = t.view.height;
  int fullW = st.box.right - st.box.left, fullH = st.box.bottom - st.box.top;
  for (int yy = 0; yy < h; ++yy) {
    // Scale repeats edge pixels beyond the source, so the source position is worked out again to
    // leave those out. With sb.x -2, sb.w 4 and a box of 8 from x 0, xx = 0 gives -2 and is
    // skipped, while xx = 5 gives -2 + int(2.75) = 0 and is drawn.
    int sy = sb.y + int((oy + yy - st.box.top + 0.5) * sb.h / fullH);
    bool rowIn = sy >= s.bounds.top && sy < s.bounds.bottom;
    const std::uint32_t* in = t.view.Row(yy);
    clip.Span(oy + yy, ox, ox + w, [&](int a, int e) {
      std::uint32_t* o = out.Row(oy + yy);
      for (int xx = a; xx < e; ++xx) {
        int sx = sb.x + int((xx - st.box.left + 0.5) * sb.w / fullW);
        if (!rowIn || sx < s.bounds.left || sx >= s.bounds.right) continue;
        std::uint32_t p = in[xx - ox];
        // Compared before the colours are converted, so for a one-bit source the key is matched
        // against its stored black or white.
        if ((p & 0xFFFFFF) == keyPx) continue;
        if (s.s.mono && !out.mono) p = (p & 0xFFFFFF) ? monoSet : monoClear;
        o[xx] = out.mono ? MonoPixel(p) : p;
      }
    });
  }
  return TRUE;
}

BOOL AlphaBlend(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, int srcWidth,
                int srcHeight, BLENDFUNCTION blend) {
  auto [dst, src] = GetDCPair(hdst, hsrc);
  Source s;
  if (!dst || !src || !SourceOf(*src, &s) || blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 ||
      srcWidth < 0 || srcHeight < 0)
    return FALSE;
  DevBox d = ToDevice(*dst, x, y, width, height);
  DevBox sb = ToDevice(*src, srcX, srcY, srcWidth, srcHeight);
  // The source rectangle must lie inside the source.
  if (sb.x < s.bounds.left || sb.y < s.bounds.top || sb.x + sb.w > s.bounds.right || sb.y + sb.h > s.bounds.bottom)
    return FALSE;
  Stretched st;
  // Stretch modes other than HALFTONE are treated as nearest pixel.
  if (!StretchInto(*dst, d, s, sb, dst->s.stretchMode == HALFTONE ? HALFTONE : COLORONCOLOR, &st)) return FALSE;
  unsigned ca = blend.SourceConstantAlpha;
  bool perPixel = blend.AlphaFormat & AC_SRC_ALPHA;
  Surface out = dst->Target();
  Clip clip(*dst);
  const Temp& t = st.img;
  int ox = st.x, oy = st.y, w = t.view.width, h = t.view.height;
  for (int yy = 0; yy < h; ++yy) {
    const std::uint32_t* in = t.view.Row(yy);
    clip.Span(oy + yy, ox, ox + w, [&](int a, int e) {
      std::uint32_t* o = out.Row(oy + yy);
      for (int xx = a; xx < e; ++xx) {
        std::uint32_t sp = in[xx - ox], dp = o[xx];
        std::uint32_t v = 0;
        // The pixel's alpha scaled by the constant one: 128 and 128 give (16384 + 127) / 255 = 64.
        unsigned sa = perPixel ? ((sp >> 24) * ca + 127) / 255 : ca;
        for (int shift = 0; shift < 32; shift += 8) {
          unsigned sc = (sp >> shift) & 0xFF, dc = (dp >> shift) & 0xFF;
          // Without alpha in the source its top byte has no meaning, so it blends as fully opaque.
          if (shift == 24 && !perPixel) sc = 0xFF;
          // Premultiplied source when it has alpha; straight otherwise.
          unsigned c = perPixel ? (sc * ca + 127) / 255 + (dc * (255 - sa) + 127) / 255
                                : (sc * ca + dc * (255 - ca) + 127) / 255;
          // A source channel larger than its alpha can push the sum past 255: alpha 0, channel
          // 255, ca 255 over 100 gives 355. Uncapped, that would spill into the next channel.
          v |= std::min(c, 255u) << shift;
        }
        o[xx] = out.mono ? MonoPixel(v) : v;
      }
    });
  }
  return TRUE;
}

BOOL GradientFill(HDC hdc, TRIVERTEX* vertices, ULONG vertexCount, void* meshes, ULONG meshCount, ULONG mode) {
  auto dc = GetDC(hdc);
  if (!dc || !vertices || !meshes || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)) return FALSE;
  auto* rects = static_cast<GRADIENT_RECT*>(meshes);
  Surface out = dc->Target();
  Clip clip(*dc);
  for (ULONG m = 0; m < meshCount; ++m) {
    // Checked as each rectangle's turn comes, so the ones before a bad index are already drawn
    // when this fails.
    if (rects[m].UpperLeft >= vertexCount || rects[m].LowerRight >= vertexCount) return FALSE;
    TRIVERTEX a = vertices[rects[m].UpperLeft], b = vertices[rects[m].LowerRight];
    POINT pa = dc->ToDevice(a.x, a.y), pb = dc->ToDevice(b.x, b.y);
    // The colours run from the first vertex to the second along the axis.
    bool horizontal = mode == GRADIENT_FILL_RECT_H;
    // Colours and points are swapped together, so offset 0 is the left or top edge and keeps the
    // colour of its own vertex.
    if ((horizontal ? pa.x > pb.x : pa.y > pb.y)) std::swap(a, b), std::swap(pa, pb);
    RECT r{std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::max(pa.x, pb.x), std::max(pa.y, pb.y)};
    std::int64_t n = horizontal ? std::int64_t(r.right) - r.left : std::int64_t(r.bottom) - r.top;
    if (n <= 0 || r.left >= r.right || r.top >= r.bottom) continue;
    auto colourAt = [&](std::int64_t i) {
      auto mix = [&](COLOR16 c0, COLOR16 c1) {
        // Channels are 16 bits wide and the high byte is the one drawn.
        std::int64_t v0 = c0 >> 8, v1 = c1 >> 8;
        // The first pixel gets the first colour and the last pixel exactly the second: from 0 to
        // 255 over n = 5, offset 2 gives 255 x 2 / 4 = 127. The test for n > 1 avoids dividing by
        // 0.
        return std::uint32_t(n > 1 ? v0 + (v1 - v0) * i / (n - 1) : v0);
      };
      std::uint32_t v = (mix(a.Alpha, b.Alpha) << 24) | (mix(a.Red, b.Red) << 16) | (mix(a.Green, b.Green) << 8) |
                        mix(a.Blue, b.Blue);
      return out.mono ? MonoPixel(v) : v;
    };
    // Colours are worked out for the visible pixels only.
    clip.Rects(r, [&](const RECT& c) {
      for (int yy = c.top; yy < c.bottom; ++yy) {
        std::uint32_t* o = out.Row(yy);
        if (horizontal) {
          // Measured from the edge of the full rectangle, not of the clip piece, so clipping does
          // not shift the gradient.
          for (int x = c.left; x < c.right; ++x) o[x] = colourAt(std::int64_t(x) - r.left);
        } else {
          std::fill(o + c.left, o + c.right, colourAt(std::int64_t(yy) - r.top));
        }
      }
    });
  }
  return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
  auto dc = GetDC(hdc);
  if (!dc) return CLR_INVALID;
  POINT p = dc->ToDevice(x, y);
  Surface t = dc->Target();
  // The clip test also has to pass before the pixel is addressed; a point outside gives
  // CLR_INVALID and leaves the surface alone.
  if (!t.Valid() || !dc->EffectiveClip().Contains(p.x, p.y)) return CLR_INVALID;
  std::uint32_t v = PixelFromColour(colour & 0xFFFFFF);
  if (t.mono) v = MonoPixel(v);
  t.Row(p.y)[p.x] = v;
  // Returns the colour actually stored, which on a mono surface can differ from the one asked for.
  return ColourFromPixel(v);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  auto dc = GetDC(hdc);
  if (!dc) return CLR_INVALID;
  POINT p = dc->ToDevice(x, y);
  Surface t = dc->Target();
  if (!t.Valid() || !dc->EffectiveClip().Contains(p.x, p.y)) return CLR_INVALID;
  return ColourFromPixel(t.Row(p.y)[p.x] & 0xFFFFFF);
}

// ---------------------------------------------------------------- DIBs to devices

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
  auto dc = GetDC(hdc);
  Temp t;
  DibInfo d;
  if (!dc || !DibToTemp(info, bits, startScan, lines, &t, &d)) return 0;
  // Source y counts from the bottom row for bottom-up DIBs.
  int top = d.topDown ? srcY : d.height - srcY - int(height);
  Source s;
  s.s = t.view;
  s.bounds = RECT{0, 0, d.width, d.height};
  // Only the position goes through the DC's mapping; width and height are taken as device pixels,
  // so nothing is scaled.
  POINT p = dc->ToDevice(x, y);
  RECT r{p.x, p.y, p.x + LONG(width), p.y + LONG(height)};
  // Parts of the source rectangle outside the DIB are trimmed by BlitCore, so srcX and `top` may
  // be out of range.
  BlitCore(*dc, r, s, srcX - p.x, top - p.y, SRCCOPY);
  return int(lines);
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT, DWORD rop) {
  auto dc = GetDC(hdc);
  Temp t;
  DibInfo d;
  if (!dc || !DibToTemp(info, bits, 0, 0x7FFFFFFF, &t, &d)) return 0;
  // Turns a y counted from the bottom row into one from the top: with a height of 100, srcY 0 and
  // srcHeight 30 start at row 70.
  int top = d.topDown ? srcY : d.height - srcY - srcHeight;
  Source s;
  s.s = t.view;
  s.bounds = RECT{0, 0, d.width, d.height};
  DevBox db = ToDevice(*dc, x, y, width, height);
  // The source box is in DIB pixels and does not go through the mapping, unlike the destination.
  DevBox sb{srcX, top, srcWidth, srcHeight};
  rop &= ~(CAPTUREBLT | NOMIRRORBITMAP);
  if (db.w == sb.w && db.h == sb.h && db.w > 0 && db.h > 0) {
    BlitCore(*dc, RECT{db.x, db.y, db.x + db.w, db.y + db.h}, s, sb.x - db.x, sb.y - db.y, rop);
    return d.height;
  }
  Stretched st;
  if (!StretchInto(*dc, db, s, sb, dc->s.stretchMode, &st)) return 0;
  // White is the background colour for a mono destination, the same as the default in Source that
  // the direct path above uses.
  BlitImage(*dc, st.x, st.y, st.img, 0xFFFFFF, rop);
  return d.height;
}
