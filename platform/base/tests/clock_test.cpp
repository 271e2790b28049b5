/*
 * Tests the replaceable clock and the life of kernel object handles. The clock tests install a
 * ManualClock with SetClock, move time by Advance, and put the default back with a null clock
 * before their local one goes out of scope. The handle test uses Probe, whose destructor sets a
 * flag, to see when the object dies.
 */
#include "plat/clock.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Clock, TickDifferencesSurviveWrapAround) {
  plat::ManualClock clock(0xFFFFFFF0ull);
  plat::SetClock(&clock);
  DWORD before = GetTickCount();
  // 0xFFFFFFF0 + 0x20 is 0x100000010, cut to 0x10 in a DWORD; unsigned subtraction still gives
  // 0x20.
  clock.Advance(0x20);
  DWORD after = GetTickCount();
  EXPECT_LT(after, before);
  EXPECT_EQ(after - before, 0x20u);
  plat::SetClock(nullptr);
}

TEST(Clock, TimedWaitEndsWhenManualTimePasses) {
  plat::ManualClock clock;
  plat::SetClock(&clock);
  std::mutex m;
  std::condition_variable cv;
  bool timedOut = false;
  std::thread waiter([&] {
    std::unique_lock<std::mutex> lock(m);
    timedOut = !plat::WaitWithTimeout(cv, lock, 5000, [] { return false; });
  });
  // The deadline is fixed only once the waiter blocks; advancing before that
  // would leave it waiting for a time that never comes.
  while (plat::ManualTimedWaitCount() == 0) std::this_thread::yield();
  clock.Advance(5000);
  waiter.join();
  EXPECT_TRUE(timedOut);
  plat::SetClock(nullptr);
}

#include "plat/handle.h"

namespace {
struct Probe : plat::KernelObject {
  explicit Probe(bool* destroyed) : destroyed(destroyed) {}
  ~Probe() override { *destroyed = true; }
  bool* destroyed;
};
}  // namespace

TEST(Handles, ClosedOrForeignHandlesAreRefused) {
  bool destroyed = false;
  HANDLE h = plat::MakeHandle(new Probe(&destroyed));
  {
    plat::HandleRef<Probe> ref(h);
    ASSERT_TRUE(ref);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(destroyed);  // still referenced by ref
  }
  EXPECT_TRUE(destroyed);
  // The value of h is now stale and must be refused, not followed.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(plat::HandleRef<Probe>(reinterpret_cast<HANDLE>(0x1234)));
}
