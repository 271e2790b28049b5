// Sound device lists (SDL's, then synthetic ones) and the ports that move
// samples to and from them.
#include "audio_devices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <cstring>

namespace plat::media {

namespace {

// Keeps the numbered lists of sound devices and opens the ports that carry samples. SDL is asked
// for its devices once, at the first lookup, and a device's number is its place in SDL's list with
// the synthetic devices appended. OpenAudioPort then chooses by sdlIndex: a synthetic port
// computes or records samples in memory, an SDL port uses SDL's audio queue. g_mutex guards the
// lists and the mapper's choice, while each device's playedMutex guards what was played to it, so
// playing never waits for a lookup.
std::mutex g_mutex;
bool g_sdlListed = false;
std::vector<std::shared_ptr<AudioDevice>> g_sdl[2];        // [input]
std::vector<std::shared_ptr<AudioDevice>> g_synthetic[2];  // [input]
int g_mapperOutput = -1;                                   // WAVE_MAPPER's wave-out device; -1: device 0

// Call with g_mutex held. The flag is set before SDL starts, so a failed start is not retried and
// devices plugged in later are not seen; the numbers of SDL's devices therefore stay fixed.
void ListSdlDevicesLocked() {
  if (g_sdlListed) return;
  g_sdlListed = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound: only synthetic devices
  for (int input = 0; input < 2; ++input) {
    const int count = SDL_GetNumAudioDevices(input);
    for (int i = 0; i < count; ++i) {
      auto device = std::make_shared<AudioDevice>();
      const char* name = SDL_GetAudioDeviceName(i, input);
      // SDL may return null for a name, and a std::string must not be built from null.
      device->name = name ? name : "";
      device->input = input != 0;
      device->sdlIndex = i;
      g_sdl[input].push_back(device);
    }
  }
}

// Call with g_mutex held. The result is a copy, so callers may go on using it after the lock is
// gone. With two SDL devices and one synthetic device, the synthetic one is number 2.
std::vector<std::shared_ptr<AudioDevice>> ListLocked(bool input) {
  ListSdlDevicesLocked();
  std::vector<std::shared_ptr<AudioDevice>> all = g_sdl[input];
  all.insert(all.end(), g_synthetic[input].begin(), g_synthetic[input].end());
  return all;
}

// ------------------------------------------------------------ synthetic port

class SyntheticPort : public AudioPort {
 public:
  SyntheticPort(std::shared_ptr<AudioDevice> device, const WAVEFORMATEX& format)
      : device_(std::move(device)), format_(format) {}

  // position_ counts frames over all calls, so the signal runs on without a jump between blocks.
  // Only whole frames are filled: 10 bytes at 4 bytes a frame give 2 frames, and 8 is returned.
  std::size_t Read(std::uint8_t* data, std::size_t bytes) override {
    const std::size_t frames = bytes / format_.nBlockAlign;
    for (std::size_t f = 0; f < frames; ++f) {
      const double t = double(position_++) / double(format_.nSamplesPerSec);
      const double v = std::clamp(device_->signal ? device_->signal(t) : 0.0, -1.0, 1.0);
      for (int c = 0; c < format_.nChannels; ++c) {
        std::uint8_t* p = data + f * format_.nBlockAlign + std::size_t(c) * (format_.wBitsPerSample / 8);
        // 8-bit PCM is unsigned around 128, so -1.0 becomes 1 and 1.0 becomes 255; 16-bit PCM is
        // signed around 0.
        if (format_.wBitsPerSample == 8) {
          *p = std::uint8_t(std::lround(128.0 + v * 127.0));
        } else {
          const auto s = std::int16_t(std::lround(v * 32767.0));
          std::memcpy(p, &s, 2);
        }
      }
    }
    return frames * format_.nBlockAlign;
  }

  // Recordings are kept as 16-bit whatever the format: an 8-bit 0 becomes -32768 and 255 becomes
  // 32512. The block is built before the lock is taken, so a reader waits only for the append.
  void Play(const std::uint8_t* data, std::size_t bytes, std::uint64_t timeMs) override {
    PlayedAudio block;
    block.timeMs = timeMs;
    block.rate = int(format_.nSamplesPerSec);
    block.channels = format_.nChannels;
    if (format_.wBitsPerSample == 8) {
      for (std::size_t i = 0; i < bytes; ++i) block.samples.push_back(std::int16_t((int(data[i]) - 128) * 256));
    } else {
      block.samples.resize(bytes / 2);
      std::memcpy(block.samples.data(), data, block.samples.size() * 2);
    }
    std::lock_guard lock(device_->playedMutex);
    device_->played.push_back(std::move(block));
  }

 private:
  std::shared_ptr<AudioDevice> device_;
  WAVEFORMATEX format_;
  std::uint64_t position_ = 0;
};

// ------------------------------------------------------------------ SDL port

class SdlPort : public AudioPort {
 public:
  // Takes ownership of the id. SDL opens devices paused, so nothing is captured or played until
  // this call.
  explicit SdlPort(SDL_AudioDeviceID id, std::size_t bytesPerSecond) : id_(id), bytesPerSecond_(bytesPerSecond) {
    SDL_PauseAudioDevice(id_, 0);
  }
  ~SdlPort() override { SDL_CloseAudioDevice(id_); }

