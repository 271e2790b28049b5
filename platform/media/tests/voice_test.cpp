// The voice engine: packets and the playout buffer as plain logic, then the
// engine end to end on synthetic sound devices paced by a manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "eventually.h"
#include "plat/clock.h"
#include "plat/media_test.h"
#include "plat/mmsystem.h"
#include "plat/voiceengine.h"
#include "voice_audio.h"
#include "voice_packet.h"

namespace {

using namespace plat::media;

VoicePacket Packet(std::uint16_t sequence, std::uint32_t timestamp = 0, std::uint8_t firstByte = 0) {
  VoicePacket p;
  p.sequence = sequence;
  p.timestamp = timestamp ? timestamp : std::uint32_t(sequence) * kVoiceSamplesPerPacket;
  p.payload = {firstByte, 1, 2, 3};
  return p;
}

// ------------------------------------------------------------ wire format

TEST(VoicePacketFormat, WrittenPacketsReadBackAndDamagedOnesAreRefused) {
  VoicePacket packet = Packet(7, 4480, 9);
  packet.level = 5;
  std::uint8_t bytes[VoicePacketLayout::kMaxPacketBytes + 16];
  const std::size_t length = WriteVoicePacket(packet, bytes, sizeof(bytes));
  ASSERT_EQ(length, 16u);
  VoicePacket read;
  ASSERT_TRUE(ParseVoicePacket(bytes, length, &read));
  EXPECT_EQ(read.sequence, 7);
  EXPECT_EQ(read.timestamp, 4480u);
  EXPECT_EQ(read.level, 5);
  EXPECT_EQ(read.payload, packet.payload);

  auto changed = [&](auto change) {
    std::vector<std::uint8_t> v(bytes, bytes + length);
    change(v);
    return v;
  };
  struct Row {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const Row rows[] = {
      {"empty", {}},
      {"header only, short", std::vector<std::uint8_t>(bytes, bytes + 11)},
      {"cut payload", std::vector<std::uint8_t>(bytes, bytes + length - 1)},
      {"extra byte", changed([](auto& v) { v.push_back(0); })},
      {"other version", changed([](auto& v) { v[0] = 2; })},
      {"unknown flags", changed([](auto& v) { v[1] = 0x80; })},
      {"level above 9", changed([](auto& v) { v[10] = 10; })},
      {"length says more", changed([](auto& v) { v[8] = 200; })},
      {"no payload", changed([](auto& v) { v.resize(12), v[8] = 0, v[9] = 0; })},
      {"over the limit", [] {
         std::vector<std::uint8_t> v(VoicePacketLayout::kMaxPacketBytes + 1, 0);
         v[0] = 1;
         const std::size_t payload = v.size() - 12;
         v[8] = std::uint8_t(payload), v[9] = std::uint8_t(payload >> 8);
         return v;
       }()},
  };
  for (const Row& row : rows) EXPECT_FALSE(ParseVoicePacket(row.bytes.data(), row.bytes.size(), &read)) << row.name;
  // Nothing above the limit is made either.
  VoicePacket huge = packet;
  huge.payload.assign(VoicePacketLayout::kMaxPacketBytes, 0);
  EXPECT_EQ(WriteVoicePacket(huge, bytes, sizeof(bytes)), 0u);
}

// ------------------------------------------------------------ playout buffer

struct Step {
  enum Kind { kAdd, kTake } kind;
  std::uint16_t sequence = 0;
  std::uint32_t timestamp = 0;  // 0: the sequence's own time
  // Add: the outcome; Take: the outcome and, for a packet, its sequence.
  PlayoutBuffer::Added added = PlayoutBuffer::Added::kQueued;
  PlayoutBuffer::Next next = PlayoutBuffer::Next::kNothing;
};
Step Add(std::uint16_t seq, PlayoutBuffer::Added added = PlayoutBuffer::Added::kQueued, std::uint32_t ts = 0) {
  return {Step::kAdd, seq, ts, added, {}};
}
Step Take(PlayoutBuffer::Next next, std::uint16_t seq = 0) { return {Step::kTake, seq, 0, {}, next}; }

TEST(PlayoutBuffer, LostLateDuplicateAndJumpingPackets) {
  using A = PlayoutBuffer::Added;
  using N = PlayoutBuffer::Next;
  struct Row {
    const char* name;
    std::vector<Step> steps;
  };
  const Row rows[] = {
      {"in order", {Add(1), Add(2), Take(N::kPacket, 1), Take(N::kPacket, 2), Take(N::kNothing)}},
      {"reordered", {Add(1), Add(3), Add(2), Take(N::kPacket, 1), Take(N::kPacket, 2), Take(N::kPacket, 3)}},
      {"lost one is concealed", {Add(1), Add(3), Take(N::kPacket, 1), Take(N::kConceal), Take(N::kPacket, 3)}},
      {"late after its turn", {Add(1), Add(3), Take(N::kPacket, 1), Take(N::kConceal), Add(2, A::kLate),
                               Take(N::kPacket, 3)}},
      {"duplicate", {Add(1), Add(2), Add(2, A::kDuplicate), Take(N::kPacket, 1), Add(1, A::kLate),
                     Take(N::kPacket, 2), Take(N::kNothing)}},
      {"sequence jump restarts", {Add(1), Add(2), Add(500, A::kRestarted), Take(N::kPacket, 500), Take(N::kNothing)}},
      {"sender restarted at 1", {Add(400), Add(401), Add(1, A::kRestarted), Add(2), Take(N::kPacket, 1),
                                 Take(N::kPacket, 2)}},
      {"time jump restarts", {Add(1), Add(2, A::kRestarted, 2 * 320 + 40000), Take(N::kPacket, 2), Take(N::kNothing)}},
      {"wraps at 16 bits", {Add(65535), Add(0, A::kQueued, 65536 * 320), Take(N::kPacket, 65535),
                            Take(N::kPacket, 0)}},
      {"quiet sender plays nothing", {Take(N::kNothing), Add(5), Take(N::kPacket, 5), Take(N::kNothing),
                                      Take(N::kNothing), Add(6), Take(N::kPacket, 6)}},
      // A sender sends nothing while quiet: the frames of its pause are not
      // concealed once its speech comes back, nor one lost while nothing played.
      {"speech after an unsent pause plays at once", {Add(5), Take(N::kPacket, 5), Take(N::kNothing),
                                                      Take(N::kNothing), Add(16), Add(17), Take(N::kPacket, 16),
                                                      Take(N::kPacket, 17)}},
      {"a frame lost while nothing played is skipped", {Add(1), Take(N::kPacket, 1), Take(N::kNothing), Add(3),
                                                        Take(N::kPacket, 3), Add(2, A::kLate), Take(N::kNothing)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PlayoutBuffer buffer;
    for (std::size_t i = 0; i < row.steps.size(); ++i) {
      const Step& step = row.steps[i];
      if (step.kind == Step::kAdd) {
        EXPECT_EQ(buffer.Add(Packet(step.sequence, step.timestamp)), step.added) << "step " << i;
        continue;
      }
      VoicePacket out;
      ASSERT_EQ(buffer.Take(&out), step.next) << "step " << i;
      if (step.next == N::kPacket) {
        EXPECT_EQ(out.sequence, step.sequence) << "step " << i;
      }
    }
  }
}

TEST(PlayoutBuffer, AFloodStaysBoundedAndPlaysTheNewest) {
  PlayoutBuffer buffer;
  for (std::uint16_t s = 1; s <= 40; ++s) buffer.Add(Packet(s));
  EXPECT_EQ(buffer.Size(), PlayoutBuffer::kCapacity);
  VoicePacket out;
  ASSERT_EQ(buffer.Take(&out), PlayoutBuffer::Next::kPacket);
  EXPECT_EQ(out.sequence, 40 - PlayoutBuffer::kCapacity + 1);
}

TEST(SpeechLevel, FiveDecibelStepsFromMinusFiftyToNine) {
  struct Row {
    double dbfs;  // RMS of a square wave; -200 for silence
    int level;
  };
  const Row rows[] = {{-200, 0}, {-60, 0}, {-50.5, 0}, {-49.5, 1}, {-44.5, 2}, {-19.5, 7}, {-9.5, 9}, {0, 9}};
  for (const Row& row : rows) {
    const double amplitude = row.dbfs < -150 ? 0 : 32767 * std::pow(10.0, row.dbfs / 20);
    std::vector<std::int16_t> block(160);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = std::int16_t(i % 2 ? amplitude : -amplitude);
    EXPECT_EQ(SpeechLevel(block.data(), block.size()), row.level) << row.dbfs << " dBFS";
  }
}

// ------------------------------------------------------------ the engine

// A voiced test signal: 200 Hz with four overtones, its loudness rising and
// falling three times a second.
double Voice(double t) {
  double v = 0;
  for (int k = 1; k <= 5; ++k) v += std::sin(2 * M_PI * 200.0 * k * t) / k;
  return 0.2 * v * (0.7 + 0.3 * std::sin(2 * M_PI * 3.0 * t));
}

// The fundamental frequency of a stretch of 16 kHz samples (autocorrelation
// over 80..400 Hz); 0 for silence.
double PitchHz(const std::vector<std::int16_t>& s) {
  double best = 0;
  int bestLag = 0;
  double energy = 0;
  for (std::int16_t v : s) energy += double(v) * v;
  if (energy < 1e6) return 0;
  for (int lag = 40; lag <= 200; ++lag) {
    double sum = 0;
    for (std::size_t i = 0; i + lag < s.size(); ++i) sum += double(s[i]) * s[i + lag];
    if (sum > best) best = sum, bestLag = lag;
  }
  return bestLag ? 16000.0 / bestLag : 0;
}

// Collects every packet a channel sends; can hand them on to the engine.
struct PacketSink : VoiceTransportBase {
  std::mutex mutex;
  std::vector<std::vector<std::uint8_t>> packets;
  int loopbackChannel = -1;
  int forwardAbove = 0;  // hands on only packets longer than this
  int SendPacket(int channel, const void* data, int length) override {
    const auto* p = static_cast<const std::uint8_t*>(data);
    {
      std::lock_guard lock(mutex);
      packets.emplace_back(p, p + length);
    }
    if (loopbackChannel >= 0 && length > forwardAbove)
      GetVoiceEngineLib().ReceivedPacket(loopbackChannel, data, length);
    (void)channel;
    return length;
  }
  std::size_t Count() {
    std::lock_guard lock(mutex);
    return packets.size();
  }
  std::vector<std::vector<std::uint8_t>> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(packets, {});
  }
};

class VoiceEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    UseAudioDriverForTests("dummy");
    plat::SetClock(&clock_);
  }
  void TearDown() override {
    engine_.Terminate();
    plat::SetClock(nullptr);
    RemoveSyntheticAudioDevices();
  }
  // Opens the engine on a synthetic microphone playing `signal` and a synthetic speaker.
  void Start(AudioSignal signal, bool echoCancelling = true) {
    mic_ = AddSyntheticAudioInput("Test microphone", std::move(signal));
    speaker_ = AddSyntheticAudioOutput("Test speaker");
    ASSERT_EQ(engine_.Init(), 0);
    ASSERT_EQ(engine_.SetSoundDevices(mic_, speaker_), 0);
    ASSERT_EQ(engine_.SetEcStatus(echoCancelling), 0);
    ASSERT_EQ(engine_.SetNsStatus(1), 0);
    ASSERT_EQ(engine_.SetNsMode(1), 0);
  }
  int SendingChannel(VoiceTransportBase* transport) {
    const int channel = engine_.CreateChannel();
    VoiceCodecInfo codec{};
    EXPECT_EQ(engine_.GetCodec(6, &codec), 0);
    EXPECT_STREQ(codec.name, "opus");
    EXPECT_EQ(engine_.SetSendCodec(channel, codec), 0);
    EXPECT_EQ(engine_.SetSendTransport(channel, transport), 0);
    EXPECT_EQ(engine_.StartSend(channel), 0);
    return channel;
  }
  // Runs `ms` of clock time in 10 ms steps, letting the devices keep up with
  // each (and the sink receive each packet), and returns what the speaker
  // played meanwhile.
  std::vector<std::int16_t> Run(int ms, PacketSink* sink = nullptr) {
    std::vector<std::int16_t> played;
    std::size_t packets = sink ? sink->Count() : 0;
    for (int t = 10; t <= ms; t += 10) {
      clock_.Advance(10);
      if (t % 20) continue;
      ++packets;
      EXPECT_TRUE(Eventually([&] {
        for (const PlayedAudio& block : TakeSyntheticAudioOutput(speaker_))
          played.insert(played.end(), block.samples.begin(), block.samples.end());
        return played.size() + 160 >= std::size_t(t) * 16 && (!sink || sink->Count() + 1 >= packets);
      })) << "at " << t << " ms";
    }
    return played;
  }
  static std::vector<std::int16_t> Tail(const std::vector<std::int16_t>& s, std::size_t n) {
    return std::vector<std::int16_t>(s.end() - std::min(n, s.size()), s.end());
  }

  plat::ManualClock clock_;
  VoiceEngineLib& engine_ = GetVoiceEngineLib();
  int mic_ = -1, speaker_ = -1;
  // Outlives the engine's channels: the wave-in thread may still be sending
  // the last packet when a test's body ends, and TearDown's Terminate waits
  // for that call.
  PacketSink sink_;
};

TEST_F(VoiceEngineTest, LoopbackChannelCarriesTheVoiceAtItsPitch) {
  // As the device check runs it: no echo cancelling, which would take the
  // played-back copy of this perfectly periodic voice for an echo of it.
  Start(Voice, false);
  const int channel = SendingChannel(&sink_);
  sink_.loopbackChannel = channel;
  ASSERT_EQ(engine_.StartPlayout(channel), 0);
  const auto played = Run(1500, &sink_);
  EXPECT_NEAR(PitchHz(Tail(played, 8000)), 200.0, 10.0);
  const auto packets = sink_.Take();
  ASSERT_GT(packets.size(), 60u);  // 20 ms each
  for (std::size_t i = 5; i < packets.size(); ++i) EXPECT_GT(packets[i].size(), 25u) << "voiced packet " << i;
}

TEST_F(VoiceEngineTest, SpeechAfterAPauseIsHeardAsSoonAsTheFirstWords) {
  // Five 100 ms bursts with pauses between them; the transport sends no
  // silence (as the conference's does), so each pause leaves a gap in the
  // packets' sequence. Each burst is heard as soon after it is spoken as the
  // first one: the pause is neither concealed nor waited for.
  const auto burstStart = [](int k) { return 0.3 + 0.36 * k; };  // each at the start of a 20 ms frame
  Start(
      [&](double t) {
        for (int k = 0; k < 5; ++k)
          if (t >= burstStart(k) && t < burstStart(k) + 0.1) return Voice(t - burstStart(k));
        return 0.0;
      },
      false);
  const int channel = SendingChannel(&sink_);
  sink_.loopbackChannel = channel;
  sink_.forwardAbove = 25;
  ASSERT_EQ(engine_.StartPlayout(channel), 0);
  const auto played = Run(2200, &sink_);
  // Played sample i sounds 10 ms + i / 16 ms after the devices opened; the microphone's sample p, p / 16 ms after.
  std::vector<double> delays;
  std::size_t lastLoud = 0;
  for (std::size_t i = 0; i < played.size(); ++i) {
    if (std::abs(played[i]) < 2000) continue;
    if (delays.empty() || i - lastLoud > 1600) delays.push_back(10 + i / 16.0 - 1000 * burstStart(int(delays.size())));
    lastLoud = i;
  }
  // About 70 ms: the frame, the coder's look-ahead, the play-out queue (the
  // two device threads may run a block or two apart here); a concealed pause
  // would add its 260 ms.
  ASSERT_EQ(delays.size(), 5u);
  for (std::size_t k = 0; k < delays.size(); ++k) EXPECT_LE(delays[k], 150) << "burst " << k;
}

TEST_F(VoiceEngineTest, TwoUserChannelsPlayAnotherSendersVoice) {
  Start(Voice);
  const int local = SendingChannel(&sink_);
  Run(600, &sink_);
  // Voice is heard (noise suppression lowers a steady tone somewhat).
  EXPECT_GE(engine_.GetSpeechInputLevel(), 2);
  ASSERT_EQ(engine_.StopSend(local), 0);
  const auto packets = sink_.Take();
  ASSERT_GT(packets.size(), 20u);
  Run(100);
  EXPECT_TRUE(sink_.Take().empty()) << "no transport call after its channel stopped sending";

  const int first = engine_.CreateChannel(), second = engine_.CreateChannel();
  ASSERT_EQ(engine_.StartPlayout(first), 0);
  ASSERT_EQ(engine_.StartPlayout(second), 0);
  std::vector<std::int16_t> played;
  for (const auto& packet : packets) {
    ASSERT_EQ(engine_.ReceivedPacket(first, packet.data(), int(packet.size())), 0);
    ASSERT_EQ(engine_.ReceivedPacket(second, packet.data(), int(packet.size())), 0);
    const auto block = Run(20);
    played.insert(played.end(), block.begin(), block.end());
  }
  EXPECT_NEAR(PitchHz(Tail(played, 4800)), 200.0, 10.0);
  // A damaged packet is refused and changes nothing.
  std::vector<std::uint8_t> damaged = packets.back();
  damaged[8] ^= 0x40;
  EXPECT_EQ(engine_.ReceivedPacket(first, damaged.data(), int(damaged.size())), -1);
  EXPECT_EQ(engine_.LastError(), kVoiceBadArgument);
  EXPECT_EQ(engine_.ReceivedPacket(first, damaged.data(), 5000), -1);
  ASSERT_EQ(engine_.DeleteChannel(second), 0);
  EXPECT_EQ(engine_.ReceivedPacket(second, packets.back().data(), int(packets.back().size())), -1);
  EXPECT_EQ(engine_.LastError(), kVoiceBadChannel);
}

TEST_F(VoiceEngineTest, SilenceGivesLevelZeroAndShortPackets) {
  Start([](double) { return 0.0; });
  SendingChannel(&sink_);
  Run(1000, &sink_);
  EXPECT_EQ(engine_.GetSpeechInputLevel(), 0);
  const auto packets = sink_.Take();
  ASSERT_GT(packets.size(), 30u);
  for (std::size_t i = 10; i < packets.size(); ++i) EXPECT_LE(packets[i].size(), 25u) << "silent packet " << i;
}

TEST_F(VoiceEngineTest, FailedDeviceChoiceCanBeRetriedAfterInit) {
  mic_ = AddSyntheticAudioInput("Test microphone", Voice);
  speaker_ = AddSyntheticAudioOutput("Test speaker");
  EXPECT_EQ(engine_.SetSoundDevices(mic_, speaker_), -1) << "not initialised";
  EXPECT_EQ(engine_.LastError(), kVoiceNotInitialised);
  ASSERT_EQ(engine_.Init(), 0);
  EXPECT_EQ(engine_.SetSoundDevices(mic_ + 5, speaker_), -1);
  EXPECT_EQ(engine_.LastError(), kVoiceNoDevice);
  ASSERT_EQ(engine_.Init(), 0);
  EXPECT_EQ(engine_.SetSoundDevices(mic_, speaker_), 0);
  VoiceCodecInfo codec{};
  EXPECT_EQ(engine_.GetCodec(7, &codec), -1);
  ASSERT_EQ(engine_.GetCodec(0, &codec), 0);
  const int channel = engine_.CreateChannel();
  EXPECT_EQ(engine_.SetSendCodec(channel, codec), -1) << "only Opus is sent";
  EXPECT_EQ(engine_.StartSend(channel), -1) << "no send codec";
}

TEST_F(VoiceEngineTest, VolumesAreTheDevicesMixerControls) {
  Start(Voice);
  ASSERT_EQ(engine_.SetMicVolume(128), 0);
  ASSERT_EQ(engine_.SetSpeakerVolume(255), 0);
  EXPECT_EQ(engine_.GetMicVolume(), 128);
  EXPECT_EQ(engine_.GetSpeakerVolume(), 255);
  EXPECT_EQ(engine_.SetMicVolume(256), -1);
  // The same control seen through the mixer.
  UINT mixer = 0;
  ASSERT_EQ(mixerGetID(reinterpret_cast<HMIXEROBJ>(UINT_PTR(mic_)), &mixer, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
  MIXERCONTROLDETAILS_UNSIGNED value{};
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof(details);
  details.dwControlID = 1;  // the microphone line's volume
  details.cChannels = 1;
  details.cbDetails = sizeof(value);
  details.paDetails = &value;
  ASSERT_EQ(mixerGetControlDetails(reinterpret_cast<HMIXEROBJ>(UINT_PTR(mixer)), &details, MIXER_OBJECTF_MIXER),
            MMSYSERR_NOERROR);
  EXPECT_EQ(value.dwValue, 128u * 257);
}

TEST_F(VoiceEngineTest, PlayedFileIsMixedIntoThePlayOutAndRecordingWritesAWav) {
  Start([](double) { return 0.0; });
  const auto dir = std::filesystem::temp_directory_path() / ("voice_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::int16_t> tone(16000);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = std::int16_t(8000 * std::sin(2 * M_PI * 400.0 * i / 16000));
  ASSERT_TRUE(WriteVoiceWav((dir / "tone.wav").string(), tone));
  const int channel = engine_.CreateChannel();
  ASSERT_EQ(engine_.StartRecording((dir / "mix.pcm").string().c_str(), 0), 0);
  ASSERT_EQ(engine_.PlayFileLocally(channel, (dir / "tone.wav").string().c_str(), 0, 1, 0, 1.0f), 0);
  EXPECT_EQ(engine_.PlayFileLocally(channel, (dir / "missing.wav").string().c_str(), 0, 1, 0, 1.0f), -1);
  EXPECT_EQ(engine_.LastError(), kVoiceFileError);
  const auto played = Run(500);
  EXPECT_NEAR(PitchHz(Tail(played, 3200)), 400.0, 10.0);
  ASSERT_EQ(engine_.StopRecording(), 0);
  ASSERT_EQ(engine_.WriteFile((dir / "mix.pcm").string().c_str(), (dir / "mix.wav").string().c_str()), 0);
  std::vector<std::int16_t> recorded;
  ASSERT_TRUE(ReadVoiceFile((dir / "mix.wav").string(), &recorded));
  EXPECT_GE(recorded.size(), 16u * 400);
  EXPECT_NEAR(PitchHz(Tail(recorded, 3200)), 400.0, 10.0);
  std::filesystem::remove_all(dir);
}

}  // namespace
