// A relay server for tests and for trying the suite on one machine. It speaks
// RelayPackets over UDT: a login is answered with the client's address and
// port; join and exit are answered; conference packets go to the other members
// of the same conference, member packets to the named member, address packets
// to the member at that address; logout drops the member.
#pragma once

#include <udt/udt.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "RelayPacket.h"

namespace relayserver {

struct MemberInfo {
  std::string userId;
  std::string address;  // the client's address and port as the server sees them
  int port = 0;
  bool joined = false;
  std::uint32_t conferenceId = 0;
  int keepAlives = 0;
};

class RelayServer {
 public:
  RelayServer();
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  // Listens on `address`:`port` (0: chosen by the system). Returns the port, 0 on failure.
  int Start(int port = 0, const std::string& address = "127.0.0.1");
  void Stop();
  int Port() const { return port_; }

  // Leaves requests of `type` (login, join, exit) unanswered while set.
  void SetSilent(std::uint8_t type, bool silent);
  // Closes a member's connection from the server side.
  void DropMember(const std::string& userId);
  // Sends raw bytes to the member with `userId` (to make any stream a client may meet).
  bool SendRaw(const std::string& userId, std::string_view bytes);

  std::vector<MemberInfo> Members() const;
  // Waits (real time) until `predicate(members)` holds.
  bool WaitFor(const std::function<bool(const std::vector<MemberInfo>&)>& predicate, int timeoutMs) const;

 private:
  struct Connection;
  void AcceptLoop();
  void ConnectionLoop(std::shared_ptr<Connection> connection);
  // Bytes for each receiver, gathered over one received chunk and sent in one call each.
  using Outbox = std::vector<std::pair<std::shared_ptr<Connection>, std::string>>;
  void Handle(const std::shared_ptr<Connection>& from, const char* packet, int size, Outbox& out);
  static void Queue(Outbox& out, const std::shared_ptr<Connection>& to, std::string_view bytes);
  static std::string Reply(std::uint8_t type, std::uint32_t conferenceId, std::string_view payload);
  void Drop(Connection& connection);

  UDTSOCKET listen_ = UDT::INVALID_SOCK;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::shared_ptr<Connection>> connections_;
  std::vector<std::thread> threads_;
  std::set<std::uint8_t> silent_;
};

}  // namespace relayserver
