// The image printer's report: the copy-data record must hold a zero; the
// count from [Output] or [JPG], cut to 512; listed files outside the output
// folder (also through a link) skipped; a result file outside refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "PrinterResult.h"

namespace {

namespace fs = std::filesystem;

// Writes result files and page files into a temporary folder and checks what is read from them.
// PrinterResultPath takes the path of a result file out of a raw copy-data record;
// ReadPrinterResult opens such a file and turns its FileN entries into numbered pages, given the
// folder they must lie in. The output folder sits one level below the fixture's root, so a file
// placed directly in the root counts as outside and is still removed at the end.
class PrinterResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the real name in place of the X characters.
    char pattern[] = "/tmp/printer-result-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(out_ = root_ / "out");
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Write(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    return path.string();
  }
  fs::path root_, out_;
};

TEST_F(PrinterResultTest, TheRecordNeedsAZeroInsideItsSize) {
  const char record[] = "/tmp/out/result.ini";
  // sizeof counts the closing zero of the literal, so this record is complete; one byte less cuts
  // the zero off.
  EXPECT_EQ(PrinterResultPath(record, sizeof record), std::optional<std::string>("/tmp/out/result.ini"));
  EXPECT_EQ(PrinterResultPath(record, sizeof record - 1), std::nullopt) << "no zero inside cbData";
  EXPECT_EQ(PrinterResultPath("\0x", 2), std::nullopt);
  EXPECT_EQ(PrinterResultPath(nullptr, 4), std::nullopt);
}

TEST_F(PrinterResultTest, PagesInOrderAndFilesOutsideSkipped) {
  const std::string a = Write(out_ / "p1.jpg", "1"), b = Write(out_ / "p2.jpg", "2");
  const std::string outside = Write(root_ / "secret.txt", "s");
  // The link's own name lies inside the output folder and only its target lies outside, so
  // comparing the names would not be enough.
  fs::create_symlink(outside, out_ / "link.jpg");
  // The count is 5 but File3 is missing. A page's number is its index plus one, so File0 becomes
  // page 1 and File4 page 5.
  const std::string result = Write(out_ / "result.ini", "[Output]\nFileCount=5\nFile0=" + a + "\nFile1=" + outside +
                                                            "\nFile2=" + (out_ / "link.jpg").string() +
                                                            "\nFile4=" + b + "\n");
  const PrinterResult read = ReadPrinterResult(result, out_.string());
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.pages.size(), 2u);
  EXPECT_EQ(read.pages[0].page, 1);
  EXPECT_EQ(read.pages[0].path, a);
  EXPECT_EQ(read.pages[1].page, 5) << "a missing key is skipped, numbers kept";
  // File1 and File2 are reported as skipped; the missing File3 is not.
  EXPECT_EQ(read.skipped.size(), 2u);
}

TEST_F(PrinterResultTest, CountsFromJpgAndCutTo512AndRefusals) {
  // [Output] is there but has no FileCount, so the count has to come from [JPG].
  std::string text = "[Output]\nOther=1\n[JPG]\nFileCount=600\n";
  // All 600 files exist, so the cut to 512 pages cannot come from missing files.
  for (int i = 0; i < 600; ++i) text += "File" + std::to_string(i) + "=" + Write(out_ / ("f" + std::to_string(i)), "x") + "\n";
  PrinterResult read = ReadPrinterResult(Write(out_ / "r.ini", text), out_.string());
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.pages.size(), 512u);
  EXPECT_EQ(read.pages.back().page, 512);
  EXPECT_FALSE(ReadPrinterResult(Write(out_ / "zero.ini", "[Output]\nFileCount=0\n"), out_.string()).ok);
  EXPECT_FALSE(ReadPrinterResult(Write(out_ / "none.ini", "[Output]\n"), out_.string()).ok);
  // The page it names is a valid one inside the output folder, which leaves the place of the
  // result file as the reason for the refusal.
  EXPECT_FALSE(ReadPrinterResult(Write(root_ / "elsewhere.ini", "[Output]\nFileCount=1\nFile0=" + (out_ / "f0").string() + "\n"),
                                 out_.string()).ok)
      << "a result file outside the output folder";
}

}  // namespace
