// libScreenCam on the headless screen (1280 x 720) and the manual clock:
// recordings of each compressor read back as a player reads them, the time
// grid with pauses, the states and last errors, refused settings, a failing
// write and raw frames to a callback.
#include "ScreenCam.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "ScreenCamTest.h"
#include "avi_readback.h"
#include "screen_picture.h"
#include "plat/clock.h"
#include "plat/media_test.h"
#include "plat/vfw.h"
#include "plat/win.h"

namespace {

using plat::media::testing::ReadAviBack;
using plat::media::testing::RgbStride;

// Drives the public Cam functions on a synthetic screen and a clock that moves only when a test
// advances it. The fixture's grid hook runs on the capture thread and adds each grid point with
// its outcome to points_, which lets a test wait for a grab before it repaints or moves the clock.
// The usual order is paint, start, wait for the first point, repaint and Step, stop, wait for
// STOPPED, and only then read the file.
constexpr int kLeft = 100, kTop = 60;

// The test window: the synthetic picture of `index` painted on the screen.
void PaintScreen(int width, int height, std::uint32_t index) {
  plat::media::testing::PaintScreenPicture(kLeft, kTop, width, height, index);
}

class ScreenCam : public testing::Test {
 protected:
  void SetUp() override {
    plat::media::testing::UseRecorderScreen();
    plat::SetClock(&clock_);
    path_ = plat::media::testing::TempAviPath("screencam_");
    // The hook keeps a pointer to the fixture and is called from the capture thread, hence the
    // lock.
    screencam::test::SetGridHook([this](int index, bool written) {
      std::lock_guard lock(mutex_);
      points_.push_back({index, written});
      changed_.notify_all();
    });
  }
  // Hook, failing call, size limit and clock are process-wide, so they are reset here to keep them
  // out of the next test. The hook and the clock also refer to members that go away with the
  // fixture.
  void TearDown() override {
    screencam::test::SetGridHook(nullptr);
    screencam::test::FailCall("");
    plat::media::SetAviSizeLimitForTests(0);
    plat::SetClock(nullptr);
    std::remove(path_.c_str());
  }

  // A capture of the rectangle at (kLeft, kTop) of that size, 5 frames a second.
  HANDLE NewCapture(DWORD codec, int width, int height, bool round = false) {
    HANDLE h = CamCreateCapture(codec, 9000);
    EXPECT_NE(h, nullptr);
    // Right and bottom lie just outside the area: a width of 320 from 100 gives a right edge of
    // 420.
    EXPECT_TRUE(CamSetInput(h, CAM_INPUT_RECTANGLE, nullptr, kLeft, kTop, kLeft + width, kTop + height));
    // 5 frames per 1 times 1 second puts the grid points 200 ms apart.
    EXPECT_TRUE(CamSetCaptureFrameRate(h, 5, 1, 1));
    EXPECT_TRUE(CamSetRoundFrameSize(h, round));
    EXPECT_TRUE(CamSetFileNameA(h, path_.c_str()));
    return h;
  }
  // The limit is 10 seconds of real time, not of the manual clock. Points that arrived before the
  // call count too.
  bool WaitPoints(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return points_.size() >= count; });
  }
  std::vector<std::pair<int, bool>> Points() {
    // Hands out a copy, because the capture thread may append at any moment.
    std::lock_guard lock(mutex_);
    return points_;
  }
  // Moves the clock by `ms` and waits for the next grid point's grab.
  void Step(std::uint64_t ms) {
    // Counted before the clock moves; afterwards the new point might already be included and the
    // wait would expect one too many.
    const std::size_t before = Points().size();
    clock_.Advance(ms);
    ASSERT_TRUE(WaitPoints(before + 1));
  }
  // Polls the state, so it serves both a requested stop and a capture that ends by itself.
  static bool WaitStopped(HANDLE h) {
    return plat::media::Eventually([&] { return CamGetCaptureState(h) == CAM_STATE_STOPPED; });
  }

  plat::ManualClock clock_;
  std::string path_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Grid position and whether its frame was written, in order of arrival; guarded by mutex_.
  std::vector<std::pair<int, bool>> points_;
};

