// The conversion table, the frame conversion and the keyed crop (see
// CardPictures.h).
#include "CardPictures.h"

#include <algorithm>
#include <memory>

namespace plmt::vrcard {

namespace {

// A table with the blue, green and red bytes for each y, v, u triple is filled once at load, so
// that converting a pixel is a lookup. ConvertFrame turns a packed frame, in which two pixels
// share u and v, into a colour picture and a y, u, v copy of the same size. MakeBothImage cuts a
// window out of such a pair, turns it upside down and, where the y, u, v copy shows the key
// colour, puts in the background.
constexpr std::size_t kTableBytes = 256u * 256u * 256u * 3u;  // 48 MiB
constexpr int kCropColumn = 40, kCropRow = 3;

// Clamps before the cast and then cuts off the fraction: 480.04 gives 255 and 28.59 gives 28.
std::uint8_t Clamped(double value) { return std::uint8_t(int(std::clamp(value, 0.0, 255.0))); }

// Built before any frame can arrive, when the library loads.
struct Table {
  std::unique_ptr<std::uint8_t[]> bytes{new std::uint8_t[kTableBytes]};
  Table() {
    // One pointer walks the whole table, so the loop order y, v, u is its layout; Entry must use
    // the same order.
    std::uint8_t* p = bytes.get();
    for (int y = 0; y < 256; ++y)
      for (int v = 0; v < 256; ++v) {
        const double cr = v - 128;
        for (int u = 0; u < 256; ++u, p += 3) {
          const double cb = u - 128;
          p[0] = Clamped(y + 1.772 * cb);
          p[1] = Clamped(y - 0.34414 * cb - 0.71414 * cr);
          p[2] = Clamped(y + 1.402 * cr);
        }
      }
  }
} g_table;

const std::uint8_t* Entry(int y, int v, int u) {
  // For y 1, v 2, u 3: (65536 + 512 + 3) * 3 = byte 198153.
  return g_table.bytes.get() + (std::size_t(y) * 65536 + std::size_t(v) * 256 + std::size_t(u)) * 3;
}

}  // namespace

const std::uint8_t* ConversionTable() { return g_table.bytes.get(); }

void ConvertFrame(const std::uint8_t* bytes, int width, int height, int rowBytes, ConvertedFrame* out) {
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  out->picture.resize(pixels * 3);
  out->yuv.resize(pixels * 3);
  for (int r = 0; r < height; ++r) {
    std::uint8_t* picture = out->picture.data() + std::size_t(r) * std::size_t(width) * 3;
    std::uint8_t* yuv = out->yuv.data() + std::size_t(r) * std::size_t(width) * 3;
    // The first four rows and the last two are not read from the frame: at height 480, rows 0 to
    // 3, 478 and 479. They become pure blue, with zeros in the y, u, v copy.
    if (r <= 3 || r >= height - 2) {
      for (int x = 0; x < width; ++x) {
        picture[3 * x] = 255;
        picture[3 * x + 1] = picture[3 * x + 2] = 0;
      }
      std::fill_n(yuv, std::size_t(width) * 3, 0);
      continue;
    }
    // Rows are stepped by the frame's own row length.
    const std::uint8_t* row = bytes + std::size_t(r) * std::size_t(rowBytes);
    // Four bytes u, y0, v, y1 give two pixels, so the width has to be even.
    for (int x = 0; x < width; x += 2, row += 4, picture += 6, yuv += 6) {
      const std::uint8_t u = row[0], y0 = row[1], v = row[2], y1 = row[3];
      std::copy_n(Entry(y0, v, u), 3, picture);
      std::copy_n(Entry(y1, v, u), 3, picture + 3);
      yuv[0] = y0;
      yuv[1] = u;
      yuv[2] = v;
      yuv[3] = y1;
      yuv[4] = u;
      yuv[5] = v;
    }
  }
}

void MakeBothImage(char* plainOut, char* keyedOut, int width, int height, const std::uint8_t* camera,
                   const std::uint8_t* key, int sourceWidth, int sourceHeight, int tolerance,
                   unsigned long background) {
  // The crop reads rows i + 3 and columns x + 40: smaller sources are refused.
  if (width <= 0 || height <= 0 || !camera || sourceWidth < width + kCropColumn ||
      sourceHeight < height + kCropRow)
    return;
  const bool keyed = keyedOut && key;
  if (!keyed && !plainOut) return;
  const std::uint8_t fill[3] = {std::uint8_t((background >> 16) & 255), std::uint8_t((background >> 8) & 255),
                                std::uint8_t(background & 255)};
  // With tolerance 25 the limit is 20: u 150 and v 129 differ by 21 and are replaced, v 130 is
  // kept.
  const int limit = tolerance - 5;
  const std::size_t sourceStride = std::size_t(sourceWidth) * 3, outStride = std::size_t(width) * 3;
  for (int i = 0; i < height; ++i) {
    const std::size_t sourceOffset = std::size_t(i + kCropRow) * sourceStride + std::size_t(kCropColumn) * 3;
    const std::uint8_t* cam = camera + sourceOffset;
    // Source row i + 3 lands in output row height - 1 - i; output rows have no padding.
    const std::size_t outOffset = std::size_t(height - 1 - i) * outStride;
    if (plainOut) std::copy_n(cam, outStride, reinterpret_cast<std::uint8_t*>(plainOut) + outOffset);
    if (!keyed) continue;
    const std::uint8_t* k = key + sourceOffset;
    auto* out = reinterpret_cast<std::uint8_t*>(keyedOut) + outOffset;
    // Without branches: the test is a mask the compiler turns into selects.
    for (int x = 0; x < width; ++x, cam += 3, k += 3, out += 3) {
      const int u = k[1], v = k[2];
      // Zero green also counts as background, which takes in the blue rows ConvertFrame paints.
      const bool replace = (cam[1] == 0) | ((u > 130) & (u - v > limit));
      out[0] = replace ? fill[0] : cam[0];
      out[1] = replace ? fill[1] : cam[1];
      out[2] = replace ? fill[2] : cam[2];
    }
  }
}

}  // namespace plmt::vrcard
