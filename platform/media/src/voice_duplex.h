// A recording and a play-out device opened together for 16 kHz mono 16-bit
// sound in 10 ms blocks, as the voice engine and its tuning object use them.
// The hooks run on the devices' threads with no lock of this object held;
// a block handed to OnPlayout is played once the hook returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "audio_devices.h"
#include "plat/mmsystem.h"

namespace plat::media {

class WaveDuplex {
 public:
  static constexpr int kRate = 16000;
  static constexpr int kBlockSamples = 160;
  // Blocks queued for each device. Every block queued for play-out stands
  // between a voice's arrival and the ear (10 ms each); the device's thread
  // asks for the next block in the same turn in which it plays one, so two
  // leave a whole block of slack for a late mix.
  static constexpr int kBuffers = 2;

  class Hooks {
   public:
    virtual ~Hooks() = default;
    virtual void OnCapture(const std::int16_t* block) = 0;
    virtual void OnPlayout(std::int16_t* block) = 0;
  };

  explicit WaveDuplex(Hooks* hooks) : hooks_(hooks) {}
  ~WaveDuplex() { Close(); }
  WaveDuplex(const WaveDuplex&) = delete;
  WaveDuplex& operator=(const WaveDuplex&) = delete;

  // Wave device numbers, -1 the default. Closes what was open first.
  bool Open(int recordingDevice, int playoutDevice);
  // Returns once no hook runs any more. Never call it from a hook.
  void Close();
  bool IsOpen() const { return in_ != nullptr; }
  std::shared_ptr<AudioDevice> Input() const { return inDevice_; }
  std::shared_ptr<AudioDevice> Output() const { return outDevice_; }

 private:
  static void OnWave(HANDLE handle, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

  Hooks* hooks_;
  std::atomic<bool> closing_{false};
  HWAVEIN in_ = nullptr;
  HWAVEOUT out_ = nullptr;
  std::shared_ptr<AudioDevice> inDevice_, outDevice_;
  std::int16_t inSamples_[kBuffers][kBlockSamples] = {};
  std::int16_t outSamples_[kBuffers][kBlockSamples] = {};
  WAVEHDR inHeaders_[kBuffers] = {};
  WAVEHDR outHeaders_[kBuffers] = {};
};

}  // namespace plat::media
