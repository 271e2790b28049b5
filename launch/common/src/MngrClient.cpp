// The manager-server client: socket, packet object and its reader thread.
#include "launch/MngrClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "plat/clock.h"
#include "plat/kernel.h"

namespace launch {

namespace {

// Talks to the manager server over TCP, with one reader thread for each open packet. Open
// connects, creates the reply event and the stop pipe, and then starts ReadLoop. Request registers
// the caller's buffer, sends and waits, while the reader copies the reply into that buffer and
// sets the event. Close wakes the reader through the pipe and joins it before the socket goes. The
// protocol number here is shared by the whole process, but a packet keeps the form it had when
// constructed.
std::atomic<int> g_protocol{0};

// Polls `fd` for `events` until it is ready or `waitMs` of platform-clock
// time passed. 1 ready, 0 not ready in time, -1 the wait itself failed.
int WaitSocket(int fd, short events, DWORD waitMs) {
  plat::Clock& clock = plat::GetClock();
  const std::uint64_t deadline = clock.NowMs() + waitMs;
  for (;;) {
    pollfd entry{fd, events, 0};
    // Short slices let the platform clock be read again about every 10 ms, so that clock decides
    // the timeout. Even a wait of 0 polls once.
    const int ready = poll(&entry, 1, 10);
    if (ready > 0) return 1;
    if (ready < 0 && errno != EINTR) return -1;
    if (plat::GetClock().NowMs() >= deadline) return 0;
  }
}

bool ResolveIPv4(const std::string& address, in_addr* out) {
  // A dotted address needs no name lookup; for a name, the first IPv4 result is taken.
  if (inet_pton(AF_INET, address.c_str(), out) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  *out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

}  // namespace

void SetManagerProtocol(int protocol) { g_protocol = protocol; }
int GetManagerProtocol() { return g_protocol; }
ManagerForm CurrentManagerForm() { return g_protocol == 1 ? ManagerForm::Long : ManagerForm::Short; }

CMngrSocket::~CMngrSocket() { CMngrSocket::Close(); }

bool CMngrSocket::Startup() {
  started_ = true;
  return true;
}

bool CMngrSocket::Connect(const std::string& address, int port) {
  if (port <= 0 || port > 0xFFFF) return false;
  in_addr host{};
  if (!ResolveIPv4(address, &host)) return false;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<std::uint16_t>(port));
  target.sin_addr = host;
  const int flags = fcntl(fd, F_GETFL);
  // Non-blocking mode makes connect return at once, so the wait is bounded by connectWaitMs_. The
  // old flags come back after success, because later sends and reads use a blocking socket.
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
  if (!connected && errno == EINPROGRESS && WaitSocket(fd, POLLOUT, connectWaitMs_) == 1) {
    // A failed connect also makes the socket writable; only SO_ERROR tells the two apart.
    int error = 0;
    socklen_t length = sizeof error;
    connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  if (!connected) {
    shutdown(fd, SHUT_WR);
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, flags);
  // The former socket is dropped only now, so a failed Connect leaves it in place.
  Close();
  socket_ = fd;
  return true;
}

void CMngrSocket::Close() {
  // The exchange hands the descriptor to one caller only, so repeated calls don't close a number
  // that was reused meanwhile.
  const int fd = socket_.exchange(-1);
  if (fd >= 0) close(fd);
}

CMngrPacket::CMngrPacket(DWORD connectWaitMs) : CMngrSocket(connectWaitMs), form_(CurrentManagerForm()) {}

CMngrPacket::~CMngrPacket() { Shutdown(); }

bool CMngrPacket::Open(const std::string& address, int port) {
  if (reader_.joinable() || !Connect(address, port)) return false;
  // Manual reset: the event stays set after a reply until the next Request resets it.
  replyReady_ = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (!replyReady_ || pipe2(stopPipe_, O_CLOEXEC) != 0) {
    Shutdown();
    return false;
  }
  // Started last, since ReadLoop uses the socket, the pipe and the event without checking them.
  reader_ = std::thread([this] { ReadLoop(); });
  return true;
}

// There is one reply slot, so requests on a packet must not overlap. `reply` needs
// BufferSize(form) bytes, and with `wait` false it must stay valid until a reply is copied or the
// packet is closed.
bool CMngrPacket::Request(const std::string& request, char* reply, bool wait, DWORD timeoutMs) {
  const int fd = socket_;
  if (fd < 0 || !replyReady_) return false;
  {
    std::lock_guard<std::mutex> hold(replyLock_);
    // Registered before sending, so even an immediate reply finds its buffer.
    replyBuffer_ = reply;
    ResetEvent(replyReady_);
  }
  const int writable = WaitSocket(fd, POLLOUT, 3000);
  if (writable < 0) return false;
  if (writable == 1) {
    std::size_t sent = 0;
    while (sent < request.size()) {
      // One send may take only part of the request. MSG_NOSIGNAL turns a closed peer into an error
      // instead of a SIGPIPE that could end the process.
      const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        std::lock_guard<std::mutex> hold(replyLock_);
        replyBuffer_ = nullptr;
        return false;
      }
      sent += static_cast<std::size_t>(n);
    }
  }
  if (!wait) return writable == 1;
  const bool answered = WaitForSingleObject(replyReady_, timeoutMs) == WAIT_OBJECT_0;
  // Taking the lock also waits out a copy the reader has under way, so the caller may free the
  // buffer after the return.
  std::lock_guard<std::mutex> hold(replyLock_);
  // Whatever arrives from now on is not this request's reply.
  replyBuffer_ = nullptr;
  return answered && writable == 1;
}

void CMngrPacket::ReadLoop() {
  ManagerStream stream(form_);
  char chunk[16384];
  const int fd = socket_;
  for (;;) {
    pollfd entries[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    const int ready = poll(entries, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the data, so a stop request wins even while replies keep arriving.
    if (entries[1].revents) return;
    if (!entries[0].revents) continue;
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n == 0) return;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    const bool whole = stream.Feed(chunk, static_cast<std::size_t>(n), [&](const ManagerMessage&, std::string_view raw) {
      std::lock_guard<std::mutex> hold(replyLock_);
      if (!replyBuffer_) return;
      std::memset(replyBuffer_, 0, BufferSize(form_));
      std::memcpy(replyBuffer_, raw.data(), raw.size());
      // The slot is emptied with the first message; a second one in the same chunk finds no buffer
      // and is dropped.
      replyBuffer_ = nullptr;
      SetEvent(replyReady_);
    });
    // A header announcing more than the body area ends the connection.
    if (!whole) {
      // Only shut down here: the descriptor still belongs to socket_, and Close releases it.
      shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

void CMngrPacket::Close() {
  if (reader_.joinable()) {
    const char stop = 1;
    [[maybe_unused]] const ssize_t n = write(stopPipe_[1], &stop, 1);
    // The join comes before the socket is closed, or the reader could poll a descriptor that is
    // gone or reused.
    reader_.join();
  }
  CMngrSocket::Close();
}

void CMngrPacket::Shutdown() {
  // The reader polls the pipe and sets the event, so both may go only after it has been joined.
  Close();
  for (int& end : stopPipe_) {
    if (end >= 0) close(end);
    end = -1;
  }
  if (replyReady_) CloseHandle(replyReady_);
  replyReady_ = nullptr;
}

}  // namespace launch
