// PCX, WBMP and PNM readers and the BMP writer.
#include "ImageReaders.h"

#include <cctype>
#include <cstring>

namespace imgconv {

namespace {

// Turns the bytes of PCX, WBMP and PNM pictures into one top-down RGB image type, and turns that
// type into a BMP file held in memory. Each reader parses its header, puts the sizes through
// IsTakenSize, compares the bytes at hand with what those sizes need, and after that gets its
// image from Blank and fills it. That order matters, because the sizes come from the input and
// decide how much memory is asked for. A refused picture is an empty optional. The functions share
// no state; the input is a borrowed pointer and length.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

RgbImage Blank(int width, int height) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
  return image;
}

void Put(RgbImage& image, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // There is no bounds check here: callers keep x and y inside the sizes given to Blank.
  std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 3];
  p[0] = r, p[1] = g, p[2] = b;
}

// ----- PCX
constexpr std::size_t kPcxHeader = 128;

// Decodes the run-length data into exactly `out.size()` bytes; false when the
// data ends first.
bool DecodePcxRuns(const std::uint8_t* data, std::size_t size, std::size_t& at, std::vector<std::uint8_t>& out) {
  std::size_t written = 0;
  while (written < out.size()) {
    if (at >= size) return false;
    std::uint8_t byte = data[at++];
    std::size_t count = 1;
    // Two set top bits mark a run whose length is the low six bits: C5 07 gives five bytes of 07.
    // A plain value from C0 up therefore has to be stored as a run of one, such as C1 C8.
    if ((byte & 0xC0) == 0xC0) {
      count = byte & 0x3F;
      if (at >= size) return false;
      byte = data[at++];
    }
    // A run reaching past the end of the output is cut there, and a run of length 0 writes nothing
    // though both its bytes are used up.
    for (; count > 0 && written < out.size(); --count) out[written++] = byte;
  }
  return true;
}

}  // namespace

bool IsTakenSize(std::uint64_t width, std::uint64_t height) {
  // Both sides are bounded before they are multiplied, so the product is only formed from values
  // up to kMaxPixels. Callers cast the sizes to int after this test.
  return width > 0 && height > 0 && width <= kMaxPixels && height <= kMaxPixels && width * height <= kMaxPixels;
}

