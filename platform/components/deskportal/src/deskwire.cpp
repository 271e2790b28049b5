// Byte records, envelopes, input and frames of the remote-desktop pack.
#include "plat/deskwire.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace plat::desk {

// ---- Byte records

ByteWriter& ByteWriter::U8(std::uint8_t value) {
  bytes_.push_back(value);
  return *this;
}
ByteWriter& ByteWriter::U16(std::uint16_t value) {
  // Low byte first: 0x1234 is stored as 34 12.
  bytes_.push_back(static_cast<std::uint8_t>(value));
  bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
  return *this;
}
ByteWriter& ByteWriter::U32(std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
  return *this;
}
ByteWriter& ByteWriter::Text(std::string_view text) {
  // The length is clamped before it is written. Otherwise 65,536 bytes would go out with a count
  // of 0, and the reader would take the text for the next fields.
  const size_t size = std::min<size_t>(text.size(), 0xFFFF);
  U16(static_cast<std::uint16_t>(size));
  return Raw(text.data(), size);
}
ByteWriter& ByteWriter::Blob(const void* data, size_t size) {
  // Unlike Text, nothing is cut here, so the size must fit 32 bits for count and bytes to agree.
  U32(static_cast<std::uint32_t>(size));
  return Raw(data, size);
}
ByteWriter& ByteWriter::Raw(const void* data, size_t size) {
  const auto* at = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), at, at + size);
  return *this;
}

bool ByteReader::Raw(size_t size, const std::uint8_t** at) {
  // The other reads all come through here. Comparing with the bytes left, rather than adding to
  // offset_, cannot overflow, and offset_ never passes size_. With 3 bytes left a U32 fails, and a
  // U8 after it fails too, although a byte is there.
  if (!ok_ || size > size_ - offset_) return ok_ = false;
  *at = data_ + offset_;
  offset_ += size;
  return true;
}
bool ByteReader::U8(std::uint8_t* value) {
  const std::uint8_t* at;
  if (!Raw(1, &at)) return false;
  *value = at[0];
  return true;
}
bool ByteReader::U16(std::uint16_t* value) {
  const std::uint8_t* at;
  if (!Raw(2, &at)) return false;
  *value = static_cast<std::uint16_t>(at[0] | at[1] << 8);
  return true;
}
bool ByteReader::I16(std::int16_t* value) {
  std::uint16_t raw;
  // The same 16 bits are taken as signed: 0xFFFF becomes -1.
  if (!U16(&raw)) return false;
  *value = static_cast<std::int16_t>(raw);
  return true;
}
bool ByteReader::U32(std::uint32_t* value) {
  const std::uint8_t* at;
  if (!Raw(4, &at)) return false;
  *value = static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
  return true;
}
bool ByteReader::Text(std::string* text) {
  std::uint16_t size;
  const std::uint8_t* at;
  if (!U16(&size) || !Raw(size, &at)) return false;
  text->assign(reinterpret_cast<const char*>(at), size);
  return true;
}
bool ByteReader::Blob(Bytes* out) {
  std::uint32_t size;
  const std::uint8_t* at;
  // Raw checks the count against the bytes at hand before assign allocates, so a huge count costs
  // no memory.
  if (!U32(&size) || !Raw(size, &at)) return false;
  out->assign(at, at + size);
  return true;
}

// ---- Envelopes

void WriteEnvelope(ByteWriter& out, const Envelope& envelope) {
  out.U8(static_cast<std::uint8_t>(envelope.module)).Text(envelope.from).Text(envelope.to).Blob(envelope.payload);
}

bool ReadEnvelope(ByteReader& in, Envelope* out) {
  std::uint8_t module;
  // Checked before the cast, so module holds a named value; 4 and above are refused.
  if (!in.U8(&module) || module > static_cast<std::uint8_t>(Module::Files)) return false;
  out->module = static_cast<Module>(module);
  // A failure part way leaves *out half filled, so the caller has to discard it.
  return in.Text(&out->from) && in.Text(&out->to) && in.Blob(&out->payload);
}

Bytes EncodeEnvelopes(const std::vector<Envelope>& list) {
  ByteWriter out;
  out.U32(static_cast<std::uint32_t>(list.size()));
  for (const Envelope& envelope : list) WriteEnvelope(out, envelope);
  return out.Take();
}

std::optional<std::vector<Envelope>> DecodeEnvelopes(const void* data, size_t size) {
  ByteReader in(data, size);
  std::uint32_t count;
  if (!in.U32(&count)) return std::nullopt;
  // Each envelope takes at least 9 bytes: a count beyond that is a lie.
  if (count > size / 9) return std::nullopt;
  // The check above bounds this allocation by the body's size. The 9 is 1 for the module, 2 + 2
  // for two empty texts and 4 for an empty blob, so a 90-byte body can claim 10 envelopes at most.
  std::vector<Envelope> list(count);
  for (Envelope& envelope : list)
    if (!ReadEnvelope(in, &envelope)) return std::nullopt;
  if (!in.AtEnd()) return std::nullopt;
  return list;
}

