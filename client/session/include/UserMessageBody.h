// The body of request 60, which the server relays to a list of target users:
//   u32 target-list length | char[2000] target ids, each followed by 0x01 |
//   u32 message length | message (u8 code, three zeros, u32 text length, text)
// The body length is 2,008 plus the message length. A text message's text is
// the sender id, 0x01, the payload and 0x02, at most 1,023 bytes; a data
// message carries the caller's bytes unchanged.
#pragma once

#include <string>
#include <vector>

constexpr int kUserMessageTargetBytes = 2000;
constexpr int kUserMessageHeaderBytes = 2008;  // list length, target ids, message length
constexpr int kUserMessageTextLimit = 1023;

// Writes each id followed by 0x01 into `out` (2,000 bytes); the byte count,
// or -1 when the list does not fit or an id holds 0x00, 0x01 or 0x02.
int JoinTargetList(const std::vector<std::string>& targets, char* out);

// Write the whole body into `out` (38,400 bytes) and return its length, or 0
// when it cannot be built: targets or text too long, or a separator byte in
// the sender id, a target id or the payload text.
int BuildUserMessageBody(int code, const char* senderId, const std::vector<std::string>& targets, const char* payload,
                         char* out);
int BuildUserDataMessageBody(int code, const std::vector<std::string>& targets, const void* payload, int payloadLength,
                             char* out);
// The same shape around a document relay body instead of a message: 52-byte
// sender id, u32 kind, u32 length, the data (message length 60 plus the data
// length). No part of the client sends it.
int BuildDocumentRelayMessageBody(const std::vector<std::string>& targets, const char* senderId, int kind,
                                  const void* data, int dataLength, char* out);
