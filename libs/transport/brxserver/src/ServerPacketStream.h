// Cuts the conference-server byte stream back into ServerPackets: an 8-byte
// header, then as many body bytes as the header's length says. It reads bytes,
// not a socket, so the framing is tested and fuzzed without a server.
#pragma once

#include <algorithm>
#include <cstring>

#include "ServerPacket.h"

class ServerPacketStream {
 public:
  // Bytes still missing from the packet being cut (header first, then body);
  // never 0, so a caller that reads exactly this much never over-reads.
  int Wanted() const {
    if (filled_ < kServerPacketHeaderSize) return kServerPacketHeaderSize - filled_;
    return kServerPacketHeaderSize + packet_.header.length - filled_;
  }

  // Appends `size` bytes and calls onPacket(const ServerPacket&) for every
  // complete packet; the packet is lent for the call. Returns false once a
  // header announces more than kServerPacketMaxBody bytes: the stream cannot be
  // framed any more, and every later call refuses too.
  template <class OnPacket>
  bool Feed(const char* data, int size, OnPacket&& onPacket) {
    auto* raw = reinterpret_cast<char*>(&packet_);
    while (!broken_ && size > 0) {
      const int piece = std::min(size, Wanted());
      std::memcpy(raw + filled_, data, static_cast<size_t>(piece));
      filled_ += piece;
      data += piece;
      size -= piece;
      if (filled_ < kServerPacketHeaderSize) continue;
      if (packet_.header.length > kServerPacketMaxBody) {
        broken_ = true;
        filled_ = 0;
      } else if (filled_ == kServerPacketHeaderSize + packet_.header.length) {
        filled_ = 0;
        onPacket(static_cast<const ServerPacket&>(packet_));
      }
    }
    return !broken_;
  }

 private:
  ServerPacket packet_{};
  int filled_ = 0;
  bool broken_ = false;
};
