/*
 * Accepts links over the UDT library, hands the packets in each link's byte stream to a router,
 * and passes them on to other links by conference, member id or address. One thread accepts, each
 * link has a receiving thread, and one more returns freed memory to the system. A link's thread
 * picks the receivers under the server's mutex but collects the bytes in an outbox and sends them
 * after unlocking, so a slow receiver does not block the shared tables. Start must succeed before
 * links are served; Stop ends the threads in a fixed order.
 */
#include "relayserver/RelayServer.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "FieldList.h"
#include "RelayStream.h"

namespace relayserver {

// Held by the link table, the link's own thread and the outboxes of other links' threads, so it
// outlives its removal from the table while a send is pending. `peer` stays in network byte order
// because address routing compares it raw.
struct RelayServer::Connection {
  UDTSOCKET socket = UDT::INVALID_SOCK;
  sockaddr_in peer{};
  // Several link threads may forward to this link at once; holding the lock for a whole message
  // keeps their packets from mixing in the stream.
  std::mutex sendMutex;
  // Fields below are guarded by the server's mutex.
  MemberInfo info;
  // Set at logout or when the link's thread ends. Routing and member lists skip the link from then
  // on, even while it is still in the table.
  bool dropped = false;

  bool SendAll(const char* data, int size) {
    std::lock_guard<std::mutex> lock(sendMutex);
    int sent = 0;
    while (sent < size) {
      // The library may take only part of the data, so the rest is offered again until all of it
      // is accepted or the link fails.
      const int n = UDT::send(socket, data + sent, size - sent, 0);
      if (n == UDT::ERROR || n <= 0) return false;
      sent += n;
    }
    return true;
  }
};

namespace {

// Links the library holds for the accept loop: a burst of logins (or a slow
// accept thread) must not see connections refused while links wait their turn.
constexpr int kListenBacklog = 1024;

// The library's bind error loses the system's reason; a plain UDP socket bound
// to the same address finds it again (the library binds one the same way).
std::string BindFailureReason(const sockaddr_in& address) {
  // This text stays as the answer when the probe cannot be made or binds without trouble.
  std::string reason = UDT::getlasterror().getErrorMessage();
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe >= 0) {
    if (bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) reason = std::strerror(errno);
    ::close(probe);
  }
  return reason;
}

}  // namespace

RelayServer::RelayServer() {
  // The library gives each link buffers of 50 to 400 KB. Past a fixed threshold
  // the allocator maps such blocks on their own and unmaps them when freed
  // (its moving threshold would keep them); ReturnMemoryLoop hands back the rest.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024);
  UDT::startup();
}

RelayServer::~RelayServer() {
  // The threads must have left the library before cleanup takes it down.
  Stop();
  UDT::cleanup();
}

// Returns the port in use, or 0 with the reason in `startError_`.
int RelayServer::Start(int port, const std::string& address) {
  startError_.clear();
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
    startError_ = "not an IPv4 address";
    return 0;
  }
  listen_ = UDT::socket(AF_INET, SOCK_STREAM, 0);
  if (listen_ == UDT::INVALID_SOCK) {
    startError_ = UDT::getlasterror().getErrorMessage();
    return 0;
  }
  const int mss = 1472;
  // Has to come before bind, when the library fixes the packet size of a socket.
  UDT::setsockopt(listen_, 0, UDT_MSS, &mss, sizeof mss);
  if (UDT::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == UDT::ERROR ||
      UDT::listen(listen_, kListenBacklog) == UDT::ERROR) {
    // Asked before the close, which could replace the library's last error.
    startError_ = BindFailureReason(sa);
    UDT::close(listen_);
    listen_ = UDT::INVALID_SOCK;
    return 0;
  }
  // With port 0 the system picks one, so the real number is read back from the socket.
  int len = sizeof sa;
  UDT::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  // Cleared before the threads start: both loops test it first and would end at once after an
  // earlier Stop.
  stopping_ = false;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  memoryThread_ = std::thread([this] { ReturnMemoryLoop(); });
  return port_;
}

