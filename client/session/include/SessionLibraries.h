// The exports of other subsystems' libraries that the conference session
// calls, in one table bound by library name when the session starts
// (BindSessionLibraries, through the platform's loader). An export whose
// library or symbol is absent stays null; calling it through the Call*
// helpers below is then skipped with a log line and gives the stated
// default. Tests install a table of their own (a recording one).
#pragma once

#include <cstdint>

#include "PLMTCamCtrl.h"
#include "PLMTRUDPorxy.h"
#include "PLMTVideo.h"
#include "plat/types.h"

// What PLMTGAudio_GetGLocInfo fills: the two volumes and the tick of my last
// sent voice packet.
struct VoiceLocalInfo {
  std::uint32_t micVolume;
  std::uint32_t speakerVolume;
  std::uint32_t lastSendTick;
};

struct SessionLibraryExports {
  // PLMTVideo
  void (*PLMTVideo_Init)(HWND parent, int captureMode) = nullptr;
  void (*PLMTVideo_Release)() = nullptr;
  int (*PLMTVideo_Start)() = nullptr;
  void (*PLMTVideo_Stop)() = nullptr;
  void (*PLMTVideo_WorkStop)() = nullptr;
  void (*PLMTVideo_SetSelfInfo)(const char* userId, const char* alias, const char* folder, const char* logFolder,
                                int identity) = nullptr;
  void (*PLMTVideo_SetUseRmtThread)(int flag) = nullptr;
  int (*PLMTVideo_SetPlayOption)(int first, int second) = nullptr;
  int (*PLMTVideo_SetPktSleepTime)(int milliseconds) = nullptr;
  int (*PLMTVideo_SetQuality)(int quality) = nullptr;
  int (*PLMTVideo_SetFPS)(int fps) = nullptr;
  int (*PLMTVideo_StartCapture)(int roomKey, int device, int width, int height) = nullptr;
  void (*PLMTVideo_StopCapture)() = nullptr;
  int (*PLMTVideo_GetDriverCount)() = nullptr;
  int (*PLMTVideo_GetDriverName)(int index, char* out) = nullptr;
  std::uint32_t (*PLMTVideo_GetLastRcvTime)(const char* userId) = nullptr;
  int (*PLMTVideo_IsExist)() = nullptr;
  int (*PLMTVideo_IsExistEx)(const char* deviceName) = nullptr;
  int (*PLMTVideo_SnapShort)(const char* userId, VideoFormatRecord* format, void* bits, int* size) = nullptr;
  int (*PLMTVideo_ShowAll)(int index, int value) = nullptr;
  int (*PLMTVideo_ShowMainAlias)(int show) = nullptr;
  int (*PLMTVideo_ShowRmtVideo)(const char* userId, int show) = nullptr;
  int (*PLMTVideo_AddLoc)(HWND parent, int left, int top, int right, int bottom, int option, int caption) = nullptr;
  void (*PLMTVideo_RemoveAtLoc)(int view) = nullptr;
  void (*PLMTVideo_LocMovePos)(int view, int left, int top, int right, int bottom) = nullptr;
  int (*PLMTVideo_AddRmt)(const char* userId, const char* alias, int kind, HWND notifyWindow, int value) = nullptr;
  void (*PLMTVideo_RemoveAtRmt)(const char* userId) = nullptr;
  int (*PLMTVideo_AddRmtView)(const char* userId, HWND parent, int left, int top, int right, int bottom, int option,
                              int caption) = nullptr;
  void (*PLMTVideo_RemoveAtRmtView)(const char* userId, int view) = nullptr;
  void (*PLMTVideo_RmtMovePos)(const char* userId, int view, int left, int top, int right, int bottom) = nullptr;
  void (*PLMTVideo_RefreshAlias)() = nullptr;
  void (*PLMTVideo_RefreshAliasEx)(const char* userId, int view, int local) = nullptr;
  void (*PLMTVideo_UpdateLocAlias)(const char* alias) = nullptr;
  void (*PLMTVideo_UpdateRmtAlias)(const char* userId, const char* alias) = nullptr;
  int (*PLMTVideo_SetDataSend)(int send, int second) = nullptr;
  void (*PLMTVideo_PauseLocVideo)(int pause) = nullptr;
  void (*PLMTVideo_PauseRmtVideo)(const char* userId, int pause) = nullptr;
  void (*PLMTVideo_GetVideoRes)(const char* userId, int* width, int* height, int local) = nullptr;
  void (*PLMTVideo_GetSupportedSize)() = nullptr;
  int (*PLMTVideo_GetSupportedFormatCount)(int row) = nullptr;
  int (*PLMTVideo_GetSupportedFormat)(int row, int column, int* width, int* height) = nullptr;
  int (*PLMTVideo_IsSupportedSize)(int row, int width, int height) = nullptr;
  VideoDebugCallback (*PLMTVideo_SetDebugCallback)(VideoDebugCallback callback) = nullptr;
  // PLMTGAudio
  int (*PLMTGAudio_Init)(HWND owner) = nullptr;
  void (*PLMTGAudio_Stop)() = nullptr;
  void (*PLMTGAudio_Release)() = nullptr;
  int (*PLMTGAudio_Start)(int inputDevice, int outputDevice) = nullptr;
  int (*PLMTGAudio_SetAGCStatus)(int on) = nullptr;
  int (*PLMTGAudio_UserAdd)(const char* userId) = nullptr;
  void (*PLMTGAudio_UserRemoveAt)(const char* userId) = nullptr;
  int (*PLMTGAudio_StartRecording)(const char* path) = nullptr;
  void (*PLMTGAudio_StopRecording)() = nullptr;
  void (*PLMTGAudio_SetMicVolumn)(int volume) = nullptr;
  int (*PLMTGAudio_GetMicVolumn)() = nullptr;
  void (*PLMTGAudio_MicMute)(int mute) = nullptr;
  int (*PLMTGAudio_IsMicMute)() = nullptr;
  void (*PLMTGAudio_SetSpkVolumn)(int volume) = nullptr;
  int (*PLMTGAudio_GetSpkVolumn)() = nullptr;
  void (*PLMTGAudio_SpkMute)(int mute) = nullptr;
  int (*PLMTGAudio_IsSpkMute)() = nullptr;
  void (*PLMTGAudio_SetDataSend)(int send) = nullptr;
  void (*PLMTGAudio_AlwaySend)(int on) = nullptr;
  void (*PLMTGAudio_IgnoreMicSpkMute)(int on) = nullptr;
  HWND (*PLMTGAudio_MngrMic)(HWND window) = nullptr;
  HWND (*PLMTGAudio_MngrSpk)(HWND window) = nullptr;
  std::uint32_t (*PLMTGAudio_GetLastRcvTime)(const char* userId) = nullptr;
  int (*PLMTGAudio_GetGLocInfo)(VoiceLocalInfo* out) = nullptr;
  void (*PLMTGAudio_SetSelfInfo)(const char* userId, const char* logFolder) = nullptr;
  // PLMTDCkr
  int (*PLMTDCkr_ChcekDevice)(HWND parent, int* cameraIndex, int* width, int* height, int* audioIn, int* audioOut,
                              int* micVolume, int* speakerVolume, int* autoCheck, int a, int b, int c) = nullptr;
  // PLMTCamCtrl (C calling convention)
  int (*QuickCam_Initial)() = nullptr;
  void (*QuickCam_Release)() = nullptr;
  void (*QuickCam_CallbackCmpleted)(QuickCamCompletion callback, unsigned long value1, unsigned long value2) = nullptr;
  HRESULT (*QuickCam_InitialStack)() = nullptr;
  HRESULT (*QuickCam_PushPanCW)(long step) = nullptr;
  HRESULT (*QuickCam_PushTiltCW)(long step) = nullptr;
  HRESULT (*QuickCam_Start)() = nullptr;
  HRESULT (*QuickCam_OffsetPanCW)(long step) = nullptr;
  HRESULT (*QuickCam_OffsetTiltCW)(long step) = nullptr;
  HRESULT (*QuickCam_OffsetZoom)(long step) = nullptr;
  HRESULT (*QuickCam_MoveOrigin)() = nullptr;
  // PLMTFileEx
  int (*PLMTFileEx_SetPort)(int port) = nullptr;
  // PLMTRUDPorxy: the relay peers of the room's panes and the traffic callback
  int (*PLMTRUDProxy_AddRmtInConf)(const char* userId, const char* localAddress, int localPort,
                                   const char* natAddress, int natPort, int sameNat, int serverRelay) = nullptr;
  void (*PLMTRUDProxy_RemoveRmtFromConf)(const char* userId) = nullptr;
  int (*PLMTRUDProxy_GetExchangeType)() = nullptr;
  RelayTrafficCallback (*PLMTRUDProxy_SCBNetworkStatus)(RelayTrafficCallback callback) = nullptr;
};

