// The tuning wizard's object on synthetic devices: sound-card check, sample
// play-out, microphone test and the quality assessment's codes.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "eventually.h"
#include "plat/clock.h"
#include "plat/media_test.h"
#include "plat/voiceengine.h"

namespace {

using namespace plat::media;

class TuningTest : public testing::Test {
 protected:
  void SetUp() override {
    UseAudioDriverForTests("dummy");
    plat::SetClock(&clock_);
    dir_ = std::filesystem::temp_directory_path() / ("tuning_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // One second of a 300 Hz tone as raw 16 kHz samples ("pcm").
    std::ofstream sample(Sample(), std::ios::binary);
    for (int i = 0; i < 16000; ++i) {
      const auto v = std::int16_t(6000 * std::sin(2 * M_PI * 300.0 * i / 16000));
      sample.write(reinterpret_cast<const char*>(&v), 2);
    }
    status_ = -2;
    ASSERT_EQ(tuning_.Init(&TuningTest::OnStatus, this), 0);
  }
  void TearDown() override {
    tuning_.MicrophoneTest(0);
    tuning_.PlayFile(nullptr, "pcm", 0);
    plat::SetClock(nullptr);
    RemoveSyntheticAudioDevices();
    std::filesystem::remove_all(dir_);
  }
  std::string Sample() const { return (dir_ / "UserDemoSpeech.pcm").string(); }
  static int OnStatus(int status, void* context) {
    static_cast<TuningTest*>(context)->status_ = status;
    return 0;
  }
  void Devices(const std::string& inName, const std::string& outName, AudioSignal mic) {
    micSamples_ = 0;
    mic_ = AddSyntheticAudioInput(inName, [this, mic = std::move(mic)](double t) {
      ++micSamples_;
      return mic(t);
    });
    speaker_ = AddSyntheticAudioOutput(outName);
    ASSERT_EQ(tuning_.SetSoundDevices(mic_, speaker_), 0);
  }
  // Advances the clock in 10 ms steps and collects what the speaker played.
  // After each step both devices keep up: the speaker has played all but the
  // block in hand, and the microphone has been read up to now, so each block
  // before the last one read has been through the wizard.
  std::vector<std::int16_t> Run(int ms) {
    std::vector<std::int16_t> played;
    const std::size_t micStart = micSamples_;
    for (int t = 10; t <= ms; t += 10) {
      clock_.Advance(10);
      EXPECT_TRUE(Eventually([&] {
        for (const PlayedAudio& block : TakeSyntheticAudioOutput(speaker_))
          played.insert(played.end(), block.samples.begin(), block.samples.end());
        return played.size() + 160 >= std::size_t(t) * 16 && micSamples_ - micStart >= std::size_t(t) * 16;
      })) << "at " << t << " ms";
    }
    return played;
  }
  static double Peak(const std::vector<std::int16_t>& s) {
    double peak = 0;
    for (std::int16_t v : s) peak = std::max(peak, std::abs(double(v)));
    return peak;
  }

  plat::ManualClock clock_;
  AecTuningWizard& tuning_ = GetAecTuningWizard();
  std::filesystem::path dir_;
  std::atomic<int> status_{-2};
  std::atomic<std::size_t> micSamples_{0};  // samples the microphone has given since Devices()
  int mic_ = -1, speaker_ = -1;
};

TEST_F(TuningTest, SoundCardCheckComparesTheTwoDevices) {
  Devices("USB headset", "USB headset", [](double) { return 0.0; });
  EXPECT_EQ(tuning_.CheckSoundCard(), 0);
  RemoveSyntheticAudioDevices();
  Devices("USB headset", "Built-in speaker", [](double) { return 0.0; });
  EXPECT_EQ(tuning_.CheckSoundCard(), kTuningDevicesDiffer);
  EXPECT_EQ(tuning_.SetSoundDevices(mic_ + 10, speaker_), -1);
}

TEST_F(TuningTest, SamplePlaysUntilStoppedAndOnlyOnce) {
  Devices("Mic", "Speaker", [](double) { return 0.0; });
  EXPECT_EQ(tuning_.PlayFile((dir_ / "missing.pcm").string().c_str(), "pcm", 1), kTuningBadFile);
  ASSERT_EQ(tuning_.PlayFile(Sample().c_str(), "pcm", 1), 0);
  EXPECT_EQ(tuning_.PlayFile(Sample().c_str(), "pcm", 1), kTuningFileAlreadyPlaying);
  EXPECT_NEAR(Peak(Run(200)), 6000, 10);
  ASSERT_EQ(tuning_.PlayFile(Sample().c_str(), "pcm", 0), 0);
  // Stopping closed the devices: whatever is played after it, nothing is.
  TakeSyntheticAudioOutput(speaker_);
  clock_.Advance(100);
  EXPECT_TRUE(TakeSyntheticAudioOutput(speaker_).empty());
}

TEST_F(TuningTest, MicrophoneTestMetersAndLoopsBack) {
  Devices("Mic", "Speaker", [](double t) { return 0.3 * std::sin(2 * M_PI * 250.0 * t); });
  ASSERT_EQ(tuning_.MicrophoneTest(1), 0);
  EXPECT_EQ(Peak(Run(100)), 0) << "mode 1 only meters";
  EXPECT_GE(tuning_.GetLevel(), 7);
  ASSERT_EQ(tuning_.MicrophoneTest(2), 0);
  EXPECT_NEAR(Peak(Run(200)), 0.3 * 32767, 20) << "mode 2 plays the microphone";
  ASSERT_EQ(tuning_.MicrophoneTest(0), 0);
  EXPECT_EQ(tuning_.GetLevel(), 0);
  EXPECT_EQ(tuning_.MicrophoneTest(3), -1);
}

TEST_F(TuningTest, QualityAssessmentReportsNoiseByItsLevel) {
  struct Row {
    const char* name;
    double noiseDbfs;  // RMS of the microphone's steady noise; -200 for silence
    int status;
  };
  const Row rows[] = {
      {"quiet room", -200, 0},
      {"some noise", -40, kTuningNoiseHigh},
      {"loud noise", -30, kTuningNoiseTooHigh},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const double amplitude = row.noiseDbfs < -150 ? 0 : std::pow(10.0, row.noiseDbfs / 20);
    // A square wave of that RMS at 1 kHz stands in for noise.
    Devices("Mic", "Speaker", [=](double t) { return std::fmod(t * 2000, 2.0) < 1.0 ? amplitude : -amplitude; });
    status_ = -2;
    ASSERT_EQ(tuning_.QualityAssessment(Sample().c_str(), "pcm", 400), 0);
    Run(400);
    EXPECT_TRUE(Eventually([&] { return status_ != -2; }));
    EXPECT_EQ(status_, row.status);
    tuning_.PlayFile(nullptr, "pcm", 0);
    RemoveSyntheticAudioDevices();
  }
}

}  // namespace