void RelayServer::Stop() {
  // An invalid socket marks a server that is not running, so a second Stop, or one after a failed
  // bind, does nothing.
  if (listen_ == UDT::INVALID_SOCK) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so the memory thread cannot test the flag, miss the wake-up and then
    // wait.
    stopping_ = true;
  }
  memoryWake_.notify_all();
  if (memoryThread_.joinable()) memoryThread_.join();
  // Closing the listening socket makes a blocked accept return; the loop then sees `stopping_`.
  // Once that thread is joined, no new link can join the table.
  UDT::close(listen_);
  if (acceptThread_.joinable()) acceptThread_.join();
  listen_ = UDT::INVALID_SOCK;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each close makes that link's recv fail, and its thread goes on to Drop. Drop needs the
    // mutex, so it is released before the threads are joined.
    for (auto& c : connections_) UDT::close(c->socket);
  }
  threads_.JoinAll();
  std::lock_guard<std::mutex> lock(mutex_);
  connections_.clear();
}

void RelayServer::AcceptLoop() {
  while (!stopping_) {
    // The peer's address is asked for separately: when the library fills it in
    // itself, it reads the accepted link without looking whether that link has
    // already broken (a peer that closes at once), and crashes on a gone link.
    const UDTSOCKET socket = UDT::accept(listen_, nullptr, nullptr);
    if (socket == UDT::INVALID_SOCK) {
      if (stopping_) return;
      // A short pause keeps a repeating accept error from spinning the thread.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    sockaddr_in peer{};
    int len = sizeof peer;
    if (UDT::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &len) == UDT::ERROR) {
      UDT::close(socket);  // the link ended before it was taken
      continue;
    }
    // Linger off: closing does not wait for unsent data, so a silent peer cannot hold up Drop or
    // Stop.
    const linger noLinger{0, 0};
    UDT::setsockopt(socket, 0, UDT_LINGER, &noLinger, sizeof noLinger);
    auto connection = std::make_shared<Connection>();
    connection->socket = socket;
    connection->peer = peer;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    connection->info.address = text;
    connection->info.port = ntohs(peer.sin_port);
    std::function<void(const std::string&)> refused;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Stop may have begun after the accept returned; such a link is closed instead of getting a
      // thread.
      if (stopping_) {
        UDT::close(socket);
        return;
      }
      // Zero means no limit. With a limit of 2, links are taken while the table holds 0 or 1, and
      // a third is refused until Drop removes one.
      if (maxLinks_ == 0 || connections_.size() < maxLinks_) {
        connections_.push_back(connection);
        threads_.Start(nextLinkId_++, [this, connection] { ConnectionLoop(connection); });
        changed_.notify_all();
        continue;
      }
      // Copied under the lock but called after it, so the callback may use the server's own
      // methods without deadlock.
      refused = onRefused_;
    }
    UDT::close(socket);
    if (refused) refused(connection->info.address + ":" + std::to_string(connection->info.port));
  }
}

void RelayServer::SetLinkLimit(std::size_t maxLinks, std::function<void(const std::string& peer)> onRefused) {
  std::lock_guard<std::mutex> lock(mutex_);
  maxLinks_ = maxLinks;
  onRefused_ = std::move(onRefused);
}

// Taking the pointer by value keeps the link alive after Drop has erased it from the table.
void RelayServer::ConnectionLoop(std::shared_ptr<Connection> connection) {
  RelayStreamBuffer stream;
  std::unique_ptr<char[]> buffer(new char[kRelayMaxPayload]);
  for (;;) {
    const int n = UDT::recv(connection->socket, buffer.get(), kRelayMaxPayload, 0);
    // Also the way out when Stop or DropMember closes the socket from another thread.
    if (n == UDT::ERROR) break;
    Outbox out;
    stream.Feed(buffer.get(), n, [&](const char* packet, int size) { Handle(connection, packet, size, out); });
    // Sent without the server's mutex. A failed send is ignored here, since the broken link's own
    // thread notices and removes it.
    for (auto& [to, bytes] : out) to->SendAll(bytes.data(), static_cast<int>(bytes.size()));
    std::lock_guard<std::mutex> lock(mutex_);
    // A logout ends the link only after everything queued from the same read has been sent.
    if (connection->dropped) break;
  }
  Drop(*connection);
}

