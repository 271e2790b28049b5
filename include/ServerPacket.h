// One request, reply or pushed message on the conference-server link.
// Multi-byte fields are little-endian on the wire; the records are read and
// written in place, which holds on the little-endian hosts this suite runs on.
#pragma once

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "wire records are little-endian");

#pragma pack(push, 1)
struct ServerPacketHeader {
  std::uint16_t command;
  std::uint16_t status;  // 1 in a request; in a reply the result (2 = success)
  std::uint16_t zero;
  std::uint16_t length;  // body bytes that follow the header
};

constexpr int kServerPacketHeaderSize = 8;
constexpr int kServerPacketMaxBody = 38400;
constexpr int kServerPacketSize = kServerPacketHeaderSize + kServerPacketMaxBody;  // 38,408

constexpr std::uint16_t kServerStatusRequest = 1;
constexpr std::uint16_t kServerStatusSuccess = 2;
constexpr std::uint16_t kServerCommandAlive = 97;

struct ServerPacket {
  ServerPacketHeader header;
  char body[kServerPacketMaxBody];
};
#pragma pack(pop)

static_assert(sizeof(ServerPacketHeader) == kServerPacketHeaderSize);
static_assert(sizeof(ServerPacket) == kServerPacketSize);