// ---- Input

Bytes EncodeMouse(const MouseInput& input) {
  ByteWriter out;
  out.U8(static_cast<std::uint8_t>(DeskOp::Mouse)).U8(static_cast<std::uint8_t>(input.action)).U8(input.button);
  // The casts keep the low 16 bits, which carries negative values: -5 is written as 0xFFFB and I16
  // reads it back as -5. Values must lie within -32768..32767.
  out.U16(static_cast<std::uint16_t>(input.x)).U16(static_cast<std::uint16_t>(input.y));
  out.U16(static_cast<std::uint16_t>(input.wheel));
  return out.Take();
}

std::optional<MouseInput> DecodeMouse(ByteReader& in) {
  MouseInput input;
  std::uint8_t action;
  std::int16_t x, y, wheel;
  // The operation byte that EncodeMouse writes must already have been read from `in`; the nine
  // bytes after it have to be the whole rest.
  if (!in.U8(&action) || !in.U8(&input.button) || !in.I16(&x) || !in.I16(&y) || !in.I16(&wheel) || !in.AtEnd())
    return std::nullopt;
  if (action > static_cast<std::uint8_t>(MouseAction::Wheel) || input.button > 2) return std::nullopt;
  input.action = static_cast<MouseAction>(action);
  input.x = x;
  input.y = y;
  input.wheel = wheel;
  return input;
}

// ---- Colours and frame rates

ColourDepth ColourLimitDepth(int index) {
  // "8 bit = 256", "16 bit = 65.536", "4 bit = 16", "6 bit = 64", "9 bit = 512",
  // "12 bit = 4.096", "15 bit = 32.768", "18 bit = 262.144", "21 bit = 2 Million",
  // "32 bit = True Color".
  static constexpr ColourDepth kDepths[kColourLimitCount] = {
      {3, 3, 2}, {5, 6, 5}, {1, 2, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8}};
  if (index < 0 || index >= kColourLimitCount) return kDepths[kColourLimitCount - 1];
  return kDepths[index];
}

namespace {

// A channel's top `bits` bits, spread back over 0..255 so black and white stay.
std::uint32_t ReduceChannel(std::uint32_t value, int bits) {
  if (bits >= 8) return value;
  // With 2 bits, 100 gives top 1 of 3 levels and becomes (255 + 1) / 3 = 85, while 200 gives top 3
  // and becomes 255. Half of levels is added to round to the nearest value. At least 1 bit is
  // needed, or levels would be 0 and the division would fail.
  const std::uint32_t top = value >> (8 - bits);
  const std::uint32_t levels = (1u << bits) - 1;
  return (top * 255 + levels / 2) / levels;
}

}  // namespace

void ReduceColours(Image& image, ColourDepth depth) {
  if (depth.red >= 8 && depth.green >= 8 && depth.blue >= 8) return;
  // The divisions are done once for the 256 values of a channel, leaving three lookups per pixel.
  // The top byte is carried over unchanged.
  std::uint32_t lookup[3][256];
  for (std::uint32_t v = 0; v < 256; ++v) {
    lookup[0][v] = ReduceChannel(v, depth.red);
    lookup[1][v] = ReduceChannel(v, depth.green);
    lookup[2][v] = ReduceChannel(v, depth.blue);
  }
  for (std::uint32_t& pixel : image.pixels) {
    pixel = (pixel & 0xFF000000u) | lookup[0][(pixel >> 16) & 0xFF] << 16 | lookup[1][(pixel >> 8) & 0xFF] << 8 |
            lookup[2][pixel & 0xFF];
  }
}

int FrameIntervalMs(int index) {
  // "Maximum", "50 FPS", "40 FPS", "25 FPS", "20 FPS", "10 FPS", "8 FPS", "5 FPS",
  // "4 FPS", "2 FPS", "1 FPS", then "N ms delay" for 10 ... 500.
  static constexpr int kIntervals[kFrameRateCount] = {0,  20, 25, 40, 50,  100, 125, 200, 250, 500, 1000,
                                                      10, 20, 40, 50, 80, 100, 200, 250, 400, 500};
  if (index < 0 || index >= kFrameRateCount) return 0;
  // Entries 1 to 10 are 1000 / FPS, so index 3 (25 FPS) gives 40 ms; entries 11 to 20 are the
  // delays themselves.
  return kIntervals[index];
}

// ---- Frames

