// Pens, brushes and shapes; region painting; smooth (anti-aliased) drawing.
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"

namespace plat::gdi {

// Each entry of rows holds the x crossings of one scanline in pairs, so {2, 5, 9, 12} paints x 2
// to 4 and 9 to 11. A crossing without a partner is ignored. The clip hands back only the visible
// parts of each pair, which is why the row can then be written directly. A rop2 of 0 means a plain
// copy of the brush.
void FillSpansWithBrush(DCObj& dc, const Clip& clip, const BrushObj& brush, int top,
                        const std::vector<std::vector<int>>& rows, int rop2) {
  Surface t = dc.Target();
  if (!t.Valid() || BrushIsNull(&brush)) return;
  for (size_t i = 0; i < rows.size(); ++i) {
    int y = top + int(i);
    const auto& xs = rows[i];
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      clip.Span(y, xs[k], xs[k + 1], [&](int a, int e) {
        std::uint32_t* o = t.Row(y);
        for (int x = a; x < e; ++x) {
          std::uint32_t p = BrushPixel(dc, brush, x, y);
          std::uint32_t v = rop2 ? Rop2(rop2, p, o[x]) : p;
          // The top byte of a 32-bit pixel is cleared by a plain copy but kept from the
          // destination under any other raster operation.
          o[x] = t.mono ? MonoPixel(v) : (v & 0xFFFFFFu) | (rop2 == R2_COPYPEN || !rop2 ? 0u : (o[x] & 0xFF000000u));
        }
      });
    }
  }
}

void FillRgnWithBrush(DCObj& dc, const Clip& clip, const Rgn& rgn, const BrushObj& brush, int rop2) {
  Surface t = dc.Target();
  if (!t.Valid() || BrushIsNull(&brush)) return;
  // A single-colour brush that simply replaces the destination needs no per-pixel lookup, so whole
  // runs are filled with one value. Any other raster operation has to read the destination and
  // takes the slow path.
  bool solid = (brush.style == BS_SOLID || brush.dcBrush) && (!rop2 || rop2 == R2_COPYPEN);
  // The position does not matter for a solid brush, so (0, 0) serves for the whole region.
  std::uint32_t sp = solid ? BrushPixel(dc, brush, 0, 0) : 0;
  if (t.mono) sp = MonoPixel(sp);
  // Cutting the region to the clip first is what allows the loops below to write through row
  // pointers without testing each pixel.
  Rgn visible = Rgn::Combine(rgn, clip.rgn(), RGN_AND);
  for (const Band& b : visible.bands)
    for (int y = b.top; y < b.bottom; ++y) {
      std::uint32_t* o = t.Row(y);
      for (size_t k = 0; k < b.xs.size(); k += 2) {
        if (solid) {
          std::fill(o + b.xs[k], o + b.xs[k + 1], sp);
          continue;
        }
        for (int x = b.xs[k]; x < b.xs[k + 1]; ++x) {
          std::uint32_t v = rop2 ? Rop2(rop2, BrushPixel(dc, brush, x, y), o[x]) : BrushPixel(dc, brush, x, y);
          o[x] = t.mono ? MonoPixel(v) : v;
        }
      }
    }
}

// Pen pixels of both thin lines and wide outlines end here, so this is the one place where the
// DC's raster operation is applied to pen output. The range is half open: x1 itself is not
// painted.
void PenSpan(DCObj& dc, const Clip& clip, int y, int x0, int x1, std::uint32_t colour) {
  Surface t = dc.Target();
  if (!t.Valid()) return;
  clip.Span(y, x0, x1, [&](int a, int e) {
    std::uint32_t* o = t.Row(y);
    for (int x = a; x < e; ++x) {
      std::uint32_t v = Rop2(dc.s.rop2, colour, o[x]);
      o[x] = t.mono ? MonoPixel(v) : v;
    }
  });
}

