// The capture-window component on synthetic cameras: driver lists, connect,
// the device record, formats, the driver dialogs, preview and streaming with
// its abort key.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "AviCapWnd.h"
#include "plat/clock.h"
#include "plat/media_test.h"
#include "plat/testdriver.h"

namespace {

using namespace plat::media;

// The stream callback can run on the capture's thread while the test reads the list, so both sides
// take this lock.
std::mutex g_mutex;
std::vector<std::uint32_t> g_indexes;  // the picture index of each streamed frame
// Must be set before streaming starts, as OnStream works out the expected frame size from them.
int g_width = 0, g_height = 0;

LRESULT OnStream(HWND, VIDEOHDR* header) {
  std::lock_guard lock(g_mutex);
  // Rows of 24-bit pixels are padded to 4 bytes. A width of 160 gives 480 bytes a row, and with
  // 120 rows a frame of 57600 bytes.
  const std::size_t stride = std::size_t((g_width * 3 + 3) & ~3);
  EXPECT_EQ(header->dwBytesUsed, stride * std::size_t(g_height));
  g_indexes.push_back(ReadPictureIndex(g_width, g_height, header->lpData, stride, true));
  return 1;
}

// Gives each test an empty camera list, a clock that moves only by hand, and a visible host window
// to be the parent of the capture window.
class AviCapWndTest : public testing::Test {
 protected:
  void SetUp() override {
    RemoveSyntheticCameras();
    plat::SetClock(&clock_);
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProc;
    cls.lpszClassName = "AviCapHost";
    RegisterClassA(&cls);
    host_ = CreateWindowEx(0, "AviCapHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                           nullptr, nullptr);
    std::lock_guard lock(g_mutex);
    g_indexes.clear();
  }
  void TearDown() override {
    DestroyWindow(host_);
    // The clock is a member of the fixture, so it is taken out of use before the fixture goes
    // away.
    plat::SetClock(nullptr);
    RemoveSyntheticCameras();
  }
  // Moves the manual clock in 10 ms steps. Each step sleeps 1 ms of real time, so capture threads
  // can react, and pumps this thread's messages. Advance(1000) makes 100 steps; a value that is
  // not a multiple of 10 is rounded up.
  void Advance(int ms) {
    for (int t = 0; t < ms; t += 10) {
      clock_.Advance(10);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      plat::test::Pump();
    }
  }
  std::size_t Streamed() {
    std::lock_guard lock(g_mutex);
    return g_indexes.size();
  }

  plat::ManualClock clock_;
  HWND host_ = nullptr;
};

TEST_F(AviCapWndTest, ListsTheDriversThatConnectAndConnectsDriverZeroForMinusOne) {
  AddSyntheticCamera({.name = "Desk cam", .modes = {{320, 240, "RGB24"}}});
  // Without modes this camera is found but does not connect, so the list below holds one driver
  // although two were added.
  AddSyntheticCamera({.name = "Broken", .modes = {}});
  CAviCapWnd window(CAviCapWnd::Owner::Video);
  ASSERT_EQ(window.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, host_, 1), 1);
  EXPECT_EQ(window.Create(WS_CHILD, RECT{}, host_, 1), 0) << "one window per object";
  std::vector<std::string> names, versions;
  std::vector<UINT> numbers;
  EXPECT_EQ(window.GetDriverLists(&names, &versions, &numbers), 1);
  EXPECT_EQ(names, std::vector<std::string>{"Desk cam"});
  EXPECT_EQ(numbers, std::vector<UINT>{0});
  EXPECT_EQ(window.Connect(1), 0) << "driver 1 is tried and fails";
  EXPECT_EQ(window.Connect(2), 0) << "above the list";
  EXPECT_EQ(window.Connect(-1), 1);
  EXPECT_EQ(window.ConnectedIndex(), 0);
  ASSERT_NE(window.Format(), nullptr);
  EXPECT_EQ(window.Format()->biWidth, 320);
  // Sized to the frame and centred in the 800 x 600 host.
  RECT rc{};
  GetWindowRect(window.Window(), &rc);
  MapWindowPoints(nullptr, host_, reinterpret_cast<POINT*>(&rc), 2);
  RECT client{};
  GetClientRect(host_, &client);
  EXPECT_EQ(rc.right - rc.left, 320);
  // Measured against the client area, which the host's frame and caption make smaller than 800 x
  // 600.
  EXPECT_EQ(rc.left, (client.right - 320) / 2);
  // The values Connect asks for; StartStreaming replaces the frame period later.
  EXPECT_EQ(window.SequenceSettings().dwRequestMicroSecPerFrame, 20000u);
  EXPECT_TRUE(window.SequenceSettings().fYield);
  EXPECT_EQ(window.Disconnect(), 1);
  EXPECT_EQ(window.Disconnect(), 1) << "PLMTVideo's form without a driver";
  CAviCapWnd checker(CAviCapWnd::Owner::DeviceCheck);
  EXPECT_EQ(checker.Disconnect(), 0) << "PLMTDCkr's form without a window";
  ASSERT_EQ(checker.Create(WS_CHILD, RECT{}, host_, 0), 1);
  EXPECT_EQ(checker.Disconnect(), 0) << "PLMTDCkr's form without a driver";
}

TEST_F(AviCapWndTest, DeviceRecordFlagsStandardWidths) {
  AddSyntheticCamera({.name = "Cam", .modes = {{320, 240, "RGB24"}, {352, 288, "RGB24"}}});
  CAviCapWnd window(CAviCapWnd::Owner::Video);
  ASSERT_EQ(window.Create(WS_CHILD, RECT{}, host_, 0), 1);
  CaptureDeviceInfo info{};
  EXPECT_EQ(window.GetDeviceInfo(&info), 0) << "no driver";
  ASSERT_EQ(window.Connect(0), 1);
  EXPECT_EQ(window.GetDeviceInfo(nullptr), 0);
  ASSERT_EQ(window.GetDeviceInfo(&info), 1);
  EXPECT_STREQ(info.name, "Cam");
  EXPECT_EQ(info.standardSize, 1u);
  EXPECT_EQ(info.bitCount, 24u);
  EXPECT_EQ(info.width, 320u);
  EXPECT_EQ(info.hasFormatDialog, 1u);
  BITMAPINFO format{};
  format.bmiHeader = *window.Format();
  format.bmiHeader.biWidth = 352;
  format.bmiHeader.biHeight = 288;
  // A row of 352 pixels takes 1056 bytes, already a multiple of 4, so the image needs no padding:
  // 304128 bytes.
  format.bmiHeader.biSizeImage = 352 * 288 * 3;
  ASSERT_EQ(window.SetFormat(&format), 1);
  ASSERT_EQ(window.GetDeviceInfo(&info), 1);
  // 352 is not among the standard widths. GetDeviceInfo sees the new size because SetFormat reads
  // the format back from the driver.
  EXPECT_EQ(info.standardSize, 0u);
  EXPECT_EQ(info.width, 352u);
  format.bmiHeader.biWidth = 800;  // not a size of the camera
  EXPECT_EQ(window.SetFormat(&format), 0);
}

TEST_F(AviCapWndTest, ADriverWithoutRgbRefusesItAndTakesItsOwnFormat) {
  AddSyntheticCamera({.name = "Yuv cam", .modes = {{320, 240, "YUY2"}, {640, 480, "YUY2"}}});
  CAviCapWnd window(CAviCapWnd::Owner::Video);
  ASSERT_EQ(window.Create(WS_CHILD, RECT{}, host_, 0), 1);
  ASSERT_EQ(window.Connect(0), 1);
  BITMAPINFO format{};
  format.bmiHeader = *window.Format();
  EXPECT_EQ(format.bmiHeader.biBitCount, 16);
  // Kept so that the second attempt can return to the driver's own pixel format while holding on
  // to the new size.
  const BITMAPINFOHEADER own = format.bmiHeader;
  format.bmiHeader.biWidth = 640;
  format.bmiHeader.biHeight = 480;
  format.bmiHeader.biBitCount = 24;
  format.bmiHeader.biCompression = BI_RGB;
  // The size is one the camera has, so the refusal is about RGB alone.
  EXPECT_EQ(window.SetFormat(&format), 0);
  format.bmiHeader.biBitCount = own.biBitCount;
  format.bmiHeader.biCompression = own.biCompression;
  EXPECT_EQ(window.SetFormat(&format), 1);
  EXPECT_EQ(window.Format()->biWidth, 640);
  // The request still carried the biSizeImage of 320 x 240. The expected 614400 bytes show that
  // the driver worked out the size anew and that SetFormat read it back.
  EXPECT_EQ(window.Format()->biSizeImage, 640u * 480 * 2);
}

TEST_F(AviCapWndTest, StreamingDeliversThePatternUntilTheAbortKey) {
  AddSyntheticCamera({.name = "Cam", .modes = {{160, 120, "RGB24"}}});
  g_width = 160, g_height = 120;
  CAviCapWnd window(CAviCapWnd::Owner::Video);
  ASSERT_EQ(window.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 160, 120}, host_, 0), 1);
  EXPECT_EQ(window.StopStreaming(), 0) << "no driver";
  ASSERT_EQ(window.Connect(0), 1);
  ASSERT_EQ(window.StartStreaming(OnStream), 1);
  // StartStreaming reads its settings back, so these values come from the window and replace those
  // of Connect.
  EXPECT_EQ(window.SequenceSettings().dwRequestMicroSecPerFrame, 100000u);
  EXPECT_EQ(window.SequenceSettings().vKeyAbort, 0x7Cu);
  EXPECT_EQ(window.SequenceSettings().wNumVideoRequested, 32u);
  Advance(1000);
  // Frames are due at 0, 100, ..., 1000 ms of the capture: eleven, all delivered before the stop.
  ASSERT_TRUE(Eventually([&] { return Streamed() >= 11; }));
  // The wait above ends at eleven or more, so this check is what rules out a twelfth.
  EXPECT_EQ(Streamed(), 11u) << "ten frames a second";
  {
    std::lock_guard lock(g_mutex);
    // Each index is one above the last, so no frame was lost, repeated or out of order.
    for (std::size_t i = 1; i < g_indexes.size(); ++i) EXPECT_EQ(g_indexes[i], g_indexes[i - 1] + 1);
  }
  // These bytes come through OnFrame, not OnStream: StartStreaming switches the preview on beside
  // the stream.
  EXPECT_GT(CAviCapWnd::LastFrameBytes(), 0u) << "the preview's frames are kept for painting";
  ASSERT_EQ(window.StopStreaming(), 1);
  const std::size_t stopped = Streamed();
  // At ten frames a second a capture still running would add about five frames in this time.
  Advance(500);
  EXPECT_EQ(Streamed(), stopped) << "nothing after the abort key";
  // The driver is still connected, which is all StopStreaming asks for before it answers 1.
  EXPECT_EQ(window.StopStreaming(), 1) << "again with no capture running";
}