namespace {

int CompressionLevel(int compression) {
  switch (compression) {
    case 1: return 9;
    case 2: return 1;
    default: return 6;
  }
}

// Both images must have the same size and contain the tile, as nothing is checked here. Whole
// 32-bit pixels are compared, so a change in the top byte counts although that byte is not sent.
bool TileDiffers(const Image& a, const Image& b, const Tile& tile) {
  for (int row = tile.y; row < tile.y + tile.height; ++row) {
    const std::uint32_t* left = &a.pixels[static_cast<size_t>(row) * a.width + tile.x];
    const std::uint32_t* right = &b.pixels[static_cast<size_t>(row) * b.width + tile.x];
    if (std::memcmp(left, right, sizeof(std::uint32_t) * tile.width) != 0) return true;
  }
  return false;
}

std::optional<Bytes> Deflate(const Bytes& raw, int level) {
  // compressBound gives the worst case, so the output fits even when the data does not shrink.
  // compress2 then sets size to the bytes really used.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK) return std::nullopt;
  out.resize(size);
  return out;
}

// Inflates exactly `expected` bytes; anything else is malformed.
bool InflateExactly(const Bytes& packed, size_t expected, Bytes* out) {
  // Deflate cannot shrink more than about 1032:1; a larger claim is not
  // allocated for.
  if (expected > packed.size() * 1040 + 64) return false;
  // One byte of room beyond the tiles shows a stream that has more to give.
  out->assign(expected + 1, 0);
  // Zeroed so that zlib uses its own allocator.
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = out->data();
  stream.avail_out = static_cast<uInt>(out->size());
  // The whole input and room for the whole output are present, so a single call must reach the end
  // of the stream.
  const int result = inflate(&stream, Z_FINISH);
  // One 64 x 64 tile expects 12,288 bytes. A stream of 12,289 runs into the spare byte and misses
  // the total, a shorter one ends below it, and bytes after the stream's end leave avail_in above
  // 0.
  const bool whole = result == Z_STREAM_END && stream.total_out == expected && stream.avail_in == 0;
  inflateEnd(&stream);
  out->resize(expected);
  return whole;
}

}  // namespace

std::optional<Bytes> FrameEncoder::Encode(const Image& screen, POINT cursor, const Image* cursorImage,
                                          bool wholeFrames, bool force) {
  // With sides up to 8192 there are at most 128 x 128 = 16,384 tiles, which fits the u16 count.
  if (screen.width <= 0 || screen.height <= 0 || screen.width > kMaxScreenSide || screen.height > kMaxScreenSide)
    return std::nullopt;
  const bool sizeChanged = last_.width != screen.width || last_.height != screen.height;
  std::vector<Tile> tiles;
  for (int y = 0; y < screen.height; y += kTileSize) {
    for (int x = 0; x < screen.width; x += kTileSize) {
      // Tiles at the right and bottom edges are cut to the screen: at 1920 x 1080 the 17th row
      // starts at y 1024 and is 56 high.
      const Tile tile{x, y, std::min(kTileSize, screen.width - x), std::min(kTileSize, screen.height - y)};
      // sizeChanged is tested first because TileDiffers would read outside last_ if the sizes
      // differed.
      if (sizeChanged || TileDiffers(screen, last_, tile)) tiles.push_back(tile);
    }
  }
  // An unchanged screen still sends no tiles in this mode, and after a size change the list is
  // complete already.
  if (!tiles.empty() && wholeFrames && !sizeChanged) {
    // Complete frames: any change sends every tile.
    tiles.clear();
    for (int y = 0; y < screen.height; y += kTileSize)
      for (int x = 0; x < screen.width; x += kTileSize)
        tiles.push_back({x, y, std::min(kTileSize, screen.width - x), std::min(kTileSize, screen.height - y)});
  }
  // A cursor move alone yields nothing unless `force` is set; then the frame has no tiles and a
  // zlib stream of zero bytes.
  if (tiles.empty() && !force) return std::nullopt;
  Bytes raw;
  // ApplyFrame walks tiles, rows and columns in this same order, so the two loops must change
  // together.
  for (const Tile& tile : tiles) {
    for (int row = tile.y; row < tile.y + tile.height; ++row) {
      const std::uint32_t* at = &screen.pixels[static_cast<size_t>(row) * screen.width + tile.x];
      for (int column = 0; column < tile.width; ++column) {
        raw.push_back(static_cast<std::uint8_t>(at[column] >> 16));
        raw.push_back(static_cast<std::uint8_t>(at[column] >> 8));
        raw.push_back(static_cast<std::uint8_t>(at[column]));
      }
    }
  }
  std::optional<Bytes> packed = Deflate(raw, CompressionLevel(compression_));
  // last_ is still the earlier capture here, so the next call finds the same changes again.
  if (!packed) return std::nullopt;
  ByteWriter out;
  out.U16(static_cast<std::uint16_t>(screen.width)).U16(static_cast<std::uint16_t>(screen.height));
  out.U16(static_cast<std::uint16_t>(cursor.x)).U16(static_cast<std::uint16_t>(cursor.y));
  // The sides must fit one byte each. A larger cursor goes out as flag 0, and the viewer gets just
  // the position.
  const bool withCursor = cursorImage && cursorImage->width > 0 && cursorImage->width <= 255 &&
                          cursorImage->height > 0 && cursorImage->height <= 255;
  out.U8(withCursor ? 1 : 0);
  if (withCursor) {
    out.U8(static_cast<std::uint8_t>(cursorImage->width)).U8(static_cast<std::uint8_t>(cursorImage->height));
    // The reader expects exactly width x height pixels, so the image must hold that many.
    for (std::uint32_t pixel : cursorImage->pixels) out.U32(pixel);
  }
  out.U16(static_cast<std::uint16_t>(tiles.size()));
  for (const Tile& tile : tiles) {
    out.U16(static_cast<std::uint16_t>(tile.x)).U16(static_cast<std::uint16_t>(tile.y));
    out.U8(static_cast<std::uint8_t>(tile.width)).U8(static_cast<std::uint8_t>(tile.height));
  }
  out.Blob(*packed);
  // Stored once the payload is complete: the next comparison is against what this frame describes.
  last_ = screen;
  return out.Take();
}

