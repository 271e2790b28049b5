// The echo-cancelling tuning wizard's object (see plat/voiceengine.h). It
// opens its own pair of devices while a test runs and closes them when none
// does. Its quality assessment is a measurement of our own: the first quarter
// of the time the speaker is quiet and the microphone's level is the
// background noise; for the rest the sample plays and the microphone's level
// against the played level is the echo.
#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "plat/voiceengine.h"
#include "voice_audio.h"
#include "voice_duplex.h"

namespace plat::media {
namespace {

constexpr int kBlockMs = 10;

double Dbfs(double energy, std::uint64_t samples) {
  if (samples == 0 || energy <= 0) return -100.0;
  return 20.0 * std::log10(std::sqrt(energy / double(samples)) / 32768.0);
}

double Energy(const std::int16_t* s, int n) {
  double e = 0;
  for (int i = 0; i < n; ++i) e += double(s[i]) * s[i];
  return e;
}

class Tuning : public AecTuningWizard, private WaveDuplex::Hooks {
 public:
  // Thresholds of the assessment, in dBFS of RMS level.
  static constexpr double kNoiseVeryHigh = -35.0, kNoiseHigh = -45.0;
  // Echo: the microphone's level minus the played level, in dB.
  static constexpr double kEchoVeryLoud = -6.0, kEchoLoud = -15.0;

  int Init(AecTuningStatusCallback callback, void* context) override {
    std::lock_guard lock(mutex_);
    callback_ = callback;
    context_ = context;
    initialised_ = true;
    return 0;
  }

  int SetSoundDevices(int recordingDevice, int playoutDevice) override {
    const UINT in = recordingDevice < 0 ? WAVE_MAPPER : UINT(recordingDevice);
    const UINT out = playoutDevice < 0 ? WAVE_MAPPER : UINT(playoutDevice);
    if (!FindAudioDevice(true, in) || !FindAudioDevice(false, out)) return -1;
    std::lock_guard lock(mutex_);
    recordingDevice_ = recordingDevice, playoutDevice_ = playoutDevice;
    return 0;
  }

  int CheckSoundCard() override {
    int in, out;
    {
      std::lock_guard lock(mutex_);
      in = recordingDevice_, out = playoutDevice_;
    }
    auto input = FindAudioDevice(true, in < 0 ? WAVE_MAPPER : UINT(in));
    auto output = FindAudioDevice(false, out < 0 ? WAVE_MAPPER : UINT(out));
    if (!input || !output) return -1;
    return input->name == output->name ? 0 : kTuningDevicesDiffer;
  }

  int PlayFile(const char* fileName, const char* format, int on) override {
    (void)format;  // "pcm": raw samples; a WAV header is recognised by itself
    if (!on) {
      {
        std::lock_guard lock(mutex_);
        sample_.clear();
        assessing_ = false;
      }
      CloseWhenIdle();
      return 0;
    }
    std::vector<std::int16_t> samples;
    {
      std::lock_guard lock(mutex_);
      if (!sample_.empty()) return kTuningFileAlreadyPlaying;
    }
    if (!fileName || !ReadVoiceFile(fileName, &samples) || samples.empty()) return kTuningBadFile;
    if (!OpenDevices()) return -1;
    std::lock_guard lock(mutex_);
    sample_ = std::move(samples);
    position_ = 0;
    return 0;
  }

  int MicrophoneTest(int mode) override {
    if (mode < 0 || mode > 2) return -1;
    if (mode == 0) {
      {
        std::lock_guard lock(mutex_);
        micMode_ = 0;
        loop_.clear();
        level_ = 0;
      }
      CloseWhenIdle();
      return 0;
    }
    if (!OpenDevices()) return -1;
    std::lock_guard lock(mutex_);
    micMode_ = mode;
    return 0;
  }

  int GetLevel() override {
    std::lock_guard lock(mutex_);
    return level_;
  }

  int QualityAssessment(const char* fileName, const char* format, int durationMs) override {
    if (!IsInitialised()) {
      Report(kTuningWrongOrder);
      return -1;
    }
    if (durationMs < 4 * kBlockMs) return -1;
    std::vector<std::int16_t> samples;
    if (!fileName || !ReadVoiceFile(fileName, &samples) || samples.empty()) return -1;
    (void)format;
    if (!OpenDevices()) return -1;
    std::lock_guard lock(mutex_);
    pendingSample_ = std::move(samples);
    sample_.clear();
    assessing_ = true;
    blocksLeft_ = durationMs / kBlockMs;
    quietBlocks_ = blocksLeft_ / 4;
    noise_ = Energies{};
    echo_ = Energies{};
    played_ = Energies{};
    return 0;
  }