namespace {

void PenRgn(DCObj& dc, const Clip& clip, const Rgn& rgn, std::uint32_t colour) {
  for (const Band& b : rgn.bands)
    for (int y = b.top; y < b.bottom; ++y)
      for (size_t k = 0; k < b.xs.size(); k += 2) PenSpan(dc, clip, y, b.xs[k], b.xs[k + 1], colour);
}

// Widths 0 and 1 stay one device pixel at every scale. Larger widths are scaled from logical units
// but never drop below one pixel.
int PenWidth(const DCObj& dc) {
  if (!dc.s.pen) return 1;
  int w = dc.s.pen->width <= 1 ? 1 : std::max(1, dc.DW(dc.s.pen->width));
  return w;
}

// A DC without a pen counts as having a null pen. Callers test this before they read the pen's
// style.
bool PenIsNull(const DCObj& dc) { return !dc.s.pen || dc.s.pen->style == PS_NULL; }

// Shapes are rasterised only over the rows the DC's clip can show.
struct Rows {
  int top, bottom;
};
// These rows are handed to the rasterisers as limits, so a huge shape costs no more than the rows
// that can show.
Rows ClipRows(const DCObj& dc) {
  RECT b = dc.EffectiveClip().Box();
  return Rows{b.top, b.bottom};
}

// Dash patterns of cosmetic pens, in pixels: on, off, on, off ...
std::vector<int> DashPattern(int style) {
  // Entries at even positions are drawn and those at odd positions are gaps. An empty list means a
  // solid line.
  switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

// Cuts the segment a-b to the box (Liang-Barsky); false when nothing is left.
// `skipped` receives the steps of the line before the part kept.
bool ClipSegment(POINT* a, POINT* b, const RECT& box, std::int64_t* skipped) {
  double x0 = a->x, y0 = a->y, dx = double(b->x) - a->x, dy = double(b->y) - a->y;
  double t0 = 0, t1 = 1;
  // Handles one side of the box. A negative p means the line is entering across that side and may
  // raise t0; a positive p means it is leaving and may lower t1. With p zero the line runs
  // parallel and survives only if it lies on the inner side. For a line from x 0 to 10 and a left
  // side at 4, p is -10 and q is -4, so t0 becomes 0.4.
  auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!edge(-dx, x0 - box.left) || !edge(dx, box.right - x0) || !edge(-dy, y0 - box.top) ||
      !edge(dy, box.bottom - y0))
    return false;
  // The line walker takes one step per pixel along the longer axis, so the skipped share is
  // measured on that axis. A 10-pixel line entered at t0 0.4 has skipped 4 steps.
  double steps = std::max(std::fabs(dx), std::fabs(dy));
  *skipped = std::int64_t(t0 * steps);
  POINT na{LONG(std::lround(x0 + t0 * dx)), LONG(std::lround(y0 + t0 * dy))};
  // An end that was not cut keeps its exact coordinates. Both new points are computed from the
  // saved start and deltas, so neither assignment disturbs the other.
  if (t1 < 1) *b = POINT{LONG(std::lround(x0 + t1 * dx)), LONG(std::lround(y0 + t1 * dy))};
  *a = na;
  return true;
}

// A one-pixel line from a to b (device), the last point left out.
void ThinLine(DCObj& dc, const Clip& clip, POINT a, POINT b, std::uint32_t colour, std::int64_t* dashPos) {
  std::vector<int> dash = DashPattern(dc.s.pen ? dc.s.pen->style : PS_SOLID);
  int period = 0;
  for (int d : dash) period += d;
  // This equals the number of pixels the loop below would walk for the uncut line.
  std::int64_t whole = std::max(std::llabs(std::int64_t(b.x) - a.x), std::llabs(std::int64_t(b.y) - a.y));
  // The shared dash position advances by the full length before any clipping or early return, so
  // the next segment continues the pattern in phase even if this one is out of sight.
  std::int64_t startPos = *dashPos;
  *dashPos += whole;
  // Only the part of the line that can show is walked.
  RECT box = clip.rgn().Box();
  // The margin keeps the rounded cut points outside the visible area, so a shift or an omitted
  // last pixel at a cut does not show.
  box = RECT{box.left - 2, box.top - 2, box.right + 2, box.bottom + 2};
  std::int64_t skipped = 0;
  if (!ClipSegment(&a, &b, box, &skipped)) return;
  std::int64_t pos = startPos + skipped;
  std::uint32_t gap = PixelFromColour(dc.s.bkColour);
  // Bresenham setup: dx is held positive and dy negative, so one error term serves all eight
  // directions.
  int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  int x = a.x, y = a.y;
  // Leaving out the last point means joined segments do not paint their shared vertex twice, which
  // would undo itself under an inverting raster operation. A line of zero length paints nothing.
  while (!(x == b.x && y == b.y)) {
    bool on = true;
    if (period) {
      // Finds the dash entry that contains the current step. For PS_DASHDOT the period is 24; at
      // step 16 the running sums are 9, 15 and 18, so entry 2 is chosen and the pixel is drawn.
      int at = int(pos++ % period), acc = 0;
      for (size_t i = 0; i < dash.size(); ++i) {
        acc += dash[i];
        if (at < acc) {
          on = (i % 2) == 0;
          break;
        }
      }
    }
    if (on) PenSpan(dc, clip, y, x, x + 1, colour);
    else if (dc.s.bkMode == OPAQUE) PenSpan(dc, clip, y, x, x + 1, gap);
    // The doubled error is taken once, before either update, so both tests see the same value and
    // a step can be diagonal. With dx 4 and dy -2, err starts at 2 and e2 is 4: both tests pass,
    // and x and y move together.
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

// A wide line with round ends as a region.
Rgn WideLine(POINT a, POINT b, int width, Rows rows) {
  double r = width / 2.0;
  double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  Rgn out;
  // A segment of zero length has no direction to offset, so it is left to the round ends alone and
  // becomes a dot.
  if (len > 0) {
    // The perpendicular of the line scaled to half the width; adding and subtracting it at both
    // ends gives the four corners of the body.
    double nx = -dy / len * r, ny = dx / len * r;
    std::vector<POINT> quad = {
        POINT{LONG(std::lround(a.x + nx)), LONG(std::lround(a.y + ny))},
        POINT{LONG(std::lround(b.x + nx)), LONG(std::lround(b.y + ny))},
        POINT{LONG(std::lround(b.x - nx)), LONG(std::lround(b.y - ny))},
        POINT{LONG(std::lround(a.x - nx)), LONG(std::lround(a.y - ny))},
    };
    int top = 0;
    auto spans = PolygonRows({quad}, WINDING, &top, rows.top, rows.bottom);
    out = Rgn::FromRows(top, spans);
  }
  // Splitting the width this way keeps the end circles exactly width pixels across for odd widths
  // too: width 5 gives lo 2 and hi 3.
  int lo = int(std::floor(r)), hi = width - lo;
  out = Rgn::Combine(out, EllipseRgn(a.x - lo, a.y - lo, a.x + hi, a.y + hi, rows.top, rows.bottom), RGN_OR);
  out = Rgn::Combine(out, EllipseRgn(b.x - lo, b.y - lo, b.x + hi, b.y + hi, rows.top, rows.bottom), RGN_OR);
  return out;
}

// Takes logical points and converts them itself, so callers must not pass device points. Thin
// lines are walked segment by segment with one running dash position. Wide lines ignore the dash
// pattern and become a region.
void StrokePolyline(DCObj& dc, const std::vector<POINT>& logical, bool closed) {
  if (PenIsNull(dc) || logical.size() < 2) return;
  Clip clip(dc);
  std::uint32_t colour = PenPixel(dc);
  std::vector<POINT> pts;
  for (const POINT& p : logical) pts.push_back(dc.ToDevice(p.x, p.y));
  if (closed) pts.push_back(pts.front());
  int width = PenWidth(dc);
  if (width <= 1) {
    std::int64_t dashPos = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) ThinLine(dc, clip, pts[i], pts[i + 1], colour, &dashPos);
    return;
  }
  // All wide segments are merged before painting, so pixels where they overlap at a joint meet the
  // raster operation once, not once per segment.
  Rgn all;
  Rows rows = ClipRows(dc);
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    all = Rgn::Combine(all, WideLine(pts[i], pts[i + 1], width, rows), RGN_OR);
  PenRgn(dc, clip, all, colour);
}

// Outline and interior of a closed shape whose outer edge is `outer` and
// whose inside (inside the pen) is `inner`.
void PaintShape(DCObj& dc, const Rgn& outer, const Rgn& inner) {
  Clip clip(dc);
  // With a pen, the brush gets only the inside and the pen the ring between the two regions, so no
  // pixel is painted by both. Without a pen the brush takes the whole outer region.
  if (!BrushIsNull(dc.s.brush.get())) FillRgnWithBrush(dc, clip, PenIsNull(dc) ? outer : inner, *dc.s.brush, dc.s.rop2);
  if (!PenIsNull(dc)) PenRgn(dc, clip, Rgn::Combine(outer, inner, RGN_DIFF), PenPixel(dc));
}

// Sorts the corners after mapping, so swapped arguments or a mirrored axis still give left <=
// right and top <= bottom.
RECT DeviceBox(const DCObj& dc, int l, int t, int r, int b) {
  POINT a = dc.ToDevice(l, t), c = dc.ToDevice(r, b);
  return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// The pen's outer box of a shape given by its bounding rectangle: a null pen
// leaves the right and bottom edges out; wide pens straddle the edge.
RECT OuterBox(const DCObj& dc, RECT r) {
  if (PenIsNull(dc)) {
    return RECT{r.left, r.top, r.right - 1, r.bottom - 1};
  }
  int w = PenWidth(dc);
  if (w > 1 && dc.s.pen->style != PS_INSIDEFRAME) {
    // A box from 10 to 20 with width 3 grows to 9 to 21, so the pen covers 9 to 11 on the left and
    // 18 to 20 on the right, centred on the first and last pixel of the box. An even width puts
    // its extra pixel to the right and below.
    int lo = (w - 1) / 2, hi = w / 2;
    return RECT{r.left - lo, r.top - lo, r.right + hi, r.bottom + hi};
  }
  return r;
}

// Angle of a point around a centre, counter-clockwise with y down, in [0, 2pi).
double AngleOf(double cx, double cy, double x, double y) {
  // The y difference is negated because device y grows downwards, while atan2 counts angles with y
  // growing upwards.
  double a = std::atan2(-(y - cy), x - cx);
  return a < 0 ? a + 2 * M_PI : a;
}

// Keeps the pixels of the shape whose centres lie on the counter-clockwise sweep from start to
// end. It tests pixels one by one and makes a rectangle for each one kept, so callers first cut
// the shape to the visible region.
Rgn Sector(const Rgn& shape, RECT box, POINT start, POINT end) {
  double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  double a0 = AngleOf(cx, cy, start.x, start.y), a1 = AngleOf(cx, cy, end.x, end.y);
  // Start and end in the same direction mean the full turn, not an empty slice.
  if (std::fabs(a0 - a1) < 1e-9) return shape;
  double span = a1 - a0;
  // Angles are measured relative to the start so that a sweep may cross zero. From 270 to 90
  // degrees the span is -180 + 360 = 180; a pixel at 0 degrees gives -270 + 360 = 90 and is kept.
  if (span < 0) span += 2 * M_PI;
  std::vector<RECT> keep;
  for (const Band& b : shape.bands)
    for (int y = b.top; y < b.bottom; ++y)
      for (size_t k = 0; k < b.xs.size(); k += 2)
        for (int x = b.xs[k]; x < b.xs[k + 1]; ++x) {
          double a = AngleOf(cx, cy, x + 0.5, y + 0.5) - a0;
          if (a < 0) a += 2 * M_PI;
          if (a <= span) keep.push_back(RECT{x, y, x + 1, y + 1});
        }
  return Rgn::FromRects(keep);
}

}  // namespace

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

std::shared_ptr<BrushObj> B(HBRUSH h) {
  if (!h) return nullptr;
  // A system colour index + 1 may stand for its brush.
  auto v = reinterpret_cast<std::uintptr_t>(h);
  // A handle value of 6, which is COLOR_WINDOW + 1, resolves to the system brush of index 5.
  if (v >= 1 && v <= 31) return Get<BrushObj>(GetSysColorBrush(int(v - 1)), Kind::Brush);
  return Get<BrushObj>(h, Kind::Brush);
}

// Shifts a copy to where logical (0, 0) lands on the device, so the region object itself stays
// unchanged.
Rgn LogicalRgnToDevice(const DCObj& dc, const Rgn& r) {
  Rgn out = r;
  POINT o = dc.ToDevice(0, 0);
  out.Offset(o.x, o.y);
  return out;
}

}  // namespace

// Passes 0 as raster operation, so the fill replaces pixels whatever rop2 the DC has set. The
// right and bottom edges are not painted.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  auto dc = GetDC(hdc);
  auto b = B(brush);
  if (!dc || !rect || !b) return 0;
  RECT d = DeviceBox(*dc, rect->left, rect->top, rect->right, rect->bottom);
  Clip clip(*dc);
  FillRgnWithBrush(*dc, clip, Rgn::FromRect(d.left, d.top, d.right, d.bottom), *b, 0);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  auto dc = GetDC(hdc);
  auto b = B(brush);
  if (!dc || !rect || !b) return 0;
  RECT d = DeviceBox(*dc, rect->left, rect->top, rect->right, rect->bottom);
  if (d.left >= d.right || d.top >= d.bottom) return 0;
  Rgn outer = Rgn::FromRect(d.left, d.top, d.right, d.bottom);
  // The inset is made in device pixels, so the frame stays one pixel thick at every scale.
  Rgn inner = Rgn::FromRect(d.left + 1, d.top + 1, d.right - 1, d.bottom - 1);
  Clip clip(*dc);
  FillRgnWithBrush(*dc, clip, Rgn::Combine(outer, inner, RGN_DIFF), *b, 0);
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  if (!rect) return FALSE;
  // DSTINVERT uses only the destination, so the selected brush has no influence.
  return PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  auto dc = GetDC(hdc);
  if (!dc || !rect) return FALSE;
  RECT d = DeviceBox(*dc, rect->left, rect->top, rect->right, rect->bottom);
  if (d.left >= d.right || d.top >= d.bottom) return TRUE;
  Surface t = dc->Target();
  if (!t.Valid()) return FALSE;
  Clip clip(*dc);
  // Every other pixel of the border is inverted, so drawing twice restores it.
  Rgn border = Rgn::Combine(Rgn::FromRect(d.left, d.top, d.right, d.bottom),
                            Rgn::FromRect(d.left + 1, d.top + 1, d.right - 1, d.bottom - 1), RGN_DIFF);
  // The loops below write straight into the surface, so the border must be cut to the clip first.
  // The checkerboard depends on device coordinates alone, which makes a second identical call hit
  // the same pixels.
  Rgn visible = Rgn::Combine(border, clip.rgn(), RGN_AND);
  for (const Band& b : visible.bands)
    for (int y = b.top; y < b.bottom; ++y)
      for (size_t k = 0; k < b.xs.size(); k += 2)
        for (int x = b.xs[k]; x < b.xs[k + 1]; ++x)
          if (((x + y) & 1) == 0) t.Row(y)[x] ^= 0xFFFFFFu;
  return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
  auto dc = GetDC(hdc);
  auto r = Get<RegionObj>(region, Kind::Region);
  auto b = B(brush);
  if (!dc || !r || !b) return FALSE;
  Clip clip(*dc);
  FillRgnWithBrush(*dc, clip, LogicalRgnToDevice(*dc, r->rgn), *b, 0);
  return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN region) {
  auto dc = GetDC(hdc);
  if (!dc || !dc->s.brush) return FALSE;
  // Going back through the handle reuses the region checks and the plain-copy fill of FillRgn.
  return FillRgn(hdc, region, static_cast<HBRUSH>(dc->s.brush->handle));
}

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
  auto dc = GetDC(hdc);
  auto r = Get<RegionObj>(region, Kind::Region);
  auto b = B(brush);
  if (!dc || !r || !b || width <= 0 || height <= 0) return FALSE;
  const Rgn& g = r->rgn;
  Rgn inner = g;
  // Shrinks the region by intersecting it with copies moved in the four directions. For columns 0
  // to 9 and a width of 2, the copies cover 2 to 11 and -2 to 7, which leaves 2 to 7; the frame is
  // then columns 0, 1, 8 and 9.
  for (auto [dx, dy] : {std::pair{width, 0}, std::pair{-width, 0}, std::pair{0, height}, std::pair{0, -height}}) {
    Rgn moved = g;
    moved.Offset(dx, dy);
    inner = Rgn::Combine(inner, moved, RGN_AND);
  }
  Clip clip(*dc);
  FillRgnWithBrush(*dc, clip, LogicalRgnToDevice(*dc, Rgn::Combine(g, inner, RGN_DIFF)), *b, 0);
  return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN region) {
  auto dc = GetDC(hdc);
  auto r = Get<RegionObj>(region, Kind::Region);
  if (!dc || !r) return FALSE;
  Surface t = dc->Target();
  Clip clip(*dc);
  // Once cut to the clip, each pixel can be flipped in place. The XOR touches the lower 24 bits
  // only, so the top byte is kept and a second call restores the picture.
  Rgn v = Rgn::Combine(LogicalRgnToDevice(*dc, r->rgn), clip.rgn(), RGN_AND);
  for (const Band& b : v.bands)
    for (int y = b.top; y < b.bottom; ++y)
      for (size_t k = 0; k < b.xs.size(); k += 2)
        for (int x = b.xs[k]; x < b.xs[k + 1]; ++x) t.Row(y)[x] ^= 0xFFFFFFu;
  return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  // The old position has to be handed out before it is overwritten. It is kept in logical units
  // and mapped only when a line is drawn.
  if (previous) *previous = dc->s.position;
  dc->s.position = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT out) {
  auto dc = GetDC(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->s.position;
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  StrokePolyline(*dc, {dc->s.position, POINT{x, y}}, false);
  // The position moves even when a null pen draws nothing. The end pixel of a thin line is left
  // out, and a following LineTo starts with it.
  dc->s.position = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  auto dc = GetDC(hdc);
  if (!dc || !points || count < 2) return FALSE;
  StrokePolyline(*dc, std::vector<POINT>(points, points + count), false);
  return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count) {
  auto dc = GetDC(hdc);
  if (!dc || !points) return FALSE;
  // The current position becomes the first vertex. With a count of 0 this single point draws
  // nothing and the position stays where it was.
  std::vector<POINT> pts{dc->s.position};
  pts.insert(pts.end(), points, points + count);
  StrokePolyline(*dc, pts, false);
  if (count) dc->s.position = points[count - 1];
  return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) {
  auto dc = GetDC(hdc);
  if (!dc || !points || !counts || polygons <= 0) return FALSE;
  // Two copies are kept because the fill needs device points, while StrokePolyline expects logical
  // ones and maps them itself.
  std::vector<std::vector<POINT>> device;
  std::vector<std::vector<POINT>> logical;
  const POINT* p = points;
  for (int i = 0; i < polygons; ++i) {
    // Nothing is drawn until all counts have been checked, so a bad count leaves the surface
    // untouched.
    if (counts[i] < 2) return FALSE;
    logical.emplace_back(p, p + counts[i]);
    std::vector<POINT> d;
    for (int k = 0; k < counts[i]; ++k) d.push_back(dc->ToDevice(p[k].x, p[k].y));
    device.push_back(std::move(d));
    p += counts[i];
  }
  if (!BrushIsNull(dc->s.brush.get())) {
    int top = 0;
    Rows clipRows = ClipRows(*dc);
    // All polygons go into one rasteriser call, so overlaps and holes between them follow the DC's
    // fill mode.
    auto rows = PolygonRows(device, dc->s.polyFillMode, &top, clipRows.top, clipRows.bottom);
    Clip clip(*dc);
    FillSpansWithBrush(*dc, clip, *dc->s.brush, top, rows, dc->s.rop2);
  }
  // Outlines come after the fill, so the pen lies on top of the brush along the edges.
  for (const auto& poly : logical) StrokePolyline(*dc, poly, true);
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) { return PolyPolygon(hdc, points, &count, 1); }

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  RECT o = OuterBox(*dc, DeviceBox(*dc, l, t, r, b));
  int w = PenIsNull(*dc) ? 0 : PenWidth(*dc);
  // PaintShape would give an unbroken ring, so thin dashed and dotted pens go through the line
  // walker instead.
  if (!PenIsNull(*dc) && PenWidth(*dc) <= 1 && dc->s.pen->style != PS_SOLID && dc->s.pen->style != PS_INSIDEFRAME) {
    // Styled thin outline: fill inside, then stroke the edges.
    Clip clip(*dc);
    if (!BrushIsNull(dc->s.brush.get()))
      FillRgnWithBrush(*dc, clip, Rgn::FromRect(o.left + 1, o.top + 1, o.right - 1, o.bottom - 1), *dc->s.brush,
                       dc->s.rop2);
    // The corners are given in logical units, since StrokePolyline maps them, and sit one unit
    // inside the right and bottom edges because these are exclusive.
    POINT pts[4] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}};
    StrokePolyline(*dc, std::vector<POINT>(pts, pts + 4), true);
    return TRUE;
  }
  // Without a pen w is 0, so both rectangles coincide and the brush fills all of it.
  PaintShape(*dc, Rgn::FromRect(o.left, o.top, o.right, o.bottom),
             Rgn::FromRect(o.left + w, o.top + w, o.right - w, o.bottom - w));
  return TRUE;
}

BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int ew, int eh) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  RECT o = OuterBox(*dc, DeviceBox(*dc, l, t, r, b));
  int w = PenIsNull(*dc) ? 0 : PenWidth(*dc);
  int dew = dc->DW(ew), deh = dc->DH(eh);
  Rows rows = ClipRows(*dc);
  // The inner corners lose the pen width on both sides, so a corner 20 wide under a pen of 3
  // becomes 14 and the outline keeps an even thickness round the bend.
  PaintShape(*dc, RoundRectRgn(o.left, o.top, o.right, o.bottom, dew, deh, rows.top, rows.bottom),
             RoundRectRgn(o.left + w, o.top + w, o.right - w, o.bottom - w, dew - 2 * w, deh - 2 * w, rows.top,
                          rows.bottom));
  return TRUE;
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  RECT o = OuterBox(*dc, DeviceBox(*dc, l, t, r, b));
  int w = PenIsNull(*dc) ? 0 : PenWidth(*dc);
  Rows rows = ClipRows(*dc);
  PaintShape(*dc, EllipseRgn(o.left, o.top, o.right, o.bottom, rows.top, rows.bottom),
             EllipseRgn(o.left + w, o.top + w, o.right - w, o.bottom - w, rows.top, rows.bottom));
  return TRUE;
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int sx, int sy, int ex, int ey) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  // An arc has no interior, so without a pen there is nothing to paint and the call still
  // succeeds.
  if (PenIsNull(*dc)) return TRUE;
  RECT box = DeviceBox(*dc, l, t, r, b);
  RECT o = OuterBox(*dc, box);
  int w = PenWidth(*dc);
  Rows rows = ClipRows(*dc);
  Rgn ring = Rgn::Combine(EllipseRgn(o.left, o.top, o.right, o.bottom, rows.top, rows.bottom),
                          EllipseRgn(o.left + w, o.top + w, o.right - w, o.bottom - w, rows.top, rows.bottom), RGN_DIFF);
  Clip clip(*dc);
  ring = Rgn::Combine(ring, clip.rgn(), RGN_AND);  // the angle test runs on visible pixels only
  // The angles are taken around the box as given, not the one widened for the pen.
  PenRgn(*dc, clip, Sector(ring, box, dc->ToDevice(sx, sy), dc->ToDevice(ex, ey)), PenPixel(*dc));
  return TRUE;
}

