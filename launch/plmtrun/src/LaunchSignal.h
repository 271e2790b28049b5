// CLaunchSignalSocket: waits for the main client's launch signal on a UDP
// port of the loopback address. A datagram from a loopback sender whose first
// byte is 1, a connection reset or the time limit ends the wait (the `onEnd`
// call, once). Other datagrams, and datagrams from other addresses, are ignored.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "plat/types.h"

namespace plmtrun {

constexpr int kLaunchSignalPort = 8152;
constexpr DWORD kLaunchSignalLimitMs = 10000;

class CLaunchSignalSocket {
 public:
  CLaunchSignalSocket() = default;
  ~CLaunchSignalSocket();
  CLaunchSignalSocket(const CLaunchSignalSocket&) = delete;
  CLaunchSignalSocket& operator=(const CLaunchSignalSocket&) = delete;

  // Binds 127.0.0.1:`port` and starts the receive thread; false when the
  // socket cannot be made or bound. The limit runs on the platform clock.
  bool Start(std::function<void()> onEnd, int port = kLaunchSignalPort, DWORD limitMs = kLaunchSignalLimitMs);
  void Stop();
  // The bound port (a test may ask for port 0: any free one).
  int Port() const;
  // Why the wait ended: 0 still waiting, 1 signal, 2 time limit, 3 reset.
  int EndReason() const { return endReason_; }

 private:
  void Receive();
  void End(int reason);

  int socket_ = -1;
  int stop_[2] = {-1, -1};  // the stop signal: a byte written to the pipe
  std::thread thread_;
  std::function<void()> onEnd_;
  DWORD limitMs_ = kLaunchSignalLimitMs;
  std::uint64_t started_ = 0;
  std::atomic<int> endReason_{0};
};

}  // namespace plmtrun
