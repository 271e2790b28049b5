// BRXRecoder over libScreenCam on the headless screen and the manual clock:
// the calls of a start in order with their arguments, failing calls and
// start errors, the recorder's life, the compressor chooser by script, the
// codec name, a recording read back, and the bounded stop.
#include "BRXRecoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScreenCam.h"
#include "ScreenCamTest.h"
#include "ScreenCodecRecorder.h"
#include "avi_readback.h"
#include "screen_picture.h"
#include "plat/clock.h"
#include "plat/compressorchoose.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/media_test.h"
#include "plat/testdriver.h"
#include "plat/vfw.h"
#include "plat/win.h"

namespace {

using plat::media::testing::ReadAviBack;
using plat::media::testing::RgbStride;

constexpr RECT kArea{100, 60, 420, 300};  // 320 x 240
constexpr int kWidth = 320, kHeight = 240;
const HWND kWindow = reinterpret_cast<HWND>(std::uintptr_t(0x1234));

void PaintScreen(std::uint32_t index) {
  plat::media::testing::PaintScreenPicture(kArea.left, kArea.top, kWidth, kHeight, index);
}

// An empty TMPDIR counts as unset. The result is compared character for character with the folder
// a start passes to CamSetTempFolderA, so it is not tidied, for example by dropping a trailing
// slash.
std::string TempFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

// Runs each test on a headless screen and a clock that moves only when advanced. The grid hook
// counts capture points in points_ under mutex_, and WaitPoints lets a test wait until the capture
// has caught up with the clock.
class BrxRecorder : public testing::Test {
 protected:
  void SetUp() override {
    plat::media::testing::UseRecorderScreen();
    plat::SetClock(&clock_);
    path_ = plat::media::testing::TempAviPath("brxrec_");
    screencam::test::SetGridHook([this](int, bool) {
      std::lock_guard lock(mutex_);
      ++points_;
      changed_.notify_all();
    });
    screencam::test::ClearCallLog();
  }
  void TearDown() override {
    // The recorder goes first, while the hook and the clock are still in place. Both refer to this
    // fixture, so they are taken back before its members are destroyed.
    BRXRecorder_Release();
    screencam::test::SetGridHook(nullptr);
    // A test can end with an injected failure still set, as the failing-setter test does with
    // CamGetTempFolderA, so these are reset here and do not reach the next test.
    screencam::test::FailCall("");
    screencam::test::FailStartWith(0);
    screencam::test::HoldStopping(false);
    plat::SetClock(nullptr);
    std::remove(path_.c_str());
  }

  BOOL Start(HWND window, DWORD codec, int quality = 7000, int fps = 5) {
    return BRXRecorder_StartRecord(window, path_.c_str(), kArea.left, kArea.top, kArea.right, kArea.bottom, fps, codec,
                                   quality, TRUE);
  }
  // Stops, moving the clock a second each time the stop pauses between its
  // checks of the capture state, once the capture thread has ended (so no
  // grid point passes and the stop's pause is the one wait on the clock);
  // returns the clock time the stop took.
  std::uint64_t StopMovingTheClock() {
    std::atomic<bool> done{false};
    auto checksSoFar = [] {
      const auto log = screencam::test::CallLog();
      return std::size_t(std::count(log.begin(), log.end(), "CamGetCaptureState()"));
    };
    // checksSeen is read while the lambda is built, before the stop begins, so the stop's first
    // check already counts as new.
    std::thread mover([&, checksSeen = checksSoFar()]() mutable {
      while (!done) {
        const std::size_t checks = checksSoFar();
        // The clock moves only when a new state check is logged, no capture thread is left and
        // something waits on the clock. Marking the checks as seen allows at most one step per new
        // check; otherwise one pause could be given several seconds.
        if (checks > checksSeen && screencam::test::CaptureThreadsRunning() == 0 &&
            plat::ManualTimedWaitCount() > 0) {
          checksSeen = checks;
          clock_.Advance(1000);
        }
        std::this_thread::yield();
      }
    });
    const std::uint64_t began = clock_.NowMs();
    BRXRecorder_StopRecord();
    // The mover is ended and joined before the clock is read, so the measured time cannot change
    // under the reading.
    done = true;
    mover.join();
    return clock_.NowMs() - began;
  }
  bool WaitPoints(int count) {
    // The ten seconds are real time, a limit for a capture that hangs. The count runs from SetUp,
    // so points that passed before the call count too.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return points_ >= count; });
  }
  int Points() {
    std::lock_guard lock(mutex_);
    return points_;
  }

