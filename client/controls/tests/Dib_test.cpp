// BMP files through the device-independent bitmap: round trips, palettes,
// refused headers and partial drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "Dib.h"
#include "SkinTestSupport.h"

namespace {

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty vector,
// because the stream iterator is then at its end from the start.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces any file already at the path. The stream's destructor flushes and closes it, so the
// bytes can be read back as soon as this returns.
void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Appends the value's bytes in the machine's own order, which matches BMP on a little-endian
// machine. Callers name T explicitly because it sets the field's width: Put<WORD>(out, 1) adds two
// bytes, Put<DWORD> four.
template <typename T>
void Put(std::vector<std::uint8_t>& out, T value) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

// Overwrites a field of a file image (fields of BMP headers are not aligned).
template <typename T>
void Poke(std::vector<std::uint8_t>& bytes, std::size_t offset, T value) {
  // The caller must keep offset + sizeof(T) within the vector; nothing is checked or grown here.
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// The counterpart of Poke, with the same demand on the offset. Copying into a local avoids reading
// through a misaligned pointer.
template <typename T>
T Peek(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

std::string Fixture(const char* name) { return std::string(PLMT_TEST_DATA_DIR) + "/dib/" + name; }

// An 8-bit BMP of width x height whose pixel (x, y) has index x + y, with a
// grey palette of 256 entries.
std::vector<std::uint8_t> EightBitBmp(int width, int height, DWORD headerSize = 40) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 gives (5 + 3) & ~3 = 8, and a
  // width of 4 stays 4.
  const int rowBytes = (width + 3) & ~3;
  std::vector<std::uint8_t> out;
  // File header, info header and 256 palette entries of four bytes: the rows start at byte 1078.
  const DWORD offBits = 14 + 40 + 1024;
  Put<WORD>(out, 0x4D42);
  Put<DWORD>(out, offBits + rowBytes * height);
  Put<DWORD>(out, 0);
  Put<DWORD>(out, offBits);
  // Changes only the size the header claims. All 40 bytes of the header are still written, so a
  // value of 12 yields a file that differs from a good one in this field alone.
  Put<DWORD>(out, headerSize);
  Put<LONG>(out, width);
  Put<LONG>(out, height);
  Put<WORD>(out, 1);
  Put<WORD>(out, 8);
  // The remaining header fields, from compression to the important colours, are all zero. With 8
  // bits, zero colours used stands for the full 256.
  for (int i = 0; i < 6; ++i) Put<DWORD>(out, 0);
  for (int i = 0; i < 256; ++i) {
    // Palette entries are stored blue, green, red, reserved. Index i therefore becomes RGB(255 -
    // i, i, i), for example RGB(250, 5, 5) for index 5, and a reader that swaps red and blue gives
    // a different colour.
    out.insert(out.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 0});
  }
  // A positive height means the bottom row comes first in the file, so y counts down. Columns past
  // the width are zero padding.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < rowBytes; ++x) out.push_back(x < width ? static_cast<std::uint8_t>(x + y) : 0);
  }
  return out;
}

