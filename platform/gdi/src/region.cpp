// Regions as y-bands of x-spans, and the region API.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "gdi_internal.h"

namespace plat::gdi {

namespace {

// Decides whether a stretch belongs to the result, given whether it lies in the first and in the
// second operand. A mode outside the four listed keeps exactly the first operand.
bool Keep(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
  }
}

// Combines two sorted span lists.
std::vector<int> CombineSpans(const std::vector<int>* a, const std::vector<int>* b, int mode) {
  static const std::vector<int> kNone;
  const std::vector<int>& A = a ? *a : kNone;
  const std::vector<int>& B = b ? *b : kNone;
  std::vector<int> out;
  size_t i = 0, j = 0;
  // Each list alternates between the start and the end of a span, so passing an edge flips that
  // list's flag. The output is built the same way: once both inputs are used up both flags are
  // false, so the last span is closed and the length stays even. A null list counts as having no
  // spans.
  bool inA = false, inB = false, inOut = false;
  while (i < A.size() || j < B.size()) {
    int x = INT_MAX;
    if (i < A.size()) x = std::min(x, A[i]);
    if (j < B.size()) x = std::min(x, B[j]);
    while (i < A.size() && A[i] == x) inA = !inA, ++i;
    while (j < B.size() && B[j] == x) inB = !inB, ++j;
    // The edges of both lists at x are consumed before this test, so spans that meet there are
    // joined. With RGN_OR, {0, 5} and {5, 9} stay inside at 5 and give {0, 9}, not two touching
    // spans.
    bool now = Keep(mode, inA, inB);
    if (now != inOut) {
      out.push_back(x);
      inOut = now;
    }
  }
  return out;
}

}  // namespace

// Keeps the form the other methods rely on: bands run from top to bottom without overlap, none is
// empty, and touching bands with equal spans are one band. Callers must add bands in rising order,
// because only the last one is looked at.
void Rgn::AppendBand(int top, int bottom, std::vector<int>&& xs) {
  if (xs.empty() || top >= bottom) return;
  // A band 0..4 with {2, 8} followed by 4..6 with {2, 8} becomes a single band 0..6. With a gap
  // between them, or with different spans, they stay apart.
  if (!bands.empty() && bands.back().bottom == top && bands.back().xs == xs) {
    bands.back().bottom = bottom;
    return;
  }
  bands.push_back(Band{top, bottom, std::move(xs)});
}

// The corners may come in either order. A rectangle without width or height gives a region with no
// bands, so a stored band always has at least one span.
Rgn Rgn::FromRect(int l, int t, int r, int b) {
  Rgn g;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (l < r && t < b) g.bands.push_back(Band{t, b, {l, r}});
  return g;
}

Rgn Rgn::FromRects(const std::vector<RECT>& input) {
  std::vector<RECT> rects;
  rects.reserve(input.size());
  for (RECT r : input) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left < r.right && r.top < r.bottom) rects.push_back(r);
  }
  Rgn g;
  if (rects.empty()) return g;
  std::vector<int> edges;
  edges.reserve(rects.size() * 2);
  for (const RECT& r : rects) {
    edges.push_back(r.top);
    edges.push_back(r.bottom);
  }
  // The distinct tops and bottoms cut the plane into strips within which the set of covering
  // rectangles cannot change, so one span list serves a whole strip.
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  // Sorted by top, the rectangles can enter the sweep through an index that moves forward and
  // never has to look back.
  std::sort(rects.begin(), rects.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
  // These point into rects, which must not be resized or sorted again from here on.
  std::vector<const RECT*> active;
  size_t next = 0;
  std::vector<std::pair<int, int>> spans;
  for (size_t e = 0; e + 1 < edges.size(); ++e) {
    int y0 = edges[e], y1 = edges[e + 1];
    // Rectangles that ended at or above this strip leave before new ones enter. What remains
    // starts at or above y0 and ends at or below y1, as no edge lies between the two.
    active.erase(std::remove_if(active.begin(), active.end(), [&](const RECT* r) { return r->bottom <= y0; }),
                 active.end());
    while (next < rects.size() && rects[next].top <= y0) active.push_back(&rects[next++]);
    // The strip is a vertical gap between rectangles, so no band is made for it.
    if (active.empty()) continue;
    spans.clear();
    for (const RECT* r : active) spans.emplace_back(r->left, r->right);
    std::sort(spans.begin(), spans.end());
    std::vector<int> xs;
    for (auto [a, b] : spans) {
      // The spans come sorted by left edge, so comparing with the last right edge is enough. (0,
      // 5), (3, 8), (8, 10) and (12, 14) become {0, 10, 12, 14}; the max keeps a short span inside
      // a long one from pulling the edge back.
      if (!xs.empty() && a <= xs.back()) {
        xs.back() = std::max(xs.back(), b);
      } else {
        xs.push_back(a);
        xs.push_back(b);
      }
    }
    g.AppendBand(y0, y1, std::move(xs));
  }
  return g;
}

