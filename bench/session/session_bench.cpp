// Figures of the push road, each beside the bare platform step it stands on,
// in one run:
//  (a) latency of a packet from a worker thread's ServerPacketCallback to the
//      dispatcher on the window thread (64-byte and 38,400-byte bodies),
//      against the same worker posting to a window of that thread;
//  (b) 10,000 queued packets drained through the pump, against cross-thread
//      SendMessage round trips per second;
//  (c) the whole road from a test-server push through BRXServer's reader,
//      against a raw loopback TCP send whose reader thread posts to the window.
// Usage: session_bench [samples]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BRXServer.h"
#include "FieldList.h"
#include "GlobalSettings.h"
#include "InterfaceManager.h"
#include "Log.h"
#include "ServerLink.h"
#include "SessionEngines.h"
#include "UserMessageChannel.h"
#include "confserver/ConfServer.h"
#include "confserver/Model.h"
#include "plat/afx.h"
#include "plat/win.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT kStamped = WM_USER + 50;
constexpr UINT kWork = WM_USER + 51;
constexpr std::uint16_t kBenchCommand = 3;  // handled as "nothing" by the dispatcher

std::int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

// Latencies (us) seen on the window thread.
std::vector<double> g_arrivals;
std::atomic<long> g_arrived{0};

void Arrived(std::int64_t stampNs) {
  g_arrivals.push_back(static_cast<double>(NowNs() - stampNs) / 1000.0);
  g_arrived.fetch_add(1, std::memory_order_release);
}