// The library frees a closed link's buffers from its own collector thread
// about a second after the close, and the allocator keeps freed small blocks.
// For a few seconds after a link ends, free memory is handed back each second.
void RelayServer::ReturnMemoryLoop() {
  using namespace std::chrono_literals;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    memoryWake_.wait_for(lock, 1s);
    // A link that ended 3.5 seconds ago still causes a trim, one that ended 4 seconds ago does
    // not. The mutex is let go meanwhile because trimming a large heap takes time.
    if (std::chrono::steady_clock::now() - lastLinkEnd_ < 4s) {
      lock.unlock();
      malloc_trim(0);
      lock.lock();
    }
  }
}

// Called by the link's own thread, whose shared pointer keeps the reference valid after the erase.
void RelayServer::Drop(Connection& connection) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lastLinkEnd_ = std::chrono::steady_clock::now();
    connection.dropped = true;
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      if (it->get() == &connection) {
        connections_.erase(it);
        break;
      }
    }
    changed_.notify_all();
  }
  UDT::close(connection.socket);
}

std::string RelayServer::Reply(std::uint8_t type, std::uint32_t conferenceId, std::string_view payload) {
  std::string bytes(kRelayHeaderSize, '\0');
  RelayPacketHeader header{};
  header.type = type;
  header.flag = kRelayFlagServerReply;
  header.conferenceId = conferenceId;
  // The length field has 16 bits, so a payload may have at most 65535 bytes.
  header.length = static_cast<std::uint16_t>(payload.size());
  std::memcpy(bytes.data(), &header, sizeof header);
  bytes.append(payload);
  return bytes;
}

// Joins packets for the same link in arrival order: three packets from one read become one send.
void RelayServer::Queue(Outbox& out, const std::shared_ptr<Connection>& to, std::string_view bytes) {
  for (auto& [connection, pending] : out) {
    if (connection == to) {
      pending.append(bytes);
      return;
    }
  }
  out.emplace_back(to, std::string(bytes));
}