struct CodecCase {
  const char* name;
  DWORD codec;
  int width, height;  // of the rectangle
  bool round;
  // Size expected in the file: smaller than an odd rectangle that was rounded down, larger where
  // the codec pads.
  int fileWidth, fileHeight;
  // Lowest accepted picture quality in decibels; checked only when the file has the size of the
  // painted picture.
  double minPsnr;
};

TEST_F(ScreenCam, RecordsEachCompressorAtItsGridPositions) {
  const CodecCase cases[] = {
      {.name = "DIV3", .codec = ICHANDLER_DIV3, .width = 320, .height = 240, .round = true, .fileWidth = 320,
       .fileHeight = 240, .minPsnr = 30},
      {.name = "MP43 rounded down", .codec = ICHANDLER_MP43, .width = 321, .height = 241, .round = true,
       .fileWidth = 320, .fileHeight = 240, .minPsnr = 30},
      {.name = "X264", .codec = ICHANDLER_X264, .width = 320, .height = 240, .round = true, .fileWidth = 320,
       .fileHeight = 240, .minPsnr = 30},
      {.name = "MSVC padded", .codec = ICHANDLER_MSVC, .width = 322, .height = 242, .round = false,
       .fileWidth = 324, .fileHeight = 244, .minPsnr = 28},
  };
  for (const CodecCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(mutex_);
      // The fixture lives through all the cases, so points of the previous codec would otherwise
      // satisfy WaitPoints(1) at once.
      points_.clear();
    }
    // Same rounding as in the capture, so the painted picture exactly fills the recorded area.
    const int width = c.round ? c.width & ~1 : c.width, height = c.round ? c.height & ~1 : c.height;
    HANDLE h = NewCapture(c.codec, c.width, c.height, c.round);
    // Painted before the start, because position 0 is due at once without the clock moving.
    PaintScreen(width, height, 0);
    ASSERT_TRUE(CamStartCapture(h));
    EXPECT_EQ(CamGetCaptureState(h), CAM_STATE_CAPTURING);
    ASSERT_TRUE(WaitPoints(1));
    // Frames at grid positions 0, 1 and 3: position 2 is passed over.
    PaintScreen(width, height, 1);
    Step(200);
    PaintScreen(width, height, 3);
    // The clock jumps from 200 to 600 ms in one move, and 600 * 5 / 1000 gives position 3.
    Step(400);
    ASSERT_TRUE(CamStopCapture(h));
    // The file may be read only now, since STOPPED is set after it is closed.
    ASSERT_TRUE(WaitStopped(h));
    EXPECT_EQ(CamGetLastError(h), CAM_ERROR_NONE);
    EXPECT_EQ(Points(), (std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {3, true}}));

    const auto back = ReadAviBack(path_);
    ASSERT_TRUE(back.opened);
    EXPECT_EQ(back.streams, 1);
    EXPECT_EQ(back.fourcc, c.codec);
    EXPECT_EQ(back.width, c.fileWidth);
    EXPECT_EQ(back.height, c.fileHeight);
    EXPECT_DOUBLE_EQ(back.framesPerSecond, 5.0);
    ASSERT_EQ(back.frames.size(), 3u);
    const std::int64_t positions[] = {0, 1, 3};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& frame = back.frames[i];
      EXPECT_EQ(frame.position, positions[i]);
      // The index is read from the decoded pixels, which proves that each position holds the
      // picture painted for it and not a repeated one.
      EXPECT_EQ(plat::media::ReadPictureIndex(back.width, back.height, frame.bgr.data(), RgbStride(back.width), true),
                std::uint32_t(positions[i]));
      // The padded case is 324 x 244 in the file against 322 x 242 painted, so only its index is
      // compared.
      if (back.width == width && back.height == height) {
        const auto expected = plat::media::SyntheticPicture(width, height, std::uint32_t(positions[i]));
        EXPECT_GE(plat::media::PicturePsnrDb(width, height, expected.data(), frame.bgr.data(), RgbStride(width)),
                  c.minPsnr);
      }
    }
    EXPECT_TRUE(CamDestroyCapture(h));
  }
}