// Loads "PLMTVideo.dll", "PLMTAudio.dll", "PLMTDCkr.dll", "PLMTCamCtrl.dll",
// "PLMTFileEx.dll" and "PLMTRUDPorxy.dll" and binds every export of the table by name.
void BindSessionLibraries();
SessionLibraryExports& TheSessionLibraries();
// Replaces the table (tests).
void InstallSessionLibraries(const SessionLibraryExports& exports);

void LogMissingSessionExport(const char* name);

// Calls an export of the table: `fallback` (with a log line naming the
// export) when it is not bound.
template <class R, class... P, class... A>
R CallSessionExport(R (*SessionLibraryExports::*member)(P...), const char* name, R fallback, A... args) {
  auto function = TheSessionLibraries().*member;
  if (!function) {
    LogMissingSessionExport(name);
    return fallback;
  }
  return function(args...);
}
#define CALL_SESSION_EXPORT(name, fallback, ...) \
  CallSessionExport(&SessionLibraryExports::name, #name, fallback __VA_OPT__(, ) __VA_ARGS__)

// The same for an export without a result: skipped (with the log line) when
// it is not bound.
template <class... P, class... A>
void CallSessionVoidExport(void (*SessionLibraryExports::*member)(P...), const char* name, A... args) {
  auto function = TheSessionLibraries().*member;
  if (!function) return LogMissingSessionExport(name);
  function(args...);
}
