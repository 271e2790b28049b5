// The one recorder of BRXRecoder: the screen codec library's capture object
// and the codec settings it starts with (see include/BRXRecoder.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plat/types.h"

namespace plmt::brx {

// What a start hands the capture object, one field per option, in order.
struct RecorderStartOptions {
  std::int32_t inputKind = 2;  // a window and a rectangle
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::int32_t optimalCaptureFrameRate = 0;
  std::int32_t captureFrames = 0;
  std::int32_t perCount = 1;
  std::int32_t frameRateUnitCode = 0;  // 0: seconds, 1: minutes, 2: hours
  std::int32_t startPaused = 0;
  std::int32_t captureLayeredWindows = 0;
  std::int32_t cursorHighlight = 0;
  std::int32_t clickHighlight[3] = {0, 0, 0};
  std::int32_t captureMode = 0;
  std::int32_t recordCursor = 0;
  std::int32_t boostPriority = 0;
  std::int32_t hideCaptureRectangle = 1;
  std::int32_t captureRectanglePan = 0;
  std::int32_t output = 1;
  std::int32_t audioSource = 0;
  std::int32_t audioCaptureDevice = 0;
  char tempFolder[260] = {};
  char fileName[260] = {};
};

// Seconds of a frame-rate unit code.
int UnitSeconds(std::int32_t unitCode);

class ScreenCodecRecorder {
 public:
  // Creates the capture object; false when the library refuses it.
  bool Create(int codec, int quality);
  ~ScreenCodecRecorder();

  bool StartRecord(HWND window, const char* aviPath, const RECT& rect, int framesPerSecond, DWORD codec, int quality,
                   BOOL recordCursor);
  void StopRecord();
  void PauseRecord();
  void ResumeRecord();
  int VideoSetup(DWORD* codec);
  int GetSelectedCodecName(char* buffer) const;

 private:
  bool ApplyCodec(DWORD codec, int quality);
  bool Configure(HWND window, const RecorderStartOptions& o);
  // Reads the codec settings and state back from the capture object.
  bool ReadBack();

  HANDLE capture_ = nullptr;
  std::vector<std::uint8_t> codecState_;  // from the chooser; empty: none
  DWORD codec_ = 0;
  int keyFrameRate_ = 0;
  int dataRate_ = 0;
  int quality_ = 0;
  std::string text_;
};

}  // namespace plmt::brx