// The width is chosen for its padding: 641 * 3 = 1923 bytes, rounded up to 1924, so each row ends
// in a single spare byte and a slip in the row size shifts the later rows.
TEST(Dib, TwentyFourBitRowsOf641PixelsRoundTrip) {
  skintest::ScratchFolder folder;
  const int width = 641;
  const int height = 3;
  auto colour = [](int x, int y) { return RGB(x % 256, (x * 7 + y) % 256, y * 40); };
  HBITMAP bitmap = skintest::MakeBitmap(width, height, colour);
  CDib dib;
  ASSERT_TRUE(dib.CreateFromBitmap(nullptr, bitmap));
  EXPECT_EQ(dib.GetBitCount(), 24);
  EXPECT_EQ(dib.GetRowBytes(), 1924);
  EXPECT_EQ(dib.GetPaletteEntryCount(), 0);
  EXPECT_EQ(dib.GetPalette(), nullptr);
  const std::string file = folder.File("wide.bmp");
  ASSERT_TRUE(dib.Save(file.c_str()));
  const auto bytes = ReadAll(file);
  // With 24 bits there is no palette, so the rows follow directly after the 14 + 40 header bytes.
  ASSERT_EQ(bytes.size(), 54u + 1924u * height);

  // Another reader sees the same pixels, top row first.
  plat::Image image;
  ASSERT_TRUE(plat::LoadImageFile(file, &image));
  ASSERT_EQ(image.width, width);
  // Takes in both edges of the row and its middle; column 640 lies right beside the padding byte.
  for (int x : {0, 1, 320, 639, 640}) {
    for (int y = 0; y < height; ++y) {
      const COLORREF c = colour(x, y);
      // The image keeps red in bits 16 to 23, while a COLORREF keeps it in the lowest byte, so the
      // channels are put together anew. The mask drops the top byte.
      EXPECT_EQ(image.pixels[y * width + x] & 0xFFFFFF,
                (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c));
    }
  }
  CDib back;
  ASSERT_TRUE(back.Load(file.c_str()));
  EXPECT_EQ(back.GetWidth(), width);
  EXPECT_EQ(std::memcmp(back.GetBits(), dib.GetBits(), 1924 * height), 0);
  DeleteObject(bitmap);
}

TEST(Dib, EightBitPictureKeepsItsPaletteAndDrawsThroughIt) {
  skintest::ScratchFolder folder;
  const std::string file = folder.File("grey.bmp");
  // A width of 5 needs three padding bytes per row, so the rows are exercised with padding as well
  // as with a palette.
  const auto original = EightBitBmp(5, 4);
  WriteAll(file, original);
  CDib dib;
  ASSERT_TRUE(dib.Load(file.c_str()));
  EXPECT_EQ(dib.GetBitCount(), 8);
  EXPECT_EQ(dib.GetPaletteEntryCount(), 256);
  EXPECT_EQ(dib.GetColourCount(), 256);
  ASSERT_NE(dib.GetPalette(), nullptr);

  skintest::MemoryCanvas canvas(5, 4, RGB(0, 0, 0));
  dib.Draw(canvas.dc, 0, 0);
  EXPECT_EQ(canvas.At(0, 0), RGB(255, 0, 0));        // index 0
  EXPECT_EQ(canvas.At(3, 2), RGB(250, 5, 5));        // index 5
  const std::string copy = folder.File("copy.bmp");
  ASSERT_TRUE(dib.Save(copy.c_str()));
  auto written = ReadAll(copy);
  ASSERT_EQ(written.size(), original.size());
  // Only the image-size field of the header may differ.
  EXPECT_TRUE(std::equal(written.begin() + 54, written.end(), original.begin() + 54));
}