  plat::ManualClock clock_;
  std::string path_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int points_ = 0;
};

// The calls of a start with codec 0, quality 7000, 5 fps and the cursor on,
// in order. An entry ending in '*' matches any call beginning with the rest.
std::vector<std::string> ExpectedStartCalls(const std::string& path, const std::string& window,
                                            const std::string& codec = "'MP43'", const std::string& state = "0, 0",
                                            const std::string& quality = "7000") {
  // The failing-setter test uses this list too, for the names before the '('. The two callback
  // entries end in '*' because their last argument is an address, which can differ from run to
  // run.
  return {
      "CamGetTempFolderA(260)",
      "CamSetAviVideoCodec(" + codec + ")",
      "CamSetAviKeyframeRate(80)",
      "CamSetAviDataRate(0)",
      "CamSetAviQuality(" + quality + ")",
      "CamSetAviVideoCodecState(" + state + ")",
      "CamSetCaptureRectangleOpacity(70)",
      "CamSetInput(2, " + window + ", 100, 60, 420, 300)",
      "CamSetOptimalCaptureFrameRate(0)",
      "CamSetOptimalFrameRateProperties(15, 1, 95, 1000)",
      "CamSetCaptureFrameRate(5, 1, 1)",
      "CamSetStartPaused(0)",
      "CamSetCaptureLayeredWindows(0)",
      "CamSetCursorHighlight(0)",
      "CamSetClickHighlight(0, 0)",
      "CamSetClickHighlight(1, 0)",
      "CamSetClickHighlight(2, 0)",
      "CamSetCaptureMode(0)",
      "CamSetVideoCallback(0, 0)",
      "CamSetAudioCallback(0, 0x*",
      "CamSetCompressedVideoCallback(0, 0x*",
      "CamSetRecordCursor(1)",
      "CamSetBoostPriority(0)",
      "CamSetRoundFrameSize(1)",
      "CamSetHideCaptureRectangle(1)",
      "CamSetCaptureRectanglePan(0)",
      "CamSetOutput(1)",
      "CamSetAudioSource(0)",
      "CamSetAudioCaptureDevice(0)",
      "CamSetTempFolderA(\"" + TempFolder() + "\")",
      "CamSetFileSaveDialog(0)",
      "CamSetFileSaveDialogOwnerWindow(" + window + ")",
      "CamSetFileNameA(\"" + path + "\")",
      "CamSetSaveAudioFile(0)",
      "CamSetAviInterleave(2, 1)",
      "CamSetAviCustomPlaybackFrameRate(0)",
      "CamSetAviPlaybackFrameRate(5, 1, 1)",
      "CamStartCapture()",
  };
}

void ExpectCalls(const std::vector<std::string>& log, const std::vector<std::string>& expected) {
  // Equal lengths keep expected[i] in range below. A fatal failure here leaves only this helper,
  // not the calling test.
  ASSERT_EQ(log.size(), expected.size());
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::string& want = expected[i];
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    if (!want.empty() && want.back() == '*')
      EXPECT_EQ(log[i].rfind(want.substr(0, want.size() - 1), 0), 0u) << log[i];
    else
      EXPECT_EQ(log[i], want);
  }
}

