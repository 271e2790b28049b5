// A conference server for tests and for trying the suite on one machine.
// It speaks the ServerPacket framing over TCP: every request except the alive
// packet is answered with a reply carrying the request's command, scripted per
// command; any packet can be pushed to any connected client; the latest requests
// are recorded for tests to look at.
//
// Resources stay bounded whatever clients do: a client's thread is joined as
// soon as its link ends, the request log keeps only the newest requests (by
// count and by body bytes), and a link limit refuses links beyond it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ServerPacket.h"
#include "confserver/LinkThreads.h"

namespace confserver {

struct Request {
  int client = 0;  // id of the connection that sent it
  ServerPacketHeader header{};
  std::string body;
};

struct Reply {
  std::uint16_t status = kServerStatusSuccess;
  std::string body;
};

// Gives the reply to a request, or nothing to leave it unanswered.
using Handler = std::function<std::optional<Reply>(const Request&)>;

// How many recorded requests, and how many of their body bytes, the log keeps.
inline constexpr std::size_t kRequestLogMaxCount = 4096;
inline constexpr std::size_t kRequestLogMaxBytes = 8u << 20;

// Told the peer address ("a.b.c.d:port") of each link refused by the link limit.
using RefusalHandler = std::function<void(const std::string& peer)>;

class ConfServer {
 public:
  ConfServer();
  ~ConfServer();
  ConfServer(const ConfServer&) = delete;
  ConfServer& operator=(const ConfServer&) = delete;

  // Listens on `address`:`port` (0: chosen by the system). Returns the port, 0 on failure.
  int Start(int port = 0, const std::string& address = "127.0.0.1");
  void Stop();
  int Port() const { return port_; }
  // Why the last Start failed (the system's reason), empty after a success.
  const std::string& StartError() const { return startError_; }

  // At most `maxClients` links at once (0: no limit). A link beyond it is
  // closed at once, before anything is read, and `onRefused` is told.
  void SetClientLimit(std::size_t maxClients, RefusalHandler onRefused = {});

  // Scripts the answer to `command`. Without a script a request is answered
  // with status 2 and an empty body; the alive packet (97) is never answered.
  void SetReply(std::uint16_t command, std::uint16_t status, std::string body);
  void SetHandler(std::uint16_t command, Handler handler);
  void SetSilent(std::uint16_t command);  // never answered
  void ClearScripts();
  // Answers the commands without a script (the model core installs itself here).
  void SetDefaultHandler(Handler handler);
  // Told the id of each link as it closes (after its last request).
  void SetCloseHandler(std::function<void(int client)> handler);

  // Sends a packet to a connected client. False when the client is gone.
  bool Push(int client, std::uint16_t command, std::uint16_t status, std::string_view body);
  // Sends raw bytes (to make broken framing).
  bool SendRaw(int client, std::string_view bytes);
  // Closes a client's connection from the server side.
  void DropClient(int client);

  std::vector<int> Clients() const;
  // Waits (real time) until at least `count` clients are connected.
  bool WaitForClients(std::size_t count, int timeoutMs) const;

  // The newest requests, oldest first (see kRequestLogMaxCount/kRequestLogMaxBytes).
  std::vector<Request> Requests() const;
  std::vector<Request> RequestsFor(std::uint16_t command) const;
  // Waits (real time) until at least `count` requests with `command` were recorded.
  bool WaitForRequests(std::uint16_t command, std::size_t count, int timeoutMs) const;
  void ClearRequests();

 private:
  struct Client;
  void AcceptLoop();
  void ClientLoop(std::shared_ptr<Client> client);
  std::optional<Reply> Answer(const Request& request);
  std::shared_ptr<Client> FindClient(int id) const;
  void Record(const Request& request);

  int listenFd_ = -1;
  int wakeFd_ = -1;
  int port_ = 0;
  std::string startError_;
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  int nextClientId_ = 1;
  std::map<int, std::shared_ptr<Client>> clients_;
  toolserver::LinkThreads clientThreads_;
  std::size_t maxClients_ = 0;
  RefusalHandler onRefused_;
  std::map<std::uint16_t, Handler> handlers_;
  Handler defaultHandler_;
  std::function<void(int client)> closeHandler_;
  std::deque<Request> requests_;
  std::size_t requestBytes_ = 0;
};

}  // namespace confserver
