// The growing ring queues that carry data from library threads to the main
// client's own threads: PacketQueue (server packets, document packets,
// transfer texts), CEventQueue (integer triples or a text and a number) and
// CPacketSlotQueue (the chat window's packets).
//
// Rules shared by all three:
// - A ring of entries that grows and never shrinks while it lives: a push that
//   finds every entry used links one new entry in after the last written one,
//   so the waiting entries keep their order. Pops free nothing.
// - Every push, pop, test and clear holds the queue's one lock for its whole
//   length; any thread may push or pop.
// - Push copies in, pop copies out; the caller's buffers are its own.
// - A data area has a fixed size: 38,400 bytes, or 38,408 for the server
//   packets' queue (a whole ServerPacket). A longer push is refused, logged
//   and answered with false; a sender id is cut to its field.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The data area of most queues, and that of the server packets' queue.
inline constexpr std::size_t kQueueSlotBytes = 38400;
inline constexpr std::size_t kServerPacketSlotBytes = 38408;

namespace queue_detail {

// A ring of entries of type E (each with `used` and `next`), guarded by one
// lock. The derived queues fill and read entries under the lock.
template <class E>
class Ring {
 public:
  Ring() { Reset(); }
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;

  // Number of entries of the ring (used or not).
  std::size_t EntryCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
  }
  bool HasEntry() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return read_->used;
  }

 protected:
  // Under the lock: the free entry the next push fills; the write cursor moves
  // past it. The used entries are one run from the read cursor to the last
  // written entry, so the entry under the write cursor is free unless every
  // entry is used; then a new entry is linked in after the last written one
  // (the place a walk around the ring would find), keeping the order.
  E& TakeFree() {
    if (write_->used) {
      auto grown = std::make_unique<E>();
      grown->next = write_;
      lastWritten_->next = grown.get();
      write_ = grown.get();
      entries_.push_back(std::move(grown));
    }
    E& entry = *write_;
    lastWritten_ = write_;
    write_ = write_->next;
    return entry;
  }
  // Under the lock: the entry under the read cursor when it is used, else null.
  E* UsedUnderReadCursor() { return read_->used ? read_ : nullptr; }
  void AdvanceRead() {
    read_->used = false;
    read_ = read_->next;
  }
  // Under the lock: one free entry again.
  void Reset() {
    entries_.clear();
    entries_.push_back(std::make_unique<E>());
    entries_.front()->next = entries_.front().get();
    write_ = read_ = lastWritten_ = entries_.front().get();
  }

  mutable std::mutex mutex_;

 private:
  std::vector<std::unique_ptr<E>> entries_;
  E* write_ = nullptr;
  E* read_ = nullptr;
  E* lastWritten_ = nullptr;
};

struct PacketSlot {
  bool used = false;
  std::string senderId;
  std::vector<char> data;  // holds exactly the pushed bytes
  PacketSlot* next = nullptr;
};

struct EventEntry {
  bool used = false;
  int a = 0, b = 0, c = 0;
  char text[52] = {};
  EventEntry* next = nullptr;
};

// The ring of the two packet queues: data of at most `slotBytes` and a sender
// id of at most senderBytes - 1 bytes.
class SlotRing : public Ring<PacketSlot> {
 protected:
  bool PushSlot(const char* senderId, std::size_t senderBytes, const void* data, int length, std::size_t slotBytes,
                const char* queueName);
  int PopSlot(char* senderIdOut, std::size_t senderBytes, void* buffer, int* outLength);
};

}  // namespace queue_detail

class PacketQueue : public queue_detail::SlotRing {
 public:
  // `slotBytes`: the largest push taken (kQueueSlotBytes or kServerPacketSlotBytes).
  explicit PacketQueue(std::size_t slotBytes = kQueueSlotBytes) : slotBytes_(slotBytes) {}

  std::size_t SlotBytes() const { return slotBytes_; }
  // False (and a log line) when `length` is negative or larger than a slot.
  bool Push(const void* data, int length) { return PushWithSender("", data, length); }
  // The sender id keeps at most 31 bytes (never half a character).
  bool PushWithSender(const char* senderId, const void* data, int length);
  bool HasPacket() const { return HasEntry(); }
  // 0 when the slot under the read cursor is free; else copies the data
  // (SlotBytes() at most, so a buffer of that size always suffices) and 1.
  int Pop(void* buffer, int* outLength);
  // The same; `senderIdOut` gets at least 32 bytes.
  int PopWithSender(char* senderIdOut, void* buffer, int* outLength);

 private:
  std::size_t slotBytes_;
};

class CEventQueue : public queue_detail::Ring<queue_detail::EventEntry> {
 public:
  void PushTriple(int a, int b, int c);
  int PopTriple(int* outA, int* outB, int* outC);
  // The text keeps at most 51 bytes; the number travels in the second integer.
  void Push(const char* text, int number);
  // `textOut` gets at least 52 bytes.
  int PopText(char* textOut, int* numberOut);
  // Frees every entry and starts again with one.
  void Clear();
};

// The chat window's queue: sender ids of at most 49 bytes, 38,400-byte data.
class CPacketSlotQueue : public queue_detail::SlotRing {
 public:
  bool PushWithSender(const char* senderId, const void* data, int length);
  // `senderIdOut` gets at least 50 bytes.
  int PopWithSender(char* senderIdOut, void* buffer, int* outLength);
};
