// The "X264" compressor through the codec manager: round trips, key frames,
// decoders that start late, and streams that must be refused safely.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "plat/media_test.h"
#include "plat/vfw.h"

namespace {

using plat::media::SyntheticPicture;

using plat::media::RgbFrameHeader;

// One compressor result: the bytes cut to the size the codec reported, and the flags it set for
// the frame.
struct CodedFrame {
  std::vector<std::uint8_t> data;
  DWORD flags = 0;
};

// Whether an Annex B access unit holds an IDR slice (NAL type 5).
bool HoldsIdrSlice(const std::vector<std::uint8_t>& unit) {
  // The bound i + 3 < size keeps all four reads inside the unit and makes anything under four
  // bytes answer false. Looking for 00 00 01 also finds the longer start code 00 00 00 01, one
  // byte later. The mask drops the upper three bits of the NAL header, so 0x65 gives type 5.
  for (std::size_t i = 0; i + 3 < unit.size(); ++i)
    if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1 && (unit[i + 3] & 0x1F) == 5) return true;
  return false;
}

// An encoder opened the way the video sender opens it.
class Encoder {
 public:
  // The order matters: the output format is filled first, the buffer size is asked for with that
  // format, and only then does coding begin. EXPECT is used because the ASSERT macros return from
  // the function, which a constructor does not allow, so a failed open is reported and the steps
  // after it still run.
  Encoder(int width, int height) : in_(RgbFrameHeader(width, height)) {
    hic_ = ICOpen(ICTYPE_VIDEO, ICHANDLER_X264, ICMODE_COMPRESS);
    EXPECT_NE(hic_, nullptr);
    EXPECT_EQ(ICCompressGetFormatSize(hic_, &in_), LRESULT(sizeof(BITMAPINFOHEADER)));
    EXPECT_EQ(ICCompressGetFormat(hic_, &in_, &out_), ICERR_OK);
    capacity_ = DWORD(ICCompressGetSize(hic_, &in_, &out_));
    EXPECT_GT(capacity_, 0u);
    EXPECT_EQ(ICCompressBegin(hic_, &in_, &out_), ICERR_OK);
  }
  ~Encoder() {
    ICCompressEnd(hic_);
    ICClose(hic_);
  }
  // The codec rewrites biSizeImage in this header on each Code call. Decoder keeps its own copy,
  // so one made earlier is not affected by later frames.
  const BITMAPINFOHEADER& Output() const { return out_; }
  DWORD Capacity() const { return capacity_; }

  CodedFrame Code(const std::vector<std::uint8_t>& bits, DWORD quality = 3000, DWORD flags = 0) {
    // The 64 bytes behind the announced capacity hold a known pattern, so a write past
    // ICCompressGetSize shows up as a changed byte instead of damaging the heap unnoticed.
    std::vector<std::uint8_t> buffer(capacity_ + 64, 0xA5);
    CodedFrame frame;
    DWORD ckid = 0;
    // The frame number advances by one per call, so frames must be passed in display order. No
    // previous picture is handed over (the two null arguments), which leaves the codec to keep its
    // own reference. The coded length comes back in out_.biSizeImage.
    const DWORD r = ICCompress(hic_, flags, &out_, buffer.data(), &in_, bits.data(), &ckid, &frame.flags, frame_++, 0,
                               quality, nullptr, nullptr);
    EXPECT_EQ(r, DWORD(ICERR_OK));
    EXPECT_LE(out_.biSizeImage, capacity_);
    for (std::size_t i = capacity_; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xA5) << "written past GetSize";
    frame.data.assign(buffer.begin(), buffer.begin() + out_.biSizeImage);
    return frame;
  }

 private:
  BITMAPINFOHEADER in_;
  BITMAPINFOHEADER out_{};
  HIC hic_ = nullptr;
  DWORD capacity_ = 0;
  LONG frame_ = 0;
};

// A decoder located the way the receiver locates it; the output buffer has a
// guard zone behind the frame that must never change.
class Decoder {
 public:
  static constexpr std::size_t kGuard = 256;

