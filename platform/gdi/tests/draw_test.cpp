/*
 * Draws GDI shapes, text, icons, frames and anti-aliased graphics on small memory canvases and
 * reads single pixels back to pin down which are painted and which stay untouched. A canvas starts
 * white unless given a colour, so white in an expectation means the call did not reach that pixel.
 * Sample points sit on both sides of an edge, because most failures here would be off by one. The
 * tests share no state, as each builds its own canvas. A GDI object must be out of its device
 * context before it is deleted, which is why cleanup first selects the old or a stock object.
 */
#include <gtest/gtest.h>

#include "gdi_test_util.h"

namespace {

using gditest::Canvas;

// Right and bottom coordinates are exclusive: a rectangle from 2 to 12 has its last border pixel
// at 11, and 12 stays white.
TEST(Draw, RectangleEllipseAndPens) {
  Canvas c(30, 30);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ op = SelectObject(c.dc, red), ob = SelectObject(c.dc, blue);
  Rectangle(c.dc, 2, 2, 12, 12);
  EXPECT_EQ(c.At(2, 2), RGB(255, 0, 0));
  EXPECT_EQ(c.At(11, 11), RGB(255, 0, 0));
  EXPECT_EQ(c.At(12, 12), RGB(255, 255, 255));
  EXPECT_EQ(c.At(6, 6), RGB(0, 0, 255));
  // A null pen fills without the right and bottom edge.
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  // The box 15..20 would normally end at pixel 19. Without a border the fill stops one earlier, at
  // 18, so (19, 6) stays white.
  Rectangle(c.dc, 15, 2, 20, 7);
  EXPECT_EQ(c.At(15, 2), RGB(0, 0, 255));
  EXPECT_EQ(c.At(18, 5), RGB(0, 0, 255));
  EXPECT_EQ(c.At(19, 6), RGB(255, 255, 255));
  // Ellipse: centre filled, corners untouched.
  SelectObject(c.dc, red);
  // The box spans rows 15 to 27, so the outline touches its left side near the middle, at row 21,
  // while the box corner stays outside the curve.
  Ellipse(c.dc, 2, 15, 28, 28);
  EXPECT_EQ(c.At(15, 21), RGB(0, 0, 255));
  EXPECT_EQ(c.At(2, 15), RGB(255, 255, 255));
  EXPECT_EQ(c.At(2, 21), RGB(255, 0, 0));
  SelectObject(c.dc, op);
  SelectObject(c.dc, ob);
  DeleteObject(red);
  DeleteObject(blue);
}

TEST(Draw, LinesLeaveLastPointAndWidePensAreRound) {
  Canvas c(20, 20);
  MoveToEx(c.dc, 2, 5, nullptr);
  LineTo(c.dc, 10, 5);
  EXPECT_EQ(c.At(2, 5), RGB(0, 0, 0));
  EXPECT_EQ(c.At(9, 5), RGB(0, 0, 0));
  EXPECT_EQ(c.At(10, 5), RGB(255, 255, 255));
  POINT pos;
  GetCurrentPositionEx(c.dc, &pos);
  EXPECT_EQ(pos.x, 10);
  // Five pixels centred on row 14 cover rows 12 to 16. The cap has radius 2.5 around (5, 14), so
  // (3, 14) at distance 2 is painted and (3, 12) at about 2.8 is not.
  HPEN wide = CreatePen(PS_SOLID, 5, RGB(0, 128, 0));
  SelectObject(c.dc, wide);
  MoveToEx(c.dc, 5, 14, nullptr);
  LineTo(c.dc, 14, 14);
  EXPECT_EQ(c.At(10, 12), RGB(0, 128, 0));
  EXPECT_EQ(c.At(10, 16), RGB(0, 128, 0));
  EXPECT_EQ(c.At(3, 14), RGB(0, 128, 0));  // round end beyond the point
  EXPECT_EQ(c.At(3, 12), RGB(255, 255, 255));
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  DeleteObject(wide);
}

// The expected values follow per channel from the bit operation. NOT-XOR of 0xF0 and 0x0F is ~0xFF
// = 0x00, and equal inputs give 0xFF. R2_NOT ignores the pen, so 0xF0 becomes 0x0F.
TEST(Draw, Rop2ModesAndFocusRectangle) {
  struct Case {
    int rop2;
    COLORREF dst, pen, want;
  } cases[] = {
      {R2_COPYPEN, RGB(10, 20, 30), RGB(200, 0, 0), RGB(200, 0, 0)},
      {R2_MASKPEN, RGB(0xF0, 0xFF, 0x0F), RGB(0x3C, 0x0F, 0xFF), RGB(0x30, 0x0F, 0x0F)},
      {R2_NOTXORPEN, RGB(0xF0, 0x00, 0xFF), RGB(0x0F, 0x00, 0xFF), RGB(0x00, 0xFF, 0xFF)},
      {R2_XORPEN, RGB(0xF0, 0x00, 0xFF), RGB(0xFF, 0x00, 0xFF), RGB(0x0F, 0x00, 0x00)},
      {R2_NOT, RGB(0xF0, 0x00, 0xFF), RGB(0, 0, 0), RGB(0x0F, 0xFF, 0x00)},
      {R2_NOP, RGB(1, 2, 3), RGB(200, 0, 0), RGB(1, 2, 3)},
  };
  for (const auto& t : cases) {
    Canvas c(10, 3, t.dst);
    HPEN p = CreatePen(PS_SOLID, 1, t.pen);
    SelectObject(c.dc, p);
    SetROP2(c.dc, t.rop2);
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, 10, 1);
    EXPECT_EQ(c.At(4, 1), t.want) << t.rop2;
    EXPECT_EQ(c.At(4, 0), t.dst) << t.rop2;
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(p);
  }
  // A rubber band drawn twice with NOT-XOR leaves no trace.
  Canvas band(20, 20, RGB(12, 34, 56));
  SetROP2(band.dc, R2_NOTXORPEN);
  // NOT-XOR with the same pen undoes itself, since ~(~(d ^ p) ^ p) = d. That also holds where line
  // and ellipse cross, because both passes hit the same pixels. MoveToEx is needed in each pass,
  // as LineTo moves the current position.
  for (int i = 0; i < 2; ++i) {
    MoveToEx(band.dc, 1, 1, nullptr);
    LineTo(band.dc, 18, 13);
    SelectObject(band.dc, GetStockObject(NULL_BRUSH));
    Ellipse(band.dc, 2, 2, 15, 18);
  }
  EXPECT_EQ(band.Count(RGB(12, 34, 56)), 400);
  // Focus rectangles invert, so a second one restores.
  Canvas f(10, 10, RGB(100, 100, 100));
  RECT r{1, 1, 9, 9};
  DrawFocusRect(f.dc, &r);
  EXPECT_LT(f.Count(RGB(100, 100, 100)), 100);
  DrawFocusRect(f.dc, &r);
  EXPECT_EQ(f.Count(RGB(100, 100, 100)), 100);
  // Invert rectangle.
  InvertRect(f.dc, &r);
  // Inversion gives 255 - 100 = 155 in each channel.
  EXPECT_EQ(f.At(4, 4), RGB(155, 155, 155));
}

