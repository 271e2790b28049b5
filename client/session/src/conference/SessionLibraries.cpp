/*
 * Loads the optional session libraries and keeps the addresses of their exports in one table of
 * typed function pointers. BindSessionLibraries loads each library and looks up its functions by
 * name; a library that fails to load leaves its own slots null and does not affect the others.
 * Callers reach the table through TheSessionLibraries and must expect null slots, reporting them
 * with LogMissingSessionExport. InstallSessionLibraries replaces the whole table with one built
 * elsewhere.
 */
#include "SessionLibraries.h"

#include "Log.h"
#include "plat/kernel.h"

namespace {

// Static storage means the table is zeroed before any code runs, so a call made ahead of binding
// finds a null slot and not a stray address.
SessionLibraryExports g_exports;

// F is deduced from the slot, so the field's declared type alone decides the signature used. The
// cast checks nothing: parameters, return type and calling convention of the field must match the
// real export, or the call corrupts the stack or its arguments.
template <class F>
void Bind(HMODULE module, F& slot, const char* name) {
  // A null module is caught here because GetProcAddress given null searches the program's own
  // executable instead. An export that a loaded library lacks also ends up null, with no log line
  // at this point.
  slot = module ? reinterpret_cast<F>(GetProcAddress(module, name)) : nullptr;
}

HMODULE Load(const char* fileName) {
  // The handle is never released in this code; the bound pointers are valid only while the module
  // stays loaded, so unloading it would require clearing its slots first.
  HMODULE module = LoadLibrary(fileName);
  if (!module) WriteLog("Library %s is not present; its calls are skipped", fileName);
  return module;
}

}  // namespace

// The name is passed as text because a null slot cannot tell which function it stood for.
void LogMissingSessionExport(const char* name) { WriteLog("%s skipped: its library is not loaded", name); }