// Row i covers the single scanline top + i, and must hold sorted edge pairs that neither overlap
// nor touch. AppendBand folds equal neighbouring rows into one band and skips empty rows, which
// leaves a gap.
Rgn Rgn::FromRows(int top, const std::vector<std::vector<int>>& rows) {
  Rgn g;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<int> xs = rows[i];
    g.AppendBand(top + int(i), top + int(i) + 1, std::move(xs));
  }
  return g;
}

// Cuts both regions at every band edge of either one and merges the spans strip by strip. The
// result is a new region, so the operands are left untouched.
Rgn Rgn::Combine(const Rgn& a, const Rgn& b, int mode) {
  if (mode == RGN_COPY) return a;
  Rgn out;
  std::vector<int> edges;
  for (const Band& x : a.bands) edges.push_back(x.top), edges.push_back(x.bottom);
  for (const Band& x : b.bands) edges.push_back(x.top), edges.push_back(x.bottom);
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  // Strips and bands both run downwards, so each index moves forward once through its list instead
  // of searching again for every strip.
  size_t ia = 0, ib = 0;
  for (size_t e = 0; e + 1 < edges.size(); ++e) {
    int y0 = edges[e], y1 = edges[e + 1];
    while (ia < a.bands.size() && a.bands[ia].bottom <= y0) ++ia;
    while (ib < b.bands.size() && b.bands[ib].bottom <= y0) ++ib;
    // Bands that end at or above y0 have been passed, so one that starts at or above y0 covers the
    // strip down to y1. A band that starts lower gives null, meaning this operand has nothing
    // here.
    const std::vector<int>* sa = (ia < a.bands.size() && a.bands[ia].top <= y0) ? &a.bands[ia].xs : nullptr;
    const std::vector<int>* sb = (ib < b.bands.size() && b.bands[ib].top <= y0) ? &b.bands[ib].xs : nullptr;
    if (!sa && !sb) continue;
    out.AppendBand(y0, y1, CombineSpans(sa, sb, mode));
  }
  return out;
}

RECT Rgn::Box() const {
  if (bands.empty()) return RECT{0, 0, 0, 0};
  // The band order gives top and bottom directly, while left and right need a look at the outer
  // edges of every band. The extreme starting values are replaced by the first band, which is
  // never empty.
  RECT r{INT_MAX, bands.front().top, INT_MIN, bands.back().bottom};
  for (const Band& b : bands) {
    r.left = std::min(r.left, b.xs.front());
    r.right = std::max(r.right, b.xs.back());
  }
  return r;
}

int Rgn::Complexity() const {
  if (bands.empty()) return NULLREGION;
  return (bands.size() == 1 && bands[0].xs.size() == 2) ? SIMPLEREGION : COMPLEXREGION;
}

// Shifting every edge by the same amount keeps the order and the merging intact, so nothing has to
// be rebuilt.
void Rgn::Offset(int dx, int dy) {
  for (Band& b : bands) {
    b.top += dy;
    b.bottom += dy;
    for (int& x : b.xs) x += dx;
  }
}

const Band* Rgn::BandAt(int y) const {
  // Finds the first band whose bottom lies below y. Bands are sorted and apart, so it is the one
  // candidate, and a top beyond y means that y falls in a gap above it.
  auto it = std::upper_bound(bands.begin(), bands.end(), y, [](int v, const Band& b) { return v < b.bottom; });
  if (it == bands.end() || it->top > y) return nullptr;
  return &*it;
}

