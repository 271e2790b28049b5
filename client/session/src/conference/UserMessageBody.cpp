/*
 * Lays out the bodies of outgoing user messages in a buffer the caller provides and returns the
 * body length, or 0 when the input is refused. Each builder first makes its message in a string,
 * then Assemble puts it behind a header that holds the target list and both lengths. Text messages
 * are refused if they contain a separator byte, while raw data and relayed documents may hold
 * arbitrary bytes because their length is stated. No state is kept between calls.
 */
#include "UserMessageBody.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "ServerPacket.h"

namespace {

constexpr int kDocumentSenderBytes = 52;

bool HasSeparator(std::string_view text) {
  // The view needs its explicit length of 3: built from the literal alone it would end at the
  // leading zero byte and match nothing.
  return text.find_first_of(std::string_view("\0\x01\x02", 3)) != std::string_view::npos;
}

// memcpy is used because the offsets need not be aligned; the value goes out in the byte order of
// the host.
void PutU32(char* at, std::uint32_t value) { std::memcpy(at, &value, sizeof value); }

// Writes the target list and the message (`message` of `messageLength`
// bytes) into `out`; the body length or 0.
int Assemble(const std::vector<std::string>& targets, const char* message, int messageLength, char* out) {
  // Tested before the first write, so a message that does not fit leaves `out` untouched. A bad
  // target list is found only later, when `out` has already been cleared.
  if (messageLength < 0 || kUserMessageHeaderBytes + messageLength > kServerPacketMaxBody) return 0;
  // Clearing the header first makes the unused tail of the target field zeros instead of whatever
  // the buffer held.
  std::memset(out, 0, kUserMessageHeaderBytes);
  const int listLength = JoinTargetList(targets, out + 4);
  if (listLength < 0) return 0;
  PutU32(out, static_cast<std::uint32_t>(listLength));
  PutU32(out + 4 + kUserMessageTargetBytes, static_cast<std::uint32_t>(messageLength));
  std::memcpy(out + kUserMessageHeaderBytes, message, static_cast<size_t>(messageLength));
  return kUserMessageHeaderBytes + messageLength;
}

// u8 code, three zeros, u32 text length, then the text.
std::string MessageRecord(int code, std::string_view text) {
  std::string record(8, '\0');
  // Only the low byte of the code travels; the receiver reads it back as an unsigned char.
  record[0] = static_cast<char>(code);
  PutU32(record.data() + 4, static_cast<std::uint32_t>(text.size()));
  record.append(text);
  return record;
}

}  // namespace

// Every id costs its length plus one, so "ann" and "bob" use 8 bytes, the last id closed by 0x01
// as well. An empty list gives 0, a valid length, which is why failure is -1.
int JoinTargetList(const std::vector<std::string>& targets, char* out) {
  int used = 0;
  for (const std::string& id : targets) {
    if (HasSeparator(id)) return -1;
    if (used + static_cast<int>(id.size()) + 1 > kUserMessageTargetBytes) return -1;
    std::memcpy(out + used, id.data(), id.size());
    used += static_cast<int>(id.size());
    out[used++] = '\x01';
  }
  return used;
}

int BuildUserMessageBody(int code, const char* senderId, const std::vector<std::string>& targets, const char* payload,
                         char* out) {
  const std::string_view sender = senderId ? senderId : "";
  const std::string_view text = payload ? payload : "";
  if (HasSeparator(sender) || HasSeparator(text)) return 0;
  std::string formatted;
  // Sender "ann" with text "5," becomes ann, 0x01, 5, comma, 0x02: 7 bytes, and 15 once
  // MessageRecord has added its 8 byte head.
  formatted.append(sender).append(1, '\x01').append(text).append(1, '\x02');
  // A longer text would lose its closing 0x02 and reach every target malformed.
  if (static_cast<int>(formatted.size()) > kUserMessageTextLimit) return 0;
  const std::string record = MessageRecord(code, formatted);
  return Assemble(targets, record.data(), static_cast<int>(record.size()), out);
}

int BuildUserDataMessageBody(int code, const std::vector<std::string>& targets, const void* payload, int payloadLength,
                             char* out) {
  if (payloadLength < 0 || (payloadLength > 0 && !payload)) return 0;
  // Bounds the length before the payload is copied and before the head and header sizes are added
  // to it as int.
  if (payloadLength > kServerPacketMaxBody) return 0;
  const std::string record =
      MessageRecord(code, payloadLength > 0 ? std::string_view(static_cast<const char*>(payload), static_cast<size_t>(payloadLength)) : std::string_view());
  return Assemble(targets, record.data(), static_cast<int>(record.size()), out);
}

int BuildDocumentRelayMessageBody(const std::vector<std::string>& targets, const char* senderId, int kind,
                                  const void* data, int dataLength, char* out) {
  if (dataLength < 0 || (dataLength > 0 && !data) || dataLength > kServerPacketMaxBody) return 0;
  // Sender id at 0, kind at 52, data length at 56, data from 60. The zero fill also ends the id:
  // at most 51 characters are copied, a longer id is cut, and byte 51 stays zero.
  std::string message(kDocumentSenderBytes + 8, '\0');
  if (senderId) std::strncpy(message.data(), senderId, kDocumentSenderBytes - 1);
  PutU32(message.data() + kDocumentSenderBytes, static_cast<std::uint32_t>(kind));
  PutU32(message.data() + kDocumentSenderBytes + 4, static_cast<std::uint32_t>(dataLength));
  if (dataLength > 0) message.append(static_cast<const char*>(data), static_cast<size_t>(dataLength));
  return Assemble(targets, message.data(), static_cast<int>(message.size()), out);
}
