// The 39 exports of PLMTAudio over the one voice transport of the process:
// start and stop of the engine and the local channel, the flags and volumes,
// recording, and the library's daily log.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "EngineLog.h"
#include "PLMTAudio.h"
#include "PLMTRUDPorxy.h"
#include "TuningWizard.h"
#include "VoiceTransport.h"
#include "plat/kernel.h"
#include "plat/text.h"

namespace audio {

namespace {

// The lock guards both texts. SetSelfInfo writes them, and every log line reads them to find its
// file.
struct Identity {
  std::mutex lock;
  std::string ownUserId, logBase;
};
Identity& TheIdentity() {
  static Identity identity;
  return identity;
}

}  // namespace

// The texts are copied under the lock and the file is written after its release, so a slow disk
// does not hold up SetSelfInfo. The date is part of the name, as in u1-Audio_ followed by year,
// month and day, so a new day starts a new file. Before SetSelfInfo the user part is empty.
void WriteAudioLogAt(const SYSTEMTIME& time, const std::string& message) {
  std::string base, user;
  {
    std::lock_guard hold(TheIdentity().lock);
    base = TheIdentity().logBase;
    user = TheIdentity().ownUserId;
  }
  char name[300];
  std::snprintf(name, sizeof name, "%s-%s_%04d%02d%02d.log", user.c_str(), "Audio", time.wYear, time.wMonth,
                time.wDay);
  // The text is cut at 1,024 bytes on a character boundary.
  avengines::AppendEngineLogLine(base, name, time, plat::Utf8Cut("[PLMTAudio] " + message, 1024));
}

// The first argument is a format. A finished text must go in through "%s", as the transport's log
// function does, or a percent sign in it would be read as a conversion.
void WriteAudioLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = avengines::FormatText(1024, format, args);
  va_end(args);
  SYSTEMTIME now;
  GetLocalTime(&now);
  WriteAudioLogAt(now, message);
}

// Built on first use and shared by all exports. Packets leave through the proxy under number 1,
// the same number under which Start registers the receive callback; the two have to stay equal.
CVoiceTransport& TheTransport() {
  static CVoiceTransport transport(
      GetVoiceEngineLib(), [](const void* packet, int length) { PLMTRUDProxy_SendUDPPacket(1, packet, length); },
      [](const std::string& line) { WriteAudioLog("%s", line.c_str()); });
  return transport;
}

namespace {

// -1 means there is no channel. Start sets it once sending has begun, Stop puts it back, and
// PlayFile hands it to the engine as it stands.
int g_localChannel = -1;
// True from a successful StartRecording until StopRecording. It turns away a second start and
// makes a stop without a start do nothing.
bool g_recording = false;
std::string g_recordFile, g_recordTempFile;

// Reports 1 to the proxy whatever the transport did with the packet.
int ReceiveCallback(const char* senderId, const void* payload, int length) {
  TheTransport().Receive(senderId, payload, length);
  return 1;
}

}  // namespace
}  // namespace audio

using audio::TheTransport;
using audio::WriteAudioLog;

