#include "LoopbackPacketQueue.h"

#include <cstring>

namespace devcheck {

LoopbackPacketQueue::LoopbackPacketQueue() {
  write_ = read_ = lastWritten_ = new Node;
  write_->next = write_;
  nodes_ = 1;
}

LoopbackPacketQueue::~LoopbackPacketQueue() {
  Node* n = write_->next;
  while (n != write_) {
    Node* next = n->next;
    delete n;
    n = next;
  }
  delete write_;
}

bool LoopbackPacketQueue::Write(const void* data, int length) {
  // A node holds 1,024 bytes; a longer packet is dropped rather than cut or
  // written past the node.
  if (!data || length <= 0 || length > kNodeBytes) return false;
  std::lock_guard lock(mutex_);
  Node* target = write_;
  if (target->inUse) {
    // Every node is taken (the writer caught up with the reader): a new node
    // goes after the last one written, so the order of reading stays that of writing.
    target = new Node;
    target->next = lastWritten_->next;
    lastWritten_->next = target;
    ++nodes_;
  } else {
    write_ = target->next;
  }
  target->inUse = true;
  target->length = length;
  std::memcpy(target->data, data, std::size_t(length));
  lastWritten_ = target;
  return true;
}

int LoopbackPacketQueue::Read(std::uint8_t* out) {
  std::lock_guard lock(mutex_);
  if (!read_->inUse) return 0;
  const int length = read_->length;
  std::memcpy(out, read_->data, std::size_t(length));
  read_->inUse = false;
  read_ = read_->next;
  return length;
}

int LoopbackPacketQueue::NodeCount() const {
  std::lock_guard lock(mutex_);
  return nodes_;
}

}  // namespace devcheck
