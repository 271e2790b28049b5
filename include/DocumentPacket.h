// The shared document's two wire formats: DocumentPacket (one action on the
// shared document: a drawing, a page shown, a zoom, a scroll, a removal, a web
// address) and DocumentRelayBody (a DocumentPacket wrapped with its sender for
// the conference server: the body of request 224 and of the pushed document
// messages), with the payload records of each command.
//
// Rules:
// - Little-endian, read and written in place (see ServerPacket.h).
// - One writer (WriteDocumentPacket) and one reader (ReadDocumentPacket,
//   ReadDocumentRelayBody), used by every sender, receiver and the fuzz
//   targets. The reader answers a checked view or the reason of its refusal:
//   no length or count is used before it is checked against what arrived.
// - A packet goes on the wire as 146 + payload bytes: the two bytes after the
//   payload are zero, so a text sent without terminator arrives terminated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "ServerPacket.h"

// Command codes (19 to 21 are not used; a receiver takes any other code as 22).
enum DocumentCommand : std::uint16_t {
  kDocMark = 8,
  kDocPenStroke = 9,
  kDocMarkerStroke = 10,
  kDocText = 11,
  kDocLine = 12,
  kDocRectangle = 13,
  kDocFilledRectangle = 14,
  kDocEllipse = 15,
  kDocFilledEllipse = 16,
  kDocEraser = 17,
  kDocEraseRect = 18,
  kDocPageShown = 22,
  kDocZoom = 23,
  kDocPicture = 24,
  kDocScroll = 25,
  kDocContentRemoved = 26,
  kDocWebAddress = 27,
  kDocWebScroll = 28,
};

inline constexpr int kDocPageNameBytes = 128;
inline constexpr int kDocPacketHeaderBytes = 144;
// Header plus the two zero bytes after the payload: the wire size of an empty packet.
inline constexpr int kDocPacketOverhead = 146;
// The zeroed buffer a packet is built in.
inline constexpr int kDocPacketBufferBytes = 38544;
inline constexpr int kDocRelayBodyHeaderBytes = 60;
inline constexpr int kDocRelayBodyBufferBytes = 38460;
inline constexpr int kDocSenderIdBytes = 52;
inline constexpr std::uint32_t kDocRelayBodyKind = 10;
// A receiving queue slot holds at most this much of one packet.
inline constexpr int kDocQueueSlotBytes = 38400;
// Zoom 999: "Fit to window size".
inline constexpr int kDocZoomFit = 999;

// Payload limits.
inline constexpr int kDocStrokePiecePoints = 10;
inline constexpr int kDocTextMaxBytes = 4096;
inline constexpr int kDocAddressMaxBytes = 2047;
inline constexpr int kDocNameMaxBytes = 259;  // names are shorter than 260 bytes
inline constexpr int kDocFaceNameBytes = 32;

#pragma pack(push, 1)
struct DocumentPacket {
  char pageName[kDocPageNameBytes];  // no terminator when all 128 bytes are used
  std::uint16_t command;
  std::uint16_t zoom;  // 1 to 300, or 999
  std::int32_t scrollX;
  std::int32_t scrollY;
  std::int32_t length;  // payload bytes
  unsigned char payload[kDocPacketBufferBytes - kDocPacketHeaderBytes];
};

struct DocumentRelayBody {
  char senderId[kDocSenderIdBytes];  // no terminator when all 52 bytes are used
  std::uint32_t kind;                // 10; receivers test the low byte only
  std::uint32_t length;              // packet bytes that follow: payload + 146
  unsigned char packet[kDocRelayBodyBufferBytes - kDocRelayBodyHeaderBytes];
};

struct DocPoint {
  std::int32_t x;
  std::int32_t y;
};

// Commands 9 and 10: one piece of a stroke, followed by `count` DocPoints.
struct DocStrokeRecord {
  std::int32_t previousX;  // -1, -1 when the piece begins a stroke
  std::int32_t previousY;
  std::int32_t colour;  // 0x00BBGGRR
  std::uint16_t width;
  std::uint16_t count;
};

