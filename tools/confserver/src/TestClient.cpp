/*
 * Runs one client connection with a background reader thread and lets callers wait for what
 * arrives. Connect opens the socket and starts ReadLoop, which puts a packet either in the single
 * reply slot or in the push queue and signals changed_. Request and WaitForPush sleep on that
 * signal until their packet, the timeout or the end of the link. The slot, the queue and closed_
 * are shared under mutex_.
 */
#include "confserver/TestClient.h"

#include "SocketIo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace confserver {


TestClient::~TestClient() { Close(); }

bool TestClient::Connect(int port, const std::string& host) {
  Close();
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  const int on = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (inet_pton(AF_INET, host.c_str(), &sa.sin_addr) != 1 ||
      ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  {
    // Cleared before the reader starts: a leftover true from an earlier link would end the waits
    // at once.
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = false;
  }
  reader_ = std::thread([this] { ReadLoop(); });
  return true;
}

void TestClient::Close() {
  if (fd_ < 0) return;
  // The shutdown wakes a reader blocked in recv. The join comes before close, so the thread cannot
  // read from a descriptor number the system has already reused.
  shutdown(fd_, SHUT_RDWR);
  if (reader_.joinable()) reader_.join();
  ::close(fd_);
  fd_ = -1;
}

void TestClient::ReadLoop() {
  for (;;) {
    ServerPacketHeader header{};
    if (!RecvAll(fd_, &header, sizeof header) || header.length > kServerPacketMaxBody) break;
    Packet packet{header.command, header.status, std::string(header.length, '\0')};
    if (!RecvAll(fd_, packet.body.data(), packet.body.size())) break;
    std::lock_guard<std::mutex> lock(mutex_);
    // The first packet with the awaited command fills the slot; a second one with the same command
    // is queued as a push.
    if (awaited_ && *awaited_ == packet.command && !reply_)
      reply_ = std::move(packet);
    else
      pushes_.push_back(std::move(packet));
    changed_.notify_all();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

bool TestClient::Send(std::uint16_t command, std::string_view body) {
  if (fd_ < 0 || body.size() > static_cast<size_t>(kServerPacketMaxBody)) return false;
  const ServerPacketHeader header{command, kServerStatusRequest, 0, static_cast<std::uint16_t>(body.size())};
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.append(body);
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

std::optional<Packet> TestClient::Request(std::uint16_t command, std::string_view body, int timeoutMs) {
  // Held for the whole call, since there is one slot for an awaited reply.
  std::lock_guard<std::mutex> one(requestMutex_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before sending, or a quick reply would land among the pushes.
    awaited_ = command;
    reply_.reset();
  }
  std::optional<Packet> result;
  if (Send(command, body)) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return reply_.has_value() || closed_; });
    result = std::move(reply_);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  awaited_.reset();
  reply_.reset();
  return result;
}

std::optional<Packet> TestClient::WaitForPush(std::uint16_t command, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::optional<Packet> found;
  // The queue is searched before closed_ is looked at, so a push that came before the link ended
  // is still found. With 55 and 56 queued, waiting for 56 takes it and leaves 55.
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    for (auto it = pushes_.begin(); it != pushes_.end(); ++it) {
      if (it->command != command) continue;
      found = std::move(*it);
      pushes_.erase(it);
      return true;
    }
    return closed_;
  });
  return found;
}

std::vector<Packet> TestClient::Pushes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {pushes_.begin(), pushes_.end()};
}

}  // namespace confserver
