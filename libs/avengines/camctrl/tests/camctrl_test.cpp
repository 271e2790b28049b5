// PLMTCamCtrl on synthetic camera heads: which camera is found, the queue and
// its worker, the main client's eleven commands, stopping and releasing a
// running worker, and zoom through the maker's property. The head's moves take
// clock time; a driver advances the manual clock whenever a wait is pending.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "CameraMover.h"
#include "PLMTCamCtrl.h"
#include "plat/clock.h"
#include "plat/media_test.h"

namespace {

using namespace plat::media;

// What one call of the completion callback received.
struct Completion {
  unsigned cancelled;
  unsigned long value1, value2;
};
// Guards g_completions, which the worker thread fills while the test thread counts and reads.
std::mutex g_lock;
std::vector<Completion> g_completions;

void OnCompleted(unsigned cancelled, unsigned long value1, unsigned long value2) {
  std::lock_guard lock(g_lock);
  g_completions.push_back({cancelled, value1, value2});
}
std::size_t Completions() {
  std::lock_guard lock(g_lock);
  return g_completions.size();
}

// Runs each test on a manual clock. A call that blocks on the clock must go through Drive, or
// nobody would advance the time it waits for; a call that only starts the worker is followed by
// DriveUntil.
class CamCtrlTest : public testing::Test {
 protected:
  void SetUp() override {
    RemoveSyntheticCameras();
    plat::SetClock(&clock_);
    std::lock_guard lock(g_lock);
    g_completions.clear();
  }
  void TearDown() override {
    // A worker may still be waiting on the clock, so the release is driven too, and the manual
    // clock stays installed until it is over because clock_ dies with the fixture.
    Drive([] { QuickCam_Release(); });
    plat::SetClock(nullptr);
    RemoveSyntheticCameras();
  }