  // The decoder itself names its output format, and pixels_ is sized from that answer plus the
  // guard. The buffer therefore has to be allocated after ICDecompressGetFormat.
  Decoder(const BITMAPINFOHEADER& stream) : in_(stream) {
    hic_ = ICLocate(ICTYPE_VIDEO, ICHANDLER_X264, &in_, nullptr, ICMODE_DECOMPRESS);
    EXPECT_NE(hic_, nullptr);
    EXPECT_EQ(ICDecompressGetFormat(hic_, &in_, &out_), ICERR_OK);
    EXPECT_EQ(ICDecompressBegin(hic_, &in_, &out_), ICERR_OK);
    pixels_.assign(out_.biSizeImage + kGuard, 0x5A);
  }
  ~Decoder() {
    ICDecompressEnd(hic_);
    ICClose(hic_);
  }
  // ICDecompress has no length argument, so the unit's size travels in biSizeImage of a header
  // copy; in_ stays as it was announced. The result is returned unchecked because several tests
  // expect an error.
  DWORD Decode(const std::vector<std::uint8_t>& unit) {
    BITMAPINFOHEADER format = in_;
    format.biSizeImage = DWORD(unit.size());
    const DWORD r = ICDecompress(hic_, 0, &format, unit.empty() ? nullptr : unit.data(), &out_, pixels_.data());
    // Runs after failed decodes too, so damaged input is also held to the frame's bounds. One
    // changed guard byte is enough for a report, hence the break.
    for (std::size_t i = out_.biSizeImage; i < pixels_.size(); ++i)
      if (pixels_[i] != 0x5A) {
        ADD_FAILURE() << "decoder wrote past its output format";
        break;
      }
    return r;
  }
  const std::uint8_t* Pixels() const { return pixels_.data(); }
  const BITMAPINFOHEADER& Output() const { return out_; }

 private:
  BITMAPINFOHEADER in_;
  BITMAPINFOHEADER out_{};
  HIC hic_ = nullptr;
  std::vector<std::uint8_t> pixels_;
};

// Rows of a DIB are padded to a multiple of four bytes: width 322 needs 966 bytes and takes 968,
// while width 160 needs exactly 480.
std::size_t StrideOf(int width) { return (std::size_t(width) * 3 + 3) & ~std::size_t(3); }

struct SizeCase {
  int width, height;
  // The test picture's colour bars fall on odd columns when the width is not
  // a multiple of 16, where 4:2:0 colour costs some decibels.
  double minimumPsnr = 32.0;
};

class CodecRoundTrip : public testing::TestWithParam<SizeCase> {};

TEST_P(CodecRoundTrip, DecodesWhatWasCodedWithKeyFramesFlaggedExactly) {
  const auto [width, height, minimumPsnr] = GetParam();
  Encoder encoder(width, height);
  // The decoder is set up from the header the encoder produced, so the encoder has to exist first.
  Decoder decoder(encoder.Output());
  EXPECT_EQ(decoder.Output().biWidth, width);
  EXPECT_EQ(decoder.Output().biHeight, height);
  for (std::uint32_t index = 0; index < 8; ++index) {
    const auto picture = SyntheticPicture(width, height, index);
    const CodedFrame coded = encoder.Code(picture);
    ASSERT_FALSE(coded.data.empty());
    // The flags must be exactly zero or exactly the key frame flag; a stray extra bit fails here.
    EXPECT_TRUE(coded.flags == 0 || coded.flags == DWORD(AVIIF_KEYFRAME)) << coded.flags;
    // Checked in both directions: a flagged frame without an IDR slice fails, and so does an IDR
    // slice that was not flagged. A receiver that waits for the flag depends on this.
    EXPECT_EQ(coded.flags == DWORD(AVIIF_KEYFRAME), HoldsIdrSlice(coded.data)) << "frame " << index;
    if (index == 0) {
      EXPECT_EQ(coded.flags, DWORD(AVIIF_KEYFRAME));
    }
    // One frame in, one frame out: the decoder shows this very picture now.
    ASSERT_EQ(decoder.Decode(coded.data), DWORD(ICERR_OK)) << "frame " << index;
    EXPECT_GE(plat::media::PicturePsnrDb(width, height, picture.data(), decoder.Pixels(), StrideOf(width)),
              minimumPsnr);
    // Neighbouring pictures can look much alike, so the number drawn in the picture is read back
    // too, which tells a late frame from the right one.
    EXPECT_EQ(plat::media::ReadPictureIndex(width, height, decoder.Pixels(), StrideOf(width), true), index);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CodecRoundTrip,
                         testing::Values(SizeCase{160, 120}, SizeCase{176, 144}, SizeCase{200, 150, 26.0}, SizeCase{320, 240},
                                         SizeCase{352, 288}, SizeCase{640, 480}, SizeCase{1280, 720}),
                         [](const auto& info) {
                           // Gives names such as 160x120; test names may hold only letters, digits
                           // and underscores.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(Codec, KeyFrameAtLeastEveryIntervalAndWhenForced) {
  Encoder encoder(160, 120);
  int sinceKey = 0;
  std::vector<int> keys;
  // Long enough to pass three whole intervals after the first frame, with a few frames to spare.
  for (int index = 0; index < 3 * kX264KeyInterval + 5; ++index) {
    const bool force = index == 40;
    const CodedFrame coded = encoder.Code(SyntheticPicture(160, 120, index), 3000, force ? ICCOMPRESS_KEYFRAME : 0);
    if (force) {
      EXPECT_EQ(coded.flags, DWORD(AVIIF_KEYFRAME));
    }
    if (coded.flags == DWORD(AVIIF_KEYFRAME)) {
      keys.push_back(index);
      sinceKey = 0;
    } else {
      ++sinceKey;
    }
    // sinceKey counts the frames after the last key frame. With key frames at 0 and N it climbs to
    // N - 1 and is then reset, so a gap of exactly the interval passes and one frame more fails.
    EXPECT_LT(sinceKey, kX264KeyInterval) << "no key frame within " << kX264KeyInterval << " frames at " << index;
  }
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), 0);
  // Only the interval and the forced frame make key frames on this steady picture.
  EXPECT_LT(keys.size(), 7u);
}

