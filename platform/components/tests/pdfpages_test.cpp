// PDF pages: count, sizes and drawn pixels of a PDF written here, and the
// refusal of pages too large to draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plat/pdf_test.h"
#include "plat/pdfpages.h"

namespace {

// The blue, green, red bytes of the pixel (x, y) counted from the top.
std::vector<int> PixelAt(const plat::PdfPageBitmap& page, int x, int y) {
  // Rows are padded to a multiple of four bytes: 200 pixels take 600 bytes as they are, while 201
  // would take 603 and be padded to 604.
  const std::size_t stride = (static_cast<std::size_t>(page.header.biWidth) * 3 + 3) & ~std::size_t{3};
  // Rows are stored bottom up. In a page 100 high, y = 90 from the top is stored row 9.
  const BYTE* p = page.bits.data() + static_cast<std::size_t>(page.header.biHeight - 1 - y) * stride + x * 3;
  return {p[0], p[1], p[2]};
}

TEST(PdfPages, CountSizesAndPixels) {
  const std::string pdf = plat::test::MakePdf({{720, 540, "1 0 0"}, {200, 100, "0 0 1"}});
  plat::PdfPages pages;
  ASSERT_TRUE(pages.OpenBytes(pdf.data(), pdf.size()));
  EXPECT_EQ(pages.PageCount(), 2);
  double width = 0, height = 0;
  ASSERT_TRUE(pages.PageSize(1, &width, &height));
  EXPECT_DOUBLE_EQ(width, 200);
  EXPECT_DOUBLE_EQ(height, 100);
  // Page indexes start at 0, so 2 is already past the end of two pages.
  EXPECT_FALSE(pages.PageSize(2, &width, &height));

  plat::PdfPageBitmap slide;
  ASSERT_TRUE(pages.RenderPage(0, 96, &slide));
  // Page sizes are in points, 72 to the inch: 720 * 96 / 72 = 960 pixels, and 540 points become
  // 720.
  EXPECT_EQ(slide.header.biWidth, 960);
  EXPECT_EQ(slide.header.biHeight, 720);
  EXPECT_EQ(slide.header.biBitCount, 24);
  // A row of 960 * 3 = 2880 bytes divides by four, so there is no padding to count.
  EXPECT_EQ(slide.bits.size(), 960u * 3 * 720);
  EXPECT_EQ(PixelAt(slide, 480, 360), (std::vector<int>{0, 0, 255}));

  plat::PdfPageBitmap small;
  ASSERT_TRUE(pages.RenderPage(1, 72, &small));
  EXPECT_EQ(small.header.biWidth, 200);
  EXPECT_EQ(PixelAt(small, 10, 90), (std::vector<int>{255, 0, 0}));
  const plat::Image image = plat::ImageFromPdfPage(small);
  // The image holds alpha, red, green, blue from the high byte down, so the blue page becomes
  // opaque 0xFF0000FF.
  EXPECT_EQ(image.pixels[0], 0xFF0000FFu);
}

TEST(PdfPages, RefusesWhatCannotBeDrawn) {
  const std::string pdf = plat::test::MakePdf({{100000, 100000, "0 1 0"}, {100, 100, "0 1 0"}});
  plat::PdfPages pages;
  ASSERT_TRUE(pages.OpenBytes(pdf.data(), pdf.size()));
  plat::PdfPageBitmap out;
  // 100,000 points at 96 dots per inch would be about 133,333 pixels.
  EXPECT_FALSE(pages.RenderPage(0, 96, &out));  // far beyond 8,192 pixels a side
  EXPECT_FALSE(pages.RenderPage(1, 0, &out));
  EXPECT_FALSE(pages.RenderPage(5, 96, &out));
  // The earlier refusals must leave both the document and `out` usable.
  EXPECT_TRUE(pages.RenderPage(1, 10, &out));
  EXPECT_FALSE(plat::PdfPages().OpenBytes("not a pdf", 9));
  EXPECT_FALSE(plat::PdfPages().OpenFile("/nonexistent/file.pdf"));
  EXPECT_EQ(plat::PdfPages().PageCount(), 0);
}

}  // namespace