TEST(Dib, RefusesFilesThatAreNotPlainBmpsOrPromiseMoreThanTheyHold) {
  skintest::ScratchFolder folder;
  auto os2 = EightBitBmp(4, 4, 12);
  auto notBmp = EightBitBmp(4, 4);
  notBmp[0] = 'X';
  auto truncated = EightBitBmp(4, 4);
  // The four rows take 16 bytes in all. Cutting 6 removes the whole last stored row and half of
  // the one before it.
  truncated.resize(truncated.size() - 6);
  auto lyingSize = EightBitBmp(4, 4);
  // Byte 2 holds the file size. The cases below use byte 10 for the offset of the rows, 18 for the
  // width, 22 for the height, 28 for the bit count and 30 for the compression.
  Poke<DWORD>(lyingSize, 2, Peek<DWORD>(lyingSize, 2) + 100000);
  auto offsetPastEnd = EightBitBmp(4, 4);
  Poke<DWORD>(offsetPastEnd, 10, 0x7FFFFFF0);
  auto tallerThanData = EightBitBmp(4, 4);
  // At four bytes a row, 4000 rows would need 16000 bytes where 16 are present.
  Poke<LONG>(tallerThanData, 22, 4000);
  // Poke writes as many bytes as the argument's type has, so the cases must pass WORD, DWORD or
  // LONG values of the field's own width; a plain int for the bit count would also overwrite part
  // of the compression field.
  auto withField = [](std::size_t offset, auto value) {
    auto bytes = EightBitBmp(4, 4);
    Poke(bytes, offset, value);
    return bytes;
  };
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"os2 header", os2},          {"not BM", notBmp},           {"truncated rows", truncated},
      {"file size lies", lyingSize}, {"offset past end", offsetPastEnd}, {"height beyond data", tallerThanData},
      {"empty file", {}},
      // Headers whose bit count, compression or size the rows cannot stand for.
      //                                  offset  value
      {"bit count 0", withField(28, WORD{0})},
      {"bit count 2", withField(28, WORD{2})},
      {"bit count 7", withField(28, WORD{7})},
      {"bit count 64", withField(28, WORD{64})},
      {"run-length compression", withField(30, DWORD{1})},
      {"bit fields with 8 bits", withField(30, DWORD{BI_BITFIELDS})},
      {"unknown compression", withField(30, DWORD{99})},
      {"height INT_MIN", withField(22, LONG{INT32_MIN})},
      {"width negative", withField(18, LONG{-4})}};
  // All cases share one file name, each overwriting the last. A fresh CDib per case keeps a
  // refused load from being judged by what an earlier one left behind.
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const std::string file = folder.File("bad.bmp");
    WriteAll(file, bytes);
    CDib dib;
    EXPECT_FALSE(dib.Load(file.c_str()));
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_EQ(dib.GetBitmapInfo(), nullptr);
  }
  CDib dib;
  WriteAll(folder.File("os2.bmp"), os2);
  dib.Load(folder.File("os2.bmp").c_str());
  // The loader's message is compared in full, including its line feed, so changing the wording
  // breaks this check.
  EXPECT_STREQ(dib.GetLastError(), "Error:OS2 PM BMP Format not supported\n");
  EXPECT_FALSE(dib.Load(folder.File("missing.bmp").c_str()));
}

// Files that once made the reader or its drawing leave their buffers, kept byte for byte.
TEST(Dib, ColourCountAboveTheTableStaysInsideIt) {
  CDib dib;
  ASSERT_TRUE(dib.Load(Fixture("colour-count-300.bmp").c_str()));  // 8 bits, 300 colours claimed
  EXPECT_EQ(dib.GetColourCount(), 256);
  ASSERT_TRUE(dib.CreatePalette());
  skintest::MemoryCanvas canvas(2, 2, RGB(9, 9, 9));
  EXPECT_GT(dib.Draw(canvas.dc, 0, 0), 0);
}

TEST(Dib, RowSizeOverflowAndIntMinHeightAreRefused) {
  for (const char* name : {"row-size-overflow.bmp", "height-int-min.bmp"}) {
    SCOPED_TRACE(name);
    CDib dib;
    EXPECT_FALSE(dib.Load(Fixture(name).c_str()));
    EXPECT_TRUE(dib.IsEmpty());
    skintest::MemoryCanvas canvas(2, 2, RGB(9, 9, 9));
    // A refused picture draws nothing: the call returns 0 and the canvas keeps its starting
    // colour.
    EXPECT_EQ(dib.StretchDraw(canvas.dc, 0, 0, 2, 2), 0);
    EXPECT_EQ(canvas.At(0, 0), RGB(9, 9, 9));
  }
}

