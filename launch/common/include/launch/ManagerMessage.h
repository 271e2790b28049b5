// The manager server's message: a header in one of two forms followed by a
// FieldList body. Building requests and cutting a byte stream into messages
// live here, apart from sockets, so the client, the test server and the fuzz
// target share one reading of the wire.
//
// Forms (little-endian):
//  - short (protocol 0): u8 command, u8 status, u16 body length   (4 bytes)
//  - long  (protocol 1): ServerPacketHeader: u16 command, u16 status,
//    u16 zero, u16 body length                                   (8 bytes)
// Status is 1 in a request; in a reply 2 means success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ServerPacket.h"

#pragma pack(push, 1)
struct ManagerShortHeader {
  std::uint8_t command;
  std::uint8_t status;
  std::uint16_t length;
};
#pragma pack(pop)
static_assert(sizeof(ManagerShortHeader) == 4);

namespace launch {

enum class ManagerForm { Short = 0, Long = 1 };

constexpr int kManagerPort = 7084;
constexpr int kManagerMaxBody = kServerPacketMaxBody;         // 38,400
constexpr int kManagerMaxRequestBody = kManagerMaxBody - 1;  // the bounded formatter keeps a zero
constexpr int kManagerReplyWaitMs = 5000;

constexpr int HeaderSize(ManagerForm form) { return form == ManagerForm::Short ? 4 : kServerPacketHeaderSize; }
// Header plus the whole body area: 38,404 or 38,408 bytes.
constexpr int BufferSize(ManagerForm form) { return HeaderSize(form) + kManagerMaxBody; }

// Commands of the launchers.
enum ManagerCommand : std::uint16_t {
  kMngrVersionCheck = 2,
  kMngrRoomConfig = 72,
  kMngrTalkMethod = 76,
  kMngrUserCheck = 143,
  kMngrLoginCheck = 196,
  kMngrQuery = 620,
};

struct ManagerMessage {
  std::uint16_t command = 0;
  std::uint16_t status = 0;
  std::string body;
};

// The bytes of one message: header and body. Nothing when the command does
// not fit the short form or the body is longer than `maxBody`.
std::optional<std::string> EncodeManagerMessage(ManagerForm form, const ManagerMessage& message,
                                                int maxBody = kManagerMaxBody);

// A request body from its fields. Nothing when a field holds 0x01 or 0x02
// (it would add fields the caller never meant); a body over 38,399
// characters is cut there.
std::optional<std::string> BuildManagerRequestBody(std::initializer_list<std::string_view> fields);

// The status word of a message in `buffer` (header first); 0 when too short.
std::uint16_t ManagerStatusOf(ManagerForm form, std::string_view buffer);

// Cuts a byte stream into messages. Feed returns false once the stream is
// broken: a header announcing a body over 38,400 bytes (the reader closes
// the connection then); nothing more is taken after that.
class ManagerStream {
 public:
  explicit ManagerStream(ManagerForm form) : form_(form) {}
  using OnMessage = std::function<void(const ManagerMessage& message, std::string_view raw)>;
  bool Feed(const char* data, std::size_t size, const OnMessage& onMessage);
  bool Broken() const { return broken_; }
  // Bytes of the message being read so far.
  std::size_t Pending() const { return pending_.size(); }

 private:
  ManagerForm form_;
  std::string pending_;
  bool broken_ = false;
};

}  // namespace launch
