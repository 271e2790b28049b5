// The live-stream publisher (dialog 275): a modeless window that publishes
// the local camera and microphone to the streaming server, as the room's live
// stream or as a live recording, through the "PLMSLS.swf" movie. It loads the
// movie, tells it to connect and to publish, announces the stream to the
// conference server (790, 791) and asks its owner, the room window, to
// destroy it with message 6131 (lParam 0 after a failure or time-out, 1 when
// the user closed it). Everything runs on the window thread.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "plat/afx.h"

inline constexpr UINT IDD_LIVE_STREAM = 275;
inline constexpr UINT WM_LIVE_STREAM_CLOSED = 6131;
inline constexpr UINT kLiveLoadTimer = 1;
inline constexpr UINT kLiveLoadTimeoutMs = 5000;
inline constexpr LPARAM kLiveClosedByFailure = 0;
inline constexpr LPARAM kLiveClosedByUser = 1;

// "%s-%04d%02d%02d-%02d%02d%02d": the stream name of a recording by `userId`
// started at the local time `when`.
std::string RecordingStreamName(const std::string& userId, const std::tm& when);
// The nine fields of "StartPublish" (see CDlgLiveStream::OnConnected).
std::string PublishArgument(const std::string& stream, const std::string& camera, int audioDevice, int mode,
                            int option27, int option28, int option29);

class CDlgLiveStream : public CDialog {
 public:
  enum class Mode { kLiveStream, kRecording };
  // The local clock; tests give one of their own.
  using LocalClock = std::function<std::tm()>;

  CDlgLiveStream(Mode mode, CWnd* owner);
  ~CDlgLiveStream() override;

  // Creates and shows the window; false when the dialog could not be made.
  BOOL CreateWindowFor();
  void SetClock(LocalClock clock) { clock_ = std::move(clock); }

  Mode GetMode() const { return mode_; }
  int GetFlashIndex() const { return flash_; }
  const std::string& GetStreamName() const { return stream_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnLoadTimeout();
  void OnMovieLoaded();
  void OnConnected();
  void OnDestroyWindow();
  void Close(LPARAM reason);
  bool CallMovie(const char* function, const std::string& argument);
  // The server address of the mode (A20 for a recording, else A18).
  std::string ServerAddress() const;

  const Mode mode_;
  CWnd* owner_;
  int flash_ = -1;
  std::string stream_;
  LocalClock clock_;
};
