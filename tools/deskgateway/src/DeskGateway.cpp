// The remote-desktop gateway: HTTP calls of portal clients, sessions, long
// polls and the carrying of module messages (see DeskGateway.h).
#include "deskgateway/DeskGateway.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <fstream>

#include "deskgateway/HttpRequest.h"
#include "plat/clock.h"
#include "plat/deskwire.h"

namespace deskgateway {

using plat::desk::ByteReader;
using plat::desk::ByteWriter;
using plat::desk::Bytes;
using plat::desk::Envelope;

// The session maps and the calls in progress share ownership, so a recv that is still waiting can
// read its session after it has left both maps. Once login has stored it there, its fields are
// touched only under lock_.
struct DeskGateway::Session {
  std::string name;
  std::string token;
  bool host = false;
  bool visible = true;
  bool ended = false;
  std::deque<Envelope> queue;
  // Set at login, by each call that presents the token, and again when a recv stops waiting;
  // SweepLocked measures idleness from it.
  std::uint64_t lastPollMs = 0;
  int polling = 0;          // recv calls waiting now
  std::uint64_t pollSerial = 0;  // the newest recv; older waiting ones end
};

struct DeskGateway::Connection {
  int socket = -1;
  std::thread thread;
  // Set as the thread's last act, so AcceptLoop can join a finished connection without being held
  // up by a client.
  std::atomic<bool> done{false};
};

namespace {

// kBadProof also answers a login, send or params body that does not parse.
enum Code : std::uint8_t { kDone = 0, kWrongLogin = 1, kRefused = 2, kBadProof = 3, kNoSession = 4 };
constexpr std::uint64_t kNonceLifeMs = 60000;

// Two lowercase digits per byte, high half first: {0x0a, 0xf3} gives "0af3". A 16-byte nonce or
// token thus becomes a 32-character map key.
std::string Hex(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// `from` carries the user the notice is about, not a sender. `to` is left unset because callers
// push the envelope straight onto the receiving session's queue.
Envelope Notice(plat::desk::Notice notice, const std::string& name, bool host) {
  Envelope envelope;
  envelope.module = plat::desk::Module::Gateway;
  envelope.from = name;
  envelope.payload = {static_cast<std::uint8_t>(notice), static_cast<std::uint8_t>(host ? 1 : 0)};
  return envelope;
}

// send may take only part of the bytes, so the loop resumes at the first unsent one. MSG_NOSIGNAL
// makes a closed peer show up as an error return; without it SIGPIPE could end the whole process.
bool SendAll(int socket, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Adds to the map without clearing it, and a later line for the same name wins. The split is at
// the first colon, so a password may hold colons itself: "ann:a:b" gives ann the password "a:b".
bool LoadUsersFile(const std::string& path, std::map<std::string, std::string>* users) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(':');
    if (line.empty() || line[0] == '#' || colon == std::string::npos || colon == 0) continue;
    (*users)[line.substr(0, colon)] = line.substr(colon + 1);
  }
  return true;
}

DeskGateway::DeskGateway(Options options) : options_(std::move(options)) {}

DeskGateway::~DeskGateway() { Stop(); }

// Both threads start only after bind and listen have worked, so a failed start has no thread to
// join and just closes the socket.
bool DeskGateway::Start(std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    return false;
  };
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) return fail("socket failed");
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(options_.port));
  if (::inet_pton(AF_INET, options_.address.c_str(), &address.sin_addr) != 1) return fail("bad address " + options_.address);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return fail("cannot bind port " + std::to_string(options_.port));
  if (::listen(listener_, 32) != 0) return fail("listen failed");
  // With port 0 the system chooses, so the bound address is read back to learn the real port.
  socklen_t size = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  sweepThread_ = std::thread([this] { SweepLoop(); });
  return true;
}

