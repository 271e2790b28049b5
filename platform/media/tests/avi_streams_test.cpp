// The AVI file API: frames written at positions through each compressor and
// read back as a player reads them; the errors; the AVI 1.0 size limit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "avi_readback.h"
#include "plat/media_test.h"
#include "plat/vfw.h"

namespace {

using plat::media::RgbFrameHeader;
using plat::media::SyntheticPicture;
using plat::media::testing::ReadAviBack;

// Writes AVI files through the Video for Windows calls and checks them by decoding them with
// ReadAviBack. Recording sets up a file with a compressed stream for the compressor and
// release-order tests, while the error and size-limit tests make the calls themselves on a raw
// stream. SyntheticPicture draws a picture for an index and ReadPictureIndex gets the index back,
// which ties a decoded picture to the position it was written at. Streams and file must be
// released before the read back, as the last release completes the file. Paths carry the process
// id, so parallel runs do not share files.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("plmt_avi_" + std::to_string(::getpid()) + "_" + name)).string();
}

// The frame rate is dwRate / dwScale; with a scale of 1 a stream position counts whole frame
// periods. Passing 0 gives the invalid rate the error test needs.
AVISTREAMINFOA VideoInfo(DWORD framesPerSecond) {
  AVISTREAMINFOA info{};
  info.fccType = streamtypeVIDEO;
  info.dwScale = 1;
  info.dwRate = framesPerSecond;
  return info;
}

// A file with a compressed stream of `handler` for frames of `in`.
struct Recording {
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  PAVISTREAM compressed = nullptr;

  // Uses EXPECT rather than ASSERT because gtest's fatal assertions return from the function,
  // which a constructor does not allow.
  Recording(const std::string& path, DWORD handler, BITMAPINFOHEADER in, DWORD fps) {
    EXPECT_EQ(AVIFileOpen(&file, path.c_str(), OF_CREATE | OF_WRITE | OF_SHARE_EXCLUSIVE, nullptr), AVIERR_OK);
    const AVISTREAMINFOA info = VideoInfo(fps);
    EXPECT_EQ(AVIFileCreateStream(file, &stream, &info), AVIERR_OK);
    AVICOMPRESSOPTIONS options{};
    options.fccType = streamtypeVIDEO;
    options.fccHandler = handler;
    options.dwQuality = 8000;
    options.dwKeyFrameEvery = 4;
    // The key frame interval above counts only with AVICOMPRESSF_KEYFRAMES set.
    options.dwFlags = AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID;
    EXPECT_EQ(AVIMakeCompressedStream(&compressed, stream, &options, nullptr), AVIERR_OK);
    // The format describes the uncompressed frames the caller will pass in, and it goes to the
    // compressed stream. Setting it on the source stream first would make AVIMakeCompressedStream
    // fail, as the error test shows.
    EXPECT_EQ(AVIStreamSetFormat(compressed, 0, &in, sizeof(in)), AVIERR_OK);
  }
  // Released in the order callers use: the streams, then the file.
  void Release() {
    AVIStreamRelease(compressed);
    AVIStreamRelease(stream);
    AVIFileRelease(file);
  }
};

// The coded size is what the file reports. It is larger than the written size where the compressor
// pads the picture, such as 319 x 239 stored as 320 x 240.
struct CompressorCase {
  DWORD handler;
  int width, height;  // of the frames written
  int codedWidth, codedHeight;
  double minimumPsnr;
};

// Builds the test name from the four characters of the handler, lowest byte first, and the frame
// size. gtest needs names that are unique and made of letters, digits and underscores; the size
// keeps apart the cases that share a handler.
std::string CaseName(const CompressorCase& c) {
  const DWORD h = c.handler;
  const char code[5] = {char(h), char(h >> 8), char(h >> 16), char(h >> 24), 0};
  return std::string(code) + "_" + std::to_string(c.width) + "x" + std::to_string(c.height);
}

class AviThroughCompressor : public testing::TestWithParam<CompressorCase> {};

