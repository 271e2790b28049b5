#include "confserver/ConfServer.h"

#include "SocketIo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace confserver {

struct ConfServer::Client {
  int id = 0;
  int fd = -1;
  std::mutex sendMutex;

  bool SendAll(const void* data, size_t size) {
    std::lock_guard<std::mutex> lock(sendMutex);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
};

namespace {

std::string Frame(std::uint16_t command, std::uint16_t status, std::string_view body) {
  ServerPacketHeader header{command, status, 0, static_cast<std::uint16_t>(body.size())};
  std::string out(reinterpret_cast<const char*>(&header), sizeof header);
  out.append(body);
  return out;
}

}  // namespace

ConfServer::ConfServer() = default;
ConfServer::~ConfServer() { Stop(); }

int ConfServer::Start(int port, const std::string& address) {
  startError_.clear();
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
    startError_ = "not an IPv4 address";
    return 0;
  }
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) {
    startError_ = std::strerror(errno);
    return 0;
  }
  const int on = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(listenFd_, SOMAXCONN) != 0) {
    startError_ = std::strerror(errno);
    ::close(listenFd_);
    listenFd_ = -1;
    return 0;
  }
  socklen_t len = sizeof sa;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  wakeFd_ = eventfd(0, EFD_CLOEXEC);
  stopping_ = false;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return port_;
}

void ConfServer::Stop() {
  if (listenFd_ < 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (auto& [id, client] : clients_) shutdown(client->fd, SHUT_RDWR);
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
  if (acceptThread_.joinable()) acceptThread_.join();
  clientThreads_.JoinAll();
  ::close(listenFd_);
  ::close(wakeFd_);
  listenFd_ = wakeFd_ = -1;
}

void ConfServer::SetClientLimit(std::size_t maxClients, RefusalHandler onRefused) {
  std::lock_guard<std::mutex> lock(mutex_);
  maxClients_ = maxClients;
  onRefused_ = std::move(onRefused);
}

void ConfServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    sockaddr_in peer{};
    socklen_t peerLen = sizeof peer;
    const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &peerLen, SOCK_CLOEXEC);
    if (fd < 0) continue;
    RefusalHandler refused;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) {
        ::close(fd);
        return;
      }
      if (maxClients_ == 0 || clients_.size() < maxClients_) {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto client = std::make_shared<Client>();
        client->fd = fd;
        client->id = nextClientId_++;
        clients_[client->id] = client;
        clientThreads_.Start(client->id, [this, client] { ClientLoop(client); });
        changed_.notify_all();
        continue;
      }
      refused = onRefused_;
    }
    ::close(fd);
    if (refused) {
      char text[INET_ADDRSTRLEN] = "?";
      inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
      refused(std::string(text) + ":" + std::to_string(ntohs(peer.sin_port)));
    }
  }
}

void ConfServer::ClientLoop(std::shared_ptr<Client> client) {
  for (;;) {
    Request request;
    request.client = client->id;
    if (!RecvAll(client->fd, &request.header, sizeof request.header)) break;
    if (request.header.length > kServerPacketMaxBody) break;  // broken framing: drop the client
    request.body.resize(request.header.length);
    if (!RecvAll(client->fd, request.body.data(), request.body.size())) break;
    Record(request);
    if (request.header.command == kServerCommandAlive) continue;
    if (std::optional<Reply> reply = Answer(request)) {
      if (reply->body.size() > static_cast<size_t>(kServerPacketMaxBody)) reply->body.resize(kServerPacketMaxBody);
      const std::string bytes = Frame(request.header.command, reply->status, reply->body);
      if (!client->SendAll(bytes.data(), bytes.size())) break;
    }
  }
  std::function<void(int)> onClosed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    onClosed = closeHandler_;
  }
  if (onClosed) onClosed(client->id);
  std::lock_guard<std::mutex> lock(mutex_);
  clients_.erase(client->id);
  ::close(client->fd);
  changed_.notify_all();
}

void ConfServer::Record(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(request);
  requestBytes_ += request.body.size();
  while (requests_.size() > kRequestLogMaxCount || requestBytes_ > kRequestLogMaxBytes) {
    requestBytes_ -= requests_.front().body.size();
    requests_.pop_front();
  }
  changed_.notify_all();
}

std::optional<Reply> ConfServer::Answer(const Request& request) {
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = handlers_.find(request.header.command);
    if (it != handlers_.end()) handler = it->second;
    else if (defaultHandler_) handler = defaultHandler_;
    else return Reply{};
  }
  return handler(request);
}

void ConfServer::SetReply(std::uint16_t command, std::uint16_t status, std::string body) {
  SetHandler(command, [status, body](const Request&) { return std::optional<Reply>(Reply{status, body}); });
}

void ConfServer::SetHandler(std::uint16_t command, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[command] = std::move(handler);
}

void ConfServer::SetCloseHandler(std::function<void(int client)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  closeHandler_ = std::move(handler);
}

void ConfServer::SetDefaultHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  defaultHandler_ = std::move(handler);
}

void ConfServer::SetSilent(std::uint16_t command) {
  SetHandler(command, [](const Request&) { return std::optional<Reply>(); });
}

void ConfServer::ClearScripts() {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_.clear();
}

std::shared_ptr<ConfServer::Client> ConfServer::FindClient(int id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = clients_.find(id);
  return it == clients_.end() ? nullptr : it->second;
}

bool ConfServer::Push(int client, std::uint16_t command, std::uint16_t status, std::string_view body) {
  if (body.size() > static_cast<size_t>(kServerPacketMaxBody)) return false;
  return SendRaw(client, Frame(command, status, body));
}

bool ConfServer::SendRaw(int client, std::string_view bytes) {
  std::shared_ptr<Client> c = FindClient(client);
  return c && c->SendAll(bytes.data(), bytes.size());
}

void ConfServer::DropClient(int client) {
  if (std::shared_ptr<Client> c = FindClient(client)) shutdown(c->fd, SHUT_RDWR);
}

std::vector<int> ConfServer::Clients() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int> ids;
  for (const auto& [id, client] : clients_) ids.push_back(id);
  return ids;
}

bool ConfServer::WaitForClients(std::size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return clients_.size() >= count; });
}

std::vector<Request> ConfServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {requests_.begin(), requests_.end()};
}

std::vector<Request> ConfServer::RequestsFor(std::uint16_t command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Request> out;
  for (const Request& r : requests_)
    if (r.header.command == command) out.push_back(r);
  return out;
}

bool ConfServer::WaitForRequests(std::uint16_t command, std::size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    std::size_t n = 0;
    for (const Request& r : requests_) n += r.header.command == command;
    return n >= count;
  });
}

void ConfServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
  requestBytes_ = 0;
}

}  // namespace confserver
