/*
 * Turns chat fonts and chat messages into fixed little-endian byte layouts and back, so the bytes
 * do not depend on struct padding or the machine. One font record layout serves both the profile
 * entry and the packet header. Messages are packed by WriteChatPacket and unpacked by
 * ReadChatPacket, which checks lengths before it hands out a view into the caller's buffer. The
 * text helpers work on UTF-16 bytes: one finds a cut that spares surrogate pairs, the others
 * convert to and from units.
 */
#include "ChatFormat.h"

#include <algorithm>
#include <cstring>

#include "GlobalSettings.h"
#include "plat/files.h"
#include "plat/ini.h"

namespace {

// Byte offsets of the record (a LOGFONTA of 60 bytes, then colour and size).
enum RecordOffset : int {
  kHeight = 0,
  kWidth = 4,
  kEscapement = 8,
  kOrientation = 12,
  kWeight = 16,
  kItalic = 20,
  kUnderline = 21,
  kStrikeOut = 22,
  kCharSet = 23,
  kOutPrecision = 24,
  kClipPrecision = 25,
  kQuality = 26,
  kPitchAndFamily = 27,
  kFaceName = 28,
  kColour = 60,
  kSize = 64,
};

// Byte offsets of the packet header.
enum PacketOffset : int { kRoomNumber = 0, kPeerId = 4, kFont = 56, kTextLength = 124 };

// Low byte first: 0x12345678 is written as 78 56 34 12. Signed values use the same bytes, so -12
// becomes F4 FF FF FF and reads back as -12.
void PutU32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint32_t GetU32(const std::uint8_t* in) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return value;
}
void PutI32(std::uint8_t* out, std::int32_t value) { PutU32(out, static_cast<std::uint32_t>(value)); }
std::int32_t GetI32(const std::uint8_t* in) { return static_cast<std::int32_t>(GetU32(in)); }

// A text field of `width` bytes read up to its first zero, at most width - 1 bytes.
std::size_t FieldLength(const std::uint8_t* field, std::size_t width) {
  // The last byte is neither searched nor counted. A 32-byte field with no zero gives 31, so a
  // copy into a zeroed field of that width keeps a terminator.
  const void* zero = std::memchr(field, 0, width - 1);
  return zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - field) : width - 1;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
char16_t UnitAt(const std::uint8_t* text, int index) {
  return static_cast<char16_t>(text[2 * index] | (text[2 * index + 1] << 8));
}

}  // namespace

void ChatFontRecord::Write(std::uint8_t* out) const {
  // Clearing first puts zeros behind the face name. operator== compares these bytes, so fonts that
  // differ just in leftovers after the name's terminator count as equal.
  std::memset(out, 0, kChatFontRecordBytes);
  PutI32(out + kHeight, font.lfHeight);
  PutI32(out + kWidth, font.lfWidth);
  PutI32(out + kEscapement, font.lfEscapement);
  PutI32(out + kOrientation, font.lfOrientation);
  PutI32(out + kWeight, font.lfWeight);
  out[kItalic] = font.lfItalic;
  out[kUnderline] = font.lfUnderline;
  out[kStrikeOut] = font.lfStrikeOut;
  out[kCharSet] = font.lfCharSet;
  out[kOutPrecision] = font.lfOutPrecision;
  out[kClipPrecision] = font.lfClipPrecision;
  out[kQuality] = font.lfQuality;
  out[kPitchAndFamily] = font.lfPitchAndFamily;
  const auto* face = reinterpret_cast<const std::uint8_t*>(font.lfFaceName);
  std::memcpy(out + kFaceName, face, FieldLength(face, LF_FACESIZE));
  PutU32(out + kColour, colour);
  PutI32(out + kSize, size);
}