TEST_F(BrxRecorder, StartCallsTheLibraryInOrderWithEveryArgument) {
  ASSERT_EQ(BRXRecorder_Init(0, 5000), 1);
  EXPECT_EQ(screencam::test::CallLog().front(), "CamCreateCapture(0, 5000)");
  screencam::test::ClearCallLog();
  plat::test::MessageBoxScript boxes;  // none expected
  ASSERT_TRUE(Start(kWindow, 0));
  // Compared before the stop, whose state checks would add entries and break the exact length.
  ExpectCalls(screencam::test::CallLog(), ExpectedStartCalls(path_, "0x1234"));
  StopMovingTheClock();
  EXPECT_TRUE(std::filesystem::exists(path_));
}

TEST_F(BrxRecorder, EachFailingSetterFailsTheStartWithoutABoxButLayeredWindows) {
  ASSERT_EQ(BRXRecorder_Init(0, 5000), 1);
  plat::test::MessageBoxScript boxes;  // none expected
  for (const std::string& call : ExpectedStartCalls(path_, "0")) {
    const std::string name = call.substr(0, call.find('('));
    // Passes over CamGetTempFolderA, tried after the loop, and CamStartCapture, whose errors have
    // their own test.
    if (name.rfind("CamSet", 0) != 0) continue;
    SCOPED_TRACE(name);
    screencam::test::FailCall(name);
    // This is the one setter whose failure a start puts up with. The recording is then running and
    // has to be stopped before the next round starts another.
    if (name == "CamSetCaptureLayeredWindows") {
      EXPECT_TRUE(Start(nullptr, 0));
      StopMovingTheClock();
    } else {
      EXPECT_FALSE(Start(nullptr, 0));
    }
  }
  screencam::test::FailCall("CamGetTempFolderA");
  EXPECT_FALSE(Start(nullptr, 0));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(BrxRecorder, StartErrorsShowTheirTexts) {
  ASSERT_EQ(BRXRecorder_Init(0, 5000), 1);
  const std::pair<int, const char*> rows[] = {
      {1, "CamStartCapture Error: Invalid Capture State"},
      {9, "CamStartCapture Error: Rendering AVI failed"},
      {23, "CamStartCapture Error: Video compression failed"},
      {40, "CamStartCapture Error: Unknown Error"},
  };
  plat::test::MessageBoxScript boxes;
  for (auto [code, text] : rows) {
    screencam::test::FailStartWith(code);
    boxes.Expect(text, IDOK);
    EXPECT_FALSE(Start(nullptr, 0)) << code;
  }
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 4u);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].text, rows[i].second);
    EXPECT_EQ(shown[i].icon, UINT(MB_ICONERROR));
  }
  // A path that does not fit the options' 260 bytes fails before any call.
  screencam::test::FailStartWith(0);
  screencam::test::ClearCallLog();
  // 260 characters take 261 bytes with the ending zero, one more than fileName holds, so 259 is
  // the longest path that fits.
  const std::string longPath(260, 'a');
  EXPECT_FALSE(BRXRecorder_StartRecord(nullptr, longPath.c_str(), 0, 0, 64, 48, 5, 0, 5000, TRUE));
  EXPECT_TRUE(screencam::test::CallLog().empty());
}

