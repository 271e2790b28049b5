// The launch-signal listener (see LaunchSignal.h).
#include "LaunchSignal.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "plat/clock.h"
#include "plat/kernel.h"

namespace plmtrun {

CLaunchSignalSocket::~CLaunchSignalSocket() { Stop(); }

bool CLaunchSignalSocket::Start(std::function<void()> onEnd, int port, DWORD limitMs) {
  if (socket_ >= 0) return false;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int size = 65000;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(port));
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    close(fd);
    return false;
  }
  socket_ = fd;
  onEnd_ = std::move(onEnd);
  limitMs_ = limitMs;
  endReason_ = 0;
  started_ = plat::GetClock().NowMs();  // the limit counts from the start, not from the thread's first pass
  if (pipe2(stop_, O_CLOEXEC) != 0) {
    close(fd);
    socket_ = -1;
    return false;
  }
  thread_ = std::thread([this] { Receive(); });
  return true;
}

int CLaunchSignalSocket::Port() const {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (socket_ < 0 || getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return ntohs(local.sin_port);
}

void CLaunchSignalSocket::End(int reason) {
  int waiting = 0;
  if (endReason_.compare_exchange_strong(waiting, reason) && onEnd_) onEnd_();
}

void CLaunchSignalSocket::Receive() {
  std::vector<unsigned char> buffer(38400);
  for (;;) {
    if (plat::GetClock().NowMs() - started_ >= limitMs_) {
      End(2);
      return;
    }
    // The stop signal and a datagram are waited for together; the short
    // wait lets the time limit follow the platform clock.
    pollfd entries[2] = {{stop_[0], POLLIN, 0}, {socket_, POLLIN, 0}};
    if (endReason_ != 0) entries[1].fd = -1;  // after a reset: idle until stopped or out of time
    const int ready = poll(entries, 2, 100);
    if (ready > 0 && entries[0].revents) return;
    if (ready <= 0 || !entries[1].revents) continue;
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const ssize_t n = recvfrom(socket_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (n < 0) {
      if (errno == ECONNRESET) End(3);
      continue;
    }
    // Only this machine's programs may end the wait.
    const bool loopback = sender.sin_family == AF_INET && (ntohl(sender.sin_addr.s_addr) >> 24) == 127;
    if (loopback && n > 0 && buffer[0] == 1) {
      End(1);
      return;
    }
  }
}

void CLaunchSignalSocket::Stop() {
  if (thread_.joinable()) {
    const char stop = 1;
    [[maybe_unused]] const ssize_t n = write(stop_[1], &stop, 1);
    thread_.join();
  }
  for (int& end : stop_) {
    if (end >= 0) close(end);
    end = -1;
  }
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
}

}  // namespace plmtrun
