// PLMTRec on the headless screen (1280 x 720) and the manual clock: the
// defaults and edge cases, recordings read back as a player reads them,
// pausing, a slow and a failing writer, and the cursor.
#include "PLMTRec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RecCapture.h"
#include "RecTestHooks.h"
#include "avi_readback.h"
#include "screen_picture.h"
#include "plat/clock.h"
#include "plat/gdi.h"
#include "plat/media_test.h"
#include "plat/win.h"

namespace {

using plat::media::testing::ReadAviBack;
using plat::media::testing::RgbStride;

// The tests drive a capture through the IRec calls against a painted screen and a clock that moves
// when told to, then read the AVI file back. The usual order is NewCapture, IRecStart, WaitTries
// for the grab at index 0, Step for each later grid point, WaitWritten, IRecStop and ReadAviBack.
// Two hooks tell the test thread how far the capture's threads have come: one lists the grabs
// tried, the other counts the writes done. The waits between steps matter, because a frame that
// finds no free buffer is dropped and one still queued at the stop is lost.
constexpr RECT kArea{100, 60, 420, 300};  // 320 x 240
constexpr int kWidth = 320, kHeight = 240;

// The test window: the synthetic picture of `index` (colour blocks and the
// index in blocks) painted on the screen inside the capture area.
void PaintScreen(std::uint32_t index) {
  plat::media::testing::PaintScreenPicture(kArea.left, kArea.top, kWidth, kHeight, index);
}

// Shared state of the tests: the hooks set in SetUp run on the capture's threads while the test
// body waits, so tried_ is touched under mutex_ and writes_ is atomic. Both count from the start
// of the test, not from the start of a recording; a test that records more than once has to reset
// them itself.
class Recorder : public testing::Test {
 protected:
  void SetUp() override {
    plat::SetScreenSize(1280, 720);
    plat::SetScreenBitsPerPixel(32);
    plat::SetClock(&clock_);
    // The process id keeps test processes running side by side from writing to the same file.
    path_ = (std::filesystem::temp_directory_path() / ("plmt_rec_" + std::to_string(::getpid()) + ".avi")).string();
    plmt::rec::SetGrabHookForTests([this](int index, bool grabbed) {
      std::lock_guard lock(mutex_);
      tried_.push_back({index, grabbed});
      changed_.notify_all();
    });
    SetCursor(nullptr);
    // The result is ignored, so a failed write counts as well: WaitWritten says that the writer is
    // done with a frame, not that the frame is in the file.
    plmt::rec::SetWrittenHookForTests([this](int, bool) { ++writes_; });
  }
  void TearDown() override {
    // The hooks hold `this` or locals of a test and are process-wide, so they must not outlive the
    // fixture.
    plmt::rec::SetGrabHookForTests(nullptr);
    plmt::rec::SetWrittenHookForTests(nullptr);
    plmt::rec::SetWriteHookForTests(nullptr);
    plat::SetClock(nullptr);
    plat::SetScreenBitsPerPixel(32);
    std::remove(path_.c_str());
  }

  // Gives an idle capture of kArea with a key frame every 15 frames and quality 9000; the caller
  // destroys it. The rate is passed as a whole number of milliseconds, so 10 fps becomes 100, 4
  // fps 250 and 2 fps 500.
  HANDLE NewCapture(DWORD handler, DWORD fps) {
    HANDLE h = IRecCreateCapture(0);
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(IRecSetScreenInput(h, 2, nullptr, &kArea));
    EXPECT_TRUE(IRecSetFileName(h, path_.c_str()));
    EXPECT_TRUE(IRecSetAviVideoCodecProperty(h, mmioFOURCC('v', 'i', 'd', 's'), handler, 15, 9000, int(1000 / fps),
                                             AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID));
    return h;
  }
  // Waits (real time, a safety net) until the screen thread has tried `count` grabs.
  bool WaitTries(std::size_t count) {
    // `count` is a total since tried_ was last empty. The predicate is checked before the first
    // wait, so a grab that came earlier is not missed.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return tried_.size() >= count; });
  }
  // Moves the clock to grid point `index` and waits for its grab.
  void Step(DWORD fps, std::uint32_t index) {
    // Counted before the clock moves, since the grab may come before Advance has even returned.
    // `index` serves the failure text alone: the clock goes on by one interval a call, so callers
    // step through the grid in order.
    const std::size_t before = Tries();
    clock_.Advance(1000 / fps);
    ASSERT_TRUE(WaitTries(before + 1)) << "no grab at index " << index;
  }
  // Frames still queued at a stop are not written: a test that wants every
  // frame in the file lets the writer catch up first.
  void WaitWritten(DWORD frames) { ASSERT_TRUE(plat::media::Eventually([&] { return writes_ >= int(frames); })); }
  std::size_t Tries() {
    std::lock_guard lock(mutex_);
    return tried_.size();
  }
  // A copy, so that the caller can walk it without the lock while grabs go on.
  std::vector<std::pair<int, bool>> TriesSoFar() {
    std::lock_guard lock(mutex_);
    return tried_;
  }

