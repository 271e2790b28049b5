// The relay client's nine channels and the packet types that carry them.
#pragma once

#include <cstdint>

// 1 voice, 2 video, 3 document packets, 4 chat, 5 peer heartbeat,
// 6 file offers, 7 studio video, 8 studio drawing data; 0 carries nothing.
enum RelayChannel : int {
  kRelayChannelNone = 0,
  kRelayChannelVoice = 1,
  kRelayChannelVideo = 2,
  kRelayChannelDocument = 3,
  kRelayChannelChat = 4,
  kRelayChannelHeartbeat = 5,
  kRelayChannelFileOffer = 6,
  kRelayChannelStudioVideo = 7,
  kRelayChannelStudioDrawing = 8,
};

constexpr int kRelayChannelCount = 9;

struct RelayChannelTypes {
  std::uint8_t toConference;
  std::uint8_t toAddress;
  std::uint8_t toMember;
};

inline constexpr RelayChannelTypes kRelayChannelTypes[kRelayChannelCount] = {
    {11, 40, 70}, {12, 41, 71}, {13, 42, 72}, {14, 43, 73}, {15, 44, 74},
    {16, 46, 75}, {17, 48, 76}, {88, 98, 77}, {89, 99, 78},
};

constexpr bool IsRelayChannel(int channel) { return channel >= 0 && channel < kRelayChannelCount; }

enum class RelayRoute { kNone, kConference, kAddress, kMember };

// The route of a data packet type, and its channel (-1 for a type that carries no channel data).
constexpr RelayRoute RelayRouteOfType(int type) {
  for (const RelayChannelTypes& t : kRelayChannelTypes) {
    if (t.toConference == type) return RelayRoute::kConference;
    if (t.toAddress == type) return RelayRoute::kAddress;
    if (t.toMember == type) return RelayRoute::kMember;
  }
  return RelayRoute::kNone;
}

constexpr int RelayChannelOfType(int type) {
  for (int c = 0; c < kRelayChannelCount; ++c) {
    const RelayChannelTypes& t = kRelayChannelTypes[c];
    if (t.toConference == type || t.toAddress == type || t.toMember == type) return c;
  }
  return -1;
}
