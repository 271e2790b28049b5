// A stand-in for the transport under CServerLink: records every request and
// answers with a scripted reply (or with none).
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ServerLink.h"

// Holds copies, so a test can read a request after the packet itself is gone.
struct SentRequest {
  int command = 0;
  int status = 0;
  std::string body;
};

class FakeServerLink {
 public:
  FakeServerLink() {
    // The send function is a plain function pointer without an object, so Send finds the fake
    // through this static pointer. Keep one fake alive at a time.
    Instance() = this;
    link.SetSendFunction(&FakeServerLink::Send);
    link.SetConnected(true);
  }
  ~FakeServerLink() { Instance() = nullptr; }

  // The next replies carry `status` and `body`; `answered` false makes the link give no reply.
  void Script(int status, std::string body, bool answered = true) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The script is not used up: it answers each later request until the next call. Without a
    // script the reply is status 2 with an empty body.
    status_ = status;
    body_ = std::move(body);
    answered_ = answered;
  }
  std::vector<SentRequest> Sent() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
  }
  void Clear() {
    // Forgets the recorded requests but leaves the scripted reply in place.
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.clear();
  }

  CServerLink link;

 private:
  static FakeServerLink*& Instance() {
    static FakeServerLink* instance = nullptr;
    return instance;
  }
  static int Send(const ServerPacket* request, ServerPacket* reply, int, int) {
    FakeServerLink* self = Instance();
    std::lock_guard<std::mutex> lock(self->mutex_);
    // Recorded before the reply is decided, so a request that gets no answer still counts as sent.
    self->sent_.push_back({request->header.command, request->header.status,
                           std::string(request->body, request->header.length)});
    // 0 tells the link that no reply came; 1 below means that reply is filled.
    if (!self->answered_) return 0;
    reply->header.command = request->header.command;
    reply->header.status = static_cast<std::uint16_t>(self->status_);
    // The size goes into 16 bits and the body is copied whole, so a scripted body must fit the
    // packet.
    reply->header.length = static_cast<std::uint16_t>(self->body_.size());
    std::memcpy(reply->body, self->body_.data(), self->body_.size());
    return 1;
  }

  std::mutex mutex_;
  int status_ = 2;
  std::string body_;
  bool answered_ = true;
  std::vector<SentRequest> sent_;
};

// The bytes of a request-60 body as the server receives them.
inline std::string UserMessageBytes(int code, const std::string& sender, const std::string& joinedTargets,
                                    const std::string& payload, bool textForm = true) {
  // Four bytes in the byte order of the machine.
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  const std::string text = textForm ? sender + '\x01' + payload + '\x02' : payload;
  // The code byte is padded to four bytes and followed by the text length. Sender "u1" with
  // payload "hi" gives 6 bytes of text and a message of 14 bytes.
  std::string message = std::string(1, static_cast<char>(code)) + std::string(3, '\0') + u32(text.size()) + text;
  std::string targets = joinedTargets;
  // The target block has a fixed size, while the length written before it counts only the real
  // targets. The 14-byte message above thus makes a body of 4 + 2000 + 4 + 14 = 2022 bytes.
  targets.resize(2000, '\0');
  return u32(joinedTargets.size()) + targets + u32(message.size()) + message;
}
