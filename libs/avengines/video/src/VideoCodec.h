// The video compressor and decompressor, over the codec manager's "X264"
// handler. The encoder's output format describes the stream (four-character
// code, size, bit count) in every packet; the decoder is opened from a peer's
// record and checks it before anything is decoded into the shared image buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "VideoPacket.h"
#include "plat/vfw.h"

namespace video {

// The shared image buffer of the receive side and the compressed-frame buffer of the sender.
inline constexpr int kImageBufferBytes = 4194304;

class VideoEncoder {
 public:
  ~VideoEncoder() { Close(); }
  bool IsOpen() const { return hic_ != nullptr; }
  bool Open(const BITMAPINFOHEADER& input);
  // Codes one frame into `out` (capacity bytes); false on failure (the counter stays).
  bool Compress(const BITMAPINFOHEADER& input, const void* bits, std::uint8_t* out, int capacity, DWORD quality,
                int* length, int* key);
  void Close();
  std::uint32_t FrameCounter() const { return counter_; }
  // The 44-byte record of the output format (biSizeImage = the last frame's length).
  VideoFormatRecord Record() const;

 private:
  HIC hic_ = nullptr;
  std::vector<std::uint8_t> output_;  // the output format, as large as the compressor asks
  std::uint32_t counter_ = 0;
};

class VideoDecoder {
 public:
  ~VideoDecoder() { Close(); }
  bool IsOpen() const { return hic_ != nullptr; }
  // Refuses sizes of 0 or less, images whose 24-bit form does not fit the
  // shared buffer, other codes than "X264", and a raw size of 0.
  bool Open(const VideoFormatRecord& record, std::uint32_t rawImageSize);
  bool FormatDiffers(const VideoFormatRecord& record) const;
  // Decodes `length` bytes into `destination` (capacity bytes, at least the output format's).
  bool Decode(const std::uint8_t* source, int length, std::uint8_t* destination, int capacity);
  void Close();
  const BITMAPINFOHEADER* OutputFormat() const {
    return output_.empty() ? nullptr : reinterpret_cast<const BITMAPINFOHEADER*>(output_.data());
  }
  int Width() const { return input_.biWidth; }
  int Height() const { return input_.biHeight; }

 private:
  HIC hic_ = nullptr;
  bool haveInput_ = false;
  BITMAPINFOHEADER input_{};
  std::vector<std::uint8_t> output_;
};

}  // namespace video
