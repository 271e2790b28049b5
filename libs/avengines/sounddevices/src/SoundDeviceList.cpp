/*
 * Takes a snapshot of the sound devices and answers lookups from it. Refresh first collects the
 * capability records of the usable inputs and outputs, then opens each listed device briefly to
 * find its mixer. The getters and finders read only the two stored lists, so a device added later
 * stays unseen until Refresh runs again. Inputs and outputs share the lookup helpers but keep
 * separate lists and separate numbering.
 */
#include "SoundDeviceList.h"

#include <cstring>

namespace {

// The format every device is opened in to find its mixer.
WAVEFORMATEX ProbeFormat() { return MonoPcmFormat(8000, 16); }

// strnlen stops at the field's end, so a name that fills the field without a terminating zero is
// still read within bounds.
std::string FieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// The mixer is asked for through an open wave handle, so a device that refuses the probe format
// keeps zero mixer fields but stays listed.
void FindInputMixer(SoundDeviceEntry* entry) {
  const WAVEFORMATEX format = ProbeFormat();
  HWAVEIN wave = nullptr;
  if (waveInOpen(&wave, entry->device, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return;
  UINT mixer = 0;
  if (mixerGetID(reinterpret_cast<HMIXEROBJ>(wave), &mixer, MIXER_OBJECTF_HWAVEIN) == MMSYSERR_NOERROR &&
      mixerGetDevCaps(mixer, &entry->mixerCaps, sizeof(entry->mixerCaps)) == MMSYSERR_NOERROR) {
    entry->mixerId = mixer;
  } else {
    // Clears whatever a failed query may have left, so id and record are either both filled or
    // both zero.
    entry->mixerCaps = {};
  }
  waveInClose(wave);
}

void FindOutputMixer(SoundDeviceEntry* entry) {
  const WAVEFORMATEX format = ProbeFormat();
  HWAVEOUT wave = nullptr;
  if (waveOutOpen(&wave, entry->device, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return;
  UINT mixer = 0;
  if (mixerGetID(reinterpret_cast<HMIXEROBJ>(wave), &mixer, MIXER_OBJECTF_HWAVEOUT) == MMSYSERR_NOERROR &&
      mixerGetDevCaps(mixer, &entry->mixerCaps, sizeof(entry->mixerCaps)) == MMSYSERR_NOERROR) {
    entry->mixerId = mixer;
  } else {
    entry->mixerCaps = {};
  }
  waveOutClose(wave);
}

// Checks the range before the first write, which leaves *info untouched on failure.
bool Fill(const std::vector<SoundDeviceEntry>& list, int index, SoundDeviceInfo* info) {
  if (index < 0 || index >= int(list.size())) return false;
  const SoundDeviceEntry& e = list[std::size_t(index)];
  info->device = int(e.device);
  info->name = e.Name();
  info->mixerId = e.mixerId;
  info->mixerName = e.MixerName();
  return true;
}

// With duplicate names the lowest index wins.
int Find(const std::vector<SoundDeviceEntry>& list, const std::string& name) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].Name() == name) return int(i);
  return -1;
}

// Matches the system's device number, not the list index.
std::string NameOf(const std::vector<SoundDeviceEntry>& list, int device) {
  for (const SoundDeviceEntry& e : list)
    if (int(e.device) == device) return e.Name();
  return {};
}

}  // namespace

std::string SoundDeviceEntry::Name() const {
  // szPname sits at the same offset in both capability records.
  const auto* in = reinterpret_cast<const WAVEINCAPS*>(caps);
  return FieldText(in->szPname, sizeof(in->szPname));
}

std::string SoundDeviceEntry::MixerName() const { return FieldText(mixerCaps.szPname, sizeof(mixerCaps.szPname)); }

void CSoundDeviceList::Refresh() {
  inputs_.clear();
  outputs_.clear();
  const UINT inCount = waveInGetNumDevs();
  // Skipped devices make index and number differ: if device 1 of 0, 1, 2 reports no formats, index
  // 1 holds device 2.
  for (UINT d = 0; d < inCount; ++d) {
    WAVEINCAPS caps{};
    if (waveInGetDevCaps(d, &caps, sizeof(caps)) != MMSYSERR_NOERROR || caps.dwFormats == 0) continue;
    SoundDeviceEntry e;
    e.device = d;
    std::memcpy(e.caps, &caps, sizeof(caps));
    inputs_.push_back(e);
  }
  const UINT outCount = waveOutGetNumDevs();
  for (UINT d = 0; d < outCount; ++d) {
    WAVEOUTCAPS caps{};
    if (waveOutGetDevCaps(d, &caps, sizeof(caps)) != MMSYSERR_NOERROR || caps.dwFormats == 0) continue;
    SoundDeviceEntry e;
    e.device = d;
    std::memcpy(e.caps, &caps, sizeof(caps));
    outputs_.push_back(e);
  }
  for (SoundDeviceEntry& e : inputs_) FindInputMixer(&e);
  for (SoundDeviceEntry& e : outputs_) FindOutputMixer(&e);
}

bool CSoundDeviceList::GetInputDevice(int index, SoundDeviceInfo* info) const { return Fill(inputs_, index, info); }
bool CSoundDeviceList::GetOutputDevice(int index, SoundDeviceInfo* info) const { return Fill(outputs_, index, info); }
int CSoundDeviceList::FindInputDevice(const std::string& name) const { return Find(inputs_, name); }
int CSoundDeviceList::FindOutputDevice(const std::string& name) const { return Find(outputs_, name); }
std::string CSoundDeviceList::GetInputName(int device) const { return NameOf(inputs_, device); }
std::string CSoundDeviceList::GetOutputName(int device) const { return NameOf(outputs_, device); }
