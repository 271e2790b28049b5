// Region from a picture, picture loading, translucency and the frame border.
#include <gtest/gtest.h>

#include "SkinHelper.h"
#include "SkinTestSupport.h"

using skintest::kMagenta;
using skintest::MakeBitmap;

namespace {

constexpr COLORREF kRed = RGB(200, 0, 0);

// One picture, given as a function of pixel coordinates, and the region it must yield. Right and
// bottom are exclusive, as GDI has it: {0, 0, 5, 3} covers 5 x 3 pixels.
struct RegionCase {
  const char* name;
  int width;
  int height;
  skintest::PixelFn pixel;
  std::vector<RECT> expected;  // the region as rectangles
};

// Unites the rectangles into a new region that the caller must delete. Since the result starts as
// an empty region, an empty list gives an empty region and not null.
HRGN RegionOf(const std::vector<RECT>& rects) {
  HRGN out = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& r : rects) {
    HRGN piece = CreateRectRgnIndirect(&r);
    CombineRgn(out, out, piece, RGN_OR);
    DeleteObject(piece);
  }
  return out;
}

TEST(SkinHelperRegion, FollowsTheOpaquePixelsRowByRowFromTheTop) {
  // In the split case row 0 loses only x = 2, leaving the runs 0-2 and 3-7. Row 1 also loses x =
  // 5, leaving 0-2, 3-5 and 6-7. The last case pins exact matching: a green value of 1 instead of
  // 0 already makes the pixel opaque.
  const std::vector<RegionCase> cases = {
      {"no transparent pixel", 5, 3, [](int, int) { return kRed; }, {{0, 0, 5, 3}}},
      {"only the top row opaque", 6, 4, [](int, int y) { return y == 0 ? kRed : kMagenta; }, {{0, 0, 6, 1}}},
      {"runs split by magenta", 7, 2, [](int x, int y) { return (x == 2 || (y == 1 && x == 5)) ? kMagenta : kRed; },
       {{0, 0, 2, 1}, {3, 0, 7, 1}, {0, 1, 2, 2}, {3, 1, 5, 2}, {6, 1, 7, 2}}},
      {"near magenta is opaque", 3, 1, [](int x, int) { return x == 1 ? RGB(255, 1, 255) : kMagenta; },
       {{1, 0, 2, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HBITMAP bitmap = MakeBitmap(c.width, c.height, c.pixel);
    HRGN region = CSkinHelper::CreateRegionFromBitmap(bitmap, kMagenta);
    ASSERT_NE(region, nullptr);
    HRGN expected = RegionOf(c.expected);
    // EqualRgn compares the area covered, so it does not matter how the rectangles were ordered or
    // joined on either side.
    EXPECT_TRUE(EqualRgn(region, expected));
    DeleteObject(expected);
    DeleteObject(region);
    DeleteObject(bitmap);
  }
}

// A picture with nothing opaque still yields a handle, which the caller has to delete; null is
// kept for the missing bitmap.
TEST(SkinHelperRegion, WhollyTransparentGivesAnEmptyRegionAndNullBitmapGivesNone) {
  HBITMAP bitmap = MakeBitmap(8, 8, [](int, int) { return kMagenta; });
  HRGN region = CSkinHelper::CreateRegionFromBitmap(bitmap, kMagenta);
  ASSERT_NE(region, nullptr);
  RECT box{};
  EXPECT_EQ(GetRgnBox(region, &box), NULLREGION);
  DeleteObject(region);
  DeleteObject(bitmap);
  EXPECT_EQ(CSkinHelper::CreateRegionFromBitmap(nullptr, kMagenta), nullptr);
}

TEST(SkinHelperRegion, ManyRunsBuiltInSlicesEqualOnePiece) {
  // 60 runs a row over 80 rows: 4,800 rectangles, more than two slices.
  const int width = 120;
  const int height = 80;
  // A checkerboard keeps opaque pixels from touching sideways, so no runs can merge and each row
  // gives 60 runs of one pixel.
  auto pixel = [](int x, int y) { return ((x + y) % 2 == 0) ? kRed : kMagenta; };
  HBITMAP bitmap = MakeBitmap(width, height, pixel);
  HRGN region = CSkinHelper::CreateRegionFromBitmap(bitmap, kMagenta);
  ASSERT_NE(region, nullptr);

  // Leaves room for 9,600 rectangles, twice the 4,800 that get filled. The vector's zeroed bytes
  // also start nCount at 0, which the loop below relies on.
  std::vector<char> data(sizeof(RGNDATAHEADER) + sizeof(RECT) * width * height);
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  auto* rects = reinterpret_cast<RECT*>(data.data() + sizeof(RGNDATAHEADER));
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->rcBound = RECT{0, 0, width, height};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // nCount serves as the next free slot while filling and as the final rectangle count
      // afterwards.
      if (pixel(x, y) == kRed) rects[header->nCount++] = RECT{x, y, x + 1, y + 1};
    }
  }
  HRGN onePiece = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
  ASSERT_NE(onePiece, nullptr);
  EXPECT_TRUE(EqualRgn(region, onePiece));
  EXPECT_TRUE(PtInRegion(region, 0, 0));
  EXPECT_FALSE(PtInRegion(region, 1, 0));
  // The coordinates of the last pixel, 119 and 79, add up to the even 198, so it is opaque. It
  // checks that the final run was not dropped.
  EXPECT_TRUE(PtInRegion(region, width - 1, height - 1));
  DeleteObject(onePiece);
  DeleteObject(region);
  DeleteObject(bitmap);
}

TEST(SkinHelperPicture, MissingFileKeepsTheCallersBitmapAndAGoodOneReplacesIt) {
  skintest::ScratchFolder folder;
  CBitmap bitmap;
  bitmap.Attach(MakeBitmap(3, 3, [](int, int) { return kRed; }));
  // The handle itself is compared, so a failed load may not even swap in an equal copy.
  const HGDIOBJ before = bitmap.m_hObject;
  EXPECT_FALSE(CSkinHelper::LoadPictureFile(folder.File("missing.bmp").c_str(), &bitmap));
  EXPECT_EQ(bitmap.m_hObject, before);
  EXPECT_FALSE(CSkinHelper::LoadPictureFile("x.bmp", nullptr));

  // The 3 x 3 bitmap is still attached here, so this load has to replace an object already held.
  EXPECT_TRUE(CSkinHelper::LoadPictureFile(skintest::SkinPicture("strip4.bmp").c_str(), &bitmap));
  BITMAP info{};
  bitmap.GetBitmap(&info);
  EXPECT_EQ(info.bmWidth, 200);
  EXPECT_EQ(info.bmHeight, 40);
}

TEST(SkinHelperAlpha, OnlyTheLowByteCounts) {
  skintest::RecordingPane pane;
  ASSERT_TRUE(pane.CreatePane(40, 40));
  EXPECT_FALSE(CSkinHelper::SetWindowAlpha(nullptr, 128));
  // 256 is 0x100, whose low byte is 0: the call is refused and the layered style is not added.
  // 0x180 below has the low byte 0x80 and sets an alpha of 128.
  EXPECT_FALSE(CSkinHelper::SetWindowAlpha(pane, 256));
  EXPECT_EQ(pane.GetExStyle() & WS_EX_LAYERED, 0u);
  EXPECT_TRUE(CSkinHelper::SetWindowAlpha(pane, 0x180));
  EXPECT_NE(pane.GetExStyle() & WS_EX_LAYERED, 0u);
  BYTE alpha = 0;
  DWORD flags = 0;
  COLORREF key = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(pane, &key, &alpha, &flags));
  EXPECT_EQ(alpha, 0x80);
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
  pane.DestroyWindow();
}

