// The live-stream publisher: loading the movie, connecting, publishing, the
// announcements and the way out through the owner.
#include "DlgLiveStream.h"

#include <cstdio>

#include "ClientDrawing.h"
#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "MovieFile.h"
#include "PLMTFlash.h"
#include "RoomRecords.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "plat/files.h"
#include "plat/resource.h"

namespace {

// Runs a movie in a dialog that publishes the user's camera and sound, either as a recording or
// live. The work advances by window messages: movie loaded leads to the connect call, connected
// leads to publishing and then to the request sent to the server. Failure and cancel only post a
// message to the owner, and the window stays until it is destroyed. WM_DESTROY stops publishing
// and deletes the movie. The mode decides the address, the stream name and the request.
PLAT_RESOURCES(LiveStreamDialog) {
  plat::DialogResource d;
  d.id = IDD_LIVE_STREAM;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
  d.cx = 320;
  d.cy = 240;
  plat::RegisterDialog(std::move(d));
}

constexpr const char* kMovieFile = "PLMSLS.swf";
constexpr int kPublishWidth = 800;
constexpr int kPublishHeight = 600;
constexpr int kRecordingMode = 0;
constexpr int kLiveMode = 1;

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

int RoomNumber() {
  ConferenceController* controller = GetConferenceController();
  return controller ? controller->GetRoomKey() : 0;
}

// The last text field of the room's record; false when the room is not listed.
bool RoomLastText(std::string& text) {
  RoomRecord record{};
  if (!TheRoomList().GetRoom(TheSettings().GroupNo, RoomNumber(), record)) return false;
  // strnlen stops at the array's end, so a field filled to the last byte without a terminator is
  // read correctly.
  text.assign(record.text3, strnlen(record.text3, sizeof record.text3));
  return true;
}

}  // namespace

// User u1 at 09:05:07 on 2 March 2026 gives u1-20260302-090507; tm_year counts from 1900 and
// tm_mon from 0.
std::string RecordingStreamName(const std::string& userId, const std::tm& when) {
  char text[512];
  std::snprintf(text, sizeof text, "%s-%04d%02d%02d-%02d%02d%02d", userId.c_str(), when.tm_year + 1900,
                when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
  return text;
}

// Nine fields separated by byte 1 and ended by byte 2, so %c gets the number 1 and not the digit.
// A negative audio device goes out as 0.
std::string PublishArgument(const std::string& stream, const std::string& camera, int audioDevice, int mode,
                            int option27, int option28, int option29) {
  char text[2048];
  std::snprintf(text, sizeof text, "%s%c%s%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c", stream.c_str(), 1, camera.c_str(), 1,
                kPublishWidth, 1, kPublishHeight, 1, audioDevice < 0 ? 0 : audioDevice, 1, mode, 1, option27, 1,
                option28, 1, option29, 2);
  return text;
}

CDlgLiveStream::CDlgLiveStream(Mode mode, CWnd* owner)
    : CDialog(IDD_LIVE_STREAM, owner), mode_(mode), owner_(owner), clock_(LocalNow) {}

CDlgLiveStream::~CDlgLiveStream() {
  // Destroyed here, while the object is still of this class, so that WM_DESTROY still reaches its
  // WindowProc and OnDestroyWindow.
  if (m_hWnd) DestroyWindow();
}

BOOL CDlgLiveStream::CreateWindowFor() { return Create(IDD_LIVE_STREAM, owner_); }

BOOL CDlgLiveStream::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(mode_ == Mode::kRecording ? "Recording" : "Live Streaming");
  CRect client;
  GetClientRect(&client);
  const std::string movie = ProgramFilePath(kMovieFile);
  flash_ = PLMTFlash_Create(this, 0, 0, client.Width(), client.Height(), SW_SHOW);
  if (flash_ < 0 || !MovieFilePresent(movie) || !PLMTFlash_LoadSWF(flash_, movie.c_str())) {
    if (flash_ >= 0) PLMTFlash_Delete(flash_);
    flash_ = -1;
    // The owner is told by a posted message; creation itself still succeeds, with flash_ at -1.
    Close(kLiveClosedByFailure);
    return TRUE;
  }
  // Covers a movie that never reports its loading.
  SetTimer(kLiveLoadTimer, kLiveLoadTimeoutMs, nullptr);
  return TRUE;
}

