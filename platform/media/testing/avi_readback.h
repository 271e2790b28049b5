// Reads an AVI file back the way a player does (libavformat, libavcodec):
// its streams, the video stream's code, size and rate, and every picture with
// its position on the stream's time grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::media::testing {

struct ReadBackFrame {
  std::int64_t position = 0;  // in frame periods
  bool key = false;
  std::vector<std::uint8_t> bgr;  // bottom-up 24-bit, rows padded to 4 bytes
};

struct ReadBack {
  bool opened = false;
  int streams = 0;
  std::uint32_t fourcc = 0;
  int width = 0, height = 0;
  double framesPerSecond = 0;
  std::vector<ReadBackFrame> frames;  // decoded pictures in order
};

ReadBack ReadAviBack(const std::string& path);

}  // namespace plat::media::testing