extern "C" {

int PLMTGAudio_Init(HWND) { return 1; }
void PLMTGAudio_Release() {}

// Null counts as an empty text. The user id is kept twice, here for the name of the log file and
// in the transport under the transport's own lock, so both have to be set together.
void PLMTGAudio_SetSelfInfo(const char* ownUserId, const char* logBase) {
  std::lock_guard hold(audio::TheIdentity().lock);
  audio::TheIdentity().ownUserId = ownUserId ? ownUserId : "";
  audio::TheIdentity().logBase = logBase ? logBase : "";
  std::lock_guard transport(TheTransport().lock);
  TheTransport().ownUserId = audio::TheIdentity().ownUserId;
}

// Returns 1 when the channel is sending and 0 when a step failed. The engine and its devices come
// first, then the transport and the channel, and last the receive callback and the started flag.
int PLMTGAudio_Start(int recordingDevice, int playoutDevice) {
  VoiceEngineLib& engine = GetVoiceEngineLib();
  audio::CVoiceTransport& transport = TheTransport();
  // 1. The engine and its devices.
  if (engine.Init() == -1 || engine.SetSoundDevices(recordingDevice, playoutDevice) == -1 ||
      engine.SetEcStatus(1) == -1)
    return 0;
  WriteAudioLog("Audio Device : %d, %d", recordingDevice, playoutDevice);
  engine.SetAgcStatus(0);
  engine.SetNsStatus(1);
  // 2-3.
  transport.BeginSending();
  engine.SetNsMode(1);
  // 4-5. The local channel, sending through the transport.
  int channel = engine.CreateChannel();
  // A channel without its codec is deleted and its number set back to -1, so the one check below
  // covers both a channel that was not created and one that could not be set up.
  if (channel != -1) {
    VoiceCodecInfo codec{};
    if (engine.GetCodec(6, &codec) == -1 || engine.SetSendCodec(channel, codec) == -1) {
      engine.DeleteChannel(channel);
      channel = -1;
    }
  }
  if (channel == -1) {
    WriteAudioLog("로컬채널생성 실패");
    return 0;
  }
  // The transport has to be in place before sending starts, because the channel's packets leave
  // through it.
  engine.SetSendTransport(channel, &transport);
  engine.StartSend(channel);
  audio::g_localChannel = channel;
  // 6-7.
  PLMTRUDProxy_SetCallback(1, audio::ReceiveCallback);
  transport.started = true;
  return 1;
}

// Takes things down from the outside in: the flag and the callback go first so that incoming
// packets are cut off, then the channel, then the users, and the engine last. Without a local
// channel that part is skipped and the rest still runs.
void PLMTGAudio_Stop() {
  VoiceEngineLib& engine = GetVoiceEngineLib();
  audio::CVoiceTransport& transport = TheTransport();
  transport.started = false;
  PLMTRUDProxy_SetCallback(1, nullptr);
  if (audio::g_localChannel >= 0) {
    engine.StopPlayout(audio::g_localChannel);
    engine.StopSend(audio::g_localChannel);
    engine.DeleteChannel(audio::g_localChannel);
    audio::g_localChannel = -1;
  }
  {
    // The block ends the lock before the engine is terminated; it covers just the table.
    std::lock_guard hold(transport.lock);
    transport.table.RemoveAll();
  }
  engine.Terminate();
  transport.ClearCallbacks();
}

void PLMTGAudio_WorkStop() {}

void PLMTGAudio_SetCallbackDecibel(DecibelCallback callback, int local) {
  TheTransport().AddCallback(callback, local != 0);
}

// Here and in the other calls by user a null id is looked up as the empty text, and the table is
// touched under the transport's lock.
int PLMTGAudio_UserAdd(const char* userId) {
  std::lock_guard hold(TheTransport().lock);
  return TheTransport().table.AddUser(userId ? userId : "");
}

void PLMTGAudio_UserRemoveAt(const char* userId) {
  std::lock_guard hold(TheTransport().lock);
  TheTransport().table.RemoveUser(userId ? userId : "");
}

void PLMTGAudio_UserRemoveAll() {
  std::lock_guard hold(TheTransport().lock);
  TheTransport().table.RemoveAll();
}

// Both calls return the window just set, not the one it replaces.
HWND PLMTGAudio_MngrMic(HWND window) { return TheTransport().micWindow = window; }
HWND PLMTGAudio_MngrSpk(HWND window) { return TheTransport().spkWindow = window; }
void PLMTGAudio_SetMicVolumn(int volume) { GetVoiceEngineLib().SetMicVolume(volume); }
int PLMTGAudio_GetMicVolumn() { return GetVoiceEngineLib().GetMicVolume(); }
void PLMTGAudio_SetSpkVolumn(int volume) { GetVoiceEngineLib().SetSpeakerVolume(volume); }
int PLMTGAudio_GetSpkVolumn() { return GetVoiceEngineLib().GetSpeakerVolume(); }

// The number is stored as given and IsMicMute returns it unchanged, so 2 comes back as 2 and not
// as 1.
void PLMTGAudio_MicMute(int mute) {
  TheTransport().micMute = mute;
  WriteAudioLog("MIC Mute 상태 : %d", mute);
}
int PLMTGAudio_IsMicMute() { return TheTransport().micMute; }

void PLMTGAudio_SpkMute(int mute) {
  TheTransport().spkMute = mute;
  WriteAudioLog("SPK Mute 상태 : %d", mute);
}
int PLMTGAudio_IsSpkMute() { return TheTransport().spkMute; }

void PLMTGAudio_SetDataSend(int send) {
  TheTransport().dataSend = send;
  WriteAudioLog("SDS 상태 : %d", send);
}
int PLMTGAudio_IsDataSend() { return TheTransport().dataSend; }

void PLMTGAudio_AlwaySend(int on) {
  TheTransport().alwaysSend = on;
  WriteAudioLog("ASD 상태 : %d", on);
}

void PLMTGAudio_IgnoreMicSpkMute(int on) {
  TheTransport().ignoreMute = on;
  WriteAudioLog("IgnoreMicSpkMute 상태 : %d", on);
}

// Keeps the low byte, so a result of -1 from the engine would come out as 255.
int PLMTGAudio_GetLocVoiceLevel() { return GetVoiceEngineLib().GetSpeechInputLevel() & 0xFF; }

int PLMTGAudio_GetRmtVoiceLevel(const char* userId) {
  std::lock_guard hold(TheTransport().lock);
  const int slot = TheTransport().table.FindUser(userId ? userId : "");
  return slot < 0 ? 0 : TheTransport().table[slot].level;
}

// The two counts are written only when the percentage is not negative and packets were counted.
// Otherwise the caller's variables keep what they held, so they should be set beforehand. Either
// pointer may be null.
int PLMTGAudio_GetPktLosePercent(const char* userId, std::uint32_t* received, int* lost) {
  unsigned count = 0, missing = 0;
  const int percent = TheTransport().LossPercent(userId ? userId : "", &count, &missing);
  if (percent >= 0 && count != 0) {
    if (received) *received = count;
    if (lost) *lost = int(missing);
  }
  return percent;
}

int PLMTGAudio_GetPktStatus(int, int, int, int) { return 0; }

int PLMTGAudio_GetGLocInfo(VoiceLocalInfo* out) {
  if (!out) return 0;
  out->micVolume = std::uint32_t(GetVoiceEngineLib().GetMicVolume());
  out->spkVolume = std::uint32_t(GetVoiceEngineLib().GetSpeakerVolume());
  out->lastSendTick = TheTransport().lastSendTick;
  return 1;
}

// An unknown user gives 0 and leaves the output alone, which GetLastRcvTime cannot express: there
// 0 is the answer itself. The tick is cast to int, so values from 2^31 on appear negative.
int PLMTGAudio_GetGRmtInfo(const char* userId, int* lastReceiveTick) {
  if (!lastReceiveTick) return 0;
  std::lock_guard hold(TheTransport().lock);
  const int slot = TheTransport().table.FindUser(userId ? userId : "");
  if (slot < 0) return 0;
  *lastReceiveTick = int(TheTransport().table[slot].lastReceiveTick);
  return 1;
}

DWORD PLMTGAudio_GetLastRcvTime(const char* userId) {
  std::lock_guard hold(TheTransport().lock);
  const int slot = TheTransport().table.FindUser(userId ? userId : "");
  return slot < 0 ? 0 : TheTransport().table[slot].lastReceiveTick;
}

// Exactly 1 also raises the microphone to 255 before gain control is switched on. Switching it off
// does not bring the earlier volume back.
int PLMTGAudio_SetAGCStatus(int on) {
  if (on == 1) GetVoiceEngineLib().SetMicVolume(255);
  GetVoiceEngineLib().SetAgcStatus(on);
  return 1;
}

// The engine records into a neighbour of the target, a.wav.tmp for a.wav, and StopRecording makes
// the target from it. The names and the flag are set after the engine has accepted, so a failed
// start leaves the earlier state.
int PLMTGAudio_StartRecording(const char* file) {
  if (audio::g_recording || !file) return 0;
  const std::string temp = std::string(file) + ".tmp";
  // When the engine cannot record, nothing is recording (callers start nothing else then).
  if (GetVoiceEngineLib().StartRecording(temp.c_str(), 0) == -1) return 0;
  audio::g_recordFile = file;
  audio::g_recordTempFile = temp;
  audio::g_recording = true;
  return 1;
}

void PLMTGAudio_StopRecording() {
  if (!audio::g_recording) return;
  audio::g_recording = false;
  VoiceEngineLib& engine = GetVoiceEngineLib();
  // The engine must stop writing before the temporary file is converted, and the file can go only
  // after that. The error code form of remove does not throw when the file is missing or in use.
  engine.StopRecording();
  engine.WriteFile(audio::g_recordTempFile.c_str(), audio::g_recordFile.c_str());
  std::error_code ignored;
  std::filesystem::remove(audio::g_recordTempFile, ignored);
  audio::g_recordTempFile.clear();
}

int PLMTGAudio_PlayFile(const char* file) {
  return GetVoiceEngineLib().PlayFileLocally(audio::g_localChannel, file, 0, 1, 0, 1.0f) == -1 ? 0 : 1;
}

void PLMTGAudio_AudioTuning() { audio::RunAudioTuningWizard(nullptr, GetAecTuningWizard()); }

// A nonzero isSelf is returned as it is, without a lookup. For others the result is the slot in
// the table, where 0 is a valid slot and a negative number means the user is not there.
int PLMTGAudio_SetProgress(const char* userId, void*, int isSelf) {
  if (isSelf) return isSelf;
  std::lock_guard hold(TheTransport().lock);
  return TheTransport().table.FindUser(userId ? userId : "");
}

int PLMTGAudio_ShowDebugWindow() { return 1; }
void PLMTGAudio_ShowAudioInfo(int, int, int) {}

}  // extern "C"
