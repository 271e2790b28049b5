// Value classes over the geometry records of plat/types.h.
#pragma once

#include <algorithm>

#include "plat/types.h"

// Gives the plain size, point and rectangle records constructors, comparison and arithmetic. No
// data members or virtual functions are added, so an object can be handed to code that expects the
// base record. Sizes and points compute their own results, while much of the rectangle work goes
// to the global functions, called on the object itself. No constructor reorders edges: a rectangle
// built from swapped corners keeps a negative width or height until NormalizeRect is called.
class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int x, int y) : SIZE{x, y} {}
  CSize(SIZE s) : SIZE(s) {}  // NOLINT
  // Each comparison also exists for the class itself, so that C++20 finds one
  // best match instead of a member and its reversed twin.
  bool operator==(const SIZE& o) const { return cx == o.cx && cy == o.cy; }
  bool operator!=(const SIZE& o) const { return !(*this == o); }
  // The cast picks the SIZE overload; without it this operator would call itself without end.
  bool operator==(const CSize& o) const { return *this == static_cast<const SIZE&>(o); }
  bool operator!=(const CSize& o) const { return !(*this == o); }
};

class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x0, int y0) : POINT{x0, y0} {}
  CPoint(POINT p) : POINT(p) {}  // NOLINT
  // A point packed in a message's lParam (signed 16-bit coordinates).
  explicit CPoint(LPARAM packed) : POINT{GET_X_LPARAM(packed), GET_Y_LPARAM(packed)} {}
  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  void SetPoint(int x0, int y0) {
    x = x0;
    y = y0;
  }
  bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
  bool operator!=(const POINT& o) const { return !(*this == o); }
  bool operator==(const CPoint& o) const { return *this == static_cast<const POINT&>(o); }
  bool operator!=(const CPoint& o) const { return !(*this == o); }
  CPoint operator+(const POINT& o) const { return CPoint(x + o.x, y + o.y); }
  CPoint operator-(const POINT& o) const { return CPoint(x - o.x, y - o.y); }
  CPoint& operator+=(const POINT& o) {
    Offset(o.x, o.y);
    return *this;
  }
  CPoint& operator-=(const POINT& o) {
    Offset(-o.x, -o.y);
    return *this;
  }
};

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}  // NOLINT
  // A null pointer gives the all-zero rectangle instead of being read.
  CRect(const RECT* r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}  // NOLINT
  // The far corner is the near corner plus the size: (10, 20) with 30 by 40 gives right 40 and
  // bottom 60.
  CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
  CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division drops the half: edges 0 and 5 give 2, edges -5 and 0 give -2. The sum of
  // opposite edges must fit in an int.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  // The rectangle functions of plat/rect.h on this rectangle.
  bool IsRectEmpty() const { return ::IsRectEmpty(this) != FALSE; }
  // Stricter than IsRectEmpty: the rectangle (5, 5, 5, 5) has no area and is empty, but it is not
  // null.
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool PtInRect(POINT p) const { return ::PtInRect(this, p) != FALSE; }

  void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
  void SetRectEmpty() { ::SetRectEmpty(this); }
  void CopyRect(const RECT* r) { ::CopyRect(this, r); }
  bool EqualRect(const RECT* r) const { return ::EqualRect(this, r) != FALSE; }
  void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
  void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  // Shifts by the distance from the present corner, so the size is kept: left 10 moved to 25 is an
  // offset of 15.
  void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
  void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
  // Each edge moves outward by its own amount, and a negative amount moves it inward, which is how
  // DeflateRect works. Edges may cross; nothing here reorders them.
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  // Empty result (all zero) when the two do not overlap; returns whether they do.
  bool IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b) != FALSE; }
  bool UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b) != FALSE; }
  bool SubtractRect(const RECT* a, const RECT* b) { return ::SubtractRect(this, a, b) != FALSE; }

  // The pointer refers to this object, so a function that takes LPRECT writes straight into it,
  // and the pointer lasts no longer than the rectangle.
  operator LPRECT() { return this; }  // NOLINT
  operator LPCRECT() const { return this; }  // NOLINT
  bool operator==(const RECT& r) const { return EqualRect(&r); }
  bool operator!=(const RECT& r) const { return !EqualRect(&r); }
  bool operator==(const CRect& r) const { return EqualRect(&r); }
  bool operator!=(const CRect& r) const { return !EqualRect(&r); }
};