TEST_F(ScreenCam, PausedTimeLeavesNoPositionsAndStartPausedWaitsForResume) {
  HANDLE h = NewCapture(ICHANDLER_MP43, 160, 120);
  ASSERT_TRUE(CamSetStartPaused(h, TRUE));
  ASSERT_TRUE(CamStartCapture(h));
  EXPECT_EQ(CamGetCaptureState(h), CAM_STATE_PAUSED);
  // The paused thread waits for a state change, not for the clock, so these 3000 ms bring no grid
  // point.
  clock_.Advance(3000);
  EXPECT_TRUE(Points().empty());
  ASSERT_TRUE(CamResumeCapture(h));
  // The resume books 3000 ms as paused, so the counted time is 0 and the first frame gets position
  // 0.
  ASSERT_TRUE(WaitPoints(1));
  Step(200);
  ASSERT_TRUE(CamPauseCapture(h));
  // A second pause is refused and notes an error, but the capture stays paused and can still be
  // resumed.
  EXPECT_FALSE(CamPauseCapture(h));
  EXPECT_EQ(CamGetLastError(h), CAM_ERROR_INVALID_STATE);
  clock_.Advance(10000);
  ASSERT_TRUE(CamResumeCapture(h));
  // 13400 ms have passed since the start, 13000 of them paused; the remaining 400 ms give 400 * 5
  // / 1000 = 2, right after position 1.
  Step(200);
  ASSERT_TRUE(CamStopCapture(h));
  ASSERT_TRUE(WaitStopped(h));
  EXPECT_EQ(Points(), (std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {2, true}}));
  const auto back = ReadAviBack(path_);
  ASSERT_EQ(back.frames.size(), 3u);
  EXPECT_EQ(back.frames[2].position, 2);
  CamDestroyCapture(h);
}

TEST_F(ScreenCam, StartFailuresGiveTheirErrors) {
  struct Row {
    const char* name;
    // Spoils one setting of an otherwise complete capture, so the error can come only from that
    // setting.
    std::function<void(HANDLE)> setUp;
    // 0 marks the row where the setter itself refuses and the start must still succeed.
    int error;
  };
  const std::string missingFolder = "/nonexistent-folder/x.avi";
  const DWORD badState[4] = {2, 5000, 0, 0};
  const Row rows[] = {
      {"empty rectangle refused", [](HANDLE h) { CamSetInput(h, CAM_INPUT_RECTANGLE, nullptr, 0, 0, 0, 0); }, 0},
      {"no file name", [](HANDLE h) { CamSetFileNameA(h, ""); }, CAM_ERROR_OUTPUT_FILE},
      {"no temporary folder", [](HANDLE h) { CamSetTempFolderA(h, ""); }, CAM_ERROR_TEMP_FOLDER},
      {"file not opened", [&](HANDLE h) { CamSetFileNameA(h, missingFolder.c_str()); }, CAM_ERROR_FILE_OPEN},
      {"unknown codec", [](HANDLE h) { CamSetAviVideoCodec(h, mmioFOURCC('A', 'B', 'C', 'D')); },
       CAM_ERROR_CODEC_OPEN},
      {"state of another version", [&](HANDLE h) { CamSetAviVideoCodecState(h, badState, sizeof(badState)); },
       CAM_ERROR_CODEC_OPEN},
      {"output 0 without a callback", [](HANDLE h) { CamSetOutput(h, CAM_OUTPUT_CALLBACK); },
       CAM_ERROR_NO_VIDEO_CALLBACK},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HANDLE h = NewCapture(ICHANDLER_MP43, 64, 48);
    row.setUp(h);
    if (row.error == 0) {
      // The empty rectangle was refused: the input set before stays.
      EXPECT_EQ(CamGetLastError(h), CAM_ERROR_INVALID_PARAMETER);
      EXPECT_TRUE(CamStartCapture(h));
      EXPECT_TRUE(CamStopCapture(h));
      EXPECT_TRUE(WaitStopped(h));
    } else {
      EXPECT_FALSE(CamStartCapture(h));
      EXPECT_EQ(CamGetLastError(h), row.error);
      // Start changes the state only after everything is open, so a failed one leaves READY.
      EXPECT_EQ(CamGetCaptureState(h), CAM_STATE_READY);
    }
    EXPECT_TRUE(CamDestroyCapture(h));
  }
  // Without any input.
  HANDLE h = CamCreateCapture(0, 5000);
  CamSetFileNameA(h, path_.c_str());
  EXPECT_FALSE(CamStartCapture(h));
  // The input kind is checked before all other settings, so this error comes first.
  EXPECT_EQ(CamGetLastError(h), CAM_ERROR_INVALID_INPUT);
  // States: stop when not capturing, start twice.
  EXPECT_FALSE(CamStopCapture(h));
  EXPECT_EQ(CamGetLastError(h), CAM_ERROR_INVALID_STATE);
  ASSERT_TRUE(CamSetInput(h, CAM_INPUT_SCREEN, nullptr, 0, 0, 0, 0));
  // The fixture may already hold a point from the row that did start, so the wait counts from
  // here.
  const std::size_t before = Points().size();
  ASSERT_TRUE(CamStartCapture(h));
  // The refused second start leaves the running capture alone but replaces its last error, as
  // checked below.
  EXPECT_FALSE(CamStartCapture(h));
  // Without this wait the capture could be destroyed before its first grab, and the file would
  // hold no frame.
  ASSERT_TRUE(WaitPoints(before + 1));
  EXPECT_EQ(CamGetLastError(h), CAM_ERROR_INVALID_STATE);
  // Destroying a running capture stops it and completes its file.
  EXPECT_TRUE(CamDestroyCapture(h));
  const auto back = ReadAviBack(path_);
  EXPECT_EQ(back.width, 1280);
  // The clock has not moved since the start, so only position 0 was due.
  EXPECT_EQ(back.frames.size(), 1u);
  EXPECT_EQ(CamGetCaptureState(h), CAM_STATE_READY);
  EXPECT_FALSE(CamStartCapture(h)) << "a destroyed handle is refused";
}

