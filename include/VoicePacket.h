// The voice packet of relay channel 1: an 8-byte VoicePacketHeader, then one
// packet of the voice engine (26 to 2,048 bytes) exactly as it was coded.
// Little-endian. The reader takes peers' bytes and checks every length.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "wire records are little-endian");

constexpr int kVoiceHeaderSize = 8;
constexpr int kVoiceMinData = 26;    // engine packets of 25 bytes or less are never sent
constexpr int kVoiceMaxData = 2048;

#pragma pack(push, 1)
struct VoicePacketHeader {
  std::uint32_t sequence;  // 1 for the first packet after each start
  std::uint16_t level;     // the sender's speech level, low 8 bits
  std::uint16_t length;    // engine bytes that follow
};
#pragma pack(pop)

static_assert(sizeof(VoicePacketHeader) == kVoiceHeaderSize);
static_assert(offsetof(VoicePacketHeader, level) == 4);
static_assert(offsetof(VoicePacketHeader, length) == 6);

// Reads a received payload: false when it is shorter than the header, its
// length lies outside 26..2,048, or the data would pass the payload's end.
inline bool ReadVoicePacket(const void* payload, int length, VoicePacketHeader* header, const std::uint8_t** data) {
  if (!payload || length < kVoiceHeaderSize) return false;
  std::memcpy(header, payload, sizeof *header);
  if (header->length < kVoiceMinData || header->length > kVoiceMaxData ||
      header->length > length - kVoiceHeaderSize)
    return false;
  *data = static_cast<const std::uint8_t*>(payload) + kVoiceHeaderSize;
  return true;
}
