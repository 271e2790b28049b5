// The bytes of the remote-desktop pack: what a portal client and the gateway
// (tools/deskgateway, whose header describes the HTTP calls) exchange, and
// what the modules send each other through the gateway.
//
// Numbers are little-endian; a text is u16 byte count + UTF-8 bytes; a blob is
// u32 byte count + bytes. Every reader takes bytes (never a socket) and
// refuses anything that does not add up: a count past the end, bytes left
// over, a frame tile outside its screen, a tile stream that inflates to more
// or fewer bytes than its tiles hold.
//
// Sealing: every body between client and gateway is
//   12-byte random nonce | AES-256-GCM cipher text | 16-byte tag
// under SHA-256("deskportal/1" + secure key). A body that does not open is
// refused by both sides (a gateway that answers unsealed is refused too).
// The login proof is HMAC-SHA256(key, "login" + server nonce + user name).
//
// Envelope (one module message through the gateway):
//   u8 module, text from, text to, blob payload
// The gateway stamps `from` with the sender's session name; module 0 is the
// gateway's own notices (payload: u8 notice, u8 host flag).
//
// Module payloads start with a u8 operation (DeskOp, ChatOp, FileOp).
// Frame (DeskOp::Frame):
//   u16 screen width, u16 screen height, i16 cursor x, i16 cursor y,
//   u8 flags (1: cursor image follows), [u8 cursor w, u8 cursor h,
//   cursor w*h u32 pixels 0xAARRGGBB], u16 tile count,
//   tile count x (u16 x, u16 y, u8 w, u8 h), blob zlib stream of the tiles'
//   pixels in tile order, 3 bytes (R, G, B) per pixel, rows top to bottom.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/gdi.h"

namespace plat::desk {

using Bytes = std::vector<std::uint8_t>;

// ---- Byte records
class ByteWriter {
 public:
  ByteWriter& U8(std::uint8_t value);
  ByteWriter& U16(std::uint16_t value);
  ByteWriter& U32(std::uint32_t value);
  ByteWriter& Text(std::string_view text);  // cut to 65,535 bytes
  ByteWriter& Blob(const void* data, size_t size);
  ByteWriter& Blob(const Bytes& data) { return Blob(data.data(), data.size()); }
  ByteWriter& Raw(const void* data, size_t size);
  Bytes Take() { return std::move(bytes_); }
  const Bytes& Peek() const { return bytes_; }

 private:
  Bytes bytes_;
};

// Every read fails (false) past the end and stays failed.
class ByteReader {
 public:
  ByteReader(const void* data, size_t size) : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
  explicit ByteReader(const Bytes& bytes) : ByteReader(bytes.data(), bytes.size()) {}
  bool U8(std::uint8_t* value);
  bool U16(std::uint16_t* value);
  bool I16(std::int16_t* value);
  bool U32(std::uint32_t* value);
  bool Text(std::string* text);
  bool Blob(Bytes* out);
  // A view of the next `size` bytes.
  bool Raw(size_t size, const std::uint8_t** at);
  bool AtEnd() const { return ok_ && offset_ == size_; }
  bool Ok() const { return ok_; }