  // Never waits: the result may be less than `bytes`, or 0 when nothing has been captured yet.
  std::size_t Read(std::uint8_t* data, std::size_t bytes) override {
    return SDL_DequeueAudio(id_, data, Uint32(bytes));
  }
  void Play(const std::uint8_t* data, std::size_t bytes, std::uint64_t) override {
    // Keep at most a quarter of a second queued: a stalled device must not
    // make the queue grow without bound.
    if (SDL_GetQueuedAudioSize(id_) > bytesPerSecond_ / 4) return;
    // A block is taken or dropped whole. At 16000 bytes per second it is dropped once more than
    // 4000 bytes are waiting.
    SDL_QueueAudio(id_, data, Uint32(bytes));
  }

 private:
  SDL_AudioDeviceID id_;
  std::size_t bytesPerSecond_;
};

}  // namespace

std::vector<std::shared_ptr<AudioDevice>> AudioDevices(bool input) {
  std::lock_guard lock(g_mutex);
  return ListLocked(input);
}

std::shared_ptr<AudioDevice> FindAudioDevice(bool input, UINT number) {
  std::lock_guard lock(g_mutex);
  auto all = ListLocked(input);
  // The mapper's choice applies to outputs only; inputs use device 0. With an empty list even 0 is
  // out of range and the result is null.
  if (number == WAVE_MAPPER) number = !input && g_mapperOutput >= 0 ? UINT(g_mapperOutput) : 0;
  return number < all.size() ? all[number] : nullptr;
}

// Compares addresses, not names, so two devices with the same name keep separate numbers.
int AudioDeviceNumber(const AudioDevice* device) {
  std::lock_guard lock(g_mutex);
  auto all = ListLocked(device->input);
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].get() == device) return int(i);
  return -1;
}

std::unique_ptr<AudioPort> OpenAudioPort(const std::shared_ptr<AudioDevice>& device, const WAVEFORMATEX& format) {
  if (device->sdlIndex < 0) return std::make_unique<SyntheticPort>(device, format);
  SDL_AudioSpec want{}, have{};
  want.freq = int(format.nSamplesPerSec);
  want.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = Uint8(format.nChannels);
  want.samples = 512;
  // `want` has no callback, which puts SDL in the queue mode SdlPort relies on. Allowing no
  // changes (the last 0) makes SDL convert to the wave format itself, so nAvgBytesPerSec stays
  // true for the queue limit.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(device->name.c_str(), device->input, &want, &have, 0);
  if (id == 0) return nullptr;
  return std::make_unique<SdlPort>(id, format.nAvgBytesPerSec);
}

// 8-bit samples are scaled around their middle: 228 at gain 0.5 is 100 above 128 and becomes 178.
// In 16-bit data an odd last byte is left alone.
void ScaleSamples(std::uint8_t* data, std::size_t bytes, int bitsPerSample, double gain) {
  if (gain == 1.0) return;
  if (bitsPerSample == 8) {
    for (std::size_t i = 0; i < bytes; ++i)
      data[i] = std::uint8_t(std::clamp(std::lround((int(data[i]) - 128) * gain) + 128, 0L, 255L));
    return;
  }
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    std::int16_t s;
    std::memcpy(&s, data + i, 2);
    s = std::int16_t(std::clamp(std::lround(s * gain), -32768L, 32767L));
    std::memcpy(data + i, &s, 2);
  }
}

// ------------------------------------------------------------ test services

AudioSignal SineSignal(double frequencyHz, double amplitude) {
  return [=](double t) { return amplitude * std::sin(2.0 * M_PI * frequencyHz * t); };
}

// SDL reads the variable when its audio starts, so this has an effect only before the first
// listing.
void UseAudioDriverForTests(const char* sdlDriver) {
  std::lock_guard lock(g_mutex);
  if (!g_sdlListed) setenv("SDL_AUDIODRIVER", sdlDriver, 1);
}

int AddSyntheticAudioInput(const std::string& name, AudioSignal signal) {
  std::lock_guard lock(g_mutex);
  // SDL's devices must be listed first, or the number returned would leave them out and later name
  // another device.
  ListSdlDevicesLocked();
  auto device = std::make_shared<AudioDevice>();
  device->name = name;
  device->input = true;
  device->signal = std::move(signal);
  g_synthetic[1].push_back(device);
  return int(g_sdl[1].size() + g_synthetic[1].size() - 1);
}

int AddSyntheticAudioOutput(const std::string& name) {
  std::lock_guard lock(g_mutex);
  ListSdlDevicesLocked();
  auto device = std::make_shared<AudioDevice>();
  device->name = name;
  g_synthetic[0].push_back(device);
  return int(g_sdl[0].size() + g_synthetic[0].size() - 1);
}

// Empties the recording, so the next call returns only what was played since.
std::vector<PlayedAudio> TakeSyntheticAudioOutput(int waveOutDevice) {
  auto device = FindAudioDevice(false, UINT(waveOutDevice));
  if (!device) return {};
  std::lock_guard lock(device->playedMutex);
  return std::exchange(device->played, {});
}

// An open synthetic port shares ownership of its device and keeps working. The mapper is reset
// because its number may have named a removed device.
void RemoveSyntheticAudioDevices() {
  std::lock_guard lock(g_mutex);
  g_synthetic[0].clear();
  g_synthetic[1].clear();
  g_mapperOutput = -1;
}

void SetWaveMapperOutputForTests(int waveOutDevice) {
  std::lock_guard lock(g_mutex);
  g_mapperOutput = waveOutDevice;
}

}  // namespace plat::media