// Spans and bands are half-open: the left and top edges are inside, the right and bottom edges
// outside. A region from (0, 0) to (10, 10) holds (0, 0) and (9, 9) but not (10, 9).
bool Rgn::Contains(int x, int y) const {
  const Band* b = BandAt(y);
  if (!b) return false;
  for (size_t i = 0; i < b->xs.size(); i += 2)
    if (x >= b->xs[i] && x < b->xs[i + 1]) return true;
  return false;
}

bool Rgn::Intersects(const RECT& r) const {
  for (const Band& b : bands) {
    if (b.bottom <= r.top) continue;
    // Later bands start lower still, so none of them can reach the rectangle.
    if (b.top >= r.bottom) break;
    for (size_t i = 0; i < b.xs.size(); i += 2)
      if (b.xs[i] < r.right && b.xs[i + 1] > r.left) return true;
  }
  return false;
}

std::vector<RECT> Rgn::Rects() const {
  std::vector<RECT> out;
  for (const Band& b : bands)
    for (size_t i = 0; i < b.xs.size(); i += 2) out.push_back(RECT{b.xs[i], b.top, b.xs[i + 1], b.bottom});
  return out;
}

// Comparing edges amounts to comparing pixels because an area has one representation: touching
// spans and equal touching bands are always merged when a region is built.
bool Rgn::operator==(const Rgn& o) const {
  if (bands.size() != o.bands.size()) return false;
  for (size_t i = 0; i < bands.size(); ++i)
    if (bands[i].top != o.bands[i].top || bands[i].bottom != o.bands[i].bottom || bands[i].xs != o.bands[i].xs)
      return false;
  return true;
}