  // Moves the clock on in 10 ms steps while a wait is pending, until `done`.
  void DriveUntil(const std::function<bool()>& done) {
    // Measured in real time, so a wait that never ends becomes a test failure instead of a hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "still waiting at clock " << clock_.NowMs();
      // A pause after each step lets the woken threads run up to their next
      // wait, so clock time does not race past a thread that is working.
      if (plat::ManualTimedWaitCount() > 0) {
        clock_.Advance(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  // Runs `call` on another thread (it blocks on the clock) and drives the clock until it returns.
  void Drive(const std::function<void()>& call) {
    std::atomic<bool> finished{false};
    std::thread runner([&] {
      call();
      finished = true;
    });
    DriveUntil([&] { return finished.load(); });
    runner.join();
  }

  HeadPosition Head(int index) { return SyntheticHeadPosition(index); }

  plat::ManualClock clock_;
};

TEST_F(CamCtrlTest, WhichCameraIsControlledAndNothingIsTouchedWithoutOne) {
  struct Row {
    const char* name;
    std::vector<SyntheticCamera> cameras;
    // Independent of found: 1 means the last step of the search went well, which holds for an
    // empty device list too. In the row with the unreadable name the first camera stays in
    // control, yet the result is 0.
    HRESULT initial;
    int found;       // QuickCam_IsLPDevice
    int controlled;  // camera index whose head moves, -1 none
  };
  const std::vector<SyntheticCameraMode> mode = {{320, 240, "RGB24"}};
  const Row rows[] = {
      {"no camera", {}, 1, 0, -1},
      {"no QuickCam", {{.name = "Desk", .modes = mode, .head = true}}, 1, 0, -1},
      {"two QuickCams: the last",
       {{.name = "QuickCam A", .modes = mode, .head = true}, {.name = "My QuickCam B", .modes = mode, .head = true}},
       1,
       1,
       1},
      {"case matters", {{.name = "quickcam", .modes = mode, .head = true}}, 1, 0, -1},
      {"last name unreadable",
       {{.name = "QuickCam", .modes = mode, .head = true},
        {.name = "Lost", .nameReadable = false, .modes = mode, .head = true}},
       0,
       1,
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RemoveSyntheticCameras();
    for (const SyntheticCamera& camera : row.cameras) AddSyntheticCamera(camera);
    EXPECT_EQ(QuickCam_Initial(), row.initial);
    EXPECT_EQ(QuickCam_IsLPDevice(), row.found);
    Drive([] { QuickCam_OffsetPanCW(5); });
    // The settle wait's +1 and -1 cancel out, so the controlled head stands at exactly 5 and the
    // others must not have moved.
    for (int i = 0; i < int(row.cameras.size()); ++i) EXPECT_EQ(Head(i).pan, i == row.controlled ? 5 : 0) << i;
    if (row.controlled == -1) {
      // Every export answers 0 and starts nothing.
      EXPECT_EQ(QuickCam_MoveOrigin(), 0);
      EXPECT_EQ(QuickCam_OffsetZoom(10), 0);
      EXPECT_EQ(QuickCam_PushPanCW(10), 0);
      EXPECT_EQ(QuickCam_Start(), 0);
      EXPECT_EQ(QuickCam_Zoom(1), 0);
      EXPECT_EQ(QuickCam_MovePanCW(1), 0);
      EXPECT_EQ(QuickCam_InitialStack(), 0);
      QuickCam_Stop();
      EXPECT_EQ(Completions(), 0u);
    }
    // Needs no driving, as no worker was started in this test.
    QuickCam_Release();
    EXPECT_EQ(QuickCam_IsLPDevice(), 0);
  }
}

TEST_F(CamCtrlTest, QueuedPanAndTiltRunOnTheWorkerWithSettleWaitsAndRefuseChangesWhileRunning) {
  const int head = AddSyntheticCamera({.name = "QuickCam Orbit", .modes = {{320, 240, "RGB24"}}, .head = true});
  ASSERT_EQ(QuickCam_Initial(), 1);
  QuickCam_CallbackCmpleted(OnCompleted, 7, 8);
  EXPECT_EQ(QuickCam_PushPanCW(10), 0);
  EXPECT_EQ(QuickCam_PushTiltCW(10), 0);
  EXPECT_EQ(QuickCam_Start(), 0);
  // Nothing advances the clock before DriveUntil, so the worker is held in its first timed wait
  // and each call in the list must find it busy.
  for (const HRESULT busy : {QuickCam_Start(), QuickCam_InitialStack(), QuickCam_PushPanCW(1), QuickCam_PushTiltCW(1),
                             QuickCam_PushZoom(1, 0), QuickCam_Zoom(1), QuickCam_MovePanCW(0), QuickCam_MoveTiltCW(0)})
    EXPECT_EQ(busy, HRESULT(0x800700AA));
  DriveUntil([] { return Completions() == 1; });
  // Exactly 10 also shows that none of the refused pushes above reached the queue.
  EXPECT_EQ(Head(head).pan, 10);
  EXPECT_EQ(Head(head).tilt, -10) << "tilt steps are negated";
  EXPECT_FALSE(Head(head).moving);
  std::lock_guard lock(g_lock);
  EXPECT_EQ(g_completions[0].cancelled, 0u);
  EXPECT_EQ(g_completions[0].value1, 7u);
  EXPECT_EQ(g_completions[0].value2, 8u);
}

TEST_F(CamCtrlTest, TheMainClientsElevenCommandsMoveTheHead) {
  const int head = AddSyntheticCamera({.name = "QuickCam Sphere", .modes = {{320, 240, "RGB24"}}, .head = true});
  ASSERT_EQ(QuickCam_Initial(), 1);
  QuickCam_CallbackCmpleted(OnCompleted, 0, 0);
  // Does what a client does for a diagonal move: empty the queue, push both axes, start, and wait
  // for the end. A busy answer leaves the head where it is, which the position checks then report.
  auto diagonal = [&](long pan, long tilt) {
    if (QuickCam_InitialStack() != 0) return;
    QuickCam_PushPanCW(pan);
    QuickCam_PushTiltCW(tilt);
    // Earlier rows have added completions, so the wait looks for a rise in the count. It is taken
    // before the start so that a quick finish is not missed.
    const std::size_t before = Completions();
    QuickCam_Start();
    DriveUntil([&] { return Completions() > before; });
  };
  struct Row {
    int command;
    HeadPosition after;
  };
  // The home position drives past the ends: at an end the settle wait's +1 is
  // clamped and its -1 is not, so home is one step inside (39, 69).
  const Row rows[] = {{0, {-10, 10, 100}}, {1, {-10, 15, 100}}, {2, {0, 25, 100}}, {3, {-5, 25, 100}},
                      {4, {39, 69, 100}},  {5, {44, 69, 100}},  {6, {34, 59, 100}}, {7, {34, 54, 100}},
                      {8, {44, 44, 100}},  {9, {44, 44, 110}},  {10, {44, 44, 100}}};
  // The rows build on each other, each starting where the one before left the head. Row 0 goes
  // from (0, 0) to (-10, 10), as pushed tilt is negated; row 1 then adds 5 to tilt and gives 15.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    switch (row.command) {
      case 0: diagonal(-10, -10); break;
      case 1: Drive([] { QuickCam_OffsetTiltCW(-5); }); break;
      case 2: diagonal(10, -10); break;
      case 3: Drive([] { QuickCam_OffsetPanCW(-5); }); break;
      // From pan -5 the +200 stops at 100, the settle wait leaves 99, and -60 gives 39. Tilt goes
      // from 25 to 100, then 99, and -30 gives 69.
      case 4: Drive([] { QuickCam_MoveOrigin(); }); break;
      case 5: Drive([] { QuickCam_OffsetPanCW(5); }); break;
      case 6: diagonal(-10, 10); break;
      case 7: Drive([] { QuickCam_OffsetTiltCW(5); }); break;
      case 8: diagonal(10, 10); break;
      // Reads the current zoom of 100 and sets 110; the next row returns to 100 the same way.
      case 9: Drive([] { QuickCam_OffsetZoom(10); }); break;
      case 10: Drive([] { QuickCam_OffsetZoom(-10); }); break;
    }
    const HeadPosition at = Head(head);
    EXPECT_EQ(at.pan, row.after.pan);
    EXPECT_EQ(at.tilt, row.after.tilt);
    EXPECT_EQ(at.zoom, row.after.zoom);
  }
}

TEST_F(CamCtrlTest, StopMidQueueCancelsAndReleaseWaitsForTheWorker) {
  const int head = AddSyntheticCamera({.name = "QuickCam", .modes = {{320, 240, "RGB24"}}, .head = true});
  ASSERT_EQ(QuickCam_Initial(), 1);
  QuickCam_Stop();  // without a worker: only the event is reset
  QuickCam_CallbackCmpleted(OnCompleted, 1, 2);
  // Left alone, the four moves would bring pan to 80, which is what the upper bound below is
  // measured against.
  for (int i = 0; i < 4; ++i) QuickCam_PushPanCW(20);
  ASSERT_EQ(QuickCam_Start(), 0);
  // Waits for the first move to show on the head, so that the stop arrives in the middle of the
  // queue.
  DriveUntil([&] { return Head(head).pan >= 20; });
  Drive([] { QuickCam_Stop(); });
  ASSERT_EQ(Completions(), 1u);
  // The stop event stays signalled once set: it ends the settle wait and is seen again before the
  // next move, which makes the worker report a cancel.
  EXPECT_EQ(g_completions[0].cancelled, 1u);
  EXPECT_LT(Head(head).pan, 80);
  EXPECT_EQ(QuickCam_InitialStack(), 0) << "no longer busy";

  // Release with a worker running: it ends before the instance goes.
  for (int i = 0; i < 4; ++i) QuickCam_PushTiltCW(20);
  ASSERT_EQ(QuickCam_Start(), 0);
  Drive([] { QuickCam_Release(); });
  // The worker counts as ended only after its callback has returned, so the second completion must
  // be there when the release comes back.
  EXPECT_EQ(Completions(), 2u);
  EXPECT_EQ(QuickCam_IsLPDevice(), 0);
}

TEST_F(CamCtrlTest, ZoomWalksItsRangeAndARefusedStandardZoomMovesTheMakersPropertyOnce) {
  struct Row {
    LONG current;
    camctrl::AxisRange range;
    bool down;
    std::vector<LONG> walk;
  };
  // The range fields are minimum, maximum, step, default and flags. The last two rows have steps
  // of 0 and -3, for which a walk could never reach its bound.
  const Row rows[] = {{150, {100, 400, 10, 100, 2}, true, {150, 140, 130, 120, 110, 100}},
                      {380, {100, 400, 10, 100, 2}, false, {380, 390, 400}},
                      {150, {100, 400, 0, 100, 2}, true, {150}},
                      {150, {100, 400, -3, 100, 2}, false, {150}}};
  for (const Row& row : rows) EXPECT_EQ(camctrl::ZoomWalk(row.current, row.range, row.down), row.walk);

  const int head = AddSyntheticCamera({.name = "QuickCam Zoom", .modes = {{320, 240, "RGB24"}}, .head = true});
  ASSERT_EQ(QuickCam_Initial(), 1);
  QuickCam_CallbackCmpleted(OnCompleted, 0, 0);
  Drive([] { QuickCam_OffsetZoom(50); });
  EXPECT_EQ(Head(head).zoom, 150);
  // The walk starts at the 150 just set and is carried out by the worker, so the test waits for
  // the completion and not for the call.
  ASSERT_EQ(QuickCam_Zoom(1), 0);
  DriveUntil([] { return Completions() == 1; });
  EXPECT_EQ(Head(head).zoom, 100);
  // The completion has been counted, so the worker has no timed wait left and the release needs no
  // driving.
  QuickCam_Release();

  RemoveSyntheticCameras();
  const int vendor = AddSyntheticCamera(
      {.name = "QuickCam Vendor", .modes = {{320, 240, "RGB24"}}, .head = true, .refuseStandardZoom = true});
  ASSERT_EQ(QuickCam_Initial(), 1);
  Drive([] { QuickCam_OffsetZoom(10); });
  // The head starts at 100; 120 would mean that the step had been applied by two routes.
  EXPECT_EQ(Head(vendor).zoom, 110) << "once, not twice";
  Drive([] { QuickCam_MoveOrigin(); });
  // A relative write of 100 would have ended at 210.
  EXPECT_EQ(Head(vendor).zoom, 100) << "absolute through the fourth word";
}

}  // namespace