TEST_F(AviCapWndTest, FormatDialogOffersTheCamerasSizes) {
  AddSyntheticCamera({.name = "Cam", .modes = {{320, 240, "RGB24"}, {640, 480, "RGB24"}}});
  CAviCapWnd window(CAviCapWnd::Owner::DeviceCheck);
  // A centring flag of 1 makes the window take the frame's size, which the width check after the
  // dialog depends on.
  ASSERT_EQ(window.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 200}, host_, 1), 1);
  EXPECT_EQ(window.ShowFormatDialog(), 0) << "no driver";
  ASSERT_EQ(window.Connect(0), 1);
  {
    plat::test::ModalScript script;
    // The answer is set up before ShowFormatDialog, because that call does not return until the
    // dialog is closed.
    script.Expect("Video Format", [](HWND frame) {
      plat::test::Click(plat::test::FindControlByText(frame, "640 x 480 RGB24"));
      plat::test::Click(plat::test::FindControlByText(frame, "OK"));
    });
    EXPECT_EQ(window.ShowFormatDialog(), 1);
  }
  EXPECT_EQ(window.Format()->biWidth, 640);
  RECT rc{};
  GetClientRect(window.Window(), &rc);
  EXPECT_EQ(rc.right, 640) << "recentred to the new frame size";
  {
    plat::test::ModalScript script;
    script.Expect("Video Source", [](HWND frame) { plat::test::Click(plat::test::FindControlByText(frame, "Cancel")); });
    // Cancel gives 0, the same answer as without a driver, though here the dialog was shown.
    EXPECT_EQ(window.ShowSourceDialog(), 0);
  }
}

}  // namespace
