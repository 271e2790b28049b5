/*
 * Drives one codec-manager handler in both directions. The encoder opens itself on the first frame
 * and keeps the negotiated output format as raw bytes, which it copies into the record sent with a
 * packet. The decoder is opened from such a record, negotiates its output format and turns
 * assembled frames into images. Neither class takes a lock, so the owner must serialise calls.
 */
#include "VideoCodec.h"

#include <cstring>

namespace video {

// ---------------------------------------------------------------- encoder

bool VideoEncoder::Open(const BITMAPINFOHEADER& input) {
  Close();
  hic_ = ICOpen(ICTYPE_VIDEO, ICHANDLER_X264, ICMODE_COMPRESS);
  if (!hic_) return false;
  const LRESULT size = ICCompressGetFormatSize(hic_, &input);
  // The signed comparison also catches negative error codes, which an unsigned one would take for
  // huge sizes.
  if (size < LRESULT(sizeof(BITMAPINFOHEADER))) return Close(), false;
  output_.assign(std::size_t(size), 0);
  auto* out = reinterpret_cast<BITMAPINFOHEADER*>(output_.data());
  if (ICCompressGetFormat(hic_, &input, out) != ICERR_OK || ICCompressBegin(hic_, &input, out) != ICERR_OK)
    return Close(), false;
  counter_ = 0;
  return true;
}

bool VideoEncoder::Compress(const BITMAPINFOHEADER& input, const void* bits, std::uint8_t* out, int capacity,
                            DWORD quality, int* length, int* key) {
  *length = 0;
  *key = 0;
  // Only the first frame's format opens the encoder; later frames reuse it, so the owner must call
  // Close before the frame size changes.
  if (!hic_ && !Open(input)) return false;
  auto* format = reinterpret_cast<BITMAPINFOHEADER*>(output_.data());
  // The compressor may write up to its stated size: never more than the buffer.
  if (ICCompressGetSize(hic_, &input, format) > capacity) return false;
  DWORD flags = 0, chunk = 0;
  if (ICCompress(hic_, 0, format, out, &input, bits, &chunk, &flags, LONG(counter_), 0, quality, nullptr, nullptr) !=
      DWORD(ICERR_OK))
    return false;
  *key = flags == AVIIF_KEYFRAME ? 1 : 0;
  *length = int(format->biSizeImage);
  // Raised before the caller reads FrameCounter, so the first frame is number 1 and the receiver
  // can use 0 for "no frame yet".
  ++counter_;
  return true;
}

void VideoEncoder::Close() {
  if (!hic_) return;
  ICCompressEnd(hic_);
  ICClose(hic_);
  hic_ = nullptr;
  output_.clear();
}

VideoFormatRecord VideoEncoder::Record() const {
  VideoFormatRecord record{};
  if (output_.size() >= sizeof(BITMAPINFOHEADER)) std::memcpy(&record, output_.data(), sizeof(BITMAPINFOHEADER));
  if (output_.size() >= sizeof(BITMAPINFOHEADER) + 4)
    std::memcpy(record.extra, output_.data() + sizeof(BITMAPINFOHEADER), 4);
  return record;
}

// ---------------------------------------------------------------- decoder

bool VideoDecoder::Open(const VideoFormatRecord& record, std::uint32_t rawImageSize) {
  Close();
  BITMAPINFOHEADER input;
  std::memcpy(&input, &record, sizeof input);
  input.biSizeImage = rawImageSize;
  // The record comes from a peer: it decides what is written into the shared buffer.
  if (rawImageSize == 0 || input.biWidth <= 0 || input.biHeight <= 0 || input.biCompression != ICHANDLER_X264)
    return false;
  // Rows are padded to 4 bytes: a width of 161 gives 483 bytes, rounded up to 484.
  const std::uint64_t rgbBytes = std::uint64_t((input.biWidth * 3 + 3) & ~3) * std::uint64_t(input.biHeight);
  if (input.biWidth > 16384 || rgbBytes > std::uint64_t(kImageBufferBytes)) return false;
  input_ = input;
  haveInput_ = true;
  hic_ = ICLocate(ICTYPE_VIDEO, ICHANDLER_X264, &input_, nullptr, ICMODE_DECOMPRESS);
  if (!hic_) return Close(), false;
  const LRESULT size = ICDecompressGetFormatSize(hic_, &input_);
  if (size < LRESULT(sizeof(BITMAPINFOHEADER))) return Close(), false;
  output_.assign(std::size_t(size), 0);
  auto* out = reinterpret_cast<BITMAPINFOHEADER*>(output_.data());
  // The output format is the codec's own choice, so its size is checked too before decoding
  // begins.
  if (ICDecompressGetFormat(hic_, &input_, out) != ICERR_OK || DibImageBytes(*out) > DWORD(kImageBufferBytes) ||
      ICDecompressBegin(hic_, &input_, out) != ICERR_OK)
    return Close(), false;
  return true;
}

bool VideoDecoder::FormatDiffers(const VideoFormatRecord& record) const {
  // biSizeImage is left out on purpose of the comparison: it carries the length of a frame and
  // would force a reopen at nearly every one.
  return !haveInput_ || record.biBitCount != input_.biBitCount || record.biWidth != input_.biWidth ||
         record.biHeight != input_.biHeight;
}

bool VideoDecoder::Decode(const std::uint8_t* source, int length, std::uint8_t* destination, int capacity) {
  if (!hic_ || !haveInput_ || output_.empty() || length <= 0) return false;
  const auto* out = reinterpret_cast<const BITMAPINFOHEADER*>(output_.data());
  if (DibImageBytes(*out) > DWORD(capacity)) return false;
  // A copy is changed so that input_ keeps the raw size it was opened with.
  BITMAPINFOHEADER frame = input_;
  frame.biSizeImage = DWORD(length);  // the bytes of this frame
  return ICDecompress(hic_, 0, &frame, source, out, destination) == DWORD(ICERR_OK);
}

void VideoDecoder::Close() {
  if (hic_) {
    ICDecompressEnd(hic_);
    ICClose(hic_);
    hic_ = nullptr;
  }
  haveInput_ = false;
  input_ = {};
  output_.clear();
}

}  // namespace video
