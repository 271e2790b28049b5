// Transport figures, each beside the same exchange without the library:
//  (a) a request round trip through BRXServer against the conference server,
//      and the same packets over a plain TCP socket to the same server;
//  (b) relay throughput and a ping-pong round trip through PLMTRUDPorxy and the
//      relay server, and the same over plain UDT between two sockets (also
//      through a hop that only copies bytes, the shape of the relay's path).
// Usage: transport_bench [round trips] [relay megabytes] [pings per round]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <udt/udt.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BRXServer.h"
#include "PLMTRUDPorxy.h"
#include "confserver/ConfServer.h"
#include "relayserver/RelayPeer.h"
#include "relayserver/RelayServer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

// ---------------------------------------------------------------------------
// (a) request round trip

constexpr std::uint16_t kCommand = 315;
const std::string kBody(200, 'q');

// One batch of round trips over the open BRXServer link.
void BrxRoundTrips(int count, std::vector<double>& times) {
  auto request = std::make_unique<ServerPacket>();
  auto reply = std::make_unique<ServerPacket>();
  request->header = {kCommand, 1, 0, static_cast<std::uint16_t>(kBody.size())};
  std::memcpy(request->body, kBody.data(), kBody.size());
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    if (BRXServer_SendPacket(request.get(), reply.get(), 1, 20000) != 1) return;
    times.push_back(Micros(Clock::now() - start));
  }
}

bool RecvAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size) {
    const ssize_t n = recv(fd, p, size, 0);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int RawConnect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    close(fd);
    return -1;
  }
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

// One batch of the same exchange over a plain TCP socket.
void RawRoundTrips(int fd, int count, std::vector<double>& times) {
  std::string packet(sizeof(ServerPacketHeader), '\0');
  const ServerPacketHeader header{kCommand, 1, 0, static_cast<std::uint16_t>(kBody.size())};
  std::memcpy(packet.data(), &header, sizeof header);
  packet += kBody;
  std::vector<char> reply(kServerPacketSize);
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    if (send(fd, packet.data(), packet.size(), 0) != static_cast<ssize_t>(packet.size())) return;
    ServerPacketHeader got;
    if (!RecvAll(fd, &got, sizeof got) || !RecvAll(fd, reply.data(), got.length)) return;
    times.push_back(Micros(Clock::now() - start));
  }
}

// ---------------------------------------------------------------------------
// (b) relay

constexpr int kChunk = 1000;  // bytes of data per packet, like a video fragment
constexpr int kPingBytes = 64;
constexpr int kMss = 1472;

// Spins on the counter: the figure is the transport's, not this program's wake-up.
bool WaitCount(std::atomic<long long>& counter, long long target) {
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (counter.load(std::memory_order_acquire) < target)
    if (Clock::now() > end) return false;
  return true;
}

long long TotalBytes(int megabytes) { return static_cast<long long>(megabytes) * 1000 * 1000 / kChunk * kChunk; }

double MegabytesPerSecond(long long bytes, Clock::time_point start) {
  return static_cast<double>(bytes) / 1e6 / std::chrono::duration<double>(Clock::now() - start).count();
}

std::atomic<long long> g_pongs{0};

Clock::time_point g_pongAt;

// A round trip ends when the pong reaches its consumer, as a raw receive that
// returns. The sender then blocks instead of spinning: a spinning thread takes
// a processor from the threads that carry the packets on a loaded machine.
int OnPong(const char*, const void*, int) {
  g_pongAt = Clock::now();
  g_pongs.fetch_add(1, std::memory_order_release);
  g_pongs.notify_one();
  return 0;
}

bool WaitPong(long long target) {
  const auto end = Clock::now() + std::chrono::seconds(30);
  for (long long seen = g_pongs.load(std::memory_order_acquire); seen < target;
       seen = g_pongs.load(std::memory_order_acquire)) {
    if (Clock::now() > end) return false;
    g_pongs.wait(seen, std::memory_order_acquire);
  }
  return true;
}