// Pixel (x, y) is inside when its centre (x + 0.5, y + 0.5) is inside the shape.
std::vector<std::vector<int>> PolygonRows(const std::vector<std::vector<POINT>>& polys, int fillMode, int* top,
                                          int yMin, int yMax) {
  int minY = INT_MAX, maxY = INT_MIN;
  for (const auto& p : polys)
    for (const POINT& pt : p) minY = std::min<int>(minY, pt.y), maxY = std::max<int>(maxY, pt.y);
  // Clamping to the caller's range and to kRowLimit bounds how many rows are allocated and
  // scanned, however far the points reach. Without points minY stays above maxY and no rows come
  // back.
  minY = std::max({minY, yMin, -kRowLimit});
  maxY = std::min({maxY, yMax, kRowLimit});
  std::vector<std::vector<int>> rows;
  *top = minY;
  if (minY >= maxY) return rows;
  rows.resize(maxY - minY);
  struct Cross {
    double x;
    int dir;
  };
  std::vector<Cross> xs;
  for (int y = minY; y < maxY; ++y) {
    double cy = y + 0.5;
    xs.clear();
    for (const auto& p : polys) {
      size_t n = p.size();
      for (size_t i = 0; i < n; ++i) {
        POINT a = p[i], b = p[(i + 1) % n];
        if (a.y == b.y) continue;
        // The direction must be taken before the swap that orders the ends from top to bottom, as
        // the winding count needs to know which way the edge ran.
        int dir = a.y < b.y ? 1 : -1;
        if (a.y > b.y) std::swap(a, b);
        // cy lies halfway between two integers and the vertices are integers, so a scanline never
        // meets a vertex and a corner is not counted twice.
        if (cy < a.y || cy >= b.y) continue;
        double x = a.x + (cy - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
        xs.push_back({x, dir});
      }
    }
    std::sort(xs.begin(), xs.end(), [](const Cross& l, const Cross& r) { return l.x < r.x; });
    std::vector<int> spans;
    int wind = 0, start = 0;
    bool in = false;
    for (size_t i = 0; i < xs.size(); ++i) {
      wind += xs[i].dir;
      // WINDING is inside while the signed crossings do not cancel out; otherwise inside and
      // outside alternate with each crossing. Two nested squares drawn in the same direction are
      // filled throughout with WINDING and have a hole without it.
      bool now = fillMode == WINDING ? wind != 0 : ((i + 1) & 1) != 0;
      // The first pixel whose centre is at or right of the crossing: 2.5 gives 2, while 2.6 gives
      // 3. A span that covers no pixel centre starts and ends on the same pixel and is dropped.
      int xpix = int(std::ceil(xs[i].x - 0.5));
      if (!in && now) {
        start = xpix;
      } else if (in && !now && xpix > start) {
        spans.push_back(start);
        spans.push_back(xpix);
      }
      in = now;
    }
    // Merge touching spans.
    std::vector<int> merged;
    for (size_t i = 0; i + 1 < spans.size(); i += 2) {
      if (!merged.empty() && spans[i] <= merged.back()) merged.back() = std::max(merged.back(), spans[i + 1]);
      else merged.push_back(spans[i]), merged.push_back(spans[i + 1]);
    }
    rows[y - minY] = std::move(merged);
  }
  return rows;
}

// Finds each row's inset from the corner ellipse and applies it to both sides. yMin and yMax limit
// the rows that are worked out, so a huge shape costs no more than its visible part.
Rgn RoundRectRgn(int l, int t, int r, int b, int ew, int eh, int yMin, int yMax) {
  // Coordinates far beyond any surface are pulled in so sizes cannot overflow.
  for (int* v : {&l, &t, &r, &b}) *v = std::clamp(*v, -(1 << 29), 1 << 29);
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  int w = r - l, h = b - t;
  if (w <= 0 || h <= 0) return Rgn();
  // The absolute value of INT_MIN does not fit in an int, so it is replaced by INT_MAX.
  auto magnitude = [](int v) { return v == INT_MIN ? INT_MAX : std::abs(v); };
  ew = std::min(magnitude(ew), w);
  eh = std::min(magnitude(eh), h);
  if (ew < 2 || eh < 2) return Rgn::FromRect(l, std::max(t, yMin), r, std::min(b, yMax));
  double rx = ew / 2.0, ry = eh / 2.0;
  // Rows are counted from the top of the shape, so the limits are moved by t and clamped to its
  // height.
  int y0 = std::clamp(std::max(yMin, -kRowLimit) - t, 0, h), y1 = std::clamp(std::min(yMax, kRowLimit) - t, 0, h);
  if (y0 >= y1) return Rgn();
  std::vector<std::vector<int>> rows(size_t(y1 - y0));
  for (int y = y0; y < y1; ++y) {
    double cy = y + 0.5;
    double inset = 0;
    double dy = 0;
    // dy is the distance from the row's centre to the centre line of the nearer corner ellipse. It
    // stays 0 on the straight part between the corners, where the inset is 0 too.
    if (cy < ry) dy = ry - cy;
    else if (cy > h - ry) dy = cy - (h - ry);
    if (dy > 0) {
      // For a 10 by 10 box with full corners, row 0 has dy 4.5 and k 0.19, so the inset is about
      // 2.82. Rounding to pixel centres then gives the span from 3 to 7.
      double k = 1.0 - (dy * dy) / (ry * ry);
      inset = rx - (k > 0 ? rx * std::sqrt(k) : 0);
    }
    int x0 = int(std::ceil(inset - 0.5)), x1 = int(std::ceil(w - inset - 0.5));
    if (x1 > x0) rows[size_t(y - y0)] = {l + x0, l + x1};
  }
  return Rgn::FromRows(t + y0, rows);
}

Rgn EllipseRgn(int l, int t, int r, int b, int yMin, int yMax) {
  // The corner ellipse is the whole box (any size at least the box's gives that).
  return RoundRectRgn(l, t, r, b, INT_MAX, INT_MAX, yMin, yMax);
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

HRGN NewRegion(Rgn&& rgn) {
  auto o = std::make_shared<RegionObj>();
  o->rgn = std::move(rgn);
  return static_cast<HRGN>(Register(o));
}
std::shared_ptr<RegionObj> R(HRGN h) { return Get<RegionObj>(h, Kind::Region); }

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return NewRegion(Rgn::FromRect(left, top, right, bottom));
}
HRGN CreateRectRgnIndirect(const RECT* r) {
  return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int ew, int eh) { return NewRegion(RoundRectRgn(l, t, r, b, ew, eh)); }
HRGN CreateEllipticRgn(int l, int t, int r, int b) { return NewRegion(EllipseRgn(l, t, r, b)); }
HRGN CreateEllipticRgnIndirect(const RECT* r) { return r ? CreateEllipticRgn(r->left, r->top, r->right, r->bottom) : nullptr; }

// The points of all polygons lie one after another, and counts tells how many belong to each:
// counts {3, 4} takes points 0 to 2 and then 3 to 6. A negative count fails the whole call.
HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode) {
  if (!points || !counts || polygons <= 0) return nullptr;
  std::vector<std::vector<POINT>> polys;
  const POINT* p = points;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 0) return nullptr;
    polys.emplace_back(p, p + counts[i]);
    p += counts[i];
  }
  int top = 0;
  auto rows = PolygonRows(polys, fillMode, &top);
  return NewRegion(Rgn::FromRows(top, rows));
}
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  return CreatePolyPolygonRgn(points, &count, 1, fillMode);
}

