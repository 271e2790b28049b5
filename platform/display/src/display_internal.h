// Shared state of the display module.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/display.h"

namespace plat::display {

// What the screen shows of one top-level window, copied from the window layer
// on the thread that changed it.
struct Snapshot {
  HWND hwnd = nullptr;
  RECT rect{};  // screen coordinates
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // top-down, width x height
  std::vector<std::uint8_t> mask;     // 1 inside the window region (empty: whole window)
  bool visible = false;
  DWORD exStyle = 0;
  BYTE alpha = 255;
  COLORREF key = 0;
  DWORD layeredFlags = 0;
  std::uint64_t version = 0;
  std::string title;  // the window text: the real window's title

  bool Shows(int x, int y) const {
    if (!mask.empty() && !mask[size_t(y) * width + x]) return false;
    if ((layeredFlags & LWA_COLORKEY) && (exStyle & WS_EX_LAYERED)) {
      std::uint32_t k = (std::uint32_t(GetRValue(key)) << 16) | (std::uint32_t(GetGValue(key)) << 8) | GetBValue(key);
      if ((pixels[size_t(y) * width + x] & 0xFFFFFF) == k) return false;
    }
    return true;
  }
  BYTE Alpha() const { return ((layeredFlags & LWA_ALPHA) && (exStyle & WS_EX_LAYERED)) ? alpha : 255; }
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Called after a snapshot changed (any thread).
  virtual void Changed() = 0;
  // What the backend shows of a window; false when it cannot tell.
  virtual bool ReadBack(HWND hwnd, Image* out) = 0;
  // Size of the screen the backend shows on (0 x 0 when it cannot tell).
  virtual SIZE ScreenSize() const = 0;
};

std::shared_ptr<Backend> StartSdlBackend();

// A pixel of a top-level window (its own pixels' coordinates) that a test
// waits to see take a colour (pixel_watch.cpp).
struct PixelWatch {
  HWND topLevel = nullptr;
  int x = 0, y = 0;
  std::uint32_t rgb = 0;      // as the snapshots keep pixels: 0xRRGGBB
  std::int64_t firedAt = 0;   // MonotonicNanos of the paint that showed it; 0 until then
};

struct State {
  std::mutex mutex;
  bool running = false;
  DisplayBackend backend = DisplayBackend::Headless;
  int listener = 0;
  std::map<HWND, Snapshot> windows;
  // The pixel buffer each window's last snapshot replaced, reused by its next
  // one: a window drawn many times a second is not copied into fresh memory
  // each time. Only Refresh touches these.
  std::map<HWND, std::vector<std::uint32_t>> spare;
  std::uint64_t nextVersion = 1;
  int screenW = 0, screenH = 0;
  std::vector<std::uint32_t> screen;
  std::vector<HWND> order;    // z-order seen at the last change, topmost first
  bool screenDirty = true;    // the screen is composited when next read
  std::shared_ptr<Backend> sdl;
  std::map<int, PixelWatch> watches;
  int nextWatch = 1;
  std::condition_variable watchFired;
};
State& state();
// Fires the watches on `snap`'s window whose pixel it shows in their colour. Caller holds the lock.
void CheckPixelWatchesLocked(State& s, const Snapshot& snap);

}  // namespace plat::display

namespace plat {
// The X server's root window (every program's windows) while the SDL backend
// shows windows on an X server; false otherwise. Never touches the windows of
// this process, so drawing calls may use it.
bool CaptureXDesktop(Image* out);
}  // namespace plat
