// The video packet of relay channel 2: a 60-byte VideoPacketHeader, then one
// VideoFragment (4 + n bytes, n <= 768) of a compressed frame. A frame travels
// in 1 to 200 fragments; a packet is 64 + n bytes, at most 832. Multi-byte
// fields are little-endian. Readers take peers' bytes: every length is checked
// against the bytes that arrived before anything is used.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "wire records are little-endian");

constexpr int kVideoHeaderSize = 60;
constexpr int kVideoFragmentHeadSize = 4;
constexpr int kVideoFragmentData = 768;        // data bytes of every fragment but the last
constexpr int kVideoMaxFragments = 200;
constexpr int kVideoMaxFrame = kVideoMaxFragments * kVideoFragmentData;  // 153,600
constexpr int kVideoMaxPacket = kVideoHeaderSize + kVideoFragmentHeadSize + kVideoFragmentData;  // 832

constexpr std::uint8_t kVideoKindKey = 1;
constexpr std::uint8_t kVideoKindOther = 2;

#pragma pack(push, 1)
// The compressed stream's bitmap header (biCompression = its four-character
// code, biSizeImage = this frame's compressed length) and four more bytes of
// the compressor's output format (zero when it has none). Receivers read the
// first 40 bytes.
struct VideoFormatRecord {
  std::uint32_t biSize;
  std::int32_t biWidth;
  std::int32_t biHeight;
  std::uint16_t biPlanes;
  std::uint16_t biBitCount;
  std::uint32_t biCompression;
  std::uint32_t biSizeImage;
  std::int32_t biXPelsPerMeter;
  std::int32_t biYPelsPerMeter;
  std::uint32_t biClrUsed;
  std::uint32_t biClrImportant;
  std::uint8_t extra[4];
};

struct VideoPacketHeader {
  std::uint8_t kind;          // 1 key frame, 2 other
  std::uint8_t source;        // capture device index + 1, 8 bits
  std::uint16_t reserved;     // 0
  std::uint32_t rawImageSize; // biSizeImage of the uncompressed frame
  VideoFormatRecord format;
  std::uint32_t frameNumber;     // 1 for the first frame after the encoder opened
  std::uint32_t fragmentLength;  // bytes of the VideoFragment that follows (data + 4)
};

// The head of a VideoFragment; `dataLength` bytes of data follow.
struct VideoFragmentHead {
  std::uint8_t total;  // fragments of the frame, 1 to 200
  std::uint8_t index;  // 0-based
  std::uint16_t dataLength;
};
#pragma pack(pop)

static_assert(sizeof(VideoFormatRecord) == 44);
static_assert(sizeof(VideoPacketHeader) == kVideoHeaderSize);
static_assert(sizeof(VideoFragmentHead) == kVideoFragmentHeadSize);
static_assert(offsetof(VideoFormatRecord, biCompression) == 16);
static_assert(offsetof(VideoFormatRecord, biSizeImage) == 20);
static_assert(offsetof(VideoPacketHeader, rawImageSize) == 4);
static_assert(offsetof(VideoPacketHeader, format) == 8);
static_assert(offsetof(VideoPacketHeader, frameNumber) == 52);
static_assert(offsetof(VideoPacketHeader, fragmentLength) == 56);

// A packet as received: the header copied out, the fragment in place.
struct VideoPacketView {
  VideoPacketHeader header{};
  VideoFragmentHead fragment{};
  const std::uint8_t* fragmentBytes = nullptr;  // the fragment head, then its data
  int fragmentBytesAvailable = 0;               // bytes from the fragment head to the packet's end
  const std::uint8_t* data = nullptr;           // fragment.dataLength bytes
};

// Reads a received packet: false when it is shorter than 64 bytes or its
// fragment's data length is larger than the bytes after the fragment head.
// The header's fragment-length field is not trusted here (the reassembly
// checks it against the data length).
inline bool ReadVideoPacket(const void* bytes, int length, VideoPacketView* view) {
  if (!bytes || length < kVideoHeaderSize + kVideoFragmentHeadSize) return false;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  std::memcpy(&view->header, p, sizeof view->header);
  std::memcpy(&view->fragment, p + kVideoHeaderSize, sizeof view->fragment);
  view->fragmentBytes = p + kVideoHeaderSize;
  view->fragmentBytesAvailable = length - kVideoHeaderSize;
  if (view->fragment.dataLength > view->fragmentBytesAvailable - kVideoFragmentHeadSize) return false;
  view->data = p + kVideoHeaderSize + kVideoFragmentHeadSize;
  return true;
}