TEST(Dib, TopDownBitmapSavesItsRowsOnly) {
  skintest::ScratchFolder folder;
  CDib dib;
  ASSERT_TRUE(dib.Load(Fixture("top-down-save.bmp").c_str()));  // 1 x -1, 24 bits
  // The negative height is kept as loaded and marks rows stored from the top. Sizes have to be
  // worked out from its absolute value.
  EXPECT_EQ(dib.GetHeight(), -1);
  const std::string copy = folder.File("copy.bmp");
  ASSERT_TRUE(dib.Save(copy.c_str()));
  const auto written = ReadAll(copy);
  // One pixel takes 3 bytes, padded to 4, so the file has 54 + 4 = 58 bytes, and the size field
  // must say the same.
  ASSERT_EQ(written.size(), 54u + 4u);
  EXPECT_EQ(Peek<DWORD>(written, 2), 58u);
  EXPECT_EQ(Peek<LONG>(written, 22), -1);
  EXPECT_EQ(written[54 + 2], 0x33);  // the pixel's red byte

  CDib back;
  ASSERT_TRUE(back.Load(copy.c_str()));
  skintest::MemoryCanvas canvas(1, 1, RGB(0, 0, 0));
  back.Draw(canvas.dc, 0, 0);
  EXPECT_EQ(canvas.At(0, 0), RGB(0x33, 0x22, 0x11));
}

TEST(Dib, DrawPartTakesRowsFromTheTopAndEmptyDrawsNothing) {
  // Rows 0 to 9 are green and rows 10 to 19 blue, so a part taken from the wrong end shows up as
  // the wrong colour.
  HBITMAP bitmap = skintest::MakeBitmap(8, 20, [](int, int y) { return y < 10 ? RGB(0, 200, 0) : RGB(0, 0, 200); });
  CDib dib;
  ASSERT_TRUE(dib.CreateFromBitmap(nullptr, bitmap));
  skintest::MemoryCanvas canvas(8, 20, RGB(0, 0, 0));
  dib.DrawPart(canvas.dc, 0, 0, RECT{0, 0, 8, 10});
  EXPECT_EQ(canvas.At(4, 0), RGB(0, 200, 0));
  EXPECT_EQ(canvas.At(4, 9), RGB(0, 200, 0));
  // The part is ten rows high, so row 10 of the canvas must still be untouched.
  EXPECT_EQ(canvas.At(4, 10), RGB(0, 0, 0));
  // Both rectangles measure 8 x 3, so nothing is scaled, and both lie in rows 10 to 19, where the
  // picture is blue.
  dib.DrawRect(canvas.dc, RECT{0, 12, 8, 15}, RECT{0, 10, 8, 13});
  EXPECT_EQ(canvas.At(4, 12), RGB(0, 0, 200));

  CDib empty;
  EXPECT_EQ(empty.Draw(canvas.dc, 0, 0), 0);
  EXPECT_EQ(empty.DrawPart(canvas.dc, 0, 0, RECT{0, 0, 1, 1}), 0);
  DeleteObject(bitmap);
}

TEST(Dib, PackAndPadRowsConvertInPlace) {
  HBITMAP bitmap = skintest::MakeBitmap(5, 3, [](int x, int y) { return RGB(x * 10, y * 10, 7); });
  CDib dib;
  ASSERT_TRUE(dib.CreateFromBitmap(nullptr, bitmap));
  // Copied before packing, because PackRows rearranges the bitmap's own buffer and the padded
  // layout would be lost.
  std::vector<BYTE> padded(dib.GetBits(), dib.GetBits() + dib.GetRowBytes() * 3);
  dib.PackRows();
  // Five pixels take 15 bytes, padded to 16. Packing moves the second row from byte 16 to byte 15.
  EXPECT_EQ(std::memcmp(dib.GetBits() + 15, padded.data() + 16, 15), 0);  // second row moved up
  dib.PackRows();  // already packed: nothing changes
  dib.PadRows();
  // Only the 15 colour bytes of each row are compared; the padding byte carries no pixel and may
  // hold anything.
  for (int y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(dib.GetBits() + y * 16, padded.data() + y * 16, 15), 0);
  DeleteObject(bitmap);
}

}  // namespace