ChatFontRecord ChatFontRecord::Read(const std::uint8_t* in) {
  ChatFontRecord r;
  r.font.lfHeight = GetI32(in + kHeight);
  r.font.lfWidth = GetI32(in + kWidth);
  r.font.lfEscapement = GetI32(in + kEscapement);
  r.font.lfOrientation = GetI32(in + kOrientation);
  r.font.lfWeight = GetI32(in + kWeight);
  r.font.lfItalic = in[kItalic];
  r.font.lfUnderline = in[kUnderline];
  r.font.lfStrikeOut = in[kStrikeOut];
  r.font.lfCharSet = in[kCharSet];
  r.font.lfOutPrecision = in[kOutPrecision];
  r.font.lfClipPrecision = in[kClipPrecision];
  r.font.lfQuality = in[kQuality];
  r.font.lfPitchAndFamily = in[kPitchAndFamily];
  // The terminator is not copied, so the face name must already be zero in the fresh record.
  std::memcpy(r.font.lfFaceName, in + kFaceName, FieldLength(in + kFaceName, LF_FACESIZE));
  r.colour = GetU32(in + kColour);
  r.size = GetI32(in + kSize);
  return r;
}

bool ChatFontRecord::operator==(const ChatFontRecord& other) const {
  std::uint8_t a[kChatFontRecordBytes], b[kChatFontRecordBytes];
  Write(a);
  other.Write(b);
  return std::memcmp(a, b, sizeof a) == 0;
}

ChatFontRecord DefaultChatFont(COLORREF colour) {
  ChatFontRecord r;
  ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof r.font, &r.font);
  std::memset(r.font.lfFaceName, 0, sizeof r.font.lfFaceName);
  std::strcpy(r.font.lfFaceName, "Arial");
  r.colour = colour;
  // Tenths of a point: ChatCharFormat doubles it to 200 twips, which is 10 points.
  r.size = 100;
  return r;
}

CHARFORMAT2 ChatCharFormat(const ChatFontRecord& record) {
  CHARFORMAT2 cf{};
  cf.cbSize = sizeof cf;
  // An effect named in the mask whose bit stays clear in dwEffects is switched off, not left as it
  // was.
  cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_SIZE | CFM_COLOR | CFM_FACE;
  // Computed in 64 bits: a size from a peer or a file may be anything.
  const long long twips = static_cast<long long>(record.size) * 2;
  cf.yHeight = static_cast<LONG>(std::clamp<long long>(twips, kChatMinTwips, kChatMaxTwips));
  cf.crTextColor = record.colour;
  cf.bPitchAndFamily = record.font.lfPitchAndFamily;
  const auto* face = reinterpret_cast<const std::uint8_t*>(record.font.lfFaceName);
  std::memcpy(cf.szFaceName, face, FieldLength(face, LF_FACESIZE));
  if (record.font.lfWeight >= FW_BOLD) cf.dwEffects |= CFE_BOLD;
  if (record.font.lfItalic) cf.dwEffects |= CFE_ITALIC;
  if (record.font.lfUnderline) cf.dwEffects |= CFE_UNDERLINE;
  if (record.font.lfStrikeOut) cf.dwEffects |= CFE_STRIKEOUT;
  return cf;
}

std::string ChatFontProfilePath() { return TheSettings().GetAppDataFolder() + "\\config\\PalometSvrInfo.ini"; }

// A missing entry, a wrong size or a bad checksum gives false and leaves record as it was.
bool LoadChatFontRecord(ChatFontRecord& record, const std::string& profilePath) {
  std::uint8_t bytes[kChatFontRecordBytes] = {};
  if (!::GetPrivateProfileStruct("Text", "Font", bytes, sizeof bytes, profilePath.c_str())) return false;
  record = ChatFontRecord::Read(bytes);
  return true;
}

bool SaveChatFontRecord(const ChatFontRecord& record, const std::string& profilePath) {
  const auto slash = profilePath.find_last_of("\\/");
  // Makes the last folder level alone, so its parent must exist. The result is ignored because an
  // existing folder also counts as a failure; a real problem shows in the write below.
  if (slash != std::string::npos) ::CreateDirectory(profilePath.substr(0, slash).c_str(), nullptr);
  std::uint8_t bytes[kChatFontRecordBytes];
  record.Write(bytes);
  return ::WritePrivateProfileStruct("Text", "Font", bytes, sizeof bytes, profilePath.c_str()) != FALSE;
}