void CDlgLiveStream::Close(LPARAM reason) {
  // Posted and not sent, so the handler that failed has returned before the owner acts on it.
  if (owner_ && owner_->GetSafeHwnd()) ::PostMessage(owner_->GetSafeHwnd(), WM_LIVE_STREAM_CLOSED, 0, reason);
}

bool CDlgLiveStream::CallMovie(const char* function, const std::string& argument) {
  return flash_ >= 0 && PLMTFlash_CallFunc(flash_, function, argument.c_str()) != 0;
}

std::string CDlgLiveStream::ServerAddress() const {
  return TheServerOptions().AText[mode_ == Mode::kRecording ? 20 : 18];
}

void CDlgLiveStream::OnLoadTimeout() {
  // A window timer repeats, and each tick would post another closing.
  KillTimer(kLiveLoadTimer);
  Close(kLiveClosedByFailure);
}

void CDlgLiveStream::OnMovieLoaded() {
  KillTimer(kLiveLoadTimer);
  char argument[1024];
  std::snprintf(argument, sizeof argument, "%s%c", ServerAddress().c_str(), 2);
  if (!CallMovie("ConnectToFMS", argument)) Close(kLiveClosedByFailure);
}

void CDlgLiveStream::OnConnected() {
  if (!InstallVirtualCamera()) {
    Close(kLiveClosedByFailure);
    return;
  }
  const GlobalSettings& settings = TheSettings();
  const ServerOptions& options = TheServerOptions();
  const bool recording = mode_ == Mode::kRecording;
  // A recording gets its start time in the name, so a user's recordings stay apart; a live stream
  // uses the bare id.
  const std::string stream = recording ? RecordingStreamName(settings.id, clock_()) : settings.id;
  if (recording) stream_ = stream;
  const std::string argument =
      PublishArgument(stream, options.GetVirtualCameraName(), settings.AudioDeviceIDIn,
                      recording ? kRecordingMode : kLiveMode, options.A[27], options.A[28], options.A[29]);
  // Publishing comes before the request, so that nobody is told of a stream whose start was
  // refused.
  if (!CallMovie("StartPublish", argument)) {
    const char* error = PLMTFlash_GetLastError(flash_);
    MessageBox(error ? error : "", nullptr, MB_OK | MB_ICONERROR);
    Close(kLiveClosedByFailure);
    return;
  }
  std::string roomText;
  // Publishing already runs at this point; if the record is missing, StopPublish follows when the
  // window is destroyed.
  if (!RoomLastText(roomText)) {
    Close(kLiveClosedByFailure);
    return;
  }
  const std::string text = ServerAddress() + "_" + stream;
  if (recording)
    TheServerLink().SendLiveRecordRequest(RoomNumber(), roomText.c_str(), text.c_str());
  else
    TheServerLink().SendLiveStreamRequest(RoomNumber(), roomText.c_str(), text.c_str());
}

void CDlgLiveStream::OnCancel() { Close(kLiveClosedByUser); }

void CDlgLiveStream::OnDestroyWindow() {
  // No movie means nothing to stop or announce, and a second run ends here too.
  if (flash_ < 0) return;
  CallMovie("StopPublish", "");
  if (mode_ == Mode::kLiveStream) {
    // The stream ended; the room's record may be gone by now.
    std::string roomText;
    RoomLastText(roomText);
    TheServerLink().SendLiveStreamRequest(RoomNumber(), roomText.c_str(), "");
  }
  PLMTFlash_Delete(flash_);
  flash_ = -1;
}

LRESULT CDlgLiveStream::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kLiveLoadTimer) {
        OnLoadTimeout();
        return 0;
      }
      break;
    case WM_FLASH_SWF_LOAD_DONE: OnMovieLoaded(); return 0;
    case WM_FLASH_FMS_CONNECTED: OnConnected(); return 0;
    case WM_FLASH_FMS_CONNECT_FAILED: Close(kLiveClosedByFailure); return 0;
    // Breaks instead of returning, so the base class sees the message too.
    case WM_DESTROY: OnDestroyWindow(); break;
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
