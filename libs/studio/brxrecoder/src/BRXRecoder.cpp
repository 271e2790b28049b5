// BRXRecoder's exports over the one recorder of the process (see
// include/BRXRecoder.h).
#include "BRXRecoder.h"

#include <memory>

#include "ScreenCodecRecorder.h"

namespace {

// Empty until BRXRecorder_Init succeeds and again after a release. It is returned by reference so
// that the exports can fill and reset the one pointer.
std::unique_ptr<plmt::brx::ScreenCodecRecorder>& Recorder() {
  static std::unique_ptr<plmt::brx::ScreenCodecRecorder> recorder;
  return recorder;
}

}  // namespace

extern "C" {

// Returns 0 without touching the running recorder when there is one already; a new codec or
// quality needs BRXRecorder_Release first.
int BRXRecorder_Init(int codec, int quality) {
  auto& recorder = Recorder();
  if (recorder) return 0;
  recorder = std::make_unique<plmt::brx::ScreenCodecRecorder>();
  if (!recorder->Create(codec, quality)) {
    // Dropping the half-made recorder lets a later Init try again instead of being refused.
    recorder.reset();
    return 0;
  }
  return 1;
}

// Does nothing without a recorder. It destroys the capture without the wait that StopRecord makes.
void BRXRecorder_Release() { Recorder().reset(); }

BOOL BRXRecorder_StartRecord(HWND window, const char* aviPath, int left, int top, int right, int bottom,
                             int framesPerSecond, DWORD codec, int quality, BOOL recordCursor) {
  auto& recorder = Recorder();
  if (!recorder) return FALSE;
  return recorder->StartRecord(window, aviPath, RECT{left, top, right, bottom}, framesPerSecond, codec, quality,
                               recordCursor)
             ? TRUE
             : FALSE;
}

void BRXRecorder_StopRecord() {
  if (auto& recorder = Recorder()) recorder->StopRecord();
}

void BRXRecorder_PauseRecord() {
  if (auto& recorder = Recorder()) recorder->PauseRecord();
}

void BRXRecorder_ResumeRecord() {
  if (auto& recorder = Recorder()) recorder->ResumeRecord();
}

// The second parameter is ignored; before Init the answer is 0 and codec is left unwritten.
int BRXRecorder_VideoSetup(DWORD* codec, int) {
  auto& recorder = Recorder();
  return recorder ? recorder->VideoSetup(codec) : 0;
}

int BRXRecorder_GetSelectedCodecName(char* buffer) {
  auto& recorder = Recorder();
  return recorder ? recorder->GetSelectedCodecName(buffer) : 0;
}

}  // extern "C"
