// Window areas as BMP files: the header, padded bottom-up rows, and the
// cases that write no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <unistd.h>

#include "ScreenSnapshot.h"
#include "plat/afx.h"
#include "plat/display.h"

namespace {

// Puts the number together from single bytes, low byte first, so neither alignment nor the
// machine's byte order matters. The vector must reach to at + 3.
std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t Read16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint16_t(b[at] | b[at + 1] << 8);
}

class ScreenSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::StartDisplay();
    folder_ = std::filesystem::temp_directory_path() / ("plmt_snapshot_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    ASSERT_TRUE(window_.CreateEx(0, AfxRegisterWndClass(0), "snap", WS_POPUP | WS_VISIBLE, CRect(0, 0, 700, 60),
                                 nullptr, 0));
    // Left half red, right half blue, the top row green.
    HDC dc = ::GetDC(window_.GetSafeHwnd());
    Fill(dc, {0, 0, 350, 60}, RGB(255, 0, 0));
    Fill(dc, {350, 0, 700, 60}, RGB(0, 0, 255));
    // Painted last, since it covers the top row of both halves.
    Fill(dc, {0, 0, 700, 1}, RGB(0, 255, 0));
    ::ReleaseDC(window_.GetSafeHwnd(), dc);
  }
  void TearDown() override {
    window_.DestroyWindow();
    std::filesystem::remove_all(folder_);
  }
  // FillRect leaves out the right and bottom edges, so {0, 0, 350, 60} ends at x = 349 and the
  // blue half follows without a gap.
  static void Fill(HDC dc, RECT r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the size check catches.
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::filesystem::path folder_;
  CWnd window_;
};

TEST_F(ScreenSnapshotTest, OddWidthRowsArePaddedAndTheHeaderIsExact) {
  const std::filesystem::path path = folder_ / "odd.bmp";
  // Right and bottom are not part of the area: 651 - 10 = 641 pixels wide, 3 - 0 = 3 rows high.
  ASSERT_EQ(ScreenSnapshot().SaveWindowArea(window_.GetSafeHwnd(), 10, 0, 651, 3, path.string()), 1);
  const std::vector<std::uint8_t> b = ReadFile(path);
  const std::size_t stride = 1924;  // 641 x 3 = 1923, padded
  // 54 + 3 x 1924 = 5826. The test stops here on a wrong size, because the reads below do not
  // check their range.
  ASSERT_EQ(b.size(), 54 + 3 * stride);
  // The letters B and M read as one number: 66 + 77 x 256.
  EXPECT_EQ(Read16(b, 0), 19778);
  EXPECT_EQ(Read32(b, 2), b.size());
  EXPECT_EQ(Read32(b, 6), 0u);
  // 14 bytes of file header and 40 of info header come before the pixels.
  EXPECT_EQ(Read32(b, 10), 54u);
  EXPECT_EQ(Read32(b, 14), 40u);
  EXPECT_EQ(Read32(b, 18), 641u);
  EXPECT_EQ(Read32(b, 22), 3u);
  EXPECT_EQ(Read16(b, 26), 1);
  EXPECT_EQ(Read16(b, 28), 24);
  for (std::size_t at = 30; at < 54; ++at) EXPECT_EQ(b[at], 0) << at;
  // Bottom-up: the last row in the file is the window's top (green) row.
  auto pixel = [&](int row, int x) {
    // For row 2 and x 0 this is 54 + 2 x 1924 = 3902, the first byte of the window's top row.
    const std::size_t at = 54 + std::size_t(row) * stride + std::size_t(x) * 3;
    return std::vector<int>{b[at], b[at + 1], b[at + 2]};
  };
  EXPECT_EQ(pixel(2, 0), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{0, 0, 255})) << "red as blue, green, red";
  EXPECT_EQ(pixel(0, 640), (std::vector<int>{255, 0, 0})) << "window x 650 is blue";
  for (int row = 0; row < 3; ++row) EXPECT_EQ(b[54 + std::size_t(row) * stride + 1923], 0) << "padding byte";
}

TEST_F(ScreenSnapshotTest, NoFileForAnEmptyRectOrAnUnwritablePath) {
  struct Row {
    const char* name;
    int left, top, right, bottom;
  } rows[] = {{"right at left", 10, 0, 10, 5}, {"right before left", 20, 0, 10, 5}, {"bottom at top", 0, 5, 10, 5},
              {"bottom above top", 0, 9, 10, 5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::filesystem::path path = folder_ / "empty.bmp";
    EXPECT_EQ(ScreenSnapshot().SaveWindowArea(window_.GetSafeHwnd(), row.left, row.top, row.right, row.bottom,
                                              path.string()),
              0);
    // The rows share one path, so a file written for one of them would be found here.
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // The parent folder does not exist, so the file cannot be created.
  const std::filesystem::path missing = folder_ / "no such folder" / "x.bmp";
  EXPECT_EQ(ScreenSnapshot().SaveWindowArea(window_.GetSafeHwnd(), 0, 0, 10, 10, missing.string()), 0);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(ScreenSnapshotTest, AShortWriteReportsFailure) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no full device";
  // This Linux device can be opened but refuses written data as if the disk were full, so the
  // failure comes at the write and not at the open.
  EXPECT_EQ(ScreenSnapshot().SaveWindowArea(window_.GetSafeHwnd(), 0, 0, 600, 50, "/dev/full"), 0);
  EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "only a regular file this call wrote is removed";
}

}  // namespace
