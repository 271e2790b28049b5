// The camera kit on synthetic cameras: listing, asynchronous states, modes
// and their format names, frames as bottom-up rows until stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "eventually.h"
#include "plat/camerakit.h"
#include "plat/clock.h"
#include "plat/media_test.h"

namespace {

using namespace plat::media;

// Collects the picture numbers handed to the capture callback. The mutex lets the test read the
// count while a callback may still be appending.
struct Frames {
  std::mutex mutex;
  std::vector<std::uint32_t> indexes;
  int stopAfter = 1000;
  static int OnImage(const CameraKitImage* image, void* user) {
    auto* self = static_cast<Frames*>(user);
    std::lock_guard lock(self->mutex);
    self->indexes.push_back(ReadPictureIndex(image->width, image->height, image->pixels, std::size_t(image->stride), true));
    // The new frame is counted before the comparison, so with stopAfter 2 the first call answers 1
    // (1 < 2) and the second answers 0.
    return int(self->indexes.size()) < self->stopAfter;
  }
  std::size_t Count() {
    std::lock_guard lock(mutex);
    return indexes.size();
  }
};

class CameraKitTest : public testing::Test {
 protected:
  void SetUp() override {
    RemoveSyntheticCameras();
    // The manual clock is in place before the kit is acquired and stays until it is released. It
    // must be unset before the fixture goes, because clock_ is a member and the global pointer
    // would dangle.
    plat::SetClock(&clock_);
    kit_ = AcquireCameraKit();
  }
  void TearDown() override {
    ReleaseCameraKit(kit_);
    plat::SetClock(nullptr);
    RemoveSyntheticCameras();
  }
  plat::ManualClock clock_;
  CameraKit* kit_ = nullptr;
};

TEST_F(CameraKitTest, ListsConnectsAfterSettlingAndNamesFormats) {
  AddSyntheticCamera({.name = "Desk camera", .modes = {{640, 480, "MJPG"}, {640, 480, "YUY2"}, {320, 240, "RGB24"}}});
  AddSyntheticCamera({.name = "Lost", .nameReadable = false, .modes = {{320, 240, "RGB24"}}});
  EXPECT_EQ(kit_->GetDeviceCount(), 0) << "not initialised";
  ASSERT_EQ(kit_->Initialize(), 1);
  ASSERT_EQ(kit_->GetDeviceCount(), 2);
  char name[8];
  ASSERT_EQ(kit_->GetDeviceName(0, name, sizeof(name)), 1);
  EXPECT_STREQ(name, "Desk ca");  // cut to the buffer
  // Camera 1 is counted although its name can't be read; index 2 is past the end. Both answer 0.
  EXPECT_EQ(kit_->GetDeviceName(1, name, sizeof(name)), 0);
  EXPECT_EQ(kit_->GetDeviceName(2, name, sizeof(name)), 0);

  ASSERT_EQ(kit_->Connect(0), 1);
  // Connect answering 1 means the request was accepted. The state changes once the settle time has
  // passed on the clock, and Disconnect follows the same pattern below.
  EXPECT_FALSE(kit_->IsConnected());
  clock_.Advance(kCameraKitSettleMs);
  EXPECT_TRUE(kit_->IsConnected());
  ASSERT_EQ(kit_->GetModeCount(), 3);
  const char* expected[] = {"MJPEG", "YUY2", "RGB24"};
  for (int mode = 0; mode < 3; ++mode) {
    char format[16];
    ASSERT_EQ(kit_->GetFormatName(kit_->GetModeFormat(mode), format, sizeof(format)), 1);
    EXPECT_STREQ(format, expected[mode]);
  }
  EXPECT_EQ(kit_->GetModeWidth(2), 320);
  EXPECT_EQ(kit_->GetModeFrameRate(0), 30);
  EXPECT_EQ(kit_->GetModeWidth(3), 0);
  ASSERT_EQ(kit_->Disconnect(), 1);
  EXPECT_TRUE(kit_->IsConnected());
  clock_.Advance(kCameraKitSettleMs);
  EXPECT_FALSE(kit_->IsConnected());
}

TEST_F(CameraKitTest, FramesArriveBottomUpUntilStoppedOrRefusedByTheCallback) {
  AddSyntheticCamera({.name = "Desk camera", .modes = {{320, 240, "YUY2"}}});
  ASSERT_EQ(kit_->Initialize(), 1);
  ASSERT_EQ(kit_->Connect(0), 1);
  clock_.Advance(kCameraKitSettleMs);
  ASSERT_EQ(kit_->SelectMode(0), 1);
  Frames frames;
  ASSERT_EQ(kit_->StartCapture(&Frames::OnImage, &frames), 1);
  EXPECT_TRUE(kit_->IsCapturing());
  for (int t = 0; t < 100; t += 10) {
    clock_.Advance(10);
    // At 30 frames a second, plus one for the frame at the start: 10 ms gives 300 / 1000 + 1 = 1,
    // 40 ms gives 2, and 100 ms gives 4.
    const std::size_t due = std::size_t((t + 10) * 30 / 1000) + 1;
    // Waiting here lets delivery catch up before the clock moves again, which the unbroken index
    // sequence checked below relies on.
    EXPECT_TRUE(Eventually([&] { return frames.Count() >= due; }));
  }
  ASSERT_EQ(kit_->StopCapture(), 1);
  // Taken as soon as StopCapture returns: no callback may add a frame from here on, even while
  // IsCapturing still answers true.
  const std::size_t count = frames.Count();
  EXPECT_TRUE(kit_->IsCapturing()) << "the stop settles later";
  clock_.Advance(kCameraKitSettleMs);
  EXPECT_FALSE(kit_->IsCapturing());
  clock_.Advance(200);
  EXPECT_EQ(frames.Count(), count) << "no frame after stop";
  for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(frames.indexes[i], i);

  // A callback that answers 0 ends the capture.
  Frames once;
  once.stopAfter = 2;
  ASSERT_EQ(kit_->StartCapture(&Frames::OnImage, &once), 1);
  // 200 ms would bring about seven frames at 30 a second, so a final count of two shows that the
  // callback's answer was obeyed.
  for (int t = 0; t < 200; t += 10) clock_.Advance(10);
  EXPECT_TRUE(Eventually([&] { return once.Count() >= 2; }));
  ASSERT_EQ(kit_->StopCapture(), 1);
  EXPECT_EQ(once.Count(), 2u);
}

}  // namespace