BOOL Pie(HDC hdc, int l, int t, int r, int b, int sx, int sy, int ex, int ey) {
  auto dc = GetDC(hdc);
  if (!dc) return FALSE;
  RECT box = DeviceBox(*dc, l, t, r, b);
  RECT o = OuterBox(*dc, box);
  int w = PenIsNull(*dc) ? 0 : PenWidth(*dc);
  POINT s = dc->ToDevice(sx, sy), e = dc->ToDevice(ex, ey);
  Rows rows = ClipRows(*dc);
  Rgn visible = Clip(*dc).rgn();
  // Both ellipses are cut by the same angles, and only after reduction to the visible region,
  // because Sector tests every pixel it is given.
  auto cut = [&](Rgn&& shape) { return Sector(Rgn::Combine(shape, visible, RGN_AND), box, s, e); };
  Rgn outer = cut(EllipseRgn(o.left, o.top, o.right, o.bottom, rows.top, rows.bottom));
  Rgn inner = cut(EllipseRgn(o.left + w, o.top + w, o.right - w, o.bottom - w, rows.top, rows.bottom));
  PaintShape(*dc, outer, inner);
  return TRUE;
}

// ------------------------------------------------------------------ smooth drawing

namespace plat {

namespace {

// Gathers what one smooth drawing call needs. Callers must check ok() before anything else: with
// no DC or no valid surface the constructor stops early, the clip stays empty, and the mapping
// methods would have no DC to read.
struct Painter {
  DCRef dc;
  Surface t;
  std::optional<Clip> clip;
  std::uint32_t colour = 0;

