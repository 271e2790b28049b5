// A capture's recording: start, the capture thread's time grid, the grab,
// compression and writing, stop (see screencam_capture.h).
#include "screencam_capture.h"

#include <cstdio>
#include <cstdlib>

#include "plat/clock.h"
#include "plat/kernel.h"
#include "plat/win.h"
#include "screencam_test_state.h"

namespace screencam {

namespace {

// Records a screen area into an AVI file or a callback from a thread of its own. Start opens
// everything on the caller's thread, then leaves it to Run, which grabs a frame for each due grid
// position and closes everything before it sets STOPPED. Stop, Pause and Resume change only the
// atomic state and the pause times, then wake the thread. The grab, buffer and stream members
// carry no lock: they belong to Start until the thread runs and to the thread after that, so Start
// joins the old thread before reopening.
std::string DefaultTempFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

int ErrorOfWrite(HRESULT result) { return result == AVIERR_COMPRESSOR ? CAM_ERROR_COMPRESSION : CAM_ERROR_FILE_WRITE; }

}  // namespace

Capture::Capture(DWORD codec, int quality) {
  settings.codec = codec ? codec : ICHANDLER_MP43;
  settings.quality = quality;
  settings.tempFolder = DefaultTempFolder();
}

// Stop is skipped in other states, where it would only note an error. Join still runs, because the
// thread uses this object's members until Run returns.
Capture::~Capture() {
  if (state_ == CAM_STATE_CAPTURING || state_ == CAM_STATE_PAUSED) Stop();
  Join();
}

void Capture::SetState(int state) {
  state_ = state;
  wait_.Notify();
}

// Only waits and does not ask for a stop, so it blocks for as long as the capture runs. Clearing
// the handle lets it be called again.
void Capture::Join() {
  if (!thread_) return;
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
}

int Capture::Open() {
  // The recording works on this copy, so settings changed while it runs take effect at the next
  // start.
  used_ = settings;
  const Settings& s = used_;
  if (s.inputKind < 0) return CAM_ERROR_INVALID_INPUT;
  if (s.output == CAM_OUTPUT_CALLBACK && !s.video) return CAM_ERROR_NO_VIDEO_CALLBACK;
  if (s.output == CAM_OUTPUT_AVI_FILE && s.tempFolder.empty()) return CAM_ERROR_TEMP_FOLDER;
  if (s.output == CAM_OUTPUT_AVI_FILE && s.fileName.empty()) return CAM_ERROR_OUTPUT_FILE;
  const SIZE screen = plat::GetScreenSize();
  RECT area = s.inputKind == CAM_INPUT_SCREEN ? RECT{0, 0, screen.cx, screen.cy} : s.area;
  if (s.roundFrameSize) {
    // Clearing the lowest bit makes the size even while left and top stay put: 321 becomes 320. A
    // width of 1 becomes 0 and is refused below.
    area.right = area.left + ((area.right - area.left) & ~1);
    area.bottom = area.top + ((area.bottom - area.top) & ~1);
  }
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return CAM_ERROR_INVALID_INPUT;

  HDC screenDC = GetDC(nullptr);
  const int screenBits = GetDeviceCaps(screenDC, BITSPIXEL);
  grab_ = plat::media::GrabSetup{};
  grab_.memoryDC = CreateCompatibleDC(screenDC);
  grab_.bitmap = CreateCompatibleBitmap(screenDC, width, height);
  ReleaseDC(nullptr, screenDC);
  // Failing returns from here on leave handles open; Start answers them with Close.
  if (!grab_.memoryDC || !grab_.bitmap) return CAM_ERROR_RESOURCES;
  previousBitmap_ = SelectObject(grab_.memoryDC, grab_.bitmap);
  grab_.area = area;
  grab_.cursorOffset = POINT{area.left, area.top};
  grab_.recordCursor = s.recordCursor;
  BITMAPINFOHEADER& format = grab_.format;
  format.biSize = sizeof(BITMAPINFOHEADER);
  format.biWidth = width;
  format.biHeight = height;
  format.biPlanes = 1;
  // Frames keep the screen's depth where a codec takes it (15 bits as 16).
  format.biBitCount = WORD(screenBits >= 32 ? 32 : screenBits >= 24 ? 24 : screenBits >= 15 ? 16 : 24);
  format.biCompression = BI_RGB;
  // Rows are padded to whole 4-byte units: 322 pixels of 24 bits are 7728 bits, which gives 242
  // units or 968 bytes.
  format.biSizeImage = DWORD(height * ((width * format.biBitCount + 31) / 32 * 4));
  frame_.assign(format.biSizeImage, 0);
  if (s.output == CAM_OUTPUT_CALLBACK) return CAM_ERROR_NONE;

  AVIFileInit();
  std::remove(s.fileName.c_str());
  if (AVIFileOpen(&file_, s.fileName.c_str(), OF_CREATE | OF_WRITE | OF_SHARE_EXCLUSIVE, nullptr) != AVIERR_OK)
    return CAM_ERROR_FILE_OPEN;
  const Rate& rate = s.customPlayback ? s.playback : s.capture;
  AVISTREAMINFOA info{};
  info.fccType = streamtypeVIDEO;
  info.fccHandler = s.codec;
  // Rate over scale is frames per second: 5 frames per 2 times 60 seconds is 5/120. A custom
  // playback rate changes only this header, not the capture grid.
  info.dwRate = DWORD(rate.frames);
  info.dwScale = DWORD(rate.per * rate.unitSeconds);
  info.dwSuggestedBufferSize = format.biSizeImage;
  info.rcFrame = RECT{0, 0, width, height};
  if (AVIFileCreateStream(file_, &stream_, &info) != AVIERR_OK) return CAM_ERROR_FILE_OPEN;
  AVICOMPRESSOPTIONS options{};
  options.fccType = streamtypeVIDEO;
  options.fccHandler = s.codec;
  options.dwKeyFrameEvery = DWORD(s.keyFrameRate);
  options.dwQuality = DWORD(s.quality);
  options.dwBytesPerSecond = DWORD(s.dataRate) * 1024;
  options.dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES | (s.dataRate > 0 ? AVICOMPRESSF_DATARATE : 0);
  options.lpParms = s.codecState.empty() ? nullptr : const_cast<std::uint8_t*>(s.codecState.data());
  options.cbParms = DWORD(s.codecState.size());
  // An unknown codec and a state block the codec refuses both leave it unopened.
  if (AVIMakeCompressedStream(&compressed_, stream_, &options, nullptr) != AVIERR_OK) return CAM_ERROR_CODEC_OPEN;
  if (AVIStreamSetFormat(compressed_, 0, &format, sizeof(format)) != AVIERR_OK) return CAM_ERROR_CODEC_FORMAT;
  return CAM_ERROR_NONE;
}

// Also called after a partly failed Open, hence the test of each member. The streams are released
// before the file they belong to.
void Capture::Close() {
  if (compressed_) AVIStreamRelease(compressed_);
  if (stream_) AVIStreamRelease(stream_);
  const bool hadFile = file_ != nullptr;
  if (file_) AVIFileRelease(file_);  // the last reference completes the file
  compressed_ = stream_ = nullptr;
  file_ = nullptr;
  if (hadFile) AVIFileExit();
  if (grab_.memoryDC) {
    // A bitmap cannot be deleted while it is selected into a device context, so the previous one
    // goes back first.
    if (previousBitmap_) SelectObject(grab_.memoryDC, previousBitmap_);
    DeleteDC(grab_.memoryDC);
  }
  if (grab_.bitmap) DeleteObject(grab_.bitmap);
  grab_ = plat::media::GrabSetup{};
  previousBitmap_ = nullptr;
  frame_.clear();
  frame_.shrink_to_fit();
}

BOOL Capture::Start() {
  if (state_ != CAM_STATE_READY && state_ != CAM_STATE_STOPPED) {
    NoteError(CAM_ERROR_INVALID_STATE);
    return FALSE;
  }
  Join();
  if (const int forced = test::StartFailure()) {
    NoteError(forced);
    return FALSE;
  }
  lastError_ = CAM_ERROR_NONE;
  // The state is untouched so far, so a failed start leaves the capture READY or STOPPED as it
  // was.
  if (const int error = Open()) {
    Close();
    NoteError(error);
    return FALSE;
  }
  pausedTotalMs_ = 0;
  // With pausedAt_ equal to the start, the first resume of a capture started paused counts the
  // whole wait as paused time.
  startMs_ = pausedAt_ = plat::GetClock().NowMs();
  // Set before the thread exists, because Run acts on the state at once and a later store could
  // overwrite a STOPPED it has set.
  state_ = used_.startPaused ? CAM_STATE_PAUSED : CAM_STATE_CAPTURING;
  test::ThreadStarted();
  thread_ = plat::StartThread([this] {
    Run();
    test::ThreadEnded();
    return DWORD(0);
  });
  if (!thread_) {
    test::ThreadEnded();
    Close();
    state_ = CAM_STATE_READY;
    NoteError(CAM_ERROR_RESOURCES);
    return FALSE;
  }
  return TRUE;
}

// Returns once the stop is requested; the file is complete only when the state reads STOPPED.
BOOL Capture::Stop() {
  // The capture thread may end on its own meanwhile (a failed write): only a
  // capture still running becomes "stopping".
  int state = state_;
  while (state == CAM_STATE_CAPTURING || state == CAM_STATE_PAUSED) {
    if (state_.compare_exchange_weak(state, CAM_STATE_STOPPING)) {
      wait_.Notify();
      return TRUE;
    }
  }
  NoteError(CAM_ERROR_INVALID_STATE);
  return FALSE;
}

BOOL Capture::Pause() {
  const std::uint64_t now = plat::GetClock().NowMs();
  int expected = CAM_STATE_CAPTURING;
  if (!state_.compare_exchange_strong(expected, CAM_STATE_PAUSED)) {
    NoteError(CAM_ERROR_INVALID_STATE);
    return FALSE;
  }
  pausedAt_ = now;
  wait_.Notify();
  return TRUE;
}

BOOL Capture::Resume() {
  if (state_ != CAM_STATE_PAUSED) {
    NoteError(CAM_ERROR_INVALID_STATE);
    return FALSE;
  }
  // The total must grow before the state changes, or the woken thread would count the pause as
  // recorded time and jump ahead on the grid.
  pausedTotalMs_ += plat::GetClock().NowMs() - pausedAt_;
  int expected = CAM_STATE_PAUSED;
  if (!state_.compare_exchange_strong(expected, CAM_STATE_CAPTURING)) {
    NoteError(CAM_ERROR_INVALID_STATE);
    return FALSE;
  }
  wait_.Notify();
  return TRUE;
}

void Capture::Run() {
  plat::Clock& clock = plat::GetClock();
  const std::uint64_t frames = std::uint64_t(used_.capture.frames), periodMs = used_.capture.PeriodsMs();
  // The grid starts where the capture started; a capture started paused
  // begins at its resume.
  const std::uint64_t start = startMs_;
  std::int64_t last = -1;
  int error = CAM_ERROR_NONE;
  for (;;) {
    const int state = state_;
    if (state == CAM_STATE_STOPPING) break;
    if (state == CAM_STATE_PAUSED) {
      wait_.UntilDone([&] { return state_ != CAM_STATE_PAUSED; });
      continue;
    }
    // Paused time does not count: Pause and Resume add it up as they are
    // called, so it does not depend on when this thread wakes.
    const std::uint64_t index = (clock.NowMs() - start - pausedTotalMs_) * frames / periodMs;
    // Only the newest due position is grabbed; positions missed meanwhile are not made up. At 5
    // frames a second, 600 ms gives 600 * 5 / 1000 = 3.
    if (std::int64_t(index) > last) {
      const int result = GrabAndWrite(std::uint32_t(index));
      // A failed grab (-1) is not fatal: the position stays unwritten and the loop goes on.
      if (result == 0) last = std::int64_t(index);
      test::RunGridHook(int(index), result == 0);
      if (result > 0) {
        error = result;
        break;
      }
    }
    // Sleep until the next point of the grid, waking early on a state change.
    const std::uint64_t next = start + pausedTotalMs_ + ((index + 1) * periodMs + frames - 1) / frames;
    wait_.Until(next, [&] { return state_ != CAM_STATE_CAPTURING; });
  }
  // A write that failed ends the capture; what was written stays readable.
  Close();
  if (error) NoteError(error);
  // Comes last, so whoever sees STOPPED finds the file closed and the error noted.
  state_ = CAM_STATE_STOPPED;
}

int Capture::GrabAndWrite(std::uint32_t index) {
  if (!plat::media::CopyScreen(grab_) || !plat::media::ConvertFrame(grab_, frame_.data())) return -1;
  if (used_.output == CAM_OUTPUT_CALLBACK) {
    // Runs on the capture thread, and the next grab overwrites frame_, so the callback must copy
    // what it wants to keep.
    used_.video(used_.videoUser, &grab_.format, frame_.data(), LONG(index));
    return 0;
  }
  // The grid index is the stream position, so skipped positions stay gaps and playback keeps its
  // timing.
  const HRESULT written = AVIStreamWrite(compressed_, LONG(index), 1, frame_.data(), LONG(frame_.size()), 0, nullptr,
                                         nullptr);
  return written == AVIERR_OK ? 0 : ErrorOfWrite(written);
}

}  // namespace screencam
