// FileOfferPacket: one step of a peer file transfer between two clients. The
// offer itself travels as user message 14 through the conference server;
// every later step goes to the whole conference on relay channel 6.
// Little-endian:
//   offset 0   char[40]  sender user id, zero-padded (no zero at 40 characters)
//   offset 40  u32       code; only the low byte is read (100..109)
//   offset 44  u32       offer id (the send dialog's tick count)
//   offset 48  u32       payload length, at most 38,400
//   offset 52  bytes     payload
// The offer payload (code 100 from the sender):
//   offset 0   u32       file size in bytes
//   offset 4   u32       1
//   offset 8   u32       name length
//   offset 12  char[]    file name, zero-terminated
//
// Rules:
// - One writer (BuildFileOfferPacket) and checked readers: a length is never
//   used before it is checked against what arrived; a malformed packet is
//   refused whole.
// - A packet is built in a zeroed 38,452-byte area and sent as 52 + payload.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kFileOfferSenderBytes = 40;
inline constexpr int kFileOfferHeaderBytes = 52;
inline constexpr std::uint32_t kFileOfferMaxPayload = 38400;
inline constexpr int kFileOfferBufferBytes = kFileOfferHeaderBytes + static_cast<int>(kFileOfferMaxPayload);
inline constexpr int kFileOfferPayloadHeaderBytes = 12;

enum FileOfferCode : int {
  kOfferRequest = 100,     // the offer (sender), or accepted (receiver, repeated)
  kOfferAccepted = 101,    // sender: the upload starts
  kOfferDownloadAt = 102,  // receiver: u32 position 50..100
  kOfferUploadAt = 103,    // sender: u32 position 0..50
  kOfferReceived = 104,    // receiver: the file arrived
  kOfferUploaded = 105,    // sender: the receiver may download
  kOfferReceiveFailed = 106,
  kOfferEndReceive = 107,
  kOfferRefused = 108,     // receiver: refused or cancelled; or "no such offer here"
  kOfferSendFailed = 109,
};

constexpr bool IsFileOfferCode(int code) { return code >= kOfferRequest && code <= kOfferSendFailed; }
// Even codes are for the sender's send dialog, odd ones for the receiver's.
constexpr bool IsForSendDialog(int code) { return code % 2 == 0; }

namespace file_offer_detail {
inline void PutU32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}
inline std::uint32_t GetU32(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
}  // namespace file_offer_detail

// The packet's bytes (52 + payload), or empty when the payload is over
// 38,400 bytes. The sender id is cut at 40 bytes.
inline std::vector<unsigned char> BuildFileOfferPacket(std::string_view senderId, int code, std::uint32_t offerId,
                                                       const void* payload = nullptr, std::uint32_t length = 0) {
  if (length > kFileOfferMaxPayload || (length > 0 && !payload)) return {};
  std::vector<unsigned char> packet(kFileOfferHeaderBytes + length, 0);
  std::memcpy(packet.data(), senderId.data(), std::min<std::size_t>(senderId.size(), kFileOfferSenderBytes));
  file_offer_detail::PutU32(packet.data() + 40, static_cast<std::uint32_t>(code));
  file_offer_detail::PutU32(packet.data() + 44, offerId);
  file_offer_detail::PutU32(packet.data() + 48, length);
  if (length > 0) std::memcpy(packet.data() + kFileOfferHeaderBytes, payload, length);
  return packet;
}

// The offer payload for a file of `size` bytes named `name` (a plain name).
inline std::vector<unsigned char> BuildFileOfferPayload(std::uint32_t size, std::string_view name) {
  std::vector<unsigned char> payload(kFileOfferPayloadHeaderBytes + name.size() + 1, 0);
  file_offer_detail::PutU32(payload.data(), size);
  file_offer_detail::PutU32(payload.data() + 4, 1);
  file_offer_detail::PutU32(payload.data() + 8, static_cast<std::uint32_t>(name.size()));
  std::memcpy(payload.data() + kFileOfferPayloadHeaderBytes, name.data(), name.size());
  return payload;
}

// A checked view of a packet; `payload` points into the bytes read.
struct FileOfferView {
  std::string senderId;  // up to 40 bytes, without the padding
  int code = 0;          // the low byte of the code field
  std::uint32_t offerId = 0;
  std::uint32_t length = 0;
  const unsigned char* payload = nullptr;
};

// The packet in `data`, or nothing when the header is short, the payload
// length is over 38,400 or beyond what arrived, or the code is not 100..109.
// Bytes after 52 + length are ignored.
inline std::optional<FileOfferView> ReadFileOfferPacket(const void* data, std::size_t size) {
  if (!data || size < static_cast<std::size_t>(kFileOfferHeaderBytes)) return std::nullopt;
  const auto* bytes = static_cast<const unsigned char*>(data);
  FileOfferView view;
  view.code = bytes[40];
  view.offerId = file_offer_detail::GetU32(bytes + 44);
  view.length = file_offer_detail::GetU32(bytes + 48);
  if (!IsFileOfferCode(view.code) || view.length > kFileOfferMaxPayload ||
      view.length > size - kFileOfferHeaderBytes)
    return std::nullopt;
  const auto* id = reinterpret_cast<const char*>(bytes);
  view.senderId.assign(id, strnlen(id, kFileOfferSenderBytes));
  view.payload = bytes + kFileOfferHeaderBytes;
  return view;
}

// The position of a 102/103 packet clamped to 0..100, or nothing when the
// payload holds fewer than 4 bytes.
inline std::optional<int> ReadFileOfferPosition(const FileOfferView& view) {
  if (view.length < 4) return std::nullopt;
  const std::uint32_t position = file_offer_detail::GetU32(view.payload);
  return position > 100 ? 100 : static_cast<int>(position);
}

struct FileOfferDetails {
  std::uint32_t size = 0;
  std::uint32_t second = 0;
  std::string name;  // as the peer wrote it: not yet a safe file name
};

// The offer payload of a code-100 packet, or nothing when it is short, or the
// name length runs past the payload or is not followed by its zero.
inline std::optional<FileOfferDetails> ReadFileOfferDetails(const FileOfferView& view) {
  if (view.length < static_cast<std::uint32_t>(kFileOfferPayloadHeaderBytes)) return std::nullopt;
  FileOfferDetails details;
  details.size = file_offer_detail::GetU32(view.payload);
  details.second = file_offer_detail::GetU32(view.payload + 4);
  const std::uint32_t nameLength = file_offer_detail::GetU32(view.payload + 8);
  const std::uint32_t room = view.length - kFileOfferPayloadHeaderBytes;
  if (nameLength >= room) return std::nullopt;  // the zero must fit too
  const auto* name = reinterpret_cast<const char*>(view.payload + kFileOfferPayloadHeaderBytes);
  if (name[nameLength] != '\0' || std::memchr(name, 0, nameLength)) return std::nullopt;
  details.name.assign(name, nameLength);
  return details;
}
