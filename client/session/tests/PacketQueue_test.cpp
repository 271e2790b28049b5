/*
 * Exercises the packet queues and the event queue, first on one thread and then with four
 * producers feeding one consumer. The single-thread tests push known entries and pop them again to
 * check order, growth of the ring, cutting of sender ids and texts, and the size limits. Slots are
 * added when a push finds the ring full, and popping leaves them in place for reuse. The threaded
 * test encodes the producer in each value, so the consumer can detect loss, duplicates and
 * reordering without further shared data.
 */
#include "PacketQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string PopText(PacketQueue& queue, int* result = nullptr) {
  std::vector<char> buffer(queue.SlotBytes());
  int length = -1;
  const int popped = queue.Pop(buffer.data(), &length);
  if (result) *result = popped;
  return popped ? std::string(buffer.data(), static_cast<std::size_t>(length)) : std::string("<none>");
}

TEST(PacketQueue, OneSlotGrowsToTwoAndPopsInPushOrder) {
  PacketQueue queue;
  EXPECT_EQ(queue.EntryCount(), 1u);
  ASSERT_TRUE(queue.Push("first", 5));
  // The only slot still holds "first", so this push has to add a slot instead of overwriting it.
  ASSERT_TRUE(queue.Push("second", 6));
  EXPECT_EQ(queue.EntryCount(), 2u);
  EXPECT_EQ(PopText(queue), "first");
  EXPECT_EQ(PopText(queue), "second");
  int result = -1;
  PopText(queue, &result);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(queue.HasPacket());
  EXPECT_EQ(queue.EntryCount(), 2u) << "pops free nothing";
}

TEST(PacketQueue, FullRingGrowsByOneAndKeepsTheWaitingOrder) {
  // A ring of three slots, read cursor in the middle, then full: the next
  // push must come after every waiting packet.
  PacketQueue queue;
  // With nothing popped in between, these pushes grow the ring from one slot to three.
  for (const char* text : {"a", "b", "c"}) queue.Push(text, 1);
  EXPECT_EQ(PopText(queue), "a");
  queue.Push("d", 1);  // reuses the free slot
  EXPECT_EQ(queue.EntryCount(), 3u);
  // "d" now sits in the slot that "a" left, ahead of "b" in the ring though it is newer. Simply
  // appending a slot at the end would read out b, c, e, d, so growth has to place the new slot
  // behind "d" to give "bcde".
  queue.Push("e", 1);  // ring of 3 full: grows to 4
  EXPECT_EQ(queue.EntryCount(), 4u);
  std::string order;
  int result = 1;
  while (true) {
    const std::string text = PopText(queue, &result);
    if (!result) break;
    order += text;
  }
  EXPECT_EQ(order, "bcde");
}

// The sender field has 32 bytes including the terminator, which leaves 31 for text. In the last
// case 30 letters are followed by a three-byte UTF-8 character, 33 bytes in total. A plain cut at
// 31 would keep the character's first byte alone, so the whole character is dropped and 30 letters
// remain.
TEST(PacketQueue, SenderIdsAreCutToTheirFields) {
  struct Case {
    const char* name;
    std::string sender;
    std::string expected;
  } cases[] = {
      {"short", "kim", "kim"},
      {"31 bytes stay", std::string(31, 'x'), std::string(31, 'x')},
      {"32 bytes cut", std::string(32, 'y'), std::string(31, 'y')},
      {"no half character", std::string(30, 'z') + "\xed\x95\x9c", std::string(30, 'z')},
  };
  for (const Case& c : cases) {
    PacketQueue queue;
    queue.PushWithSender(c.sender.c_str(), "p", 1);
    char sender[32];
    char data[8];
    int length = 0;
    ASSERT_EQ(queue.PopWithSender(sender, data, &length), 1) << c.name;
    EXPECT_EQ(std::string(sender), c.expected) << c.name;
  }
  // This queue has a wider sender field of 50 bytes: 60 letters are cut to 49 plus the terminator.
  CPacketSlotQueue chat;
  const std::string longSender(60, 'q');
  chat.PushWithSender(longSender.c_str(), "x", 1);
  char sender[50];
  char data[4];
  int length = 0;
  ASSERT_EQ(chat.PopWithSender(sender, data, &length), 1);
  EXPECT_EQ(std::string(sender), std::string(49, 'q'));
}

