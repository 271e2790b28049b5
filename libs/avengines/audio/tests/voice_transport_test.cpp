// The voice data path against a recording engine: the send gate, short and
// long packets, the header, the receive checks on peers' bytes, the table of
// seven channels with its log lines, loss counting and the volume notices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VoicePacket.h"
#include "VoiceTransport.h"
#include "plat/clock.h"

namespace {

using namespace audio;
using Bytes = std::vector<std::uint8_t>;

// An engine that records what the data path asks of it.
class RecordingEngine final : public VoiceEngineLib {
 public:
  int Init() override { return 0; }
  int SetSoundDevices(int, int) override { return 0; }
  int SetEcStatus(int) override { return 0; }
  int SetAgcStatus(int) override { return 0; }
  int SetNsStatus(int) override { return 0; }
  int SetNsMode(int) override { return 0; }
  // Channel numbers start at 10, outside the slot range 0 to 6, so code that passes a slot where a
  // channel belongs cannot pass by chance. With refuseChannels set it answers -1 and uses up no
  // number.
  int CreateChannel() override { return refuseChannels ? -1 : nextChannel++; }
  int GetCodec(int, VoiceCodecInfo*) override { return 0; }
  int SetSendCodec(int, const VoiceCodecInfo&) override { return 0; }
  int SetSendTransport(int, VoiceTransportBase*) override { return 0; }
  int StartSend(int) override { return 0; }
  // The comma expression records the channel and then returns 0, the engine's success; the setters
  // and DeleteChannel below work the same way.
  int StartPlayout(int channel) override { return started.push_back(channel), 0; }
  int StopSend(int) override { return 0; }
  int StopPlayout(int) override { return 0; }
  int DeleteChannel(int channel) override { return deleted.push_back(channel), 0; }
  int ReceivedPacket(int channel, const void* data, int length) override {
    // Copies the bytes, since the pointer leads into the caller's payload and need not stay valid
    // after the call.
    received.push_back({channel, Bytes(static_cast<const std::uint8_t*>(data),
                                       static_cast<const std::uint8_t*>(data) + length)});
    return 0;
  }
  int GetSpeechInputLevel() override { return level; }
  int SetMicVolume(int v) override { return mic = v, 0; }
  int GetMicVolume() override { return mic; }
  int SetSpeakerVolume(int v) override { return speaker = v, 0; }
  int GetSpeakerVolume() override { return speaker; }
  int PlayFileLocally(int, const char*, int, int, int, float) override { return 0; }
  int StopPlayingFileLocally(int) override { return 0; }
  int StartRecording(const char*, int) override { return 0; }
  int StopRecording() override { return 0; }
  int WriteFile(const char*, const char*) override { return 0; }
  int Terminate() override { return 0; }
  int LastError() override { return 0; }

  bool refuseChannels = false;
  int nextChannel = 10;
  int level = 7, mic = 0, speaker = 0;
  std::vector<int> started, deleted;
  std::vector<std::pair<int, Bytes>> received;
};

// DecibelCallback is a plain function pointer without a context argument, so what it reports has
// to land in a global. SetUp clears it to keep the tests apart.
std::vector<std::string> g_levels;
void OnLevel(const char* user, int level) { g_levels.push_back(std::string(user) + ":" + std::to_string(level)); }

class VoiceTransportTest : public testing::Test {
 protected:
  void SetUp() override {
    plat::SetClock(&clock_);
    g_levels.clear();
    transport_.ownUserId = "me";
  }
  void TearDown() override { plat::SetClock(nullptr); }

  // Builds what a peer sends: 8 header bytes, then the data filled with 0x5A. Payload(1, 40) is 48
  // bytes long with 40 in the length field. Tests that need a false length cut the result
  // afterwards.
  Bytes Payload(std::uint32_t sequence, int dataLength, int level = 3) {
    Bytes p(std::size_t(8 + dataLength), 0x5A);
    VoicePacketHeader header{sequence, std::uint16_t(level), std::uint16_t(dataLength)};
    std::memcpy(p.data(), &header, 8);
    return p;
  }
  void Receive(const char* user, const Bytes& p) { transport_.Receive(user, p.data(), int(p.size())); }

