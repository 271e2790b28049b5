// The packets of the engine loopback on their way from the engine's sending
// thread back into the same channel: a ring of fixed nodes that grows when
// the writer finds every node taken. One lock guards it.
#pragma once

#include <cstdint>
#include <mutex>

namespace devcheck {

class LoopbackPacketQueue {
 public:
  static constexpr int kNodeBytes = 1024;

  LoopbackPacketQueue();
  ~LoopbackPacketQueue();
  LoopbackPacketQueue(const LoopbackPacketQueue&) = delete;
  LoopbackPacketQueue& operator=(const LoopbackPacketQueue&) = delete;

  // False (and nothing kept) for a packet longer than a node or empty.
  bool Write(const void* data, int length);
  // The oldest packet into `out` (kNodeBytes room); its length, 0 when empty.
  int Read(std::uint8_t* out);
  int NodeCount() const;

 private:
  struct Node {
    bool inUse = false;
    int length = 0;
    std::uint8_t data[kNodeBytes];
    Node* next = nullptr;
  };
  mutable std::mutex mutex_;
  Node* write_ = nullptr;      // the next node to fill
  Node* lastWritten_ = nullptr;
  Node* read_ = nullptr;       // the oldest filled node
  int nodes_ = 0;
};

}  // namespace devcheck