  explicit Painter(HDC h, COLORREF c) : dc(GetDC(h)) {
    if (!dc) return;
    t = dc->Target();
    if (!t.Valid()) return;
    clip.emplace(*dc);
    colour = PixelFromColour(c & 0xFFFFFF);
  }
  bool ok() const { return dc && t.Valid(); }
  // Maps to device space in floating point, so fractions of a pixel survive and show up as partial
  // coverage.
  double X(double lx) const { return dc->s.viewportOrg.x + (lx - dc->s.windowOrg.x) * dc->ScaleX(); }
  double Y(double ly) const { return dc->s.viewportOrg.y + (ly - dc->s.windowOrg.y) * dc->ScaleY(); }
  double W(double w) const { return w * std::fabs(dc->ScaleX()); }

  // Runs coverage(x, y) (pixel centres at integer coordinates) over a box.
  template <class F>
  void Cover(double l, double t0, double r, double b, F&& coverage) {
    // The box is widened because pixels are centred on integers and soft edges reach past the
    // shape. An extent from 2.3 to 5.6 visits x 1 to 7; the end value 8 is exclusive.
    int x0 = int(std::floor(l)) - 1, x1 = int(std::ceil(r)) + 2;
    int y0 = int(std::floor(t0)) - 1, y1 = int(std::ceil(b)) + 2;
    for (int y = y0; y < y1; ++y) {
      clip->Span(y, x0, x1, [&](int a, int e) {
        std::uint32_t* o = t.Row(y);
        for (int x = a; x < e; ++x) {
          double c = coverage(double(x), double(y));
          if (c <= 0) continue;
          // Turns coverage into a weight from 0 to 255; 0.5 gives 128. Values above 1 are capped
          // first.
          unsigned cov = unsigned(std::lround(std::min(c, 1.0) * 255));
          o[x] = t.mono ? MonoPixel(BlendCoverage(o[x], colour, cov)) : BlendCoverage(o[x], colour, cov);
        }
      });
    }
  }
};

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Signed distance (approximate) from a point to an ellipse outline: < 0 inside.
double EllipseDistance(double px, double py, double cx, double cy, double a, double b) {
  // A flat ellipse has no usable outline, so every point is reported as far outside and nothing
  // gets painted.
  if (a <= 0 || b <= 0) return 1e9;
  double dx = px - cx, dy = py - cy;
  // The ellipse equation divided by the length of its gradient approximates the distance, best
  // close to the outline. For radii of 10 and a point 12 from the centre, f is 0.44 and g is 0.24,
  // giving about 1.83 where the true distance is 2.
  double f = dx * dx / (a * a) + dy * dy / (b * b) - 1.0;
  double gx = 2 * dx / (a * a), gy = 2 * dy / (b * b);
  double g = std::hypot(gx, gy);
  // At the centre the gradient vanishes and the division would fail; the smaller radius is the
  // real distance there.
  if (g < 1e-9) return -std::min(a, b);
  return f / g;
}

}  // namespace

// Only the handle is kept. Each drawing call builds its own Painter, so changes to the DC between
// calls take effect.
SmoothGraphics::SmoothGraphics(HDC dc) : dc_(dc) {}

void SmoothGraphics::DrawLine(COLORREF colour, float width, float x1, float y1, float x2, float y2, bool roundCaps) {
  Painter p(dc_, colour);
  if (!p.ok()) return;
  double ax = p.X(x1), ay = p.Y(y1), bx = p.X(x2), by = p.Y(y2);
  // The radius never falls below half a pixel, so even a very thin line stays visible at full
  // strength.
  double r = std::max(0.5, p.W(width) / 2);
  double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  p.Cover(std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r,
          [&](double x, double y) {
            // Position of the pixel's projection along the line, 0 at the start and 1 at the end.
            // A line of zero length uses 0 to avoid dividing by zero.
            double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
            if (roundCaps) {
              double tc = Clamp01(t);
              double d = std::hypot(x - (ax + tc * dx), y - (ay + tc * dy));
              // Coverage falls from 1 to 0 across one pixel around the edge. With r 1, a distance
              // of 0.5 gives 1, a distance of 1 gives 0.5 and 1.5 gives 0.
              return Clamp01(r + 0.5 - d);
            }
            double len = std::sqrt(len2);
            double perp = len > 0 ? std::fabs((x - ax) * dy - (y - ay) * dx) / len : std::hypot(x - ax, y - ay);
            double along = t * len;
            // Flat ends fade over one pixel as well: a pixel centred exactly on an end point is
            // covered by half.
            double ends = Clamp01(std::min(along + 0.5, len - along + 0.5));
            return Clamp01(r + 0.5 - perp) * ends;
          });
}

void SmoothGraphics::FillRectangle(COLORREF colour, float left, float top, float right, float bottom) {
  Painter p(dc_, colour);
  if (!p.ok()) return;
  double l = p.X(left), t = p.Y(top), r = p.X(right), b = p.Y(bottom);
  // The overlap formula below needs ordered edges, which a mirrored mapping or swapped arguments
  // would not give.
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // Pixel x covers [x - 0.5, x + 0.5).
  p.Cover(l, t, r, b, [&](double x, double y) {
    // With l at 2.25, pixel 2 spans 1.5 to 2.5 and is covered by 0.25 horizontally. The product of
    // both overlaps is the covered area.
    double cx = std::max(0.0, std::min(x + 0.5, r) - std::max(x - 0.5, l));
    double cy = std::max(0.0, std::min(y + 0.5, b) - std::max(y - 0.5, t));
    return cx * cy;
  });
}

void SmoothGraphics::DrawRectangle(COLORREF colour, float width, float left, float top, float right, float bottom) {
  Painter p(dc_, colour);
  if (!p.ok()) return;
  double l = p.X(left), t = p.Y(top), r = p.X(right), b = p.Y(bottom);
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  double h = std::max(0.5, p.W(width) / 2);
  auto area = [](double x, double y, double l0, double t0, double r0, double b0) {
    double cx = std::max(0.0, std::min(x + 0.5, r0) - std::max(x - 0.5, l0));
    double cy = std::max(0.0, std::min(y + 0.5, b0) - std::max(y - 0.5, t0));
    return cx * cy;
  };
  p.Cover(l - h, t - h, r + h, b + h, [&](double x, double y) {
    double outer = area(x, y, l - h, t - h, r + h, b + h);
    // The hole is subtracted only if the strokes leave room between them; otherwise they meet and
    // the rectangle is solid.
    double inner = (r - l > 2 * h && b - t > 2 * h) ? area(x, y, l + h, t + h, r - h, b - h) : 0;
    return outer - inner;
  });
}

void SmoothGraphics::FillEllipse(COLORREF colour, float left, float top, float right, float bottom) {
  Painter p(dc_, colour);
  if (!p.ok()) return;
  double l = p.X(left), t = p.Y(top), r = p.X(right), b = p.Y(bottom);
  double cx = (l + r) / 2, cy = (t + b) / 2, a = std::fabs(r - l) / 2, bb = std::fabs(b - t) / 2;
  // A pixel centred on the outline gets half coverage, fading to none half a pixel outside.
  p.Cover(cx - a, cy - bb, cx + a, cy + bb,
          [&](double x, double y) { return Clamp01(0.5 - EllipseDistance(x, y, cx, cy, a, bb)); });
}

void SmoothGraphics::DrawEllipse(COLORREF colour, float width, float left, float top, float right, float bottom) {
  Painter p(dc_, colour);
  if (!p.ok()) return;
  double l = p.X(left), t = p.Y(top), r = p.X(right), b = p.Y(bottom);
  double cx = (l + r) / 2, cy = (t + b) / 2, a = std::fabs(r - l) / 2, bb = std::fabs(b - t) / 2;
  double h = std::max(0.5, p.W(width) / 2);
  p.Cover(cx - a - h, cy - bb - h, cx + a + h, cy + bb + h, [&](double x, double y) {
    // Taking the absolute distance makes a band of half-width h on both sides of the outline, with
    // soft edges inside and out.
    return Clamp01(h + 0.5 - std::fabs(EllipseDistance(x, y, cx, cy, a, bb)));
  });
}

void SmoothGraphics::DrawBitmap(HBITMAP bitmap, float x, float y, float width, float height) {
  PixelSurface px;
  if (!GetBitmapSurface(bitmap, &px) || !px.bits) return;
  // Pictures with an alpha channel (some pixels neither clear nor opaque, or
  // a mix of both) are blended; others are copied.
  bool sawOpaque = false, sawClear = false, sawPartial = false;
  for (int yy = 0; yy < px.height; ++yy) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(px.bits) +
                                                             std::ptrdiff_t(yy) * px.strideBytes);
    for (int xx = 0; xx < px.width; ++xx) {
      unsigned a = row[xx] >> 24;
      sawOpaque |= a == 255, sawClear |= a == 0, sawPartial |= a != 0 && a != 255;
    }
  }
  // If the top byte is 0 everywhere or 255 everywhere it carries no shape, so the picture is
  // copied as it is.
  bool blend = sawPartial || (sawOpaque && sawClear);
  int dx = int(std::lround(x)), dy = int(std::lround(y)), dw = int(std::lround(width)), dh = int(std::lround(height));
  HBITMAP premultiplied = nullptr;
  if (blend) {
    BITMAPINFO bi{};
    // The negative height asks for a top-down bitmap, so row 0 comes first in memory. At 32 bits
    // per pixel the rows have no padding, and stepping by the width is enough.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), px.width, -px.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    premultiplied = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Without the temporary bitmap the picture is still drawn, as a plain copy.
    if (!premultiplied) blend = false;
    for (int yy = 0; blend && yy < px.height; ++yy) {
      const auto* in = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(px.bits) +
                                                              std::ptrdiff_t(yy) * px.strideBytes);
      auto* out = static_cast<std::uint32_t*>(bits) + std::ptrdiff_t(yy) * px.width;
      for (int xx = 0; xx < px.width; ++xx) {
        std::uint32_t p = in[xx], a = p >> 24;
        // AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by alpha. Adding 127
        // rounds the division: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
        std::uint32_t r = (((p >> 16) & 0xFF) * a + 127) / 255, g = (((p >> 8) & 0xFF) * a + 127) / 255,
                      b = ((p & 0xFF) * a + 127) / 255;
        out[xx] = (a << 24) | (r << 16) | (g << 8) | b;
      }
    }
  }
  HDC mem = CreateCompatibleDC(dc_);
  HGDIOBJ old = SelectObject(mem, blend ? premultiplied : bitmap);
  // The previous stretch mode is remembered and put back after the transfer, so the caller's DC
  // keeps its setting.
  int mode = SetStretchBltMode(dc_, HALFTONE);
  if (blend) {
    AlphaBlend(dc_, dx, dy, dw, dh, mem, 0, 0, px.width, px.height, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  } else {
    StretchBlt(dc_, dx, dy, dw, dh, mem, 0, 0, px.width, px.height, SRCCOPY);
  }
  SetStretchBltMode(dc_, mode);
  // The bitmap must be deselected before the memory DC and the temporary bitmap are deleted, since
  // a bitmap still selected into a DC cannot be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  if (premultiplied) DeleteObject(premultiplied);
}

}  // namespace plat
