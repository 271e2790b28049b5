// The silent microphone level check: PLMTDCkr_StartDecibelCheck and friends.
// The recording's completion function runs on the sound thread and only posts
// each buffer's level to the hidden window, which calls the caller's callback.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "LevelMeters.h"
#include "PLMTDCkr.h"
#include "SoundDeviceList.h"
#include "plat/mmsystem.h"
#include "plat/win.h"

namespace devcheck {

namespace {

constexpr int kLevelWindowId = 4103;
constexpr UINT kLevelMessage = 1124;
constexpr int kMeterBuffers = 10;
constexpr DWORD kMeterRate = 11025;
constexpr DWORD kMeterBufferBytes = kMeterRate / 20;  // 0.05 s of 8-bit mono: 551 bytes
constexpr int kOpenWaitMs = 1000;
constexpr int kStopWaitMs = 100;

std::atomic<AudioLevelCallback> g_callback{nullptr};

class CWaveLevelMeter {
 public:
  explicit CWaveLevelMeter(HWND window) : window_(window) {}
  ~CWaveLevelMeter() { Stop(); }

  bool Start() {
    UINT device = 0;
    WAVEINCAPS caps{};
    if (waveInGetNumDevs() == 0) return false;
    // Device 0 is preferred; the wave mapper stands in when its capabilities can't be read.
    if (waveInGetDevCaps(0, &caps, sizeof caps) != MMSYSERR_NOERROR) device = WAVE_MAPPER;
    const WAVEFORMATEX format = MonoPcmFormat(kMeterRate, 8);
    // A query only asks whether the format is supported and opens nothing, so there is no handle
    // to close on failure.
    if (waveInOpen(nullptr, device, &format, 0, 0, WAVE_FORMAT_QUERY) != MMSYSERR_NOERROR) return false;
    if (waveInOpen(&wave_, device, &format, reinterpret_cast<DWORD_PTR>(&Done), reinterpret_cast<DWORD_PTR>(this),
                   CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
      wave_ = nullptr;
      return false;
    }
    {
      std::unique_lock lock(mutex_);
      // Waits for Done to report WIM_OPEN. The result is ignored, so after a second the start goes
      // on regardless.
      changed_.wait_for(lock, std::chrono::milliseconds(kOpenWaitMs), [this] { return opened_; });
    }
    // 127 is the value EightBitLevel counts as silence. The ten buffers share this one block, so
    // it must not be resized while they are queued.
    bytes_.assign(std::size_t(kMeterBuffers) * kMeterBufferBytes, 127);
    for (int i = 0; i < kMeterBuffers; ++i) {
      WAVEHDR& h = headers_[i];
      h = {};
      h.lpData = reinterpret_cast<LPSTR>(bytes_.data() + std::size_t(i) * kMeterBufferBytes);
      h.dwBufferLength = kMeterBufferBytes;
      waveInPrepareHeader(wave_, &h, sizeof h);
      waveInAddBuffer(wave_, &h, sizeof h);
      ++queued_;
    }
    waveInStart(wave_);
    return true;
  }

  void Stop() {
    if (!wave_) return;
    // Must be set before the reset, which hands the queued buffers back through Done; without it
    // they would be queued again. It is never cleared, so a meter serves for one run.
    stopping_ = true;
    waveInStop(wave_);
    waveInReset(wave_);
    {
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, std::chrono::milliseconds(kStopWaitMs), [this] { return queued_ == 0; });
    }
    for (WAVEHDR& h : headers_)
      if (h.dwFlags & WHDR_PREPARED) waveInUnprepareHeader(wave_, &h, sizeof h);
    waveInClose(wave_);
    wave_ = nullptr;
    // Freed only after the close, because the headers point into this memory.
    bytes_.clear();
  }