TEST_P(AviThroughCompressor, ReadsBackWithFramesAtTheirPositions) {
  const CompressorCase c = GetParam();
  const std::string path = TempPath("compressed.avi");
  BITMAPINFOHEADER in = RgbFrameHeader(c.width, c.height);
  Recording recording(path, c.handler, in, 10);
  // Positions 3 and 4 are left out, so the fourth picture must come back at 5. A writer that
  // merely appended frames would put it at 3.
  const LONG positions[] = {0, 1, 2, 5, 6, 7};
  for (LONG position : positions) {
    auto picture = SyntheticPicture(c.width, c.height, std::uint32_t(position));
    ASSERT_EQ(AVIStreamWrite(recording.compressed, position, 1, picture.data(), LONG(picture.size()), 0, nullptr,
                             nullptr),
              AVIERR_OK);
  }
  recording.Release();

  const auto back = ReadAviBack(path);
  ASSERT_TRUE(back.opened);
  EXPECT_EQ(back.streams, 1);
  EXPECT_EQ(back.fourcc, c.handler);
  EXPECT_EQ(back.width, c.codedWidth);
  EXPECT_EQ(back.height, c.codedHeight);
  EXPECT_DOUBLE_EQ(back.framesPerSecond, 10.0);
  ASSERT_EQ(back.frames.size(), std::size(positions));
  // The two row lengths can differ: a width of 318 takes 956 bytes a row, its coded width of 320
  // takes 960.
  const std::size_t codedStride = (std::size_t(c.codedWidth) * 3 + 3) & ~std::size_t(3);
  const std::size_t stride = (std::size_t(c.width) * 3 + 3) & ~std::size_t(3);
  for (std::size_t i = 0; i < back.frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.frames[i].position, positions[i]);
    // The picture's own area: the top rows of the bottom-up padded frame.
    std::vector<std::uint8_t> shown(stride * std::size_t(c.height));
    // Row 0 is the bottom one, so the padding rows come first and are skipped: for 238 rows coded
    // as 240, y = 0 reads coded row 2. Copying only width x 3 bytes drops the padding columns on
    // the right.
    for (int y = 0; y < c.height; ++y)
      std::memcpy(&shown[stride * std::size_t(y)],
                  &back.frames[i].bgr[codedStride * std::size_t(y + c.codedHeight - c.height)], std::size_t(c.width) * 3);
    const auto expected = SyntheticPicture(c.width, c.height, std::uint32_t(positions[i]));
    // The coding is lossy, so the picture only has to be close enough, but its index has to be
    // read back exactly.
    EXPECT_GE(plat::media::PicturePsnrDb(c.width, c.height, expected.data(), shown.data(), stride), c.minimumPsnr);
    EXPECT_EQ(plat::media::ReadPictureIndex(c.width, c.height, shown.data(), stride, true), std::uint32_t(positions[i]));
  }
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    All, AviThroughCompressor,
    testing::Values(CompressorCase{ICHANDLER_DIV3, 320, 240, 320, 240, 30.0},
                    CompressorCase{ICHANDLER_MP43, 320, 240, 320, 240, 30.0},
                    CompressorCase{ICHANDLER_X264, 320, 240, 320, 240, 30.0},
                    CompressorCase{ICHANDLER_MSVC, 320, 240, 320, 240, 27.0},
                    // padded: the odd row and column repeated for the coder
                    CompressorCase{ICHANDLER_MP43, 319, 239, 320, 240, 24.0},
                    CompressorCase{ICHANDLER_MSVC, 318, 238, 320, 240, 26.0}),
    [](const auto& info) { return CaseName(info.param); });

