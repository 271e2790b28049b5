// The page canvas's part of GDI+: pens with round or flat caps, solid
// brushes, rectangles, ellipses and arcs, and bitmaps from files and handles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "plat/gdiplus.h"

namespace {

// A white 32-bit surface with its own DC. The tests draw through `dc` and read the result back
// with At, whose y counts down from the top.
struct Surface {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  explicit Surface(int w = 60, int h = 40) {
    BITMAPINFO bi{};
    // The negative height makes the rows run from the top down.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    // A new DIB section starts zeroed, which reads as black, so it is painted white here for the
    // tests to tell untouched pixels from drawn ones.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Surface() {
    // The DC goes first, because GDI does not delete a bitmap that is still selected into one.
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

TEST(GdiplusShapes, RoundCapsReachPastTheEndsAndFlatCapsDoNot) {
  Surface round, flat;
  Gdiplus::Pen roundPen(Gdiplus::Color(255, 0, 0), 8.0f);
  roundPen.SetStartCap(Gdiplus::LineCapRound);
  roundPen.SetEndCap(Gdiplus::LineCapRound);
  Gdiplus::Pen flatPen(Gdiplus::Color(255, 0, 0), 8.0f);
  // The start cap keeps the pen's default, and that is the end the probe at x = 17 looks at.
  flatPen.SetEndCap(Gdiplus::LineCapNoAnchor);
  ASSERT_EQ(Gdiplus::Graphics(round.dc).DrawLine(&roundPen, 20, 20, 40, 20), Gdiplus::Ok);
  ASSERT_EQ(Gdiplus::Graphics(flat.dc).DrawLine(&flatPen, 20, 20, 40, 20), Gdiplus::Ok);
  EXPECT_EQ(round.At(30, 20), RGB(255, 0, 0));
  EXPECT_EQ(flat.At(30, 20), RGB(255, 0, 0));
  // The pen is 8 wide, so the cap's radius is 4 and it reaches back from x = 20 to about 16. The
  // test is only for "not white", since an edge pixel may be blended.
  EXPECT_NE(round.At(17, 20), RGB(255, 255, 255)) << "a round cap reaches half the width past the end";
  EXPECT_EQ(flat.At(17, 20), RGB(255, 255, 255));
}

TEST(GdiplusShapes, BrushesFillAndPensOutline) {
  Surface s;
  Gdiplus::Graphics g(s.dc);
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  // A COLORREF keeps red in its low byte and a GDI+ colour keeps blue there, hence the conversion.
  Gdiplus::SolidBrush blue(Gdiplus::Color::FromCOLORREF(RGB(0, 0, 255)));
  ASSERT_EQ(g.FillRectangle(&blue, 2, 2, 10, 10), Gdiplus::Ok);
  EXPECT_EQ(s.At(6, 6), RGB(0, 0, 255));
  ASSERT_EQ(g.FillEllipse(&blue, 20, 2, 20, 20), Gdiplus::Ok);
  EXPECT_EQ(s.At(30, 12), RGB(0, 0, 255));
  // The ellipse has its centre at (30, 12) and a radius of 10. This point is 9 off both ways,
  // about 12.7 from the centre, so it is inside the bounding box but outside the curve.
  EXPECT_EQ(s.At(21, 3), RGB(255, 255, 255)) << "outside the ellipse";
  Gdiplus::Pen black(Gdiplus::Color(0, 0, 0), 2.0f);
  // The box from (40, 20), 16 wide and high, puts the centre at (48, 28) and the top at (48, 20),
  // the two points probed next.
  ASSERT_EQ(g.DrawArc(&black, 40, 20, 16, 16, 0.0f, 360.0f), Gdiplus::Ok);
  EXPECT_NE(s.At(48, 20), RGB(255, 255, 255)) << "the top of the full arc";
  EXPECT_EQ(s.At(48, 28), RGB(255, 255, 255)) << "an outline only";
  ASSERT_EQ(g.DrawRectangle(&black, 2, 20, 12, 12), Gdiplus::Ok);
  EXPECT_NE(s.At(2, 26), RGB(255, 255, 255));
  EXPECT_EQ(s.At(8, 26), RGB(255, 255, 255));
}

TEST(GdiplusShapes, BitmapsFromFilesAndHandles) {
  plat::Image image;
  image.width = 3, image.height = 2;
  // Six pixels for 3 x 2, opaque green. Green sits in the same byte whether red or blue comes
  // first.
  image.pixels.assign(6, 0xFF00FF00u);
  // The process id keeps test runs in parallel from sharing a file.
  const std::string path = std::filesystem::temp_directory_path() / ("gdiplus-" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(plat::SaveImageFile(path, image, plat::ImageFormat::Png));
  std::unique_ptr<Gdiplus::Bitmap> file(Gdiplus::Bitmap::FromFile(path.c_str()));
  // The path is gone before the first check, so the bitmap has to work without it from here on.
  std::filesystem::remove(path);
  ASSERT_EQ(file->GetLastStatus(), Gdiplus::Ok);
  EXPECT_EQ(file->GetWidth(), 3u);
  EXPECT_EQ(file->GetHeight(), 2u);
  std::unique_ptr<Gdiplus::Bitmap> copy(Gdiplus::Bitmap::FromHBITMAP(file->Handle(), nullptr));
  ASSERT_EQ(copy->GetLastStatus(), Gdiplus::Ok);
  Surface s;
  ASSERT_EQ(Gdiplus::Graphics(s.dc).DrawImage(copy.get(), 5, 5), Gdiplus::Ok);
  // Drawn at (5, 5), the 3 x 2 image covers x 5 to 7 and y 5 to 6. This is its last pixel, and x =
  // 8 is the first one beyond it.
  EXPECT_EQ(s.At(7, 6), RGB(0, 255, 0));
  EXPECT_EQ(s.At(8, 6), RGB(255, 255, 255)) << "natural size";
  // A file that cannot be opened still gives an object, and the failure shows in its status.
  std::unique_ptr<Gdiplus::Bitmap> missing(Gdiplus::Bitmap::FromFile("/nonexistent/x.png"));
  EXPECT_NE(missing->GetLastStatus(), Gdiplus::Ok);
}

}  // namespace
