#include "SessionEngines.h"

#include "plat/outsidelibs.h"

void SessionEngines::BRXServer_Init(HWND owner, const char* logFolder) { ::BRXServer_Init(owner, logFolder); }

void SessionEngines::BRXServer_SetCallbackFunc(ServerPushCallback callback) {
  ::BRXServer_SetCallbackFunc(callback);
}

int SessionEngines::PLMTRUDProxy_Init(HWND owner, const char* logFolder, int relayPort) {
  return ::PLMTRUDProxy_Init(owner, logFolder, relayPort);
}

void SessionEngines::PLMTRUDProxy_Release() { ::PLMTRUDProxy_Release(); }

// The engines are not part of this build yet: they count as absent.
int SessionEngines::PLMTVideo_Init(HWND, int) { return 0; }
int SessionEngines::PLMTGAudio_Init(HWND) { return 0; }
int SessionEngines::LoadRecorderLibrary(int, int) { return 0; }

int SessionEngines::PLMTCrypt_SetMethod(int method, const char* key, int length) {
  return ::PLMTCrypt_SetMethod(method, key, length);
}

int SessionEngines::Polling_Init() { return ::Polling_Init(); }
int SessionEngines::Polling_Release() { return ::Polling_Release(); }

namespace {
SessionEngines g_linkedEngines;
SessionEngines* g_engines = nullptr;
}  // namespace

SessionEngines& TheSessionEngines() { return g_engines ? *g_engines : g_linkedEngines; }
void SetSessionEngines(SessionEngines* engines) { g_engines = engines; }