TEST(Codec, DecoderBegunMidStreamFailsUntilAKeyFrame) {
  Encoder encoder(160, 120);
  std::vector<CodedFrame> stream;
  // The five extra frames carry the stream past one full interval, so a second key frame must turn
  // up.
  for (int index = 0; index < kX264KeyInterval + 5; ++index) stream.push_back(encoder.Code(SyntheticPicture(160, 120, index)));
  // Zero stands for "not found". That is unambiguous because the search starts at frame 5, and it
  // doubles as the loop's stop condition.
  std::size_t nextKey = 0;
  for (std::size_t i = 5; i < stream.size() && !nextKey; ++i)
    if (stream[i].flags == DWORD(AVIIF_KEYFRAME)) nextKey = i;
  ASSERT_NE(nextKey, 0u);

  // This decoder misses frames 0 to 4, including the first key frame, so what follows refers to
  // pictures it does not have. It must report an error rather than show a wrong picture, and
  // recover at nextKey without being reopened.
  Decoder late(encoder.Output());
  for (std::size_t i = 5; i < nextKey; ++i) EXPECT_NE(late.Decode(stream[i].data), DWORD(ICERR_OK)) << "frame " << i;
  for (std::size_t i = nextKey; i < stream.size(); ++i) {
    ASSERT_EQ(late.Decode(stream[i].data), DWORD(ICERR_OK)) << "frame " << i;
    EXPECT_EQ(plat::media::ReadPictureIndex(160, 120, late.Pixels(), StrideOf(160), true), i);
  }
}

TEST(Codec, StreamOfAnotherSizeIsRefused) {
  Encoder big(320, 240);
  const CodedFrame key = big.Code(SyntheticPicture(320, 240, 1));
  // Only the header is changed; the coded data still describes 320x240. The output buffer is sized
  // for 160x120, so the decoder has to compare the two sizes before it writes pixels.
  BITMAPINFOHEADER announced = big.Output();
  announced.biWidth = 160;
  announced.biHeight = 120;
  Decoder small(announced);
  EXPECT_EQ(small.Decode(key.data), DWORD(ICERR_BADFORMAT));
}

TEST(Codec, NoiseAtTopQualityStaysWithinGetSize) {
  Encoder encoder(320, 240);
  // A fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // Random bytes hardly compress. Together with top quality and a forced key frame they push the
  // coded size towards the limit that ICCompressGetSize promises.
  std::vector<std::uint8_t> noise(StrideOf(320) * 240);
  for (auto& b : noise) b = std::uint8_t(random());
  const CodedFrame coded = encoder.Code(noise, ICQUALITY_HIGH, ICCOMPRESS_KEYFRAME);
  EXPECT_EQ(coded.flags, DWORD(AVIIF_KEYFRAME));
  EXPECT_LE(coded.data.size(), encoder.Capacity());
}