std::optional<RgbImage> ReadPcx(const std::uint8_t* data, std::size_t size) {
  if (size < kPcxHeader || data[0] != 0x0A || data[2] > 1) return std::nullopt;
  const int bits = data[3];
  const int planes = data[65];
  const int bytesPerLine = U16(data + 66);
  const int xMin = U16(data + 4), yMin = U16(data + 6), xMax = U16(data + 8), yMax = U16(data + 10);
  if (xMax < xMin || yMax < yMin) return std::nullopt;
  // The corners are inclusive, so xMin 0 and xMax 99 make a width of 100.
  const int width = xMax - xMin + 1, height = yMax - yMin + 1;
  const bool known = (bits == 1 && (planes == 1 || planes == 4)) || (bits == 8 && (planes == 1 || planes == 3 || planes == 4)) ||
                     (bits == 4 && planes == 1);
  if (!known || !IsTakenSize(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) return std::nullopt;
  // A plane's line must hold the whole width, or the pixel loop would read into the next plane or
  // line: 10 pixels of 1 bit need 2 bytes, and a line of 1 byte is refused.
  if (static_cast<std::int64_t>(bytesPerLine) * 8 < static_cast<std::int64_t>(width) * bits) return std::nullopt;
  // A line is padded to an even count at most: a longer one only asks for memory.
  if (bytesPerLine > (width * bits + 7) / 8 + 1) return std::nullopt;
  const std::size_t lineBytes = static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(planes);
  const std::size_t needed = lineBytes * static_cast<std::size_t>(height);
  // Two run bytes make at most 63 pixel bytes: data that cannot fill the picture is refused before it is made.
  const std::size_t available = size - kPcxHeader;
  // For 6300 needed bytes the left side is 100; 190 available bytes give 96 and are refused, 200
  // give 101 and pass. The added 1 leaves room for rounding, and DecodePcxRuns still fails if the
  // data runs short.
  if (data[2] == 1 ? needed / 63 > available / 2 + 1 : needed > available) return std::nullopt;
  std::vector<std::uint8_t> pixels(needed);
  std::size_t at = kPcxHeader;
  if (data[2] == 1) {
    if (!DecodePcxRuns(data, size, at, pixels)) return std::nullopt;
  } else {
    if (size - at < pixels.size()) return std::nullopt;
    std::memcpy(pixels.data(), data + at, pixels.size());
    at += pixels.size();
  }
  // An 8-bit single-plane picture keeps its palette in the last 769 bytes.
  const std::uint8_t* palette = data + 16;  // the header's 16 colours
  if (bits == 8 && planes == 1) {
    // The byte 0C stands just before the 768 palette bytes, which are 256 colours of 3 bytes.
    // Without it the picture is refused.
    if (size < kPcxHeader + 769 || data[size - 769] != 0x0C) return std::nullopt;
    palette = data + size - 768;
  }
  RgbImage image = Blank(width, height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* line = &pixels[static_cast<std::size_t>(y) * lineBytes];
    for (int x = 0; x < width; ++x) {
      // The planes of a line lie one after another, red, green, then blue. A fourth plane is
      // counted in lineBytes but its values are not used.
      if (bits == 8 && planes >= 3) {
        Put(image, x, y, line[x], line[bytesPerLine + x], line[2 * bytesPerLine + x]);
        continue;
      }
      int index = 0;
      if (bits == 8) {
        index = line[x];
      } else if (bits == 4) {
        // The left pixel of a pair is in the high half of the byte: 5A gives index 5, then 10.
        index = (line[x / 2] >> ((x % 2) ? 0 : 4)) & 0x0F;
      } else {
        // Each plane adds one bit of the index, plane 0 the lowest: bits 1, 0, 1, 0 from planes 0
        // to 3 make index 5. The leftmost pixel is the top bit of its byte.
        for (int plane = 0; plane < planes; ++plane)
          index |= ((line[plane * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << plane;
        // With one plane the bit is taken directly as black or white, and the header's colours are
        // ignored.
        if (planes == 1) {
          const std::uint8_t level = index ? 255 : 0;
          Put(image, x, y, level, level, level);
          continue;
        }
      }
      // The index stays within the chosen palette: at most 15 for the header's colours and at most
      // 255 for the one at the end.
      const std::uint8_t* c = palette + index * 3;
      Put(image, x, y, c[0], c[1], c[2]);
    }
  }
  return image;
}

// ----- WBMP (type 0: black and white, 1 bit, rows padded to a byte)
namespace {

// Reads a number stored seven bits to a byte, highest first, where a set top bit means another
// byte follows: 81 00 gives 128. Five bytes hold at most 35 bits, so the value cannot overflow; a
// fifth byte that still asks for more is refused.
bool ReadMultiByte(const std::uint8_t* data, std::size_t size, std::size_t& at, std::uint64_t& value) {
  value = 0;
  for (int i = 0; i < 5; ++i) {
    if (at >= size) return false;
    const std::uint8_t byte = data[at++];
    value = (value << 7) | (byte & 0x7F);
    if (!(byte & 0x80)) return true;
  }
  return false;
}

}  // namespace

std::optional<RgbImage> ReadWbmp(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  std::uint64_t type = 0, width = 0, height = 0;
  if (!ReadMultiByte(data, size, at, type) || type != 0) return std::nullopt;
  if (at >= size || data[at++] != 0) return std::nullopt;  // fixed header
  if (!ReadMultiByte(data, size, at, width) || !ReadMultiByte(data, size, at, height)) return std::nullopt;
  if (!IsTakenSize(width, height)) return std::nullopt;
  const std::size_t rowBytes = static_cast<std::size_t>((width + 7) / 8);
  // Dividing the remaining bytes avoids a product that could overflow, and rowBytes is at least 1
  // because a width of 0 was refused above.
  if ((size - at) / rowBytes < height) return std::nullopt;
  RgbImage image = Blank(static_cast<int>(width), static_cast<int>(height));
  for (std::uint64_t y = 0; y < height; ++y)
    for (std::uint64_t x = 0; x < width; ++x) {
      const bool white = (data[at + y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
      const std::uint8_t level = white ? 255 : 0;
      Put(image, static_cast<int>(x), static_cast<int>(y), level, level, level);
    }
  return image;
}

// ----- PNM: P1 to P6, comments after '#', maximum values up to 65535.
namespace {

// A read position moving forward over borrowed bytes, which must outlive the object. Each reading
// method tests the end before it touches a byte.
class PnmText {
 public:
  PnmText(const std::uint8_t* data, std::size_t size, std::size_t at) : data_(data), size_(size), at_(at) {}
  // The next decimal number after blanks and comments; false at the end or on
  // anything else.
  bool Number(std::uint64_t& value) {
    SkipBlanks();
    if (at_ >= size_ || !std::isdigit(data_[at_])) return false;
    value = 0;
    while (at_ < size_ && std::isdigit(data_[at_])) {
      value = value * 10 + static_cast<std::uint64_t>(data_[at_++] - '0');
      // Testing after every digit keeps the next multiplication by ten far inside 64 bits, however
      // many digits the text has.
      if (value > 0xFFFFFFFFull) return false;
    }
    return true;
  }
  // P1's pixels may stand without blanks between them.
  bool Bit(int& value) {
    SkipBlanks();
    if (at_ >= size_ || (data_[at_] != '0' && data_[at_] != '1')) return false;
    value = data_[at_++] - '0';
    return true;
  }
  // The one blank that ends the header of the binary forms.
  bool EndHeader() {
    if (at_ >= size_ || !std::isspace(data_[at_])) return false;
    // Exactly one byte is skipped, since the next may be a pixel whose value happens to look like
    // a blank.
    ++at_;
    return true;
  }
  std::size_t At() const { return at_; }

 private:
  // A comment is skipped up to its line end, which the next turn of the loop takes as a blank, so
  // several comments in a row work too.
  void SkipBlanks() {
    while (at_ < size_) {
      if (std::isspace(data_[at_])) {
        ++at_;
      } else if (data_[at_] == '#') {
        while (at_ < size_ && data_[at_] != '\n' && data_[at_] != '\r') ++at_;
      } else {
        break;
      }
    }
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_;
};

}  // namespace

std::optional<RgbImage> ReadPnm(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || data[0] != 'P' || data[1] < '1' || data[1] > '6') return std::nullopt;
  const int kind = data[1] - '0';
  const bool bitmap = kind == 1 || kind == 4;
  const int channels = (kind == 3 || kind == 6) ? 3 : 1;
  PnmText text(data, size, 2);
  // The bitmap kinds carry no maximum in their header; the 1 set here lets level() map their
  // samples 0 and 1 to 0 and 255.
  std::uint64_t width = 0, height = 0, maxValue = 1;
  if (!text.Number(width) || !text.Number(height)) return std::nullopt;
  if (!bitmap && (!text.Number(maxValue) || maxValue == 0 || maxValue > 65535)) return std::nullopt;
  if (!IsTakenSize(width, height)) return std::nullopt;
  const std::uint64_t pixels = width * height;
  const std::size_t afterHeader = size - text.At();
  // Every sample takes at least one byte of text, or its bytes in the binary forms.
  const std::uint64_t leastBytes = kind == 4 ? (width + 7) / 8 * height
                                 : kind == 1 ? pixels
                                             : pixels * static_cast<std::uint64_t>(channels) * (kind <= 3 ? 1 : maxValue > 255 ? 2 : 1);
  // This comes before Blank so that a short file cannot ask for a large image. The count still
  // includes the blank ending the header, so the binary forms are measured again after EndHeader.
  if (afterHeader < leastBytes) return std::nullopt;
  RgbImage image = Blank(static_cast<int>(width), static_cast<int>(height));
  auto level = [&](std::uint64_t sample) {
    if (sample > maxValue) sample = maxValue;
    // Adding half the maximum rounds to the nearest level: sample 2 of 7 gives (510 + 3) / 7 = 73,
    // where plain division would give 72. Samples above the maximum were lowered to it, so the
    // result fits a byte.
    return static_cast<std::uint8_t>((sample * 255 + maxValue / 2) / maxValue);
  };
  if (kind <= 3) {  // text forms
    for (std::uint64_t i = 0; i < pixels; ++i) {
      std::uint64_t s[3] = {};
      if (kind == 1) {
        int bit = 0;
        if (!text.Bit(bit)) return std::nullopt;
        s[0] = bit ? 0 : 1;  // 1 is black
      } else {
        for (int c = 0; c < channels; ++c)
          if (!text.Number(s[c])) return std::nullopt;
      }
      const std::size_t at = static_cast<std::size_t>(i) * 3;
      // A grey picture has only s[0] filled, and it is copied to all three colours.
      for (int c = 0; c < 3; ++c) image.rgb[at + c] = level(s[channels == 3 ? c : 0]);
    }
    return image;
  }
  if (!text.EndHeader()) return std::nullopt;
  const std::size_t at = text.At();
  const std::size_t remaining = size - at;
  if (kind == 4) {
    const std::uint64_t rowBytes = (width + 7) / 8;
    if (remaining / rowBytes < height) return std::nullopt;
    for (std::uint64_t y = 0; y < height; ++y)
      for (std::uint64_t x = 0; x < width; ++x) {
        const bool black = (data[at + y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
        const std::uint8_t v = black ? 0 : 255;
        Put(image, static_cast<int>(x), static_cast<int>(y), v, v, v);
      }
    return image;
  }
  const std::uint64_t sampleBytes = maxValue > 255 ? 2 : 1;
  if (remaining / (static_cast<std::uint64_t>(channels) * sampleBytes) < pixels) return std::nullopt;
  const std::uint8_t* p = data + at;
  for (std::uint64_t i = 0; i < pixels; ++i) {
    std::uint64_t s[3] = {};
    for (int c = 0; c < channels; ++c) {
      // Two-byte samples come high byte first: 01 2C is 300.
      s[c] = sampleBytes == 2 ? static_cast<std::uint64_t>((p[0] << 8) | p[1]) : p[0];
      p += sampleBytes;
    }
    for (int c = 0; c < 3; ++c) image.rgb[static_cast<std::size_t>(i) * 3 + c] = level(s[channels == 3 ? c : 0]);
  }
  return image;
}

std::vector<std::uint8_t> EncodeBmp(const RgbImage& image) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 has 15 colour bytes and takes
  // 16. The padding stays zero from the vector's fill.
  const std::size_t rowBytes = (static_cast<std::size_t>(image.width) * 3 + 3) & ~std::size_t{3};
  const std::size_t pixelBytes = rowBytes * static_cast<std::size_t>(image.height);
  std::vector<std::uint8_t> file(54 + pixelBytes, 0);
  // The value is copied in the machine's own byte order, which matches BMP's low byte first on a
  // little-endian machine. memcpy also allows offsets that are not aligned, such as 2.
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
  auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&file[at], &v, 2); };
  file[0] = 'B', file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  // The pixels start after the 14-byte file header and the 40-byte info header. Fields not set
  // here stay zero, and a zero compression field means plain pixels.
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(image.width));
  put32(22, static_cast<std::uint32_t>(image.height));  // positive: bottom-up
  put16(26, 1);
  put16(28, 24);
  put32(34, static_cast<std::uint32_t>(pixelBytes));
  put32(38, 2835);  // 72 dpi
  put32(42, 2835);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* source = &image.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 3];
    // The image's top row goes last in the file: with height 3, row 0 lands in file row 2.
    std::uint8_t* target = &file[54 + static_cast<std::size_t>(image.height - 1 - y) * rowBytes];
    for (int x = 0; x < image.width; ++x) {
      // BMP stores blue, green, red, so the first and third bytes change places.
      target[x * 3] = source[x * 3 + 2];
      target[x * 3 + 1] = source[x * 3 + 1];
      target[x * 3 + 2] = source[x * 3];
    }
  }
  return file;
}

}  // namespace imgconv
