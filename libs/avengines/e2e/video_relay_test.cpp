// A live PLMTVideo behind the relay client takes malformed channel-2 payloads
// that the relay server injects into its link, then still shows a good frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PLMTVideo.h"
#include "RelayMember.h"
#include "VideoTestSupport.h"

namespace {

using e2etest::Bytes;

TEST(VideoOverTheRelay, MalformedPayloadsAreDroppedAndAGoodFrameStillShows) {
  e2etest::RelayMember alice("video_relay");
  ASSERT_TRUE(alice.Join());
  const std::filesystem::path& folder = alice.folder;
  HWND host = alice.host;
  PLMTVideo_Init(host, 1);
  PLMTVideo_SetSelfInfo("alice", "Alice", "", folder.c_str(), 0);
  PLMTVideo_SetPlayOption(1, 30);
  ASSERT_EQ(PLMTVideo_Start(), 1);
  PLMTVideo_AddRmt("bob", "Bob", 0, nullptr, 10);
  ASSERT_EQ(PLMTVideo_AddRmtView("bob", host, 0, 0, 160, 120, 0, 0), 0);

  const Bytes good = videotest::CodedFrame(160, 120, 5).front();
  auto with = [&](auto change) {
    Bytes p = good;
    change(p);
    return p;
  };
  auto put32 = [](Bytes& p, std::size_t at, std::uint32_t v) { std::memcpy(p.data() + at, &v, 4); };
  const std::vector<Bytes> bad = {
      Bytes(10, 0x41),                                                  // shorter than a header
      Bytes(good.begin(), good.begin() + 63),                           // one byte short of a fragment head
      with([](Bytes& p) { p.resize(70); }),                             // data length beyond the bytes that came
      with([&](Bytes& p) { put32(p, 56, 2); }),                         // fragment length field below 4
      with([&](Bytes& p) { put32(p, 56, 900); }),                       // fragment length field above 772
      with([](Bytes& p) { p[60] = 0; }),                                // total 0
      with([](Bytes& p) { p[60] = 250; }),                              // total above 200
      with([](Bytes& p) { p[61] = 220; }),                              // index above 199
      with([&](Bytes& p) { put32(p, 12, std::uint32_t(-160)); }),       // negative width
      with([&](Bytes& p) { put32(p, 12, 100000); }),                    // an image larger than the buffer
      with([&](Bytes& p) { put32(p, 24, 0x58564944); }),                // another code
      with([&](Bytes& p) { put32(p, 4, 0); }),                          // raw size 0
      Bytes(5000, 0x7F),                                                // more than the queue's 4,096 bytes
  };
  for (const Bytes& payload : bad) ASSERT_TRUE(alice.Inject(kRelayChannelVideo, "bob", payload));
  for (const Bytes& payload : videotest::CodedFrame(160, 120, 5)) ASSERT_TRUE(alice.Inject(kRelayChannelVideo, "bob", payload));
  unsigned frames = 0;
  int lost = -1;
  ASSERT_TRUE(plat::media::Eventually([&] {
    PLMTVideo_GetPktLosePercent("bob", &frames, &lost);
    return frames == 1;
  }));
  EXPECT_EQ(lost, 0);
  ASSERT_TRUE(plat::media::Eventually([&] {
    HDC dc = GetDC(host);
    const COLORREF white = GetPixel(dc, 2, 30);
    ReleaseDC(host, dc);
    return GetRValue(white) > 170 && GetGValue(white) > 170 && GetBValue(white) > 170;
  })) << "the good frame is painted";
  int w = 0, h = 0;
  PLMTVideo_GetVideoRes("bob", &w, &h, 0);
  EXPECT_EQ(w, 160);

  PLMTVideo_WorkStop();
  PLMTVideo_Stop();
  PLMTVideo_Release();
  // The refused records were logged once, not once per packet.
  int lines = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "Log")) {
    if (entry.path().filename().string().rfind("Video_", 0) != 0) continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) lines += line.find("Failed to start decoder") != std::string::npos;
  }
  EXPECT_EQ(lines, 1);
}

}  // namespace