 private:
  static void CALLBACK Done(HANDLE, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
    auto* self = reinterpret_cast<CWaveLevelMeter*>(instance);
    if (msg == WIM_OPEN) {
      std::lock_guard lock(self->mutex_);
      self->opened_ = true;
      self->changed_.notify_all();
      return;
    }
    if (msg != WIM_DATA) return;
    auto* h = reinterpret_cast<WAVEHDR*>(param1);
    // Sound of a stopping meter is neither measured nor queued again.
    if (self->stopping_) {
      std::lock_guard lock(self->mutex_);
      --self->queued_;
      self->changed_.notify_all();
      return;
    }
    waveInUnprepareHeader(self->wave_, h, sizeof *h);
    const int level = EightBitLevel(reinterpret_cast<const std::uint8_t*>(h->lpData),
                                    std::min<DWORD>(h->dwBytesRecorded, kMeterBufferBytes));
    // Only the number travels in the message, so the buffer can be reused at once.
    PostMessage(self->window_, kLevelMessage, WPARAM(level), 0);
    h->dwBufferLength = kMeterBufferBytes;
    h->dwBytesRecorded = 0;
    h->dwFlags = 0;
    waveInPrepareHeader(self->wave_, h, sizeof *h);
    waveInAddBuffer(self->wave_, h, sizeof *h);
  }

  HWND window_;
  HWAVEIN wave_ = nullptr;
  WAVEHDR headers_[kMeterBuffers] = {};
  std::vector<std::uint8_t> bytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool opened_ = false;
  // Buffers handed to the device. Requeuing leaves the count alone; only a stopping meter lowers
  // it, and Stop waits up to 100 ms for zero.
  int queued_ = 0;
  std::atomic<bool> stopping_{false};
};

// Runs on the thread that created the window, so the callback is reached only while that thread
// handles messages. With no callback set, the level is dropped.
LRESULT CALLBACK LevelWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kLevelMessage) {
    if (AudioLevelCallback callback = g_callback.load()) callback(int(wParam));
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The hidden child window that owns the meter.
struct CLevelCheckWindow {
  HWND window = nullptr;
  std::unique_ptr<CWaveLevelMeter> meter;
};

std::mutex g_checkMutex;
std::unique_ptr<CLevelCheckWindow> g_check;

}  // namespace

}  // namespace devcheck

using namespace devcheck;

int PLMTDCkr_StartDecibelCheck(HWND parent) {
  std::lock_guard lock(g_checkMutex);
  // One check runs at a time; a second start returns 0 and leaves the first untouched.
  if (g_check) return 0;
  static const bool registered = [] {
    WNDCLASSA cls{};
    cls.lpfnWndProc = LevelWindowProc;
    cls.lpszClassName = "PLMTDCkrLevelCheck";
    return RegisterClassA(&cls) != 0;
  }();
  (void)registered;
  auto check = std::make_unique<CLevelCheckWindow>();
  check->window = CreateWindowEx(0, "PLMTDCkrLevelCheck", "", WS_CHILD, 0, 0, 0, 0, parent,
                                 reinterpret_cast<HMENU>(INT_PTR(kLevelWindowId)), nullptr, nullptr);
  if (!check->window) return 0;
  check->meter = std::make_unique<CWaveLevelMeter>(check->window);
  // A meter that can't start is dropped, but the check still counts as started and returns 1; it
  // just delivers no levels.
  if (!check->meter->Start()) check->meter.reset();
  g_check = std::move(check);
  return 1;
}

void PLMTDCkr_StopDecibelCheck() {
  std::unique_ptr<CLevelCheckWindow> check;
  {
    std::lock_guard lock(g_checkMutex);
    // Taken out under the lock and torn down after it, so the wait for the sound device doesn't
    // hold g_checkMutex.
    check = std::move(g_check);
  }
  if (!check) return;
  // The meter goes first, since its sound callback posts to the window destroyed next.
  check->meter.reset();
  DestroyWindow(check->window);
}

// Returns the callback just set, not the previous one. It is kept apart from g_check, so it
// outlasts a stop and may be set before a start.
AudioLevelCallback PLMTDCkr_SetCallbackAudiiLevel(AudioLevelCallback callback) {
  g_callback = callback;
  return callback;
}
