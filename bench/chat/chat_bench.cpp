// The chat road's figures, beside the bare step they stand on, in one run:
//  (a) chat packets from a relay peer through relayserver and the relay client
//      into a chat window: offered by the table, queued, popped and checked on
//      the window thread (a window without its history box, so the figure is
//      the delivery's);
//  (b) as many packets of the same size over the same road into a callback of
//      channel 4 that only copies them;
//  (c) a smaller run of (a) with the history box, where every line is shown.
// It also counts allocations: of the table's receive path (the relay thread's
// part: offer, queue, post) once the queue holds a burst, and of the window's
// queue alone.
// Usage: chat_bench [packets] [shown packets]
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "ChatWindowTable.h"
#include "GlobalSettings.h"
#include "PLMTRUDPorxy.h"
#include "RelayChannel.h"
#include "SessionTestSupport.h"
#include "UserRecords.h"
#include "plat/afx.h"
#include "plat/testdriver.h"
#include "relayserver/RelayPeer.h"
#include "relayserver/RelayServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kRoom = 501;

// Allocations counted while the flag of the thread is set.
thread_local bool t_counting = false;
std::atomic<long long> g_allocations{0};

std::atomic<long long> g_copied{0};
char g_copy[kChatPacketBufferBytes];

int CopyingCallback(const char*, const void* payload, int length) {
  std::memcpy(g_copy, payload, static_cast<std::size_t>(std::min(length, kChatPacketBufferBytes)));
  g_copied.fetch_add(1, std::memory_order_release);
  return 1;
}

std::atomic<long long> g_offered{0};

int CountingTableCallback(const char* sender, const void* payload, int length) {
  t_counting = true;
  const int result = CChatWindowTable::OnRelayChat(sender, payload, length);
  t_counting = false;
  g_offered.fetch_add(1, std::memory_order_release);
  return result;
}

