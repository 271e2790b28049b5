// The one clock that every wait, timer and tick count of the platform reads.
// Tests install a ManualClock and advance it instead of sleeping.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "plat/types.h"

namespace plat {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; never goes backwards.
  virtual std::uint64_t NowMs() = 0;
  virtual bool IsManual() const { return false; }
};

// Monotonic system time.
class SystemClock : public Clock {
 public:
  std::uint64_t NowMs() override;
};

// Time that moves only when a test says so. Advancing wakes every timed wait.
class ManualClock : public Clock {
 public:
  explicit ManualClock(std::uint64_t startMs = 1000) : now_(startMs) {}
  std::uint64_t NowMs() override;
  bool IsManual() const override { return true; }
  void Advance(std::uint64_t ms);
  void Set(std::uint64_t ms);

 private:
  std::mutex mutex_;
  std::uint64_t now_;
};

Clock& GetClock();
// Installs `clock` for the whole process; nullptr restores the system clock.
// The caller keeps ownership and must restore before destroying it.
void SetClock(Clock* clock);

// Registers a callback run after every change of clock time (ManualClock::Advance/Set)
// and after SetClock. Returns an id for RemoveClockListener.
int AddClockListener(void (*fn)(void* context), void* context);
void RemoveClockListener(int id);

// Waits on `cv` (with `lock` held) until `pred()` holds or `timeoutMs` of clock
// time have passed; INFINITE waits for ever. Returns the final value of pred().
// Under a manual clock the wait also wakes when the clock moves.
template <class Pred>
bool WaitWithTimeout(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD timeoutMs, Pred pred);

// Waits on `cv` (with `lock` held) until `pred()` holds or the clock reaches
// `deadlineMs`, a time of GetClock(). Returns the final value of pred(). A
// deadline, unlike a span, cannot be pushed back by a clock that moves between
// a caller's reading of it and the start of the wait.
template <class Pred>
bool WaitUntilTime(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::uint64_t deadlineMs,
                   Pred pred);

// Number of waits blocked under a manual clock right now. A test waits for it
// to rise before advancing the clock, so the wait's deadline is already fixed.
std::size_t ManualTimedWaitCount();

namespace detail {
void WakeTimedWaitersRegister(std::condition_variable* cv);
void WakeTimedWaitersUnregister(std::condition_variable* cv);
}  // namespace detail

template <class Pred>
bool WaitWithTimeout(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD timeoutMs, Pred pred) {
  if (pred()) return true;
  if (timeoutMs == 0) return false;
  if (timeoutMs == INFINITE) {
    cv.wait(lock, pred);
    return true;
  }
  Clock& clock = GetClock();
  const std::uint64_t deadline = clock.NowMs() + timeoutMs;
  if (!clock.IsManual()) {
    while (!pred()) {
      const std::uint64_t now = clock.NowMs();
      if (now >= deadline) return false;
      cv.wait_for(lock, std::chrono::milliseconds(deadline - now));
    }
    return true;
  }
  // Manual time: re-check whenever the clock moves (and now and then, so that a
  // wake-up lost between the check and the wait costs only a few milliseconds).
  detail::WakeTimedWaitersRegister(&cv);
  bool ok = true;
  while (!pred()) {
    if (GetClock().NowMs() >= deadline) {
      ok = false;
      break;
    }
    cv.wait_for(lock, std::chrono::milliseconds(5));
  }
  detail::WakeTimedWaitersUnregister(&cv);
  return ok;
}

template <class Pred>
bool WaitUntilTime(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::uint64_t deadlineMs,
                   Pred pred) {
  const auto done = [&] { return pred() || GetClock().NowMs() >= deadlineMs; };
  while (!done()) {
    const std::uint64_t now = GetClock().NowMs();
    const std::uint64_t left = deadlineMs > now ? deadlineMs - now : 1;
    WaitWithTimeout(cv, lock, DWORD(left < 0x7FFFFFFFu ? left : 0x7FFFFFFFu), done);
  }
  return pred();
}

}  // namespace plat

// 32-bit millisecond tick count of the platform clock; differences are taken
// as unsigned 32-bit values so they stay right across the wrap-around.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