TEST(Draw, FillFrameAndSystemColours) {
  Canvas c(10, 10);
  RECT r{2, 2, 8, 8};
  FrameRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(c.At(2, 2), RGB(0, 0, 0));
  EXPECT_EQ(c.At(7, 7), RGB(0, 0, 0));
  EXPECT_EQ(c.At(3, 3), RGB(255, 255, 255));
  EXPECT_EQ(c.At(8, 8), RGB(255, 255, 255));
  FillRect(c.dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  EXPECT_EQ(c.At(4, 4), GetSysColor(COLOR_BTNFACE));
  // Hatch brush: lines in its colour.
  HBRUSH h = CreateHatchBrush(HS_HORIZONTAL, RGB(255, 0, 0));
  RECT all{0, 0, 10, 10};
  FillRect(c.dc, &all, h);
  // The exact line spacing is left open: some pixels must be red, but not all 100.
  int red = c.Count(RGB(255, 0, 0));
  EXPECT_GT(red, 0);
  EXPECT_LT(red, 100);
  DeleteObject(h);
}

TEST(Draw, MappingModesAndSavedState) {
  Canvas c(200, 200);
  SetMapMode(c.dc, MM_ISOTROPIC);
  // In isotropic mode the window extent has to be set before the viewport extent, because the
  // latter is adjusted to the window's shape. The ratios are 200/100 = 2 and 150/100 = 1.5, and
  // the smaller wins.
  SetWindowExtEx(c.dc, 100, 100, nullptr);
  SetViewportExtEx(c.dc, 200, 150, nullptr);  // isotropic: 1.5 in both directions
  POINT p{100, 100};
  LPtoDP(c.dc, &p, 1);
  EXPECT_EQ(p.x, 150);
  EXPECT_EQ(p.y, 150);
  DPtoLP(c.dc, &p, 1);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 100);
  // Scaled by 1.5, logical 10..20 becomes device 15..30 with 30 exclusive, so 29 is the last black
  // pixel.
  RECT r{10, 10, 20, 20};
  FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(c.At(15, 15), RGB(0, 0, 0));
  EXPECT_EQ(c.At(29, 29), RGB(0, 0, 0));
  EXPECT_EQ(c.At(31, 31), RGB(255, 255, 255));
  int saved = SaveDC(c.dc);
  SetMapMode(c.dc, MM_TEXT);
  SetWindowOrgEx(c.dc, 50, 50, nullptr);
  POINT q{50, 50};
  LPtoDP(c.dc, &q, 1);
  EXPECT_EQ(q.x, 0);
  RestoreDC(c.dc, saved);
  EXPECT_EQ(GetMapMode(c.dc), MM_ISOTROPIC);
  POINT org;
  GetWindowOrgEx(c.dc, &org);
  EXPECT_EQ(org.x, 0);
  // Restoring a level also discards it, so the same number cannot be restored twice.
  EXPECT_FALSE(RestoreDC(c.dc, saved));
  EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(c.dc, BITSPIXEL), 32);
}

