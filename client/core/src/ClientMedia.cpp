// Media status, peer routes, codecs, installers, the notify sound and the
// document-view switch.
#include <strings.h>

#include <string>

#include "ClientDrawing.h"
#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "Log.h"
#include "MediaEngines.h"
#include "MediaStatusRequest.h"
#include "PathUtils.h"
#include "ProcessControl.h"
#include "ServerOptions.h"
#include "plat/files.h"
#include "plat/kernel.h"

namespace {

constexpr int kNotifySoundSite = 59;
constexpr DWORD kInstallerPollMs = 1000;
constexpr DWORD kInstallerWaitMs = 30000;

int g_dfvControl = 0;

// Null counts as empty, so two missing addresses are equal; case matters.
bool SameText(LPCTSTR a, LPCTSTR b) { return std::string(a ? a : "") == std::string(b ? b : ""); }

std::string ProgramPath(const char* relative) {
  std::string folder = TheSettings().ProgramFolder;
  // The configured folder wins; the platform's program folder serves while that setting is empty.
  if (folder.empty()) folder = plat::GetProgramFolder();
  return folder + "\\" + relative;
}

}  // namespace

// Hands out the one shared instance by reference, so a changed switch affects the next relay check
// or camera installation at once.
MediaOptionSwitches& TheMediaOptionSwitches() {
  static MediaOptionSwitches switches;
  return switches;
}

int IsVideoSizeSupported(int device, int width, int height) {
  VideoEngine* video = GetVideoEngine();
  return video ? video->IsSupportedSize(device, width, height) : 0;
}

int ReportMediaStatus() {
  GlobalSettings& settings = TheSettings();
  VoiceEngine* voice = GetVoiceEngine();
  // The values are told apart by position alone, so their order must stay. Without a voice engine
  // its four entries are 0.
  const int values[13] = {settings.VideoLibraryPresent,
                          voice ? voice->GetMicVolume() : 0,
                          voice ? voice->GetSpeakerVolume() : 0,
                          voice ? voice->IsMicMuted() : 0,
                          voice ? voice->IsSpeakerMuted() : 0,
                          0,
                          0,
                          1,
                          0,
                          0,
                          settings.VideoLibraryState,
                          GetResolutionCodeSd(settings.camwidth, settings.camheight),
                          settings.fps};
  return SendCommand410Request(settings.id.c_str(), values);
}

// One side being a monitor or supporter is enough, whether this user or the peer. With the switch
// off or no controller the answer is 0, and a null peer is looked up as an empty id.
int NeedsRelayByRole(LPCTSTR peerId) {
  if (!TheMediaOptionSwitches().relayMonitorsAndSupporters) return 0;
  ConferenceController* controller = GetConferenceController();
  if (!controller) return 0;
  const char* me = TheSettings().id.c_str();
  const char* peer = peerId ? peerId : "";
  return controller->IsMonitor(me) || controller->IsSupporter(me) || controller->IsMonitor(peer) ||
                 controller->IsSupporter(peer)
             ? 1
             : 0;
}

// Works like NeedsRelayByRole, but with its own switch and the controller's relay list; again one
// listed side is enough.
int NeedsRelayByList(LPCTSTR peerId) {
  if (!TheMediaOptionSwitches().relayList) return 0;
  ConferenceController* controller = GetConferenceController();
  if (!controller) return 0;
  return controller->IsInRelayList(peerId ? peerId : "") || controller->IsInRelayList(TheSettings().id.c_str()) ? 1
                                                                                                                : 0;
}

// Returns 1 when both sides share a public address, and writes separately to relay whether traffic
// needs a relay. Equal public but different private addresses return 1 with relay 1, without
// asking about role or list. Equal public and private addresses return 1, different public ones 0,
// and in both cases role and list decide the relay. A null relay pointer is accepted.
int GetPeerRoute(LPCTSTR peerId, LPCTSTR myPublic, LPCTSTR myPrivate, LPCTSTR peerPublic, LPCTSTR peerPrivate,
                 int* relay) {
  int relayFlag = 0;
  int sameNetwork = 0;
  if (!SameText(myPublic, peerPublic)) {
    relayFlag = NeedsRelayByRole(peerId) || NeedsRelayByList(peerId) ? 1 : 0;
  } else {
    sameNetwork = 1;
    if (!SameText(myPrivate, peerPrivate)) relayFlag = 1;
    if (relayFlag == 0) relayFlag = NeedsRelayByRole(peerId) || NeedsRelayByList(peerId) ? 1 : 0;
  }
  if (relay) *relay = relayFlag;
  return sameNetwork;
}

