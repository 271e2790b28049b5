// A relay server for tests and for trying the suite on one machine. It speaks
// RelayPackets over UDT: a login is answered with the client's address and
// port; join and exit are answered; conference packets go to the other members
// of the same conference, member packets to the named member, address packets
// to the member at that address; logout drops the member.
//
// A link's thread is joined as soon as the link ends, and a link limit
// refuses links beyond it, so many links over time cost nothing once closed.
#pragma once

#include <udt/udt.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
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
#include "confserver/LinkThreads.h"

namespace relayserver {

struct MemberInfo {
  std::string userId;
  std::string address;  // the client's address and port as the server sees them
  int port = 0;
  bool joined = false;
  std::uint32_t conferenceId = 0;
  int keepAlives = 0;
};

// One data packet the server forwarded: its type, conference, sender id and
// payload length (a record for tests).
struct ForwardedPacket {
  std::uint8_t type = 0;
  std::uint32_t conferenceId = 0;
  std::string senderId;
  std::uint16_t length = 0;
};

class RelayServer {
 public:
  // How many forwarded packets the log keeps (the newest).
  static constexpr std::size_t kForwardLogSize = 100000;

  RelayServer();
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  // Listens on `address`:`port` (0: chosen by the system). Returns the port, 0 on failure.
  int Start(int port = 0, const std::string& address = "127.0.0.1");
  void Stop();
  int Port() const { return port_; }
  // Why the last Start failed (with the system's reason), empty after a success.
  const std::string& StartError() const { return startError_; }

  // At most `maxLinks` links at once (0: no limit). A link beyond it is closed
  // at once and `onRefused` is told the peer ("a.b.c.d:port").
  void SetLinkLimit(std::size_t maxLinks, std::function<void(const std::string& peer)> onRefused = {});

  // Leaves requests of `type` (login, join, exit) unanswered while set.
  void SetSilent(std::uint8_t type, bool silent);
  // Closes a member's connection from the server side.
  void DropMember(const std::string& userId);
  // Sends raw bytes to the member with `userId` (to make any stream a client may meet).
  bool SendRaw(const std::string& userId, std::string_view bytes);

  std::vector<MemberInfo> Members() const;
  // How many logout packets have arrived since the start.
  int Logouts() const;
  // The data packets forwarded to at least one member, oldest first.
  std::vector<ForwardedPacket> Forwarded() const;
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
  void ReturnMemoryLoop();

  UDTSOCKET listen_ = UDT::INVALID_SOCK;
  int port_ = 0;
  std::string startError_;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::thread memoryThread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::shared_ptr<Connection>> connections_;
  toolserver::LinkThreads threads_;
  int nextLinkId_ = 1;
  std::size_t maxLinks_ = 0;
  std::function<void(const std::string& peer)> onRefused_;
  std::set<std::uint8_t> silent_;
  std::condition_variable memoryWake_;
  std::chrono::steady_clock::time_point lastLinkEnd_{};
  int logouts_ = 0;
  std::deque<ForwardedPacket> forwarded_;
};

}  // namespace relayserver
