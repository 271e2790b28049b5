// pdf2image: the page count, every page written as "<title>%04d.jpg" from 1
// beside the output base at the resolution asked for, a range, and the
// refusals (not a PDF, another format or depth).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "pdf2image.h"
#include "plat/gdi.h"
#include "plat/pdf_test.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder with a three-page PDF, removed afterwards together with the
// pictures written into it.
class Pdf2Image : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pdf2image-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // Page sizes are in points, 72 to the inch, each with a fill colour: the first page is 2 by 1
    // inches and red.
    std::ofstream(root_ / "doc.pdf", std::ios::binary)
        << plat::test::MakePdf({{144, 72, "1 0 0"}, {72, 144, "0 0 1"}, {72, 72, "0 1 0"}});
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Pdf() const { return (root_ / "doc.pdf").string(); }
  // No file of this name is made; it only supplies the folder and the prefix "1234" for the page
  // files.
  std::string Base() const { return (root_ / "1234.jpg").string(); }
  fs::path root_;
};

TEST_F(Pdf2Image, EveryPageAtTheResolutionAsked) {
  EXPECT_EQ(PDFToImageGetPageCount(Pdf().c_str()), 3);
  // The range -1, -1 asks for all pages.
  ASSERT_EQ(PDFToImageConverter(Pdf().c_str(), Base().c_str(), nullptr, nullptr, 100, 100, 24, 32773, 100, 0, 1, -1, -1), 3);
  plat::Image first, second;
  ASSERT_TRUE(plat::LoadImageFile((root_ / "12340001.jpg").string(), &first));
  ASSERT_TRUE(plat::LoadImageFile((root_ / "12340002.jpg").string(), &second));
  EXPECT_TRUE(fs::exists(root_ / "12340003.jpg"));
  EXPECT_FALSE(fs::exists(root_ / "12340004.jpg"));
  EXPECT_EQ(first.width, 200);  // 2 inches at 100 dpi
  EXPECT_EQ(first.height, 100);
  EXPECT_EQ(second.width, 100);
  // Row 50, column 100: the middle of the 200 by 100 picture.
  const std::uint32_t red = first.pixels[static_cast<std::size_t>(50 * first.width + 100)];
  // JPEG is lossy, so the colour is checked against limits, not exact values.
  EXPECT_GT((red >> 16) & 0xFF, 200u) << "a red page";
  EXPECT_LT(red & 0xFF, 60u);
}

TEST_F(Pdf2Image, ARangeAndTheRefusals) {
  // The range 2 to 9 is cut to the last page, 3, so two pages are written. The files keep the page
  // numbers, which is why 0001 is missing.
  EXPECT_EQ(PDFToImageConverter(Pdf().c_str(), Base().c_str(), nullptr, nullptr, 50, 50, 24, 32773, 70, 0, 1, 2, 9), 2);
  EXPECT_FALSE(fs::exists(root_ / "12340001.jpg"));
  EXPECT_TRUE(fs::exists(root_ / "12340003.jpg"));
  std::ofstream(root_ / "not.pdf") << "plain text";
  const std::string notPdf = (root_ / "not.pdf").string();
  EXPECT_EQ(PDFToImageGetPageCount(notPdf.c_str()), 0);
  EXPECT_EQ(PDFToImageGetPageCount(nullptr), 0);
  EXPECT_EQ(PDFToImageConverter(notPdf.c_str(), Base().c_str(), nullptr, nullptr, 100, 100, 24, 32773, 100, 0, 1, -1, -1), 0);
  // Here only the format differs from an accepted call, and in the next call only the bit depth.
  EXPECT_EQ(PDFToImageConverter(Pdf().c_str(), Base().c_str(), nullptr, nullptr, 100, 100, 24, 1, 100, 0, 1, -1, -1), 0);
  EXPECT_EQ(PDFToImageConverter(Pdf().c_str(), Base().c_str(), nullptr, nullptr, 100, 100, 8, 32773, 100, 0, 1, -1, -1), 0);
}

}  // namespace
