// Test services of the media layer: the synthetic picture that synthetic
// cameras show, and what a test needs to check pictures that went through a
// camera, a codec or a drawing call.
//
// The picture of frame `index` (24-bit, rows padded to 4 bytes):
//  - the top three quarters: eight colour bars (white, yellow, cyan, green,
//    magenta, red, blue, black at 75 % intensity) with a grey bar one
//    sixteenth of the width wide moving right by 8 pixels per frame;
//  - the bottom quarter: 16 blocks, black or white, the bits of the low 16
//    bits of the index, most significant first, so a test reads back which
//    frame it got (ReadPictureIndex) even after lossy coding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plat/gdi.h"

namespace plat::media {

// The header of a bottom-up 24-bit uncompressed frame, biSizeImage filled in.
BITMAPINFOHEADER RgbFrameHeader(int width, int height);
// Fills `bits` (stride bytes per row; bottomUp: first row in memory is the
// bottom row) with the picture of frame `index`.
void DrawSyntheticPicture(int width, int height, std::uint32_t index, std::uint8_t* bits, std::size_t stride,
                          bool bottomUp);
// The picture as a bottom-up 24-bit frame with rows padded to 4 bytes.
std::vector<std::uint8_t> SyntheticPicture(int width, int height, std::uint32_t index);
// The index a picture of that layout shows (the 16 blocks, read at their centres).
std::uint32_t ReadPictureIndex(int width, int height, const std::uint8_t* bits, std::size_t stride, bool bottomUp);
// Peak signal-to-noise ratio in dB of two 24-bit frames of one layout (over the
// pixel bytes only, not the row padding); 99 for identical frames.
double PicturePsnrDb(int width, int height, const std::uint8_t* a, const std::uint8_t* b, std::size_t stride);

}  // namespace plat::media