// PLMTRUDPorxy logged in to the relay server, in a conference with a second
// member that speaks RelayPackets over its own UDT socket.
class LibraryPath {
 public:
  LibraryPath() : peer_("bench-b") {
    const int port = server_.Start();
    if (!port || PLMTRUDProxy_Init(nullptr, "", port) != 1) return;
    PLMTRUDProxy_SetSelfInfo("bench-a", 1);
    char address[32];
    int publicPort = 0;
    ready_ = PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &publicPort) == 1 && PLMTRUDProxy_ConfJoin(1) == 1 &&
             peer_.Connect(port) && peer_.LoginAndJoin(1);
  }
  ~LibraryPath() {
    peer_.SetSink(nullptr);
    PLMTRUDProxy_SetCallback(4, nullptr);
    PLMTRUDProxy_Logout();
    PLMTRUDProxy_Release();
  }
  bool ready() const { return ready_; }

  double Throughput(int megabytes) {
    std::atomic<long long> received{0};
    peer_.SetSink([&](const char*, int size) { received.fetch_add(size - kRelayHeaderSize, std::memory_order_release); });
    const std::string data(kChunk, 'v');
    const long long total = TotalBytes(megabytes);
    const auto start = Clock::now();
    for (long long sent = 0; sent < total; sent += kChunk) PLMTRUDProxy_SendUDPPacket(2, data.data(), kChunk);
    const double figure = WaitCount(received, total) ? MegabytesPerSecond(total, start) : 0;
    peer_.SetSink(nullptr);
    return figure;
  }

  // My member packet to the peer, which answers to the conference at once.
  std::vector<double> PingPong(int pings) {
    PLMTRUDProxy_SetCallback(4, OnPong);
    peer_.SetSink([this](const char* packet, int size) {
      RelayPacketHeader header;
      std::memcpy(&header, packet, sizeof header);
      if (header.type != kRelayChannelTypes[4].toMember) return;
      peer_.Send(kRelayChannelTypes[4].toConference,
                 std::string(packet + kRelayMemberDataOffset, static_cast<size_t>(size - kRelayMemberDataOffset)));
    });
    std::vector<double> times;
    const std::string ping(kPingBytes, 'p');
    for (int i = 0; i < pings; ++i) {
      const long long before = g_pongs.load();
      const auto t0 = Clock::now();
      PLMTRUDProxy_SendUDPPacketByID(4, "bench-b", ping.data(), kPingBytes);
      if (!WaitPong(before + 1)) break;
      times.push_back(Micros(g_pongAt - t0));
    }
    peer_.SetSink(nullptr);
    PLMTRUDProxy_SetCallback(4, nullptr);
    return times;
  }

 private:
  relayserver::RelayServer server_;
  RelayPeer peer_;
  bool ready_ = false;
};

UDTSOCKET UdtListen(sockaddr_in& sa) {
  UDTSOCKET listener = UDT::socket(AF_INET, SOCK_STREAM, 0);
  UDT::setsockopt(listener, 0, UDT_MSS, &kMss, sizeof kMss);
  sa = sockaddr_in{};
  sa.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
  UDT::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  UDT::listen(listener, 2);
  int len = sizeof sa;
  UDT::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
  return listener;
}

UDTSOCKET UdtConnect(const sockaddr_in& sa) {
  UDTSOCKET s = UDT::socket(AF_INET, SOCK_STREAM, 0);
  UDT::setsockopt(s, 0, UDT_MSS, &kMss, sizeof kMss);
  UDT::connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  return s;
}

bool UdtSendAll(UDTSOCKET s, const char* data, int size) {
  int off = 0;
  while (off < size) {
    const int n = UDT::send(s, data + off, size - off, 0);
    if (n == UDT::ERROR) return false;
    off += n;
  }
  return true;
}

