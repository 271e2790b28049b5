// The idle screenshot: a watcher thread that waits for the window thread to
// go quiet, saves the screen and ends the program's message loop.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "plat/display.h"

namespace plat {

namespace {
// Longer than the one-second steps of the start-up's own timers (the system
// check walks its stages a second apart), so a step in progress is not idle.
constexpr DWORD kQuietMs = 1500;
constexpr auto kPollPeriod = std::chrono::milliseconds(50);
}  // namespace

void SaveScreenshotWhenIdle(DWORD windowThread) {
  const char* file = std::getenv("PLMT_SCREENSHOT");
  if (!file || !*file) return;
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  std::thread([path = std::string(file), windowThread] {
    for (;;) {
      std::this_thread::sleep_for(kPollPeriod);
      if (GetThreadIdleMilliseconds(windowThread) < kQuietMs) continue;
      if (!SaveScreenshotPng(path)) std::fprintf(stderr, "could not save the screenshot to %s\n", path.c_str());
      PostThreadMessage(windowThread, WM_QUIT, 0, 0);
      return;
    }
  }).detach();
}

}  // namespace plat
