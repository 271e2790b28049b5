// The recording table of the engine libraries' exports: every call the media
// adapters make is written as one line, and the answers come from the
// fields of the table's state.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "GlobalSettings.h"
#include "ServerOptions.h"
#include "SessionLibraries.h"

namespace media_test {

// calls keeps the lines in the order the calls were made; the other fields are answers that a test
// sets before it uses an adapter. Assigning {} brings back the defaults below, in which starting
// the sound and adding users succeed and no camera or format exists.
struct Recorded {
  std::vector<std::string> calls;
  int startResult = 1;
  int userAddResult = 1;
  int relayAddResult = 1;
  int exchangeType = 0;
  // Kept apart from driverNames, so a test sets both: the count function answers with this field,
  // while the name function goes by the size of the vector.
  int driverCount = 0;
  std::vector<std::string> driverNames;
  std::vector<std::pair<int, int>> formats;  // of every row
  int supported = 0;
  int localView = 4;
  HRESULT stackResult = 0;
  int cameraInitial = 1;
  int videoWidth = 0, videoHeight = 0;
};
// One object for the whole program, since an inline variable is shared by the source files that
// include this header. The functions in the table capture nothing and reach their state through
// it.
inline Recorded g_rec;

// Declared apart from its definition because GCC does not take such an attribute on a function
// definition. It has the compiler check the arguments against the format string.
inline void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void Note(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  // Writes at most 511 characters and the closing zero; a longer line is cut, not overrun.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_rec.calls.emplace_back(line);
}

// Note returns nothing, so the comma form writes the line first and then returns the value after
// the comma. Functions not set here keep what SessionLibraryExports starts with.
inline SessionLibraryExports RecordingExports() {
  SessionLibraryExports e;
  e.PLMTGAudio_Init = [](HWND) { return Note("audio init"), 1; };
  e.PLMTGAudio_Start = [](int in, int out) { return Note("audio start %d %d", in, out), g_rec.startResult; };
  e.PLMTGAudio_Stop = [] { Note("audio stop"); };
  e.PLMTGAudio_Release = [] { Note("audio release"); };
  e.PLMTGAudio_SetAGCStatus = [](int on) { return Note("agc %d", on), 1; };
  e.PLMTGAudio_UserAdd = [](const char* id) { return Note("voice add %s", id), g_rec.userAddResult; };
  e.PLMTGAudio_UserRemoveAt = [](const char* id) { Note("voice remove %s", id); };
  e.PLMTGAudio_MicMute = [](int on) { Note("mic mute %d", on); };
  // Leaves no line, so a test can ask for the tick and still compare calls exactly.
  e.PLMTGAudio_GetGLocInfo = [](VoiceLocalInfo* info) {
    info->lastSendTick = 777;
    return 1;
  };
  e.PLMTVideo_Init = [](HWND, int mode) { Note("video init %d", mode); };
  e.PLMTVideo_SetUseRmtThread = [](int flag) { Note("remote thread %d", flag); };
  e.PLMTVideo_SetPlayOption = [](int a, int b) { return Note("play option %d %d", a, b), 1; };
  e.PLMTVideo_SetSelfInfo = [](const char* id, const char* alias, const char*, const char* log, int identity) {
    Note("self %s %s %s %d", id, alias, log, identity);
  };
  e.PLMTVideo_SetPktSleepTime = [](int ms) { return Note("sleep %d", ms), 1; };
  e.PLMTVideo_Start = [] { return Note("video start"), 1; };
  e.PLMTVideo_SetFPS = [](int fps) { return Note("fps %d", fps), 1; };
  e.PLMTVideo_SetQuality = [](int q) { return Note("quality %d", q), 1; };
  e.PLMTVideo_StartCapture = [](int room, int device, int w, int h) {
    return Note("capture %d %d %dx%d", room, device, w, h), 1;
  };
  e.PLMTVideo_GetDriverCount = [] { return g_rec.driverCount; };
  // May write up to 256 bytes, so the caller's buffer must be at least that large. An index
  // outside driverNames answers 0 and leaves the buffer as it was.
  e.PLMTVideo_GetDriverName = [](int index, char* out) {
    if (index < 0 || index >= int(g_rec.driverNames.size())) return 0;
    std::snprintf(out, 256, "%s", g_rec.driverNames[std::size_t(index)].c_str());
    return 1;
  };
  e.PLMTVideo_GetSupportedSize = [] { Note("supported sizes"); };
  e.PLMTVideo_GetSupportedFormatCount = [](int) { return int(g_rec.formats.size()); };
  // The camera row is ignored. An index outside the list answers 0 and leaves w and h untouched.
  e.PLMTVideo_GetSupportedFormat = [](int, int index, int* w, int* h) {
    if (index < 0 || index >= int(g_rec.formats.size())) return 0;
    *w = g_rec.formats[std::size_t(index)].first;
    *h = g_rec.formats[std::size_t(index)].second;
    return 1;
  };
  e.PLMTVideo_IsSupportedSize = [](int row, int w, int h) { return Note("is supported %d %dx%d", row, w, h), g_rec.supported; };
  e.PLMTVideo_GetVideoRes = [](const char*, int* w, int* h, int) {
    *w = g_rec.videoWidth;
    *h = g_rec.videoHeight;
  };
  e.PLMTVideo_AddLoc = [](HWND, int l, int t, int r, int b, int option, int caption) {
    return Note("add local %d,%d,%d,%d %d %d", l, t, r, b, option, caption), g_rec.localView;
  };
  e.PLMTVideo_RemoveAtLoc = [](int view) { Note("remove local %d", view); };
  e.PLMTVideo_LocMovePos = [](int view, int l, int t, int r, int b) { Note("move local %d %d,%d,%d,%d", view, l, t, r, b); };
  // The window handle is not printed, so the line does not change from run to run. An empty alias
  // shows as two spaces in a row.
  e.PLMTVideo_AddRmt = [](const char* id, const char* alias, int kind, HWND, int value) {
    return Note("add remote %s %s kind %d value %d", id, alias, kind, value), 1;
  };
  e.PLMTVideo_AddRmtView = [](const char* id, HWND, int l, int t, int r, int b, int option, int) {
    return Note("add remote view %s %d,%d,%d,%d %d", id, l, t, r, b, option), 0;
  };
  e.PLMTVideo_RemoveAtRmt = [](const char* id) { Note("remove remote %s", id); };
  e.PLMTVideo_RmtMovePos = [](const char* id, int view, int l, int t, int r, int b) {
    Note("move remote %s %d %d,%d,%d,%d", id, view, l, t, r, b);
  };
  e.PLMTVideo_ShowRmtVideo = [](const char* id, int show) { return Note("show remote %s %d", id, show), 1; };
  e.PLMTVideo_SetDataSend = [](int on, int second) { return Note("video send %d %d", on, second), 1; };
  e.PLMTVideo_PauseLocVideo = [](int pause) { Note("pause local %d", pause); };
  e.PLMTVideo_PauseRmtVideo = [](const char* id, int pause) { Note("pause remote %s %d", id, pause); };
  // The line reads id, local address and port, nat address and port, then the same and relay
  // flags. A relayAddResult of 0 makes a remote tile stop after this call.
  e.PLMTRUDProxy_AddRmtInConf = [](const char* id, const char* local, int port, const char* nat, int natPort,
                                   int same, int relay) {
    return Note("relay add %s %s:%d %s:%d %d %d", id, local, port, nat, natPort, same, relay), g_rec.relayAddResult;
  };
  e.PLMTRUDProxy_RemoveRmtFromConf = [](const char* id) { Note("relay remove %s", id); };
  e.PLMTRUDProxy_GetExchangeType = [] { return g_rec.exchangeType; };
  e.QuickCam_Initial = [] { return Note("cam initial"), HRESULT(g_rec.cameraInitial); };
  e.QuickCam_Release = [] { Note("cam release"); };
  e.QuickCam_CallbackCmpleted = [](QuickCamCompletion, unsigned long, unsigned long) { Note("cam callback"); };
  e.QuickCam_InitialStack = [] { return Note("stack"), g_rec.stackResult; };
  e.QuickCam_PushPanCW = [](long step) { return Note("push pan %ld", step), HRESULT(0); };
  e.QuickCam_PushTiltCW = [](long step) { return Note("push tilt %ld", step), HRESULT(0); };
  e.QuickCam_Start = [] { return Note("start"), HRESULT(0); };
  e.QuickCam_OffsetPanCW = [](long step) { return Note("pan %ld", step), HRESULT(0); };
  e.QuickCam_OffsetTiltCW = [](long step) { return Note("tilt %ld", step), HRESULT(0); };
  e.QuickCam_OffsetZoom = [](long step) { return Note("zoom %ld", step), HRESULT(0); };
  e.QuickCam_MoveOrigin = [] { return Note("origin"), HRESULT(0); };
  return e;
}

// The recording table, a settings folder of the test's own and the options
// back to their defaults; the settings the adapters read are restored after.
class AdapterScope {
 public:
  // The order counts: the installed table is copied before the recording one replaces it, and the
  // settings are saved before a test can change them.
  AdapterScope() {
    g_rec = {};
    saved_ = TheSessionLibraries();
    InstallSessionLibraries(RecordingExports());
    // The process id keeps test programs that run side by side out of each other's folders.
    home_ = std::filesystem::temp_directory_path() / ("plmt_media_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    // The 1 replaces a value already in the environment, so the three folders lead to the test's
    // own and not to the user's.
    setenv("XDG_DATA_HOME", home_.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    GlobalSettings& s = TheSettings();
    in_ = s.AudioDeviceIDIn, out_ = s.AudioDeviceIDOut, agc_ = s.AudioAGCFunc, capture_ = s.videocapture;
    camindex_ = s.camindex, camwidth_ = s.camwidth, camheight_ = s.camheight, site_ = s.GetSiteCode();
    prior_ = s.OriginalSiteCode, fps_ = s.fps, permitted_ = s.CameraControlPermitted;
    TheServerOptions().Reset();
  }
  ~AdapterScope() {
    InstallSessionLibraries(saved_);
    GlobalSettings& s = TheSettings();
    s.AudioDeviceIDIn = in_, s.AudioDeviceIDOut = out_, s.AudioAGCFunc = agc_, s.videocapture = capture_;
    s.camindex = camindex_, s.camwidth = camwidth_, s.camheight = camheight_, s.SetSiteCode(site_);
    s.OriginalSiteCode = prior_, s.fps = fps_, s.CameraControlPermitted = permitted_;
    TheServerOptions().Reset();
    // With the error_code the removal reports a failure without throwing; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

 private:
  SessionLibraryExports saved_;
  std::filesystem::path home_;
  int in_, out_, agc_, capture_, camindex_, camwidth_, camheight_, site_, prior_, fps_, permitted_;
};

// Whether `calls` holds a line that begins with `prefix`.
inline bool Called(const std::string& prefix) {
  // rfind with position 0 looks at the start of the line and nowhere else. The match is by prefix:
  // "voice add ann" would also be found in "voice add anna".
  for (const std::string& call : g_rec.calls)
    if (call.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace media_test
