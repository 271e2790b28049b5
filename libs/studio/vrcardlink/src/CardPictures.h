// The card bridge's picture work: the Y'CbCr conversion table, the frame
// conversion and the keyed crop (see include/VRCardLink.h).
#pragma once

#include <cstdint>
#include <vector>

namespace plmt::vrcard {

// B, G, R of (Y, V, U) at Y x 65,536 + V x 256 + U, built when the library loads.
const std::uint8_t* ConversionTable();

// A frame's two pictures (W x H x 3 bytes each, top row first).
struct ConvertedFrame {
  std::vector<std::uint8_t> picture;  // B, G, R
  std::vector<std::uint8_t> yuv;      // Y, U, V
};
// Converts a "2vuy" frame of rows of `rowBytes` (>= 2 x width; width even).
// Rows 0-3 and the last two are painted (blue; zero).
void ConvertFrame(const std::uint8_t* bytes, int width, int height, int rowBytes, ConvertedFrame* out);

void MakeBothImage(char* plainOut, char* keyedOut, int width, int height, const std::uint8_t* camera,
                   const std::uint8_t* key, int sourceWidth, int sourceHeight, int tolerance, unsigned long background);

}  // namespace plmt::vrcard
