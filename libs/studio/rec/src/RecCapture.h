// One capture of PLMTRec: its settings, the screen thread that grabs frames on
// the time grid, and what a recording holds open (the AVI file, its streams,
// the frame writer). Reached through the platform's handle table.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "PLMTRec.h"
#include "RecFrameWriter.h"
#include "plat/gdi.h"
#include "plat/clockwait.h"
#include "plat/handle.h"
#include "plat/vfw.h"

namespace plmt::rec {

struct AudioSettings {
  DWORD kind = 0, channelsOrRate = 0, bitsOrByteRate = 0, sampleRate = 0;
};

class RecCapture : public plat::KernelObject {
 public:
  RecCapture();
  ~RecCapture() override;

  BOOL Start();
  BOOL Stop();
  BOOL Pause();
  BOOL Resume();
  // Type as IRecSetScreenInput; false and nothing changed for another type or
  // an empty rectangle.
  BOOL SetScreenInput(int type, HWND window, const RECT* rect);
  BOOL SetCustomLogo(HBITMAP logo, int position);
  BOOL SetFileName(const char* path);
  BOOL SetAviOptions(DWORD framesPerSecond, int quality, int keyFrameEvery);
  BOOL SetVideoCodec(DWORD code, int quality);
  BOOL SetVideoCodecProperty(DWORD streamType, DWORD handler, int keyFrameEvery, int quality, int frameIntervalMs,
                             DWORD flags);

  int State() const { return state_; }
  DWORD Frames() const { return frames_; }
  DWORD Duration() const { return duration_; }
  // A writer that gave up is error 15 until the next start.
  int LastError() const { return writer_.GaveUp() ? REC_ERROR_VIDEO_WRITE : int(lastError_); }
  void NoteError(int code) { lastError_ = code; }

  int audioDevice = -1;
  int videoDevice = -1;
  std::atomic<bool> recordCursor{true};
  bool recordLogo = false;
  std::atomic<HCURSOR> customCursor{nullptr};
  AudioSettings audio;
  DWORD videoCodecCode = 0;  // stored by IRecSetAviVideoCodec only
  int videoCodecQuality = 0;

 private:
  bool OpenFile();
  void CloseRecording();
  void ScreenThread();
  bool Grab(std::uint32_t index);
  void SetState(int state);

  int inputType_ = 0;
  HWND sourceWindow_ = nullptr;
  std::string fileName_ = "C:\\Temp.avi";
  DWORD framesPerSecond_ = 2;
  int keyFrameEvery_ = 2;
  int quality_ = 8500;
  RECT area_{};
  POINT cursorOffset_{};
  AVICOMPRESSOPTIONS options_{};
  HBITMAP logo_ = nullptr;
  int logoWidth_ = 0, logoHeight_ = 0;
  POINT logoCorner_{};

  // Fixed at IRecStart.
  BITMAPINFOHEADER format_{};
  RECT grabArea_{};
  POINT grabOffset_{};
  HDC memoryDC_ = nullptr;
  HBITMAP memoryBitmap_ = nullptr;
  HGDIOBJ previousBitmap_ = nullptr;
  PAVIFILE file_ = nullptr;
  PAVISTREAM stream_ = nullptr;
  PAVISTREAM compressed_ = nullptr;
  RecFrameWriter writer_;
  HANDLE screenThread_ = nullptr;
  plat::media::ClockWait wait_;  // the screen thread's pauses; a state change wakes it

  std::atomic<int> state_{REC_STATE_IDLE};
  std::atomic<std::uint64_t> pausedAt_{0}, pausedTotalMs_{0};
  std::atomic<DWORD> frames_{0};
  std::atomic<DWORD> duration_{0};
  std::atomic<int> lastError_{REC_ERROR_NONE};
};

// The corner of a logo of w x h in a capture of W x H for a position 1-9.
POINT LogoCorner(int position, int W, int H, int w, int h);
// Video buffers of a recording at that frame rate.
int VideoBufferCount(DWORD framesPerSecond);

}  // namespace plmt::rec
