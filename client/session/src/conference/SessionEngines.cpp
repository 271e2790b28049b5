/*
 * Gives the conference code one object for reaching its media, relay and transfer engines. Calls
 * go to functions linked into the program, to library exports looked up at run time, or to hooks
 * that other modules fill in. A null hook, or a null export behind CallVoidExport, turns the call
 * into a no-op, so a session can run without that part. TheSessionEngines hands out the instance
 * last installed with SetSessionEngines, or the built-in one when none is set.
 */
#include "SessionEngines.h"

#include "ChatWindowService.h"
#include "SessionLibraries.h"
#include "plat/outsidelibs.h"

// The leading :: picks the global function; without it the name would resolve to this method and
// recurse without end. The same holds for the other forwarders here.
void SessionEngines::BRXServer_Init(HWND owner, const char* logFolder) { ::BRXServer_Init(owner, logFolder); }

void SessionEngines::BRXServer_SetCallbackFunc(ServerPushCallback callback) {
  ::BRXServer_SetCallbackFunc(callback);
}

int SessionEngines::PLMTRUDProxy_Init(HWND owner, const char* logFolder, int relayPort) {
  return ::PLMTRUDProxy_Init(owner, logFolder, relayPort);
}

void SessionEngines::PLMTRUDProxy_Release() { ::PLMTRUDProxy_Release(); }

void SessionEngines::AttachChatWindowTable() {
  // With no hook set, channel 4 is not registered at all. The unqualified call is this class's own
  // method, which forwards to the global function.
  if (RelayReceiveCallback callback = GetChatWindowHooks().onRelayChat) PLMTRUDProxy_SetCallback(4, callback);
}

void SessionEngines::ReleaseChatWindowTable() {
  if (void (*release)() = GetChatWindowHooks().release) release();
}

int SessionEngines::PLMTRUDProxy_SetCallback(int channel, RelayReceiveCallback callback) {
  return ::PLMTRUDProxy_SetCallback(channel, callback);
}

int SessionEngines::PLMTRUDProxy_SendUDPPacket(int channel, const void* data, int length) {
  return ::PLMTRUDProxy_SendUDPPacket(channel, data, length);
}

namespace {

// A void export of the bound table, skipped with a log line when absent.
template <class... P, class... A>
void CallVoidExport(void (*SessionLibraryExports::*member)(P...), const char* name, A... args) {
  // The slot is read from the table at call time, so a table installed later takes effect on the
  // next call. P and A are separate packs, so arguments convert to the export's own parameter
  // types.
  auto function = TheSessionLibraries().*member;
  if (function) function(args...);
  else LogMissingSessionExport(name);
}

}  // namespace

void SessionEngines::PLMTVideo_Init(HWND owner, int mode) {
  CallVoidExport(&SessionLibraryExports::PLMTVideo_Init, "PLMTVideo_Init", owner, mode);
}
int SessionEngines::PLMTVideo_IsExist() { return CALL_SESSION_EXPORT(PLMTVideo_IsExist, 0); }
void SessionEngines::PLMTVideo_Release() {
  CallVoidExport(&SessionLibraryExports::PLMTVideo_Release, "PLMTVideo_Release");
}
int SessionEngines::PLMTGAudio_Init(HWND owner) { return CALL_SESSION_EXPORT(PLMTGAudio_Init, 0, owner); }
void SessionEngines::PLMTGAudio_Stop() { CallVoidExport(&SessionLibraryExports::PLMTGAudio_Stop, "PLMTGAudio_Stop"); }
void SessionEngines::PLMTGAudio_Release() {
  CallVoidExport(&SessionLibraryExports::PLMTGAudio_Release, "PLMTGAudio_Release");
}
void SessionEngines::QuickCam_Release() { CallVoidExport(&SessionLibraryExports::QuickCam_Release, "QuickCam_Release"); }

std::uint32_t SessionEngines::PLMTGAudio_GetLastRcvTime(const char* userId) {
  return CALL_SESSION_EXPORT(PLMTGAudio_GetLastRcvTime, std::uint32_t{0}, userId);
}
std::uint32_t SessionEngines::PLMTVideo_GetLastRcvTime(const char* userId) {
  return CALL_SESSION_EXPORT(PLMTVideo_GetLastRcvTime, std::uint32_t{0}, userId);
}
std::uint32_t SessionEngines::PLMTGAudio_GetGLocInfo() {
  VoiceLocalInfo info{};
  // The tick counts only when the call reports a nonzero result; otherwise the answer is 0.
  return CALL_SESSION_EXPORT(PLMTGAudio_GetGLocInfo, 0, &info) ? info.lastSendTick : 0;
}

// The recorder holder belongs to client media; until it overrides this, no
// recorder is loaded.
int SessionEngines::LoadRecorderLibrary(int, int) { return 0; }

int SessionEngines::PLMTCrypt_SetMethod(int method, const char* key, int length) {
  return ::PLMTCrypt_SetMethod(method, key, length);
}

int SessionEngines::Polling_Init() { return ::Polling_Init(); }
int SessionEngines::Polling_Release() { return ::Polling_Release(); }

TransferHooks& GetTransferHooks() {
  // Built on first use, so hooks can be filled in during static initialisation of any module.
  static TransferHooks hooks;
  return hooks;
}

void SessionEngines::CreateFileSharingBridge(CWnd* parent, int mode) {
  if (auto hook = GetTransferHooks().createBridge) hook(parent, mode);
}
void SessionEngines::DestroyFileSharingBridge(int mode) {
  if (auto hook = GetTransferHooks().destroyBridge) hook(mode);
}
bool SessionEngines::IsFileSharingBridgeConnected(int mode) {
  auto hook = GetTransferHooks().bridgeConnected;
  // A missing hook reads as not connected.
  return hook && hook(mode);
}
void SessionEngines::RoomWindowOpened(HWND window) {
  if (auto hook = GetTransferHooks().roomWindowOpened) hook(window);
}
void SessionEngines::RoomWindowClosed(HWND window) {
  if (auto hook = GetTransferHooks().roomWindowClosed) hook(window);
}

namespace {
SessionEngines g_linkedEngines;
SessionEngines* g_engines = nullptr;
}  // namespace

SessionEngines& TheSessionEngines() { return g_engines ? *g_engines : g_linkedEngines; }
// Stores the pointer without taking ownership: the instance must outlive its use, or null must be
// passed first, which brings back g_linkedEngines.
void SetSessionEngines(SessionEngines* engines) { g_engines = engines; }
