// The chat texts as they travel and are stored: the 68-byte font record of a
// chat line (kept in the profile file and sent inside every chat packet), the
// chat packet of relay channel 4, and the UTF-16LE byte cuts of chat lines.
// No window here: everything works on bytes and is tested directly.
//
// Rules:
// - Records and packets are read and written byte by byte, little-endian,
//   never through struct padding.
// - Everything read comes from another program or a file: a face name
//   without its zero is read as at most 31 bytes; a packet whose header or
//   text length does not fit what arrived is refused.
// - Text cuts count UTF-16LE bytes, are even and never split a surrogate pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "plat/gdi.h"
#include "plat/richedit.h"

inline constexpr int kChatFontRecordBytes = 68;

struct ChatFontRecord {
  LOGFONTA font{};
  COLORREF colour = 0;
  int32_t size = 0;  // tenths of a point

  void Write(std::uint8_t* out) const;  // kChatFontRecordBytes
  static ChatFontRecord Read(const std::uint8_t* in);
  bool operator==(const ChatFontRecord& other) const;
};

// The system's default GUI font with the face "Arial", in `colour`, 10 points.
ChatFontRecord DefaultChatFont(COLORREF colour = 0);

// The character format a record shows as: bold, italic, underline,
// strike-out, size, colour and face (mask 0xE000000F); the height in twips
// is the size times two, clamped to kChatMinTwips..kChatMaxTwips.
inline constexpr LONG kChatMinTwips = 20;
inline constexpr LONG kChatMaxTwips = 32760;
CHARFORMAT2 ChatCharFormat(const ChatFontRecord& record);

// The profile file of the chat font ("config\PalometSvrInfo.ini" under the
// program's data folder), section "Text", key "Font".
std::string ChatFontProfilePath();
// False (record untouched) when the key is missing or does not check.
bool LoadChatFontRecord(ChatFontRecord& record, const std::string& profilePath);
bool SaveChatFontRecord(const ChatFontRecord& record, const std::string& profilePath);

// ----- the chat packet (relay channel 4 payload)
//   0  u32 room number      4  char[52] peer id      56  ChatFontRecord
//   124 u32 text length     128 the text, UTF-16LE, no terminator
inline constexpr int kChatPeerIdBytes = 52;
inline constexpr int kChatHeaderBytes = 128;
inline constexpr int kChatMaxTextBytes = 38400;
inline constexpr int kChatPacketBufferBytes = kChatHeaderBytes + kChatMaxTextBytes;

struct ChatPacketView {
  std::uint32_t roomNumber = 0;
  std::string peerId;  // at most 51 bytes, up to the first zero
  ChatFontRecord font;
  const std::uint8_t* text = nullptr;  // points into the payload
  int textBytes = 0;
};

// False for a payload under 128 bytes or a text length beyond what arrived.
bool ReadChatPacket(const void* payload, int length, ChatPacketView& out);
// Writes the packet into `buffer` (kChatPacketBufferBytes) and returns its
// length (128 + text bytes); the text is cut to kChatMaxTextBytes.
int WriteChatPacket(std::uint8_t* buffer, std::uint32_t roomNumber, const char* peerId, const ChatFontRecord& font,
                    const void* text, int textBytes);

// ----- UTF-16LE chat text

// The largest even length not above `limit` (nor `bytes`) that does not end
// between the two halves of a surrogate pair.
int ChatTextCut(const std::uint8_t* text, int bytes, int limit);
// The text as UTF-16 units: an odd last byte dropped, every unpaired
// surrogate replaced by U+FFFD.
std::u16string ChatTextUnits(const std::uint8_t* text, int bytes);
// Back to UTF-16LE bytes.
std::string ChatTextBytes(std::u16string_view units);
