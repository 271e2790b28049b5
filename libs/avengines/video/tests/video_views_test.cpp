// Views painted by the receive road: captions in their boxes, the display
// switch of view 0, a user's video hidden but still decoded, and a local view
// that follows its parent's size.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "PLMTVideo.h"
#include "VideoEngine.h"
#include "VideoLibrary.h"
#include "plat/com.h"
#include "VideoTestSupport.h"
#include "plat/media_test.h"

namespace {

using namespace plat::media;

class VideoViewsTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("video_views_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    CoInitialize(nullptr);
    host_ = videotest::HostWindow("VideoViewsHost", 800, 600);
    PLMTVideo_Init(host_, 1);
    PLMTVideo_SetSelfInfo("me", "Me", "", folder_.c_str(), 0);
    PLMTVideo_SetPlayOption(0, 30);
    ASSERT_EQ(PLMTVideo_Start(), 1);
    PLMTVideo_AddRmt("peer", "Kim Peer With A Long Alias", 0, nullptr, 10);
  }
  void TearDown() override {
    PLMTVideo_Stop();
    PLMTVideo_Release();
    PLMTVideo_SetPlayOption(1, 30);
    PLMTVideo_ShowMainAlias(1);
    DestroyWindow(host_);
    CoUninitialize();
    std::filesystem::remove_all(folder_);
  }

  // Sends the picture of frame `index` (160 x 120) as the peer, and waits until it was handled.
  void Deliver(std::uint32_t index) {
    std::vector<videotest::Packet> sent = videotest::CodedFrame(160, 120, index);
    const std::uint32_t number = ++frameNumber_;
    for (auto& p : sent) {
      std::memcpy(p.data() + 52, &number, 4);
      video::VideoReceiveCallback("peer", p.data(), int(p.size()));
    }
    unsigned frames = 0;
    int lost = 0;
    ASSERT_TRUE(Eventually([&] {
      PLMTVideo_GetPktLosePercent("peer", &frames, &lost);
      return frames == frameNumber_;
    }));
  }
  // The frame index a 160 x 120 view at (x, y) shows.
  std::uint32_t IndexAt(int x, int y) {
    HDC dc = GetDC(host_);
    std::vector<std::uint8_t> bits(std::size_t(160 * 3) * 120);
    for (int row = 0; row < 120; ++row)
      for (int col = 0; col < 160; ++col) {
        const COLORREF c = GetPixel(dc, x + col, y + row);
        std::uint8_t* p = &bits[std::size_t((119 - row) * 480 + col * 3)];
        p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
      }
    ReleaseDC(host_, dc);
    return ReadPictureIndex(160, 120, bits.data(), 480, true);
  }
  // Pure white pixels (only captions are: the picture's white is 75 %) in x0..x1 of the caption strip.
  int WhiteIn(int x0, int x1, int top) {
    HDC dc = GetDC(host_);
    int white = 0;
    for (int y = top + 2; y < top + 20; ++y)
      for (int x = x0; x < x1; ++x) white += GetPixel(dc, x, y) == RGB(255, 255, 255);
    ReleaseDC(host_, dc);
    return white;
  }

  std::filesystem::path folder_;
  HWND host_ = nullptr;
  std::uint32_t frameNumber_ = 0;
};

TEST_F(VideoViewsTest, ACaptionFlagWritesTheAliasIntoItsBoxOnly) {
  PLMTVideo_ShowMainAlias(0);
  ASSERT_EQ(PLMTVideo_AddRmtView("peer", host_, 0, 0, 160, 120, 0, 0), 0);
  ASSERT_EQ(PLMTVideo_AddRmtView("peer", host_, 200, 200, 500, 320, 0, 1), 1);  // 300 wide, caption
  Deliver(4);
  EXPECT_EQ(WhiteIn(0, 160, 0), 0) << "no main caption while the switch is off, no flag on view 0";
  EXPECT_GT(WhiteIn(202, 300, 200), 0) << "the alias from left + 2 to left + 100";
  EXPECT_EQ(WhiteIn(301, 500, 200), 0) << "nothing past left + 100";
  PLMTVideo_ShowMainAlias(1);
  Deliver(5);
  EXPECT_GT(WhiteIn(2, 158, 0), 0) << "the main caption on view 0";
}

TEST_F(VideoViewsTest, SwitchZeroOffKeepsViewZerosPictureAndAHiddenUserIsStillDecoded) {
  ASSERT_EQ(PLMTVideo_AddRmtView("peer", host_, 0, 200, 160, 320, 0, 0), 0);
  ASSERT_EQ(PLMTVideo_AddRmtView("peer", host_, 300, 200, 460, 320, 0, 0), 1);
  Deliver(6);
  EXPECT_EQ(IndexAt(0, 200), 6u);
  PLMTVideo_ShowAll(0, 0);
  Deliver(7);
  EXPECT_EQ(IndexAt(0, 200), 6u) << "view 0 keeps its last picture";
  EXPECT_EQ(IndexAt(300, 200), 7u);
  PLMTVideo_ShowAll(0, 1);
  EXPECT_EQ(PLMTVideo_ShowRmtVideo("PEER", 0), 1);
  Deliver(8);
  EXPECT_EQ(IndexAt(300, 200), 7u) << "decoded and counted, not painted";
  PLMTVideo_ShowRmtVideo("peer", 1);
  Deliver(9);
  EXPECT_EQ(IndexAt(300, 200), 9u);
}

}  // namespace