  plat::ManualClock clock_;
  RecordingEngine engine_;
  std::vector<Bytes> sent_;
  std::vector<std::string> log_;
  // Declared last because it holds a reference to engine_ and its lambdas write to sent_ and log_.
  // Members are destroyed in reverse order, so the transport goes first and never outlives what it
  // uses.
  CVoiceTransport transport_{engine_,
                             [this](const void* p, int n) {
                               sent_.emplace_back(static_cast<const std::uint8_t*>(p),
                                                  static_cast<const std::uint8_t*>(p) + n);
                             },
                             [this](const std::string& line) { log_.push_back(line); }};
};

TEST_F(VoiceTransportTest, TheSendGateDecidesFlagByFlag) {
  struct Row {
    int micMute, ignoreMute, dataSend, alwaysSend;
    bool sent;
  };
  // A packet passes when the microphone is not muted or the mute is ignored, and when at least one
  // of dataSend and alwaysSend is set. So 1,0,1,1 is held back by the mute alone, and 1,1,0,0
  // passes the mute but has no send flag. The own level is reported under the same condition.
  const Row rows[] = {{0, 0, 0, 0, false}, {0, 0, 1, 0, true},  {0, 0, 0, 1, true},  {1, 0, 1, 1, false},
                      {1, 1, 1, 0, true},  {1, 1, 0, 1, true},  {1, 1, 0, 0, false}, {0, 1, 1, 1, true}};
  transport_.AddCallback(OnLevel, true);
  // With 40 bytes the packet is above the limit for short ones, so only the flags decide here.
  const Bytes data(40, 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.micMute << row.ignoreMute << row.dataSend << row.alwaysSend);
    sent_.clear();
    g_levels.clear();
    transport_.micMute = row.micMute, transport_.ignoreMute = row.ignoreMute;
    transport_.dataSend = row.dataSend, transport_.alwaysSend = row.alwaysSend;
    transport_.SendPacket(0, data.data(), int(data.size()));
    EXPECT_EQ(sent_.size(), row.sent ? 1u : 0u);
    EXPECT_EQ(g_levels, row.sent ? std::vector<std::string>{"me:7"} : std::vector<std::string>{});
  }
}

TEST_F(VoiceTransportTest, ShortPacketsAreNotSentAndTheHeaderCarriesSequenceLevelAndLength) {
  transport_.dataSend = 1;
  transport_.AddCallback(OnLevel, true);
  transport_.BeginSending();
  clock_.Set(5000);
  // The first two sizes lie on both sides of the lower limit: 25 bytes is still too short, 26 is
  // the shortest packet sent. 2049 is one byte above the largest data size.
  const Bytes short25(25, 2), long26(26, 3), tooLong(2049, 4);
  transport_.SendPacket(0, short25.data(), 25);
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(g_levels.size(), 1u) << "the level callbacks still run";
  EXPECT_EQ(transport_.lastSendTick, 0u) << "only packets above 25 bytes stamp the send time";
  // 0x1FE is 510, and its low 8 bits are 0xFE, or 254. The header field has 16 bits and could hold
  // 510, so the cut has to be made by the sending code.
  engine_.level = 0x1FE;
  transport_.SendPacket(0, long26.data(), 26);
  ASSERT_EQ(sent_.size(), 1u);
  // 8 header bytes and 26 bytes of data.
  EXPECT_EQ(sent_[0].size(), 34u);
  VoicePacketHeader header{};
  std::memcpy(&header, sent_[0].data(), 8);
  EXPECT_EQ(header.sequence, 1u);
  EXPECT_EQ(header.level, 0xFE) << "cut to 8 bits";
  EXPECT_EQ(header.length, 26);
  EXPECT_EQ(transport_.lastSendTick, 5000u);
  transport_.SendPacket(0, tooLong.data(), 2049);
  EXPECT_EQ(sent_.size(), 1u) << "longer than the send buffer: dropped";
  // This packet gets number 2, which shows that neither the short nor the overlong packet used up
  // a number. Otherwise the receiver would count packets as lost that were never sent.
  transport_.SendPacket(0, long26.data(), 26);
  std::memcpy(&header, sent_.back().data(), 8);
  EXPECT_EQ(header.sequence, 2u);
  transport_.BeginSending();
  transport_.SendPacket(0, long26.data(), 26);
  std::memcpy(&header, sent_.back().data(), 8);
  EXPECT_EQ(header.sequence, 1u) << "every start begins at 1";
}