TEST(Codec, QualityScaleIsMonotonicAndDefaultIsFixed) {
  // A lower CRF means better quality in x264. The points lie on one line that falls by 3 per 1000:
  // 3000 gives 40 - 9 = 31 and 10000 gives 40 - 30 = 10. Values above 10000 stay at 10.
  EXPECT_FLOAT_EQ(X264QualityToCrf(0), 40.0f);
  EXPECT_FLOAT_EQ(X264QualityToCrf(3000), 31.0f);
  EXPECT_FLOAT_EQ(X264QualityToCrf(10000), 10.0f);
  EXPECT_FLOAT_EQ(X264QualityToCrf(20000), 10.0f);
  // ICQUALITY_DEFAULT is -1, a huge number as a DWORD, so it has to be recognised before the upper
  // limit is applied.
  EXPECT_FLOAT_EQ(X264QualityToCrf(ICQUALITY_DEFAULT), X264QualityToCrf(kX264DefaultQuality));
  // Higher quality codes the same picture into more bytes.
  Encoder low(320, 240), high(320, 240);
  const auto picture = SyntheticPicture(320, 240, 3);
  // Two fresh encoders are compared so that both sizes belong to a first frame; with a shared
  // encoder the second picture could be coded against the first.
  EXPECT_LT(low.Code(picture, 0).data.size(), high.Code(picture, 10000).data.size());
}

