// A raw ServerPacket client for tests: another user on the conference server.
// It sends requests, waits for their replies (the next packet carrying the
// request's command) and queues every other packet as a push.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ServerPacket.h"

namespace confserver {

struct Packet {
  std::uint16_t command = 0;
  std::uint16_t status = 0;
  std::string body;
};

class TestClient {
 public:
  TestClient() = default;
  ~TestClient();
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  bool Connect(int port, const std::string& host = "127.0.0.1");
  void Close();

  // Sends a request (status 1) and waits up to `timeoutMs` (real time) for its reply.
  std::optional<Packet> Request(std::uint16_t command, std::string_view body, int timeoutMs = 5000);
  bool Send(std::uint16_t command, std::string_view body);
  // Takes the first queued push of `command`, waiting up to `timeoutMs` for one.
  std::optional<Packet> WaitForPush(std::uint16_t command, int timeoutMs = 5000);
  std::vector<Packet> Pushes() const;

 private:
  void ReadLoop();

  int fd_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::mutex requestMutex_;  // one request in flight
  std::optional<std::uint16_t> awaited_;
  std::optional<Packet> reply_;
  std::deque<Packet> pushes_;
  bool closed_ = false;
};

}  // namespace confserver