TEST(Draw, PalettesChangeNothing) {
  Canvas c(2, 2);
  LOGPALETTE lp{0x300, 1, {{1, 2, 3, 0}}};
  HPALETTE pal = CreatePalette(&lp);
  ASSERT_NE(pal, nullptr);
  HPALETTE old = SelectPalette(c.dc, pal, FALSE);
  EXPECT_NE(old, nullptr);
  EXPECT_EQ(RealizePalette(c.dc), 0u);
  SelectPalette(c.dc, old, FALSE);
  DeleteObject(pal);
}

TEST(Draw, SmoothShapesAreAntiAliased) {
  Canvas c(40, 40);
  plat::SmoothGraphics g(c.dc);
  // The line passes through (20, 12.5), well inside its four-pixel width at the sampled pixel.
  g.DrawLine(RGB(0, 0, 0), 4.0f, 5, 5, 35, 20);
  // Fully covered on the line, partly at its edge, untouched away from it.
  EXPECT_EQ(c.At(20, 12), RGB(0, 0, 0));
  EXPECT_EQ(c.At(20, 30), RGB(255, 255, 255));
  bool partial = false;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // Black on white gives greys, so one channel is enough. The margins at 20 and 235 keep
      // nearly black or nearly white pixels from counting as partial coverage.
      BYTE r = GetRValue(c.At(x, y));
      partial = partial || (r > 20 && r < 235);
    }
  EXPECT_TRUE(partial);
  // Round caps reach past the end point.
  EXPECT_NE(c.At(4, 4), RGB(255, 255, 255));
  Canvas e(40, 40);
  plat::SmoothGraphics ge(e.dc);
  ge.FillEllipse(RGB(255, 0, 0), 0, 0, 40, 40);
  EXPECT_EQ(e.At(20, 20), RGB(255, 0, 0));
  EXPECT_EQ(e.At(0, 0), RGB(255, 255, 255));
  // A two-pixel outline centred on x = 5 covers the sampled edge, and the red centre shows that
  // the interior is not filled.
  ge.DrawRectangle(RGB(0, 0, 255), 2.0f, 5, 5, 35, 35);
  EXPECT_EQ(e.At(5, 20), RGB(0, 0, 255));
  EXPECT_EQ(e.At(20, 20), RGB(255, 0, 0));
}

}  // namespace

