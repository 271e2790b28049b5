// The voice engine adapter: the client's rules over the voice library's
// exports (voice switched off for the room, the site-114 filter, the saved
// sound devices, automatic gain control from the settings).
#include <cstdio>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "Log.h"
#include "MediaAdapters.h"
#include "ServerOptions.h"
#include "SessionLibraries.h"
#include "SoundDeviceList.h"

namespace {

// Forwards voice requests to the session library and decides beforehand whether they should reach
// it. Start reconciles the saved device numbers with the devices present, stores any correction,
// and then starts the library and sets gain control. When voice is off for the room, Start and
// AddUser report success without calling the library, so callers carry on as usual. GetDeviceText
// describes the same saved numbers as text, using the same lookups in the device list.
constexpr int kParticipantsOnlySite = 114;

#define VOICE_CALL(name, fallback, ...) CALL_SESSION_EXPORT(name, fallback __VA_OPT__(, ) __VA_ARGS__)
#define VOICE_VOID(name, ...) \
  CallSessionVoidExport(&SessionLibraryExports::name, #name __VA_OPT__(, ) __VA_ARGS__)

// The room has voice and video switched off: the engine is never asked.
bool VoiceIsOff() { return TheServerOptions().NeedsAvCheck(); }

bool HasInput(const CSoundDeviceList& list, int device) {
  SoundDeviceInfo info;
  // The list has no length check here: the loop ends when GetInputDevice refuses the index. The
  // match is on the device number, which need not equal the position i.
  for (int i = 0; list.GetInputDevice(i, &info); ++i)
    if (info.device == device) return true;
  return false;
}

bool HasOutput(const CSoundDeviceList& list, int device) {
  SoundDeviceInfo info;
  for (int i = 0; list.GetOutputDevice(i, &info); ++i)
    if (info.device == device) return true;
  return false;
}

// "%d|%s|" of the saved device: -1 with the first device's name for the
// system default, the device's own number and name otherwise; empty when the
// device is not listed.
template <class Name>
std::string DevicePart(int saved, bool firstKnown, const std::string& firstName, Name nameOf, bool listed) {
  char part[512];
  if (saved == -1) {
    // The default is shown under the name of the first device, so an empty list yields no part at
    // all.
    if (!firstKnown) return {};
    std::snprintf(part, sizeof part, "%d%c%s%c", -1, '|', firstName.c_str(), '|');
    return part;
  }
  if (!listed) return {};
  // nameOf is called just for a listed device: number 2 named USB Mic gives "2|USB Mic|".
  std::snprintf(part, sizeof part, "%d%c%s%c", saved, '|', nameOf(saved).c_str(), '|');
  return part;
}

}  // namespace

int VoiceEngineAdapter::Init(HWND window) { return VOICE_CALL(PLMTGAudio_Init, 0, window) ? 1 : 0; }

void VoiceEngineAdapter::Release() {
  // The engine is stopped before it is released.
  VOICE_VOID(PLMTGAudio_Stop);
  VOICE_VOID(PLMTGAudio_Release);
}

int VoiceEngineAdapter::Start() {
  // 1.
  if (VoiceIsOff()) return 1;
  // 2. A saved device that went away falls back to the system default, and
  // the settings keep the correction.
  GlobalSettings& settings = TheSettings();
  CSoundDeviceList devices;
  bool corrected = false;
  // With no input device the start fails before anything is corrected, so the saved numbers stay
  // as they were.
  if (devices.GetInputCount() == 0) return 0;
  // -1 stands for the system default and needs no lookup. A saved 3 that is no longer listed
  // becomes -1.
  if (settings.AudioDeviceIDIn != -1 && !HasInput(devices, settings.AudioDeviceIDIn)) {
    settings.AudioDeviceIDIn = -1;
    corrected = true;
  }
  if (devices.GetOutputCount() == 0) {
    // The input number may already have been corrected; without this save the change would last
    // only in memory when the start fails here.
    if (corrected) settings.SaveIni();
    return 0;
  }
  if (settings.AudioDeviceIDOut != -1 && !HasOutput(devices, settings.AudioDeviceIDOut)) {
    settings.AudioDeviceIDOut = -1;
    corrected = true;
  }
  // One save covers both corrections, and none is made when both devices were found.
  if (corrected) settings.SaveIni();
  // 3.
  WriteLog("Audio Device => In : %d, Out : %d", settings.AudioDeviceIDIn, settings.AudioDeviceIDOut);
  // 4.
  if (!VOICE_CALL(PLMTGAudio_Start, 0, settings.AudioDeviceIDIn, settings.AudioDeviceIDOut)) return 0;
  // 5.
  VOICE_CALL(PLMTGAudio_SetAGCStatus, 0, settings.AudioAGCFunc ? 1 : 0);
  return 1;
}

int VoiceEngineAdapter::Stop() {
  VOICE_VOID(PLMTGAudio_Stop);
  return 1;
}

// At site 114 a user who is not a participant is refused with 0, and so is everyone while no
// conference controller exists. A null id is looked up as an empty one. Elsewhere the library
// alone decides.
int VoiceEngineAdapter::AddUser(const char* userId) {
  if (VoiceIsOff()) return 1;
  if (TheSettings().GetSiteCode() == kParticipantsOnlySite) {
    ConferenceController* controller = GetConferenceController();
    if (!controller || !controller->IsParticipant(userId ? userId : "")) return 0;
  }
  return VOICE_CALL(PLMTGAudio_UserAdd, 0, userId);
}

void VoiceEngineAdapter::RemoveUser(const char* userId) { VOICE_VOID(PLMTGAudio_UserRemoveAt, userId); }

int VoiceEngineAdapter::StartRecording(const char* /*ignored*/, const char* path) {
  return VOICE_CALL(PLMTGAudio_StartRecording, 0, path);
}

void VoiceEngineAdapter::StopRecording() { VOICE_VOID(PLMTGAudio_StopRecording); }

int VoiceEngineAdapter::GetMicVolume() { return VOICE_CALL(PLMTGAudio_GetMicVolumn, 0); }
int VoiceEngineAdapter::GetSpeakerVolume() { return VOICE_CALL(PLMTGAudio_GetSpkVolumn, 0); }
int VoiceEngineAdapter::IsMicMuted() { return VOICE_CALL(PLMTGAudio_IsMicMute, 0); }
int VoiceEngineAdapter::IsSpeakerMuted() { return VOICE_CALL(PLMTGAudio_IsSpkMute, 0); }
void VoiceEngineAdapter::MuteMic(int mute) { VOICE_VOID(PLMTGAudio_MicMute, mute); }
void VoiceEngineAdapter::MuteSpeaker(int mute) { VOICE_VOID(PLMTGAudio_SpkMute, mute); }
void VoiceEngineAdapter::SetMicVolume(int volume) { VOICE_VOID(PLMTGAudio_SetMicVolumn, volume); }
void VoiceEngineAdapter::SetSpeakerVolume(int volume) { VOICE_VOID(PLMTGAudio_SetSpkVolumn, volume); }
void VoiceEngineAdapter::SetDataSend(int on) { VOICE_VOID(PLMTGAudio_SetDataSend, on); }
void VoiceEngineAdapter::SetAlwaysSend(int on) { VOICE_VOID(PLMTGAudio_AlwaySend, on); }
void VoiceEngineAdapter::SetIgnoreMicSpkMute(int on) { VOICE_VOID(PLMTGAudio_IgnoreMicSpkMute, on); }

DWORD VoiceEngineAdapter::GetLastSendTime() {
  // Zeroed before the call; a failed query gives 0 as the time.
  VoiceLocalInfo info{};
  return VOICE_CALL(PLMTGAudio_GetGLocInfo, 0, &info) ? info.lastSendTick : 0;
}

DWORD VoiceEngineAdapter::GetLastReceiveTime(const char* userId) {
  return VOICE_CALL(PLMTGAudio_GetLastRcvTime, 0u, userId);
}

std::string VoiceEngineAdapter::GetDeviceText() {
  const GlobalSettings& settings = TheSettings();
  CSoundDeviceList devices;
  SoundDeviceInfo first;
  const bool firstIn = devices.GetInputDevice(0, &first);
  // Copied out at once, because the same record is filled again for the first output device.
  const std::string firstInName = firstIn ? first.name : std::string();
  const bool firstOut = devices.GetOutputDevice(0, &first);
  const std::string firstOutName = firstOut ? first.name : std::string();
  const int in = settings.AudioDeviceIDIn;
  const int out = settings.AudioDeviceIDOut;
  // The input part comes first, then the output part. With both saved as the default, first
  // devices Mic A and Speaker B give "-1|Mic A|-1|Speaker B|". A part whose device is not listed
  // is empty, which leaves only the other one.
  return DevicePart(in, firstIn, firstInName, [&](int d) { return devices.GetInputName(d); }, HasInput(devices, in)) +
         DevicePart(out, firstOut, firstOutName, [&](int d) { return devices.GetOutputName(d); },
                    HasOutput(devices, out));
}

void VoiceEngineAdapter::RegisterVolumeSlider(int kind, VolumeSlider* slider) {
  // kind indexes the array directly, so any value but 0 and 1 is ignored.
  if (kind == 0 || kind == 1) sliders_[kind] = slider;
}

void VoiceEngineAdapter::SetVolumeWindow(int kind, HWND window) {
  // The null is typed as a window handle so that the variadic call receives an HWND and not a
  // nullptr_t. Kind 0 is the microphone, kind 1 the speaker, and others do nothing.
  if (kind == 0) VOICE_CALL(PLMTGAudio_MngrMic, HWND(nullptr), window);
  if (kind == 1) VOICE_CALL(PLMTGAudio_MngrSpk, HWND(nullptr), window);
}