TEST_F(VoiceTransportTest, ReceivedPacketsReachTheEngineOnlyWhenWholeAndWanted) {
  transport_.started = true;
  transport_.AddCallback(OnLevel, false);
  // Added as Kim while the rows send as kim, so each accepted row also depends on the lookup
  // without case. The first user takes slot 0 and the engine's first channel, 10.
  ASSERT_EQ(transport_.table.AddUser("Kim"), 1);
  struct Row {
    const char* name;
    const char* sender;
    Bytes payload;
    bool stopped, spkMute, ignoreMute;
    bool reaches;
  };
  // The header still promises 40 data bytes, but after the cut only 22 follow it. Trusting the
  // length field would read past the end of the payload.
  Bytes beyond = Payload(1, 40);
  beyond.resize(30);
  // The refused rows carry a sequence newer than the last accepted one where they have a header,
  // so a packet counted before its checks would move lastSequence and be noticed. The two speaker
  // rows differ only in ignoreMute, which lifts the mute.
  const Row rows[] = {
      {"good", "kim", Payload(1, 40), false, false, false, true},
      {"unknown sender", "lee", Payload(2, 40), false, false, false, false},
      {"stopped", "kim", Payload(2, 40), true, false, false, false},
      {"speaker muted", "kim", Payload(2, 40), false, true, false, false},
      {"speaker muted, ignored", "kim", Payload(2, 40), false, true, true, true},
      {"under 8 bytes", "kim", Bytes(7, 0), false, false, false, false},
      {"length 25", "kim", Payload(3, 25), false, false, false, false},
      {"length 2,049", "kim", Payload(3, 2049), false, false, false, false},
      {"length beyond the payload", "kim", beyond, false, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine_.received.clear();
    g_levels.clear();
    // Read again for every row because the accepted ones move it forward.
    const std::uint32_t sequenceBefore = transport_.table[0].lastSequence;
    transport_.started = !row.stopped;
    transport_.spkMute = row.spkMute;
    transport_.ignoreMute = row.ignoreMute;
    Receive(row.sender, row.payload);
    EXPECT_EQ(engine_.received.size(), row.reaches ? 1u : 0u);
    if (row.reaches) {
      EXPECT_EQ(engine_.received[0].first, 10);
      // The payload has 48 bytes; the engine gets only the 40 behind the header.
      EXPECT_EQ(engine_.received[0].second.size(), 40u);
      EXPECT_EQ(g_levels.size(), 1u);
    } else {
      EXPECT_EQ(transport_.table[0].lastSequence, sequenceBefore) << "nothing counted";
      EXPECT_TRUE(g_levels.empty());
    }
  }
}

TEST_F(VoiceTransportTest, SevenChannelsWithTheirLogLinesAndCaseBlindIds) {
  for (int i = 0; i < 7; ++i) ASSERT_EQ(transport_.table.AddUser("user" + std::to_string(i)), 1);
  // All seven slots are taken, so the eighth user is refused with 0.
  EXPECT_EQ(transport_.table.AddUser("eighth"), 0);
  ASSERT_EQ(log_.size(), 8u);
  EXPECT_EQ(log_[0], "할당할 채널이 없다 - eighth");
  EXPECT_EQ(log_[4], "할당할 채널 정보 - 채널 : 3, 아이디 : user3");
  // Re-adding slot 3's user with slot 0 free moves him to slot 0 with new counters.
  transport_.table.RemoveUser("USER0");
  // A mark in the old slot: if the entry were moved with its counters, the 9 would turn up in slot
  // 0.
  transport_.table[3].lost = 9;
  ASSERT_EQ(transport_.table.AddUser("user3"), 1);
  EXPECT_EQ(transport_.table.FindUser("User3"), 0);
  EXPECT_EQ(transport_.table[0].lost, 0u);
  // The old slot must be given up, or one user would hold two of the seven and packets could reach
  // either.
  EXPECT_FALSE(transport_.table[3].inUse);
  log_.clear();
  transport_.table.RemoveUser("nobody");
  EXPECT_EQ(log_, std::vector<std::string>{"사용자 할당 취소 실패 - nobody"});
  // Slot 3 is free by now, so this refusal comes from the engine and not from a full table, and it
  // has its own log line.
  engine_.refuseChannels = true;
  log_.clear();
  EXPECT_EQ(transport_.table.AddUser("late"), 0);
  EXPECT_EQ(log_, std::vector<std::string>{"채널을 할당하지 못했다 - late"});
  // Slot 0 and slots 1, 2, 4, 5 and 6 are in use here and slot 3 is free, so RemoveAll has to cope
  // with a mixed table.
  transport_.table.RemoveAll();
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(transport_.table[i].inUse);
}

TEST_F(VoiceTransportTest, LossCountsGapsAndARestartStartsTheCountAgain) {
  transport_.started = true;
  transport_.table.AddUser("kim");
  unsigned received = 0, lost = 0;
  // A user with a slot but no packet yet gives 0, which also avoids a division by zero packets; -1
  // is kept for a user without a slot.
  EXPECT_EQ(transport_.LossPercent("kim", &received, &lost), 0);
  EXPECT_EQ(transport_.LossPercent("lee", &received, &lost), -1);
  for (std::uint32_t s : {1u, 2u, 5u}) Receive("kim", Payload(s, 30));
  EXPECT_EQ(transport_.LossPercent("kim", &received, &lost), 60);
  EXPECT_EQ(received, 5u);
  EXPECT_EQ(lost, 3u);
  // These numbers follow on without a gap up to 100, so the 1 sent next is a clear step back.
  // Subtracting 100 from it in unsigned numbers would give a loss of billions.
  for (std::uint32_t s = 6; s <= 100; ++s) Receive("kim", Payload(s, 30));
  Receive("kim", Payload(1, 30));
  EXPECT_EQ(transport_.LossPercent("kim", &received, &lost), 0);
  EXPECT_EQ(received, 1u);
  EXPECT_EQ(lost, 0u) << "a restart starts the count again instead of wrapping";
}

TEST_F(VoiceTransportTest, VolumeNoticesGoToTheirWindowsOncePerChange) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProc;
  cls.lpszClassName = "VolumeTarget";
  RegisterClassA(&cls);
  HWND mic = CreateWindowEx(0, "VolumeTarget", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  HWND spk = CreateWindowEx(0, "VolumeTarget", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  transport_.micWindow = mic;
  transport_.spkWindow = spk;
  const Bytes data(30, 0);
  // The remembered volumes start at 0 like the engine's, so this first packet sees no change.
  transport_.SendPacket(0, data.data(), 30);  // both 0: nothing announced
  engine_.mic = 120;
  transport_.SendPacket(0, data.data(), 30);
  // The same volume a second time must stay silent, or the window would get a message with every
  // voice packet.
  transport_.SendPacket(0, data.data(), 30);
  engine_.speaker = 200;
  transport_.SendPacket(0, data.data(), 30);
  std::vector<std::string> notices;
  MSG msg;
  // PeekMessage returns posted messages, so the notices have to be posted, not sent. Posting also
  // keeps the engine's thread from waiting for the window. The filter skips other messages the new
  // windows may have received.
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.message == kMicVolumeChanged || msg.message == kSpkVolumeChanged)
      notices.push_back((msg.hwnd == mic ? "mic " : "spk ") + std::to_string(msg.message) + " " +
                        std::to_string(msg.lParam));
  // Each notice carries the new volume in lParam and goes only to the window of the volume that
  // changed.
  EXPECT_EQ(notices, (std::vector<std::string>{"mic 6570 120", "spk 6571 200"}));
  DestroyWindow(mic);
  DestroyWindow(spk);
}

TEST(VoicePacket, TheReaderChecksEveryLength) {
  Bytes p(8 + 26, 0);
  VoicePacketHeader header{1, 2, 26};
  std::memcpy(p.data(), &header, 8);
  VoicePacketHeader read{};
  const std::uint8_t* data = nullptr;
  EXPECT_TRUE(ReadVoicePacket(p.data(), int(p.size()), &read, &data));
  // The reader copies no data: the pointer leads into the caller's packet right behind the header
  // and is valid only as long as that packet.
  EXPECT_EQ(data, p.data() + 8);
  // One byte less leaves 25 bytes of data for a stated length of 26. The next two cases, 7 bytes
  // and a null packet, must be refused before the header is read at all.
  EXPECT_FALSE(ReadVoicePacket(p.data(), int(p.size()) - 1, &read, &data));
  EXPECT_FALSE(ReadVoicePacket(p.data(), 7, &read, &data));
  EXPECT_FALSE(ReadVoicePacket(nullptr, 40, &read, &data));
}

}  // namespace
