/*
 * Exercises the plat message queue through real windows: posts, peeks, sends between threads,
 * nested loops, timers and registered messages. A window's handler runs on the thread that created
 * it, and only while that thread pumps, runs a modal loop or waits in a send. The tests are
 * therefore built around who is pumping and when: a worker posts or sends, the test body serves
 * it, and results come back through atomics. A worker that sends must be served before it is
 * joined, or both threads wait. The ManualTime tests swap in a hand-driven clock, so timer periods
 * and send timeouts depend on Advance and not on real time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "plat/clock.h"
#include "plat/threadjoin.h"
#include "plat/win.h"
#include "win_test_util.h"

using wintest::TestWindow;

namespace {

// The two values are adjacent, so the peek filter kPing to kPong covers exactly these two
// messages.
constexpr UINT kPing = WM_USER + 1;
constexpr UINT kPong = WM_USER + 2;

// Asks a short-lived window for its owner thread, which gives the id in the form the window calls
// use. It can be called from inside a handler, and then names the thread the handler runs on.
DWORD ThisThread() {
  DWORD pid;
  TestWindow probe;
  return GetWindowThreadProcessId(probe.hwnd(), &pid);
}

TEST(MessageQueue, PostsArriveInOrderAndPostsToGoneWindowsAreRefused) {
  std::vector<WPARAM> seen;
  TestWindow w([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    // The handler runs on this thread while it pumps, so seen needs no lock even though the worker
    // does the posting.
    if (m == kPing) seen.push_back(wp);
    return wintest::Default(h, m, wp, lp);
  });
  std::thread worker([&] {
    for (WPARAM i = 0; i < 500; ++i) ASSERT_TRUE(PostMessage(w.hwnd(), kPing, i, 0));
  });
  // Joining before the last post fixes the expected order: 0 to 499 from the worker, then 500 from
  // this thread, 501 messages in all.
  worker.join();
  PostMessage(w.hwnd(), kPing, 500, 0);
  ASSERT_TRUE(plat::PumpUntil([&] { return seen.size() == 501; }, 10000));
  for (WPARAM i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i);

  HWND gone;
  {
    TestWindow temp;
    gone = temp.hwnd();
    PostMessage(gone, kPing, 1, 0);  // pending when the window goes: dropped
  }
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_FALSE(PostMessage(gone, kPing, 2, 0));
  // Drains whatever is left on the thread; an empty queue passes as well, since only a message for
  // the gone window is wrong.
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) EXPECT_NE(m.hwnd, gone);
}

TEST(MessageQueue, PeekWithoutRemovingLeavesTheMessageAndFiltersByRange) {
  TestWindow w;
  PostMessage(w.hwnd(), kPing, 1, 0);
  PostMessage(w.hwnd(), kPong, 2, 0);
  MSG m;
  // The range filter passes over the older kPing, and PM_NOREMOVE leaves kPong queued for the
  // later peek.
  ASSERT_TRUE(PeekMessage(&m, nullptr, kPong, kPong, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 2u);
  // A range of 0, 0 means no filter, so the oldest message comes out first: the filtered peek has
  // not changed the order.
  ASSERT_TRUE(PeekMessage(&m, w.hwnd(), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, kPing);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, kPong);
  EXPECT_FALSE(PeekMessage(&m, nullptr, kPing, kPong, PM_REMOVE));
}

TEST(MessageQueue, WorkerSendRunsOnOwnerThreadAndReturnsResult) {
  const DWORD owner = ThisThread();
  std::atomic<DWORD> handledOn{0};
  TestWindow w([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == kPing) {
      handledOn = ThisThread();
      return static_cast<LRESULT>(wp * 2);
    }
    return wintest::Default(h, m, wp, lp);
  });
  std::atomic<LRESULT> result{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = SendMessage(w.hwnd(), kPing, 21, 0);
    done = true;
  });
  // The worker is blocked in SendMessage until this thread serves it, so the pump has to come
  // before the join.
  ASSERT_TRUE(plat::PumpUntil([&] { return done.load(); }, 10000));
  worker.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(handledOn.load(), owner);
}

// A sends to B; B's handler sends back to A while A waits: A serves it.
TEST(MessageQueue, NestedSendBackIsServedWhileTheSenderWaits) {
  std::atomic<HWND> other{nullptr};
  std::atomic<bool> stop{false};
  // A plain int is enough: mainWnd's handler runs on this thread, inside its own waiting
  // SendMessage.
  int nestedOnMain = 0;
  TestWindow mainWnd([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == kPong) {
      ++nestedOnMain;
      return 7;
    }
    return wintest::Default(h, m, wp, lp);
  });
  HWND mainHwnd = mainWnd.hwnd();
  std::thread worker([&] {
    TestWindow w([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      if (m == kPing) return SendMessage(mainHwnd, kPong, 0, 0) + 100;
      return wintest::Default(h, m, wp, lp);
    });
    // Published only once the window exists, because the main thread spins on it and then sends
    // straight away.
    other = w.hwnd();
    plat::PumpUntil([&] { return stop.load(); }, INFINITE);
  });
  while (!other.load()) std::this_thread::yield();
  // The main thread does not pump here, so kPong can only be served by the wait itself: 7 from
  // mainWnd plus 100 from the worker's handler gives 107.
  EXPECT_EQ(SendMessage(other.load(), kPing, 0, 0), 107);
  EXPECT_EQ(nestedOnMain, 1);
  stop = true;
  // Wakes the worker's endless wait so that it tests stop again. The flag must be set first, or
  // the worker could wake, find it false and go back to waiting.
  PostMessage(other.load(), WM_NULL, 0, 0);
  worker.join();
}

TEST(MessageQueue, SendToWindowOfEndedThreadFailsAtOnce) {
  HWND orphan = nullptr;
  std::thread([&] {
    static wintest::Handler none;
    // Created directly because a TestWindow would destroy its window at the end of the scope; here
    // the thread has to end while the window still exists. The handler is static so that its
    // address stays valid after the lambda returns.
    orphan = CreateWindowEx(0, wintest::ClassName(), "orphan", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, &none);
  }).join();
  ASSERT_NE(orphan, nullptr);
  EXPECT_FALSE(IsWindow(orphan));
  EXPECT_EQ(SendMessage(orphan, kPing, 0, 0), 0);

  // A send already waiting when the thread ends is answered with a failure.
  std::atomic<HWND> target{nullptr};
  std::atomic<bool> leave{false};
  // This thread never pumps, so the send below cannot be handled and can only end when the thread
  // does.
  std::thread owner([&] {
    static wintest::Handler none;
    target = CreateWindowEx(0, wintest::ClassName(), "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, &none);
    while (!leave.load()) std::this_thread::yield();
  });
  while (!target.load()) std::this_thread::yield();
  std::thread releaser([&] {
    // Gives the main thread time to be waiting in the send. If the thread ends sooner, the send
    // meets an ended thread and still returns 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    leave = true;
  });
  DWORD_PTR result = 99;
  EXPECT_EQ(SendMessageTimeout(target.load(), kPing, 0, 0, SMTO_NORMAL, INFINITE, &result), 0);
  owner.join();
  releaser.join();
}

// The owner waits for a worker to end while the worker sends to the owner's
// window: the send gives up instead of deadlocking both threads.
TEST(MessageQueue, SendFromThreadBeingJoinedGivesUp) {
  TestWindow w([](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == kPing) return 5;
    return wintest::Default(h, m, wp, lp);
  });
  // Covers both orders: the send is already waiting when the join is announced, or it starts after
  // the announcement.
  for (bool sendFirst : {true, false}) {
    std::atomic<bool> started{false};
    std::atomic<bool> joinBegun{false};
    // Starts at -1 so that 0, the send given up, differs both from a send that never returned and
    // from the handler's 5.
    std::atomic<LRESULT> result{-1};
    std::atomic<DWORD> workerId{0};
    std::thread worker([&] {
      // Stored before started, because the main thread reads the id as soon as it sees that flag.
      workerId = ThisThread();
      started = true;
      if (!sendFirst)
        while (!joinBegun.load()) std::this_thread::yield();
      result = SendMessage(w.hwnd(), kPing, 0, 0);
    });
    while (!started.load()) std::this_thread::yield();
    if (sendFirst) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the send queue up
    // Must come before join, since this thread serves no sends while it is blocked there. The
    // matching call with false ends that state, which the last part of the test relies on.
    plat::NotifyThreadJoin(workerId.load(), true);
    joinBegun = true;
    worker.join();
    plat::NotifyThreadJoin(workerId.load(), false);
    EXPECT_EQ(result.load(), 0) << "sendFirst=" << sendFirst;
  }
  // After the join the window answers other threads again.
  std::atomic<LRESULT> later{0};
  std::atomic<bool> done{false};
  std::thread again([&] {
    later = SendMessage(w.hwnd(), kPing, 0, 0);
    done = true;
  });
  ASSERT_TRUE(plat::PumpUntil([&] { return done.load(); }, 10000));
  again.join();
  EXPECT_EQ(later.load(), 5);
}

TEST(MessageQueue, SentMessageIsServedInsideModalLoopAndEndsIt) {
  TestWindow owner;
  TestWindow dialog([](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == kPing) {
      // The wParam becomes the result of RunModalLoop, while the 1 returned here goes back to the
      // sending worker.
      plat::EndModalLoop(h, static_cast<INT_PTR>(wp));
      return 1;
    }
    return wintest::Default(h, m, wp, lp);
  }, WS_POPUP | WS_VISIBLE, owner.hwnd());
  // The send may start before the loop does; it then waits, because this thread serves nothing
  // until RunModalLoop.
  std::thread worker([&] { EXPECT_EQ(SendMessage(dialog.hwnd(), kPing, 33, 0), 1); });
  EXPECT_EQ(plat::RunModalLoop(dialog.hwnd(), owner.hwnd()), 33);
  worker.join();
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
}

TEST(MessageQueue, QuitSeenByNestedLoopIsPostedAgainForTheOuterLoop) {
  TestWindow dialog({}, WS_POPUP | WS_VISIBLE);
  PostQuitMessage(3);
  EXPECT_EQ(plat::RunModalLoop(dialog.hwnd(), nullptr), -1);
  MSG m;
  // GetMessage returns 0 for WM_QUIT and still fills in m, so the exit code 3 can be read. This
  // also takes the quit off the thread that later tests share.
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
}

// Puts the plat clock under the test's control, starting at 10000. TearDown unhooks it before the
// fixture, and clock_ with it, is destroyed.
class ManualTime : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetClock(&clock_); }
  void TearDown() override { plat::SetClock(nullptr); }
  plat::ManualClock clock_{10000};
};

TEST_F(ManualTime, TimersFollowTheInjectedClockAndCoalesce) {
  std::vector<UINT_PTR> fired;
  TestWindow w([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_TIMER) fired.push_back(wp);
    return wintest::Default(h, m, wp, lp);
  });
  ASSERT_EQ(SetTimer(w.hwnd(), 7, 100, nullptr), 7u);
  plat::PumpPending();
  // One short of the period of 100: the timer must stay silent at 99 and fire when the next step
  // makes it exactly 100.
  clock_.Advance(99);
  plat::PumpPending();
  EXPECT_TRUE(fired.empty());
  clock_.Advance(1);
  plat::PumpPending();
  EXPECT_EQ(fired, std::vector<UINT_PTR>{7});
  clock_.Advance(1000);  // ten periods late: one message
  plat::PumpPending();
  EXPECT_EQ(fired.size(), 2u);
  EXPECT_TRUE(KillTimer(w.hwnd(), 7));
  clock_.Advance(1000);
  plat::PumpPending();
  EXPECT_EQ(fired.size(), 2u);
  // The timer is already gone, so a second kill reports failure.
  EXPECT_FALSE(KillTimer(w.hwnd(), 7));
}

TEST_F(ManualTime, GetMessageWakesWhenTheClockReachesATimer) {
  TestWindow w;
  SetTimer(w.hwnd(), 1, 500, nullptr);
  // GetMessage is already blocked when the clock moves, so Advance on another thread has to wake
  // it; no real 500 ms pass.
  std::thread advancer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clock_.Advance(500);
  });
  MSG m;
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  advancer.join();
}

TEST_F(ManualTime, SendTimeoutFollowsTheInjectedClock) {
  std::atomic<HWND> target{nullptr};
  std::atomic<bool> leave{false};
  std::thread busy([&] {
    static wintest::Handler none;
    target = CreateWindowEx(0, wintest::ClassName(), "busy", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, &none);
    while (!leave.load()) std::this_thread::yield();  // never pumps
  });
  while (!target.load()) std::this_thread::yield();
  // The send fixes its deadline when it starts waiting, which the test cannot
  // see from outside: keep moving the clock until the send gives up.
  std::atomic<bool> returned{false};
  std::thread advancer([&] {
    while (!returned.load()) {
      clock_.Advance(1000);
      std::this_thread::yield();
    }
  });
  DWORD_PTR result = 5;
  EXPECT_EQ(SendMessageTimeout(target.load(), kPing, 0, 0, SMTO_NORMAL, 1000, &result), 0);
  returned = true;
  advancer.join();
  // Released only after the send has returned, so that the timeout, and not the end of the thread,
  // is what ended it.
  leave = true;
  busy.join();
}

TEST(MessageQueue, RegisteredMessagesAreStableByName) {
  // Registered messages start at 0xC000, above the WM_USER and WM_APP ranges, and their names are
  // compared without regard to case.
  const UINT a = RegisterWindowMessage("PlatTestMessage");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage("PLATTESTMESSAGE"), a);
  EXPECT_NE(RegisterWindowMessage("PlatTestOther"), a);
}

TEST(MessageQueue, ThreadMessagesAndTimerProcedures) {
  DWORD self = ThisThread();
  ASSERT_TRUE(PostThreadMessage(self, kPing, 4, 0));
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.wParam, 4u);
  // A forged WM_TIMER naming a procedure no timer has is not called.
  static int calls = 0;
  // Without captures the lambda converts to a plain function pointer, which is why the counter it
  // changes is static.
  TIMERPROC proc = [](HWND, UINT, UINT_PTR, DWORD) { ++calls; };
  TestWindow w;
  MSG forged{w.hwnd(), WM_TIMER, 1, reinterpret_cast<LPARAM>(proc), 0, {}};
  DispatchMessage(&forged);
  EXPECT_EQ(calls, 0);
}

}  // namespace