TEST(Codec, DamagedStreamsAreErrorsNeverCrashes) {
  Encoder encoder(160, 120);
  const CodedFrame key = encoder.Code(SyntheticPicture(160, 120, 0));
  const CodedFrame next = encoder.Code(SyntheticPicture(160, 120, 1));
  ASSERT_EQ(key.flags, DWORD(AVIIF_KEYFRAME));
  // The noise rows draw from this one generator in turn, so a new noise row placed above another
  // changes the bytes of those after it.
  std::mt19937 random(11);
  auto noise = [&](std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = std::uint8_t(random());
    return v;
  };
  auto cut = [](std::vector<std::uint8_t> v, std::size_t n) {
    // The minimum keeps resize from lengthening a short unit with zeros.
    v.resize(std::min(n, v.size()));
    return v;
  };
  auto flipped = [&](std::vector<std::uint8_t> v, std::size_t from) {
    // Inverts every seventh byte from the given offset and leaves those before it intact: from 40
    // that is bytes 40, 47, 54 and so on. A start of 4 keeps the first four bytes, so the decoder
    // still gets past the start of the unit.
    for (std::size_t i = from; i < v.size(); i += 7) v[i] ^= 0xFF;
    return v;
  };
  struct Row {
    const char* name;
    std::vector<std::uint8_t> unit;
    // False leaves the result open, since a decoder may conceal such damage. These rows still
    // check that it returns, stays inside its buffer and can be used again.
    bool mustFail;
  };
  const std::vector<Row> rows = {
      {"one byte", {0x00}, true},
      {"start code only", {0, 0, 0, 1}, true},
      {"zeros", std::vector<std::uint8_t>(4000, 0), true},
      {"noise", noise(3000), true},
      {"noise behind a start code", [&] { auto v = noise(2000); v[0] = v[1] = v[2] = 0, v[3] = 1; return v; }(),
       true},
      {"key frame cut to its parameter sets", cut(key.data, 30), true},
      {"key frame cut in half", cut(key.data, key.data.size() / 2), false},
      {"key frame with flipped slice bytes", flipped(key.data, 40), false},
      {"key frame with flipped header bytes", flipped(key.data, 4), false},
      {"next frame with flipped bytes", flipped(next.data, 8), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new decoder per row keeps the damage of one row from influencing the next.
    Decoder decoder(encoder.Output());
    const DWORD r = decoder.Decode(row.unit);
    if (row.mustFail) {
      EXPECT_NE(r, DWORD(ICERR_OK));
    }
    // The decoder is still usable: a good key frame decodes after the damage.
    EXPECT_EQ(decoder.Decode(key.data), DWORD(ICERR_OK));
  }
}

TEST(CodecManager, OpensLocatesAndDescribesTheCompressors) {
  ICINFO info{};
  const DWORD installed[] = {ICHANDLER_X264, ICHANDLER_MP43, ICHANDLER_DIV3, ICHANDLER_MSVC};
  for (DWORD i = 0; i < 4; ++i) {
    ASSERT_TRUE(ICInfo(ICTYPE_VIDEO, i, &info));
    EXPECT_EQ(info.fccHandler, installed[i]);
    // A FOURCC keeps its first character in the lowest byte, so the name must start with that
    // character.
    EXPECT_EQ(info.szName[0], WCHAR(installed[i] & 0xFF));
    EXPECT_NE(info.szDescription[0], 0);
  }
  EXPECT_FALSE(ICInfo(ICTYPE_VIDEO, 4, &info));

  EXPECT_EQ(ICOpen(ICTYPE_VIDEO, mmioFOURCC('M', 'J', 'P', 'G'), ICMODE_COMPRESS), nullptr);
  // The right handler under the wrong type is refused as well; both parts have to match.
  EXPECT_EQ(ICOpen(mmioFOURCC('a', 'u', 'd', 'c'), ICHANDLER_X264, ICMODE_COMPRESS), nullptr);

  BITMAPINFOHEADER stream = RgbFrameHeader(160, 120);
  stream.biCompression = ICHANDLER_X264;
  BITMAPINFOHEADER other = stream;
  other.biCompression = mmioFOURCC('M', 'J', 'P', 'G');
  EXPECT_EQ(ICLocate(ICTYPE_VIDEO, ICHANDLER_X264, &other, nullptr, ICMODE_DECOMPRESS), nullptr);
  // With handler 0 the codec is found from the stream's biCompression alone.
  HIC hic = ICLocate(ICTYPE_VIDEO, 0, &stream, nullptr, ICMODE_DECOMPRESS);
  ASSERT_NE(hic, nullptr);
  ASSERT_EQ(ICGetInfo(hic, &info, sizeof(info)), LRESULT(sizeof(ICINFO)));
  // A compressor opened for decompression does not compress.
  BITMAPINFOHEADER rgb = RgbFrameHeader(160, 120), out{};
  // Asking for the format works with either mode; it is ICCompressBegin that enforces the mode the
  // handle was opened with.
  ASSERT_EQ(ICCompressGetFormat(hic, &rgb, &out), ICERR_OK);
  EXPECT_EQ(ICCompressBegin(hic, &rgb, &out), ICERR_UNSUPPORTED);
  EXPECT_EQ(ICClose(hic), ICERR_OK);
  // A closed handle is refused, not used.
  EXPECT_EQ(ICClose(hic), ICERR_BADHANDLE);
  EXPECT_EQ(ICDecompressBegin(hic, &stream, &rgb), ICERR_BADHANDLE);
}

TEST(CodecManager, RefusesFormatsItCannotCode) {
  HIC hic = ICOpen(ICTYPE_VIDEO, ICHANDLER_X264, ICMODE_COMPRESS);
  ASSERT_NE(hic, nullptr);
  struct Row {
    const char* name;
    BITMAPINFOHEADER format;
  };
  // Starts from a valid 160x120 header and changes a single field, so a refusal can be put down to
  // that field.
  auto with = [](auto change) {
    BITMAPINFOHEADER h = RgbFrameHeader(160, 120);
    change(h);
    return h;
  };
  const Row rows[] = {
      {"8 bits", with([](auto& h) { h.biBitCount = 8; })},
      {"compressed input", with([](auto& h) { h.biCompression = mmioFOURCC('Y', 'U', 'Y', '2'); })},
      {"negative width", with([](auto& h) { h.biWidth = -160; })},
      {"zero height", with([](auto& h) { h.biHeight = 0; })},
      {"huge", with([](auto& h) { h.biWidth = 100000; })},
      {"short header", with([](auto& h) { h.biSize = 12; })},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ICCompressQuery(hic, &row.format, nullptr), ICERR_BADFORMAT);
    // A refused format gives size 0, not an error code that a caller might take for a buffer size.
    EXPECT_EQ(ICCompressGetSize(hic, &row.format, nullptr), 0);
  }
  ICClose(hic);
}

}  // namespace
