// A live PLMTVideo behind the relay client takes malformed channel-2 payloads
// that the relay server injects into its link, then still shows a good frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PLMTRUDPorxy.h"
#include "PLMTVideo.h"
#include "RelayChannel.h"
#include "RelayPacket.h"
#include "VideoTestSupport.h"
#include "plat/com.h"
#include "plat/media_test.h"
#include "relayserver/RelayServer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A relay packet of channel 2 from `sender` in conference 77 carrying `payload`.
std::string RelayPacketOf(const std::string& sender, const Bytes& payload) {
  RelayPacketHeader header{};
  header.type = kRelayChannelTypes[kRelayChannelVideo].toConference;
  header.flag = kRelayFlagClient;
  header.conferenceId = 77;
  std::memcpy(header.senderId, sender.data(), std::min(sender.size(), sizeof header.senderId));
  header.length = std::uint16_t(payload.size());
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(payload.data()), payload.size());
  return bytes;
}

TEST(VideoOverTheRelay, MalformedPayloadsAreDroppedAndAGoodFrameStillShows) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("video_relay_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  plat::media::UseAudioDriverForTests("dummy");
  CoInitialize(nullptr);
  relayserver::RelayServer server;
  const int port = server.Start(0);
  ASSERT_GT(port, 0);
  HWND host = videotest::HostWindow("RelayVideoHost", 400, 300);
  ASSERT_EQ(PLMTRUDProxy_Init(host, folder.c_str(), port), 1);
  PLMTRUDProxy_SetSelfInfo("alice", 1);
  char address[64] = {};
  int natPort = 0;
  ASSERT_EQ(PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &natPort), 1);
  ASSERT_EQ(PLMTRUDProxy_ConfJoin(77), 1);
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
  for (const Bytes& payload : bad) ASSERT_TRUE(server.SendRaw("alice", RelayPacketOf("bob", payload)));
  for (const Bytes& payload : videotest::CodedFrame(160, 120, 5)) ASSERT_TRUE(server.SendRaw("alice", RelayPacketOf("bob", payload)));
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
  PLMTRUDProxy_ConfExit();
  PLMTRUDProxy_Release();
  // The refused records were logged once, not once per packet.
  int lines = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "Log")) {
    if (entry.path().filename().string().rfind("Video_", 0) != 0) continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) lines += line.find("Failed to start decoder") != std::string::npos;
  }
  EXPECT_EQ(lines, 1);
  DestroyWindow(host);
  server.Stop();
  CoUninitialize();
  std::filesystem::remove_all(folder);
}

}  // namespace