namespace {

TEST(Draw, IconFromMaskAndImageBitmaps) {
  // Mask white where transparent with the image black there; elsewhere mask black.
  Canvas mask(2, 1, RGB(0, 0, 0)), image(2, 1, RGB(0, 0, 0));
  mask.Put(1, 0, RGB(255, 255, 255));
  image.Put(0, 0, RGB(200, 10, 10));
  HBITMAP monoMask = CreateBitmap(2, 1, 1, 1, nullptr);
  HDC mdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mdc, monoMask);
  SetBkColor(mask.dc, RGB(255, 255, 255));
  // Copying colour to monochrome turns the source's background colour into 1 and all else into 0,
  // so white mask pixels become set bits.
  BitBlt(mdc, 0, 0, 2, 1, mask.dc, 0, 0, SRCCOPY);
  SelectObject(mdc, old);
  DeleteDC(mdc);
  // FALSE makes this a cursor, for which the given hotspot (1, 0) counts; an icon's hotspot would
  // be its centre.
  ICONINFO info{FALSE, 1, 0, monoMask, image.bitmap};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  Canvas target(2, 1, RGB(0, 90, 0));
  DrawIcon(target.dc, 0, 0, icon);
  // Drawing ANDs the target with the mask, then XORs the image. Pixel 0 is cleared and takes the
  // image colour; pixel 1 is kept and XORed with black, which changes nothing.
  EXPECT_EQ(target.At(0, 0), RGB(200, 10, 10));
  EXPECT_EQ(target.At(1, 0), RGB(0, 90, 0));
  ICONINFO back{};
  ASSERT_TRUE(GetIconInfo(icon, &back));
  EXPECT_EQ(back.xHotspot, 1u);
  // GetIconInfo hands out new bitmaps that the caller must delete, separate from those the icon
  // was made from.
  DeleteObject(back.hbmMask);
  DeleteObject(back.hbmColor);
  DestroyIcon(icon);
  DeleteObject(monoMask);
}