// The window of the references: a stamped post, and a work message answered.
class ReferenceWnd : public CWnd {
 public:
  ReferenceWnd() { CreateEx(0, AfxRegisterWndClass(0), "reference", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kStamped) {
      Arrived(static_cast<std::int64_t>(lParam));
      return 0;
    }
    if (message == kWork) return static_cast<LRESULT>(wParam + 1);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The packet the worker hands to the callback: the stamp in the body's first 8 bytes.
std::string StampedPacket(std::size_t bodyBytes) {
  std::string packet(kServerPacketHeaderSize + bodyBytes, 'p');
  ServerPacketHeader header{kBenchCommand, 1, 0, static_cast<std::uint16_t>(bodyBytes)};
  std::memcpy(packet.data(), &header, sizeof(header));
  return packet;
}

void Stamp(std::string& packet) {
  const std::int64_t now = NowNs();
  std::memcpy(packet.data() + kServerPacketHeaderSize, &now, sizeof(now));
}

// On a worker: waits for `count` arrivals, then lets the threads behind them
// go idle, so that every sample, road or reference alike, measures a packet
// meeting idle threads rather than one overtaking the tail of the last.
void AwaitIdle(long count) {
  while (g_arrived.load(std::memory_order_acquire) < count) std::this_thread::yield();
  const auto idleFrom = Clock::now() + std::chrono::microseconds(200);
  while (Clock::now() < idleFrom) std::this_thread::yield();
}

// Waits on the window thread (pumping) until `count` arrivals.
void PumpUntilArrived(long count) {
  plat::PumpUntil([&] { return g_arrived.load(std::memory_order_acquire) >= count; }, INFINITE);
}

// (a) one packet at a time: the worker sends the next once the last arrived.
std::vector<double> CallbackLatencies(int samples, std::size_t bodyBytes) {
  g_arrivals.clear();
  g_arrived = 0;
  std::thread worker([&] {
    std::string packet = StampedPacket(bodyBytes);
    for (int i = 0; i < samples; ++i) {
      AwaitIdle(i);
      Stamp(packet);
      InterfaceManager::ServerPacketCallback(reinterpret_cast<const ServerPacket*>(packet.data()),
                                             static_cast<int>(packet.size()));
    }
  });
  PumpUntilArrived(samples);
  worker.join();
  return g_arrivals;
}

std::vector<double> PostLatencies(int samples, HWND window) {
  g_arrivals.clear();
  g_arrived = 0;
  std::thread worker([&] {
    for (int i = 0; i < samples; ++i) {
      AwaitIdle(i);
      PostMessage(window, kStamped, 0, static_cast<LPARAM>(NowNs()));
    }
  });
  PumpUntilArrived(samples);
  worker.join();
  return g_arrivals;
}

// (b) packets per second drained from a full queue.
double DrainRate(InterfaceManager& manager, int packets) {
  std::string packet = StampedPacket(64);
  {
    // The window thread holds delivery while the worker fills the queue.
    InterfaceManager::DeliveryHold hold;
    std::thread worker([&] {
      for (int i = 0; i < packets; ++i)
        InterfaceManager::ServerPacketCallback(reinterpret_cast<const ServerPacket*>(packet.data()),
                                               static_cast<int>(packet.size()));
    });
    worker.join();
  }
  const long before = manager.DeliveredCount();
  const auto start = Clock::now();
  plat::PumpUntil([&] { return manager.DeliveredCount() - before >= packets; }, INFINITE);
  return packets / std::chrono::duration<double>(Clock::now() - start).count();
}

double SendRoundTripRate(HWND window, int count) {
  std::atomic<bool> done{false};
  double rate = 0;
  std::thread worker([&] {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) SendMessage(window, kWork, static_cast<WPARAM>(i), 0);
    rate = count / std::chrono::duration<double>(Clock::now() - start).count();
    done = true;
  });
  plat::PumpUntil([&] { return done.load(); }, INFINITE);
  worker.join();
  return rate;
}

// (c) a raw loopback TCP pair: the bench writes whole packets, a reader
// thread reads them and posts the stamp to the window.
class RawPath {
 public:
  explicit RawPath(HWND window) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    listen(listener, 1);
    writer_ = socket(AF_INET, SOCK_STREAM, 0);
    connect(writer_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    reader_ = accept(listener, nullptr, nullptr);
    close(listener);
    const int one = 1;
    setsockopt(writer_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    thread_ = std::thread([this, window] {
      std::vector<char> packet(kServerPacketSize);
      while (ReadExact(packet.data(), kServerPacketHeaderSize)) {
        ServerPacketHeader header;
        std::memcpy(&header, packet.data(), sizeof(header));
        if (!ReadExact(packet.data() + kServerPacketHeaderSize, header.length)) break;
        std::int64_t stamp = 0;
        std::memcpy(&stamp, packet.data() + kServerPacketHeaderSize, sizeof(stamp));
        PostMessage(window, kStamped, 0, static_cast<LPARAM>(stamp));
      }
    });
  }
  ~RawPath() {
    shutdown(writer_, SHUT_RDWR);
    close(writer_);
    thread_.join();
    close(reader_);
  }
  void Send(const std::string& packet) {
    std::size_t sent = 0;
    while (sent < packet.size()) {
      const ssize_t n = send(writer_, packet.data() + sent, packet.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

 private:
  bool ReadExact(char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = recv(reader_, out + got, size - got, 0);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }
  int writer_ = -1;
  int reader_ = -1;
  std::thread thread_;
};

// One sample after the other, each sent by `send` from a worker thread.
template <class Send>
std::vector<double> RoadLatencies(int samples, Send send) {
  g_arrivals.clear();
  g_arrived = 0;
  std::thread worker([&] {
    for (int i = 0; i < samples; ++i) {
      AwaitIdle(i);
      send();
    }
  });
  PumpUntilArrived(samples);
  worker.join();
  return g_arrivals;
}

void Report(const char* what, const std::vector<double>& road, const std::vector<double>& bare) {
  const double p50 = Percentile(road, 0.5), p99 = Percentile(road, 0.99);
  const double b50 = Percentile(bare, 0.5), b99 = Percentile(bare, 0.99);
  std::printf("%s: p50 %.1f us vs %.1f us (ratio %.2f), p99 %.1f us vs %.1f us (ratio %.2f)\n", what, p50, b50,
              Ratio(p50, b50), p99, b99, Ratio(p99, b99));
}

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::atoi(argv[1]) : 2000;
  // Logs go to a folder of this run.
  const std::filesystem::path home = std::filesystem::temp_directory_path() / ("session_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  setenv("XDG_DOCUMENTS_DIR", home.c_str(), 1);
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);

  // Only the server link of the session's libraries is started for the bench.
  class BenchEngines : public SessionEngines {
   public:
    void PLMTVideo_Init(HWND, int) override {}
    int PLMTGAudio_Init(HWND) override { return 0; }
    int PLMTRUDProxy_Init(HWND, const char*, int) override { return 0; }
    void PLMTRUDProxy_Release() override {}
  } engines;
  SetSessionEngines(&engines);

  std::vector<std::int64_t> unused;
  CUserMessageChannel::SetObserver([](const char* packet, int size) {
    if (size < kServerPacketHeaderSize + 8) return;
    std::int64_t stamp = 0;
    std::memcpy(&stamp, packet + kServerPacketHeaderSize, sizeof(stamp));
    Arrived(stamp);
  });

  CWnd startup;
  startup.CreateEx(0, AfxRegisterWndClass(0), "startup", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
  ReferenceWnd reference;
  auto manager = std::make_unique<InterfaceManager>();
  if (!manager->Create(&startup)) return 1;

  // The cost of one log line (two are written per packet).
  {
    const auto start = Clock::now();
    for (int i = 0; i < 10000; ++i) WriteLog("OnPacketReceived => Pkt Command : %d, Pkt Size : %d, Data Size : %d", 3, 64, 72);
    std::printf("one log line: %.2f us\n", std::chrono::duration<double, std::micro>(Clock::now() - start).count() / 10000);
  }

  // (a) callback to dispatcher against a bare post, alternating batches.
  std::vector<double> small, large, posts;
  for (int batch = 0; batch < 4; ++batch) {
    auto s = CallbackLatencies(samples / 4, 64);
    auto l = CallbackLatencies(samples / 4, kServerPacketMaxBody);
    auto p = PostLatencies(samples / 4, reference.GetSafeHwnd());
    small.insert(small.end(), s.begin(), s.end());
    large.insert(large.end(), l.begin(), l.end());
    posts.insert(posts.end(), p.begin(), p.end());
  }
  Report("(a) callback to dispatcher, 64-byte body", small, posts);
  Report("(a) callback to dispatcher, 38,400-byte body", large, posts);
  std::printf("    targets: p50 ratio <= 3, p99 ratio <= 6\n");

  // (b) drain against send round trips.
  const double drain = DrainRate(*manager, 10000);
  const double sends = SendRoundTripRate(reference.GetSafeHwnd(), 10000);
  std::printf("(b) 10,000 queued packets drained at %.0f packets/s; cross-thread SendMessage %.0f round trips/s; "
              "ratio %.2f (target >= 0.5)\n",
              drain, sends, Ratio(drain, sends));

  // (c) a test-server push through BRXServer's reader against raw TCP.
  confserver::ConfServer server;
  confserver::Model model;
  model.directory.openSignIn = true;
  model.Attach(server);
  const int port = server.Start();
  BRXServer_Init(manager->GetSafeHwnd(), home.c_str());
  BRXServer_SetCallbackFunc(&InterfaceManager::ServerPacketCallback);
  if (port <= 0 || BRXServer_ConnectToServer("127.0.0.1", port) != 1) return 1;
  TheServerLink().SetConnected(true);
  if (!TheServerLink().SendPasswordLoginRequest("bench", "pw", DigestAsked::No)) return 1;
  const std::vector<int> links = model.SignedInLinks(0);
  if (links.empty()) return 1;
  std::string body(64, 'b');
  RawPath raw(reference.GetSafeHwnd());
  std::string rawPacket = StampedPacket(64);
  std::vector<double> road, bare;
  for (int batch = 0; batch < 4; ++batch) {
    auto r = RoadLatencies(samples / 4, [&] {
      const std::int64_t now = NowNs();
      std::memcpy(body.data(), &now, sizeof(now));
      model.Push(links[0], kBenchCommand, body);
    });
    auto b = RoadLatencies(samples / 4, [&] {
      Stamp(rawPacket);
      raw.Send(rawPacket);
    });
    road.insert(road.end(), r.begin(), r.end());
    bare.insert(bare.end(), b.begin(), b.end());
  }
  Report("(c) test-server push to dispatcher through BRXServer", road, bare);
  std::printf("    target: p50 ratio <= 3\n");

  BRXServer_DisconnectFromServer();
  server.Stop();
  manager.reset();
  SetSessionEngines(nullptr);
  std::filesystem::remove_all(home);
  return 0;
}
