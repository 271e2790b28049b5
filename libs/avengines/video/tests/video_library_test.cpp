// The exports of PLMTVideo: the table of results before Init and after
// Release, the settings' limits, slots and views, capture mode 1 on a
// synthetic camera (frames into a local view, the size unchanged, the
// snapshot), the supported-size table, and remote video painted into a view.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "PLMTVideo.h"
#include "VideoEngine.h"
#include "VideoLibrary.h"
#include "plat/clock.h"
#include "plat/com.h"
#include "VideoTestSupport.h"
#include "plat/media_test.h"
#include "plat/testdriver.h"

namespace {

using namespace plat::media;

// These tests call the library's exports as a host program would, each on a fresh fixture with its
// own folder and no cameras. A test adds synthetic cameras, calls Init with a capture mode and, in
// most cases, Start, then feeds frames or packets and reads sizes, counts and painted pixels back.
// The fixture replaces the system clock with a manual one, so time moves only through Advance.
// Results that come from other threads are polled with Eventually instead of being read once.
class VideoLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("video_library_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    RemoveSyntheticCameras();
    UseAudioDriverForTests("dummy");
    plat::SetClock(&clock_);
    CoInitialize(nullptr);
    host_ = videotest::HostWindow("VideoHost", 640, 480);
  }
  // The library is released first, while its host window, the component core and the manual clock
  // still exist. The clock is a member of the fixture, so it has to be taken out of the platform
  // before the fixture is destroyed.
  void TearDown() override {
    PLMTVideo_Release();
    DestroyWindow(host_);
    CoUninitialize();
    plat::SetClock(nullptr);
    RemoveSyntheticCameras();
    std::filesystem::remove_all(folder_);
  }
  // Moves the manual clock in steps of 10 ms and sleeps 1 ms of real time after each, so that
  // other threads can act on the new time. A value between steps is rounded up: Advance(25) makes
  // three steps, 30 ms.
  void Advance(int ms) {
    for (int t = 0; t < ms; t += 10) {
      clock_.Advance(10);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  plat::ManualClock clock_;
  std::filesystem::path folder_;
  HWND host_ = nullptr;
};

TEST_F(VideoLibraryTest, ExportsWithoutAMainWindowAndTheSettingsLimits) {
  // Run twice, before the first Init and after Release, because both states must give the same
  // results. The sizes start at -5, a value no real size has, so an export that leaves its outputs
  // alone can be told from one that writes 0.
  auto withoutWindow = [&] {
    VideoDriverInfo info{};
    char name[300];
    unsigned frames = 0;
    int lost = 0, w = -5, h = -5;
    EXPECT_EQ(PLMTVideo_Start(), 0);
    EXPECT_EQ(PLMTVideo_SetFPS(10), 0);
    EXPECT_EQ(PLMTVideo_SetDataSend(1, 0), 0);
    EXPECT_EQ(PLMTVideo_AddLoc(host_, 0, 0, 10, 10, 0, 0), -1);
    EXPECT_EQ(PLMTVideo_AddRmtView("kim", host_, 0, 0, 10, 10, 0, 0), -1);
    EXPECT_EQ(PLMTVideo_AddRmt("kim", "Kim", 0, nullptr, 10), 1);
    EXPECT_EQ(PLMTVideo_GetPktLosePercent("kim", &frames, &lost), 0);
    EXPECT_EQ(PLMTVideo_GetLastRcvTime("kim"), 0u);
    EXPECT_EQ(PLMTVideo_GetDriverCount(), 0);
    EXPECT_EQ(PLMTVideo_GetDriverInfo(0, &info), 0);
    EXPECT_EQ(PLMTVideo_GetDriverName(0, name), 0);
    EXPECT_EQ(PLMTVideo_IsExist(), 0);
    EXPECT_EQ(PLMTVideo_IsSupportedSize(0, 640, 480), 0);
    EXPECT_EQ(PLMTVideo_StartCapture(0, 0, 320, 240), 0);
    EXPECT_EQ(PLMTVideo_StartPreview(host_, 0, 320, 240), 0);
    EXPECT_EQ(PLMTVideo_SnapShort("kim", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(PLMTVideo_ShowRmtVideo("", 0), 0);
    EXPECT_EQ(PLMTVideo_ShowRmtVideo("kim", 0), 1);
    PLMTVideo_GetVideoRes("kim", &w, &h, 0);
    EXPECT_EQ(w, -5) << "outputs unchanged";
    PLMTVideo_Stop();
    PLMTVideo_StopCapture();
    PLMTVideo_RemoveAtRmt("kim");
  };
  withoutWindow();
  PLMTVideo_Init(host_, 1);
  PLMTVideo_Release();
  withoutWindow();

  struct Row {
    int asked, returned, stored;
  };
  // The setter returns what it was asked for even when it stores something else, so the result
  // does not show whether the value was taken: 100 is stored as 100, while 101 returns 101 and
  // stores 1.
  for (const Row& row : {Row{0, 0, 1}, Row{100, 100, 100}, Row{101, 101, 1}, Row{-4, -4, 1}}) {
    EXPECT_EQ(PLMTVideo_SetPktSleepTime(row.asked), row.returned);
    EXPECT_EQ(video::TheSettings().packetPause, row.stored) << row.asked;
  }
  EXPECT_EQ(PLMTVideo_SetQuality(4000), 4000);
  EXPECT_EQ(PLMTVideo_SetPlayOption(0, 15), 0);
  EXPECT_EQ(PLMTVideo_SetPlayOption(1, 30), 1);
  EXPECT_EQ(PLMTVideo_Option(3), 3);
  EXPECT_EQ(PLMTVideo_ShowMainAlias(1), 1);
  EXPECT_EQ(PLMTVideo_PlayLocVideo(5), 1);
  EXPECT_EQ(PLMTVideo_PlayRmtVideo(5, 6), 1);
  EXPECT_EQ(PLMTVideo_ShowDebugWindow(), 1);

  PLMTVideo_Init(host_, 1);
  ASSERT_EQ(PLMTVideo_Start(), 1);
  // Index 10 is one past the ten switches, so the call must change none of them; index 3 then
  // turns off its own switch.
  PLMTVideo_ShowAll(10, 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(video::DisplaySwitch(i), 1);
  PLMTVideo_ShowAll(3, 0);
  EXPECT_EQ(video::DisplaySwitch(3), 0);
  PLMTVideo_ShowAll(3, 1);
  // 42 slots: the 43rd user is not added, the result is still 1.
  for (int i = 0; i < 43; ++i) EXPECT_EQ(PLMTVideo_AddRmt(("user" + std::to_string(i)).c_str(), "", 0, nullptr, 10), 1);
  int w = -5, h = -5;
  // user41 is the 42nd and last user to get a slot. No frame has arrived, yet its width reads 160,
  // so a width still at -5 means that the user was not found.
  PLMTVideo_GetVideoRes("USER41", &w, &h, 0);
  EXPECT_EQ(w, 160) << "found without regard to case";
  w = -5;
  PLMTVideo_GetVideoRes("user42", &w, &h, 0);
  EXPECT_EQ(w, -5);
  // Ten views per user; the eleventh is -1 with its log line.
  PLMTVideo_SetSelfInfo("me", "Me", "server", folder_.c_str(), 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(PLMTVideo_AddRmtView("user0", host_, 0, 0, 10, 10, 0, 0), i);
  EXPECT_EQ(PLMTVideo_AddRmtView("user0", host_, 1, 2, 3, 4, 0, 0), -1);
  // The refused view has the rectangle 1, 2, 3, 4, unlike the ten accepted ones, so the log line
  // found here can belong only to the eleventh call. The log lies below the folder passed to
  // SetSelfInfo.
  bool logged = false;
  for (const auto& entry : std::filesystem::directory_iterator(folder_ / "Log")) {
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) logged |= line.find("1==> Screen Add (1, 2, 3, 4)") != std::string::npos;
  }
  EXPECT_TRUE(logged);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(PLMTVideo_AddLoc(host_, 0, 0, 10, 10, 0, 0), i);
  EXPECT_EQ(PLMTVideo_AddLoc(host_, 0, 0, 10, 10, 0, 0), -1);
  PLMTVideo_Stop();
  EXPECT_EQ(PLMTVideo_AddLoc(host_, 0, 0, 10, 10, 0, 0), 0) << "Stop empties the local views";
}

TEST_F(VideoLibraryTest, ModeOneCapturesIntoALocalViewAndServesASnapshot) {
  AddSyntheticCamera({.name = "Webcam", .modes = {{640, 480, "RGB24"}, {320, 240, "RGB24"}}});
  PLMTVideo_Init(host_, 1);
  PLMTVideo_SetSelfInfo("me", "Me", "", folder_.c_str(), 2);
  ASSERT_EQ(PLMTVideo_GetDriverCount(), 1);
  VideoDriverInfo info{};
  ASSERT_EQ(PLMTVideo_GetDriverInfo(0, &info), 1);
  EXPECT_STREQ(info.name, "Webcam");
  EXPECT_STREQ(info.description, "Webcam");
  EXPECT_EQ(PLMTVideo_GetDriverInfo(1, &info), 0);
  EXPECT_EQ(PLMTVideo_GetDriverInfo(-1, &info), 0);
  EXPECT_EQ(PLMTVideo_IsExist(), 1);
  EXPECT_EQ(PLMTVideo_IsExistEx("WEBCAM"), 1);
  EXPECT_EQ(PLMTVideo_IsExistEx("Other"), 0);
  ASSERT_EQ(PLMTVideo_Start(), 1);
  // The camera offers only 640 x 480 and 320 x 240, so a width of 1920 can come only from the
  // request itself. Mode 0 limits the same request to 1280 x 720.
  ASSERT_EQ(PLMTVideo_StartCapture(7, 0, 1920, 1080), 1);
  Advance(100);
  int w = 0, h = 0;
  ASSERT_TRUE(Eventually([&] {
    PLMTVideo_GetVideoRes(nullptr, &w, &h, 1);
    return w == 1920;
  })) << "brxcamx is asked for 1920 x 1080 unchanged";
  // A second start without a stop in between must switch the running capture to the new size. The
  // snapshot buffer below relies on it: 320 x 240 x 3 is 230400 bytes, in rows of 960.
  ASSERT_EQ(PLMTVideo_StartCapture(7, 0, 320, 240), 1);
  EXPECT_EQ(PLMTVideo_AddLoc(host_, 0, 0, 320, 240, 0, 0), 0);

  // The snapshot waits on the caller's thread; the next frame serves it.
  VideoFormatRecord format{};
  std::vector<std::uint8_t> bits(320 * 240 * 3);
  int size = 0;
  // -1 stands for "not finished", since the snapshot itself gives 0 or 1. The main thread has to
  // keep moving the clock while the other one waits; the format, bits and size are not atomic and
  // are read only after the join.
  std::atomic<int> result{-1};
  std::thread snap([&] { result = PLMTVideo_SnapShort("me", &format, bits.data(), &size); });
  while (result == -1) Advance(10);
  snap.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(size, 320 * 240 * 3);
  EXPECT_EQ(format.biWidth, 320);
  EXPECT_EQ(format.extra[0] | format.extra[3], 0);
  // The test cannot know which frame served the snapshot, so it reads the index out of the picture
  // and draws the same synthetic picture again for comparison. At 99 dB practically no byte may
  // differ.
  const std::uint32_t index = ReadPictureIndex(320, 240, bits.data(), 960, true);
  const auto expected = SyntheticPicture(320, 240, index);
  EXPECT_GE(PicturePsnrDb(320, 240, expected.data(), bits.data(), 960), 99);

  // The supported sizes are kept while the capture runs.
  PLMTVideo_GetSupportedSize();
  EXPECT_EQ(PLMTVideo_GetSupportedFormatCount(0), 0);
  PLMTVideo_StopCapture();
  // The same call left the count at 0 while the camera was running; after StopCapture it fills the
  // table with both modes, in the camera's order, so entry 1 is 320 x 240.
  PLMTVideo_GetSupportedSize();
  EXPECT_EQ(PLMTVideo_GetSupportedFormatCount(0), 2);
  int fw = 0, fh = 0;
  EXPECT_EQ(PLMTVideo_GetSupportedFormat(0, 1, &fw, &fh), 1);
  EXPECT_EQ(fw, 320);
  // A device without recorded sizes accepts the size asked for, so device 3 answers 1 although
  // there is only one camera. Device 0 has recorded sizes and is held to them. Before Init the
  // answer was 0 even for device 0.
  EXPECT_EQ(PLMTVideo_IsSupportedSize(3, 640, 480), 1) << "an empty row";
  EXPECT_EQ(PLMTVideo_IsSupportedSize(0, 800, 600), 0);
  EXPECT_EQ(PLMTVideo_IsSupportedSize(0, 640, 480), 1);
}

TEST_F(VideoLibraryTest, SupportedSizesTooLargeToSendAreNotOffered) {
  AddSyntheticCamera({.name = "A", .modes = {{1600, 1200, "RGB24"}, {640, 480, "YUY2"}, {640, 480, "MJPG"}}});
  AddSyntheticCamera({.name = "B", .modes = {{320, 240, "RGB24"}}});
  PLMTVideo_Init(host_, 1);
  PLMTVideo_GetSupportedSize();
  // The count covers 1600 x 1200 as well, which keeps entry 0 although GetSupportedFormat refuses
  // it. A caller going through the entries must therefore check each result and not stop at the
  // first 0.
  EXPECT_EQ(PLMTVideo_GetSupportedFormatCount(0), 2) << "640 x 480 once";
  EXPECT_EQ(PLMTVideo_GetSupportedFormatCount(1), 1);
  int w = 0, h = 0;
  EXPECT_EQ(PLMTVideo_GetSupportedFormat(0, 0, &w, &h), 0) << "1600 x 1200";
  EXPECT_EQ(PLMTVideo_GetSupportedFormat(0, 1, &w, &h), 1);
  EXPECT_EQ(PLMTVideo_IsSupportedSize(3, 640, 480), 1);
  EXPECT_EQ(PLMTVideo_GetSupportedFormatCount(10), 0);
}

TEST_F(VideoLibraryTest, RemoteVideoIsDecodedAndPaintedIntoItsView) {
  PLMTVideo_Init(host_, 1);
  PLMTVideo_SetSelfInfo("me", "Me", "", folder_.c_str(), 0);
  PLMTVideo_SetPlayOption(1, 30);
  ASSERT_EQ(PLMTVideo_Start(), 1);
  PLMTVideo_AddRmt("peer", "Peer", 0, nullptr, 10);
  // The rectangle is given as left, top, right and bottom: 10 to 170 and 10 to 130 make 160 x 120,
  // the size of the coded frame, so the picture needs no scaling.
  ASSERT_EQ(PLMTVideo_AddRmtView("peer", host_, 10, 10, 170, 130, 0, 0), 0);
  // Packets of a peer's sender, through the channel-2 callback.
  const std::vector<videotest::Packet> sent = videotest::CodedFrame(160, 120, 3);
  for (const auto& p : sent) video::VideoReceiveCallback("peer", p.data(), int(p.size()));
  ASSERT_TRUE(Eventually([] { return PLMTVideo_GetLastRcvTime("peer") != 0; }));
  unsigned frames = 0;
  int lost = -1;
  // A receive time shows only that something arrived from the peer; a count of one frame with no
  // loss shows that the packets made up a whole picture.
  ASSERT_TRUE(Eventually([&] { return PLMTVideo_GetPktLosePercent("peer", &frames, &lost) == 0 && frames == 1; }));
  HDC dc = GetDC(host_);
  // The colour bars: white on the left, blue near the right of the top part.
  const COLORREF white = GetPixel(dc, 12, 40);
  EXPECT_NEAR(GetRValue(white), 191, 12);
  EXPECT_NEAR(GetGValue(white), 191, 12);
  EXPECT_NEAR(GetBValue(white), 191, 12);
  ReleaseDC(host_, dc);
  int w = 0, h = 0;
  PLMTVideo_GetVideoRes("peer", &w, &h, 0);
  EXPECT_EQ(w, 160);
  PLMTVideo_WorkStop();
  PLMTVideo_Stop();
}

}  // namespace

namespace {

TEST_F(VideoLibraryTest, ALocalViewWithOptionOneFollowsItsParentInTheSmoothDrawMode) {
  AddSyntheticCamera({.name = "Webcam", .modes = {{320, 240, "RGB24"}}});
  PLMTVideo_Init(host_, 1);
  PLMTVideo_SetSelfInfo("me", "Me", "", folder_.c_str(), 1);
  // With the main caption off, the white text counted at the end can come only from the view's own
  // option.
  PLMTVideo_ShowMainAlias(0);
  HWND pane = CreateWindowEx(0, "VideoHost", "", WS_CHILD | WS_VISIBLE, 20, 20, 100, 80, host_, nullptr, nullptr,
                             nullptr);
  ASSERT_EQ(PLMTVideo_AddLoc(pane, 0, 0, 10, 10, 1, 0), 0);
  ASSERT_EQ(PLMTVideo_StartCapture(0, 0, 320, 240), 1);
  // The flags keep position and stacking order, so only the size changes, from 100 x 80 to 240 x
  // 120.
  SetWindowPos(pane, nullptr, 0, 0, 240, 120, SWP_NOMOVE | SWP_NOZORDER);
  auto pixel = [&](int x, int y) {
    HDC dc = GetDC(pane);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(pane, dc);
    return c;
  };
  // The seventh of eight colour bars (blue) near the right edge of the grown pane.
  ASSERT_TRUE(Eventually([&] {
    Advance(40);
    // Each of the eight bars is 30 pixels wide in a pane of 240, so the seventh covers 180 to 209
    // and 240 * 13 / 16 = 195 is its middle. That point lies outside both the 10 x 10 rectangle
    // given to AddLoc and the pane's first width, so blue there proves that the view grew.
    const COLORREF c = pixel(240 * 13 / 16, 20);
    return GetBValue(c) > 150 && GetRValue(c) < 40 && GetGValue(c) < 40;
  })) << "the view follows the parent's client area";
  // Option 1 carries the caption: pure white text over the 75 % white bar.
  int white = 0;
  for (int y = 2; y < 20; ++y)
    for (int x = 2; x < 40; ++x) white += pixel(x, y) == RGB(255, 255, 255);
  EXPECT_GT(white, 0);
  // Stop empties the local views, so the view is gone before the pane it paints into is destroyed.
  PLMTVideo_Stop();
  DestroyWindow(pane);
  // Turned on again here because the fixture's TearDown does not reset this switch.
  PLMTVideo_ShowMainAlias(1);
}

}  // namespace

namespace {

TEST_F(VideoLibraryTest, StopWithPacketsStillQueuedEndsTheQueueThreadAndDiscardsThem) {
  PLMTVideo_Init(host_, 1);
  ASSERT_EQ(PLMTVideo_Start(), 1);
  PLMTVideo_AddRmt("peer", "Peer", 0, nullptr, 10);
  const std::vector<videotest::Packet> frame = videotest::CodedFrame(320, 240, 1);
  // The frame is handed over 150 times without waiting, to make it likely that packets are still
  // queued when Stop is called.
  for (int i = 0; i < 150; ++i)
    for (const auto& p : frame) video::VideoReceiveCallback("peer", p.data(), int(p.size()));
  PLMTVideo_Stop();
  EXPECT_EQ(PLMTVideo_GetLastRcvTime("peer"), 0u) << "Stop freed the slot";
  // Started again, the library works from an empty queue.
  ASSERT_EQ(PLMTVideo_Start(), 1);
  // The peer lost its slot in Stop and has to be added again before its packets can be counted.
  PLMTVideo_AddRmt("peer", "Peer", 0, nullptr, 10);
  for (const auto& p : frame) video::VideoReceiveCallback("peer", p.data(), int(p.size()));
  unsigned frames = 0;
  int lost = 0;
  EXPECT_TRUE(Eventually([&] {
    PLMTVideo_GetPktLosePercent("peer", &frames, &lost);
    return frames == 1;
  }));
  PLMTVideo_Stop();
}

}  // namespace

namespace {

using namespace plat::media;

// Uses the parent's fixture unchanged and only gives the tests of capture mode 0 a group name of
// their own.
class VideoModeZeroTest : public VideoLibraryTest {};

TEST_F(VideoModeZeroTest, CaptureWindowListsDriversAndLimitsTheSizeTo1280x720) {
  AddSyntheticCamera({.name = "Wide cam", .modes = {{640, 480, "RGB24"}, {1280, 720, "RGB24"}}});
  PLMTVideo_Init(host_, 0);
  PLMTVideo_SetSelfInfo("me", "Me", "", folder_.c_str(), 2);
  ASSERT_EQ(PLMTVideo_GetDriverCount(), 1);
  VideoDriverInfo info{};
  ASSERT_EQ(PLMTVideo_GetDriverInfo(0, &info), 1);
  EXPECT_STREQ(info.name, "Wide cam");
  EXPECT_STREQ(info.description, "Version: 1.0");
  EXPECT_EQ(PLMTVideo_IsExist(), 1);
  ASSERT_EQ(PLMTVideo_Start(), 1);
  ASSERT_EQ(PLMTVideo_StartCapture(7, 0, 1920, 1080), 1);
  int w = 0, h = 0;
  // The manual clock stands still unless the test moves it, so each try adds 100 ms before it
  // reads the size.
  ASSERT_TRUE(Eventually([&] {
    Advance(100);
    PLMTVideo_GetVideoRes(nullptr, &w, &h, 1);
    return w == 1280;
  })) << "the capture window is asked for 1280 x 720";
  EXPECT_EQ(h, 720);

  // The format dialog takes a new size; the snapshot is not served in this mode.
  {
    // The answer is registered before the export is called, because the dialog is modal and the
    // call does not return until it is closed. The braces end this script before the one for the
    // next dialog begins.
    plat::test::ModalScript script;
    script.Expect("Video Format", [](HWND frame) {
      plat::test::Click(plat::test::FindControlByText(frame, "640 x 480 RGB24"));
      plat::test::Click(plat::test::FindControlByText(frame, "OK"));
    });
    // Cleared so that 640 x 480 can come only from the dialog's choice and not from the earlier
    // 1280 x 720.
    w = h = 0;
    EXPECT_EQ(PLMTVideo_VideoFormat(&w, &h), 1);
  }
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  {
    plat::test::ModalScript script;
    script.Expect("Video Source", [](HWND frame) { plat::test::Click(plat::test::FindControlByText(frame, "OK")); });
    EXPECT_EQ(PLMTVideo_VideoSource(), 1);
  }
  VideoFormatRecord format{};
  std::vector<std::uint8_t> bits(640 * 480 * 3);
  int size = 0;
  std::atomic<int> result{-1};
  std::thread snap([&] { result = PLMTVideo_SnapShort("me", &format, bits.data(), &size); });
  while (result == -1) Advance(100);
  snap.join();
  EXPECT_EQ(result, 0) << "after 10 seconds";
  PLMTVideo_StopCapture();  // mode 1 only: the camera keeps running
  // The width still reads 640 after StopCapture, and the next check shows that only Stop takes the
  // capture window away.
  PLMTVideo_GetVideoRes(nullptr, &w, &h, 1);
  const std::uint32_t before = w;
  EXPECT_EQ(before, 640u);
  PLMTVideo_Stop();
  EXPECT_EQ(PLMTVideo_VideoFormat(&w, &h), 0) << "the capture window went with Stop";
}

TEST_F(VideoModeZeroTest, ADriverThatRefuses24BitKeepsItsOwnFormat) {
  AddSyntheticCamera({.name = "Yuv cam", .modes = {{320, 240, "YUY2"}, {640, 480, "YUY2"}}});
  AddSyntheticCamera({.name = "Gone", .modes = {}});
  PLMTVideo_Init(host_, 0);
  PLMTVideo_SetSelfInfo("me", "Me", "", folder_.c_str(), 2);
  EXPECT_EQ(PLMTVideo_GetDriverCount(), 1) << "a driver that cannot connect is not listed";
  ASSERT_EQ(PLMTVideo_Start(), 1);
  // The driver has only 320 x 240 and 640 x 480, both YUY2. A refused size must not block the next
  // start, which succeeds although no 24-bit format exists.
  EXPECT_EQ(PLMTVideo_StartCapture(7, 0, 800, 600), 0) << "no size the driver has";
  ASSERT_EQ(PLMTVideo_StartCapture(7, 0, 640, 480), 1);
  // The driver without modes is left out of the count, and a preview that asks for index 1 fails
  // without disturbing driver 0, which still starts a preview afterwards.
  EXPECT_EQ(PLMTVideo_StartPreview(host_, 1, 320, 240), 0) << "driver 1 does not connect";
  EXPECT_EQ(PLMTVideo_StartPreview(host_, 0, 320, 240), 1);
}

}  // namespace
