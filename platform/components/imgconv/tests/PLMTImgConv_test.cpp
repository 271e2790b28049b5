// PLMTImgConv_ToBitmap over small pictures of each format, read back from the
// BMP it wrote; and files whose sizes lie, which give 0 and no file.
#include <gtest/gtest.h>
#include <openjpeg.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PLMTImgConv.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Gives each test a folder of its own process, removed afterwards. Convert fills `bmp_`, `width_`
// and `height_`, and At reads them, so a test must assert that Convert succeeded before it looks
// at pixels.
class ImgConvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("imgconv-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Converts `bytes` written as `name`; the BMP's size and pixels when it worked.
  bool Convert(const std::string& name, const Bytes& bytes) {
    const std::string source = (folder_ / name).string(), target = (folder_ / "out.bmp").string();
    // Removes the result of an earlier call, so that a file found after a refusal can only come
    // from this one.
    std::filesystem::remove(target);
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!PLMTImgConv_ToBitmap(source.c_str(), target.c_str())) {
      EXPECT_FALSE(std::filesystem::exists(target)) << "a refusal writes nothing";
      return false;
    }
    std::ifstream in(target, std::ios::binary);
    bmp_.assign(std::istreambuf_iterator<char>(in), {});
    EXPECT_GE(bmp_.size(), 54u);
    EXPECT_EQ(bmp_[0], 'B');
    // Width, height and bits per pixel lie at offsets 18, 22 and 28 of a BMP. They are copied out
    // with memcpy because the byte buffer promises no alignment.
    std::memcpy(&width_, &bmp_[18], 4);
    std::memcpy(&height_, &bmp_[22], 4);
    std::uint16_t bits = 0;
    std::memcpy(&bits, &bmp_[28], 2);
    EXPECT_EQ(bits, 24);
    // Headers take 54 bytes and each row is padded to a multiple of 4: a width of 3 gives 9 bytes
    // of pixels and a row of 12.
    EXPECT_EQ(bmp_.size(), 54u + static_cast<std::size_t>((width_ * 3 + 3) & ~3) * static_cast<std::size_t>(height_));
    return true;
  }
  // A pixel of the last BMP, top-down coordinates.
  Rgb At(int x, int y) const {
    const std::size_t row = static_cast<std::size_t>((width_ * 3 + 3) & ~3);
    // Rows are stored bottom-up, so y = 0 is the last row in the file. Each pixel is stored blue,
    // green, red, hence the reversed order on return.
    const std::uint8_t* p = &bmp_[54 + static_cast<std::size_t>(height_ - 1 - y) * row + static_cast<std::size_t>(x) * 3];
    return {p[2], p[1], p[0]};
  }

  std::filesystem::path folder_;
  Bytes bmp_;
  std::int32_t width_ = 0, height_ = 0;
};

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST_F(ImgConvTest, PortableAnymapsOfEveryKind) {
  // In P1 and P4 a set bit is black, the opposite of the grey formats.
  ASSERT_TRUE(Convert("a.pbm", Text("P1\n# comment\n3 1\n1 0 1\n")));
  EXPECT_EQ(At(0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(1, 0), (Rgb{255, 255, 255}));
  // The maximum value is 4, so a sample of 4 must scale to 255.
  ASSERT_TRUE(Convert("a.pgm", Text("P2 2 1 4 0 4")));
  EXPECT_EQ(At(1, 0), (Rgb{255, 255, 255}));
  ASSERT_TRUE(Convert("a.ppm", Text("P3 1 1 255 10 20 30")));
  EXPECT_EQ(At(0, 0), (Rgb{10, 20, 30}));
  Bytes p4 = Text("P4 9 1\n");
  // Nine pixels need two bytes a row. 0x80, 0x80 sets pixels 0 and 8 and leaves pixel 7, the last
  // bit of the first byte, white.
  p4.insert(p4.end(), {0x80, 0x80});
  ASSERT_TRUE(Convert("b.pbm", p4));
  EXPECT_EQ(At(0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(8, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(7, 0), (Rgb{255, 255, 255}));
  Bytes p5 = Text("P5 1 1 65535\n");
  // A maximum above 255 makes each sample two bytes wide.
  p5.insert(p5.end(), {0xFF, 0xFF});
  ASSERT_TRUE(Convert("b.pgm", p5));
  EXPECT_EQ(At(0, 0), (Rgb{255, 255, 255}));
  Bytes p6 = Text("P6 2 1 255\n");
  p6.insert(p6.end(), {1, 2, 3, 4, 5, 6});
  ASSERT_TRUE(Convert("b.ppm", p6));
  EXPECT_EQ(width_, 2);
  EXPECT_EQ(At(1, 0), (Rgb{4, 5, 6}));
}

// Builds the 128-byte PCX header with 16-bit fields low byte first. The window's minimum corner
// stays 0 and its maximum is inclusive, hence width - 1 and height - 1. Encoding 1 is run-length,
// 0 is plain bytes.
Bytes PcxHeader(int bits, int planes, int width, int height, int bytesPerLine, int encoding = 1) {
  Bytes h(128, 0);
  h[0] = 0x0A, h[1] = 5, h[2] = static_cast<std::uint8_t>(encoding), h[3] = static_cast<std::uint8_t>(bits);
  auto put16 = [&](int at, int v) { h[at] = static_cast<std::uint8_t>(v), h[at + 1] = static_cast<std::uint8_t>(v >> 8); };
  put16(8, width - 1);
  put16(10, height - 1);
  h[65] = static_cast<std::uint8_t>(planes);
  put16(66, bytesPerLine);
  return h;
}

TEST_F(ImgConvTest, PcxPalettedTrueColourAndMonochrome) {
  Bytes paletted = PcxHeader(8, 1, 3, 2, 4);
  // A byte with its top two bits set holds a count in the low six: 0xC4 repeats the next byte 4
  // times. Each line has 4 bytes for 3 pixels, so the last is padding that must not show.
  paletted.insert(paletted.end(), {0xC4, 1, 0xC4, 2});  // two rows of runs of four
  // The marker 0x0C stands before the 768 palette bytes at the end of the file; colour n starts at
  // palette byte 3 * n.
  paletted.push_back(0x0C);
  Bytes palette(768, 0);
  palette[3] = 200, palette[4] = 100, palette[5] = 50;   // colour 1
  palette[6] = 1, palette[7] = 2, palette[8] = 3;        // colour 2
  paletted.insert(paletted.end(), palette.begin(), palette.end());
  ASSERT_TRUE(Convert("a.pcx", paletted));
  EXPECT_EQ(width_, 3);
  EXPECT_EQ(height_, 2);
  EXPECT_EQ(At(2, 0), (Rgb{200, 100, 50}));
  EXPECT_EQ(At(0, 1), (Rgb{1, 2, 3}));

  Bytes trueColour = PcxHeader(8, 3, 1, 1, 2);
  // A line holds its planes in turn, red, green and blue, each of 2 bytes with the second as
  // padding.
  trueColour.insert(trueColour.end(), {9, 0, 8, 0, 7, 0});
  ASSERT_TRUE(Convert("b.pcx", trueColour));
  EXPECT_EQ(At(0, 0), (Rgb{9, 8, 7}));

  Bytes mono = PcxHeader(1, 1, 2, 1, 2, 0);
  // 0x40 is 01 in its top two bits: pixel 0 is black, pixel 1 white.
  mono.insert(mono.end(), {0x40, 0});
  ASSERT_TRUE(Convert("c.pcx", mono));
  EXPECT_EQ(At(0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(1, 0), (Rgb{255, 255, 255}));
}

TEST_F(ImgConvTest, WbmpType0) {
  // Type 0, a zero header byte, width 10, height 2, then two bytes per row. A set bit is white:
  // 0x80 lights pixel 0 of the first row, and 0x40 in the second row's second byte lights pixel 8
  // + 1 = 9.
  ASSERT_TRUE(Convert("a.wbmp", Bytes{0, 0, 10, 2, 0x80, 0x00, 0x00, 0x40}));
  EXPECT_EQ(width_, 10);
  EXPECT_EQ(At(0, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(At(1, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(9, 1), (Rgb{255, 255, 255}));
}

// A 4 x 2 RGB codestream or JP2 file made with openjpeg.
Bytes EncodeJpeg2000(OPJ_CODEC_FORMAT format) {
  opj_image_cmptparm_t parts[3] = {};
  for (auto& p : parts) p.dx = p.dy = 1, p.w = 4, p.h = 2, p.prec = 8, p.sgnd = 0;
  opj_image_t* image = opj_image_create(3, parts, OPJ_CLRSPC_SRGB);
  // The reader takes the picture's size from these corners, so they must agree with the
  // components' w and h.
  image->x1 = 4, image->y1 = 2;
  for (int i = 0; i < 8; ++i) {
    // Red differs in each pixel, so a misplaced sample shows: pixel (3, 1) is index 1 * 4 + 3 = 7
    // and holds 70.
    image->comps[0].data[i] = 10 * i;
    image->comps[1].data[i] = 100;
    image->comps[2].data[i] = 250;
  }
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  // One layer at rate 0 keeps the encoding lossless, which lets the test compare exact values.
  parameters.tcp_numlayers = 1, parameters.tcp_rates[0] = 0, parameters.cp_disto_alloc = 1;
  parameters.numresolution = 1;
  opj_codec_t* codec = opj_create_compress(format);
  opj_setup_encoder(codec, &parameters, image);
  const std::string path = std::filesystem::temp_directory_path() / ("imgconv-enc-" + std::to_string(getpid()));
  opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
  const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
  // Destroying the stream closes the file, so it must come before the file is read back.
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  std::ifstream in(path, std::ios::binary);
  Bytes bytes(std::istreambuf_iterator<char>(in), {});
  std::filesystem::remove(path);
  // A failed encoding gives no bytes, which the test asserts against before converting.
  return ok ? bytes : Bytes{};
}

TEST_F(ImgConvTest, Jpeg2000CodestreamAndBoxes) {
  for (auto [name, format] : {std::pair{"a.jpc", OPJ_CODEC_J2K}, {"a.jp2", OPJ_CODEC_JP2}}) {
    SCOPED_TRACE(name);
    const Bytes file = EncodeJpeg2000(format);
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(Convert(name, file));
    EXPECT_EQ(width_, 4);
    EXPECT_EQ(height_, 2);
    EXPECT_EQ(At(3, 1), (Rgb{70, 100, 250})) << "lossless";
    // Half a file still carries its signature, so the refusal must come from openjpeg, and then
    // from ReadWbmp, which is tried after it.
    Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
    EXPECT_FALSE(Convert(name, cut));
  }
}

TEST_F(ImgConvTest, SizesThatDisagreeWithTheBytesAreRefused) {
  // One line of three planes at 2 bytes each needs 6 bytes.
  Bytes pcx = PcxHeader(8, 3, 1, 1, 2, 0);
  pcx.insert(pcx.end(), {9, 0, 8, 0, 7});  // one byte short
  // Each row breaks one rule. For example, 100000 x 100000 is 10^10 pixels against a limit of
  // 67108864, 0xC5 announces a run of five with no value after it, and a 10 x 3 WBMP needs 6 bytes
  // of rows but has 4.
  const std::vector<std::pair<const char*, Bytes>> rows = {
      {"binary anymap one byte short", Text("P6 2 1 255\n\x01\x02\x03\x04\x05")},
      {"text anymap one sample short", Text("P3 1 1 255 10 20")},
      {"anymap of no width", Text("P5 0 1 255\n\x01")},
      {"anymap beyond the pixel limit", Text("P5 100000 100000 255\n\x01")},
      {"maximum value zero", Text("P5 1 1 0\n\x01")},
      {"pcx one byte short", pcx},
      {"pcx run past the end", [] { Bytes b = PcxHeader(8, 3, 2, 1, 2); b.push_back(0xC5); return b; }()},
      {"pcx line narrower than the width", [] { Bytes b = PcxHeader(8, 3, 9, 1, 2, 0); b.resize(200, 0); return b; }()},
      {"pcx palette missing", [] { Bytes b = PcxHeader(8, 1, 1, 1, 2, 0); b.resize(200, 0); return b; }()},
      {"wbmp rows missing", Bytes{0, 0, 10, 3, 0, 0, 0, 0}},
      {"wbmp of another type", Bytes{1, 0, 1, 1, 0}},
      {"empty file", Bytes{}},
      {"a text", Text("hello")},
  };
  for (const auto& [name, bytes] : rows) EXPECT_FALSE(Convert("bad.img", bytes)) << name;
  EXPECT_EQ(PLMTImgConv_ToBitmap((folder_ / "missing.pcx").c_str(), (folder_ / "x.bmp").c_str()), 0);
}

}  // namespace