// Needs a whole packet with its header. Updates the sender's record and only fills `out`; the
// caller does the sending.
void RelayServer::Handle(const std::shared_ptr<Connection>& fromPtr, const char* packet, int size, Outbox& out) {
  Connection& from = *fromPtr;
  RelayPacketHeader header;
  std::memcpy(&header, packet, sizeof header);
  // The extra zero byte ends the text even when an id fills all its bytes.
  char sender[kRelayIdSize + 1] = {};
  std::memcpy(sender, header.senderId, kRelayIdSize);
  const std::string_view whole(packet, static_cast<size_t>(size));
  bool silent;
  std::uint32_t conference;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (from.info.userId != sender) from.info.userId = sender;
    silent = silent_.count(header.type) > 0;
    switch (header.type) {
      case kRelayKeepAlive:
        ++from.info.keepAlives;
        break;
      case kRelayJoin:
        from.info.joined = true;
        from.info.conferenceId = header.conferenceId;
        break;
      case kRelayExit:
        from.info.joined = false;
        break;
      case kRelayLogout:
        ++logouts_;
        from.dropped = true;
        break;
      default:
        break;
    }
    // Read after the switch: a join is answered with the new conference, an exit with the one just
    // left, as exit keeps the id.
    conference = from.info.conferenceId;
    const RelayRoute route = RelayRouteOfType(header.type);
    if (route == RelayRoute::kNone) changed_.notify_all();
    bool queued = false;
    for (const auto& c : connections_) {
      if (c.get() == &from || c->dropped) continue;
      if (route == RelayRoute::kConference && c->info.joined && from.info.joined &&
          c->info.conferenceId == conference) {
        Queue(out, c, whole);
        queued = true;
      } else if (route == RelayRoute::kMember && header.length >= sizeof(RelayTargetPrefix)) {
        char target[kRelayIdSize + 1] = {};
        // The length test above makes sure the target id lies inside the payload. Ids match
        // without regard to case, and each link with that id gets the packet.
        std::memcpy(target, packet + kRelayHeaderSize, kRelayIdSize);
        if (strcasecmp(target, c->info.userId.c_str()) == 0) {
          Queue(out, c, whole);
          queued = true;
        }
      } else if (route == RelayRoute::kAddress && header.length >= sizeof(RelayAddressPrefix)) {
        RelayAddressPrefix prefix;
        std::memcpy(&prefix, packet + kRelayHeaderSize, sizeof prefix);
        // Both sides are compared as stored, so the prefix must carry address and port in network
        // byte order.
        if (prefix.address == c->peer.sin_addr.s_addr && prefix.port == c->peer.sin_port) {
          Queue(out, c, whole);
          queued = true;
        }
      }
    }
    // One entry per forwarded packet, however many links receive it; the oldest gives way when the
    // log is full.
    if (queued) {
      if (forwarded_.size() == kForwardLogSize) forwarded_.pop_front();
      forwarded_.push_back({header.type, header.conferenceId, sender, header.length});
    }
  }
  // Runs without the mutex: the address and port are set before the link's thread starts and do
  // not change afterwards.
  switch (header.type) {
    case kRelayLogin:
      if (!silent) Queue(out, fromPtr, Reply(kRelayLogin, 0, BuildFieldList({from.info.address, std::to_string(from.info.port)})));
      return;
    case kRelayJoin:
    case kRelayExit:
      if (!silent) Queue(out, fromPtr, Reply(header.type, conference, {}));
      return;
    default:
      break;
  }
}

// Holds back only the server's own reply; the packet is still recorded and routed.
void RelayServer::SetSilent(std::uint8_t type, bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (silent)
    silent_.insert(type);
  else
    silent_.erase(type);
}

// Only closes the sockets. Each link's thread then fails its recv and calls Drop, so the member
// can stay listed for a moment.
void RelayServer::DropMember(const std::string& userId) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& c : connections_)
    if (strcasecmp(c->info.userId.c_str(), userId.c_str()) == 0) UDT::close(c->socket);
}

bool RelayServer::SendRaw(const std::string& userId, std::string_view bytes) {
  std::shared_ptr<Connection> target;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The search does not stop at the first match, so among links with the same id the one
    // accepted last is used.
    for (const auto& c : connections_)
      if (!c->dropped && strcasecmp(c->info.userId.c_str(), userId.c_str()) == 0) target = c;
  }
  return target && target->SendAll(bytes.data(), static_cast<int>(bytes.size()));
}

std::vector<MemberInfo> RelayServer::Members() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<MemberInfo> out;
  for (const auto& c : connections_)
    if (!c->dropped) out.push_back(c->info);
  return out;
}

std::vector<ForwardedPacket> RelayServer::Forwarded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {forwarded_.begin(), forwarded_.end()};
}

int RelayServer::Logouts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return logouts_;
}

// The predicate runs with the mutex held, so it must not call server methods that lock it. The
// deadline is fixed once, so wake-ups do not extend the wait.
bool RelayServer::WaitFor(const std::function<bool(const std::vector<MemberInfo>&)>& predicate,
                          int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::vector<MemberInfo> members;
    for (const auto& c : connections_)
      if (!c->dropped) members.push_back(c->info);
    if (predicate(members)) return true;
    // A change may arrive together with the timeout, so the members are looked at once more before
    // giving up.
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
      members.clear();
      for (const auto& c : connections_)
        if (!c->dropped) members.push_back(c->info);
      return predicate(members);
    }
  }
}

}  // namespace relayserver