void BindSessionLibraries() {
  // Slots are filled in a local table and copied over in one assignment at the end, so g_exports
  // keeps its former content while libraries load. A new field in SessionLibraryExports needs its
  // own Bind line below.
  SessionLibraryExports e;
  HMODULE video = Load("PLMTVideo.dll");
  // The string is the name searched for in the library, matched exactly and with case. Renaming
  // the field is harmless, but altering the string changes which export is found.
  Bind(video, e.PLMTVideo_Init, "PLMTVideo_Init");
  Bind(video, e.PLMTVideo_Release, "PLMTVideo_Release");
  Bind(video, e.PLMTVideo_Start, "PLMTVideo_Start");
  Bind(video, e.PLMTVideo_Stop, "PLMTVideo_Stop");
  Bind(video, e.PLMTVideo_WorkStop, "PLMTVideo_WorkStop");
  Bind(video, e.PLMTVideo_SetSelfInfo, "PLMTVideo_SetSelfInfo");
  Bind(video, e.PLMTVideo_SetUseRmtThread, "PLMTVideo_SetUseRmtThread");
  Bind(video, e.PLMTVideo_SetPlayOption, "PLMTVideo_SetPlayOption");
  Bind(video, e.PLMTVideo_SetPktSleepTime, "PLMTVideo_SetPktSleepTime");
  Bind(video, e.PLMTVideo_SetQuality, "PLMTVideo_SetQuality");
  Bind(video, e.PLMTVideo_SetFPS, "PLMTVideo_SetFPS");
  Bind(video, e.PLMTVideo_StartCapture, "PLMTVideo_StartCapture");
  Bind(video, e.PLMTVideo_StopCapture, "PLMTVideo_StopCapture");
  Bind(video, e.PLMTVideo_GetDriverCount, "PLMTVideo_GetDriverCount");
  Bind(video, e.PLMTVideo_GetDriverName, "PLMTVideo_GetDriverName");
  Bind(video, e.PLMTVideo_GetLastRcvTime, "PLMTVideo_GetLastRcvTime");
  Bind(video, e.PLMTVideo_IsExist, "PLMTVideo_IsExist");
  Bind(video, e.PLMTVideo_IsExistEx, "PLMTVideo_IsExistEx");
  Bind(video, e.PLMTVideo_SnapShort, "PLMTVideo_SnapShort");
  Bind(video, e.PLMTVideo_ShowAll, "PLMTVideo_ShowAll");
  Bind(video, e.PLMTVideo_ShowMainAlias, "PLMTVideo_ShowMainAlias");
  Bind(video, e.PLMTVideo_ShowRmtVideo, "PLMTVideo_ShowRmtVideo");
  Bind(video, e.PLMTVideo_AddLoc, "PLMTVideo_AddLoc");
  Bind(video, e.PLMTVideo_RemoveAtLoc, "PLMTVideo_RemoveAtLoc");
  Bind(video, e.PLMTVideo_LocMovePos, "PLMTVideo_LocMovePos");
  Bind(video, e.PLMTVideo_AddRmt, "PLMTVideo_AddRmt");
  Bind(video, e.PLMTVideo_RemoveAtRmt, "PLMTVideo_RemoveAtRmt");
  Bind(video, e.PLMTVideo_AddRmtView, "PLMTVideo_AddRmtView");
  Bind(video, e.PLMTVideo_RemoveAtRmtView, "PLMTVideo_RemoveAtRmtView");
  Bind(video, e.PLMTVideo_RmtMovePos, "PLMTVideo_RmtMovePos");
  Bind(video, e.PLMTVideo_RefreshAlias, "PLMTVideo_RefreshAlias");
  Bind(video, e.PLMTVideo_RefreshAliasEx, "PLMTVideo_RefreshAliasEx");
  Bind(video, e.PLMTVideo_UpdateLocAlias, "PLMTVideo_UpdateLocAlias");
  Bind(video, e.PLMTVideo_UpdateRmtAlias, "PLMTVideo_UpdateRmtAlias");
  Bind(video, e.PLMTVideo_SetDataSend, "PLMTVideo_SetDataSend");
  Bind(video, e.PLMTVideo_PauseLocVideo, "PLMTVideo_PauseLocVideo");
  Bind(video, e.PLMTVideo_PauseRmtVideo, "PLMTVideo_PauseRmtVideo");
  Bind(video, e.PLMTVideo_GetVideoRes, "PLMTVideo_GetVideoRes");
  Bind(video, e.PLMTVideo_GetSupportedSize, "PLMTVideo_GetSupportedSize");
  Bind(video, e.PLMTVideo_GetSupportedFormatCount, "PLMTVideo_GetSupportedFormatCount");
  Bind(video, e.PLMTVideo_GetSupportedFormat, "PLMTVideo_GetSupportedFormat");
  Bind(video, e.PLMTVideo_IsSupportedSize, "PLMTVideo_IsSupportedSize");
  Bind(video, e.PLMTVideo_SetDebugCallback, "PLMTVideo_SetDebugCallback");
  // From here on the slots depend on a different module: if video loaded and audio did not, the
  // slots above stay usable and this group is null.
  HMODULE audio = Load("PLMTAudio.dll");
  Bind(audio, e.PLMTGAudio_Init, "PLMTGAudio_Init");
  Bind(audio, e.PLMTGAudio_Stop, "PLMTGAudio_Stop");
  Bind(audio, e.PLMTGAudio_Release, "PLMTGAudio_Release");
  Bind(audio, e.PLMTGAudio_Start, "PLMTGAudio_Start");
  Bind(audio, e.PLMTGAudio_SetAGCStatus, "PLMTGAudio_SetAGCStatus");
  Bind(audio, e.PLMTGAudio_UserAdd, "PLMTGAudio_UserAdd");
  Bind(audio, e.PLMTGAudio_UserRemoveAt, "PLMTGAudio_UserRemoveAt");
  Bind(audio, e.PLMTGAudio_StartRecording, "PLMTGAudio_StartRecording");
  Bind(audio, e.PLMTGAudio_StopRecording, "PLMTGAudio_StopRecording");
  Bind(audio, e.PLMTGAudio_SetMicVolumn, "PLMTGAudio_SetMicVolumn");
  Bind(audio, e.PLMTGAudio_GetMicVolumn, "PLMTGAudio_GetMicVolumn");
  Bind(audio, e.PLMTGAudio_MicMute, "PLMTGAudio_MicMute");
  Bind(audio, e.PLMTGAudio_IsMicMute, "PLMTGAudio_IsMicMute");
  Bind(audio, e.PLMTGAudio_SetSpkVolumn, "PLMTGAudio_SetSpkVolumn");
  Bind(audio, e.PLMTGAudio_GetSpkVolumn, "PLMTGAudio_GetSpkVolumn");
  Bind(audio, e.PLMTGAudio_SpkMute, "PLMTGAudio_SpkMute");
  Bind(audio, e.PLMTGAudio_IsSpkMute, "PLMTGAudio_IsSpkMute");
  Bind(audio, e.PLMTGAudio_SetDataSend, "PLMTGAudio_SetDataSend");
  Bind(audio, e.PLMTGAudio_AlwaySend, "PLMTGAudio_AlwaySend");
  Bind(audio, e.PLMTGAudio_IgnoreMicSpkMute, "PLMTGAudio_IgnoreMicSpkMute");
  Bind(audio, e.PLMTGAudio_MngrMic, "PLMTGAudio_MngrMic");
  Bind(audio, e.PLMTGAudio_MngrSpk, "PLMTGAudio_MngrSpk");
  Bind(audio, e.PLMTGAudio_GetLastRcvTime, "PLMTGAudio_GetLastRcvTime");
  Bind(audio, e.PLMTGAudio_GetGLocInfo, "PLMTGAudio_GetGLocInfo");
  Bind(audio, e.PLMTGAudio_SetSelfInfo, "PLMTGAudio_SetSelfInfo");
  HMODULE checker = Load("PLMTDCkr.dll");
  Bind(checker, e.PLMTDCkr_ChcekDevice, "PLMTDCkr_ChcekDevice");
  HMODULE camera = Load("PLMTCamCtrl.dll");
  Bind(camera, e.QuickCam_Initial, "QuickCam_Initial");
  Bind(camera, e.QuickCam_Release, "QuickCam_Release");
  Bind(camera, e.QuickCam_CallbackCmpleted, "QuickCam_CallbackCmpleted");
  Bind(camera, e.QuickCam_InitialStack, "QuickCam_InitialStack");
  Bind(camera, e.QuickCam_PushPanCW, "QuickCam_PushPanCW");
  Bind(camera, e.QuickCam_PushTiltCW, "QuickCam_PushTiltCW");
  Bind(camera, e.QuickCam_Start, "QuickCam_Start");
  Bind(camera, e.QuickCam_OffsetPanCW, "QuickCam_OffsetPanCW");
  Bind(camera, e.QuickCam_OffsetTiltCW, "QuickCam_OffsetTiltCW");
  Bind(camera, e.QuickCam_OffsetZoom, "QuickCam_OffsetZoom");
  Bind(camera, e.QuickCam_MoveOrigin, "QuickCam_MoveOrigin");
  HMODULE files = Load("PLMTFileEx.dll");
  Bind(files, e.PLMTFileEx_SetPort, "PLMTFileEx_SetPort");
  HMODULE relay = Load("PLMTRUDPorxy.dll");
  // Only these four relay functions go through the table; SessionEngines calls others with the
  // same prefix, such as PLMTRUDProxy_Init, as linked functions.
  Bind(relay, e.PLMTRUDProxy_AddRmtInConf, "PLMTRUDProxy_AddRmtInConf");
  Bind(relay, e.PLMTRUDProxy_RemoveRmtFromConf, "PLMTRUDProxy_RemoveRmtFromConf");
  Bind(relay, e.PLMTRUDProxy_GetExchangeType, "PLMTRUDProxy_GetExchangeType");
  Bind(relay, e.PLMTRUDProxy_SCBNetworkStatus, "PLMTRUDProxy_SCBNetworkStatus");
  // Overwrites the object in place, so references obtained earlier from TheSessionLibraries stay
  // valid and see the new slots. A table set by InstallSessionLibraries before this point is lost.
  g_exports = e;
}

// Returns the live table, not a copy. Read the slot for each call, since a pointer saved elsewhere
// does not follow a later rebind or install.
SessionLibraryExports& TheSessionLibraries() { return g_exports; }

// Null slots in the given table replace bound ones too; nothing is merged.
void InstallSessionLibraries(const SessionLibraryExports& exports) { g_exports = exports; }