// Commands 12 to 16, always whole.
struct DocShapeRecord {
  std::int32_t colour;
  std::uint16_t width;
  std::uint16_t zero;
  std::int32_t x1, y1, x2, y2;  // line ends, or left, top, right, bottom
};

// The 60-byte font record of a text (the layout of the GDI's LOGFONTA).
struct DocFontRecord {
  std::int32_t height, width, escapement, orientation, weight;
  std::uint8_t italic, underline, strikeOut, charSet;
  std::uint8_t outPrecision, clipPrecision, quality, pitchAndFamily;
  char faceName[kDocFaceNameBytes];
};

// Command 11, followed by the text in UTF-16 without terminator.
struct DocTextRecord {
  std::int32_t x, y;  // top-left of the text
  DocFontRecord font;
  std::int32_t colour;
  std::int32_t textLength;  // bytes
};

// Command 17.
struct DocEraserRecord {
  std::int32_t x, y, side;
};

// Command 18 (a cleared page: -3000, -3000, 3000, 3000).
struct DocRectRecord {
  std::int32_t left, top, right, bottom;
};
#pragma pack(pop)

static_assert(offsetof(DocumentPacket, command) == 128);
static_assert(offsetof(DocumentPacket, zoom) == 130);
static_assert(offsetof(DocumentPacket, scrollX) == 132);
static_assert(offsetof(DocumentPacket, scrollY) == 136);
static_assert(offsetof(DocumentPacket, length) == 140);
static_assert(offsetof(DocumentPacket, payload) == kDocPacketHeaderBytes);
static_assert(sizeof(DocumentPacket) == kDocPacketBufferBytes);
static_assert(offsetof(DocumentRelayBody, kind) == 52);
static_assert(offsetof(DocumentRelayBody, length) == 56);
static_assert(offsetof(DocumentRelayBody, packet) == kDocRelayBodyHeaderBytes);
static_assert(sizeof(DocumentRelayBody) == kDocRelayBodyBufferBytes);
static_assert(sizeof(DocStrokeRecord) == 16);
static_assert(offsetof(DocStrokeRecord, width) == 12 && offsetof(DocStrokeRecord, count) == 14);
static_assert(sizeof(DocShapeRecord) == 24);
static_assert(sizeof(DocFontRecord) == 60);
static_assert(offsetof(DocTextRecord, font) == 8);
static_assert(offsetof(DocTextRecord, colour) == 68);
static_assert(offsetof(DocTextRecord, textLength) == 72);
static_assert(sizeof(DocTextRecord) == 76);
static_assert(sizeof(DocEraserRecord) == 12);
static_assert(sizeof(DocRectRecord) == 16);

// A name that can become a file name as it stands: not empty, no separator,
// no drive, not "." or "..", no "..", no control character.
inline bool IsPlainDocumentName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// Writes a packet (header, command, payload) into `out`, a zeroed buffer of
// kDocPacketBufferBytes; returns its wire size (146 + length), or 0 when the
// payload does not fit the buffer or the name its field (nothing written).
inline int WriteDocumentPacket(DocumentPacket& out, std::string_view pageName, int command, int zoom, int scrollX,
                               int scrollY, const void* payload, int length) {
  if (length < 0 || length > kDocPacketBufferBytes - kDocPacketOverhead) return 0;
  if (pageName.size() > static_cast<std::size_t>(kDocPageNameBytes)) return 0;
  std::memcpy(out.pageName, pageName.data(), pageName.size());
  out.command = static_cast<std::uint16_t>(command);
  out.zoom = static_cast<std::uint16_t>(zoom);
  out.scrollX = scrollX;
  out.scrollY = scrollY;
  out.length = length;
  if (length > 0) std::memcpy(out.payload, payload, static_cast<std::size_t>(length));
  return kDocPacketOverhead + length;
}

