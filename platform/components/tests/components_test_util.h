// Message pumping for tests of components that report through the window thread.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "plat/win.h"

namespace comptest {

// Dispatches this thread's messages until `done` holds or ten seconds pass.
inline bool PumpUntil(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    if (done()) break;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace comptest