// The order matters. Shutting the listener down wakes accept, and the accept thread is joined
// before the descriptor is closed, so it cannot use a closed or reused number. With that thread
// gone no connection can be added after the list is swapped out. Later calls return at once, so
// the destructor may follow an explicit Stop.
void DeskGateway::Stop() {
  if (stopping_.exchange(true)) return;
  if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
  if (acceptThread_.joinable()) acceptThread_.join();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
  std::vector<std::unique_ptr<Connection>> connections;
  {
    // stopping_ was set without the lock; notifying under it means a waiter cannot check the flag,
    // miss the wakeup and then sleep. The lock is released before the joins below because
    // connection threads need it to finish their calls.
    std::lock_guard<std::mutex> hold(lock_);
    connections.swap(connections_);
    changed_.notify_all();
  }
  if (sweepThread_.joinable()) sweepThread_.join();
  // Shutdown ends a blocked recv on each socket. The descriptor is closed only after its thread is
  // joined, as that thread may still be using it.
  for (auto& connection : connections) ::shutdown(connection->socket, SHUT_RDWR);
  for (auto& connection : connections) {
    if (connection->thread.joinable()) connection->thread.join();
    ::close(connection->socket);
  }
}

void DeskGateway::AcceptLoop() {
  while (!stopping_) {
    const int socket = ::accept(listener_, nullptr, nullptr);
    if (socket < 0) {
      if (stopping_) return;
      continue;
    }
    const int yes = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::lock_guard<std::mutex> hold(lock_);
    // Finished connections are reaped here, when the next client arrives, so an ended one keeps
    // its descriptor until then or until Stop.
    for (auto it = connections_.begin(); it != connections_.end();) {
      if ((*it)->done) {
        (*it)->thread.join();
        ::close((*it)->socket);
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    // Moving the unique_ptr into the vector, or the vector growing, does not move the Connection
    // itself, so the thread's pointer stays good until the entry is erased after a join.
    Connection* served = connection.get();
    connection->thread = std::thread([this, served] {
      Serve(*served);
      served->done = true;
    });
    connections_.push_back(std::move(connection));
  }
}

void DeskGateway::SweepLoop() {
  std::unique_lock<std::mutex> hold(lock_);
  while (!stopping_) {
    SweepLocked();
    plat::WaitWithTimeout(changed_, hold, 1000, [this] { return stopping_.load(); });
  }
}

void DeskGateway::SweepLocked() {
  const std::uint64_t now = plat::GetClock().NowMs();
  // Idle sessions are collected first because EndSessionLocked erases from byToken_, which would
  // invalidate the iterator of the loop. A session with a waiting recv is not idle, however old
  // its lastPollMs.
  std::vector<std::shared_ptr<Session>> idle;
  for (auto& [token, session] : byToken_)
    if (session->polling == 0 && now - session->lastPollMs >= kSessionIdleMs) idle.push_back(session);
  for (auto& session : idle) {
    Log("idle " + session->name);
    EndSessionLocked(session);
  }
  for (auto it = nonces_.begin(); it != nonces_.end();) {
    if (now - it->second >= kNonceLifeMs) it = nonces_.erase(it);
    else ++it;
  }
}

// Runs on the connection's own thread and answers one request before taking the next, so a long
// poll holds up only its own connection. Requests already buffered are used up before the socket
// is read again.
void DeskGateway::Serve(Connection& connection) {
  HttpRequestReader reader;
  char buffer[65536];
  for (;;) {
    std::optional<HttpRequest> request;
    while (!(request = reader.Next())) {
      if (reader.Failed()) return;
      const ssize_t n = ::recv(connection.socket, buffer, sizeof buffer, 0);
      if (n <= 0 || stopping_) return;
      if (!reader.Feed(buffer, static_cast<size_t>(n))) return;
    }
    // The last "/desk/" counts, whatever the prefix: "/x/desk/recv" gives the call "recv".
    // Anything but a POST with that part in its path keeps status 404 and an empty body.
    const size_t at = request->path.rfind("/desk/");
    int status = 404;
    Bytes reply;
    if (request->method == "POST" && at != std::string::npos)
      reply = Call(request->path.substr(at + 6), request->body, &status);
    // The call has already taken effect here; only its reply is held back. Stop cuts the delay
    // short.
    if (const std::uint32_t delay = delayMs_) {
      std::unique_lock<std::mutex> hold(lock_);
      plat::WaitWithTimeout(changed_, hold, delay, [this] { return stopping_.load(); });
    }
    const char* reason = status == 200 ? "OK" : status == 403 ? "Forbidden" : "Not Found";
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                       "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                       std::to_string(reply.size()) + "\r\n";
    head += request->keepAlive ? "\r\n" : "Connection: close\r\n\r\n";
    head.append(reply.begin(), reply.end());
    if (!SendAll(connection.socket, head) || !request->keepAlive || stopping_) return;
  }
}

// Takes no lock itself: the caller must hold lock_.
void DeskGateway::Log(std::string line) { log_.push_back(std::move(line)); }

std::vector<std::string> DeskGateway::RequestLog() const {
  std::lock_guard<std::mutex> hold(lock_);
  return log_;
}

std::vector<std::string> DeskGateway::Sessions() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::string> names;
  for (auto& [name, session] : byName_) names.push_back(name);
  return names;
}

int DeskGateway::PollsWaiting(const std::string& name) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = byName_.find(name);
  return found == byName_.end() ? 0 : found->second->polling;
}

