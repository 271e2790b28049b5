// A thread's pause until a point of the platform clock, or until another
// thread announces a change. The wait checks the clock itself, so a clock
// moved after the waiter read it but before it began to wait still ends the
// wait on time (a timed wait of "deadline - now" would then wait too long,
// for ever under a test's manual clock).
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "plat/clock.h"

namespace plat::media {

class ClockWait {
 public:
  // Wakes the waiter to look at its condition again. Call it after changing
  // what the condition reads.
  void Notify() {
    { std::lock_guard<std::mutex> lock(mutex_); }
    cv_.notify_all();
  }
  // Until the clock reaches `deadlineMs` or `done()` holds.
  template <class Pred>
  void Until(std::uint64_t deadlineMs, Pred done) {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitUntilTime(cv_, lock, deadlineMs, done);
  }
  // Until `done()` holds.
  template <class Pred>
  void UntilDone(Pred done) {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitWithTimeout(cv_, lock, INFINITE, done);
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
};

}  // namespace plat::media
