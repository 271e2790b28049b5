// AVI 1.0 files of one video stream: a writer that takes frames as they come
// and writes the index (idx1) and the totals when it closes, and a reader of
// what such a file holds. A file stays below 1 GB (the 1.0 limit); frames that
// would pass it are refused.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plat/gdi.h"

namespace plat::media {

class AviWriter {
 public:
  static constexpr std::uint64_t kMaxFileBytes = 1u << 30;
  // The limit in force: kMaxFileBytes, or a smaller one a test set
  // (SetAviSizeLimitForTests).
  static std::uint64_t SizeLimit();
  ~AviWriter() { Close(); }
  // `format`: the frames' header (biCompression BI_RGB or a four-character
  // code); `period100ns`: the time of one frame.
  bool Open(const std::string& path, const BITMAPINFOHEADER& format, std::int64_t period100ns);
  bool WriteFrame(const void* data, std::size_t bytes, bool keyFrame);
  // Writes the index and the totals; the file is complete afterwards.
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }
  std::uint32_t Frames() const { return std::uint32_t(index_.size()); }

 private:
  struct IndexEntry {
    std::uint32_t offset;  // from the 'movi' four-character code
    std::uint32_t bytes;
    bool key;
  };
  std::FILE* file_ = nullptr;
  BITMAPINFOHEADER format_{};
  std::int64_t period100ns_ = 0;
  long moviStart_ = 0;  // file position of 'movi'
  std::uint32_t largest_ = 0;
  std::vector<IndexEntry> index_;
};

struct AviContents {
  BITMAPINFOHEADER format{};
  std::uint32_t microSecondsPerFrame = 0;
  std::uint32_t totalFrames = 0;  // as the main header says
  std::vector<std::vector<std::uint8_t>> frames;  // in index order
  std::vector<bool> keyFrames;
};
// Reads a file of this writer's layout; false for anything else or a damaged file.
bool ReadAvi(const std::string& path, AviContents* out);

}  // namespace plat::media
