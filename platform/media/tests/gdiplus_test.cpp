// Smooth video drawing: a frame made into an image and drawn scaled, with
// bilinear filtering in high quality and nearest pixels otherwise.
#include <gtest/gtest.h>

#include <vector>

#include "plat/gdiplus.h"

namespace {

// A 2x1 bottom-up 24-bit frame: black then white.
struct TwoPixels {
  BITMAPINFO info{};
  // Two pixels take 6 bytes, and the last two zeros pad the row to the 4-byte boundary a DIB
  // needs, giving the image size of 8 in the header.
  std::uint8_t bits[8] = {0, 0, 0, 255, 255, 255, 0, 0};
  TwoPixels() { info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 1, 1, 24, BI_RGB, 8, 0, 0, 0, 0}; }
};

// A 16 x 4 memory surface to stretch the two-pixel frame over. Both tests use it, and Row reads
// back one line of it.
struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  Canvas() {
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 16, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bitmap);
  }
  ~Canvas() {
    // The DC is deleted first so that the bitmap is no longer selected when its own turn comes.
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // The grey levels across the middle row.
  std::vector<int> Row() {
    std::vector<int> row;
    // The frame holds only black and white, so red, green and blue are equal after blending and
    // red alone gives the grey level.
    for (int x = 0; x < 16; ++x) row.push_back(GetRValue(GetPixel(dc, x, 2)));
    return row;
  }
};

TEST(Gdiplus, HighQualityInterpolationBlendsWhereNearestPixelsStep) {
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  // GDI+ has to be started before its first object is made, and the token is what shuts it down
  // again.
  ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
  TwoPixels frame;
  Gdiplus::Bitmap image(&frame.info, frame.bits);
  ASSERT_EQ(image.GetLastStatus(), Gdiplus::Ok);
  EXPECT_EQ(image.GetWidth(), 2u);

  Canvas nearest, smooth;
  Gdiplus::Graphics plain(nearest.dc);
  // No interpolation mode is set on this one, so it shows the default drawing.
  ASSERT_EQ(plain.DrawImage(&image, Gdiplus::Rect{0, 0, 16, 4}), Gdiplus::Ok);
  Gdiplus::Graphics filtered(smooth.dc);
  filtered.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  filtered.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  ASSERT_EQ(filtered.DrawImage(&image, 0, 0, 16, 4), Gdiplus::Ok);

  const auto steps = nearest.Row(), ramp = smooth.Row();
  // Two source pixels over 16 columns give 8 columns each, so the step falls between x = 7 and x =
  // 8 with no grey in between.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(steps[x], x < 8 ? 0 : 255) << x;
  EXPECT_EQ(ramp.front(), 0);
  EXPECT_EQ(ramp.back(), 255);
  int between = 0;
  for (int x = 1; x < 16; ++x) {
    EXPECT_GE(ramp[x], ramp[x - 1]) << "rises from black to white";
    // The comparison adds 1 for a grey strictly between black and white. The loop may start at 1
    // because column 0 was checked to be black.
    between += ramp[x] > 0 && ramp[x] < 255;
  }
  EXPECT_GE(between, 4) << "blended pixels in the middle";
  Gdiplus::GdiplusShutdown(token);
}

TEST(Gdiplus, ImagesOfOtherFormatsAreRefused) {
  TwoPixels frame;
  // Only the bit count changes, so the refusal can come from nothing else in the header.
  frame.info.bmiHeader.biBitCount = 16;
  Gdiplus::Bitmap sixteen(&frame.info, frame.bits);
  EXPECT_EQ(sixteen.GetLastStatus(), Gdiplus::InvalidParameter);
  Canvas canvas;
  Gdiplus::Graphics graphics(canvas.dc);
  // The bitmap's failed status comes back from the drawing call too, so a caller who skipped
  // GetLastStatus still learns of it.
  EXPECT_EQ(graphics.DrawImage(&sixteen, 0, 0, 4, 4), Gdiplus::InvalidParameter);
  // Null input is reported through the status as well, like the wrong bit depth.
  Gdiplus::Bitmap none(nullptr, nullptr);
  EXPECT_EQ(none.GetLastStatus(), Gdiplus::InvalidParameter);
}

}  // namespace