TEST(AviFile, ErrorsAreReportedAndHandlesChecked) {
  EXPECT_GE(VideoForWindowsVersion() >> 16, 0x010Au);
  AVIFileInit();
  PAVIFILE file = nullptr;
  EXPECT_EQ(AVIFileOpen(&file, "/nonexistent-folder/x.avi", OF_CREATE | OF_WRITE, nullptr), AVIERR_FILEOPEN);
  // A failed open must leave the handle null.
  EXPECT_EQ(file, nullptr);
  const std::string path = TempPath("errors.avi");
  // Refused for its mode: without OF_CREATE the result is "unsupported", not the file error above,
  // although this path has not been created yet.
  EXPECT_EQ(AVIFileOpen(&file, path.c_str(), OF_READ, nullptr), AVIERR_UNSUPPORTED);
  ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);

  AVISTREAMINFOA audio = VideoInfo(10);
  audio.fccType = streamtypeAUDIO;
  PAVISTREAM stream = nullptr, second = nullptr, compressed = nullptr;
  EXPECT_EQ(AVIFileCreateStream(file, &stream, &audio), AVIERR_UNSUPPORTED);
  const AVISTREAMINFOA noRate = VideoInfo(0);
  EXPECT_EQ(AVIFileCreateStream(file, &stream, &noRate), AVIERR_BADPARAM);
  const AVISTREAMINFOA info = VideoInfo(5);
  ASSERT_EQ(AVIFileCreateStream(file, &stream, &info), AVIERR_OK);
  // A file takes one stream; the failed attempts before it did not use up that place.
  EXPECT_EQ(AVIFileCreateStream(file, &second, &info), AVIERR_UNSUPPORTED);

  AVICOMPRESSOPTIONS options{};
  options.fccHandler = mmioFOURCC('N', 'O', 'N', 'E');
  EXPECT_EQ(AVIMakeCompressedStream(&compressed, stream, &options, nullptr), AVIERR_NOCOMPRESSOR);
  // The handler is a known one this time, so the error can only come from the state block handed
  // over in lpParms.
  DWORD badState[4] = {7, 0, 0, 0};
  options.fccHandler = ICHANDLER_MP43;
  options.lpParms = badState;
  options.cbParms = sizeof(badState);
  EXPECT_EQ(AVIMakeCompressedStream(&compressed, stream, &options, nullptr), AVIERR_BADPARAM);

  // A raw stream: frames as they are.
  BITMAPINFOHEADER in = RgbFrameHeader(64, 48);
  auto picture = SyntheticPicture(64, 48, 1);
  // Frames are refused until the stream has a format.
  EXPECT_EQ(AVIStreamWrite(stream, 0, 1, picture.data(), LONG(picture.size()), AVIIF_KEYFRAME, nullptr, nullptr),
            AVIERR_BADFORMAT);
  ASSERT_EQ(AVIStreamSetFormat(stream, 0, &in, sizeof(in)), AVIERR_OK);
  // The format can be set once only, even when the second one is identical.
  EXPECT_EQ(AVIStreamSetFormat(stream, 0, &in, sizeof(in)), AVIERR_UNSUPPORTED);
  // Start at -1 so that a write which leaves them untouched is noticed.
  LONG samples = -1, bytes = -1;
  // The first frame may go to a position after 0, leaving a gap at the start.
  EXPECT_EQ(AVIStreamWrite(stream, 3, 1, picture.data(), LONG(picture.size()), AVIIF_KEYFRAME, &samples, &bytes),
            AVIERR_OK);
  EXPECT_EQ(samples, 1);
  EXPECT_EQ(bytes, LONG(picture.size()));
  // Position 3 is taken by now, and a position cannot be written twice. The next call fails for
  // another reason: it passes two samples at once.
  EXPECT_EQ(AVIStreamWrite(stream, 3, 1, picture.data(), LONG(picture.size()), 0, nullptr, nullptr), AVIERR_BADPARAM);
  EXPECT_EQ(AVIStreamWrite(stream, 4, 2, picture.data(), LONG(picture.size()), 0, nullptr, nullptr), AVIERR_BADPARAM);
  // A compressed stream cannot be made once its source has a format.
  options.lpParms = nullptr, options.cbParms = 0;
  EXPECT_EQ(AVIMakeCompressedStream(&compressed, stream, &options, nullptr), AVIERR_UNSUPPORTED);

  // A count of 0 also shows that the failed AVIMakeCompressedStream calls kept no reference to the
  // stream.
  EXPECT_EQ(AVIStreamRelease(stream), 0u);
  EXPECT_EQ(AVIFileRelease(file), 0u);
  // The stale handle is used on purpose: a write must report it as bad, and a second release of
  // the file must return 0.
  EXPECT_EQ(AVIStreamWrite(stream, 5, 1, picture.data(), LONG(picture.size()), 0, nullptr, nullptr),
            AVIERR_BADHANDLE);
  EXPECT_EQ(AVIFileRelease(file), 0u);
  AVIFileExit();

  const auto back = ReadAviBack(path);
  // Of all the writes above just one succeeded, so the refused ones must have left nothing in the
  // file.
  ASSERT_EQ(back.frames.size(), 1u);
  EXPECT_EQ(back.frames[0].position, 3);
  EXPECT_DOUBLE_EQ(back.framesPerSecond, 5.0);
  std::remove(path.c_str());
}

