/*
 * Keeps one TCP link to the server and sorts what arrives on it. Connect opens the socket and
 * StartReader starts the thread that cuts the stream into packets; Dispatch hands them to the push
 * callback, the document callback or the reply slot that SendPacket registers, and drops what
 * nobody waits for. An optional second thread sends alive packets on the same socket, with
 * sendLock_ keeping packets whole. Either thread can find the link broken; OnSocketError then
 * wakes the waiting request and reports once. Stop must come before Close, because the threads use
 * the descriptor.
 */
#include "ServerConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "ServerPacketStream.h"
#include "plat/clock.h"
#include "plat/win.h"

namespace brx {
namespace {

// Commands that Dispatch gives to the push callback; they are never taken as the reply to a
// waiting request. The two tables share no command.
constexpr std::uint16_t kPushCommands[] = {3,   7,   30,  31,  32,  33,  55,  56,  61,  65,  66,  67,  69,  73,
                                           77,  82,  83,  85,  89,  102, 109, 111, 116, 128, 167, 233, 242, 246,
                                           254, 303, 304, 323, 324, 325, 411, 433, 461, 470, 527, 531, 553, 582,
                                           671, 704, 718, 719, 721, 752, 772, 774, 776, 780, 782, 798};
constexpr std::uint16_t kDocumentCommands[] = {158, 159, 160, 161, 208};

constexpr int kKeepAliveIdleSeconds = 5;
constexpr int kKeepAliveIntervalSeconds = 3;
constexpr int kSendWritableWaitMs = 30000;
constexpr DWORD kAlivePeriodMs = 10000;
// The link is given up when the count passes this, so on the seventh failure in a row; a
// successful send or a new StartAliveCheck sets the count back to 0.
constexpr int kAliveFailureLimit = 6;
// Timed-out requests whose late replies are still expected; older ones are forgotten.
constexpr std::size_t kAbandonedKept = 32;
constexpr auto kReplySpin = std::chrono::microseconds(50);

bool ResolveIPv4(const char* host, in_addr* out) {
  if (inet_pton(AF_INET, host, out) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return false;
  *out = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr;
  freeaddrinfo(list);
  return true;
}

// Lets the rest of the connect wait pass: a server that cannot be reached
// fails only when the whole wait is over, whatever the reason.
void WaitUntilDeadline(std::uint64_t deadline) {
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock<std::mutex> lock(mutex);
  plat::WaitUntilTime(never, lock, deadline, [] { return false; });
}

// Waits until a non-blocking connect that is in progress has completed, until
// `deadline` of clock time. A connect that fails (refused, unreachable) never
// makes the socket writable, so the caller learns of it only at the deadline.
bool WaitConnected(int fd, std::uint64_t deadline) {
  for (;;) {
    const std::uint64_t now = plat::GetClock().NowMs();
    if (now >= deadline) return false;
    // Under a manual clock poll in short slices so that moving the clock ends the wait.
    const int slice = plat::GetClock().IsManual() ? 5 : static_cast<int>(deadline - now);
    pollfd p{fd, POLLOUT, 0};
    const int n = poll(&p, 1, slice);
    if (n < 0 && errno != EINTR) break;
    if (n > 0) {
      int error = 0;
      socklen_t len = sizeof error;
      // Waking up does not mean success: SO_ERROR holds the result of the connect, and a refusal
      // found here early still goes on to wait for the deadline below.
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
      if (error == 0 && (p.revents & POLLOUT)) return true;
      break;
    }
  }
  WaitUntilDeadline(deadline);
  return false;
}

}  // namespace

LinkSettings& Settings() {
  static LinkSettings settings;
  return settings;
}

bool IsPushCommand(std::uint16_t command) {
  return std::find(std::begin(kPushCommands), std::end(kPushCommands), command) != std::end(kPushCommands);
}
bool IsDocumentCommand(std::uint16_t command) {
  return std::find(std::begin(kDocumentCommands), std::end(kDocumentCommands), command) !=
         std::end(kDocumentCommands);
}

// Non-blocking, so that the draining loop in StartReader ends once the counter is empty. The
// descriptor serves all connections of this object.
CServerConnection::CServerConnection() { wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

CServerConnection::~CServerConnection() {
  Stop();
  Close();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool CServerConnection::Connect(const char* host, int port) {
  if (socket_.load() >= 0) {  // the caller normally disconnects first
    Stop();
    Close();
  }
  if (!host) return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int on = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 ||
      setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepAliveIdleSeconds, sizeof(int)) != 0 ||
      setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepAliveIntervalSeconds, sizeof(int)) != 0) {
    ::close(fd);
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  // The lookup runs before the deadline is set, so its time is not part of the connect wait, and a
  // failed lookup returns without that wait.
  if (!ResolveIPv4(host, &address.sin_addr)) {
    ::close(fd);
    return false;
  }
  int waitSeconds;
  {
    std::lock_guard<std::mutex> lock(Settings().mutex);
    // The setter accepts 3 and 4, but here anything under 5 counts as 10, and the 10 is stored: a
    // setting of 3 waits 10 s and reads 10 afterwards.
    if (Settings().connectWaitSeconds < 5 || Settings().connectWaitSeconds > 30) Settings().connectWaitSeconds = 10;
    waitSeconds = Settings().connectWaitSeconds;
  }
  // Non-blocking for the connect alone, so that poll can bound it; the socket goes back to
  // blocking once connected.
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::uint64_t deadline = plat::GetClock().NowMs() + static_cast<std::uint64_t>(waitSeconds) * 1000;
  const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  const bool inProgress = rc == 0 || errno == EINPROGRESS;
  if (!inProgress) WaitUntilDeadline(deadline);  // unreachable at once: still the whole wait
  if (!inProgress || !WaitConnected(fd, deadline)) {
    shutdown(fd, SHUT_WR);
    ::close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  const int noDelay = 1;  // requests are small and awaited one at a time
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  {
    std::lock_guard<std::mutex> lock(replyLock_);
    abandonedCommands_.clear();
  }
  brokenReported_ = false;
  socket_ = fd;
  linkOpen_ = true;
  return true;
}

// Needs a socket from Connect and no earlier reader still attached to reader_: assigning over a
// joinable std::thread ends the process.
bool CServerConnection::StartReader() {
  stop_ = false;
  {
    std::lock_guard<std::mutex> lock(replyLock_);
    linkEnded_ = false;
  }
  std::uint64_t drain;
  // Stop signals the eventfd even when no reader runs, and the reader does not consume the signal.
  // Without draining it, the new reader would quit at its first poll.
  while (read(wakeFd_, &drain, sizeof drain) > 0) {
  }
  reader_ = std::thread([this] { ReaderThread(); });
  return true;
}

void CServerConnection::WakeReader() {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

void CServerConnection::Stop() {
  stop_ = true;
  WakeReader();
  if (reader_.joinable()) {
    if (reader_.get_id() == std::this_thread::get_id())
      reader_.detach();  // a callback that disconnects: the reader ends on its own
    else
      reader_.join();
  }
  {
    // Set under the mutex that the alive thread holds while it tests the flag, so the notification
    // cannot fall between its test and its sleep.
    std::lock_guard<std::mutex> lock(aliveMutex_);
    aliveStop_ = true;
  }
  aliveCv_.notify_all();
  if (alive_.joinable()) {
    if (alive_.get_id() == std::this_thread::get_id())
      alive_.detach();
    else
      alive_.join();
  }
  aliveStarted_ = false;
  {
    std::lock_guard<std::mutex> lock(replyLock_);
    linkEnded_ = true;
  }
  replyCv_.notify_all();
}

int CServerConnection::Close() {
  // Taking sendLock_ waits for a Send in progress, so the descriptor is not closed, and its number
  // reused, in the middle of a packet.
  std::lock_guard<std::mutex> lock(sendLock_);
  linkOpen_ = false;
  const int fd = socket_.exchange(-1);
  return fd >= 0 ? ::close(fd) : 0;
}

void CServerConnection::OnSocketError(int error) {
  // Shut the link down; the descriptor itself is closed by the disconnect,
  // once no thread can still be using it.
  linkOpen_ = false;
  const int fd = socket_.load();
  if (fd >= 0) shutdown(fd, SHUT_RDWR);
  {
    std::lock_guard<std::mutex> lock(replyLock_);
    linkEnded_ = true;
  }
  replyCv_.notify_all();
  if (brokenReported_.exchange(true)) return;  // one report per connection
  WriteServerLog("Socket Error Code : %d", error);
  HWND owner;
  {
    std::lock_guard<std::mutex> lock(Settings().mutex);
    owner = Settings().owner;
  }
  if (owner) PostMessage(owner, WM_SERVER_DISCONNECTED, 0, 0);
}

bool CServerConnection::ReadExact(char* dst, int size) {
  int got = 0;
  while (got < size) {
    if (stop_) return false;
    const int fd = socket_.load();
    if (fd < 0) return false;
    // Bytes already here are taken at once; otherwise wait for the socket or the stop signal.
    const ssize_t ready = recv(fd, dst + got, static_cast<size_t>(size - got), MSG_DONTWAIT);
    if (ready > 0) {
      got += static_cast<int>(ready);
      continue;
    }
    if (ready == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      OnSocketError(ready == 0 ? 0 : errno);
      return false;
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int n = poll(fds, 2, -1);
    if (n < 0) {
      if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (stop_ || (fds[1].revents & POLLIN)) return false;
    if (!fds[0].revents) continue;
    const ssize_t r = recv(fd, dst + got, static_cast<size_t>(size - got), 0);
    if (r > 0) {
      got += static_cast<int>(r);
      continue;
    }
    if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // Closed by the server, reset, or dead (keep-alive time-out): retrying cannot help.
    OnSocketError(r == 0 ? 0 : errno);
    return false;
  }
  return true;
}

void CServerConnection::ReaderThread() {
  ServerPacketStream stream;
  std::vector<char> chunk(kServerPacketSize);
  for (;;) {
    // Asks for the rest of the header, then for the rest of the body, so one Feed completes at
    // most one packet and nothing beyond it is buffered.
    const int wanted = stream.Wanted();
    if (!ReadExact(chunk.data(), wanted)) break;
    if (!stream.Feed(chunk.data(), wanted, [this](const ServerPacket& packet) { Dispatch(packet); })) {
      OnSocketError(EMSGSIZE);  // cannot be framed: the rest of the stream is meaningless
      break;
    }
  }
}

// Runs on the reader thread, so a callback that waits for a reply through SendPacket would hold up
// the very thread that has to deliver it. The callback is copied and then called without
// callbackLock_, so it may set callbacks itself.
void CServerConnection::Dispatch(const ServerPacket& packet) {
  const std::uint16_t command = packet.header.command;
  const int size = kServerPacketHeaderSize + packet.header.length;
  if (IsPushCommand(command)) {
    ServerPushCallback callback;
    {
      std::lock_guard<std::mutex> lock(callbackLock_);
      callback = push_;
    }
    if (callback) callback(&packet, size);
    return;
  }
  if (IsDocumentCommand(command)) {
    ServerDocCallback callback;
    {
      std::lock_guard<std::mutex> lock(callbackLock_);
      callback = doc_;
    }
    if (callback) callback(&packet, size);
    return;
  }
  std::lock_guard<std::mutex> lock(replyLock_);
  auto abandoned = std::find(abandonedCommands_.begin(), abandonedCommands_.end(), command);
  const bool late = abandoned != abandonedCommands_.end();
  // A reply need not carry the command of the request; while one waits, a packet is refused only
  // when its command is known to be late and differs from the pending one. With 301 waiting and
  // 300 abandoned, a 300 is dropped and its entry erased, while a 301 or a 799 is delivered.
  if (pendingReply_ && !replyArrived_ && !(late && command != pendingCommand_)) {
    std::memcpy(pendingReply_, &packet, static_cast<size_t>(size));
    replyArrived_ = true;
    replyArrivedFlag_.store(true, std::memory_order_release);
    replyCv_.notify_all();
    return;
  }
  if (late) abandonedCommands_.erase(abandoned);  // the late reply came: dropped
}

bool CServerConnection::Send(const void* data, int size) {
  std::lock_guard<std::mutex> lock(sendLock_);
  const int fd = socket_.load();
  if (fd < 0 || !linkOpen_) return false;
  const char* bytes = static_cast<const char*>(data);
  int sent = 0;
  while (sent < size) {
    pollfd p{fd, POLLOUT, 0};
    const int n = poll(&p, 1, kSendWritableWaitMs);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !(p.revents & POLLOUT)) return false;
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE, which by
    // default ends the process.
    const ssize_t r = ::send(fd, bytes + sent, static_cast<size_t>(size - sent), MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    sent += static_cast<int>(r);
  }
  return true;
}

// Returns 1 when the packet was sent and, with `wait`, its reply stored; 0 covers bad arguments, a
// failed send, a time-out and a lost link alike. requestLock_ is held to the end, so a second
// caller's time-out starts to count only when its turn comes.
int CServerConnection::SendPacket(const ServerPacket* request, ServerPacket* reply, int wait, int timeoutMs) {
  if (!request || !linkOpen_) return 0;
  const int length = request->header.length;
  if (length > kServerPacketMaxBody) return 0;  // would read past the request buffer
  if (wait && !reply) return 0;
  std::lock_guard<std::mutex> request_lock(requestLock_);
  if (wait) {
    std::lock_guard<std::mutex> lock(replyLock_);
    // Registered before sending, since the reader may have the reply before Send returns.
    pendingReply_ = reply;
    pendingCommand_ = request->header.command;
    replyArrived_ = false;
    replyArrivedFlag_ = false;
  }
  if (!Send(request, kServerPacketHeaderSize + length)) {
    std::lock_guard<std::mutex> lock(replyLock_);
    pendingReply_ = nullptr;
    return 0;
  }
  if (!wait) return 1;
  // A reply on a fast link comes within microseconds: look for it briefly
  // before sleeping, which saves the waiting thread a wake-up.
  const auto spinEnd = std::chrono::steady_clock::now() + kReplySpin;
  while (!replyArrivedFlag_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < spinEnd) {
  }
  std::unique_lock<std::mutex> lock(replyLock_);
  plat::WaitWithTimeout(replyCv_, lock, static_cast<DWORD>(timeoutMs), [&] { return replyArrived_ || linkEnded_; });
  // From here on the reader cannot write to the caller's buffer, which may be gone after the
  // return.
  pendingReply_ = nullptr;
  if (replyArrived_) return 1;
  // On an ended link no late reply can follow, so the command is remembered only after a real
  // time-out; at 32 entries the oldest makes room.
  if (!linkEnded_) {
    if (abandonedCommands_.size() >= kAbandonedKept) abandonedCommands_.erase(abandonedCommands_.begin());
    abandonedCommands_.push_back(request->header.command);
  }
  return 0;
}

bool CServerConnection::SendAlive() {
  const ServerPacketHeader alive{kServerCommandAlive, kServerStatusRequest, 0, 0};
  if (Send(&alive, sizeof alive)) {
    aliveFailures_ = 0;
    return true;
  }
  const int error = errno;
  if (++aliveFailures_ > kAliveFailureLimit) OnSocketError(error);
  return false;
}

// A second call starts no second thread while one is started; it only sets the failure count back.
void CServerConnection::StartAliveCheck() {
  {
    std::lock_guard<std::mutex> lock(aliveMutex_);
    if (!aliveStarted_) {
      if (alive_.joinable()) alive_.join();
      aliveStop_ = false;
      aliveStarted_ = true;
      alive_ = std::thread([this] { AliveThread(); });
    }
  }
  aliveFailures_ = 0;
}

bool CServerConnection::AliveThreadRunningForTests() const { return aliveStarted_; }

void CServerConnection::AliveThread() {
  std::unique_lock<std::mutex> lock(aliveMutex_);
  for (;;) {
    const std::uint64_t due = plat::GetClock().NowMs() + kAlivePeriodMs;
    // Counted after the due time is fixed, so a test that sees the count move can advance the
    // clock by a whole period.
    ++aliveWaits_;
    const std::uint64_t now = plat::GetClock().NowMs();
    const DWORD wait = due > now ? static_cast<DWORD>(due - now) : 0;
    if (plat::WaitWithTimeout(aliveCv_, lock, wait, [&] { return aliveStop_; }) || stop_) break;
    // Released while sending, which can block for long, so that Stop and StartAliveCheck can take
    // the mutex meanwhile.
    lock.unlock();
    SendAlive();
    lock.lock();
  }
}

// Returns the callback just set, not the one it replaces.
ServerPushCallback CServerConnection::SetPushCallback(ServerPushCallback callback) {
  std::lock_guard<std::mutex> lock(callbackLock_);
  push_ = callback;
  return callback;
}

ServerDocCallback CServerConnection::SetDocCallback(ServerDocCallback callback) {
  std::lock_guard<std::mutex> lock(callbackLock_);
  doc_ = callback;
  return callback;
}

CServerConnection& Connection() {
  static CServerConnection connection;
  return connection;
}

}  // namespace brx
