// AVI 1.0 writing and reading (see avi_file.h).
#include "avi_file.h"

#include "plat/media_test.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>

namespace plat::media {

namespace {

// Writes and reads AVI files with a single video stream. Open writes the headers with zeros where
// sizes and totals are not yet known, WriteFrame appends one chunk per frame and notes it in
// index_, and Close writes the index from those notes and goes back to fill in the zeros. A file
// is therefore complete only after Close. ReadAvi loads a whole file, walks its top-level chunks
// and takes the frames from the index, relying on the fixed header layout that Open produces.
constexpr std::uint32_t kAvifHasIndex = 0x10;
constexpr std::uint32_t kAviifKeyFrame = 0x10;
constexpr long kAvihBytes = 56, kStrhBytes = 56;

// Writes the bytes lowest first, as RIFF wants, whatever the byte order of the machine.
void Put32(std::FILE* f, std::uint32_t v) {
  const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
  std::fwrite(b, 1, 4, f);
}
void Put16(std::FILE* f, std::uint16_t v) {
  const std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
  std::fwrite(b, 1, 2, f);
}
void PutCode(std::FILE* f, const char* code) { std::fwrite(code, 1, 4, f); }
// Returns to the old position afterwards, so a patch can come between appended chunks.
void PutAt(std::FILE* f, long at, std::uint32_t v) {
  const long back = std::ftell(f);
  std::fseek(f, at, SEEK_SET);
  Put32(f, v);
  std::fseek(f, back, SEEK_SET);
}
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

std::atomic<std::uint64_t> g_sizeLimit{AviWriter::kMaxFileBytes};

// File positions of the fields patched at Close.
constexpr long kRiffSize = 4, kTotalFrames = 48, kSuggestedBuffer = 60;

}  // namespace

// 0 restores the normal limit, and a larger value is cut to it: tests can only lower it.
void SetAviSizeLimitForTests(std::uint64_t bytes) {
  g_sizeLimit = bytes ? std::min<std::uint64_t>(bytes, AviWriter::kMaxFileBytes) : AviWriter::kMaxFileBytes;
}
std::uint64_t AviWriter::SizeLimit() { return g_sizeLimit; }

// Closes and completes a file still open, so one writer can serve several files in turn. A
// negative height (rows stored top-down) is accepted; the main and stream headers get its absolute
// value, while the strf chunk keeps the sign.
bool AviWriter::Open(const std::string& path, const BITMAPINFOHEADER& format, std::int64_t period100ns) {
  Close();
  if (format.biWidth <= 0 || format.biHeight == 0 || period100ns <= 0) return false;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  format_ = format;
  period100ns_ = period100ns;
  index_.clear();
  largest_ = 0;
  std::FILE* f = file_;
  PutCode(f, "RIFF"), Put32(f, 0), PutCode(f, "AVI ");
  // hdrl: avih + one strl (strh + strf).
  const std::uint32_t strlBytes = 4 + 8 + kStrhBytes + 8 + 40;
  // A chunk's size leaves out its own 8-byte head, but a LIST's size includes its 4-byte type. So
  // strl is 4+8+56+8+40 = 116 and hdrl is 4+8+56+8+116 = 192. A field added below must be added
  // here too, and to the patch positions used by Close.
  const std::uint32_t hdrlBytes = 4 + 8 + kAvihBytes + 8 + strlBytes;
  PutCode(f, "LIST"), Put32(f, hdrlBytes), PutCode(f, "hdrl");
  PutCode(f, "avih"), Put32(f, kAvihBytes);
  Put32(f, std::uint32_t(period100ns / 10));  // microseconds per frame
  Put32(f, 0);                               // max bytes per second
  Put32(f, 0);                               // padding granularity
  Put32(f, kAvifHasIndex);
  Put32(f, 0);  // total frames (patched)
  Put32(f, 0);  // initial frames
  Put32(f, 1);  // streams
  Put32(f, 0);  // suggested buffer (patched)
  Put32(f, std::uint32_t(format.biWidth));
  Put32(f, std::uint32_t(format.biHeight < 0 ? -format.biHeight : format.biHeight));
  for (int i = 0; i < 4; ++i) Put32(f, 0);
  PutCode(f, "LIST"), Put32(f, strlBytes), PutCode(f, "strl");
  PutCode(f, "strh"), Put32(f, kStrhBytes);
  PutCode(f, "vids");
  if (format.biCompression == BI_RGB) {
    PutCode(f, "DIB ");
  } else {
    Put32(f, format.biCompression);
  }
  Put32(f, 0);                               // flags
  Put16(f, 0), Put16(f, 0);                  // priority, language
  Put32(f, 0);                               // initial frames
  Put32(f, 100);                             // scale
  // A period of 400000 (40 ms) gives 2500, and 2500/100 is 25 frames a second. The scale of 100
  // keeps two decimals: 333667 gives 2997, or 29.97.
  Put32(f, std::uint32_t(1000000000LL / period100ns));  // rate / scale = frames per second
  Put32(f, 0);                               // start
  Put32(f, 0);                               // length (patched)
  Put32(f, 0);                               // suggested buffer (patched)
  Put32(f, 0xFFFFFFFFu);                     // quality: default
  Put32(f, 0);                               // sample size: varies
  Put16(f, 0), Put16(f, 0);
  Put16(f, std::uint16_t(format.biWidth)), Put16(f, std::uint16_t(format.biHeight < 0 ? -format.biHeight : format.biHeight));
  PutCode(f, "strf"), Put32(f, 40);
  BITMAPINFOHEADER h = format;
  // Just the 40-byte header is written, so biSize must say 40 even if the caller's header
  // announced more.
  h.biSize = 40;
  std::fwrite(&h, 1, 40, f);
  PutCode(f, "LIST"), Put32(f, 0);
  // Points at the 'movi' code itself: the list's size lies 4 bytes before it, and index offsets
  // count from it.
  moviStart_ = std::ftell(f);
  PutCode(f, "movi");
  return !std::ferror(f);
}

// Null data with 0 bytes writes an empty chunk, which still counts as a frame. The limit is
// checked before anything is written, so a refused frame leaves the file as it was and Close can
// still complete it.
bool AviWriter::WriteFrame(const void* data, std::size_t bytes, bool keyFrame) {
  if (!file_ || (!data && bytes)) return false;
  const long at = std::ftell(file_);
  // Chunks start at even positions: 5 bytes take up 6, though the size field still says 5.
  const std::uint64_t padded = bytes + (bytes & 1);
  // The chunk, its index entry and the index header must stay within the limit.
  if (std::uint64_t(at) + 8 + padded + 16 * (index_.size() + 1) + 8 > SizeLimit()) return false;
  PutCode(file_, format_.biCompression == BI_RGB ? "00db" : "00dc");
  Put32(file_, std::uint32_t(bytes));
  if (bytes) std::fwrite(data, 1, bytes, file_);
  if (bytes & 1) std::fputc(0, file_);
  // The first frame gets offset 4, just after the 'movi' code.
  index_.push_back({std::uint32_t(at - moviStart_), std::uint32_t(bytes), keyFrame});
  if (bytes > largest_) largest_ = std::uint32_t(bytes);
  return !std::ferror(file_);
}

// Returns false when nothing is open, which lets Open and the destructor call it unconditionally.
bool AviWriter::Close() {
  if (!file_) return false;
  std::FILE* f = file_;
  const long moviEnd = std::ftell(f);
  // The list ends where the index begins, so its size is taken before idx1 is appended.
  PutAt(f, moviStart_ - 4, std::uint32_t(moviEnd - moviStart_));
  PutCode(f, "idx1"), Put32(f, std::uint32_t(16 * index_.size()));
  for (const IndexEntry& e : index_) {
    PutCode(f, format_.biCompression == BI_RGB ? "00db" : "00dc");
    Put32(f, e.key ? kAviifKeyFrame : 0);
    Put32(f, e.offset);
    Put32(f, e.bytes);
  }
  const long end = std::ftell(f);
  PutAt(f, kRiffSize, std::uint32_t(end - 8));
  PutAt(f, kTotalFrames, Frames());
  PutAt(f, kSuggestedBuffer, largest_);
  // This comes to 108, which puts the two patched fields at 140 and 144.
  const long strh = 12 + 8 + 4 + 8 + kAvihBytes + 12 + 8;  // start of the stream header's fields
  PutAt(f, strh + 32, Frames());                            // dwLength
  PutAt(f, strh + 36, largest_);                            // dwSuggestedBufferSize
  // The error flag has to be read while the stream still exists.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  file_ = nullptr;
  return ok;
}

// *out is assigned only on success; after a failure the caller's contents are unchanged.
bool ReadAvi(const std::string& path, AviContents* out) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  auto code = [&](std::size_t at, const char* c) { return at + 4 <= b.size() && std::memcmp(&b[at], c, 4) == 0; };
  if (!code(0, "RIFF") || !code(8, "AVI ") || b.size() < 12) return false;
  AviContents avi;
  std::size_t movi = 0, idx1 = 0, idx1Bytes = 0;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::size_t size = Get32(&b[at + 4]);
    // Subtracting from the file's length cannot wrap, because the loop condition guarantees 8
    // bytes at `at`.
    if (size > b.size() - at - 8) return false;
    if (code(at, "LIST") && code(at + 8, "hdrl")) {
      // avih, then LIST strl with strh and strf.
      const std::size_t avih = at + 12;
      if (!code(avih, "avih") || avih + 8 + kAvihBytes > b.size()) return false;
      avi.microSecondsPerFrame = Get32(&b[avih + 8]);
      avi.totalFrames = Get32(&b[avih + 8 + 16]);
      // Steps over the strl list head (12), the strh head (8) and its fields. With hdrl first in
      // the file this is 164; a stream header of another size is refused.
      const std::size_t strf = avih + 8 + kAvihBytes + 12 + 8 + kStrhBytes;
      if (!code(strf, "strf") || strf + 8 + 40 > b.size()) return false;
      std::memcpy(&avi.format, &b[strf + 8], 40);
    } else if (code(at, "LIST") && code(at + 8, "movi")) {
      movi = at + 8;
    } else if (code(at, "idx1")) {
      idx1 = at + 8, idx1Bytes = size;
    }
    at += 8 + size + (size & 1);
  }
  if (!movi || !idx1) return false;
  for (std::size_t e = idx1; e + 16 <= idx1 + idx1Bytes; e += 16) {
    const std::size_t chunk = movi + Get32(&b[e + 8]);
    const std::size_t bytes = Get32(&b[e + 12]);
    // The index and the chunk's own head must agree on the length. The bounds test comes first
    // because it covers the read that follows.
    if (chunk + 8 + bytes > b.size() || Get32(&b[chunk + 4]) != bytes) return false;
    avi.frames.emplace_back(b.begin() + std::ptrdiff_t(chunk + 8), b.begin() + std::ptrdiff_t(chunk + 8 + bytes));
    avi.keyFrames.push_back(Get32(&b[e + 4]) & kAviifKeyFrame);
  }
  *out = std::move(avi);
  return true;
}

}  // namespace plat::media
