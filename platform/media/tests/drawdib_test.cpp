// DrawDib: frames land in the DC the right way up, scaled, and a handle begun
// for one format redraws itself for another.
#include <gtest/gtest.h>

#include <vector>

#include "plat/vfw.h"

namespace {

// A memory DC on a 32-bit surface of its own.
struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  Canvas(int width, int height) {
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bitmap);
  }
  ~Canvas() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

// A bottom-up 24-bit frame of 2x2 cells, each cell `cell` pixels square:
// top-left red, top-right green, bottom-left blue, bottom-right white.
struct QuadFrame {
  BITMAPINFOHEADER header{};
  std::vector<std::uint8_t> bits;
  explicit QuadFrame(int cell, WORD bitCount = 24) {
    const int side = 2 * cell;
    header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), side, side, 1, bitCount, BI_RGB, 0, 0, 0, 0, 0};
    header.biSizeImage = DibImageBytes(header);
    bits.assign(header.biSizeImage, 0);
    const std::size_t stride = header.biSizeImage / side;
    const int bytes = bitCount / 8;
    for (int y = 0; y < side; ++y)      // y counted from the top of the picture
      for (int x = 0; x < side; ++x) {
        const bool top = y < cell, left = x < cell;
        const COLORREF c = top ? (left ? RGB(255, 0, 0) : RGB(0, 255, 0)) : (left ? RGB(0, 0, 255) : RGB(255, 255, 255));
        std::uint8_t* p = &bits[stride * (side - 1 - y) + x * bytes];
        p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
      }
  }
};

TEST(DrawDib, DrawsBottomUpFramesUprightAndScaled) {
  struct Row {
    const char* name;
    int cell;
    WORD bitCount;
    int target;  // side of the destination square
  };
  const Row rows[] = {{"1:1 24-bit", 4, 24, 8}, {"2x up 24-bit", 4, 24, 16}, {"2x down 32-bit", 8, 32, 8}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Canvas canvas(20, 20);
    QuadFrame frame(row.cell, row.bitCount);
    HDRAWDIB hdd = DrawDibOpen();
    ASSERT_TRUE(DrawDibBegin(hdd, canvas.dc, row.target, row.target, &frame.header, -1, -1, 0));
    ASSERT_TRUE(DrawDibDraw(hdd, canvas.dc, 2, 2, row.target, row.target, &frame.header, frame.bits.data(), 0, 0, -1,
                            -1, DDF_SAME_DRAW | DDF_BACKGROUNDPAL));
    const int q = row.target / 4;  // centre of a quadrant, from its corner
    EXPECT_EQ(GetPixel(canvas.dc, 2 + q, 2 + q), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 2 + 3 * q, 2 + q), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 2 + q, 2 + 3 * q), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(canvas.dc, 2 + 3 * q, 2 + 3 * q), RGB(255, 255, 255));
    // Nothing outside the destination rectangle.
    EXPECT_EQ(GetPixel(canvas.dc, 1, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 2 + row.target, 2 + row.target), RGB(0, 0, 0));
    EXPECT_TRUE(DrawDibEnd(hdd));
    EXPECT_TRUE(DrawDibClose(hdd));
  }
}

TEST(DrawDib, SameDrawFollowsAFormatChangeAndRefusesWhatItCannotDraw) {
  Canvas canvas(16, 16);
  HDRAWDIB hdd = DrawDibOpen();
  QuadFrame small(2), large(4);
  ASSERT_TRUE(DrawDibDraw(hdd, canvas.dc, 0, 0, 8, 8, &small.header, small.bits.data(), 0, 0, -1, -1, 0));
  // Begun for 4x4 frames; an 8x8 frame with DDF_SAME_DRAW begins again
  // rather than drawing a quarter of it.
  ASSERT_TRUE(DrawDibDraw(hdd, canvas.dc, 0, 0, 8, 8, &large.header, large.bits.data(), 0, 0, -1, -1, DDF_SAME_DRAW));
  EXPECT_EQ(GetPixel(canvas.dc, 6, 6), RGB(255, 255, 255));

  BITMAPINFOHEADER compressed = small.header;
  compressed.biCompression = ICHANDLER_X264;
  EXPECT_FALSE(DrawDibDraw(hdd, canvas.dc, 0, 0, 8, 8, &compressed, small.bits.data(), 0, 0, -1, -1, 0));
  EXPECT_FALSE(DrawDibDraw(hdd, canvas.dc, 0, 0, 8, 8, nullptr, small.bits.data(), 0, 0, -1, -1, 0));
  EXPECT_TRUE(DrawDibClose(hdd));
  EXPECT_FALSE(DrawDibClose(hdd));
  EXPECT_FALSE(DrawDibDraw(hdd, canvas.dc, 0, 0, 8, 8, &small.header, small.bits.data(), 0, 0, -1, -1, 0));
}

}  // namespace