TEST(SkinHelperRotate, HalfTurnMirrorsBothAxesAndZeroKeepsTheBuffer) {
  const int w = 4;
  const int h = 4;
  std::vector<BYTE> source(w * h);
  for (int i = 0; i < w * h; ++i) source[i] = static_cast<BYTE>(i);
  // The source holds 0 to 15, so a leftover 0xEE would reveal a byte that was never written.
  std::vector<BYTE> out(w * h, 0xEE);
  EXPECT_EQ(CSkinHelper::RotateBits(out.data(), source.data(), 0.0, w, h, 8, w), 0);
  EXPECT_EQ(out, source);
  CSkinHelper::RotateBits(out.data(), source.data(), 3.14159265358979, w, h, 8, w);
  // The centre (2, 2) maps onto itself; its neighbour one step right comes from one step left.
  EXPECT_EQ(out[2 * w + 2], source[2 * w + 2]);
  // In numbers, out[11] must be 9. Column 0 and row 0 would mirror to 4, outside the 4 x 4 buffer,
  // so the checks stay with inner pixels.
  EXPECT_EQ(out[2 * w + 3], source[2 * w + 1]);
}

// Valid indexes run from 0 to 7. Writes to 8 and -1 must vanish without spilling into a neighbour,
// which the loop over parts 1 to 7 checks, and reading part 8 gives an empty rectangle.
TEST(SkinBorder, IgnoresIndexesOutsideTheEightParts) {
  CSkinBorder border;
  EXPECT_TRUE(border.GetPart(0).IsRectEmpty());
  border.SetPart(0, 1, 2, 3, 4);
  border.SetPart(8, 9, 9, 9, 9);
  border.SetPart(-1, 9, 9, 9, 9);
  EXPECT_EQ(border.GetPart(0), CRect(1, 2, 3, 4));
  for (int i = 1; i < 8; ++i) EXPECT_TRUE(border.GetPart(i).IsRectEmpty());
  EXPECT_TRUE(border.GetPart(8).IsRectEmpty());
}

}  // namespace
