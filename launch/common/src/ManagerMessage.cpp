// Encoding and framing of the manager server's messages (see ManagerMessage.h).
#include "launch/ManagerMessage.h"

#include <cstring>

#include "FieldList.h"

namespace launch {

// Turns manager messages into bytes and back, in a short or a long header form that both ends must
// agree on. Requests go through BuildManagerRequestBody and then EncodeManagerMessage, while
// ManagerStream cuts received bytes into whole messages however the network split them. Headers
// are copied as they lie in memory, so the structs' layout and the host's byte order are part of
// the format.
std::optional<std::string> EncodeManagerMessage(ManagerForm form, const ManagerMessage& message, int maxBody) {
  if (message.body.size() > static_cast<std::size_t>(maxBody)) return std::nullopt;
  const auto length = static_cast<std::uint16_t>(message.body.size());
  std::string out;
  if (form == ManagerForm::Short) {
    // The short header has one byte for each value; 0x100 would wrap to 0, so it is refused.
    if (message.command > 0xFF || message.status > 0xFF) return std::nullopt;
    const ManagerShortHeader header{static_cast<std::uint8_t>(message.command),
                                    static_cast<std::uint8_t>(message.status), length};
    out.assign(reinterpret_cast<const char*>(&header), sizeof header);
  } else {
    const ServerPacketHeader header{message.command, message.status, 0, length};
    out.assign(reinterpret_cast<const char*>(&header), sizeof header);
  }
  out += message.body;
  return out;
}

std::optional<std::string> BuildManagerRequestBody(std::initializer_list<std::string_view> fields) {
  std::string body;
  std::size_t index = 0;
  for (std::string_view field : fields) {
    if (field.find_first_of(std::string_view("\x01\x02", 2)) != std::string_view::npos) return std::nullopt;
    body += field;
    // The last field gets the record end instead of the field end: 7, 15, 2 becomes 7 kFieldEnd 15
    // kFieldEnd 2 kRecordEnd.
    body += (++index == fields.size()) ? kRecordEnd : kFieldEnd;
  }
  if (body.size() > static_cast<std::size_t>(kManagerMaxRequestBody)) body.resize(kManagerMaxRequestBody);
  return body;
}

std::uint16_t ManagerStatusOf(ManagerForm form, std::string_view buffer) {
  if (buffer.size() < static_cast<std::size_t>(HeaderSize(form))) return 0;
  // The unsigned cast keeps a byte such as 0xFF at 255 instead of sign-extending it to 65535.
  if (form == ManagerForm::Short) return static_cast<std::uint8_t>(buffer[1]);
  std::uint16_t status = 0;
  std::memcpy(&status, buffer.data() + 2, sizeof status);
  return status;
}

bool ManagerStream::Feed(const char* data, std::size_t size, const OnMessage& onMessage) {
  if (broken_) return false;
  pending_.append(data, size);
  const std::size_t headerSize = HeaderSize(form_);
  std::size_t at = 0;
  while (pending_.size() - at >= headerSize) {
    const char* header = pending_.data() + at;
    ManagerMessage message;
    std::uint16_t length = 0;
    if (form_ == ManagerForm::Short) {
      ManagerShortHeader shortHeader;
      std::memcpy(&shortHeader, header, sizeof shortHeader);
      message.command = shortHeader.command;
      message.status = shortHeader.status;
      length = shortHeader.length;
    } else {
      ServerPacketHeader longHeader;
      std::memcpy(&longHeader, header, sizeof longHeader);
      message.command = longHeader.command;
      message.status = longHeader.status;
      length = longHeader.length;
    }
    // Without a believable length the next header can't be found, so the stream stays broken and
    // later Feed calls return false at once.
    if (length > kManagerMaxBody) {
      broken_ = true;
      pending_.clear();
      return false;
    }
    // The header is here but part of its body is not; both stay in pending_ for the next Feed.
    if (pending_.size() - at < headerSize + length) break;
    message.body.assign(header + headerSize, length);
    // This view points into pending_ and is valid only during the callback, which must not feed
    // this same stream.
    const std::string_view raw(header, headerSize + length);
    onMessage(message, raw);
    at += headerSize + length;
  }
  pending_.erase(0, at);
  return true;
}

}  // namespace launch
