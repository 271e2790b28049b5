// The sound devices behind the wave and mixer calls: SDL's devices followed by
// synthetic ones, each with its software mixer state. Owns the numbering (one
// list of inputs, one of outputs) and the ports through which a wave handle
// moves samples.
#pragma once

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/media_test.h"
#include "plat/mmsystem.h"

namespace plat::media {

// The controls of a device's software mixer.
struct MixerLevels {
  std::atomic<DWORD> volume{65535};  // speaker (output) or microphone (input) volume
  std::atomic<bool> mute{false};
  std::atomic<bool> selected{true};  // input only: the microphone is selected on the MUX
  // The factor applied to samples now.
  double Gain() const { return mute || !selected ? 0.0 : double(volume) / 65535.0; }
};

struct AudioDevice {
  std::string name;
  bool input = false;
  int sdlIndex = -1;  // -1 for synthetic devices
  AudioSignal signal;  // synthetic inputs
  MixerLevels levels;
  // Synthetic outputs: what was played, in order.
  std::mutex playedMutex;
  std::vector<PlayedAudio> played;
};

// Device lists, built at the first use (SDL's, then the synthetic ones added since).
std::vector<std::shared_ptr<AudioDevice>> AudioDevices(bool input);
// Device `number` (WAVE_MAPPER = 0) of that direction, or null.
std::shared_ptr<AudioDevice> FindAudioDevice(bool input, UINT number);
// The number of a device in its list, -1 if it is gone.
int AudioDeviceNumber(const AudioDevice* device);

// Moves samples between a wave handle and its device, one block at a time.
class AudioPort {
 public:
  virtual ~AudioPort() = default;
  // Input: fills up to `bytes` bytes, returns how many it has (synthetic
  // inputs always fill the block; SDL gives what it has captured).
  virtual std::size_t Read(std::uint8_t* data, std::size_t bytes) = 0;
  // Output: plays `bytes` bytes stamped with the clock time of the block.
  virtual void Play(const std::uint8_t* data, std::size_t bytes, std::uint64_t timeMs) = 0;
};
// Null when the device cannot take the format.
std::unique_ptr<AudioPort> OpenAudioPort(const std::shared_ptr<AudioDevice>& device, const WAVEFORMATEX& format);

// Scales PCM samples (8-bit unsigned or 16-bit signed) by `gain`, clamping.
void ScaleSamples(std::uint8_t* data, std::size_t bytes, int bitsPerSample, double gain);

// Sets the volume control of a device's mixer (0..65535) and tells every
// mixer handle of that device when it changed.
void SetMixerVolume(AudioDevice& device, DWORD volume);

// The device behind an open wave handle, or null.
std::shared_ptr<AudioDevice> WaveHandleDevice(HANDLE h, bool input);

}  // namespace plat::media