TEST_F(BrxRecorder, WithoutARecorderNothingIsCalled) {
  char name[512] = {};
  DWORD codec = 7;
  EXPECT_FALSE(Start(nullptr, 0));
  EXPECT_EQ(BRXRecorder_VideoSetup(&codec, 0), 0);
  EXPECT_EQ(codec, 7u);
  EXPECT_EQ(BRXRecorder_GetSelectedCodecName(name), 0);
  BRXRecorder_StopRecord();
  BRXRecorder_PauseRecord();
  BRXRecorder_ResumeRecord();
  BRXRecorder_Release();
  EXPECT_TRUE(screencam::test::CallLog().empty());
  // One recorder per process: a second Init keeps the first.
  ASSERT_EQ(BRXRecorder_Init(0, 5000), 1);
  EXPECT_EQ(BRXRecorder_Init(mmioFOURCC('X', '2', '6', '4'), 5000), 0);
  // The MP43 name shows that the refused X264 Init left the first recorder's codec in place.
  ASSERT_EQ(BRXRecorder_GetSelectedCodecName(name), 1);
  EXPECT_STREQ(name, "MPEG-4 Video Codec V3 (MP43)");
  BRXRecorder_Release();
  EXPECT_EQ(screencam::test::CallLog().back(), "CamDestroyCapture()");
  // A capture object the library refuses (quality out of range).
  EXPECT_EQ(BRXRecorder_Init(0, 20000), 0);
  EXPECT_FALSE(Start(nullptr, 0));
  // An unknown codec has no name.
  ASSERT_EQ(BRXRecorder_Init(mmioFOURCC('A', 'B', 'C', 'D'), 5000), 1);
  // Init itself takes the unknown code; only the name lookup fails.
  EXPECT_EQ(BRXRecorder_GetSelectedCodecName(name), 0);
}