HRGN ExtCreateRegion(const void* transform, DWORD count, const RGNDATA* data) {
  // A transform is not applied but refused. The size check has to come before the header is read.
  if (transform || !data || count < sizeof(RGNDATAHEADER)) return nullptr;
  const RGNDATAHEADER& h = data->rdh;
  if (h.dwSize < sizeof(RGNDATAHEADER) || h.iType != RDH_RECTANGLES || h.dwSize > count) return nullptr;
  // The rectangles must lie inside the record the caller says it gave.
  std::uint64_t need = std::uint64_t(h.dwSize) + std::uint64_t(h.nCount) * sizeof(RECT);
  if (need > count) return nullptr;
  std::vector<RECT> rects(h.nCount);
  if (h.nCount) std::memcpy(rects.data(), reinterpret_cast<const char*>(data) + h.dwSize, h.nCount * sizeof(RECT));
  // The rectangles may overlap, come in any order or have swapped corners, since FromRects sorts
  // that out.
  return NewRegion(Rgn::FromRects(rects));
}

DWORD GetRegionData(HRGN region, DWORD size, LPRGNDATA data) {
  auto o = R(region);
  if (!o) return 0;
  auto rects = o->rgn.Rects();
  DWORD need = DWORD(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  // A call without a buffer returns the size to allocate, and a buffer that is too small gets 0
  // and is left unwritten.
  if (!data) return need;
  if (size < need) return 0;
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = DWORD(rects.size());
  data->rdh.nRgnSize = DWORD(rects.size() * sizeof(RECT));
  data->rdh.rcBound = o->rgn.Box();
  if (!rects.empty()) std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return need;
}

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
  auto d = R(dst), a = R(src1);
  if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (mode == RGN_COPY) {
    Rgn copy = a->rgn;
    d->rgn = std::move(copy);
  } else {
    auto b = R(src2);
    if (!b) return ERROR;
    // The result is complete before it is assigned, so the destination may also be one of the
    // sources.
    d->rgn = Rgn::Combine(a->rgn, b->rgn, mode);
  }
  return d->rgn.Complexity();
}

int OffsetRgn(HRGN region, int dx, int dy) {
  auto o = R(region);
  if (!o) return ERROR;
  o->rgn.Offset(dx, dy);
  return o->rgn.Complexity();
}

BOOL SetRectRgn(HRGN region, int l, int t, int r, int b) {
  auto o = R(region);
  if (!o) return FALSE;
  o->rgn = Rgn::FromRect(l, t, r, b);
  return TRUE;
}

BOOL PtInRegion(HRGN region, int x, int y) {
  auto o = R(region);
  return o && o->rgn.Contains(x, y);
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
  auto o = R(region);
  if (!o || !rect) return FALSE;
  // Swapped corners are put in order on a copy, because Intersects expects left before right and
  // top before bottom.
  RECT r = *rect;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return o->rgn.Intersects(r);
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto x = R(a), y = R(b);
  if (!x || !y) return ERROR;
  return x->rgn == y->rgn;
}

int GetRgnBox(HRGN region, LPRECT out) {
  auto o = R(region);
  if (!o || !out) return ERROR;
  *out = o->rgn.Box();
  return o->rgn.Complexity();
}
