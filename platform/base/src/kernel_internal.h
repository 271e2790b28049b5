// Shared machinery of the waitable kernel objects.
//
// Every waitable object keeps its state under one process-wide mutex and every
// change of state wakes one process-wide condition variable. That keeps waits
// on several objects (any or all) simple and atomic; the objects are few and
// change rarely, so the shared wake-ups cost nothing that matters.
#pragma once

#include <condition_variable>
#include <mutex>

#include "plat/handle.h"
#include "plat/types.h"

namespace plat::detail {

std::mutex& WaitMutex();
// Wakes every waiter to re-check; call after changing state (lock held or not).
void WakeWaiters();
std::condition_variable& WaitCondition();

class Waitable : public KernelObject {
 public:
  // Both run with WaitMutex() held, for the thread `threadId`.
  virtual bool IsSignaled(DWORD threadId) const = 0;
  // Takes what a satisfied wait takes (a reset, a count, ownership). True when
  // the object was an abandoned mutex.
  virtual bool Take(DWORD /*threadId*/) { return false; }
  // The thread a wait on this object waits for the end of, or 0.
  virtual DWORD JoinedThreadId() const { return 0; }
};

}  // namespace plat::detail