TEST_F(ScreenCam, SettersRefuseValuesOutsideTheirRanges) {
  HANDLE h = CamCreateCapture(0, 5000);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(CamCreateCapture(0, 10001), nullptr);
  EXPECT_EQ(CamCreateCapture(0, -1), nullptr);
  const std::string longPath(260, 'a'), longestPath(259, 'a');
  struct Row {
    const char* name;
    BOOL result;
    BOOL expected;
  };
  // The calls run in row order while the table is built, so each accepted value stays in force for
  // the getters below.
  const Row rows[] = {
      {"input kind 1", CamSetInput(h, 1, nullptr, 0, 0, 10, 10), FALSE},
      {"empty rectangle", CamSetInput(h, 2, nullptr, 10, 10, 10, 20), FALSE},
      {"frame rate 0", CamSetCaptureFrameRate(h, 0, 1, 1), FALSE},
      {"per 0", CamSetCaptureFrameRate(h, 5, 0, 1), FALSE},
      {"click button 3", CamSetClickHighlight(h, 3, 0), FALSE},
      {"click button 2", CamSetClickHighlight(h, 2, 0), TRUE},
      {"audio source 1", CamSetAudioSource(h, 1), FALSE},
      {"audio source 0", CamSetAudioSource(h, 0), TRUE},
      {"output 2", CamSetOutput(h, 2), FALSE},
      {"quality 10001", CamSetAviQuality(h, 10001), FALSE},
      {"quality 10000", CamSetAviQuality(h, 10000), TRUE},
      {"key frames -1", CamSetAviKeyframeRate(h, -1), FALSE},
      {"data rate -1", CamSetAviDataRate(h, -1), FALSE},
      {"codec 0", CamSetAviVideoCodec(h, 0), FALSE},
      {"file name of 260", CamSetFileNameA(h, longPath.c_str()), FALSE},
      {"file name of 259", CamSetFileNameA(h, longestPath.c_str()), TRUE},
      {"opacity 101", CamSetCaptureRectangleOpacity(h, 101), FALSE},
      {"opacity 70", CamSetCaptureRectangleOpacity(h, 70), TRUE},
      {"state without bytes", CamSetAviVideoCodecState(h, nullptr, 16), FALSE},
  };
  for (const Row& row : rows) EXPECT_EQ(row.result, row.expected) << row.name;

  // Getters read back what was set; the temporary folder starts as $TMPDIR.
  DWORD codec = 0;
  int quality = 0;
  // Creation takes codec 0 as a request for the default, while the setter refuses 0 and leaves the
  // codec as it was.
  EXPECT_TRUE(CamGetAviVideoCodec(h, &codec));
  EXPECT_EQ(codec, DWORD(ICHANDLER_MP43)) << "codec 0 records with MP43";
  EXPECT_TRUE(CamGetAviQuality(h, &quality));
  // The last accepted quality; the refused 10001 left no trace.
  EXPECT_EQ(quality, 10000);
  char folder[260] = {};
  ASSERT_TRUE(CamGetTempFolderA(h, folder, sizeof folder));
  // Repeats the library's rule: an unset or empty variable falls back to /tmp.
  const char* tmp = std::getenv("TMPDIR");
  EXPECT_STREQ(folder, tmp && *tmp ? tmp : "/tmp");
  char tiny[2] = {};
  EXPECT_FALSE(CamGetTempFolderA(h, tiny, sizeof tiny));
  const std::uint8_t block[4] = {1, 2, 3, 4};
  ASSERT_TRUE(CamSetAviVideoCodecState(h, block, 4));
  int bytes = 0;
  // Without a buffer the call only reports the size, so a caller can ask first and allocate
  // afterwards.
  ASSERT_TRUE(CamGetAviVideoCodecState(h, nullptr, &bytes));
  EXPECT_EQ(bytes, 4);
  std::uint8_t out[4] = {};
  // On input the count is the buffer's capacity: 3 bytes cannot take the block of 4, so the call
  // fails.
  bytes = 3;
  EXPECT_FALSE(CamGetAviVideoCodecState(h, out, &bytes));
  bytes = 4;
  ASSERT_TRUE(CamGetAviVideoCodecState(h, out, &bytes));
  EXPECT_EQ(out[3], 4);
  EXPECT_TRUE(CamDestroyCapture(h));
  // A made-up handle.
  int dummy = 0;
  EXPECT_FALSE(CamSetAviQuality(&dummy, 5000));
  // An unknown handle reads as READY, just like a destroyed one.
  EXPECT_EQ(CamGetCaptureState(&dummy), CAM_STATE_READY);
}

