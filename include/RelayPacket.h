// The unit of the relay link: a 34-byte header and its payload. Packets follow
// each other on the stream with no delimiter. Multi-byte fields are
// little-endian except the address prefix's port and address (network order).
#pragma once

#include <bit>
#include <cstdint>

#include "RelayChannel.h"

static_assert(std::endian::native == std::endian::little, "wire records are little-endian");

enum RelayPacketType : std::uint8_t {
  kRelayLogin = 1,
  kRelayMemberNoticeFirst = 2,
  kRelayMemberNoticeLast = 5,
  kRelayKeepAlive = 30,
  kRelayJoin = 31,
  kRelayExit = 32,
  kRelayLogout = 50,
};

constexpr std::uint8_t kRelayFlagClient = 1;
constexpr std::uint8_t kRelayFlagServerReply = 2;

constexpr int kRelayHeaderSize = 34;
constexpr int kRelayMaxPayload = 38400;
constexpr int kRelayMaxPacket = kRelayHeaderSize + kRelayMaxPayload;
constexpr int kRelayIdSize = 24;

#pragma pack(push, 1)
struct RelayPacketHeader {
  std::uint8_t type;
  std::uint8_t flag;
  std::uint16_t zero;
  std::uint32_t conferenceId;
  char senderId[kRelayIdSize];  // zero padded
  std::uint16_t length;         // payload bytes
};

// Before data sent to one address.
struct RelayAddressPrefix {
  std::uint8_t one;  // 1
  std::uint16_t zero;
  std::uint16_t port;     // network order
  std::uint32_t address;  // network order
};

// Before data sent to one member.
struct RelayTargetPrefix {
  char targetId[kRelayIdSize];  // zero padded
  std::uint16_t length;         // data bytes
};
#pragma pack(pop)

static_assert(sizeof(RelayPacketHeader) == kRelayHeaderSize);
static_assert(sizeof(RelayAddressPrefix) == 9);
static_assert(sizeof(RelayTargetPrefix) == 26);

// A member-type packet's data starts here; its length is the u16 at offset 58.
constexpr int kRelayMemberDataOffset = kRelayHeaderSize + static_cast<int>(sizeof(RelayTargetPrefix));
