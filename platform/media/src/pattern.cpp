// The synthetic picture of plat/media_test.h.
#include <cmath>
#include <cstring>

#include "plat/media_test.h"

namespace plat::media {

namespace {

// Draws a numbered test picture in 24-bit blue-green-red pixels and checks what became of it. The
// upper part shows eight colour bars with a grey bar that moves with the index; the strip below
// spells the index as sixteen black or white blocks. Drawing and reading both use BarTop and
// RowOf, so they agree on where the strip lies. SyntheticPicture allocates a bottom-up frame and
// draws into it, ReadPictureIndex recovers the number, and PicturePsnrDb measures the difference
// of two frames.
struct Bgr {
  std::uint8_t b, g, r;
};

constexpr std::uint8_t k75 = 191;
// From the left: light grey, yellow, cyan, green, magenta, red, blue, black. Blue comes first in
// an entry, so {0, k75, k75} is yellow.
constexpr Bgr kBars[8] = {{k75, k75, k75}, {0, k75, k75}, {k75, k75, 0}, {0, k75, 0},
                          {k75, 0, k75},   {0, 0, k75},   {k75, 0, 0},   {0, 0, 0}};
constexpr Bgr kMovingBar = {128, 128, 128};
constexpr int kIndexBlocks = 16;

int BarTop(int height) { return height * 3 / 4; }

// `y` counts from the top of the picture; in a bottom-up frame of 480 rows, y = 0 is stored as row
// 479.
std::uint8_t* RowOf(std::uint8_t* bits, std::size_t stride, int height, int y, bool bottomUp) {
  return bits + stride * std::size_t(bottomUp ? height - 1 - y : y);
}

}  // namespace

BITMAPINFOHEADER RgbFrameHeader(int width, int height) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  // Rows are padded to 4 bytes: 5 pixels take 15 bytes, stored as 16. Sizes of zero or less give
  // 0.
  h.biSizeImage = DWORD(((std::size_t(width > 0 ? width : 0) * 3 + 3) & ~std::size_t(3)) * std::size_t(height > 0 ? height : 0));
  return h;
}

void DrawSyntheticPicture(int width, int height, std::uint32_t index, std::uint8_t* bits, std::size_t stride,
                          bool bottomUp) {
  if (width <= 0 || height <= 0 || !bits) return;
  const int barWidth = width / 16 > 0 ? width / 16 : 1;
  // Eight pixels per index, widened to 64 bits so large indexes do not overflow. At width 640 the
  // bar is back at the left at index 80.
  const int barLeft = int((std::uint64_t(index) * 8) % std::uint64_t(width));
  const int top = BarTop(height);
  // The rows of each part are alike: the first is drawn, the others copied
  // (a camera draws this 30 times a second).
  const std::uint8_t* first[2] = {nullptr, nullptr};
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = RowOf(bits, stride, height, y, bottomUp);
    const bool bars = y < top;
    // Copies the pixels alone; padding bytes at the row's end keep what the caller had there.
    if (const std::uint8_t* same = first[bars ? 0 : 1]) {
      std::memcpy(row, same, std::size_t(width) * 3);
      continue;
    }
    first[bars ? 0 : 1] = row;
    for (int x = 0; x < width; ++x) {
      Bgr c;
      if (bars) {
        const bool onMovingBar = x >= barLeft && x < barLeft + barWidth;
        c = onMovingBar ? kMovingBar : kBars[std::size_t(x) * 8 / std::size_t(width)];
      } else {
        const int block = int(std::size_t(x) * kIndexBlocks / std::size_t(width));
        // The leftmost block is bit 15. Higher bits are not drawn, so index 65536 looks like 0.
        const bool bit = (index >> (kIndexBlocks - 1 - block)) & 1;
        c = bit ? Bgr{255, 255, 255} : Bgr{0, 0, 0};
      }
      row[x * 3] = c.b, row[x * 3 + 1] = c.g, row[x * 3 + 2] = c.r;
    }
  }
}

std::vector<std::uint8_t> SyntheticPicture(int width, int height, std::uint32_t index) {
  const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
  std::vector<std::uint8_t> bits(stride * std::size_t(height > 0 ? height : 0), 0);
  DrawSyntheticPicture(width, height, index, bits.data(), stride, true);
  return bits;
}

std::uint32_t ReadPictureIndex(int width, int height, const std::uint8_t* bits, std::size_t stride, bool bottomUp) {
  // The middle row of the strip, away from its blurred edges after lossy coding: 360 + 60 = 420 at
  // height 480.
  const int y = BarTop(height) + (height - BarTop(height)) / 2;
  const std::uint8_t* row = RowOf(const_cast<std::uint8_t*>(bits), stride, height, y, bottomUp);
  std::uint32_t index = 0;
  for (int block = 0; block < kIndexBlocks; ++block) {
    // The centre of the block: at width 640, x = 20 for block 0 and 60 for block 1.
    const int x = int((2 * block + 1) * std::size_t(width) / (2 * kIndexBlocks));
    const int luma = (row[x * 3] + row[x * 3 + 1] + row[x * 3 + 2]) / 3;
    index = (index << 1) | (luma >= 128 ? 1u : 0u);
  }
  return index;
}

double PicturePsnrDb(int width, int height, const std::uint8_t* a, const std::uint8_t* b, std::size_t stride) {
  double squared = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) {
      const double d = double(a[std::size_t(y) * stride + x]) - double(b[std::size_t(y) * stride + x]);
      squared += d * d;
    }
  const double mse = squared / (double(width) * height * 3);
  // Equal pictures would divide by zero, so they get a fixed high value. A difference of 1 in each
  // byte gives about 48.1 dB.
  if (mse <= 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace plat::media