TEST_F(ScreenCam, AFailingWriteEndsTheCaptureWithTheFrameBeforeReadable) {
  HANDLE h = NewCapture(ICHANDLER_MSVC, 160, 120);
  PaintScreen(160, 120, 0);
  ASSERT_TRUE(CamStartCapture(h));
  // The first frame must be in the file before its size is taken as the base of the limit.
  ASSERT_TRUE(WaitPoints(1));
  // The next frame would pass the file's size limit.
  plat::media::SetAviSizeLimitForTests(std::filesystem::file_size(path_) + 64);
  PaintScreen(160, 120, 1);
  // Returns although the write fails, because the hook is called before the capture thread acts on
  // the error.
  Step(200);
  // Nobody calls stop here: the capture thread ends by itself.
  ASSERT_TRUE(WaitStopped(h));
  EXPECT_EQ(CamGetLastError(h), CAM_ERROR_FILE_WRITE);
  EXPECT_EQ(Points().back(), (std::pair<int, bool>{1, false}));
  EXPECT_FALSE(CamStopCapture(h)) << "already stopped";
  // Lifted before the capture starts again, or the new recording would run into the same limit.
  plat::media::SetAviSizeLimitForTests(0);
  const auto back = ReadAviBack(path_);
  ASSERT_TRUE(back.opened);
  ASSERT_EQ(back.frames.size(), 1u);
  EXPECT_EQ(plat::media::ReadPictureIndex(160, 120, back.frames[0].bgr.data(), RgbStride(160), true), 0u);
  // The capture starts again from state 8.
  EXPECT_TRUE(CamStartCapture(h));
  // A start that gets as far as opening clears the error of the previous recording.
  EXPECT_EQ(CamGetLastError(h), CAM_ERROR_NONE);
  EXPECT_TRUE(CamDestroyCapture(h));
}

