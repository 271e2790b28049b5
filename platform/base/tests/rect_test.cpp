#include "plat/rect.h"

#include <gtest/gtest.h>

namespace {

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

TEST(Rect, PointsOnTheRightAndBottomEdgeAreOutside) {
  const RECT r{10, 20, 30, 40};
  EXPECT_TRUE(PtInRect(&r, POINT{10, 20}));
  EXPECT_TRUE(PtInRect(&r, POINT{29, 39}));
  EXPECT_FALSE(PtInRect(&r, POINT{30, 39}));
  EXPECT_FALSE(PtInRect(&r, POINT{29, 40}));
  EXPECT_FALSE(PtInRect(&r, POINT{9, 25}));
  EXPECT_FALSE(PtInRect(nullptr, POINT{15, 25}));
  const RECT flipped{30, 40, 10, 20};
  EXPECT_TRUE(IsRectEmpty(&flipped));
  EXPECT_FALSE(PtInRect(&flipped, POINT{15, 25}));
}

TEST(Rect, SettingMovingAndGrowing) {
  RECT r;
  ASSERT_TRUE(SetRect(&r, 1, 2, 3, 4));
  EXPECT_TRUE(Same(r, RECT{1, 2, 3, 4}));
  ASSERT_TRUE(OffsetRect(&r, 10, -2));
  EXPECT_TRUE(Same(r, RECT{11, 0, 13, 2}));
  ASSERT_TRUE(InflateRect(&r, 1, 3));
  EXPECT_TRUE(Same(r, RECT{10, -3, 14, 5}));
  ASSERT_TRUE(InflateRect(&r, -2, -4));  // shrinking past the middle leaves it empty
  EXPECT_TRUE(IsRectEmpty(&r));
  RECT copy;
  ASSERT_TRUE(CopyRect(&copy, &r));
  EXPECT_TRUE(Same(copy, r));
  ASSERT_TRUE(SetRectEmpty(&copy));
  EXPECT_TRUE(Same(copy, RECT{0, 0, 0, 0}));
  EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
  EXPECT_FALSE(CopyRect(&copy, nullptr));
  EXPECT_FALSE(EqualRect(&copy, nullptr));
  EXPECT_TRUE(IsRectEmpty(nullptr));
}

struct TwoRects {
  RECT a, b;
  BOOL intersects;
  RECT intersection;
  RECT unionRect;
  RECT difference;  // a less b
  BOOL differenceNotEmpty;
};

TEST(Rect, IntersectionUnionAndDifference) {
  const TwoRects cases[] = {
      // Overlapping corners: the difference cannot cut a rectangle out, a stays.
      {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}, {0, 0, 10, 10}, TRUE},
      // Touching edges do not overlap.
      {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}, {0, 0, 10, 10}, TRUE},
      // b covers a's bottom part across its whole width.
      {{0, 0, 10, 10}, {-5, 6, 15, 20}, TRUE, {0, 6, 10, 10}, {-5, 0, 15, 20}, {0, 0, 10, 6}, TRUE},
      // b covers a's left part across its whole height.
      {{0, 0, 10, 10}, {-1, -1, 4, 11}, TRUE, {0, 0, 4, 10}, {-1, -1, 10, 11}, {4, 0, 10, 10}, TRUE},
      // b cuts a band through the middle: no rectangle is left but a.
      {{0, 0, 10, 10}, {-1, 4, 11, 6}, TRUE, {0, 4, 10, 6}, {-1, 0, 11, 10}, {0, 0, 10, 10}, TRUE},
      // b holds all of a.
      {{2, 2, 4, 4}, {0, 0, 10, 10}, TRUE, {2, 2, 4, 4}, {0, 0, 10, 10}, {0, 0, 0, 0}, FALSE},
      // An empty b is left out of the union.
      {{1, 1, 5, 5}, {20, 20, 20, 30}, FALSE, {0, 0, 0, 0}, {1, 1, 5, 5}, {1, 1, 5, 5}, TRUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.left << "," << c.a.top << "," << c.a.right << "," << c.a.bottom << " / "
                                    << c.b.left << "," << c.b.top << "," << c.b.right << "," << c.b.bottom);
    RECT out{99, 99, 99, 99};
    EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.intersects);
    EXPECT_TRUE(Same(out, c.intersection));
    EXPECT_TRUE(UnionRect(&out, &c.a, &c.b));
    EXPECT_TRUE(Same(out, c.unionRect));
    EXPECT_EQ(SubtractRect(&out, &c.a, &c.b), c.differenceNotEmpty);
    EXPECT_TRUE(Same(out, c.difference));
  }
}

TEST(Rect, ResultMayBeOneOfTheSourcesAndTwoEmptiesGiveNothing) {
  RECT a{0, 0, 10, 10};
  const RECT b{5, 5, 15, 15};
  ASSERT_TRUE(IntersectRect(&a, &a, &b));
  EXPECT_TRUE(Same(a, RECT{5, 5, 10, 10}));
  ASSERT_TRUE(UnionRect(&a, &b, &a));
  EXPECT_TRUE(Same(a, RECT{5, 5, 15, 15}));
  const RECT e1{3, 3, 3, 9}, e2{7, 7, 2, 2};
  RECT out{1, 1, 2, 2};
  EXPECT_FALSE(UnionRect(&out, &e1, &e2));
  EXPECT_TRUE(Same(out, RECT{0, 0, 0, 0}));
  EXPECT_FALSE(IntersectRect(nullptr, &e1, &e2));
}

}  // namespace