// Wraps a packet of `packetSize` wire bytes for request 224 in `out`, a zeroed
// kDocRelayBodyBufferBytes buffer; returns the body length (packet + 60), or 0
// when the packet does not fit or the sender id fills its field.
inline int WriteDocumentRelayBody(DocumentRelayBody& out, std::string_view senderId, const void* packet,
                                  int packetSize) {
  if (packetSize < kDocPacketOverhead || packetSize > kServerPacketMaxBody - kDocRelayBodyHeaderBytes) return 0;
  if (senderId.size() >= static_cast<std::size_t>(kDocSenderIdBytes)) return 0;
  std::memcpy(out.senderId, senderId.data(), senderId.size());
  out.kind = kDocRelayBodyKind;
  out.length = static_cast<std::uint32_t>(packetSize);
  std::memcpy(out.packet, packet, static_cast<std::size_t>(packetSize));
  return kDocRelayBodyHeaderBytes + packetSize;
}

// A packet the reader accepted. The pointers lend the caller's bytes.
struct DocumentPacketView {
  std::string_view pageName;
  int command = 0;
  int zoom = 0;
  int scrollX = 0;
  int scrollY = 0;
  const unsigned char* payload = nullptr;
  int length = 0;  // payload bytes
};

// A field of type T read from unaligned wire bytes.
template <class T>
T LoadWireValue(const unsigned char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

namespace document_wire_detail {

inline const char* CheckName(std::string_view name) {
  if (name.size() > static_cast<std::size_t>(kDocNameMaxBytes)) return "name of 260 bytes or more";
  if (!IsPlainDocumentName(name)) return "name is not a plain file name";
  return nullptr;
}

inline const char* CheckFixed(int length, int expected) { return length == expected ? nullptr : "payload length wrong for its command"; }

}  // namespace document_wire_detail

// The payload of `command` read by its own fields; null when it is sound,
// else the reason. `p` holds `length` payload bytes and the packet's two
// trailer bytes after them. Commands without a payload of their own (22, 19 to 21 and
// the unknown ones) take any payload, which nobody reads.
inline const char* CheckDocumentPayload(int command, const unsigned char* p, int length) {
  using namespace document_wire_detail;
  switch (command) {
    case kDocMark:
    case kDocScroll:
    case kDocWebScroll:
      return CheckFixed(length, 8);
    case kDocPenStroke:
    case kDocMarkerStroke: {
      if (length < static_cast<int>(sizeof(DocStrokeRecord))) return "stroke shorter than its record";
      const int count = LoadWireValue<std::uint16_t>(p + offsetof(DocStrokeRecord, count));
      return CheckFixed(length, static_cast<int>(sizeof(DocStrokeRecord)) + 8 * count);
    }
    case kDocText: {
      if (length < static_cast<int>(sizeof(DocTextRecord))) return "text shorter than its record";
      const int textLength = LoadWireValue<std::int32_t>(p + offsetof(DocTextRecord, textLength));
      if (textLength < 0 || textLength > kDocTextMaxBytes || textLength % 2 != 0) return "text length not even or above 4,096";
      if (textLength > length - static_cast<int>(sizeof(DocTextRecord))) return "text beyond the payload";
      const unsigned char* face = p + offsetof(DocTextRecord, font) + offsetof(DocFontRecord, faceName);
      if (!std::memchr(face, 0, kDocFaceNameBytes)) return "face name not terminated within 32 bytes";
      return nullptr;
    }
    case kDocLine:
    case kDocRectangle:
    case kDocFilledRectangle:
    case kDocEllipse:
    case kDocFilledEllipse:
      return CheckFixed(length, static_cast<int>(sizeof(DocShapeRecord)));
    case kDocEraser:
      return CheckFixed(length, static_cast<int>(sizeof(DocEraserRecord)));
    case kDocEraseRect:
      return CheckFixed(length, static_cast<int>(sizeof(DocRectRecord)));
    case kDocZoom:
      return CheckFixed(length, 4);
    case kDocPicture: {
      if (length <= 8) return "picture without a name";
      const std::string_view name(reinterpret_cast<const char*>(p + 8), static_cast<std::size_t>(length - 8));
      if (name.find('\0') != std::string_view::npos) return "picture name holds a zero byte";
      return CheckName(name);
    }
    case kDocContentRemoved: {
      if (length <= 4) return "removal without a name";
      // Sent as 4 + name bytes: the first trailer byte terminates the name.
      const char* text = reinterpret_cast<const char*>(p + 4);
      const void* end = std::memchr(text, 0, static_cast<std::size_t>(length - 4 + 1));
      if (!end) return "removed name not terminated";
      return CheckName(std::string_view(text, static_cast<std::size_t>(static_cast<const char*>(end) - text)));
    }
    case kDocWebAddress:
      return length <= kDocAddressMaxBytes ? nullptr : "address above 2,047 bytes";
    default:
      return nullptr;
  }
}

// Reads a packet of `size` arrived bytes. On success fills `out` and returns
// null; otherwise returns the reason (and `out` is not to be used). The
// header's length must lie inside what arrived; the page name must be a
// plain name (a packet names its page by file name); the payload must pass
// CheckDocumentPayload.
inline const char* ReadDocumentPacket(const void* data, std::size_t size, DocumentPacketView& out) {
  using namespace document_wire_detail;
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (!bytes || size < static_cast<std::size_t>(kDocPacketOverhead)) return "shorter than a packet header";
  if (size > static_cast<std::size_t>(kDocQueueSlotBytes)) return "longer than 38,400 bytes";
  const int length = LoadWireValue<std::int32_t>(bytes + offsetof(DocumentPacket, length));
  if (length < 0 || static_cast<std::size_t>(length) + kDocPacketOverhead > size) return "payload length beyond what arrived";
  const char* name = reinterpret_cast<const char*>(bytes);
  const std::size_t nameLength = strnlen(name, kDocPageNameBytes);
  out.pageName = std::string_view(name, nameLength);
  if (!IsPlainDocumentName(out.pageName)) return "page name is not a plain file name";
  out.command = LoadWireValue<std::uint16_t>(bytes + offsetof(DocumentPacket, command));
  out.zoom = LoadWireValue<std::uint16_t>(bytes + offsetof(DocumentPacket, zoom));
  out.scrollX = LoadWireValue<std::int32_t>(bytes + offsetof(DocumentPacket, scrollX));
  out.scrollY = LoadWireValue<std::int32_t>(bytes + offsetof(DocumentPacket, scrollY));
  out.payload = bytes + kDocPacketHeaderBytes;
  out.length = length;
  return CheckDocumentPayload(out.command, out.payload, length);
}

// A relay body the reader accepted: its sender and the packet it carries.
struct DocumentRelayBodyView {
  std::string_view senderId;
  int kind = 0;  // the low byte of the kind field
  const unsigned char* packet = nullptr;
  int packetSize = 0;
};

// Reads the body of a pushed document message (`size` body bytes). The kind's
// low byte must be 10; the sender id shorter than 32 bytes (a queue slot's
// field); the packet length at least 146, inside the body, and not shorter
// than its own payload length + 146. The packet itself is left to
// ReadDocumentPacket.
inline const char* ReadDocumentRelayBody(const void* data, std::size_t size, DocumentRelayBodyView& out) {
  using namespace document_wire_detail;
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (!bytes || size < static_cast<std::size_t>(kDocRelayBodyHeaderBytes)) return "shorter than a relay body header";
  out.kind = bytes[offsetof(DocumentRelayBody, kind)];
  if (out.kind != static_cast<int>(kDocRelayBodyKind)) return "kind is not 10";
  const char* sender = reinterpret_cast<const char*>(bytes);
  out.senderId = std::string_view(sender, strnlen(sender, kDocSenderIdBytes));
  if (out.senderId.size() >= 32) return "sender id of 32 bytes or more";
  const std::uint32_t length = LoadWireValue<std::uint32_t>(bytes + offsetof(DocumentRelayBody, length));
  if (length < static_cast<std::uint32_t>(kDocPacketOverhead) || length > size - kDocRelayBodyHeaderBytes)
    return "packet length outside the body";
  const unsigned char* packet = bytes + kDocRelayBodyHeaderBytes;
  const std::int32_t payload = LoadWireValue<std::int32_t>(packet + offsetof(DocumentPacket, length));
  if (payload < 0 || static_cast<std::uint32_t>(payload) + kDocPacketOverhead > length)
    return "payload length beyond the packet length";
  out.packet = packet;
  out.packetSize = static_cast<int>(length);
  return nullptr;
}