bool ReadChatPacket(const void* payload, int length, ChatPacketView& out) {
  if (!payload || length < kChatHeaderBytes) return false;
  const auto* in = static_cast<const std::uint8_t*>(payload);
  const std::uint32_t textBytes = GetU32(in + kTextLength);
  // Compared unsigned before the cast to int, so a length of 0xFFFFFFFF is refused and does not
  // turn into -1. The view is filled after the checks and stays untouched on false.
  if (textBytes > static_cast<std::uint32_t>(length - kChatHeaderBytes)) return false;
  out.roomNumber = GetU32(in + kRoomNumber);
  out.peerId.assign(reinterpret_cast<const char*>(in + kPeerId), FieldLength(in + kPeerId, kChatPeerIdBytes));
  out.font = ChatFontRecord::Read(in + kFont);
  // Points into payload, so the view is valid only while the caller keeps that buffer.
  out.text = in + kChatHeaderBytes;
  out.textBytes = static_cast<int>(textBytes);
  return true;
}

int WriteChatPacket(std::uint8_t* buffer, std::uint32_t roomNumber, const char* peerId, const ChatFontRecord& font,
                    const void* text, int textBytes) {
  // Null text or a negative length gives a header with no text. The buffer needs room for
  // kChatHeaderBytes plus the clamped length.
  const int n = text ? std::clamp(textBytes, 0, kChatMaxTextBytes) : 0;
  std::memset(buffer, 0, kChatHeaderBytes);
  PutU32(buffer + kRoomNumber, roomNumber);
  // At most one byte less than the field is copied; the cleared header supplies the zero.
  if (peerId) std::memcpy(buffer + kPeerId, peerId, std::min<std::size_t>(std::strlen(peerId), kChatPeerIdBytes - 1));
  font.Write(buffer + kFont);
  PutU32(buffer + kTextLength, static_cast<std::uint32_t>(n));
  if (n) std::memcpy(buffer + kChatHeaderBytes, text, static_cast<std::size_t>(n));
  return kChatHeaderBytes + n;
}

int ChatTextCut(const std::uint8_t* text, int bytes, int limit) {
  // Rounds down to whole units, then steps back one unit if the cut would part a surrogate pair.
  // With 10 bytes and limit 7 the cut is 6; if units 2 and 3 form a pair it becomes 4. The test
  // against bytes makes sure a unit after the cut exists.
  int cut = std::max(0, std::min(bytes, limit)) & ~1;
  if (cut > 0 && cut < (bytes & ~1) && IsHighSurrogate(UnitAt(text, cut / 2 - 1)) &&
      IsLowSurrogate(UnitAt(text, cut / 2)))
    cut -= 2;
  return cut;
}

// Surrogate halves without a partner become U+FFFD one for one, so the unit count stays the same:
// D83D 0041 gives FFFD 0041, while D83D DE00 passes through. An odd last byte is dropped.
std::u16string ChatTextUnits(const std::uint8_t* text, int bytes) {
  const int count = std::max(0, bytes) / 2;
  std::u16string units(static_cast<std::size_t>(count), u'\0');
  for (int i = 0; i < count; ++i) {
    const char16_t unit = UnitAt(text, i);
    const bool pairedHigh = IsHighSurrogate(unit) && i + 1 < count && IsLowSurrogate(UnitAt(text, i + 1));
    const bool pairedLow = IsLowSurrogate(unit) && i > 0 && IsHighSurrogate(UnitAt(text, i - 1)) &&
                           units[static_cast<std::size_t>(i - 1)] != u'\xFFFD';
    const bool lone = (IsHighSurrogate(unit) && !pairedHigh) || (IsLowSurrogate(unit) && !pairedLow);
    units[static_cast<std::size_t>(i)] = lone ? u'\xFFFD' : unit;
  }
  return units;
}

std::string ChatTextBytes(std::u16string_view units) {
  std::string bytes(units.size() * 2, '\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return bytes;
}
