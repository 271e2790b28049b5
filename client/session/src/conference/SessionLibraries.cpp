#include "SessionLibraries.h"

#include "Log.h"
#include "plat/kernel.h"

namespace {

SessionLibraryExports g_exports;

template <class F>
void Bind(HMODULE module, F& slot, const char* name) {
  slot = module ? reinterpret_cast<F>(GetProcAddress(module, name)) : nullptr;
}

HMODULE Load(const char* fileName) {
  HMODULE module = LoadLibrary(fileName);
  if (!module) WriteLog("Library %s is not present; its calls are skipped", fileName);
  return module;
}

}  // namespace

void LogMissingSessionExport(const char* name) { WriteLog("%s skipped: its library is not loaded", name); }

void BindSessionLibraries() {
  SessionLibraryExports e;
  HMODULE video = Load("PLMTVideo.dll");
  Bind(video, e.PLMTVideo_Init, "PLMTVideo_Init");
  Bind(video, e.PLMTVideo_Release, "PLMTVideo_Release");
  Bind(video, e.PLMTVideo_SetFPS, "PLMTVideo_SetFPS");
  Bind(video, e.PLMTVideo_GetLastRcvTime, "PLMTVideo_GetLastRcvTime");
  Bind(video, e.PLMTVideo_IsExist, "PLMTVideo_IsExist");
  Bind(video, e.PLMTVideo_ShowAll, "PLMTVideo_ShowAll");
  Bind(video, e.PLMTVideo_ShowMainAlias, "PLMTVideo_ShowMainAlias");
  Bind(video, e.PLMTVideo_AddLoc, "PLMTVideo_AddLoc");
  Bind(video, e.PLMTVideo_RemoveAtLoc, "PLMTVideo_RemoveAtLoc");
  Bind(video, e.PLMTVideo_AddRmtView, "PLMTVideo_AddRmtView");
  Bind(video, e.PLMTVideo_RemoveAtRmtView, "PLMTVideo_RemoveAtRmtView");
  HMODULE audio = Load("PLMTGAudio.dll");
  Bind(audio, e.PLMTGAudio_Init, "PLMTGAudio_Init");
  Bind(audio, e.PLMTGAudio_Stop, "PLMTGAudio_Stop");
  Bind(audio, e.PLMTGAudio_Release, "PLMTGAudio_Release");
  Bind(audio, e.PLMTGAudio_GetLastRcvTime, "PLMTGAudio_GetLastRcvTime");
  Bind(audio, e.PLMTGAudio_GetGLocInfo, "PLMTGAudio_GetGLocInfo");
  Bind(audio, e.PLMTGAudio_SetSelfInfo, "PLMTGAudio_SetSelfInfo");
  HMODULE checker = Load("PLMTDCkr.dll");
  Bind(checker, e.PLMTDCkr_ChcekDevice, "PLMTDCkr_ChcekDevice");
  HMODULE camera = Load("PLMTCamCtrl.dll");
  Bind(camera, e.QuickCam_Initial, "QuickCam_Initial");
  Bind(camera, e.QuickCam_Release, "QuickCam_Release");
  HMODULE files = Load("PLMTFileEx.dll");
  Bind(files, e.PLMTFileEx_SetPort, "PLMTFileEx_SetPort");
  g_exports = e;
}

SessionLibraryExports& TheSessionLibraries() { return g_exports; }

void InstallSessionLibraries(const SessionLibraryExports& exports) { g_exports = exports; }
