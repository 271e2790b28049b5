// A capture's recording: start, the screen thread's time grid, the grab, stop
// (see RecCapture.h).
#include "RecCapture.h"

#include <algorithm>
#include <cstdio>

#include "plat/clock.h"
#include "plat/kernel.h"
#include "plat/screengrab.h"
#include "plat/win.h"

namespace plmt::rec {

// Buffers for about half a second of frames, at most 5: 8 frames per second give 4, 10 or more
// give 5, and 2 or 3 give 1. A rate below 2 is set to 2 buffers.
int VideoBufferCount(DWORD framesPerSecond) {
  if (framesPerSecond < 2) return 2;
  return int(std::min<DWORD>(framesPerSecond / 2, 5));
}

// Positions run row by row from the top left; 3 and unknown numbers give the top right. A 100x40
// logo on 960x720 lands at {430, 340} for 5 and {860, 680} for 9. A logo as large as the area or
// larger starts at 0, never at a negative corner.
POINT LogoCorner(int position, int W, int H, int w, int h) {
  const int centreX = w < W ? (W - w) / 2 : 0, centreY = h < H ? (H - h) / 2 : 0;
  const int farX = w < W ? W - w : 0, farY = h < H ? H - h : 0;
  switch (position) {
    case 1: return {0, 0};
    case 2: return {centreX, 0};
    case 4: return {0, centreY};
    case 5: return {centreX, centreY};
    case 6: return {farX, centreY};
    case 7: return {0, farY};
    case 8: return {centreX, farY};
    case 9: return {farX, farY};
    default: return {farX, 0};
  }
}

RecCapture::RecCapture() {
  const SIZE screen = plat::GetScreenSize();
  area_ = RECT{0, 0, screen.cx, screen.cy};
  // Fills options_, which OpenFile hands to the compressor, so a capture can start without any
  // codec call.
  SetVideoCodec(0, 0);
  HDC screenDC = GetDC(nullptr);
  memoryDC_ = CreateCompatibleDC(screenDC);
  ReleaseDC(nullptr, screenDC);
}

RecCapture::~RecCapture() {
  if (state_ != REC_STATE_IDLE) Stop();
  DeleteDC(memoryDC_);
}

void RecCapture::SetState(int state) {
  // The state is stored before the notice, so the screen thread, once woken, finds the new value.
  state_ = state;
  wait_.Notify();
}

BOOL RecCapture::SetScreenInput(int type, HWND window, const RECT* rect) {
  if (type < 0 || type > 2) return FALSE;
  // All checks come before the first member is changed, so a refused call leaves the previous
  // input in place. The rectangle is checked even for type 1, which does not use it.
  if (rect && (rect->right <= rect->left || rect->bottom <= rect->top)) return FALSE;
  const SIZE screen = plat::GetScreenSize();
  const RECT whole{0, 0, screen.cx, screen.cy};
  if (type == 1) {
    RECT r{};
    if (!GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top) return FALSE;
    // The window's place is read once, here; moving the window later does not move the recorded
    // area.
    area_ = r;
    cursorOffset_ = POINT{r.left, r.top};
    sourceWindow_ = window;
  } else {
    area_ = rect ? *rect : whole;
    if (type == 2 && rect) cursorOffset_ = POINT{rect->left, rect->top};
    sourceWindow_ = nullptr;  // the desktop
  }
  inputType_ = type;
  return TRUE;
}

BOOL RecCapture::SetCustomLogo(HBITMAP logo, int position) {
  BITMAP info{};
  if (!logo || !GetObjectA(logo, sizeof(info), &info)) return FALSE;
  logo_ = logo;
  logoWidth_ = info.bmWidth;
  logoHeight_ = info.bmHeight;
  // The corner is worked out from the area as it is now, so the screen input has to be set before
  // the logo.
  logoCorner_ = LogoCorner(position, area_.right - area_.left, area_.bottom - area_.top, logoWidth_, logoHeight_);
  return TRUE;
}

BOOL RecCapture::SetFileName(const char* path) {
  if (!path || std::char_traits<char>::length(path) >= 260) return FALSE;
  fileName_ = path;
  return TRUE;
}

BOOL RecCapture::SetAviOptions(DWORD framesPerSecond, int quality, int keyFrameEvery) {
  // ScreenThread divides by the rate, so 0 must not get in.
  if (framesPerSecond == 0) return FALSE;
  framesPerSecond_ = framesPerSecond;
  quality_ = quality;
  keyFrameEvery_ = keyFrameEvery;
  return TRUE;
}

BOOL RecCapture::SetVideoCodec(DWORD code, int quality) {
  videoCodecCode = code;
  videoCodecQuality = quality;
  // The options are rebuilt from the quality and key frame spacing stored at this moment, so
  // SetAviOptions has to come before this call to reach them.
  options_ = AVICOMPRESSOPTIONS{};
  options_.fccType = streamtypeVIDEO;
  options_.fccHandler = ICHANDLER_MSVC;
  options_.dwKeyFrameEvery = DWORD(keyFrameEvery_);
  options_.dwQuality = DWORD(quality_);
  options_.dwFlags = AVICOMPRESSF_KEYFRAMES;
  return TRUE;
}

BOOL RecCapture::SetVideoCodecProperty(DWORD streamType, DWORD handler, int keyFrameEvery, int quality,
                                       int frameIntervalMs, DWORD flags) {
  // The frame rate is 1000 / interval: an interval of 0 or above a second
  // would give no rate at all.
  if (frameIntervalMs < 1 || frameIntervalMs > 1000) return FALSE;
  options_ = AVICOMPRESSOPTIONS{};
  options_.fccType = streamType;
  options_.fccHandler = handler;
  options_.dwKeyFrameEvery = DWORD(keyFrameEvery);
  options_.dwQuality = DWORD(quality);
  options_.dwBytesPerSecond = DWORD(frameIntervalMs);
  options_.dwFlags = flags;
  keyFrameEvery_ = keyFrameEvery;
  quality_ = quality;
  // Whole division: 33 ms gives 30 frames per second, 66 ms gives 15, and anything above 500 ms
  // gives 1.
  framesPerSecond_ = DWORD(1000 / frameIntervalMs);
  return TRUE;
}

BOOL RecCapture::Pause() {
  if (state_ != REC_STATE_RECORDING) return FALSE;
  pausedAt_ = plat::GetClock().NowMs();
  SetState(REC_STATE_PAUSED);
  return TRUE;
}

BOOL RecCapture::Resume() {
  if (state_ != REC_STATE_PAUSED) return FALSE;
  // The pause is added before the state changes; otherwise the screen thread could wake first and
  // jump ahead on the grid by the length of the pause.
  pausedTotalMs_ += plat::GetClock().NowMs() - pausedAt_;
  SetState(REC_STATE_RECORDING);
  return TRUE;
}

bool RecCapture::OpenFile() {
  AVIFileInit();
  std::remove(fileName_.c_str());
  if (AVIFileOpen(&file_, fileName_.c_str(), OF_CREATE | OF_WRITE | OF_SHARE_EXCLUSIVE, nullptr) != AVIERR_OK) {
    NoteError(REC_ERROR_FILE_OPEN);
    return false;
  }
  AVISTREAMINFOA info{};
  info.fccType = streamtypeVIDEO;
  // One stream position lasts 1 / rate seconds, and frames are stored under their grid index: at
  // 25 frames per second, index 50 plays at 2 s.
  info.dwScale = 1;
  info.dwRate = framesPerSecond_;
  info.dwSuggestedBufferSize = format_.biSizeImage;
  info.rcFrame = RECT{0, 0, format_.biWidth, format_.biHeight};
  if (AVIFileCreateStream(file_, &stream_, &info) != AVIERR_OK) return false;
  if (AVIMakeCompressedStream(&compressed_, stream_, &options_, nullptr) != AVIERR_OK) return false;
  return AVIStreamSetFormat(compressed_, 0, &format_, sizeof(format_)) == AVIERR_OK;
}

void RecCapture::CloseRecording() {
  // The writer uses the compressed stream and the buffers, so it ends before either is released.
  // The streams then go in reverse order of their making, ahead of the file. The null checks let a
  // Start that failed halfway use this too.
  writer_.Stop();
  writer_.Free();
  if (compressed_) AVIStreamRelease(compressed_);
  if (stream_) AVIStreamRelease(stream_);
  if (file_) AVIFileRelease(file_);
  compressed_ = stream_ = nullptr;
  file_ = nullptr;
  AVIFileExit();
  if (memoryBitmap_) {
    // GDI does not delete a bitmap that is still selected into a DC, so the previous one goes back
    // first.
    SelectObject(memoryDC_, previousBitmap_);
    DeleteObject(memoryBitmap_);
    memoryBitmap_ = nullptr;
  }
}

BOOL RecCapture::Start() {
  if (state_ != REC_STATE_IDLE) return FALSE;
  state_ = REC_STATE_STARTING;
  auto fail = [this] {
    CloseRecording();
    state_ = REC_STATE_IDLE;
    return FALSE;
  };
  const int width = area_.right - area_.left, height = area_.bottom - area_.top;
  HDC screenDC = GetDC(nullptr);
  const int bits = GetDeviceCaps(screenDC, BITSPIXEL);
  // The grab draws into a bitmap of the capture's size.
  memoryBitmap_ = CreateCompatibleBitmap(screenDC, width, height);
  ReleaseDC(nullptr, screenDC);
  if (bits < 16 || !memoryBitmap_) return fail();
  previousBitmap_ = SelectObject(memoryDC_, memoryBitmap_);
  format_ = BITMAPINFOHEADER{};
  format_.biSize = sizeof(BITMAPINFOHEADER);
  format_.biWidth = width;
  format_.biHeight = height;
  format_.biPlanes = 1;
  format_.biBitCount = WORD(bits == 15 ? 16 : bits);
  format_.biCompression = BI_RGB;
  // Rows are padded to 4 bytes: at 24 bits a width of 101 needs 303 bytes and takes 304.
  format_.biSizeImage = DWORD(height * ((width * format_.biBitCount + 31) / 32 * 4));
  // Copies for this recording: a SetScreenInput made while it runs applies to the next start,
  // since the bitmap and format already have this size.
  grabArea_ = area_;
  grabOffset_ = cursorOffset_;
  if (!OpenFile()) return fail();
  if (!writer_.Prepare(VideoBufferCount(framesPerSecond_), format_.biSizeImage, compressed_)) return fail();
  // A recording that cannot write holds no frames: it does not start.
  if (!writer_.Start()) return fail();
  frames_ = 0;
  duration_ = 0;
  pausedTotalMs_ = 0;
  screenThread_ = plat::StartThread(
      [this] {
        ScreenThread();
        return DWORD(0);
      },
      THREAD_PRIORITY_LOWEST);
  if (!screenThread_) return fail();
  return TRUE;
}

BOOL RecCapture::Stop() {
  if (state_ == REC_STATE_IDLE) return FALSE;
  // A pause still open is closed as Resume would do it, so the final duration does not include it.
  if (state_ == REC_STATE_PAUSED) pausedTotalMs_ += plat::GetClock().NowMs() - pausedAt_;
  SetState(REC_STATE_STOPPING);
  if (screenThread_) {
    // Grab draws into the bitmap and fills the writer's buffers, so the thread must be gone before
    // CloseRecording frees them.
    WaitForSingleObject(screenThread_, INFINITE);
    CloseHandle(screenThread_);
    screenThread_ = nullptr;
  }
  if (writer_.GaveUp()) NoteError(REC_ERROR_VIDEO_WRITE);
  // Waits until the writer has ended, after the frame it is writing.
  CloseRecording();
  state_ = REC_STATE_IDLE;
  return TRUE;
}

void RecCapture::ScreenThread() {
  plat::Clock& clock = plat::GetClock();
  const std::uint64_t fps = framesPerSecond_;
  std::uint64_t start = clock.NowMs();
  std::uint64_t index = 0, lastIndex = 0;
  bool grabbedAny = false;
  int expected = REC_STATE_STARTING;
  // Moves on only from STARTING. A Stop that came first has already set STOPPING; overwriting that
  // would keep the loop running while Stop waits for it without end.
  state_.compare_exchange_strong(expected, REC_STATE_RECORDING);
  for (;;) {
    const int state = state_;
    if (state == REC_STATE_STOPPING || state == REC_STATE_IDLE || !writer_.Running()) break;
    if (state == REC_STATE_PAUSED) {
      wait_.UntilDone([&] { return state_ != REC_STATE_PAUSED; });
      continue;
    }
    // Paused time does not count: Pause and Resume add it up as they are
    // called, so it does not depend on when this thread wakes.
    index = (clock.NowMs() - start - pausedTotalMs_) * fps / 1000;
    duration_ = DWORD(index / fps);
    // The first frame is taken at once, even at index 0. After that the index must have grown, so
    // waking early, as after a short pause, does not store two frames at one position.
    if (!grabbedAny || index > lastIndex) {
      const bool grabbed = Grab(std::uint32_t(index));
      if (grabbed) {
        lastIndex = index;
        grabbedAny = true;
        ++frames_;
      }
      RunGrabHook(int(index), grabbed);
    }
    // Sleep until the next point of the grid, waking early on a state change.
    const std::uint64_t next = start + pausedTotalMs_ + ((index + 1) * 1000 + fps - 1) / fps;
    wait_.Until(next, [&] { return state_ != REC_STATE_RECORDING; });
  }
  if (writer_.GaveUp()) NoteError(REC_ERROR_VIDEO_WRITE);
  duration_ = DWORD(((clock.NowMs() - start - pausedTotalMs_) * fps / 1000) / fps);
}

bool RecCapture::Grab(std::uint32_t index) {
  plat::media::GrabSetup setup{.memoryDC = memoryDC_,
                  .bitmap = memoryBitmap_,
                  .area = grabArea_,
                  .cursorOffset = grabOffset_,
                  .recordCursor = recordCursor,
                  .customCursor = customCursor,
                  .format = format_};
  if (!plat::media::CopyScreen(setup)) return false;
  RecFrameBuffer* buffer = writer_.TakeFree();
  if (!buffer) return false;  // the writer is behind: this frame is dropped
  if (!plat::media::ConvertFrame(setup, buffer->data.data())) {
    // Without this the buffer would be lost to the pool, which holds 5 at most, and later frames
    // would be dropped.
    writer_.GiveBack(buffer);
    return false;
  }
  // Set before queuing, because from then on the buffer belongs to the writer thread.
  buffer->position = int(index);
  writer_.Queue(buffer);
  return true;
}

}  // namespace plmt::rec
