/*
 * Queues packets and small events in rings of reusable entries. A push takes an entry from
 * TakeFree, fills it and marks it used; a pop reads the entry under the read cursor, copies it out
 * and advances. Both hold mutex_ while they touch an entry, so a half-filled one is not seen. The
 * two packet queues share SlotRing and differ in sender size and slot limit.
 */
#include "PacketQueue.h"

#include <cstring>

#include "Log.h"
#include "plat/text.h"

namespace {

constexpr std::size_t kPacketSenderBytes = 32;
constexpr std::size_t kSlotSenderBytes = 50;

}  // namespace

bool queue_detail::SlotRing::PushSlot(const char* senderId, std::size_t senderBytes, const void* data, int length,
                                      std::size_t slotBytes, const char* queueName) {
  // Refused before an entry is taken, so the queue stays unchanged. A length equal to slotBytes
  // still fits, and 0 queues an empty packet.
  if (length < 0 || static_cast<std::size_t>(length) > slotBytes) {
    WriteLog("%s => push of %d bytes refused (a slot holds %zu)", queueName, length, slotBytes);
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  PacketSlot& slot = TakeFree();
  // One byte is kept for the terminator: a size of 32 leaves 31 for the id, 50 leaves 49.
  slot.senderId = plat::Utf8Cut(senderId ? senderId : "", senderBytes - 1);
  const char* bytes = static_cast<const char*>(data);
  if (bytes) slot.data.assign(bytes, bytes + length);
  else slot.data.assign(static_cast<std::size_t>(length), '\0');
  slot.used = true;
  return true;
}

// No buffer size is passed, so the buffer must hold the largest packet the queue accepts. A null
// output is skipped, yet the packet is still consumed.
int queue_detail::SlotRing::PopSlot(char* senderIdOut, std::size_t senderBytes, void* buffer, int* outLength) {
  std::lock_guard<std::mutex> lock(mutex_);
  PacketSlot* slot = UsedUnderReadCursor();
  if (!slot) return 0;
  if (senderIdOut) plat::Utf8CopyTruncated(senderIdOut, senderBytes, slot->senderId);
  if (buffer && !slot->data.empty()) std::memcpy(buffer, slot->data.data(), slot->data.size());
  if (outLength) *outLength = static_cast<int>(slot->data.size());
  AdvanceRead();
  return 1;
}

bool PacketQueue::PushWithSender(const char* senderId, const void* data, int length) {
  return PushSlot(senderId, kPacketSenderBytes, data, length, slotBytes_, "PacketQueue");
}

int PacketQueue::Pop(void* buffer, int* outLength) { return PopWithSender(nullptr, buffer, outLength); }

int PacketQueue::PopWithSender(char* senderIdOut, void* buffer, int* outLength) {
  return PopSlot(senderIdOut, kPacketSenderBytes, buffer, outLength);
}

void CEventQueue::PushTriple(int a, int b, int c) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_detail::EventEntry& entry = TakeFree();
  entry.a = a;
  entry.b = b;
  entry.c = c;
  // Entries are reused, so the text of an earlier event is emptied here.
  entry.text[0] = '\0';
  entry.used = true;
}

int CEventQueue::PopTriple(int* outA, int* outB, int* outC) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_detail::EventEntry* entry = UsedUnderReadCursor();
  if (!entry) return 0;
  if (outA) *outA = entry->a;
  if (outB) *outB = entry->b;
  if (outC) *outC = entry->c;
  AdvanceRead();
  return 1;
}

void CEventQueue::Push(const char* text, int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_detail::EventEntry& entry = TakeFree();
  // The number travels in b, so PopTriple would read this entry as 0, number, 0.
  entry.a = entry.c = 0;
  entry.b = number;
  plat::Utf8CopyTruncated(entry.text, sizeof(entry.text), text ? text : "");
  entry.used = true;
}

int CEventQueue::PopText(char* textOut, int* numberOut) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_detail::EventEntry* entry = UsedUnderReadCursor();
  if (!entry) return 0;
  // Copies the whole array, so textOut needs that much room however short the text is.
  if (textOut) std::memcpy(textOut, entry->text, sizeof(entry->text));
  if (numberOut) *numberOut = entry->b;
  AdvanceRead();
  return 1;
}

void CEventQueue::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  Reset();
}

bool CPacketSlotQueue::PushWithSender(const char* senderId, const void* data, int length) {
  return PushSlot(senderId, kSlotSenderBytes, data, length, kQueueSlotBytes, "CPacketSlotQueue");
}

int CPacketSlotQueue::PopWithSender(char* senderIdOut, void* buffer, int* outLength) {
  return PopSlot(senderIdOut, kSlotSenderBytes, buffer, outLength);
}