TEST(PacketQueue, SlotSizesAndRefusals) {
  // A whole server packet (8-byte header and a 38,400-byte body) fits the
  // server queue's slots and arrives whole; the other queues refuse it.
  std::vector<char> packet(kServerPacketSlotBytes);
  // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so a copy that
  // is shifted by a few bytes or cut short differs from the original.
  for (std::size_t i = 0; i < packet.size(); ++i) packet[i] = static_cast<char>(i * 7);
  PacketQueue server(kServerPacketSlotBytes);
  ASSERT_TRUE(server.Push(packet.data(), static_cast<int>(packet.size())));
  std::vector<char> out(kServerPacketSlotBytes);
  int length = 0;
  ASSERT_EQ(server.Pop(out.data(), &length), 1);
  EXPECT_EQ(length, static_cast<int>(kServerPacketSlotBytes));
  EXPECT_EQ(out, packet);

  PacketQueue other;
  // The limit is inclusive: a packet of exactly kQueueSlotBytes is accepted and one byte more is
  // refused. A negative length is refused as well.
  EXPECT_FALSE(other.Push(packet.data(), static_cast<int>(kQueueSlotBytes + 1)));
  EXPECT_TRUE(other.Push(packet.data(), static_cast<int>(kQueueSlotBytes)));
  EXPECT_FALSE(other.Push(packet.data(), -1));
  CPacketSlotQueue chat;
  EXPECT_FALSE(chat.PushWithSender("a", packet.data(), static_cast<int>(kQueueSlotBytes + 1)));
  // A refused push must not leave a reserved but unfilled entry behind for the reader.
  EXPECT_FALSE(chat.HasEntry());
}

TEST(CEventQueue, TriplesTextsAndClear) {
  CEventQueue queue;
  queue.PushTriple(1, 2, 3);
  // Triples and texts share one queue and come out in push order, so the pops below have to follow
  // the same sequence of kinds. The 60 letters are cut to 51, which with the terminator fills the
  // 52-byte buffer.
  queue.Push(std::string(60, 't').c_str(), 42);
  queue.PushTriple(4, 5, 6);
  int a = 0, b = 0, c = 0;
  ASSERT_EQ(queue.PopTriple(&a, &b, &c), 1);
  EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{1, 2, 3}));
  char text[52];
  int number = 0;
  ASSERT_EQ(queue.PopText(text, &number), 1);
  EXPECT_EQ(std::string(text), std::string(51, 't'));
  EXPECT_EQ(number, 42);
  EXPECT_EQ(queue.EntryCount(), 3u);
  // The triple 4, 5, 6 is still waiting here. Clear drops it and also shrinks the ring from three
  // slots back to one, which pops alone do not do.
  queue.Clear();
  EXPECT_EQ(queue.EntryCount(), 1u);
  EXPECT_EQ(queue.PopTriple(&a, &b, &c), 0) << "a cleared queue holds nothing";
}

TEST(PacketQueue, ProducersOnSeveralThreadsLoseAndDuplicateNothing) {
  constexpr int kProducers = 4;
  constexpr int kEach = 2000;
  PacketQueue queue;
  std::atomic<int> producersDone{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    // `p` is captured by copy because the loop changes it while the threads already run; the queue
    // and the counter are shared by reference.
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        // Each producer owns a separate range, so a value names its origin: 4003 is item 3 of
        // producer 2, because 4003 / 2000 is 2.
        const int value = p * kEach + i;
        queue.PushWithSender(std::to_string(p).c_str(), &value, sizeof(value));
      }
      // Counted after the last push, so a consumer that reads 4 knows that no further packet can
      // arrive.
      ++producersDone;
    });
  }
  std::set<int> seen;
  std::vector<int> lastOfProducer(kProducers, -1);
  bool ordered = true;
  char sender[32];
  int value = 0;
  int length = 0;
  while (true) {
    // A failed pop may just mean that the producers are slower. The counter has to be read before
    // HasPacket: the other way round, the last producer could push and finish between the two
    // checks, and its packet would be left behind.
    if (!queue.PopWithSender(sender, &value, &length)) {
      // Done once every producer has finished and nothing is left.
      if (producersDone == kProducers && !queue.HasPacket()) break;
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(length, static_cast<int>(sizeof(int)));
    const int producer = value / kEach;
    ASSERT_EQ(std::to_string(producer), sender);
    EXPECT_TRUE(seen.insert(value).second) << "duplicate " << value;
    // Order is checked per producer, since the threads interleave freely. The starting value -1
    // lets producer 0 begin with value 0.
    if (value <= lastOfProducer[producer]) ordered = false;
    lastOfProducer[producer] = value;
  }
  for (std::thread& t : producers) t.join();
  EXPECT_EQ(static_cast<int>(seen.size()), kProducers * kEach);
  EXPECT_TRUE(ordered) << "one producer's packets keep their order";
  EXPECT_FALSE(queue.HasPacket());
}

}  // namespace
