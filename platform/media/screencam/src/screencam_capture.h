// One capture object of libScreenCam: its settings, what a recording holds
// open, and the capture thread (see ScreenCam.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "ScreenCam.h"
#include "plat/avifile.h"
#include "plat/clockwait.h"
#include "plat/handle.h"
#include "plat/screengrab.h"

namespace screencam {

struct Rate {
  int frames = 15, per = 1, unitSeconds = 1;
  std::uint64_t PeriodsMs() const { return std::uint64_t(per) * std::uint64_t(unitSeconds) * 1000; }
};

struct Settings {
  int inputKind = -1;  // not set
  HWND window = nullptr;  // owner of the dialogs
  RECT area{};
  Rate capture;
  bool startPaused = false;
  bool recordCursor = true;
  bool roundFrameSize = false;
  int output = CAM_OUTPUT_AVI_FILE;
  CamVideoCallback video = nullptr;
  void* videoUser = nullptr;
  std::string tempFolder;
  std::string fileName;
  bool customPlayback = false;
  Rate playback;
  DWORD codec = 0;
  int keyFrameRate = 0;
  int dataRate = 0;  // kilobytes per second
  int quality = 0;
  std::vector<std::uint8_t> codecState;
  // Kept without effect.
  bool optimalRate = false, layeredWindows = false, cursorHighlight = false, boostPriority = false;
  bool hideRectangle = false, rectanglePan = false, fileSaveDialog = false, saveAudioFile = false;
  bool clickHighlight[3] = {};
  int captureMode = 0, audioDevice = 0, opacity = 100;
  HWND dialogOwner = nullptr;
};

class Capture : public plat::KernelObject {
 public:
  Capture(DWORD codec, int quality);
  ~Capture() override;

  BOOL Start();
  BOOL Stop();
  BOOL Pause();
  BOOL Resume();
  // Waits for the capture thread of a stopped capture.
  void Join();
  int State() const { return state_; }
  int LastError() const { return lastError_; }
  void NoteError(int code) { lastError_ = code; }

  Settings settings;

 private:
  int Open();  // 0 or the last error
  void Close();
  void Run();
  // 0 when written (or grabbed for the callback), -1 when the grab failed,
  // else the error that ends the capture.
  int GrabAndWrite(std::uint32_t index);
  void SetState(int state);

  Settings used_;  // the settings of the running capture
  plat::media::GrabSetup grab_;
  HGDIOBJ previousBitmap_ = nullptr;
  std::vector<std::uint8_t> frame_;
  PAVIFILE file_ = nullptr;
  PAVISTREAM stream_ = nullptr, compressed_ = nullptr;
  HANDLE thread_ = nullptr;
  plat::media::ClockWait wait_;  // the capture thread's pauses; a state change wakes it
  std::atomic<int> state_{CAM_STATE_READY};
  std::atomic<int> lastError_{CAM_ERROR_NONE};
  std::uint64_t startMs_ = 0;
  std::atomic<std::uint64_t> pausedAt_{0}, pausedTotalMs_{0};
};

}  // namespace screencam