 private:
  const std::uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
  bool ok_ = true;
};

// ---- Sealing
struct SealKey {
  std::uint8_t bytes[32];
};
SealKey DeriveSealKey(std::string_view secureKey);
Bytes Seal(const SealKey& key, const Bytes& plain);
std::optional<Bytes> Unseal(const SealKey& key, const void* data, size_t size);
Bytes LoginProof(const SealKey& key, const Bytes& serverNonce, std::string_view userName);
bool SameBytes(const Bytes& a, const Bytes& b);  // in constant time for equal sizes
Bytes RandomBytes(size_t count);

// ---- Envelopes
enum class Module : std::uint8_t { Gateway = 0, Desktop = 1, Chat = 2, Files = 3 };
enum class Notice : std::uint8_t { LoggedIn = 1, LoggedOut = 2 };

struct Envelope {
  Module module = Module::Gateway;
  std::string from;
  std::string to;
  Bytes payload;
};
void WriteEnvelope(ByteWriter& out, const Envelope& envelope);
bool ReadEnvelope(ByteReader& in, Envelope* out);
// A list: u32 count, then the envelopes. Nothing for malformed bytes.
Bytes EncodeEnvelopes(const std::vector<Envelope>& list);
std::optional<std::vector<Envelope>> DecodeEnvelopes(const void* data, size_t size);

// ---- Module operations
enum class DeskOp : std::uint8_t {
  Open = 1,      // viewer -> host
  Accepted = 2,  // host -> viewer: u8 may control
  Refused = 3,   // host -> viewer: text reason
  Close = 4,     // either side
  Frame = 5,     // host -> viewer
  FrameAck = 6,  // viewer -> host: ready for the next frame
  Mouse = 7,     // viewer -> host: u8 MouseAction, u8 button, i16 x, i16 y, i16 wheel
  Key = 8,       // viewer -> host: u16 virtual key, u8 down
  Char = 9,      // viewer -> host: u32 code point (key mapping)
};
enum class ChatOp : std::uint8_t { Open = 1, Close = 2, Text = 3 };
// File transfer carries the file protocol's records (plat/fileprotocol.h:
// Upload, Data, End) after FileOp::Record.
enum class FileOp : std::uint8_t { Open = 1, Close = 2, Record = 3 };
enum class MouseAction : std::uint8_t { Move = 0, Down = 1, Up = 2, Wheel = 3 };

struct MouseInput {
  MouseAction action = MouseAction::Move;
  std::uint8_t button = 0;  // 0 left, 1 right, 2 middle
  int x = 0, y = 0;         // remote screen pixels
  int wheel = 0;
};
Bytes EncodeMouse(const MouseInput& input);
std::optional<MouseInput> DecodeMouse(ByteReader& in);

// ---- Frames
constexpr int kTileSize = 64;
constexpr int kMaxScreenSide = 8192;  // keeps the tile count within u16

struct Tile {
  int x = 0, y = 0, width = 0, height = 0;
};
struct Frame {
  int screenWidth = 0, screenHeight = 0;
  int cursorX = 0, cursorY = 0;
  bool hasCursorImage = false;
  Image cursor;
  std::vector<Tile> tiles;
  Bytes pixels;  // inflated: 3 bytes per tile pixel, in tile order
};

// The colour list of the host (index -> bits per red, green, blue).
struct ColourDepth {
  int red, green, blue;
};
constexpr int kColourLimitCount = 10;
ColourDepth ColourLimitDepth(int index);  // index outside the list: 32-bit
// Pixels reduced to that depth (each channel's top bits, spread over 0..255).
void ReduceColours(Image& image, ColourDepth depth);
// The frame-rate list of the host: the least time between two frames (0 for "Maximum").
constexpr int kFrameRateCount = 21;
int FrameIntervalMs(int index);

// Host side: compares each capture with the last one sent and codes the
// 64 x 64 tiles that changed (all of them when `wholeFrames` is set, or the
// screen size changed).
class FrameEncoder {
 public:
  // zlib level: 0 normal (6), 1 maximum (9), 2 minimum (1).
  void SetCompression(int compression) { compression_ = compression; }
  void Reset() { last_ = Image{}; }
  // The frame payload (after DeskOp::Frame), or nothing when no tile changed
  // and `force` is not set.
  std::optional<Bytes> Encode(const Image& screen, POINT cursor, const Image* cursorImage, bool wholeFrames,
                              bool force);

 private:
  Image last_;
  int compression_ = 0;
};

// Reads a frame payload (after the operation byte). Nothing when malformed.
std::optional<Frame> DecodeFrame(const void* data, size_t size);
// Applies a decoded frame to the viewer's image (resized when the screen size changed).
void ApplyFrame(const Frame& frame, Image& screen);

}  // namespace plat::desk
