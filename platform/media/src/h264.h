// The H.264 coder behind the "X264" compressor: x264 fed through one
// libswscale conversion, and libavcodec's decoder followed by one conversion.
// Knows nothing of the codec manager's handles and formats; it takes sizes,
// row layouts and byte buffers. One thread at a time per object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct x264_param_t;

namespace plat::media {

// The layout of a 24-bit frame in memory: rows padded to 4 bytes, bottom-up
// (first row in memory is the bottom row) or top-down.
struct FrameLayout {
  int width = 0;
  int height = 0;
  bool bottomUp = true;
  std::size_t Stride() const { return (std::size_t(width) * 3 + 3) & ~std::size_t(3); }
  std::size_t Bytes() const { return Stride() * std::size_t(height); }
};

// The x264 settings of the compressor: one frame in, one out, parameter sets
// in every key frame, a key frame at least every keyInterval frames.
void FillX264Params(x264_param_t* params, int width, int height, float crf, int keyInterval);

class H264Encoder {
 public:
  H264Encoder();
  ~H264Encoder();
  bool Begin(const FrameLayout& layout, float crf, int keyInterval);
  void End();
  bool Begun() const;
  // Codes one frame. Returns the coded length, or -1 when coding failed and
  // -2 when the coded frame would not fit into `capacity` bytes.
  long Encode(const std::uint8_t* bits, bool forceKey, float crf, std::uint8_t* out, std::size_t capacity,
              bool* keyFrame);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

enum class DecodeResult { kOk, kNoPicture, kDamaged, kWrongSize };

class H264Decoder {
 public:
  H264Decoder();
  ~H264Decoder();
  // codecId: libavcodec's id of the stream's coder (0: H.264); the other
  // compressors' streams decode through the same path. bitsPerCodedSample is
  // the stream format's bit count, which some coders need.
  bool Begin(const FrameLayout& layout, int codecId = 0, int bitsPerCodedSample = 0);
  void End();
  bool Begun() const;
  // Decodes one access unit into exactly layout.Bytes() bytes at `out`.
  // Pictures before the first key frame count as kNoPicture.
  DecodeResult Decode(const std::uint8_t* data, std::size_t length, std::uint8_t* out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace plat::media