int ChooseVideoCodec(HWND owner, DWORD type, DWORD handler, LONG quality, CodecSettings* out) {
  (void)owner;
  if (!out) return 0;
  out->size = 64;
  out->type = type;
  out->handler = handler;
  out->quality = quality;
  HMODULE library = LoadLibrary("MSVFW32.DLL");
  // By now out already carries the requested type, handler and quality, even if the library cannot
  // be loaded.
  if (!library) return 0;
  using ChooseFn = BOOL (*)(HWND, UINT, void*, void*, CodecSettings*, LPSTR);
  using FreeFn = void (*)(CodecSettings*);
  auto choose = reinterpret_cast<ChooseFn>(GetProcAddress(library, "ICCompressorChoose"));
  auto release = reinterpret_cast<FreeFn>(GetProcAddress(library, "ICCompressorFree"));
  int chosen = 0;
  if (choose && release) {
    // Key-frame, preview and all-compressors options.
    chosen = choose(owner, 13, nullptr, nullptr, out, nullptr) ? 1 : 0;
    // Both functions live in the library, so they must be called before FreeLibrary unloads it.
    release(out);
  }
  FreeLibrary(library);
  return chosen;
}

int GetCodecInfo(DWORD type, DWORD handler, void* info) {
  (void)type;
  (void)handler;
  (void)info;
  // No codec manager can be opened for query on this platform.
  return 0;
}

// Waits for the installer to finish and passes on the result of RunAndWait.
int InstallScreenCaptureHelper() {
  CProcessControl installer;
  return installer.RunAndWait(plat::ResolvePath(ProgramPath("VPDriver\\plmtscrcap.exe")), "/VERYSILENT /DISABLEPOPS");
}

// Returns 1 only when the video engine lists the camera, either beforehand or after the
// installation. With streaming and recording both switched off nothing is installed. Without a
// video engine the installation still runs, but the result is 0 because the device cannot be
// confirmed.
int InstallVirtualCamera() {
  const MediaOptionSwitches& switches = TheMediaOptionSwitches();
  if (!switches.liveStreaming && !switches.liveRecording) return 0;
  VideoEngine* video = GetVideoEngine();
  const std::string device = TheServerOptions().GetVirtualCameraName();
  if (video && video->IsExistEx(device.c_str())) return 1;

  WriteLog("Plugin required for the live streaming (or live recording) is being installed.");
  // The tool is picked by the pointer size of this program, 8 bytes meaning a 64-bit build.
  const char* tool = sizeof(void*) == 8 ? "VPDriver\\devcon64.exe" : "VPDriver\\devcon.exe";
  const std::string toolPath = ProgramPath(tool);
  const std::string parameters = "install \"" + ProgramPath("VPDriver\\VCam_WDM.inf") + "\" VCam_WDM";
  const auto started =
      reinterpret_cast<INT_PTR>(ShellExecute(nullptr, "open", toolPath.c_str(), parameters.c_str(), nullptr, SW_HIDE));
  // ShellExecute reports success with a value above 32; lower ones are error codes.
  if (started <= 32) {
    WriteLog("Virtual camera installer could not be started: %s", toolPath.c_str());
    return 0;
  }
  const std::string toolName = GetFileName(CString(toolPath.c_str())).GetString();
  CProcessControl processes;
  // The first pause gives the tool time to appear in the process list before it is looked for.
  // After it come at most 30 polls of one second, so the calling thread can block for about 31
  // seconds. A tool still running then is not stopped, and the next step starts anyway.
  Sleep(kInstallerPollMs);
  for (DWORD waited = 0; waited < kInstallerWaitMs && processes.FindProcessId(toolName) != 0;
       waited += kInstallerPollMs) {
    Sleep(kInstallerPollMs);
  }
  InstallScreenCaptureHelper();
  // Success only when the device is really there now.
  return video && video->IsExistEx(device.c_str()) ? 1 : 0;
}

namespace {
NotifySoundPlayer& SoundPlayer() {
  static NotifySoundPlayer player;
  return player;
}
}  // namespace

void SetNotifySoundPlayer(NotifySoundPlayer player) { SoundPlayer() = std::move(player); }

// Silent for sites other than kNotifySoundSite, and while no player has been set through
// SetNotifySoundPlayer.
void PlayNotifySound() {
  if (TheSettings().GetSiteCode() != kNotifySoundSite) return;
  const std::string path = plat::ResolvePath(ProgramPath("sound\\sound2.wav"));
  if (SoundPlayer()) SoundPlayer()(path);
}

void ReadDfvControlSetting() {
  const CString file(ProgramPath("Config\\Config.ini").c_str());
  const CString value = ReadIniValue(file, "info", "usedfvctrl");
  // An empty value gives 0, and so does text without a leading number. The value "2" gives 2,
  // which IsDfvControlUsed returns unchanged rather than as 1.
  g_dfvControl = value.IsEmpty() ? 0 : std::atoi(value);
}

// Stays 0 until ReadDfvControlSetting has run; later edits to the file count only after another
// read.
int IsDfvControlUsed() { return g_dfvControl; }
