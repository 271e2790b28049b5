// Waits in real time for another thread (a device pump) to reach a state the
// test has already caused; the platform clock does not move meanwhile.
#pragma once

#include <chrono>
#include <thread>

template <class Pred>
bool Eventually(Pred pred) {
  for (int i = 0; i < 5000; ++i) {  // up to 10 s: a safety net for loaded machines
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return pred();
}