 private:
  struct Energies {
    double energy = 0;
    std::uint64_t samples = 0;
    void Add(double e, int n) { energy += e, samples += std::uint64_t(n); }
    double Db() const { return Dbfs(energy, samples); }
  };

  bool OpenDevices() {
    std::lock_guard devices(devicesMutex_);
    if (duplex_.IsOpen()) return true;
    int in, out;
    {
      std::lock_guard lock(mutex_);
      in = recordingDevice_, out = playoutDevice_;
    }
    return duplex_.Open(in, out);
  }

  void CloseWhenIdle() {
    std::lock_guard devices(devicesMutex_);
    {
      std::lock_guard lock(mutex_);
      if (!sample_.empty() || micMode_ != 0 || assessing_) return;
    }
    duplex_.Close();
    // A block captured before the stop may have metered the level since;
    // with the devices closed no other block comes.
    std::lock_guard lock(mutex_);
    level_ = 0;
  }

  bool IsInitialised() {
    std::lock_guard lock(mutex_);
    return initialised_;
  }

  // Calls the status callback without any lock held: it may show a box or
  // call back into this object.
  void Report(int status) {
    AecTuningStatusCallback callback;
    void* context;
    {
      std::lock_guard lock(mutex_);
      callback = callback_, context = context_;
    }
    if (callback) callback(status, context);
  }

  int Assess() const {
    const double noise = noise_.Db();
    // Without anything played yet (the speaker's thread lags) no echo can be told.
    const double echo = played_.samples ? echo_.Db() - played_.Db() : -100.0;
    const bool noisy = noise > kNoiseVeryHigh;
    const bool loud = echo > kEchoVeryLoud;
    if (loud && noisy) return kTuningSpeakerLoudAndNoisy;
    if (loud) return kTuningSpeakerTooLoud;
    if (noisy) return kTuningNoiseTooHigh;
    if (echo > kEchoLoud) return kTuningSpeakerHigh;
    if (noise > kNoiseHigh) return kTuningNoiseHigh;
    return 0;
  }

  void OnCapture(const std::int16_t* block) override {
    std::optional<int> finished;
    {
      std::lock_guard lock(mutex_);
      finished = Measure(block);
    }
    if (finished) Report(*finished);
  }

  // One block of the microphone: level, loop-back, assessment. Returns the
  // assessment's status when it has just ended. mutex_ held.
  std::optional<int> Measure(const std::int16_t* block) {
    level_ = SpeechLevel(block, WaveDuplex::kBlockSamples);
    if (micMode_ == 2) {
      loop_.insert(loop_.end(), block, block + WaveDuplex::kBlockSamples);
      while (loop_.size() > std::size_t(WaveDuplex::kRate)) loop_.pop_front();  // at most a second behind
    }
    if (!assessing_) return std::nullopt;
    const double e = Energy(block, WaveDuplex::kBlockSamples);
    if (quietBlocks_ > 0) {
      noise_.Add(e, WaveDuplex::kBlockSamples);
      if (--quietBlocks_ == 0) sample_ = pendingSample_, position_ = 0;  // now the sample plays
    } else {
      echo_.Add(e, WaveDuplex::kBlockSamples);
    }
    if (--blocksLeft_ > 0) return std::nullopt;
    assessing_ = false;
    sample_.clear();
    return Assess();
  }

  void OnPlayout(std::int16_t* block) override {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < WaveDuplex::kBlockSamples; ++i) {
      std::int32_t v = 0;
      if (!sample_.empty()) {
        v += sample_[position_++];
        if (position_ >= sample_.size()) position_ = 0;  // the sample repeats while a test runs
      }
      if (!loop_.empty()) {
        v += loop_.front();
        loop_.pop_front();
      }
      block[i] = std::int16_t(std::clamp(v, -32768, 32767));
    }
    if (assessing_ && quietBlocks_ == 0) played_.Add(Energy(block, WaveDuplex::kBlockSamples), WaveDuplex::kBlockSamples);
  }

  std::mutex devicesMutex_;
  std::mutex mutex_;
  AecTuningStatusCallback callback_ = nullptr;
  void* context_ = nullptr;
  bool initialised_ = false;
  int recordingDevice_ = -1, playoutDevice_ = -1;
  std::vector<std::int16_t> sample_, pendingSample_;
  std::size_t position_ = 0;
  int micMode_ = 0;
  std::deque<std::int16_t> loop_;
  int level_ = 0;
  bool assessing_ = false;
  int blocksLeft_ = 0, quietBlocks_ = 0;
  Energies noise_, echo_, played_;
  WaveDuplex duplex_{this};
};

}  // namespace
}  // namespace plat::media

AecTuningWizard& GetAecTuningWizard() {
  static plat::media::Tuning tuning;
  return tuning;
}
