// The libavcodec coders behind the "MP43"/"DIV3" (MPEG-4 v3, libavcodec's
// msmpeg4v3) and "MSVC" (Video 1, libavcodec's msvideo1) compressors, and the
// frame preparation every compressor shares: a 16-, 24- or 32-bit BI_RGB frame
// turned into a top-down 24-bit frame of the coder's size, the extra columns
// and rows repeating the last ones. Knows nothing of handles; one thread at a
// time per object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "h264.h"

namespace plat::media {

enum class LavcFamily { kMpeg4V3, kVideo1 };

// Copies a BI_RGB frame of width x height (bitCount 16 = 5-5-5, 24, 32; rows
// padded to 4 bytes; bottomUp as stored) into `out` laid out as `padded`
// (top-down, at least as large), repeating the last column and row.
void PrepareFrame(const std::uint8_t* bits, int width, int height, int bitCount, bool bottomUp,
                  const FrameLayout& padded, std::vector<std::uint8_t>* out);

class LavcEncoder {
 public:
  LavcEncoder();
  ~LavcEncoder();
  // keyInterval: a key frame at least every that many frames; bytesPerSecond 0
  // codes at constant quality, otherwise at that data rate.
  bool Begin(LavcFamily family, const FrameLayout& layout, int keyInterval, std::uint32_t bytesPerSecond);
  void End();
  bool Begun() const;
  // Codes one 24-bit frame of the layout. quality 0..10,000. Returns the coded
  // length, -1 when coding failed, -2 when it would not fit into `capacity`.
  long Encode(const std::uint8_t* bits, bool forceKey, std::uint32_t quality, std::uint8_t* out,
              std::size_t capacity, bool* keyFrame);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// libavcodec's codec id of a family's decoder, and the bits per pixel its
// stream format names (Video 1 decodes 8- or 16-bit streams by that number).
int LavcDecoderId(LavcFamily family);
int LavcStreamBitCount(LavcFamily family);

}  // namespace plat::media