TEST_F(ScreenCam, OutputZeroHandsRawFramesToTheVideoCallback) {
  struct Seen {
    std::mutex mutex;
    std::vector<std::pair<LONG, std::uint32_t>> frames;  // position, picture index
  } seen;
  // Captures nothing, so it converts to the plain function pointer the library takes; the results
  // travel through the user pointer.
  auto callback = [](void* user, const BITMAPINFOHEADER* format, const void* bits, LONG position) {
    auto* s = static_cast<Seen*>(user);
    // 32-bit frames of the 32-bit screen: read the index from a 24-bit copy.
    std::vector<std::uint8_t> rgb(RgbStride(format->biWidth) * std::size_t(format->biHeight));
    const auto* in = static_cast<const std::uint8_t*>(bits);
    // Copies three of every four bytes. Source rows have no padding, so at width 160 pixel 2 of
    // row 1 starts at (160 + 2) * 4 = 648.
    for (int y = 0; y < format->biHeight; ++y)
      for (int x = 0; x < format->biWidth; ++x)
        for (int k = 0; k < 3; ++k)
          rgb[std::size_t(y) * RgbStride(format->biWidth) + std::size_t(x) * 3 + std::size_t(k)] =
              in[(std::size_t(y) * std::size_t(format->biWidth) + std::size_t(x)) * 4 + std::size_t(k)];
    // The callback runs on the capture thread.
    std::lock_guard lock(s->mutex);
    s->frames.push_back({position, plat::media::ReadPictureIndex(format->biWidth, format->biHeight, rgb.data(),
                                                                 RgbStride(format->biWidth), true)});
  };
  HANDLE h = NewCapture(ICHANDLER_MP43, 160, 120);
  ASSERT_TRUE(CamSetOutput(h, CAM_OUTPUT_CALLBACK));
  ASSERT_TRUE(CamSetVideoCallback(h, callback, &seen));
  // A file left at this path would make the check for no file fail for the wrong reason.
  std::remove(path_.c_str());
  // Pictures 7 and 8 differ from positions 0 and 1, so a mix-up of the two numbers would show.
  PaintScreen(160, 120, 7);
  ASSERT_TRUE(CamStartCapture(h));
  ASSERT_TRUE(WaitPoints(1));
  PaintScreen(160, 120, 8);
  Step(200);
  ASSERT_TRUE(CamStopCapture(h));
  ASSERT_TRUE(WaitStopped(h));
  // Read without the mutex, since the last callback came before STOPPED.
  EXPECT_EQ(seen.frames, (std::vector<std::pair<LONG, std::uint32_t>>{{0, 7}, {1, 8}}));
  EXPECT_FALSE(std::filesystem::exists(path_)) << "no file for output 0";
  CamDestroyCapture(h);
}

TEST_F(ScreenCam, TheCallLogAndTestSwitches) {
  // The log is shared by the whole process and may hold calls of earlier tests.
  screencam::test::ClearCallLog();
  HANDLE h = CamCreateCapture(ICHANDLER_X264, 5000);
  CamSetAviVideoCodec(h, ICHANDLER_MP43);
  CamSetFileNameA(h, "a.avi");
  CamSetFileSaveDialogOwnerWindow(h, nullptr);
  screencam::test::FailCall("CamSetAviQuality");
  EXPECT_FALSE(CamSetAviQuality(h, 100));
  EXPECT_EQ(CamGetLastError(h), CAM_ERROR_INVALID_PARAMETER);
  // The forced failure is logged like any other call, while CamGetLastError, called just before,
  // leaves no entry.
  EXPECT_EQ(screencam::test::CallLog(),
            (std::vector<std::string>{"CamCreateCapture('X264', 5000)", "CamSetAviVideoCodec('MP43')",
                                      "CamSetFileNameA(\"a.avi\")", "CamSetFileSaveDialogOwnerWindow(0)",
                                      "CamSetAviQuality(100)"}));
  // An arbitrary code that must come back unchanged. The start fails before anything is opened, so
  // no a.avi is created.
  screencam::test::FailStartWith(23);
  EXPECT_FALSE(CamStartCapture(h));
  EXPECT_EQ(CamGetLastError(h), 23);
  // TearDown does not reset this switch, so later starts would fail if it stayed set.
  screencam::test::FailStartWith(0);
  CamDestroyCapture(h);
}

}  // namespace