std::optional<Frame> DecodeFrame(const void* data, size_t size) {
  ByteReader in(data, size);
  Frame frame;
  std::uint16_t width, height, count;
  std::int16_t cursorX, cursorY;
  std::uint8_t flags;
  if (!in.U16(&width) || !in.U16(&height) || !in.I16(&cursorX) || !in.I16(&cursorY) || !in.U8(&flags))
    return std::nullopt;
  if (width == 0 || height == 0 || width > kMaxScreenSide || height > kMaxScreenSide || flags > 1)
    return std::nullopt;
  frame.screenWidth = width;
  frame.screenHeight = height;
  frame.cursorX = cursorX;
  frame.cursorY = cursorY;
  if (flags & 1) {
    std::uint8_t cw, ch;
    if (!in.U8(&cw) || !in.U8(&ch) || cw == 0 || ch == 0) return std::nullopt;
    frame.hasCursorImage = true;
    frame.cursor.width = cw;
    frame.cursor.height = ch;
    frame.cursor.hasAlpha = true;
    frame.cursor.pixels.resize(static_cast<size_t>(cw) * ch);
    for (std::uint32_t& pixel : frame.cursor.pixels)
      if (!in.U32(&pixel)) return std::nullopt;
  }
  if (!in.U16(&count)) return std::nullopt;
  size_t pixelBytes = 0;
  // The count is a u16, so at most 65,535 tiles are allocated before their records are read.
  frame.tiles.resize(count);
  for (Tile& tile : frame.tiles) {
    std::uint16_t x, y;
    std::uint8_t w, h;
    if (!in.U16(&x) || !in.U16(&y) || !in.U8(&w) || !in.U8(&h)) return std::nullopt;
    // The sums are done in int and cannot wrap. On a screen 100 wide, a tile at x 64 may be 36
    // wide but not 37. ApplyFrame relies on this check and does none of its own.
    if (w == 0 || h == 0 || w > kTileSize || h > kTileSize || x + w > width || y + h > height) return std::nullopt;
    tile = {x, y, w, h};
    pixelBytes += static_cast<size_t>(w) * h * 3;
  }
  Bytes packed;
  if (!in.Blob(&packed) || !in.AtEnd()) return std::nullopt;
  // Makes frame.pixels exactly as long as the tiles need, which ApplyFrame also counts on.
  if (!InflateExactly(packed, pixelBytes, &frame.pixels)) return std::nullopt;
  return frame;
}

void ApplyFrame(const Frame& frame, Image& screen) {
  if (screen.width != frame.screenWidth || screen.height != frame.screenHeight) {
    screen.width = frame.screenWidth;
    screen.height = frame.screenHeight;
    // Starts as opaque black; parts that no tile covers stay so until a later frame brings them.
    screen.pixels.assign(static_cast<size_t>(screen.width) * screen.height, 0xFF000000u);
    screen.hasAlpha = false;
  }
  // Runs on across tiles without being reset, 3 bytes per pixel, so the frame must come from
  // DecodeFrame or match its rules.
  const std::uint8_t* at = frame.pixels.data();
  for (const Tile& tile : frame.tiles) {
    for (int row = tile.y; row < tile.y + tile.height; ++row) {
      std::uint32_t* out = &screen.pixels[static_cast<size_t>(row) * screen.width + tile.x];
      for (int column = 0; column < tile.width; ++column, at += 3)
        out[column] = 0xFF000000u | static_cast<std::uint32_t>(at[0]) << 16 | static_cast<std::uint32_t>(at[1]) << 8 | at[2];
    }
  }
}

}  // namespace plat::desk