bool UdtRecvAll(UDTSOCKET s, char* data, int size) {
  int got = 0;
  while (got < size) {
    const int n = UDT::recv(s, data + got, size - got, 0);
    if (n == UDT::ERROR) return false;
    got += n;
  }
  return true;
}

// Plain UDT from a sender to a receiver, directly or through a hop that copies
// the bytes from one connection to the other: the relay's path without the
// library, the packet format or the server's routing.
class RawUdtPath {
 public:
  explicit RawUdtPath(bool throughHop) {
    UDT::startup();
    sockaddr_in sa{};
    listener_ = UdtListen(sa);
    if (!throughHop) {
      std::thread acceptor([&] { receiver_ = UDT::accept(listener_, nullptr, nullptr); });
      sender_ = UdtConnect(sa);
      acceptor.join();
      return;
    }
    UDTSOCKET in = UDT::INVALID_SOCK, out = UDT::INVALID_SOCK;
    std::thread acceptor([&] {
      in = UDT::accept(listener_, nullptr, nullptr);
      out = UDT::accept(listener_, nullptr, nullptr);
    });
    sender_ = UdtConnect(sa);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // accepted in connect order
    receiver_ = UdtConnect(sa);
    acceptor.join();
    hopSockets_ = {in, out};
    auto copy = [](UDTSOCKET from, UDTSOCKET to) {
      std::vector<char> buffer(kRelayMaxPayload);
      for (;;) {
        const int n = UDT::recv(from, buffer.data(), static_cast<int>(buffer.size()), 0);
        if (n == UDT::ERROR || !UdtSendAll(to, buffer.data(), n)) return;
      }
    };
    hop_.emplace_back(copy, in, out);
    hop_.emplace_back(copy, out, in);
  }
  ~RawUdtPath() {
    UDT::close(sender_);
    UDT::close(receiver_);
    for (UDTSOCKET s : hopSockets_) UDT::close(s);
    for (std::thread& t : hop_) t.join();
    UDT::close(listener_);
    UDT::cleanup();
  }

  double Throughput(int megabytes) {
    const long long total = TotalBytes(megabytes);
    const int packet = kRelayHeaderSize + kChunk;  // the same bytes on the wire as a relay packet
    std::thread sink([&] {
      std::vector<char> buffer(kRelayMaxPayload);
      long long got = 0;
      const long long expected = total / kChunk * packet;
      while (got < expected) {
        const int n = UDT::recv(receiver_, buffer.data(), static_cast<int>(buffer.size()), 0);
        if (n == UDT::ERROR) return;
        got += n;
      }
    });
    const std::vector<char> data(static_cast<size_t>(packet), 'v');
    const auto start = Clock::now();
    for (long long sent = 0; sent < total; sent += kChunk) UdtSendAll(sender_, data.data(), packet);
    sink.join();
    return MegabytesPerSecond(total, start);
  }

  std::vector<double> PingPong(int pings) {
    const int pingSize = kRelayHeaderSize + kPingBytes;
    std::thread echo([&] {
      std::vector<char> buffer(static_cast<size_t>(pingSize));
      for (int i = 0; i < pings; ++i)
        if (!UdtRecvAll(receiver_, buffer.data(), pingSize) || !UdtSendAll(receiver_, buffer.data(), pingSize)) return;
    });
    std::vector<double> times;
    std::vector<char> ping(static_cast<size_t>(pingSize), 'p');
    for (int i = 0; i < pings; ++i) {
      const auto t0 = Clock::now();
      if (!UdtSendAll(sender_, ping.data(), pingSize) || !UdtRecvAll(sender_, ping.data(), pingSize)) break;
      times.push_back(Micros(Clock::now() - t0));
    }
    echo.join();
    return times;
  }

 private:
  UDTSOCKET listener_ = UDT::INVALID_SOCK;
  UDTSOCKET sender_ = UDT::INVALID_SOCK;
  UDTSOCKET receiver_ = UDT::INVALID_SOCK;
  std::vector<UDTSOCKET> hopSockets_;
  std::vector<std::thread> hop_;
};

}  // namespace