void DeskGateway::DropSession(const std::string& name) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = byName_.find(name);
  if (found == byName_.end()) return;
  Log("drop " + name);
  EndSessionLocked(found->second);
}

// The caller must hold lock_. The ended flag makes a second call harmless, so the logout notice is
// queued once. The session leaves byName_ before the notices go out and so gets none about itself;
// the final notify wakes its own waiting recv as well as those of the notified sessions.
void DeskGateway::EndSessionLocked(std::shared_ptr<Session> session) {
  if (session->ended) return;
  session->ended = true;
  byToken_.erase(session->token);
  auto found = byName_.find(session->name);
  if (found != byName_.end() && found->second == session) byName_.erase(found);
  if (session->visible)
    for (auto& [name, other] : byName_) other->queue.push_back(Notice(plat::desk::Notice::LoggedOut, session->name, session->host));
  changed_.notify_all();
}

// Handles hello before unsealing, login before the token lookup, and the rest on a session found
// by token. Failures inside a sealed call still travel as status 200 with a code; 403 means the
// body did not open, and 404 an unknown call on a live session.
Bytes DeskGateway::Call(const std::string& call, const Bytes& body, int* status) {
  const plat::desk::SealKey key = plat::desk::DeriveSealKey(options_.secureKey);
  const std::uint64_t now = plat::GetClock().NowMs();
  *status = 200;
  if (call == "hello") {
    Bytes nonce = plat::desk::RandomBytes(16);
    std::lock_guard<std::mutex> hold(lock_);
    nonces_[Hex(nonce)] = now;
    Log("hello");
    return nonce;
  }
  std::optional<Bytes> plain = plat::desk::Unseal(key, body.data(), body.size());
  if (!plain) {
    *status = 403;
    std::lock_guard<std::mutex> hold(lock_);
    Log("unsealed " + call);
    return {};
  }
  ByteReader in(*plain);
  ByteWriter out;
  auto sealed = [&] { return plat::desk::Seal(key, out.Take()); };

  if (call == "login") {
    Bytes nonce, proof;
    std::string name, password;
    std::uint8_t host = 0, visible = 0;
    if (!in.Blob(&nonce) || !in.Blob(&proof) || !in.Text(&name) || !in.Text(&password) || !in.U8(&host) ||
        !in.U8(&visible) || !in.AtEnd() || name.empty()) {
      out.U8(kBadProof).Text("");
      return sealed();
    }
    std::lock_guard<std::mutex> hold(lock_);
    Log("login " + name);
    auto issued = nonces_.find(Hex(nonce));
    const bool proofGood = issued != nonces_.end() &&
                           plat::desk::SameBytes(proof, plat::desk::LoginProof(key, nonce, name));
    // The nonce is used up before the result is looked at, so a failed proof or a wrong password
    // also costs the client a new hello.
    if (issued != nonces_.end()) nonces_.erase(issued);
    if (!proofGood) {
      out.U8(kBadProof).Text("");
      return sealed();
    }
    std::string expected = options_.password;
    // When there are named users they alone decide, and the common password is not consulted.
    if (!options_.users.empty()) {
      auto user = options_.users.find(name);
      if (user == options_.users.end()) {
        out.U8(kWrongLogin).Text("");
        return sealed();
      }
      expected = user->second;
    }
    if (!plat::desk::SameBytes(Bytes(password.begin(), password.end()), Bytes(expected.begin(), expected.end()))) {
      out.U8(kWrongLogin).Text("");
      return sealed();
    }
    // Checked after the password, so a wrong one still gets kWrongLogin, and before the older
    // session is ended, so a refused login leaves that session running.
    if (refuseLogins_) {
      out.U8(kRefused).Text("");
      return sealed();
    }
    // A second login under a name ends the older session.
    if (auto older = byName_.find(name); older != byName_.end()) EndSessionLocked(older->second);
    auto session = std::make_shared<Session>();
    session->name = name;
    session->token = Hex(plat::desk::RandomBytes(16));
    session->host = host != 0;
    session->visible = visible != 0;
    session->lastPollMs = now;
    // The new session is not in byName_ yet, so it gets no notice about itself. An invisible user
    // still learns who is there, but is announced to nobody.
    for (auto& [otherName, other] : byName_) {
      if (other->visible) session->queue.push_back(Notice(plat::desk::Notice::LoggedIn, otherName, other->host));
      if (session->visible) other->queue.push_back(Notice(plat::desk::Notice::LoggedIn, name, session->host));
    }
    byName_[name] = session;
    byToken_[session->token] = session;
    changed_.notify_all();
    out.U8(kDone).Text(session->token);
    return sealed();
  }

  std::string token;
  if (!in.Text(&token)) {
    out.U8(kNoSession);
    return sealed();
  }
  // Held until the call returns, except while recv waits, so lookup, queue changes and log lines
  // form one step for other threads.
  std::unique_lock<std::mutex> hold(lock_);
  auto found = byToken_.find(token);
  std::shared_ptr<Session> session = found == byToken_.end() ? nullptr : found->second;
  if (!session) {
    Log(call + " ended session");
    out.U8(kNoSession);
    if (call == "recv") out.U32(0);
    return sealed();
  }
  session->lastPollMs = now;

  if (call == "recv") {
    Log("recv " + session->name);
    // If poll 4 is waiting when poll 5 arrives, pollSerial becomes 5, poll 4 sees that its serial
    // differs and ends.
    const std::uint64_t serial = ++session->pollSerial;
    ++session->polling;
    plat::WaitWithTimeout(changed_, hold, kPollWaitMs, [&] {
      return stopping_ || session->ended || !session->queue.empty() || session->pollSerial != serial;
    });
    --session->polling;
    session->lastPollMs = plat::GetClock().NowMs();
    if (session->ended) {
      out.U8(kNoSession).U32(0);
      return sealed();
    }
    // An overtaken recv answers kDone with an empty list and leaves the queue to the newer one;
    // taking the envelopes here would send them to a poll the client may have given up.
    std::vector<Envelope> list;
    if (session->pollSerial == serial) {
      list.assign(std::make_move_iterator(session->queue.begin()), std::make_move_iterator(session->queue.end()));
      session->queue.clear();
    }
    out.U8(kDone);
    const Bytes envelopes = plat::desk::EncodeEnvelopes(list);
    out.Raw(envelopes.data(), envelopes.size());
    return sealed();
  }
  if (call == "send") {
    // Envelopes are decoded from the raw body, so the token and its two-byte length are skipped by
    // hand: a 32-character token puts the list at offset 34.
    const size_t head = 2 + token.size();  // the token's text
    std::optional<std::vector<Envelope>> list =
        plat::desk::DecodeEnvelopes(plain->data() + head, plain->size() - head);
    if (!list) {
      out.U8(kBadProof);
      return sealed();
    }
    for (Envelope& envelope : *list) {
      envelope.from = session->name;
      Log("send " + session->name + " -> " + envelope.to);
      auto target = byName_.find(envelope.to);
      // Gateway envelopes from clients are dropped, so a client cannot pass off its own login or
      // logout notices as the gateway's. The log line above is written even for a dropped
      // envelope.
      if (target != byName_.end() && envelope.module != plat::desk::Module::Gateway)
        target->second->queue.push_back(std::move(envelope));
    }
    changed_.notify_all();
    out.U8(kDone);
    return sealed();
  }
  if (call == "logout") {
    Log("logout " + session->name);
    EndSessionLocked(session);
    out.U8(kDone);
    return sealed();
  }
  if (call == "params") {
    std::uint8_t op = 0;
    Bytes blob;
    if (!in.U8(&op) || !in.Blob(&blob) || !in.AtEnd() || op > 1) {
      out.U8(kBadProof).Blob(Bytes{});
      return sealed();
    }
    Log(std::string(op ? "params save " : "params load ") + session->name);
    if (op == 1) params_[session->name] = blob;
    // A load before any save creates an empty entry and returns an empty blob with kDone.
    out.U8(kDone).Blob(params_[session->name]);
    return sealed();
  }
  *status = 404;
  return {};
}

}  // namespace deskgateway
