/*
 * Checks region building, combining, hit testing, serialising and use in drawing. Most tests
 * create regions, probe points just inside and just outside the expected edges, and delete the
 * handles at the end. FromRects supplies regions made from rectangle lists, and the last test
 * draws on a Canvas to see frames and clipping as pixels.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi_test_util.h"

namespace {

// Packs a RGNDATA record, the header followed directly by the rectangles. The bounds in the header
// are left empty, so the region's box has to come from the rectangles themselves.
HRGN FromRects(const std::vector<RECT>& rects) {
  std::vector<char> buf(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* d = reinterpret_cast<RGNDATA*>(buf.data());
  d->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(rects.size()), 0, RECT{0, 0, 0, 0}};
  std::memcpy(d->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return ExtCreateRegion(nullptr, DWORD(buf.size()), d);
}

TEST(Region, FromRectangleListAnswersPointTests) {
  // Two touching rows and an overlapping rectangle merge into one shape.
  HRGN r = FromRects({{0, 0, 10, 1}, {0, 1, 10, 2}, {5, 0, 20, 1}, {30, 5, 40, 6}});
  ASSERT_NE(r, nullptr);
  struct Case {
    int x, y;
    bool in;
  } cases[] = {{0, 0, true},  {19, 0, true}, {20, 0, false}, {9, 1, true},  {10, 1, false},
               {0, 2, false}, {30, 5, true}, {39, 5, true},  {40, 5, false}, {35, 6, false}};
  // Right and bottom edges are exclusive: x = 19 is inside and x = 20 is not. (10, 1) is outside
  // because only row 0 reaches beyond x = 10.
  for (const auto& c : cases) EXPECT_EQ(PtInRegion(r, c.x, c.y) != 0, c.in) << c.x << "," << c.y;
  RECT box;
  // The box spans the gap between the separate pieces, from 0 to 40.
  EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 40);
  EXPECT_EQ(box.bottom, 6);
  DeleteObject(r);
}

TEST(Region, CombineAndOffset) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  // CombineRgn needs an existing region as its destination, so an empty one is made first and
  // overwritten by each case.
  HRGN d = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode;
    int x, y;
    bool in;
  } cases[] = {{RGN_OR, 2, 2, true},    {RGN_OR, 12, 12, true},   {RGN_OR, 12, 2, false},
               {RGN_AND, 7, 7, true},   {RGN_AND, 2, 2, false},   {RGN_DIFF, 2, 2, true},
               {RGN_DIFF, 7, 7, false}, {RGN_XOR, 7, 7, false},   {RGN_XOR, 12, 12, true},
               {RGN_XOR, 2, 2, true},   {RGN_COPY, 2, 2, true},   {RGN_COPY, 12, 12, false}};
  for (const auto& c : cases) {
    ASSERT_NE(CombineRgn(d, a, b, c.mode), ERROR);
    EXPECT_EQ(PtInRegion(d, c.x, c.y) != 0, c.in) << c.mode << " " << c.x << "," << c.y;
  }
  CombineRgn(d, a, b, RGN_DIFF);
  // Taking b from a leaves an L shape, hence a complex region. After the move its missing corner
  // starts at (105, 55), so (107, 57), formerly (7, 7), is outside.
  EXPECT_EQ(OffsetRgn(d, 100, 50), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(d, 102, 52));
  EXPECT_FALSE(PtInRegion(d, 2, 2));
  EXPECT_FALSE(PtInRegion(d, 107, 57));
  RECT probe{107, 57, 109, 59};
  EXPECT_FALSE(RectInRegion(d, &probe));
  // Column 104 is still in the region, and a partial overlap is enough.
  probe = RECT{104, 57, 106, 59};
  EXPECT_TRUE(RectInRegion(d, &probe));
  EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
  for (HRGN h : {a, b, d}) DeleteObject(h);
}

TEST(Region, RegionDataRoundTripAndSlicesMatchWhole) {
  // A region built in slices and merged with OR equals the one built at once.
  std::vector<RECT> rects;
  // 17 rectangles in each of 60 rows make 1,020, with one-pixel gaps that keep neighbours from
  // joining. Slices of 700 and 320 split row 41 after its third rectangle, so the merge must join
  // a partly built row.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 50; x += 3) rects.push_back(RECT{x, y, x + 2, y + 1});
  HRGN whole = FromRects(rects);
  HRGN merged = nullptr;
  for (size_t i = 0; i < rects.size(); i += 700) {
    std::vector<RECT> part(rects.begin() + i, rects.begin() + std::min(rects.size(), i + 700));
    HRGN p = FromRects(part);
    // The first slice becomes the accumulator and is not deleted here; later ones are merged into
    // it and then freed.
    if (!merged) {
      merged = p;
    } else {
      CombineRgn(merged, merged, p, RGN_OR);
      DeleteObject(p);
    }
  }
  EXPECT_TRUE(EqualRgn(whole, merged));
  // Without a buffer the call returns the size needed, header included.
  DWORD size = GetRegionData(whole, 0, nullptr);
  std::vector<char> buf(size);
  ASSERT_EQ(GetRegionData(whole, size, reinterpret_cast<RGNDATA*>(buf.data())), size);
  HRGN again = ExtCreateRegion(nullptr, size, reinterpret_cast<RGNDATA*>(buf.data()));
  EXPECT_TRUE(EqualRgn(whole, again));
  for (HRGN h : {whole, merged, again}) DeleteObject(h);
}

TEST(Region, MalformedRegionDataIsRefused) {
  std::vector<char> buf(sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));
  auto* d = reinterpret_cast<RGNDATA*>(buf.data());
  d->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, 1000, 0, RECT{0, 0, 0, 0}};
  EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(buf.size()), d), nullptr);  // count beyond the record
  d->rdh.nCount = 0;
  HRGN empty = ExtCreateRegion(nullptr, DWORD(buf.size()), d);
  ASSERT_NE(empty, nullptr);  // no rectangles: an empty region, not null
  RECT box;
  EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
  DeleteObject(empty);
  // The count is still 0, which was accepted a moment ago, so only the unknown type can cause the
  // refusal.
  d->rdh.iType = 2;
  EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(buf.size()), d), nullptr);
}

TEST(Region, ShapesHitTests) {
  HRGN e = CreateEllipticRgn(0, 0, 20, 10);
  EXPECT_TRUE(PtInRegion(e, 10, 5));
  EXPECT_FALSE(PtInRegion(e, 0, 0));
  EXPECT_FALSE(PtInRegion(e, 19, 9));
  EXPECT_TRUE(PtInRegion(e, 0, 5));
  // The corner ellipse is 12 by 10, so the straight top edge starts at x = 6.
  HRGN rr = CreateRoundRectRgn(0, 0, 40, 30, 12, 10);
  EXPECT_FALSE(PtInRegion(rr, 0, 0));
  EXPECT_TRUE(PtInRegion(rr, 6, 0));
  EXPECT_TRUE(PtInRegion(rr, 0, 15));
  EXPECT_TRUE(PtInRegion(rr, 39, 15));
  // The slanted side is x + y = 20: (2, 2) is inside and (15, 15) is beyond it.
  POINT tri[] = {{0, 0}, {20, 0}, {0, 20}};
  HRGN p = CreatePolygonRgn(tri, 3, ALTERNATE);
  EXPECT_TRUE(PtInRegion(p, 2, 2));
  EXPECT_FALSE(PtInRegion(p, 15, 15));
  // Balloon outline: rounded box joined with a tail triangle.
  HRGN tail = CreatePolygonRgn(std::vector<POINT>{{28, 20}, {28, 45}, {3, 20}}.data(), 3, ALTERNATE);
  // The box ends at y = 30, so a hit at (27, 40) can only come from the tail, which reaches down
  // to y = 45.
  CombineRgn(rr, rr, tail, RGN_OR);
  EXPECT_TRUE(PtInRegion(rr, 27, 40));
  EXPECT_FALSE(PtInRegion(rr, 27, 46));
  for (HRGN h : {e, rr, p, tail}) DeleteObject(h);
}

TEST(Region, FillAndFrameAndClip) {
  gditest::Canvas c(20, 20);
  HRGN r = CreateRectRgn(2, 2, 12, 12);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // Vertical edges are 2 pixels wide and horizontal ones 1 high, so columns 2 and 3 are red but
  // row 3 is not.
  EXPECT_TRUE(FrameRgn(c.dc, r, red, 2, 1));
  EXPECT_EQ(c.At(2, 5), RGB(255, 0, 0));
  EXPECT_EQ(c.At(3, 5), RGB(255, 0, 0));
  EXPECT_EQ(c.At(4, 5), RGB(255, 255, 255));
  EXPECT_EQ(c.At(5, 2), RGB(255, 0, 0));
  EXPECT_EQ(c.At(5, 3), RGB(255, 255, 255));
  // A clip region limits fills; the clip box reports it.
  HRGN clip = CreateRectRgn(0, 0, 5, 5);
  SelectClipRgn(c.dc, clip);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 5);
  c.Fill(RGB(0, 0, 255));
  EXPECT_EQ(c.At(4, 4), RGB(0, 0, 255));
  EXPECT_EQ(c.At(5, 5), RGB(255, 255, 255));
  // Cuts a corner out of the current clip, so (1, 1) keeps the blue of the earlier fill while (3,
  // 3) turns green.
  ExcludeClipRect(c.dc, 0, 0, 2, 2);
  c.Fill(RGB(0, 255, 0));
  EXPECT_EQ(c.At(1, 1), RGB(0, 0, 255));
  EXPECT_EQ(c.At(3, 3), RGB(0, 255, 0));
  // A null region removes the clip, and the box grows back to the whole canvas.
  SelectClipRgn(c.dc, nullptr);
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 20);
  for (HGDIOBJ h : {HGDIOBJ(r), HGDIOBJ(red), HGDIOBJ(clip)}) DeleteObject(h);
}

}  // namespace
