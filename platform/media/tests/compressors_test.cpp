// The compressors beside X264 (MP43, DIV3, MSVC) and what all of them share:
// 16-, 24- and 32-bit input, sizes padded for the coder, and the state block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plat/media_test.h"
#include "plat/vfw.h"

namespace {

using plat::media::RgbFrameHeader;
using plat::media::SyntheticPicture;

// Bytes per row, padded to four: 321 pixels take 963 bytes and become 964 at 24 bits, and 642
// become 644 at 16 bits.
std::size_t Stride(int width, int bits) { return (std::size_t(width) * bits / 8 + 3) & ~std::size_t(3); }

// The 24-bit bottom-up picture in 16 (5-5-5) or 32 bits.
std::vector<std::uint8_t> InBits(const std::vector<std::uint8_t>& rgb, int width, int height, int bits) {
  if (bits == 24) return rgb;
  std::vector<std::uint8_t> out(Stride(width, bits) * std::size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Both buffers are bottom-up, so row y maps to row y and only the strides and pixel sizes
      // differ.
      const std::uint8_t* p = &rgb[Stride(width, 24) * std::size_t(y) + 3 * std::size_t(x)];
      std::uint8_t* q = &out[Stride(width, bits) * std::size_t(y) + std::size_t(x) * std::size_t(bits / 8)];
      if (bits == 32) {
        q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = 0;
      } else {
        // Keeps the top five bits of each colour, with blue lowest and red highest. Blue 255,
        // green 0 and red 8 give 31 | (1 << 10) = 0x041F, stored as 1F 04.
        const unsigned v = unsigned(p[0] >> 3) | (unsigned(p[1] >> 3) << 5) | (unsigned(p[2] >> 3) << 10);
        q[0] = std::uint8_t(v), q[1] = std::uint8_t(v >> 8);
      }
    }
  return out;
}

// A 16-bit (5-5-5) frame widened back to 24 bits, as the coders see it.
std::vector<std::uint8_t> From16(const std::vector<std::uint8_t>& bits, int width, int height) {
  std::vector<std::uint8_t> out(Stride(width, 24) * std::size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &bits[Stride(width, 16) * std::size_t(y) + 2 * std::size_t(x)];
      const unsigned v = unsigned(p[0]) | (unsigned(p[1]) << 8);
      std::uint8_t* q = &out[Stride(width, 24) * std::size_t(y) + 3 * std::size_t(x)];
      for (int c = 0; c < 3; ++c) {
        const unsigned five = (v >> (5 * c)) & 31;
        // Repeating the top bits in the gap spreads five bits over the full range: 31 becomes 248
        // | 7 = 255 and 16 becomes 128 | 4 = 132. A plain shift would stop at 248 and darken
        // white.
        q[c] = std::uint8_t((five << 3) | (five >> 2));
      }
    }
  return out;
}

// The top-left width x height of a bottom-up 24-bit frame of paddedHeight rows.
std::vector<std::uint8_t> Crop(const std::uint8_t* bits, int paddedWidth, int paddedHeight, int width, int height) {
  std::vector<std::uint8_t> out(Stride(width, 24) * std::size_t(height));
  // Padding rows lie below the picture and so come first in a bottom-up buffer. Counting from the
  // top skips them: for 239 rows padded to 240, the top row is read from row 239 and written to
  // row 238.
  for (int y = 0; y < height; ++y)  // row y from the top
    std::memcpy(&out[Stride(width, 24) * std::size_t(height - 1 - y)],
                bits + Stride(paddedWidth, 24) * std::size_t(paddedHeight - 1 - y), std::size_t(width) * 3);
  return out;
}

// One compressor with an input size and depth, and what it should make of them: the padded size
// and bit depth in the stream header, and the lowest acceptable PSNR.
struct Case {
  DWORD handler;
  int width, height, bits;
  int codedWidth, codedHeight;
  WORD streamBits;
  double minimumPsnr;
};

std::string Name(const Case& c) {
  // Spells out the handler's four bytes, lowest first, to start the test name, followed by size
  // and depth.
  const char code[5] = {char(c.handler), char(c.handler >> 8), char(c.handler >> 16), char(c.handler >> 24), 0};
  return std::string(code) + "_" + std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
         std::to_string(c.bits);
}

class Compressors : public testing::TestWithParam<Case> {};

TEST_P(Compressors, CodePaddedFramesThatDecodeToThePicture) {
  const Case c = GetParam();
  BITMAPINFOHEADER in = RgbFrameHeader(c.width, c.height);
  in.biBitCount = WORD(c.bits);
  // The image size has to follow the changed bit depth, including the row padding.
  in.biSizeImage = DWORD(Stride(c.width, c.bits) * std::size_t(c.height));
  HIC hic = ICOpen(ICTYPE_VIDEO, c.handler, ICMODE_COMPRESS);
  ASSERT_NE(hic, nullptr);
  BITMAPINFOHEADER out{};
  ASSERT_EQ(ICCompressGetFormat(hic, &in, &out), ICERR_OK);
  EXPECT_EQ(out.biCompression, c.handler);
  EXPECT_EQ(out.biWidth, c.codedWidth);
  EXPECT_EQ(out.biHeight, c.codedHeight);
  EXPECT_EQ(out.biBitCount, c.streamBits);
  const DWORD capacity = DWORD(ICCompressGetSize(hic, &in, &out));
  ASSERT_EQ(ICCompressBegin(hic, &in, &out), ICERR_OK);

  // The decoder is looked up from the stream header alone, so this also shows that the
  // compressor's output names its own codec.
  HIC decoder = ICLocate(ICTYPE_VIDEO, 0, &out, nullptr, ICMODE_DECOMPRESS);
  ASSERT_NE(decoder, nullptr);
  BITMAPINFOHEADER decoded{};
  ASSERT_EQ(ICDecompressGetFormat(decoder, &out, &decoded), ICERR_OK);
  ASSERT_EQ(ICDecompressBegin(decoder, &out, &decoded), ICERR_OK);
  // Sized for the padded frame, which can be larger than the input; Crop takes the picture out of
  // it later.
  std::vector<std::uint8_t> pixels(decoded.biSizeImage);

  for (std::uint32_t index = 0; index < 6; ++index) {
    SCOPED_TRACE(index);
    const auto picture = SyntheticPicture(c.width, c.height, index);
    const auto bits = InBits(picture, c.width, c.height, c.bits);
    std::vector<std::uint8_t> data(capacity);
    DWORD flags = 0;
    // A fresh copy per frame takes the coded length in biSizeImage and is passed on to the
    // decoder, which learns the length from it. The header used to begin coding stays unchanged.
    BITMAPINFOHEADER coded = out;
    ASSERT_EQ(ICCompress(hic, index == 4 ? ICCOMPRESS_KEYFRAME : 0, &coded, data.data(), &in, bits.data(), nullptr,
                         &flags, LONG(index), 0, 8000, nullptr, nullptr),
              DWORD(ICERR_OK));
    // Frame 0 has nothing to refer to and frame 4 is forced. The other frames are left free to be
    // key frames or not.
    if (index == 0 || index == 4) {
      EXPECT_EQ(flags, DWORD(AVIIF_KEYFRAME));
    }
    ASSERT_EQ(ICDecompress(decoder, 0, &coded, data.data(), &decoded, pixels.data()), DWORD(ICERR_OK));
    // The picture's area; 16-bit input has lost its low bits before coding.
    const auto shown = Crop(pixels.data(), c.codedWidth, c.codedHeight, c.width, c.height);
    // For 16-bit input the reference is what the coder was really given; compared with the 24-bit
    // original, the bits lost in InBits would count as coding errors.
    const auto expected = c.bits == 16 ? From16(bits, c.width, c.height) : picture;
    EXPECT_GE(plat::media::PicturePsnrDb(c.width, c.height, expected.data(), shown.data(), Stride(c.width, 24)),
              c.minimumPsnr);
    EXPECT_EQ(plat::media::ReadPictureIndex(c.width, c.height, shown.data(), Stride(c.width, 24), true), index);
  }
  ICCompressEnd(hic);
  ICClose(hic);
  ICDecompressEnd(decoder);
  ICClose(decoder);
}

// The coded sizes show the padding: MP43 and X264 round up to even numbers (321x239 becomes
// 322x240), MSVC to multiples of four (322x241 becomes 324x244).
INSTANTIATE_TEST_SUITE_P(
    All, Compressors,
    testing::Values(
        // handler        in size     bits  coded size  stream bits  PSNR
        // (the test picture's colour bars fall on odd columns at sizes that
        // are not multiples of 16, where 4:2:0 colour costs some decibels)
        Case{ICHANDLER_MP43, 320, 240, 24, 320, 240, 24, 30.0}, Case{ICHANDLER_DIV3, 320, 240, 32, 320, 240, 24, 30.0},
        Case{ICHANDLER_MP43, 321, 239, 16, 322, 240, 24, 24.0}, Case{ICHANDLER_MSVC, 320, 240, 24, 320, 240, 16, 28.0},
        Case{ICHANDLER_MSVC, 322, 241, 32, 324, 244, 16, 27.0}, Case{ICHANDLER_MSVC, 160, 120, 16, 160, 120, 16, 28.0},
        Case{ICHANDLER_X264, 321, 241, 32, 322, 242, 24, 24.0}, Case{ICHANDLER_X264, 160, 120, 16, 160, 120, 24, 30.0}),
    [](const auto& info) { return Name(info.param); });

// A block of values as the compressors keep them.
struct StateBlock {
  // Four DWORDs leave no padding between them, so blocks can be compared with memcmp and the size
  // is the same for all four compressors.
  DWORD version, quality, keyFrameEvery, bytesPerSecond;
};

TEST(CodecState, RoundTripsAndRefusesOtherSizesVersionsAndValues) {
  for (DWORD handler : {ICHANDLER_X264, ICHANDLER_MP43, ICHANDLER_DIV3, ICHANDLER_MSVC}) {
    HIC hic = ICOpen(ICTYPE_VIDEO, handler, ICMODE_COMPRESS);
    ASSERT_NE(hic, nullptr);
    ASSERT_EQ(ICGetStateSize(hic), LRESULT(sizeof(StateBlock)));
    const StateBlock chosen{kCodecStateVersion, 7000, 15, 0};
    // Success is the number of bytes taken; a refusal is 0, as the rows below expect.
    EXPECT_EQ(ICSetState(hic, &chosen, sizeof(chosen)), LRESULT(sizeof(chosen)));
    struct Row {
      const char* name;
      StateBlock block;
      // Kept apart from the block because the "short" and "long" rows announce a size that differs
      // from the real one.
      DWORD size;
    };
    const Row refused[] = {
        {"short", chosen, sizeof(chosen) - 4},
        {"long", chosen, sizeof(chosen) + 4},
        {"version 0", {0, 7000, 15, 0}, sizeof(StateBlock)},
        {"version 2", {2, 7000, 15, 0}, sizeof(StateBlock)},
        {"quality above 10,000", {1, 10001, 15, 0}, sizeof(StateBlock)},
        {"key frames too far apart", {1, 7000, kMaxKeyFrameEvery + 1, 0}, sizeof(StateBlock)},
        {"data rate too high", {1, 7000, 15, kMaxBytesPerSecond + 1}, sizeof(StateBlock)},
    };
    // Larger than any announced size, so the "long" row, which claims 20 bytes, still points at
    // memory that exists.
    std::vector<std::uint8_t> bigger(64);
    for (const Row& row : refused) {
      SCOPED_TRACE(row.name);
      std::memcpy(bigger.data(), &row.block, sizeof(row.block));
      EXPECT_EQ(ICSetState(hic, bigger.data(), row.size), 0);
    }
    StateBlock back{};
    EXPECT_EQ(ICGetState(hic, &back, sizeof(back) - 1), ICERR_BADSIZE);
    // Read after all the refusals: the block must still equal the chosen one, so a refused block
    // may not be applied even in part.
    ASSERT_EQ(ICGetState(hic, &back, sizeof(back)), ICERR_OK);
    EXPECT_EQ(std::memcmp(&back, &chosen, sizeof(back)), 0);
    // A null block of size 0 is not an error but puts the defaults back.
    ICSetState(hic, nullptr, 0);
    ICGetState(hic, &back, sizeof(back));
    EXPECT_EQ(back.quality, ICQUALITY_DEFAULT);
    ICClose(hic);
  }
  EXPECT_EQ(ICGetStateSize(nullptr), 0);
}

TEST(CodecState, KeyFrameIntervalAndDataRateApplyToCoding) {
  const int width = 320, height = 240;
  // Codes nine pictures with the given state and returns which were key frames, together with the
  // total number of coded bytes.
  auto code = [&](DWORD handler, StateBlock state) {
    BITMAPINFOHEADER in = RgbFrameHeader(width, height), out{};
    HIC hic = ICOpen(ICTYPE_VIDEO, handler, ICMODE_COMPRESS);
    // The state is set before coding begins, so the interval and data rate are known when the
    // coder starts.
    EXPECT_EQ(ICSetState(hic, &state, sizeof(state)), LRESULT(sizeof(state)));
    ICCompressGetFormat(hic, &in, &out);
    std::vector<std::uint8_t> data(std::size_t(ICCompressGetSize(hic, &in, &out)));
    EXPECT_EQ(ICCompressBegin(hic, &in, &out), ICERR_OK);
    std::vector<bool> keys;
    std::size_t bytes = 0;
    for (std::uint32_t i = 0; i < 9; ++i) {
      const auto picture = SyntheticPicture(width, height, i);
      DWORD flags = 0;
      // No flags and the default quality are passed, which leaves key frames and quality to the
      // state block.
      EXPECT_EQ(ICCompress(hic, 0, &out, data.data(), &in, picture.data(), nullptr, &flags, LONG(i), 0,
                           ICQUALITY_DEFAULT, nullptr, nullptr),
                DWORD(ICERR_OK));
      keys.push_back(flags == DWORD(AVIIF_KEYFRAME));
      // The same header is reused, so its biSizeImage must be added up before the next call
      // overwrites it.
      bytes += out.biSizeImage;
    }
    ICClose(hic);
    return std::pair{keys, bytes};
  };
  // An interval of 3 counts from one key frame to the next: frames 0, 3 and 6.
  const std::vector<bool> everyThird = {true, false, false, true, false, false, true, false, false};
  for (DWORD handler : {ICHANDLER_X264, ICHANDLER_MP43}) EXPECT_EQ(code(handler, {1, 5000, 3, 0}).first, everyThird);
  // A low data rate gives smaller frames than the top quality.
  EXPECT_LT(code(ICHANDLER_MP43, {1, 7000, 30, 4000}).second, code(ICHANDLER_MP43, {1, 10000, 30, 0}).second);
}

}  // namespace
