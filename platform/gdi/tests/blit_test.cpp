#include <gtest/gtest.h>

#include <thread>

#include "gdi_test_util.h"

namespace {

using gditest::Canvas;

// Every raster operation the client uses, on one source/destination pair.
TEST(Blit, RasterOperations) {
  const COLORREF src = RGB(0xF0, 0x0F, 0x33), dst = RGB(0x3C, 0xAA, 0x55);
  struct Case {
    DWORD rop;
    COLORREF want;
  } cases[] = {
      {SRCCOPY, src},
      {SRCAND, RGB(0xF0 & 0x3C, 0x0F & 0xAA, 0x33 & 0x55)},
      {SRCPAINT, RGB(0xF0 | 0x3C, 0x0F | 0xAA, 0x33 | 0x55)},
      {SRCINVERT, RGB(0xF0 ^ 0x3C, 0x0F ^ 0xAA, 0x33 ^ 0x55)},
      {0x00220326, RGB(~0xF0 & 0x3C, ~0x0F & 0xAA, ~0x33 & 0x55)},
      {NOTSRCCOPY, RGB(0x0F, 0xF0, 0xCC)},
      {BLACKNESS, RGB(0, 0, 0)},
      {WHITENESS, RGB(255, 255, 255)},
      {DSTINVERT, RGB(0xC3, 0x55, 0xAA)},
      {SRCCOPY | CAPTUREBLT, src},
  };
  for (const auto& c : cases) {
    Canvas s(4, 4, src), d(4, 4, dst);
    ASSERT_TRUE(BitBlt(d.dc, 1, 1, 2, 2, s.dc, 0, 0, c.rop));
    EXPECT_EQ(d.At(1, 1), c.want) << std::hex << c.rop;
    EXPECT_EQ(d.At(2, 2), c.want) << std::hex << c.rop;
    EXPECT_EQ(d.At(0, 0), dst) << std::hex << c.rop;
    EXPECT_EQ(d.At(3, 3), dst) << std::hex << c.rop;
  }
  Canvas d(4, 4, dst);
  HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ old = SelectObject(d.dc, b);
  EXPECT_TRUE(PatBlt(d.dc, 0, 0, 2, 2, PATCOPY));
  EXPECT_EQ(d.At(1, 1), RGB(1, 2, 3));
  EXPECT_EQ(d.At(2, 2), dst);
  SelectObject(d.dc, old);
  DeleteObject(b);
}

TEST(Blit, ColourToMonoAndBack) {
  // Colour -> mono: the source background colour becomes white, all else black.
  Canvas colour(3, 1);
  colour.Put(0, 0, RGB(255, 0, 255));
  colour.Put(1, 0, RGB(10, 20, 30));
  colour.Put(2, 0, RGB(255, 255, 255));
  SetBkColor(colour.dc, RGB(255, 0, 255));
  HDC mono = CreateCompatibleDC(nullptr);
  HBITMAP mbm = CreateBitmap(3, 1, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(mono, mbm);
  ASSERT_TRUE(BitBlt(mono, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(mono, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mono, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(mono, 2, 0), RGB(0, 0, 0));
  // Mono -> colour: white takes the destination's background colour, black its text colour.
  Canvas out(3, 1);
  SetBkColor(out.dc, RGB(0, 128, 0));
  SetTextColor(out.dc, RGB(0, 0, 200));
  ASSERT_TRUE(BitBlt(out.dc, 0, 0, 3, 1, mono, 0, 0, SRCCOPY));
  EXPECT_EQ(out.At(0, 0), RGB(0, 128, 0));
  EXPECT_EQ(out.At(1, 0), RGB(0, 0, 200));
  // A new memory DC makes one-bit compatible bitmaps.
  HDC fresh = CreateCompatibleDC(nullptr);
  HBITMAP compat = CreateCompatibleBitmap(fresh, 4, 4);
  BITMAP bm{};
  GetObject(compat, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  DeleteObject(compat);
  DeleteDC(fresh);
  SelectObject(mono, old);
  DeleteObject(mbm);
  DeleteDC(mono);
}

// The mask-and-blit sequence that draws a bitmap with magenta left out.
TEST(Blit, MagentaKeyedTransparency) {
  const COLORREF key = RGB(255, 0, 255);
  Canvas pic(4, 2, key);
  pic.Put(1, 0, RGB(10, 200, 30));
  pic.Put(2, 1, RGB(0, 0, 0));
  Canvas target(6, 4, RGB(50, 60, 70));
  ASSERT_TRUE(TransparentBlt(target.dc, 1, 1, 4, 2, pic.dc, 0, 0, 4, 2, key));
  EXPECT_EQ(target.At(2, 1), RGB(10, 200, 30));
  EXPECT_EQ(target.At(3, 2), RGB(0, 0, 0));
  EXPECT_EQ(target.At(1, 1), RGB(50, 60, 70));
  EXPECT_EQ(target.Count(RGB(50, 60, 70)), 6 * 4 - 2);

  // The same with masks: AND with the mask, DSna on the image, OR.
  Canvas dst(4, 2, RGB(50, 60, 70));
  SetBkColor(pic.dc, key);
  HDC mdc = CreateCompatibleDC(nullptr);
  HBITMAP mask = CreateBitmap(4, 2, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(mdc, mask);
  BitBlt(mdc, 0, 0, 4, 2, pic.dc, 0, 0, SRCCOPY);
  BitBlt(dst.dc, 0, 0, 4, 2, mdc, 0, 0, SRCAND);
  BitBlt(pic.dc, 0, 0, 4, 2, mdc, 0, 0, 0x00220326);
  BitBlt(dst.dc, 0, 0, 4, 2, pic.dc, 0, 0, SRCPAINT);
  EXPECT_EQ(dst.At(1, 0), RGB(10, 200, 30));
  EXPECT_EQ(dst.At(2, 1), RGB(0, 0, 0));
  EXPECT_EQ(dst.At(0, 0), RGB(50, 60, 70));
  EXPECT_EQ(dst.At(3, 1), RGB(50, 60, 70));
  SelectObject(mdc, old);
  DeleteObject(mask);
  DeleteDC(mdc);
}

TEST(Blit, StretchModes) {
  Canvas src(2, 1);
  src.Put(0, 0, RGB(0, 0, 0));
  src.Put(1, 0, RGB(200, 100, 50));
  Canvas dst(8, 2);
  SetStretchBltMode(dst.dc, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 8, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.At(x, 1), RGB(0, 0, 0));
  for (int x = 4; x < 8; ++x) EXPECT_EQ(dst.At(x, 0), RGB(200, 100, 50));
  // Halftone blends between the two source pixels; the ends keep their colours.
  SetStretchBltMode(dst.dc, HALFTONE);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 8, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(dst.At(7, 0), RGB(200, 100, 50));
  COLORREF mid = dst.At(4, 0);
  EXPECT_GT(GetRValue(mid), 0);
  EXPECT_LT(GetRValue(mid), 200);
  // Shrinking averages.
  Canvas small(1, 1);
  SetStretchBltMode(small.dc, HALFTONE);
  StretchBlt(small.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(small.At(0, 0), RGB(100, 50, 25));
  // A negative width mirrors.
  Canvas mirror(2, 1);
  StretchBlt(mirror.dc, 1, 0, -2, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(mirror.At(0, 0), RGB(200, 100, 50));
  EXPECT_EQ(mirror.At(1, 0), RGB(0, 0, 0));
}

TEST(Blit, AlphaBlendConstantAndPerPixel) {
  Canvas src(2, 1, RGB(200, 100, 0));
  Canvas dst(2, 1, RGB(0, 0, 100));
  BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
  ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, half));
  EXPECT_NEAR(GetRValue(dst.At(0, 0)), 100, 1);
  EXPECT_NEAR(GetBValue(dst.At(0, 0)), 50, 1);
  // Per-pixel alpha, premultiplied: alpha 0 keeps the destination, 255 replaces it.
  Canvas dst2(2, 1, RGB(0, 0, 100));
  src.bits[0] = 0x00000000u;  // bottom-up single row: x = 0, fully transparent
  src.bits[1] = 0xFF204060u;
  BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(AlphaBlend(dst2.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, perPixel));
  EXPECT_EQ(dst2.At(0, 0), RGB(0, 0, 100));
  EXPECT_EQ(dst2.At(1, 0), RGB(0x20, 0x40, 0x60));
  // A source rectangle outside the source fails.
  EXPECT_FALSE(AlphaBlend(dst2.dc, 0, 0, 2, 1, src.dc, 1, 0, 2, 1, half));
}

TEST(Blit, GradientEndColours) {
  Canvas c(10, 6);
  TRIVERTEX v[2] = {{0, 0, 0xFF00, 0, 0, 0}, {10, 6, 0, 0, 0xFF00, 0}};
  GRADIENT_RECT r{0, 1};
  ASSERT_TRUE(GradientFill(c.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(c.At(0, 3), RGB(255, 0, 0));
  EXPECT_EQ(c.At(9, 3), RGB(0, 0, 255));
  EXPECT_EQ(c.At(0, 0), c.At(0, 5));
  ASSERT_TRUE(GradientFill(c.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_V));
  EXPECT_EQ(c.At(4, 0), RGB(255, 0, 0));
  EXPECT_EQ(c.At(4, 5), RGB(0, 0, 255));
  GRADIENT_RECT bad{0, 7};
  EXPECT_FALSE(GradientFill(c.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
}

TEST(Blit, SurfaceDCDrawsOnlyInsideItsVisibleRegion) {
  std::vector<std::uint32_t> pixels(8 * 8, 0);
  plat::PixelSurface s{pixels.data(), 8, 8, 8 * 4};
  HRGN vis = CreateRectRgn(0, 0, 3, 3);
  HDC dc = plat::CreateSurfaceDC(s, POINT{2, 2}, vis);
  ASSERT_NE(dc, nullptr);
  RECT all{-10, -10, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  int white = 0;
  for (auto p : pixels) white += (p & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_EQ(white, 9);
  EXPECT_EQ(pixels[2 * 8 + 2] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(pixels[5 * 8 + 5] & 0xFFFFFF, 0u);
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 3);
  // Without a visible region, the whole surface, and nothing outside it.
  plat::SetSurfaceDCVisibleRegion(dc, nullptr);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  for (auto p : pixels) EXPECT_EQ(p & 0xFFFFFF, 0u);
  DeleteDC(dc);
  DeleteObject(vis);
}

TEST(Blit, DibBitsRoundTrip) {
  // A bottom-up DIB section: row 0 of the bits is the picture's bottom row.
  Canvas c(3, 2, RGB(0, 0, 0));
  c.Put(0, 0, RGB(255, 0, 0));
  EXPECT_EQ(c.bits[3] & 0xFFFFFF, 0xFF0000u);
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  unsigned char rows[2 * 12] = {};
  ASSERT_EQ(GetDIBits(c.dc, c.bitmap, 0, 2, rows, &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(rows[12 + 2], 255);  // top row stored last, blue-green-red
  Canvas d(3, 2);
  ASSERT_EQ(SetDIBitsToDevice(d.dc, 0, 0, 3, 2, 0, 0, 0, 2, rows, &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(d.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(d.At(0, 1), RGB(0, 0, 0));
  // The top row only: source y counts from the bottom.
  Canvas e(3, 2);
  SetDIBitsToDevice(e.dc, 0, 0, 3, 1, 0, 1, 0, 2, rows, &bi, DIB_RGB_COLORS);
  EXPECT_EQ(e.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(e.At(0, 1), RGB(255, 255, 255));
}

}  // namespace

namespace {

// A DIB height of INT32_MIN has no row count (its negation does not exist):
// every entry point that takes a DIB header refuses it and draws nothing.
TEST(Blit, DibHeightIntMinIsRefusedEverywhere) {
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1, INT32_MIN, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  unsigned char bits[16] = {0x11, 0x22, 0x33, 0};
  Canvas c(2, 2, RGB(9, 9, 9));
  EXPECT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 1, 1, 0, 0, 0, 1, bits, &bi, DIB_RGB_COLORS), 0);
  EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 2, 2, 0, 0, 1, 1, bits, &bi, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(SetDIBits(c.dc, c.bitmap, 0, 1, bits, &bi, DIB_RGB_COLORS), 0);
  void* sectionBits = nullptr;
  EXPECT_EQ(CreateDIBSection(c.dc, &bi, DIB_RGB_COLORS, &sectionBits, nullptr, 0), nullptr);
  EXPECT_EQ(plat::DrawFrame(c.dc, 0, 0, 2, 2, &bi.bmiHeader, bits, 0, 0, 0, 0), FALSE);
  if (HBITMAP made = CreateDIBitmap(c.dc, &bi.bmiHeader, CBM_INIT, bits, &bi, DIB_RGB_COLORS)) {
    BITMAP bm{};
    GetObject(made, sizeof bm, &bm);
    EXPECT_GT(bm.bmHeight, 0);
    DeleteObject(made);
  }
  EXPECT_EQ(c.At(0, 0), RGB(9, 9, 9));
  EXPECT_EQ(c.At(1, 1), RGB(9, 9, 9));
}

// Two threads drawing through the same DCs (and blitting between two DCs in
// opposite directions) take turns: no torn state, no deadlock.
TEST(Blit, DCsSharedBetweenThreads) {
  Canvas a(64, 64, RGB(255, 0, 0)), b(64, 64, RGB(0, 0, 255));
  auto work = [&](HDC from, HDC to, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    for (int i = 0; i < 300; ++i) {
      HGDIOBJ old = SelectObject(to, brush);
      PatBlt(to, 0, 0, 8, 8, PATCOPY);
      SelectObject(to, old);
      BitBlt(to, 8, 8, 32, 32, from, 0, 0, SRCCOPY);
    }
    DeleteObject(brush);
  };
  std::thread t1(work, a.dc, b.dc, RGB(1, 2, 3));
  std::thread t2(work, b.dc, a.dc, RGB(4, 5, 6));
  t1.join();
  t2.join();
  EXPECT_EQ(a.At(0, 0), RGB(4, 5, 6));
  EXPECT_EQ(b.At(0, 0), RGB(1, 2, 3));
}

}  // namespace

namespace {

TEST(Blit, PalettedDibsStretchToTheDevice) {
  // A 2x1 8-bit DIB with a colour table, and a 1-bit one.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[256];
  } info{};
  info.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 1, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
  info.colours[0] = RGBQUAD{0, 0, 255, 0};   // red
  info.colours[1] = RGBQUAD{255, 0, 0, 0};   // blue
  unsigned char bits[4] = {1, 0, 0, 0};
  Canvas c(4, 2);
  SetStretchBltMode(c.dc, COLORONCOLOR);
  ASSERT_GT(StretchDIBits(c.dc, 0, 0, 4, 2, 0, 0, 2, 1, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                          SRCCOPY),
            0);
  EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(c.At(3, 1), RGB(255, 0, 0));
  info.h.biBitCount = 1;
  unsigned char mono[4] = {0x40, 0, 0, 0};  // pixel 0 index 0, pixel 1 index 1
  Canvas m(2, 1);
  ASSERT_GT(SetDIBitsToDevice(m.dc, 0, 0, 2, 1, 0, 0, 0, 1, mono, reinterpret_cast<BITMAPINFO*>(&info),
                              DIB_RGB_COLORS),
            0);
  EXPECT_EQ(m.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(m.At(1, 0), RGB(0, 0, 255));
  // Unsupported layouts are refused, not guessed.
  info.h.biCompression = 1;  // run-length coded
  EXPECT_EQ(SetDIBitsToDevice(m.dc, 0, 0, 2, 1, 0, 0, 0, 1, mono, reinterpret_cast<BITMAPINFO*>(&info),
                              DIB_RGB_COLORS),
            0);
}

}  // namespace

namespace {

// Only the visible part of a stretched blit is computed, so a huge destination
// box costs what its visible pixels cost, and clipping does not shift the picture.
TEST(Blit, HugeAndClippedStretches) {
  Canvas src(2, 2);
  src.Put(0, 0, RGB(255, 0, 0));
  src.Put(1, 1, RGB(0, 0, 255));
  Canvas dst(10, 10);
  SetStretchBltMode(dst.dc, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(dst.dc, -50000, -50000, 100000, 100000, src.dc, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 255));  // the bottom-right quarter covers the canvas
  Canvas whole(8, 8), clipped(8, 8);
  StretchBlt(whole.dc, 0, 0, 8, 8, src.dc, 0, 0, 2, 2, SRCCOPY);
  IntersectClipRect(clipped.dc, 3, 3, 8, 8);
  StretchBlt(clipped.dc, 0, 0, 8, 8, src.dc, 0, 0, 2, 2, SRCCOPY);
  for (int y = 3; y < 8; ++y)
    for (int x = 3; x < 8; ++x) EXPECT_EQ(clipped.At(x, y), whole.At(x, y)) << x << "," << y;
  EXPECT_EQ(clipped.At(1, 1), RGB(255, 255, 255));
  Canvas keyed(8, 8, RGB(9, 9, 9));
  IntersectClipRect(keyed.dc, 4, 0, 8, 8);
  TransparentBlt(keyed.dc, 0, 0, 8, 8, src.dc, 0, 0, 2, 2, RGB(255, 255, 255));
  EXPECT_EQ(keyed.At(6, 6), RGB(0, 0, 255));
  EXPECT_EQ(keyed.At(6, 1), RGB(9, 9, 9));  // white source pixel: key
  EXPECT_EQ(keyed.At(1, 1), RGB(9, 9, 9));  // clipped
}

}  // namespace