int main(int argc, char** argv) {
  const int roundTrips = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int megabytes = argc > 2 ? std::atoi(argv[2]) : 200;
  const int pings = argc > 3 ? std::atoi(argv[3]) : 2000;

  confserver::ConfServer server;
  const int port = server.Start();
  server.SetReply(kCommand, 2, std::string(200, 'r'));
  const int fd = RawConnect(port);
  if (fd < 0 || BRXServer_ConnectToServer("127.0.0.1", port) != 1) return 1;
  // Batches alternate so that both sides meet the same load on the machine.
  std::vector<double> rawTimes, brxTimes;
  const int batches = 10;
  for (int b = 0; b < batches; ++b) {
    RawRoundTrips(fd, roundTrips / batches, rawTimes);
    BrxRoundTrips(roundTrips / batches, brxTimes);
  }
  close(fd);
  BRXServer_DisconnectFromServer();
  server.Stop();
  const double raw = Median(rawTimes);
  const double brx = Median(brxTimes);
  std::printf("request round trip p50: BRXServer %.1f us, raw TCP %.1f us, ratio %.2f (target <= 2)\n", brx, raw,
              Ratio(brx, raw));

  {
    RawUdtPath direct(false);
    RawUdtPath hop(true);
    LibraryPath relay;
    if (!relay.ready()) return 1;
    const double directRate = direct.Throughput(megabytes);
    const double hopRate = hop.Throughput(megabytes);
    const double relayRate = relay.Throughput(megabytes);
    std::printf("relay throughput: PLMTRUDPorxy+relayserver %.1f MB/s; raw UDT %.1f MB/s, ratio %.2f (target >= 0.9); "
                "raw UDT through a copying hop %.1f MB/s, ratio %.2f\n",
                relayRate, directRate, Ratio(relayRate, directRate), hopRate, Ratio(relayRate, hopRate));
  }

  // Round trips over the same topology (client, relay, peer and back), in
  // rounds that alternate so that both paths meet the same load. Each round
  // opens its links afresh: UDT paces a link by the rate at which its packets
  // arrived, so a link's figure depends on its history: every link carries
  // the same warm-up stream before its round trips.
  constexpr int kRounds = 5;
  constexpr int kWarmUpMegabytes = 5;
  std::vector<double> relayMedians, hopMedians, directMedians;
  for (int round = 0; round < kRounds; ++round) {
    auto relayRound = [&] {
      LibraryPath relay;
      relay.Throughput(kWarmUpMegabytes);
      relayMedians.push_back(relay.ready() ? Median(relay.PingPong(pings)) : 0);
    };
    auto rawRound = [&](bool throughHop, std::vector<double>& medians) {
      RawUdtPath raw(throughHop);
      raw.Throughput(kWarmUpMegabytes);
      medians.push_back(Median(raw.PingPong(pings)));
    };
    auto hopRound = [&] { rawRound(true, hopMedians); };
    if (round % 2 == 0) {
      relayRound();
      hopRound();
    } else {
      hopRound();
      relayRound();
    }
    rawRound(false, directMedians);
    std::printf("  round %d ping-pong p50: PLMTRUDPorxy+relayserver %.1f us, raw UDT through a copying hop %.1f us, "
                "raw UDT %.1f us\n",
                round + 1, relayMedians.back(), hopMedians.back(), directMedians.back());
  }
  const double relayPing = Median(relayMedians);
  const double hopPing = Median(hopMedians);
  std::printf("relay ping-pong p50 (median of %d rounds): PLMTRUDPorxy+relayserver %.1f us; raw UDT through a "
              "copying hop %.1f us, ratio %.2f (target <= 1.2); raw UDT without the hop %.1f us\n",
              kRounds, relayPing, hopPing, Ratio(relayPing, hopPing), Median(directMedians));
  return 0;
}