TEST(AviFile, FileReleasedBeforeItsStreamsIsCompletedByTheLastRelease) {
  const std::string path = TempPath("order.avi");
  Recording recording(path, ICHANDLER_MP43, RgbFrameHeader(64, 48), 2);
  auto picture = SyntheticPicture(64, 48, 0);
  ASSERT_EQ(AVIStreamWrite(recording.compressed, 0, 1, picture.data(), LONG(picture.size()), 0, nullptr, nullptr),
            AVIERR_OK);
  EXPECT_EQ(AVIFileRelease(recording.file), 1u);  // the stream still holds it
  // The compressed stream still refers to its source, hence the count of 1. Releasing it drops the
  // last reference to the source and to the file, and only then is the file complete.
  EXPECT_EQ(AVIStreamRelease(recording.stream), 1u);
  EXPECT_EQ(AVIStreamRelease(recording.compressed), 0u);
  EXPECT_EQ(ReadAviBack(path).frames.size(), 1u);
  std::remove(path.c_str());
}

TEST(AviFile, WritesPastTheSizeLimitFailAndTheFileStaysReadable) {
  // A small limit keeps the test short. A 64 x 48 frame takes 192 x 48 = 9216 bytes, so at most 22
  // fit in 204800, well under the loop's bound of 1000.
  plat::media::SetAviSizeLimitForTests(200 * 1024);
  const std::string path = TempPath("limit.avi");
  BITMAPINFOHEADER in = RgbFrameHeader(64, 48);
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
  const AVISTREAMINFOA info = VideoInfo(15);
  ASSERT_EQ(AVIFileCreateStream(file, &stream, &info), AVIERR_OK);
  ASSERT_EQ(AVIStreamSetFormat(stream, 0, &in, sizeof(in)), AVIERR_OK);
  LONG written = 0;
  HRESULT r = AVIERR_OK;
  // `written` is both the next position and the number of frames accepted; the break skips the
  // increment, so the refused frame is not counted.
  for (; written < 1000; ++written) {
    auto picture = SyntheticPicture(64, 48, std::uint32_t(written));
    r = AVIStreamWrite(stream, written, 1, picture.data(), LONG(picture.size()), AVIIF_KEYFRAME, nullptr, nullptr);
    if (r != AVIERR_OK) break;
  }
  EXPECT_EQ(r, AVIERR_FILEWRITE);
  EXPECT_GT(written, 10);
  AVIStreamRelease(stream);
  AVIFileRelease(file);
  // The limit is set for the whole process, so it is put back to 0 for other tests, but only after
  // the releases, so that completing the file also happens under the small limit.
  plat::media::SetAviSizeLimitForTests(0);
  EXPECT_LE(std::filesystem::file_size(path), 200u * 1024);
  const auto back = ReadAviBack(path);
  // Each accepted frame has to be there, and the last one must carry index written - 1. The row
  // length 64 x 3 = 192 is already a multiple of 4 and needs no padding.
  ASSERT_EQ(back.frames.size(), std::size_t(written));
  EXPECT_EQ(plat::media::ReadPictureIndex(64, 48, back.frames.back().bgr.data(), 64 * 3, true),
            std::uint32_t(written - 1));
  std::remove(path.c_str());
}

}  // namespace
