/*
 * Checks events, mutexes, semaphores, critical sections, interlocked operations and the waits that
 * join them, with real threads contending for each object. Handles are collected in a guard that
 * closes them when the test leaves its scope. Tests of timeouts install a manual clock and must
 * see the waiter blocked before they advance it, because the deadline is taken from that clock.
 * Where a second thread is needed only for its identity, a helper runs one wait there and returns
 * its result.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "plat/clock.h"
#include "plat/kernel.h"
#include "plat/threadjoin.h"

namespace {

// Closes the handles of a test on every path.
struct Handles {
  std::vector<HANDLE> list;
  // Returns the handle unchanged, so creating and registering it fit in one expression.
  HANDLE add(HANDLE h) {
    list.push_back(h);
    return h;
  }
  ~Handles() {
    for (HANDLE h : list) CloseHandle(h);
  }
};

// Installs a manual clock for one test.
struct ManualTime {
  plat::ManualClock clock;
  ManualTime() { plat::SetClock(&clock); }
  // The platform holds a pointer to the member clock. The destructor body runs before members are
  // destroyed, so the pointer is withdrawn while the clock still exists.
  ~ManualTime() { plat::SetClock(nullptr); }
};

// Returns once `n` waits block under the manual clock (their deadlines fixed).
void AwaitTimedWaits(std::size_t n) {
  while (plat::ManualTimedWaitCount() < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

DWORD WaitOnOtherThread(HANDLE h, DWORD ms) {
  // The get call blocks until the other thread has its answer, so callers see an ordinary call. A
  // mutex obtained this way is abandoned, since the thread never releases it.
  return std::async(std::launch::async, [=] { return WaitForSingleObject(h, ms); }).get();
}

TEST(Events, ManualResetStaysSetUntilReset) {
  Handles hs;
  HANDLE ev = hs.add(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  ASSERT_NE(ev, nullptr);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(SetEvent(ev));
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitOnOtherThread(ev, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(ResetEvent(ev));
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
}

TEST(Events, AutoResetReleasesOneWaitPerSet) {
  Handles hs;
  HANDLE ev = hs.add(CreateEvent(nullptr, FALSE, TRUE, nullptr));
  // The event starts out set, and this first wait uses that up.
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);

  // Two blocked waiters, two sets: each set lets exactly one through.
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.emplace_back([&] {
      if (WaitForSingleObject(ev, INFINITE) == WAIT_OBJECT_0) ++released;
    });
  }
  // The first release is awaited before the second set. Setting an event that is already set has
  // no effect, so two sets in a row could free only one waiter and leave the other blocked for
  // good.
  SetEvent(ev);
  while (released.load() < 1) std::this_thread::yield();
  SetEvent(ev);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), 2);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
}

TEST(Waits, TimeOutFollowsThePlatformClock) {
  ManualTime time;
  Handles hs;
  HANDLE ev = hs.add(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  auto timedOut = std::async(std::launch::async, [=] { return WaitForSingleObject(ev, 5000); });
  // The deadline has to be fixed before time moves. A waiter arriving after the advance would
  // count its 5000 ms from the later time and would not end at 5000.
  AwaitTimedWaits(1);
  time.clock.Advance(4999);
  // At 4999 of 5000 ms the wait must still be pending; the 50 ms here are real time, which the
  // manual clock ignores. One more millisecond ends it.
  EXPECT_EQ(timedOut.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  time.clock.Advance(1);
  EXPECT_EQ(timedOut.get(), WAIT_TIMEOUT);

  auto signalled = std::async(std::launch::async, [=] { return WaitForSingleObject(ev, 5000); });
  // No need to see the waiter blocked first: a manual-reset event stays set, so the wait succeeds
  // in either order.
  SetEvent(ev);
  EXPECT_EQ(signalled.get(), WAIT_OBJECT_0);
}

TEST(Waits, BadHandlesFail) {
  Handles hs;
  HANDLE ev = hs.add(CreateEvent(nullptr, TRUE, TRUE, nullptr));
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x7777), 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HANDLE mixed[] = {ev, nullptr};
  // One bad handle fails the whole wait, even though the event beside it is signalled.
  EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(0, mixed, FALSE, 0), WAIT_FAILED);
  HANDLE twice[] = {ev, ev};
  // Waiting for all objects does not allow the same handle twice.
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
}

TEST(Waits, AnyReturnsTheLowestSignalledIndex) {
  Handles hs;
  HANDLE a = hs.add(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  HANDLE b = hs.add(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  HANDLE c = hs.add(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  HANDLE all[] = {a, b, c};
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_TIMEOUT);
  SetEvent(c);
  SetEvent(b);
  // Both b (index 1) and c (index 2) are set, and the lower index wins. That wait resets b, so the
  // next one returns c, which stays set.
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 1);  // b, which then resets
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 2);

  auto woken = std::async(std::launch::async, [&] {
    HANDLE ab[] = {a, b};
    return WaitForMultipleObjects(2, ab, FALSE, INFINITE);
  });
  SetEvent(a);
  EXPECT_EQ(woken.get(), WAIT_OBJECT_0);
}

TEST(Waits, AllTakesEveryObjectTogether) {
  ManualTime time;
  Handles hs;
  HANDLE manual = hs.add(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  HANDLE autoReset = hs.add(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  HANDLE both[] = {manual, autoReset};

  SetEvent(autoReset);
  auto waitAll = std::async(std::launch::async, [&] { return WaitForMultipleObjects(2, both, TRUE, 1000); });
  AwaitTimedWaits(1);
  // One of two is not enough, and the auto-reset event is not taken meanwhile.
  EXPECT_EQ(waitAll.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);  // still set: nobody took it
  time.clock.Advance(1000);
  EXPECT_EQ(waitAll.get(), WAIT_TIMEOUT);

  // Set again because the check above consumed it.
  SetEvent(autoReset);
  SetEvent(manual);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);  // reset by the wait
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
}

TEST(Mutexes, OwnerReentersOthersWaitAbandonedIsReported) {
  Handles hs;
  HANDLE m = hs.add(CreateMutex(nullptr, TRUE, nullptr));
  ASSERT_NE(m, nullptr);
  // Creation with TRUE gave the first level and this wait adds a second. Two releases are needed
  // before others can get in, and a third fails.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // second level
  EXPECT_EQ(WaitOnOtherThread(m, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitOnOtherThread(m, 0), WAIT_TIMEOUT);  // one level still held
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

  // A thread that ends holding the mutex abandons it; the next waiter owns it.
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
  // An abandoned result still grants ownership, which is why the release that follows succeeds.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitOnOtherThread(m, 0), WAIT_OBJECT_0);  // abandoned only once (and abandoned again here)
}

TEST(Semaphores, CountsAndLimit) {
  Handles hs;
  HANDLE s = hs.add(CreateSemaphore(nullptr, 1, 2, nullptr));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  // The count goes from 0 to its limit of 2, and the count before the call is reported. One more
  // would pass the limit, so the next release is refused.
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  // A starting count of 3 above the maximum of 2 is rejected, so there is no handle to register.
  EXPECT_EQ(CreateSemaphore(nullptr, 3, 2, nullptr), nullptr);
}

TEST(CriticalSections, OwnerReentersOthersWaitForTheLastLeave) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  // The attempt must come from another thread, since the owner would simply enter again. A
  // successful attempt is undone on that same thread, as only the owner may leave.
  auto tryElsewhere = [&] {
    return std::async(std::launch::async, [&] {
             BOOL got = TryEnterCriticalSection(&cs);
             if (got) LeaveCriticalSection(&cs);
             return got;
           })
        .get();
  };
  EXPECT_FALSE(tryElsewhere());
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(tryElsewhere());
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(tryElsewhere());
  DeleteCriticalSection(&cs);
}

TEST(Interlocked, ReturnValues) {
  // Increment and decrement return the new value, while the exchange calls return the old one. The
  // variable runs 5, 6, 5, 9, 11, stays at 11 on the failed compare, and ends at 1.
  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 2), 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 11);  // no match: unchanged
  EXPECT_EQ(v, 11);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 11), 11);
  EXPECT_EQ(v, 1);
}

}  // namespace
