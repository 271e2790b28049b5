// A relay member for tests and benchmarks that speaks RelayPackets over its own
// UDT socket, without the relay client library.
#pragma once

#include <arpa/inet.h>
#include <udt/udt.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FieldList.h"
#include "RelayStream.h"

struct PeerPacket {
  RelayPacketHeader header;
  std::string payload;
};

// Callers send on their own thread while one receive thread collects what arrives; mutex_ guards
// received_ and sink_, which both sides use. Connect has to succeed before anything is sent.
class RelayPeer {
 public:
  explicit RelayPeer(std::string id) : id_(std::move(id)) { UDT::startup(); }
  ~RelayPeer() {
    // Closing makes the receive thread's blocked recv fail, which ends it; joining first could
    // wait forever. UDT is cleaned up only once no thread uses it.
    if (socket_ != UDT::INVALID_SOCK) UDT::close(socket_);
    if (receiver_.joinable()) receiver_.join();
    UDT::cleanup();
  }

  bool Connect(int port) {
    socket_ = UDT::socket(AF_INET, SOCK_STREAM, 0);
    // With linger off, close returns without waiting for unsent data.
    const linger noLinger{0, 0};
    UDT::setsockopt(socket_, 0, UDT_LINGER, &noLinger, sizeof noLinger);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    if (UDT::connect(socket_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == UDT::ERROR) return false;
    // Started only after connecting, so a failed Connect leaves no thread to join.
    receiver_ = std::thread([this] { Receive(); });
    return true;
  }

  // Logs in and joins `conference`; learns the public address and port.
  bool LoginAndJoin(std::uint32_t conference) {
    // Set before the login, because Send copies it into each header.
    conference_ = conference;
    Send(kRelayLogin, "");
    // Requests leave with flag 1 and the awaited answers carry flag 2.
    auto login = WaitFor([](const PeerPacket& p) { return p.header.type == kRelayLogin && p.header.flag == 2; });
    if (!login) return false;
    const auto fields = SplitFieldList(login->payload);
    // The answer must hold the address and then the port; at() throws when a field is missing.
    address = fields.at(0);
    port = std::stoi(fields.at(1));
    Send(kRelayJoin, "");
    return WaitFor([](const PeerPacket& p) { return p.header.type == kRelayJoin && p.header.flag == 2; }).has_value();
  }

  void Send(std::uint8_t type, const std::string& payload, const char* sender = nullptr) {
    std::string bytes(kRelayHeaderSize, '\0');
    RelayPacketHeader header{};
    header.type = type;
    header.flag = 1;
    header.conferenceId = conference_;
    // Copies at most kRelayIdSize - 1 bytes into a zeroed header, so a longer id is cut and still
    // ends in a zero.
    std::strncpy(header.senderId, sender ? sender : id_.c_str(), kRelayIdSize - 1);
    // The length field has 16 bits, so a payload may have at most 65,535 bytes.
    header.length = static_cast<std::uint16_t>(payload.size());
    std::memcpy(bytes.data(), &header, sizeof header);
    bytes += payload;
    SendRaw(bytes);
  }

  void SendRaw(const std::string& bytes) {
    int sent = 0;
    while (sent < static_cast<int>(bytes.size())) {
      const int n = UDT::send(socket_, bytes.data() + sent, static_cast<int>(bytes.size()) - sent, 0);
      // A failed send is not reported; the caller notices it by the answer that does not come.
      if (n <= 0) return;
      sent += n;
    }
  }

  // Waits (real time) for the first packet that matches, and takes it.
  template <class Pred>
  std::optional<PeerPacket> WaitFor(Pred pred, int timeoutMs = 5000) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<PeerPacket> found;
    // The kept packets are searched before any waiting, so one that arrived before the call counts
    // too. Packets that do not match stay in order for later calls. The predicate runs with mutex_
    // held and must not call WaitFor or SetSink.
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      for (auto it = received_.begin(); it != received_.end(); ++it)
        if (pred(*it)) {
          found = *it;
          received_.erase(it);
          return true;
        }
      return false;
    });
    return found;
  }

  // Hands every later packet to `sink` (on the receive thread) instead of keeping it.
  using Sink = std::function<void(const char* packet, int size)>;
  void SetSink(Sink sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = std::move(sink);
  }

  std::string address;
  int port = 0;

 private:
  void Receive() {
    RelayStreamBuffer stream;
    std::vector<char> buffer(kRelayMaxPayload);
    for (;;) {
      const int n = UDT::recv(socket_, buffer.data(), kRelayMaxPayload, 0);
      if (n == UDT::ERROR) return;
      Sink sink;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied so that the sink runs without mutex_ and may call SetSink itself. A new sink
        // takes effect with the next received chunk.
        sink = sink_;
      }
      // A chunk need not end where a packet ends, so the buffer lives as long as the loop and
      // carries the rest over.
      stream.Feed(buffer.data(), n, [&](const char* packet, int size) {
        if (sink) return sink(packet, size);
        PeerPacket p;
        std::memcpy(&p.header, packet, sizeof p.header);
        p.payload.assign(packet + kRelayHeaderSize, size - kRelayHeaderSize);
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(std::move(p));
        changed_.notify_all();
      });
    }
  }

  std::string id_;
  std::uint32_t conference_ = 0;
  UDTSOCKET socket_ = UDT::INVALID_SOCK;
  std::thread receiver_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<PeerPacket> received_;
  Sink sink_;
};
