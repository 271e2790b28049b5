/*
 * Copies packets into a ring of fixed-size nodes on one side and out again on the other, so
 * neither side holds a pointer into the queue. Put fills from write_, Take empties from read_, and
 * one mutex covers both positions, the nodes and the count. A consumer calls WaitForPacket and
 * then Take; to end its wait, set the stop flag first and call Wake after.
 */
#include "VideoPacketQueue.h"

#include <cstring>

namespace video {

bool VideoPacketQueue::Put(const char* senderId, const void* payload, int length) {
  std::lock_guard hold(lock_);
  if (waiting_ > kLimit) return false;
  if (!payload || length < 0 || length > kMaxPayload) return false;
  // A free node from the write position on; none: a new node after the last one looked at.
  std::size_t at = write_;
  std::size_t looked = 0;
  while (nodes_[at].inUse) {
    if (++looked == nodes_.size()) {
      const std::size_t last = at;
      // With all nodes taken, the new one goes just before the oldest packet in ring order, so
      // order holds. With three nodes and both positions at 1, last is 0: the node lands at 1 and
      // read_ moves to 2.
      nodes_.insert(nodes_.begin() + std::ptrdiff_t(last + 1), Node{});
      if (read_ > last) ++read_;
      at = last + 1;
      break;
    }
    at = (at + 1) % nodes_.size();
  }
  Node& node = nodes_[at];
  node = Node{};
  const std::size_t idLength = senderId ? strnlen(senderId, kIdBytes - 1) : 0;
  if (idLength) std::memcpy(node.senderId.data(), senderId, idLength);
  std::memcpy(node.payload.data(), payload, std::size_t(length));
  node.length = length;
  node.inUse = true;
  write_ = (at + 1) % nodes_.size();
  ++waiting_;
  arrived_.notify_one();
  return true;
}

bool VideoPacketQueue::Take(std::string* senderId, std::vector<std::uint8_t>* payload) {
  std::lock_guard hold(lock_);
  Node& node = nodes_[read_];
  if (!node.inUse) return false;
  // The stored id ends in a zero, since Put blanks the node and copies at most 127 bytes.
  senderId->assign(node.senderId.data());
  payload->assign(node.payload.begin(), node.payload.begin() + node.length);
  node.inUse = false;
  read_ = (read_ + 1) % nodes_.size();
  --waiting_;
  return true;
}

void VideoPacketQueue::WaitForPacket(const std::atomic<bool>& stop) {
  std::unique_lock hold(lock_);
  arrived_.wait(hold, [&] { return nodes_[read_].inUse || stop; });
}

void VideoPacketQueue::Wake() {
  { std::lock_guard hold(lock_); }  // a waiter is either waiting now or has yet to look at `stop`
  arrived_.notify_all();
}

void VideoPacketQueue::Clear() {
  std::lock_guard hold(lock_);
  nodes_.assign(1, Node{});
  write_ = read_ = 0;
  waiting_ = 0;
}

int VideoPacketQueue::Waiting() const {
  std::lock_guard hold(lock_);
  return waiting_;
}

std::size_t VideoPacketQueue::Nodes() const {
  std::lock_guard hold(lock_);
  return nodes_.size();
}

}  // namespace video
