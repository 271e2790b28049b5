// PLMTAudio: the conference voice. Captures, codes and plays out speech
// through the platform's voice engine and carries its packets on relay
// channel 1; seven users at a time can be heard.
#pragma once

#include <cstdint>

#include "plat/types.h"

#ifndef WM_VOLUME_CHANGED
#define WM_VOLUME_CHANGED 6570  // the microphone's; the speaker's notice is 6571
#endif

struct VoiceLocalInfo {
  std::uint32_t micVolume;
  std::uint32_t spkVolume;
  std::uint32_t lastSendTick;
};

extern "C" {

// Called with a user id (lent for the call) and a speech level.
typedef void (*DecibelCallback)(const char* userId, int level);

int PLMTGAudio_Init(HWND owner);
void PLMTGAudio_Release();
void PLMTGAudio_SetSelfInfo(const char* ownUserId, const char* logBase);
int PLMTGAudio_Start(int recordingDevice, int playoutDevice);
void PLMTGAudio_Stop();
void PLMTGAudio_WorkStop();
void PLMTGAudio_SetCallbackDecibel(DecibelCallback callback, int local);
int PLMTGAudio_UserAdd(const char* userId);
void PLMTGAudio_UserRemoveAt(const char* userId);
void PLMTGAudio_UserRemoveAll();
HWND PLMTGAudio_MngrMic(HWND window);
HWND PLMTGAudio_MngrSpk(HWND window);
void PLMTGAudio_SetMicVolumn(int volume);
int PLMTGAudio_GetMicVolumn();
void PLMTGAudio_MicMute(int mute);
int PLMTGAudio_IsMicMute();
void PLMTGAudio_SetSpkVolumn(int volume);
int PLMTGAudio_GetSpkVolumn();
void PLMTGAudio_SpkMute(int mute);
int PLMTGAudio_IsSpkMute();
void PLMTGAudio_SetDataSend(int send);
int PLMTGAudio_IsDataSend();
void PLMTGAudio_AlwaySend(int on);
void PLMTGAudio_IgnoreMicSpkMute(int on);
int PLMTGAudio_GetLocVoiceLevel();
int PLMTGAudio_GetRmtVoiceLevel(const char* userId);
int PLMTGAudio_GetPktLosePercent(const char* userId, std::uint32_t* received, int* lost);
int PLMTGAudio_GetPktStatus(int, int, int, int);
int PLMTGAudio_GetGLocInfo(VoiceLocalInfo* out);
int PLMTGAudio_GetGRmtInfo(const char* userId, int* lastReceiveTick);
DWORD PLMTGAudio_GetLastRcvTime(const char* userId);
int PLMTGAudio_SetAGCStatus(int on);
int PLMTGAudio_StartRecording(const char* file);
void PLMTGAudio_StopRecording();
int PLMTGAudio_PlayFile(const char* file);
void PLMTGAudio_AudioTuning();
int PLMTGAudio_SetProgress(const char* userId, void* control, int isSelf);
int PLMTGAudio_ShowDebugWindow();
void PLMTGAudio_ShowAudioInfo(int, int, int);

}  // extern "C"
