// The receive queue between the relay client's receive thread and the video
// queue thread: a ring of nodes that grows by one node when every node is in
// use, and never shrinks until it is cleared. At most 101 packets wait.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace video {

class VideoPacketQueue {
 public:
  static constexpr int kLimit = 100;
  static constexpr int kMaxPayload = 4096;
  static constexpr int kIdBytes = 128;

  VideoPacketQueue() { Clear(); }
  // False when dropped (more than 100 waiting, or a payload over 4,096 bytes).
  bool Put(const char* senderId, const void* payload, int length);
  // Takes the packet at the read position; false when none waits.
  bool Take(std::string* senderId, std::vector<std::uint8_t>* payload);
  // Returns once a packet waits or `stop` is set (and Wake called).
  void WaitForPacket(const std::atomic<bool>& stop);
  void Wake();
  void Clear();
  int Waiting() const;
  std::size_t Nodes() const;

 private:
  struct Node {
    bool inUse = false;
    int length = 0;
    std::array<char, kIdBytes> senderId{};
    std::array<std::uint8_t, kMaxPayload> payload{};
  };
  mutable std::mutex lock_;  // the queue lock: never held with another lock
  std::condition_variable arrived_;
  std::vector<Node> nodes_;
  std::size_t write_ = 0;
  std::size_t read_ = 0;
  int waiting_ = 0;
};

}  // namespace video
