// The exports of other subsystems' libraries that the conference session
// calls, in one table bound by library name when the session starts
// (BindSessionLibraries, through the platform's loader). An export whose
// library or symbol is absent stays null; calling it through the Call*
// helpers below is then skipped with a log line and gives the stated
// default. Tests install a table of their own (a recording one).
#pragma once

#include <cstdint>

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
  int (*PLMTVideo_SetFPS)(int fps) = nullptr;
  std::uint32_t (*PLMTVideo_GetLastRcvTime)(const char* userId) = nullptr;
  int (*PLMTVideo_IsExist)() = nullptr;
  int (*PLMTVideo_ShowAll)(int index, int value) = nullptr;
  int (*PLMTVideo_ShowMainAlias)(int show) = nullptr;
  int (*PLMTVideo_AddLoc)(HWND parent, int left, int top, int right, int bottom, int option, int caption) = nullptr;
  void (*PLMTVideo_RemoveAtLoc)(int view) = nullptr;
  int (*PLMTVideo_AddRmtView)(const char* userId, HWND parent, int left, int top, int right, int bottom, int option,
                              int caption) = nullptr;
  void (*PLMTVideo_RemoveAtRmtView)(const char* userId, int view) = nullptr;
  // PLMTGAudio
  int (*PLMTGAudio_Init)(HWND owner) = nullptr;
  void (*PLMTGAudio_Stop)() = nullptr;
  void (*PLMTGAudio_Release)() = nullptr;
  std::uint32_t (*PLMTGAudio_GetLastRcvTime)(const char* userId) = nullptr;
  int (*PLMTGAudio_GetGLocInfo)(VoiceLocalInfo* out) = nullptr;
  int (*PLMTGAudio_SetSelfInfo)(const char* userId, const char* logFolder) = nullptr;
  // PLMTDCkr
  int (*PLMTDCkr_ChcekDevice)(HWND parent, int* cameraIndex, int* width, int* height, int* audioIn, int* audioOut,
                              int* micVolume, int* speakerVolume, int* autoCheck, int a, int b, int c) = nullptr;
  // PLMTCamCtrl (C calling convention)
  int (*QuickCam_Initial)() = nullptr;
  void (*QuickCam_Release)() = nullptr;
  // PLMTFileEx
  int (*PLMTFileEx_SetPort)(int port) = nullptr;
};

// Loads "PLMTVideo.dll", "PLMTGAudio.dll", "PLMTDCkr.dll", "PLMTCamCtrl.dll"
// and "PLMTFileEx.dll" and binds every export of the table by name.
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
