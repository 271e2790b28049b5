// A live PLMTAudio behind the relay client takes malformed channel-1 payloads
// that the relay server injects into its link: none reaches the counters; a
// whole packet after them does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PLMTAudio.h"
#include "PLMTRUDPorxy.h"
#include "RelayChannel.h"
#include "RelayPacket.h"
#include "VideoTestSupport.h"
#include "VoicePacket.h"
#include "plat/com.h"
#include "plat/media_test.h"
#include "relayserver/RelayServer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string VoiceRelayPacket(const std::string& sender, const Bytes& payload) {
  RelayPacketHeader header{};
  header.type = kRelayChannelTypes[kRelayChannelVoice].toConference;
  header.flag = kRelayFlagClient;
  header.conferenceId = 77;
  std::memcpy(header.senderId, sender.data(), std::min(sender.size(), sizeof header.senderId));
  header.length = std::uint16_t(payload.size());
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(payload.data()), payload.size());
  return bytes;
}

Bytes VoicePayload(std::uint32_t sequence, int length, int bytesAfterHeader) {
  Bytes p(std::size_t(8 + bytesAfterHeader), 0x11);
  const VoicePacketHeader header{sequence, 4, std::uint16_t(length)};
  std::memcpy(p.data(), &header, 8);
  return p;
}

TEST(VoiceOverTheRelay, MalformedPayloadsReachNothingAndAWholePacketCounts) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("voice_relay_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  plat::media::UseAudioDriverForTests("dummy");
  CoInitialize(nullptr);
  relayserver::RelayServer server;
  const int port = server.Start(0);
  ASSERT_GT(port, 0);
  HWND host = videotest::HostWindow("VoiceRelayHost", 200, 100);
  ASSERT_EQ(PLMTRUDProxy_Init(host, folder.c_str(), port), 1);
  PLMTRUDProxy_SetSelfInfo("alice", 1);
  char address[64] = {};
  int natPort = 0;
  ASSERT_EQ(PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &natPort), 1);
  ASSERT_EQ(PLMTRUDProxy_ConfJoin(77), 1);
  const int mic = plat::media::AddSyntheticAudioInput("Relay mic", plat::media::SineSignal(250, 0.2));
  const int speaker = plat::media::AddSyntheticAudioOutput("Relay speaker");
  PLMTGAudio_Init(host);
  PLMTGAudio_SetSelfInfo("alice", folder.c_str());
  ASSERT_EQ(PLMTGAudio_Start(mic, speaker), 1);
  ASSERT_EQ(PLMTGAudio_UserAdd("bob"), 1);

  const std::vector<Bytes> bad = {
      Bytes(7, 0x22),               // no whole header
      VoicePayload(1, 25, 25),      // a length under 26
      VoicePayload(1, 2049, 2049),  // a length over 2,048
      VoicePayload(1, 40, 39),      // a length beyond the payload
  };
  for (const Bytes& payload : bad) ASSERT_TRUE(server.SendRaw("alice", VoiceRelayPacket("bob", payload)));
  ASSERT_TRUE(server.SendRaw("alice", VoiceRelayPacket("bob", VoicePayload(3, 30, 30))));
  ASSERT_TRUE(plat::media::Eventually([] { return PLMTGAudio_GetLastRcvTime("bob") != 0; }));
  std::uint32_t received = 0;
  int lost = -1;
  EXPECT_EQ(PLMTGAudio_GetPktLosePercent("bob", &received, &lost), 0);
  EXPECT_EQ(received, 3u) << "only the whole packet was counted";
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(PLMTGAudio_GetRmtVoiceLevel("bob"), 4);

  PLMTGAudio_Stop();
  PLMTGAudio_Release();
  PLMTRUDProxy_ConfExit();
  PLMTRUDProxy_Release();
  plat::media::RemoveSyntheticAudioDevices();
  DestroyWindow(host);
  server.Stop();
  CoUninitialize();
  std::filesystem::remove_all(folder);
}

}  // namespace