  plat::ManualClock clock_;
  std::string path_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<int, bool>> tried_;
  std::atomic<int> writes_{0};
};

TEST_F(Recorder, NewCaptureHasTheDefaults) {
  HANDLE h = IRecCreateCapture(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(IRecGetCaptureState(h), REC_STATE_IDLE);
  EXPECT_EQ(IRecGetCaptureFrames(h), 0u);
  EXPECT_EQ(IRecGetDuration(h), 0u);
  EXPECT_EQ(IRecGetLastError(h), 0);
  // Recorded with nothing else set: 2 fps through MSVC, a key frame every 2.
  EXPECT_TRUE(IRecSetFileName(h, path_.c_str()));
  EXPECT_TRUE(IRecSetScreenInput(h, 2, nullptr, &kArea));
  ASSERT_TRUE(IRecStart(h));
  ASSERT_TRUE(WaitTries(1));
  // At 2 fps the writer has one buffer: each frame is written before the next.
  WaitWritten(1);
  Step(2, 1);
  WaitWritten(2);
  Step(2, 2);
  WaitWritten(3);
  ASSERT_TRUE(IRecStop(h));
  const auto back = ReadAviBack(path_);
  EXPECT_EQ(back.fourcc, DWORD(ICHANDLER_MSVC));
  EXPECT_DOUBLE_EQ(back.framesPerSecond, 2.0);
  ASSERT_EQ(back.frames.size(), 3u);
  // With a key frame every 2, frames 0 and 2 must be key frames; frame 1 between them is left
  // unchecked.
  EXPECT_TRUE(back.frames[0].key);
  EXPECT_TRUE(back.frames[2].key);
  EXPECT_TRUE(IRecDestroyCapture(h));
}

TEST_F(Recorder, EdgeCases) {
  HANDLE h = NewCapture(ICHANDLER_MSVC, 10);
  // Outside their states.
  EXPECT_FALSE(IRecPause(h));
  EXPECT_FALSE(IRecResume(h));
  EXPECT_FALSE(IRecStop(h));
  // Screen input: type 3 and empty rectangles refused.
  EXPECT_FALSE(IRecSetScreenInput(h, 3, nullptr, &kArea));
  // The first has no width (10 to 10) though its height is 10; the second has its bottom, 20,
  // above its top, 30.
  const RECT empty{10, 10, 10, 20}, upside{10, 30, 20, 20};
  EXPECT_FALSE(IRecSetScreenInput(h, 2, nullptr, &empty));
  EXPECT_FALSE(IRecSetScreenInput(h, 0, nullptr, &upside));
  // Frame intervals outside 1..1,000 ms and 0 fps refused.
  EXPECT_FALSE(IRecSetAviVideoCodecProperty(h, 0, ICHANDLER_MSVC, 2, 8500, 0, 4));
  EXPECT_FALSE(IRecSetAviVideoCodecProperty(h, 0, ICHANDLER_MSVC, 2, 8500, 1001, 4));
  EXPECT_FALSE(IRecSetAviOptions(h, 0, 8500, 2));
  // File names of 260 characters or more refused.
  EXPECT_FALSE(IRecSetFileName(h, std::string(260, 'a').c_str()));
  // 259 characters and the closing null just fill a MAX_PATH buffer of 260.
  EXPECT_TRUE(IRecSetFileName(h, std::string(259, 'a').c_str()));
  EXPECT_FALSE(IRecSetFileName(h, nullptr));
  // Error texts.
  EXPECT_STREQ(IRecGetLastErrorMsg(0), "No errors");
  EXPECT_STREQ(IRecGetLastErrorMsg(15), "Can't write video data to the AVI File");
  EXPECT_STREQ(IRecGetLastErrorMsg(17), "Can't open the AVI File");
  EXPECT_EQ(IRecGetLastErrorMsg(13), nullptr);
  EXPECT_EQ(IRecGetLastErrorMsg(1), nullptr);
  // A missing, made-up or destroyed handle.
  int dummy = 0;
  // The address of a local is a non-null value that was never handed out as a handle, so it must
  // be looked up and refused rather than used as a pointer.
  for (HANDLE missing : {HANDLE(nullptr), HANDLE(&dummy)}) {
    EXPECT_EQ(IRecGetLastError(missing), 3);
    EXPECT_EQ(IRecGetCaptureState(missing), 0);
    EXPECT_FALSE(IRecStart(missing));
    EXPECT_FALSE(IRecSetRecordCursor(missing, TRUE));
  }
  EXPECT_TRUE(IRecDestroyCapture(h));
  // A destroyed handle answers like one that never existed, and a second destroy is refused.
  EXPECT_EQ(IRecGetLastError(h), 3);
  EXPECT_FALSE(IRecDestroyCapture(h));
  // Writer buffers by frame rate.
  const std::pair<DWORD, int> buffers[] = {{1, 2}, {2, 1}, {3, 1}, {10, 5}, {30, 5}, {4, 2}};
  // The count doesn't simply rise with the rate: 1 fps has two buffers, 2 and 3 fps have one. The
  // tests at 2 fps therefore wait for each write before the next grab, and the slow writer test
  // counts on the two at 4 fps.
  for (auto [fps, count] : buffers) EXPECT_EQ(plmt::rec::VideoBufferCount(fps), count) << fps;
}

TEST_F(Recorder, IntervalOf100MsRecordsAt10FramesPerSecond) {
  HANDLE h = NewCapture(ICHANDLER_MSVC, 10);
  // Plain text at the target path: a start that opened the old file as an AVI instead of replacing
  // it would fail here.
  std::FILE* old = std::fopen(path_.c_str(), "wb");
  std::fputs("an older file", old);
  std::fclose(old);
  PaintScreen(0);
  ASSERT_TRUE(IRecStart(h));
  // A second start during a recording is refused and must leave the running one as it is; the rest
  // of the test goes on with it.
  EXPECT_FALSE(IRecStart(h));
  ASSERT_TRUE(WaitTries(1));
  EXPECT_EQ(IRecGetCaptureState(h), REC_STATE_RECORDING);
  WaitWritten(1);
  ASSERT_TRUE(IRecStop(h));
  EXPECT_EQ(IRecGetCaptureState(h), REC_STATE_IDLE);
  const auto back = ReadAviBack(path_);
  ASSERT_TRUE(back.opened);  // the older file was replaced
  EXPECT_DOUBLE_EQ(back.framesPerSecond, 10.0);
  IRecDestroyCapture(h);
}

TEST_F(Recorder, ScreensBelow16BitsShowTheBoxAndGiveNoCapture) {
  std::vector<plat::MessageBoxInfo> boxes;
  // The hook answers in place of a user, so the box can't block the test. It holds `boxes` by
  // reference and is taken out again before that goes out of scope.
  plat::SetMessageBoxHook([&](const plat::MessageBoxInfo& box) {
    boxes.push_back(box);
    return IDOK;
  });
  // The greatest depth still below 16.
  plat::SetScreenBitsPerPixel(15);
  EXPECT_EQ(IRecCreateCapture(0), nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "sorry! still not support less than 16bpp screen.");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
  plat::SetMessageBoxHook(nullptr);
}

// One compressor at one screen depth, with the least likeness in dB that each frame read back must
// have to the picture painted.
struct CompressorCase {
  DWORD handler;
  DWORD screenBits;
  double minimumPsnr;
};

std::string CaseName(const CompressorCase& c) {
  const DWORD h = c.handler;
  // A FOURCC holds its first character in the lowest byte, so the bytes are taken from the low end
  // up; the closing 0 ends the string. The depth is added to the name because test names must be
  // unique and ICHANDLER_MSVC is tried at both 32 and 16 bits.
  const char code[5] = {char(h), char(h >> 8), char(h >> 16), char(h >> 24), 0};
  return std::string(code) + "_" + std::to_string(c.screenBits);
}

class RecordsThrough : public Recorder, public testing::WithParamInterface<CompressorCase> {};

TEST_P(RecordsThrough, FramesAtTheirPositionsReadBack) {
  const auto [handler, screenBits, minimumPsnr] = GetParam();
  // Set before the capture is made and the screen painted, so both meet the same depth.
  plat::SetScreenBitsPerPixel(int(screenBits));
  HANDLE h = NewCapture(handler, 10);
  PaintScreen(0);
  ASSERT_TRUE(IRecStart(h));
  ASSERT_TRUE(WaitTries(1));
  for (std::uint32_t i = 1; i < 5; ++i) {
    // Painted while the clock stands still: the grab at index i comes with the Step after it and
    // so sees picture i, not i - 1.
    PaintScreen(i);
    Step(10, i);
  }
  EXPECT_EQ(IRecGetCaptureFrames(h), 5u);
  // IRecGetCaptureFrames already gives 5 once the frames are grabbed; the file has them all only
  // after this wait.
  WaitWritten(5);
  ASSERT_TRUE(IRecStop(h));
  const auto back = ReadAviBack(path_);
  ASSERT_TRUE(back.opened);
  EXPECT_EQ(back.streams, 1);
  EXPECT_EQ(back.fourcc, handler);
  EXPECT_EQ(back.width, kWidth);
  EXPECT_EQ(back.height, kHeight);
  EXPECT_DOUBLE_EQ(back.framesPerSecond, 10.0);
  ASSERT_EQ(back.frames.size(), 5u);
  for (std::uint32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.frames[i].position, i);
    // The index drawn into the picture shows which frame this is, apart from its position: a frame
    // stored at the wrong place would fail here even if it looked good.
    EXPECT_EQ(plat::media::ReadPictureIndex(kWidth, kHeight, back.frames[i].bgr.data(), RgbStride(kWidth), true), i);
    const auto expected = plat::media::SyntheticPicture(kWidth, kHeight, i);
    EXPECT_GE(plat::media::PicturePsnrDb(kWidth, kHeight, expected.data(), back.frames[i].bgr.data(), RgbStride(kWidth)),
              minimumPsnr);
  }
  IRecDestroyCapture(h);
}

// The lowest floors belong to ICHANDLER_MSVC, and the 16-bit screen lowers its floor further, from
// 28 to 26 dB, since colour is already lost before compression.
INSTANTIATE_TEST_SUITE_P(All, RecordsThrough,
                         testing::Values(CompressorCase{ICHANDLER_DIV3, 32, 30.0}, CompressorCase{ICHANDLER_MP43, 24, 30.0},
                                         CompressorCase{ICHANDLER_X264, 32, 30.0},
                                         CompressorCase{ICHANDLER_MSVC, 32, 28.0},
                                         // a 16-bit screen records too (5 bits a colour)
                                         CompressorCase{ICHANDLER_MSVC, 16, 26.0}),
                         [](const auto& info) { return CaseName(info.param); });

TEST_F(Recorder, TenSecondsOfPauseAddNoFramesAndNoDuration) {
  HANDLE h = NewCapture(ICHANDLER_MSVC, 2);
  ASSERT_TRUE(IRecStart(h));
  ASSERT_TRUE(WaitTries(1));
  WaitWritten(1);
  Step(2, 1);
  WaitWritten(2);
  Step(2, 2);  // one second recorded
  WaitWritten(3);
  ASSERT_TRUE(IRecPause(h));
  EXPECT_EQ(IRecGetCaptureState(h), REC_STATE_PAUSED);
  const std::size_t before = Tries();
  // 20 steps of 500 ms make the ten seconds. Were they not taken off, the next grab would stand at
  // 11,500 / 500 = index 23 instead of 3.
  for (int i = 0; i < 20; ++i) clock_.Advance(500);
  ASSERT_TRUE(IRecResume(h));
  EXPECT_EQ(Tries(), before);
  Step(2, 3);
  EXPECT_EQ(TriesSoFar().back().first, 3);
  EXPECT_EQ(IRecGetCaptureFrames(h), 4u);
  // 1.5 seconds are recorded by now, and the duration is given in whole seconds.
  EXPECT_EQ(IRecGetDuration(h), 1u);
  WaitWritten(4);
  ASSERT_TRUE(IRecStop(h));
  const auto back = ReadAviBack(path_);
  ASSERT_EQ(back.frames.size(), 4u);
  EXPECT_EQ(back.frames.back().position, 3);
  IRecDestroyCapture(h);
}

TEST_F(Recorder, SlowWriterDropsFramesAtTheGrabAndPositionsKeepTime) {
  // 4 fps: two buffers. The writer is held at its first frame.
  std::mutex gateLock;
  std::condition_variable gateChanged;
  bool open = false;
  // Runs on the writer thread before the AVI write, so the frame's buffer stays taken for as long
  // as the gate is shut.
  plmt::rec::SetWriteHookForTests([&](int) {
    std::unique_lock lock(gateLock);
    gateChanged.wait(lock, [&] { return open; });
    return true;
  });
  HANDLE h = NewCapture(ICHANDLER_MP43, 4);
  PaintScreen(0);
  ASSERT_TRUE(IRecStart(h));
  ASSERT_TRUE(WaitTries(1));
  for (std::uint32_t i = 1; i < 6; ++i) {
    PaintScreen(i);
    Step(4, i);
  }
  {
    // Changed under the lock, or the writer could test `open`, miss the notify and then sleep on.
    std::lock_guard lock(gateLock);
    open = true;
  }
  gateChanged.notify_all();
  // Frames 0 and 1 hold the two buffers while the writer is held; 2..5 find
  // none and are dropped at the grab.
  std::vector<int> grabbed;
  for (auto [index, ok] : TriesSoFar())
    if (ok) grabbed.push_back(index);
  EXPECT_EQ(grabbed, (std::vector<int>{0, 1}));
  // The writer gives a buffer back before it reports the write, so after two reports both buffers
  // are free and frame 6 is sure to find one.
  WaitWritten(2);
  PaintScreen(6);
  Step(4, 6);
  WaitWritten(3);
  ASSERT_TRUE(IRecStop(h));
  const auto back = ReadAviBack(path_);
  std::vector<std::int64_t> positions;
  for (const auto& f : back.frames) {
    positions.push_back(f.position);
    EXPECT_EQ(plat::media::ReadPictureIndex(kWidth, kHeight, f.bgr.data(), RgbStride(kWidth), true),
              std::uint32_t(f.position));
  }
  // Positions keep time: frame 6 stands at 6, the gap as empty chunks.
  EXPECT_EQ(positions, (std::vector<std::int64_t>{0, 1, 6}));
  IRecDestroyCapture(h);
}

TEST_F(Recorder, FailingWritesGiveError15AndKeepTheEarlierFrames) {
  std::atomic<bool> failing{false};
  // False makes the writer count the frame as failed without calling AVIStreamWrite.
  plmt::rec::SetWriteHookForTests([&](int) { return !failing.load(); });
  HANDLE h = NewCapture(ICHANDLER_MSVC, 2);
  PaintScreen(0);
  ASSERT_TRUE(IRecStart(h));
  ASSERT_TRUE(WaitTries(1));
  WaitWritten(1);
  PaintScreen(1);
  Step(2, 1);
  // Both frames reach the file before the writes start failing.
  WaitWritten(2);
  failing = true;
  // This frame is alone in its batch, so its failure means that nothing of the batch was written
  // and the writer gives up.
  Step(2, 2);
  // The grab is reported before the writer has dealt with the frame, so the error may come a
  // little later.
  ASSERT_TRUE(plat::media::Eventually([&] { return IRecGetLastError(h) == 15; }));
  ASSERT_TRUE(IRecStop(h));
  // The error outlasts the stop: the writer's mark is cleared when the next recording is prepared.
  EXPECT_EQ(IRecGetLastError(h), 15);
  const auto back = ReadAviBack(path_);
  ASSERT_GE(back.frames.size(), 1u);
  EXPECT_EQ(plat::media::ReadPictureIndex(kWidth, kHeight, back.frames[0].bgr.data(), RgbStride(kWidth), true), 0u);
  IRecDestroyCapture(h);
}

TEST_F(Recorder, StopWaitsForTheWriteInHand) {
  std::atomic<bool> writing{false}, release{false}, written{false};
  // Holds the writer in the middle of a frame until `release`, then notes that it got past that
  // point.
  plmt::rec::SetWriteHookForTests([&](int) {
    writing = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    written = true;
    return true;
  });
  HANDLE h = NewCapture(ICHANDLER_MSVC, 2);
  PaintScreen(0);
  ASSERT_TRUE(IRecStart(h));
  ASSERT_TRUE(plat::media::Eventually([&] { return writing.load(); }));
  std::atomic<bool> stopped{false};
  // On a thread of its own, because IRecStop blocks until the test releases the writer.
  std::thread stopper([&] {
    IRecStop(h);
    stopped = true;
  });
  // Time for a stop that doesn't wait to return. A stop that does wait passes however slow the
  // machine is, since `release` is still false.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(stopped);
  release = true;
  stopper.join();
  EXPECT_TRUE(written);
  // The writer looks at its running flag before it takes a batch, not between frames, so the frame
  // in hand still reaches the file after the stop was asked for.
  EXPECT_EQ(ReadAviBack(path_).frames.size(), 1u);
  IRecDestroyCapture(h);
}

TEST_F(Recorder, DestroyStopsARunningCapture) {
  HANDLE h = NewCapture(ICHANDLER_MSVC, 2);
  ASSERT_TRUE(IRecStart(h));
  ASSERT_TRUE(WaitTries(1));
  EXPECT_TRUE(IRecDestroyCapture(h));
  // The file opens only if destroying the capture closed it properly; how many frames it holds
  // depends on the writer, so that isn't checked.
  EXPECT_TRUE(ReadAviBack(path_).opened);
}

TEST_F(Recorder, StartFailsWhenTheWriterThreadCannotBeMade) {
  HANDLE h = NewCapture(ICHANDLER_MSVC, 2);
  // Makes RecFrameWriter::Start return false without creating a thread. The switch is process-wide
  // and must be off again before the next start.
  plmt::rec::FailWriterThreadForTests(true);
  EXPECT_FALSE(IRecStart(h));
  plmt::rec::FailWriterThreadForTests(false);
  EXPECT_EQ(IRecGetCaptureState(h), REC_STATE_IDLE);
  // The same capture and file again: the failed start must have let go of what it had opened.
  EXPECT_TRUE(IRecStart(h));
  EXPECT_TRUE(IRecStop(h));
  IRecDestroyCapture(h);
}

// A 16 x 16 magenta cursor with its hot spot at (4, 6).
HCURSOR MagentaCursor() {
  // Red and blue full, green 0, in each pixel.
  std::vector<std::uint32_t> pixels(16 * 16, 0x00FF00FF);
  // One bit a pixel: 16 rows of 2 bytes.
  std::vector<std::uint8_t> mask(16 * 2, 0);  // all opaque
  ICONINFO info{};
  // Makes it a cursor; for an icon the hot spot given here would be ignored.
  info.fIcon = FALSE;
  info.xHotspot = 4;
  info.yHotspot = 6;
  info.hbmMask = CreateBitmap(16, 16, 1, 1, mask.data());
  info.hbmColor = CreateBitmap(16, 16, 1, 32, pixels.data());
  HCURSOR cursor = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so these remain the caller's to delete.
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  return cursor;
}

TEST_F(Recorder, CursorIsDrawnAtItsHotSpotInsideTheAreaOnly) {
  HCURSOR cursor = MagentaCursor();
  ASSERT_NE(cursor, nullptr);
  struct Row {
    const char* name;
    POINT at;  // screen position
    bool recordCursor;
    bool custom;  // set on the capture instead of as the system's cursor
    bool drawn;
  };
  // The outside row puts the cursor at screen x 460. With the hot spot taken off, its left edge is
  // at 456, well past the area's end at 420, so no part of it may show.
  const Row rows[] = {
      {"inside", {kArea.left + 100, kArea.top + 80}, true, false, true},
      {"inside, custom cursor", {kArea.left + 100, kArea.top + 80}, true, true, true},
      {"outside", {kArea.right + 40, kArea.top + 80}, true, false, false},
      {"switch off", {kArea.left + 100, kArea.top + 80}, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    {
      std::lock_guard lock(mutex_);
      // WaitTries(1) and WaitWritten(1) below wait for totals; with the last row's counts left in
      // place they would return at once.
      tried_.clear();
    }
    writes_ = 0;
    // In the custom row the system's cursor is an arrow, so magenta in the frame can only come
    // from the cursor set on the capture.
    SetCursor(row.custom ? LoadCursor(nullptr, IDC_ARROW) : cursor);
    SetCursorPos(row.at.x, row.at.y);
    HANDLE h = NewCapture(ICHANDLER_MP43, 10);
    IRecSetRecordCursor(h, row.recordCursor);
    if (row.custom) IRecSetCustomCursor(h, cursor);
    PaintScreen(7);
    ASSERT_TRUE(IRecStart(h));
    ASSERT_TRUE(WaitTries(1));
    WaitWritten(1);
    ASSERT_TRUE(IRecStop(h));
    IRecDestroyCapture(h);
    const auto back = ReadAviBack(path_);
    ASSERT_EQ(back.frames.size(), 1u);
    const auto& bgr = back.frames[0].bgr;
    // The cursor's middle: position - area corner - hot spot + 8.
    const int x = int(row.at.x - kArea.left) - 4 + 8, y = int(row.at.y - kArea.top) - 6 + 8;
    if (row.drawn) {
      // The rows run bottom-up, three bytes a pixel in blue, green, red order. For the inside rows
      // x is 100 - 4 + 8 = 104 and y is 80 - 6 + 8 = 82, which is row 239 - 82 = 157 of the
      // buffer.
      const std::uint8_t* p = &bgr[RgbStride(kWidth) * std::size_t(kHeight - 1 - y) + 3 * std::size_t(x)];
      EXPECT_GT(p[0], 180) << "blue";
      EXPECT_LT(p[1], 80) << "green";
      EXPECT_GT(p[2], 180) << "red";
      // Its top-left pixel lies at the hot spot's offset, not before it.
      const std::uint8_t* before = &bgr[RgbStride(kWidth) * std::size_t(kHeight - 1 - (y - 10)) + 3 * std::size_t(x - 10)];
      const auto picture = plat::media::SyntheticPicture(kWidth, kHeight, 7);
      const std::uint8_t* expected = &picture[RgbStride(kWidth) * std::size_t(kHeight - 1 - (y - 10)) + 3 * std::size_t(x - 10)];
      // The cursor covers 96 to 111 across and 74 to 89 down, so the point (94, 72) is two pixels
      // outside its corner and must still show the painted picture. The margin of 40 allows for
      // compression loss.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(before[c], expected[c], 40);
    } else {
      const auto picture = plat::media::SyntheticPicture(kWidth, kHeight, 7);
      EXPECT_GE(plat::media::PicturePsnrDb(kWidth, kHeight, picture.data(), bgr.data(), RgbStride(kWidth)), 30.0);
    }
  }
  // Taken off the screen first: a cursor must not be destroyed while it is in use.
  SetCursor(nullptr);
  DestroyCursor(cursor);
}

}  // namespace
