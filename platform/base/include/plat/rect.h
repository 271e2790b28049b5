// Rectangle and point helpers over the records of plat/types.h. A rectangle
// holds the points with left <= x < right and top <= y < bottom; one whose
// right <= left or bottom <= top is empty. Functions given a null pointer do
// nothing and return FALSE.
#pragma once

#include <algorithm>

#include "plat/types.h"

inline BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}

inline BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }

inline BOOL CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

inline BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

inline BOOL EqualRect(const RECT* a, const RECT* b) {
  if (!a || !b) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

inline BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

// Grows each side outwards by dx / dy (negative values shrink).
inline BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}

inline BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

// The overlap of a and b; all zero (and FALSE) when they do not overlap.
// `dst` may be one of the sources.
inline BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
               std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

// The smallest rectangle holding a and b, an empty source left out; all zero
// (and FALSE) when both are empty. `dst` may be one of the sources.
inline BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  const bool aEmpty = IsRectEmpty(a);
  const bool bEmpty = IsRectEmpty(b);
  if (aEmpty && bEmpty) {
    SetRectEmpty(dst);
    return FALSE;
  }
  if (aEmpty) {
    *dst = *b;
  } else if (bEmpty) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}

// `a` less `b` where that is still a rectangle: b must span a whole side of a
// (its full width or height) to cut it; otherwise the result is a unchanged.
// FALSE when the result is empty (it is then all zero).
inline BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  RECT r = *a;
  RECT overlap;
  if (!IsRectEmpty(&r) && IntersectRect(&overlap, a, b)) {
    const bool fullWidth = overlap.left == r.left && overlap.right == r.right;
    const bool fullHeight = overlap.top == r.top && overlap.bottom == r.bottom;
    if (fullWidth && fullHeight) {
      r = RECT{0, 0, 0, 0};
    } else if (fullWidth) {
      if (overlap.top == r.top) r.top = overlap.bottom;
      else if (overlap.bottom == r.bottom) r.bottom = overlap.top;
    } else if (fullHeight) {
      if (overlap.left == r.left) r.left = overlap.right;
      else if (overlap.right == r.right) r.right = overlap.left;
    }
  }
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
