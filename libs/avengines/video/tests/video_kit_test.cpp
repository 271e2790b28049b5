// Capture mode 2 through the camera kit (on the system clock: the kit's
// states settle after 20 ms): usable devices, the device index outside the
// list, the mode chosen by size and format, and a size the device lacks.
#include <gtest/gtest.h>

#include <filesystem>

#include "PLMTVideo.h"
#include "plat/com.h"
#include "VideoTestSupport.h"
#include "plat/media_test.h"
#include "plat/win.h"

namespace {

using namespace plat::media;

class VideoKitTest : public testing::Test {
 protected:
  void SetUp() override {
    RemoveSyntheticCameras();
    CoInitialize(nullptr);
    host_ = videotest::HostWindow("VideoKitHost", 400, 300);
  }
  void TearDown() override {
    PLMTVideo_Release();
    DestroyWindow(host_);
    CoUninitialize();
    RemoveSyntheticCameras();
  }
  HWND host_ = nullptr;
};

TEST_F(VideoKitTest, OnlyDevicesWithAFormatOtherThanMjpegAreListed) {
  AddSyntheticCamera({.name = "Jpeg only", .modes = {{640, 480, "MJPG"}}});
  PLMTVideo_Init(host_, 2);
  EXPECT_EQ(PLMTVideo_GetDriverCount(), 0);
  EXPECT_EQ(PLMTVideo_IsExist(), 0);
  EXPECT_EQ(PLMTVideo_IsExistEx("anything"), 1);
}

TEST_F(VideoKitTest, ADeviceOutsideTheListMeansDeviceZeroAndFramesArrive) {
  AddSyntheticCamera({.name = "Jpeg only", .modes = {{640, 480, "MJPG"}}});
  AddSyntheticCamera({.name = "Cam A", .modes = {{640, 480, "MJPG"}, {640, 480, "YUY2"}}});
  AddSyntheticCamera({.name = "Cam B", .modes = {{320, 240, "RGB24"}}});
  PLMTVideo_Init(host_, 2);
  ASSERT_EQ(PLMTVideo_GetDriverCount(), 2);
  VideoDriverInfo info{};
  ASSERT_EQ(PLMTVideo_GetDriverInfo(0, &info), 1);
  EXPECT_STREQ(info.name, "Cam A");
  EXPECT_STREQ(info.description, "1.00");
  EXPECT_EQ(PLMTVideo_IsExist(), 1);
  ASSERT_EQ(PLMTVideo_Start(), 1);
  ASSERT_EQ(PLMTVideo_StartCapture(0, 7, 640, 480), 1) << "device 7 of 2 is device 0, its YUY2 mode";
  int w = 0, h = 0;
  EXPECT_TRUE(Eventually([&] {
    PLMTVideo_GetVideoRes(nullptr, &w, &h, 1);
    return w == 640 && h == 480;
  }));
  EXPECT_EQ(PLMTVideo_Resolution(320, 240), 0) << "Cam A has no 320 x 240";
  EXPECT_EQ(PLMTVideo_StartCapture(0, 7, 320, 240), 0);
  PLMTVideo_Stop();
}

}  // namespace
