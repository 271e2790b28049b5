// The test window of the screen recorders' tests: the synthetic picture of a
// frame index (plat/media_test.h) painted straight on the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::media::testing {

// The screen of the recorders' tests: 1280 x 720 at 32 bits, no cursor shown.
void UseRecorderScreen();
// A path in the temporary folder unique to this test process: "<stem><pid>.avi".
std::string TempAviPath(const std::string& stem);
// Paints the picture of `index` at (left, top) of the screen, width x height.
void PaintScreenPicture(int left, int top, int width, int height, std::uint32_t index);
// Row length of a 24-bit frame, padded to 4 bytes.
inline std::size_t RgbStride(int width) { return (std::size_t(width) * 3 + 3) & ~std::size_t(3); }

}  // namespace plat::media::testing
