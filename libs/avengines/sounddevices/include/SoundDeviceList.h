// The wave-in and wave-out devices that can record or play, each with the
// mixer that belongs to it. One instance per use: build it, read it, drop it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plat/mmsystem.h"

// One listed device (108 bytes): the device number, its capability record
// (WAVEINCAPS or WAVEOUTCAPS; the name is szPname), the mixer id and the
// mixer's capability record. The mixer fields stay zero when the device could
// not be opened or has no mixer.
struct SoundDeviceEntry {
  std::uint32_t device = 0;
  std::uint8_t caps[52] = {};
  std::uint32_t mixerId = 0;
  MIXERCAPS mixerCaps = {};

  std::string Name() const;
  std::string MixerName() const;
};
static_assert(sizeof(SoundDeviceEntry) == 108);

// A mono PCM format record.
inline WAVEFORMATEX MonoPcmFormat(DWORD samplesPerSec, WORD bitsPerSample) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = samplesPerSec;
  f.wBitsPerSample = bitsPerSample;
  f.nBlockAlign = WORD(bitsPerSample / 8);
  f.nAvgBytesPerSec = samplesPerSec * f.nBlockAlign;
  return f;
}

struct SoundDeviceInfo {
  int device = 0;
  std::string name;
  UINT mixerId = 0;
  std::string mixerName;
};

class CSoundDeviceList {
 public:
  CSoundDeviceList() { Refresh(); }

  // Lists again the devices that report their capabilities and at least one format.
  void Refresh();
  int GetInputCount() const { return int(inputs_.size()); }
  int GetOutputCount() const { return int(outputs_.size()); }
  // False (and nothing written) when the index is out of range.
  bool GetInputDevice(int index, SoundDeviceInfo* info) const;
  bool GetOutputDevice(int index, SoundDeviceInfo* info) const;
  // The index of the device with exactly that name (case counts), -1 when absent.
  int FindInputDevice(const std::string& name) const;
  int FindOutputDevice(const std::string& name) const;
  // The name of the device with that number, "" when absent.
  std::string GetInputName(int device) const;
  std::string GetOutputName(int device) const;

 private:
  std::vector<SoundDeviceEntry> inputs_;
  std::vector<SoundDeviceEntry> outputs_;
};
