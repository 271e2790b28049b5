// A live PLMTAudio behind the relay client takes malformed channel-1 payloads
// that the relay server injects into its link: none reaches the counters; a
// whole packet after them does.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PLMTAudio.h"
#include "RelayMember.h"
#include "VoicePacket.h"

namespace {

using e2etest::Bytes;

Bytes VoicePayload(std::uint32_t sequence, int length, int bytesAfterHeader) {
  Bytes p(std::size_t(8 + bytesAfterHeader), 0x11);
  const VoicePacketHeader header{sequence, 4, std::uint16_t(length)};
  std::memcpy(p.data(), &header, 8);
  return p;
}

TEST(VoiceOverTheRelay, MalformedPayloadsReachNothingAndAWholePacketCounts) {
  e2etest::RelayMember alice("voice_relay");
  ASSERT_TRUE(alice.Join());
  const int mic = plat::media::AddSyntheticAudioInput("Relay mic", plat::media::SineSignal(250, 0.2));
  const int speaker = plat::media::AddSyntheticAudioOutput("Relay speaker");
  PLMTGAudio_Init(alice.host);
  PLMTGAudio_SetSelfInfo("alice", alice.folder.c_str());
  ASSERT_EQ(PLMTGAudio_Start(mic, speaker), 1);
  ASSERT_EQ(PLMTGAudio_UserAdd("bob"), 1);

  const std::vector<Bytes> bad = {
      Bytes(7, 0x22),               // no whole header
      VoicePayload(1, 25, 25),      // a length under 26
      VoicePayload(1, 2049, 2049),  // a length over 2,048
      VoicePayload(1, 40, 39),      // a length beyond the payload
  };
  for (const Bytes& payload : bad) ASSERT_TRUE(alice.Inject(kRelayChannelVoice, "bob", payload));
  ASSERT_TRUE(alice.Inject(kRelayChannelVoice, "bob", VoicePayload(3, 30, 30)));
  ASSERT_TRUE(plat::media::Eventually([] { return PLMTGAudio_GetLastRcvTime("bob") != 0; }));
  std::uint32_t received = 0;
  int lost = -1;
  EXPECT_EQ(PLMTGAudio_GetPktLosePercent("bob", &received, &lost), 0);
  EXPECT_EQ(received, 3u) << "only the whole packet was counted";
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(PLMTGAudio_GetRmtVoiceLevel("bob"), 4);

  PLMTGAudio_Stop();
  PLMTGAudio_Release();
  plat::media::RemoveSyntheticAudioDevices();
}

}  // namespace