std::string ChatPacket(const std::string& utf8) {
  const std::string text = ChatTextBytes(plat::Utf8ToUtf16(utf8));
  std::string packet(kChatPacketBufferBytes, '\0');
  packet.resize(static_cast<std::size_t>(WriteChatPacket(reinterpret_cast<std::uint8_t*>(packet.data()), kRoom, "",
                                                         DefaultChatFont(), text.data(), static_cast<int>(text.size()))));
  return packet;
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

// The replaced global allocation functions count the flagged thread's calls.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

int main(int argc, char** argv) {
  const int packets = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  const int shownPackets = argc > 2 ? std::max(1, std::atoi(argv[2])) : 500;
  const std::filesystem::path logs = std::filesystem::temp_directory_path() / ("chat-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(logs);
  setenv("XDG_DATA_HOME", logs.c_str(), 1);
  TheSettings().id = "me";
  TheSettings().alias = "Me";
  for (const char* id : {"me", "peer"}) {
    const std::string record = session_test::Record({id, id, "0", "0", "0", "0", std::to_string(kRoom), "User"});
    TheUserDirectory().AddRecord(record.data(), static_cast<int>(record.size()));
  }

  relayserver::RelayServer relay;
  if (!relay.Start()) return std::fprintf(stderr, "relayserver did not start\n"), 1;
  PLMTRUDProxy_Init(nullptr, logs.c_str(), relay.Port());
  PLMTRUDProxy_SetSelfInfo("me", 1);
  char address[32] = {};
  int port = 0;
  if (!PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &port) || !PLMTRUDProxy_ConfJoin(static_cast<int>(kRoom)))
    return std::fprintf(stderr, "relay login failed\n"), 1;
  RelayPeer peer("peer");
  if (!peer.Connect(relay.Port()) || !peer.LoginAndJoin(kRoom)) return std::fprintf(stderr, "peer failed\n"), 1;
  const std::string packet = ChatPacket("a line of chat, as people type them");
  const std::uint8_t chatType = kRelayChannelTypes[kRelayChannelChat].toConference;

  // (b) the bare road: relay into a copying callback.
  PLMTRUDProxy_SetCallback(kRelayChannelChat, &CopyingCallback);
  auto start = Clock::now();
  for (int i = 0; i < packets; ++i) peer.Send(chatType, packet);
  while (g_copied.load(std::memory_order_acquire) < packets)
    if (Seconds(start) > 60) return std::fprintf(stderr, "raw road stalled\n"), 1;
  const double raw = Seconds(start);

  // (a) the chat road into a window without its history box.
  CWnd room;
  room.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP, CRect(0, 0, 600, 400), nullptr, 0);
  const int slot = TheChatWindowTable().Create(&room, kRoom, 0, 0, 220, 300, FALSE);
  CDlgChat* window = TheChatWindowTable().GetAt(slot);
  window->History().DestroyWindow();
  PLMTRUDProxy_SetCallback(kRelayChannelChat, &CountingTableCallback);
  auto pumpOut = [&](int count) {
    return plat::test::PumpUntil([&] {
      return g_offered.load(std::memory_order_acquire) >= count && !HIWORD(::GetQueueStatus(QS_POSTMESSAGE));
    }, 600000);
  };
  start = Clock::now();
  for (int i = 0; i < packets; ++i) peer.Send(chatType, packet);
  pumpOut(packets);
  const double delivered = Seconds(start);

  // Allocations of the receive path once the queue has room for a burst: a
  // burst that grows the queue while the window thread waits, then the same
  // burst again after the window thread has emptied it.
  long long allocations[2] = {};
  for (long long& counted : allocations) {
    g_allocations = 0;
    g_offered = 0;
    for (int i = 0; i < packets; ++i) peer.Send(chatType, packet);
    while (g_offered.load(std::memory_order_acquire) < packets) std::this_thread::yield();
    counted = g_allocations.load();
    g_offered = 0;
    pumpOut(0);
  }

  // The window's queue alone: push and pop with room.
  CPacketSlotQueue queue;
  std::vector<char> out(kQueueSlotBytes);
  char sender[50];
  int length = 0;
  for (int i = 0; i < 64; ++i) queue.PushWithSender("peer", packet.data(), static_cast<int>(packet.size()));
  while (queue.PopWithSender(sender, out.data(), &length)) {}
  g_allocations = 0;
  t_counting = true;
  for (int i = 0; i < packets; ++i) {
    queue.PushWithSender("peer", packet.data(), static_cast<int>(packet.size()));
    queue.PopWithSender(sender, out.data(), &length);
  }
  t_counting = false;
  const long long queueAllocations = g_allocations.load();

  // (c) the lines shown in a history box.
  TheChatWindowTable().Destroy(slot);
  const int shownSlot = TheChatWindowTable().Create(&room, kRoom, 0, 0, 220, 300, FALSE);
  g_offered = 0;
  start = Clock::now();
  for (int i = 0; i < shownPackets; ++i) peer.Send(chatType, packet);
  pumpOut(shownPackets);
  const double shownSeconds = Seconds(start);
  std::string history;
  TheChatWindowTable().GetAt(shownSlot)->History().GetText(history);
  const std::string line = ChatTextBytes(plat::Utf8ToUtf16("peer says\r\na line of chat, as people type them\r\n"));
  const int shown = static_cast<int>(history.size() / line.size());

  std::printf("(a) chat road into a window: %d packets in %.3f s\n", packets, delivered);
  std::printf("(b) bare relay road into a copying callback: %d packets in %.3f s\n", packets, raw);
  std::printf("    ratio (a)/(b) %.2f (limit 2)\n", raw > 0 ? delivered / raw : 0.0);
  std::printf("(c) with the history box: %d packets, %d lines shown, in %.3f s (%.3f ms a line)\n", shownPackets, shown,
              shownSeconds, shownSeconds * 1000 / shownPackets);
  std::printf("allocations on the relay thread per packet: %.3f while the queue grew, %.3f with room; "
              "the window's queue alone with room: %lld in %d push and pop pairs\n",
              static_cast<double>(allocations[0]) / packets, static_cast<double>(allocations[1]) / packets,
              queueAllocations, packets);

  TheChatWindowTable().Release();
  room.DestroyWindow();
  PLMTRUDProxy_Release();
  relay.Stop();
  std::filesystem::remove_all(logs);
  return 0;
}
