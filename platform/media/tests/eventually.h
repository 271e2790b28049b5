// Waits in real time for another thread (a device pump) to reach a state the
// test has already caused; the platform clock does not move meanwhile.
#pragma once

#include <chrono>
#include <thread>

template <class Pred>
bool Eventually(Pred pred) {
  for (int i = 0; i < 2500; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return pred();
}
