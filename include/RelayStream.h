// Cuts the relay byte stream back into RelayPackets. Chunks are appended in
// pieces when they do not fit at once, so no byte of the stream is dropped.
#pragma once

#include <cstring>
#include <memory>

#include "RelayPacket.h"

class RelayStreamBuffer {
 public:
  static constexpr int kCapacity = 2 * kRelayMaxPayload;  // 76,800 bytes

  RelayStreamBuffer() : buffer_(new char[kCapacity]) {}

  // Appends `size` bytes and calls onPacket(const char* packet, int packetSize)
  // for every complete packet; the packet is lent for the call. A header that
  // announces more than 38,400 payload bytes empties the buffer.
  template <class OnPacket>
  void Feed(const char* data, int size, OnPacket&& onPacket) {
    while (size > 0) {
      const int piece = size < kCapacity - filled_ ? size : kCapacity - filled_;
      std::memcpy(buffer_.get() + filled_, data, static_cast<size_t>(piece));
      filled_ += piece;
      data += piece;
      size -= piece;
      Extract(onPacket);
    }
  }

  void Clear() { filled_ = 0; }
  int Filled() const { return filled_; }

 private:
  template <class OnPacket>
  void Extract(OnPacket& onPacket) {
    // Packets are handed out where they lie; the rest moves to the front once.
    int start = 0;
    while (filled_ - start >= kRelayHeaderSize) {
      RelayPacketHeader header;
      std::memcpy(&header, buffer_.get() + start, sizeof header);
      if (header.length > kRelayMaxPayload) {
        filled_ = 0;  // the stream cannot be framed any more
        return;
      }
      const int packetSize = kRelayHeaderSize + header.length;
      if (filled_ - start < packetSize) break;
      onPacket(static_cast<const char*>(buffer_.get() + start), packetSize);
      start += packetSize;
    }
    if (start > 0) {
      filled_ -= start;
      std::memmove(buffer_.get(), buffer_.get() + start, static_cast<size_t>(filled_));
    }
  }

  std::unique_ptr<char[]> buffer_;
  int filled_ = 0;
};