TEST_F(BrxRecorder, TheChooserSetsTheCodecAndItsStateForLaterStarts) {
  ASSERT_EQ(BRXRecorder_Init(0, 5000), 1);
  plat::test::ModalScript script;
  // Cancel: nothing changes.
  script.Expect("Video Compression", [](HWND dlg) {
    // The chooser shows quality in hundredths of the recorder's scale: the 5000 given to Init
    // appears as 50.
    EXPECT_EQ(GetDlgItemInt(dlg, PLAT_IDC_CHOOSE_QUALITY, nullptr, FALSE), 50u);
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  DWORD codec = 0;
  EXPECT_EQ(BRXRecorder_VideoSetup(&codec, 0), 0);
  EXPECT_EQ(codec, 0u);
  char name[512] = {};
  ASSERT_EQ(BRXRecorder_GetSelectedCodecName(name), 1);
  EXPECT_STREQ(name, "MPEG-4 Video Codec V3 (MP43)");

  // X264 at quality 70 with a key frame every 15.
  script.Expect("Video Compression", [](HWND dlg) {
    HWND combo = GetDlgItem(dlg, PLAT_IDC_CHOOSE_COMPRESSOR);
    SendMessage(combo, CB_SETCURSEL, 0, 0);  // X264, first in the list
    SetDlgItemInt(dlg, PLAT_IDC_CHOOSE_QUALITY, 70, FALSE);
    CheckDlgButton(dlg, PLAT_IDC_CHOOSE_KEYFRAME_ON, BST_CHECKED);
    SetDlgItemInt(dlg, PLAT_IDC_CHOOSE_KEYFRAME, 15, FALSE);
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_EQ(BRXRecorder_VideoSetup(&codec, 0), 1);
  EXPECT_EQ(codec, DWORD(ICHANDLER_X264));
  ASSERT_EQ(BRXRecorder_GetSelectedCodecName(name), 1);
  EXPECT_STREQ(name, "X264 H.264 video codec");

  // The next start records with X264 and the chosen state: version 1,
  // quality 7000, a key frame every 15, no data rate.
  screencam::test::ClearCallLog();
  ASSERT_TRUE(Start(kWindow, codec, 7000));
  // The state is 16 bytes, four little-endian 32-bit numbers: 58 1b 00 00 is 0x1b58, or 7000, the
  // 70 entered in the chooser times 100, and 0f 00 00 00 is 15.
  ExpectCalls(screencam::test::CallLog(),
              ExpectedStartCalls(path_, "0x1234", "'X264'", "01000000581b00000f00000000000000, 16"));
  PaintScreen(0);
  StopMovingTheClock();
  EXPECT_EQ(ReadAviBack(path_).fourcc, DWORD(ICHANDLER_X264));
}

TEST_F(BrxRecorder, ARecordingOfThreeSecondsReadsBack) {
  ASSERT_EQ(BRXRecorder_Init(0, 5000), 1);
  PaintScreen(0);
  ASSERT_TRUE(BRXRecorder_StartRecord(nullptr, path_.c_str(), kArea.left, kArea.top, kArea.right, kArea.bottom, 5, 0,
                                      9000, TRUE));
  // The first point comes without the clock moving, so picture 0 is taken before the loop paints
  // over it.
  ASSERT_TRUE(WaitPoints(1));
  for (int i = 1; i <= 15; ++i) {
    // One step is 200 ms, a frame at 5 fps. The picture is painted before the clock moves, and the
    // wait below keeps the next one from replacing it too early; without that wait frame i could
    // show picture i + 1.
    PaintScreen(std::uint32_t(i));
    const int before = Points();
    clock_.Advance(200);
    ASSERT_TRUE(WaitPoints(before + 1)) << i;
  }
  // Paused time adds nothing.
  BRXRecorder_PauseRecord();
  // At 5 fps these 5000 ms would add 25 frames if the pause did not hold the recording's time.
  clock_.Advance(5000);
  BRXRecorder_ResumeRecord();
  StopMovingTheClock();
  const auto back = ReadAviBack(path_);
  ASSERT_TRUE(back.opened);
  EXPECT_EQ(back.streams, 1);
  EXPECT_EQ(back.fourcc, DWORD(ICHANDLER_MP43));
  EXPECT_EQ(back.width, kWidth);
  EXPECT_EQ(back.height, kHeight);
  EXPECT_DOUBLE_EQ(back.framesPerSecond, 5.0);
  // One frame at time 0 and one for each of the 15 steps make 16.
  ASSERT_EQ(back.frames.size(), 16u);
  for (const auto& frame : back.frames) {
    const auto index = std::uint32_t(frame.position);
    // Frame n must show picture n, so a dropped, doubled or swapped frame is caught here even when
    // the count is right.
    EXPECT_EQ(plat::media::ReadPictureIndex(kWidth, kHeight, frame.bgr.data(), RgbStride(kWidth), true), index);
    const auto expected = plat::media::SyntheticPicture(kWidth, kHeight, index);
    // Compression loses detail, so the pixels are held to a PSNR of at least 30 dB against the
    // painted picture, not to equality.
    EXPECT_GE(plat::media::PicturePsnrDb(kWidth, kHeight, expected.data(), frame.bgr.data(), RgbStride(kWidth)), 30.0)
        << index;
  }
}

TEST_F(BrxRecorder, StopGivesUpAfterSixtySecondsWhenTheFileNeverCompletes) {
  ASSERT_EQ(BRXRecorder_Init(0, 5000), 1);
  ASSERT_TRUE(Start(nullptr, 0));
  // Set only once the recording runs. From here the capture does not finish stopping, which leaves
  // the time limit as the stop's way out.
  screencam::test::HoldStopping(true);
  const std::uint64_t took = StopMovingTheClock();
  // Sixty pauses, each moved on by 1000 ms, add up to exactly 60000.
  EXPECT_EQ(took, 60000u);
  // TearDown releases the recorder before it lifts the hold, so the hold is lifted here first.
  screencam::test::HoldStopping(false);
}

TEST(BrxRecorderOptions, UnitCodesAndTheOptionsTable) {
  EXPECT_EQ(plmt::brx::UnitSeconds(0), 1);
  EXPECT_EQ(plmt::brx::UnitSeconds(1), 60);
  EXPECT_EQ(plmt::brx::UnitSeconds(2), 3600);
  const plmt::brx::RecorderStartOptions options;
  EXPECT_EQ(options.inputKind, 2);
  EXPECT_EQ(options.perCount, 1);
  EXPECT_EQ(options.hideCaptureRectangle, 1);
  EXPECT_EQ(options.output, 1);
  // clickHighlight counts as three of the 23 numbers. 92 bytes of numbers and 520 of text make
  // 612, so an added field or padding shows up here.
  EXPECT_EQ(sizeof(options), 23 * 4 + 2 * 260u);
}

}  // namespace