TEST(Draw, FrameDrawnScaledFromABottomUpDib) {
  // A 2x2 24-bit frame: bottom row blue, top row red, drawn at 4x4.
  struct {
    BITMAPINFOHEADER h;
    // Two pixels take 6 bytes, padded to 8 because DIB rows are multiples of four. Bytes run blue,
    // green, red. The array must directly follow the header, since DrawFrame gets a null bits
    // pointer below and finds the pixels there.
    unsigned char bits[2][8];
  } frame{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0},
          {{255, 0, 0, 255, 0, 0, 0, 0}, {0, 0, 255, 0, 0, 255, 0, 0}}};
  Canvas c(6, 6);
  ASSERT_TRUE(plat::DrawFrame(c.dc, 1, 1, 4, 4, &frame.h, nullptr, 0, 0, 0, 0));
  EXPECT_EQ(c.At(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(c.At(4, 4), RGB(0, 0, 255));
  EXPECT_EQ(c.At(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(c.At(5, 5), RGB(255, 255, 255));
}

}  // namespace

namespace {

TEST(Draw, PolygonFillModes) {
  // A pentagram: its centre is outside with alternate filling and inside with winding.
  POINT star[] = {{20, 2}, {32, 38}, {2, 15}, {38, 15}, {8, 38}};
  // The edges wind twice around the centre: an even count is outside for ALTERNATE, a nonzero one
  // inside for WINDING. The tip at (20, 8) is wound once and filled in both modes. The null pen
  // keeps outlines out of the samples.
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas c(40, 40);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SetPolyFillMode(c.dc, mode);
    ASSERT_TRUE(Polygon(c.dc, star, 5));
    EXPECT_EQ(c.At(20, 22) == RGB(0, 0, 0), mode == WINDING) << mode;
    EXPECT_EQ(c.At(20, 8), RGB(0, 0, 0));
    EXPECT_EQ(c.At(1, 1), RGB(255, 255, 255));
  }
}

TEST(Draw, ExtTextOutOptionsAndCurrentPosition) {
  Canvas c(100, 30);
  SetBkColor(c.dc, RGB(0, 255, 0));
  RECT r{10, 5, 30, 25};
  ASSERT_TRUE(ExtTextOut(c.dc, 10, 5, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWWWWWW", 8, nullptr));
  EXPECT_EQ(c.At(29, 24), RGB(0, 255, 0));  // the whole rectangle is filled
  for (int y = 0; y < 30; ++y) EXPECT_EQ(c.At(35, y), RGB(255, 255, 255)) << y;  // text clipped to it
  // Update-current-position alignment advances the position by the text width.
  SetTextAlign(c.dc, TA_UPDATECP);
  MoveToEx(c.dc, 40, 5, nullptr);
  SIZE ext{};
  GetTextExtentPoint32(c.dc, "ab", 2, &ext);
  // With TA_UPDATECP the coordinates passed here are ignored and the text starts at the current
  // position, (40, 5).
  TextOut(c.dc, 0, 0, "ab", 2);
  POINT p{};
  GetCurrentPositionEx(c.dc, &p);
  EXPECT_EQ(p.x, 40 + ext.cx);
  EXPECT_EQ(p.y, 5);
}

}  // namespace

namespace {

// Shapes far larger than the surface cost what their visible pixels cost.
TEST(Draw, HugeShapesOnASmallSurface) {
  Canvas c(10, 10);
  SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(Ellipse(c.dc, -1000000000, -1000000000, 1000000000, 1000000000));
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 100);
  c.Fill(RGB(255, 255, 255));
  // The wedge runs counter-clockwise from right to top, so it lies above the canvas, and the arc's
  // outline is a million pixels away. Neither paints (5, 5), which leaves that pixel to test the
  // polygon.
  ASSERT_TRUE(Pie(c.dc, -1000000, -1000000, 1000000, 1000000, 1000000, 0, 0, -1000000));
  ASSERT_TRUE(Arc(c.dc, -1000000, -1000000, 1000000, 1000000, 0, 0, 0, 0));
  // These corners are 4,000,000,000 apart, more than a signed 32-bit difference can hold, so edge
  // arithmetic needs a wider type.
  POINT poly[] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
  ASSERT_TRUE(Polygon(c.dc, poly, 3));
  EXPECT_EQ(c.At(5, 5), RGB(0, 0, 0));
  TRIVERTEX v[2] = {{-2000000000, 0, 0, 0, 0, 0}, {2000000000, 10, 0xFF00, 0xFF00, 0xFF00, 0}};
  GRADIENT_RECT r{0, 1};
  ASSERT_TRUE(GradientFill(c.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  HRGN big = CreateEllipticRgn(-2000000000, -2000000000, 2000000000, 2000000000);
  ASSERT_NE(big, nullptr);
  EXPECT_TRUE(PtInRegion(big, 0, 0));
  DeleteObject(big);
}

}  // namespace

namespace {

TEST(Draw, SmoothBitmapDrawingBlendsPicturesWithAlpha) {
  plat::Image img;
  img.width = 2;
  img.height = 1;
  // Colours are not premultiplied: red is 0xFF even at alpha 0, and must not leak into the blue
  // target. At alpha 0x80, red becomes 255 * 128 / 255 = 128 and blue 255 * 127 / 255 = 127.
  img.pixels = {0x00FF0000u, 0x80FF0000u};  // transparent red, half red
  img.hasAlpha = true;
  HBITMAP pic = plat::CreateBitmapFromImage(img);
  Canvas c(2, 1, RGB(0, 0, 255));
  plat::SmoothGraphics(c.dc).DrawBitmap(pic, 0, 0, 2, 1);
  EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255));
  EXPECT_NEAR(GetRValue(c.At(1, 0)), 128, 2);
  EXPECT_NEAR(GetBValue(c.At(1, 0)), 127, 2);
  // An opaque picture is copied.
  img.pixels = {0xFF00FF00u, 0xFF00FF00u};
  // The alpha flag is still set, so the picture is opaque through its pixels' alpha of 255.
  HBITMAP opaque = plat::CreateBitmapFromImage(img);
  plat::SmoothGraphics(c.dc).DrawBitmap(opaque, 0, 0, 2, 1);
  EXPECT_EQ(c.At(0, 0), RGB(0, 255, 0));
  DeleteObject(pic);
  DeleteObject(opaque);
}

}  // namespace
