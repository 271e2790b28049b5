/*
 * Starts real threads and checks their exit codes, suspension, priority and the hook that reports
 * blocking waits. Most bodies park on an event inside a gate object, so a test decides when its
 * thread may end and can look at it while it is surely alive. The gate lives on the test's stack,
 * so the thread must be waited for before the test returns. The hook test turns this around: the
 * hook itself opens the gate, which proves that the wait had begun before the thread ended.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "plat/kernel.h"
#include "plat/threadjoin.h"

namespace {

// Shared between a test and its thread. The event is manual-reset, so it may be opened before the
// thread reaches it, and the other two fields are atomic because both sides use them.
struct ThreadGate {
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> seenId{0};
  std::atomic<bool> ran{false};
  ~ThreadGate() { CloseHandle(go); }
};

DWORD GatedBody(LPVOID parameter) {
  auto* gate = static_cast<ThreadGate*>(parameter);
  // The id and the flag are stored before the wait, so they are visible even while the thread is
  // parked.
  gate->seenId = GetCurrentThreadId();
  gate->ran = true;
  WaitForSingleObject(gate->go, INFINITE);
  return 42;
}

// Global because the marker that sets it dies with the thread's stack. The test reads it only
// after waiting for the thread.
bool unwound = false;

DWORD ExitingBody(LPVOID) {
  struct Unwound {
    ~Unwound() { unwound = true; }
  } marker;
  // ExitThread does not come back, so no return follows. The local marker must still be destroyed
  // on the way out.
  ExitThread(7);
}

TEST(Threads, StillActiveUntilTheBodyReturnsItsCode) {
  ThreadGate gate;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, GatedBody, &gate, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(GetThreadId(thread), id);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  // The body is still held at the gate, so no real exit code can exist yet.
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  SetEvent(gate.go);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(gate.seenId.load(), id);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(thread));
}

TEST(Threads, ExitThreadEndsWithItsCodeAndUnwinds) {
  HANDLE thread = CreateThread(nullptr, 0, ExitingBody, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(unwound);
  CloseHandle(thread);
}

TEST(Threads, SuspendedThreadRunsOnlyAfterResume) {
  ThreadGate gate;
  // The gate is opened in advance, so suspension is the only thing that can hold the thread back.
  SetEvent(gate.go);
  HANDLE thread = CreateThread(nullptr, 0, GatedBody, &gate, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
  EXPECT_FALSE(gate.ran);
  // The result is the suspend count before the call: 1 for the suspended thread, then 0 when there
  // is nothing left to resume.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(gate.ran);
  EXPECT_EQ(ResumeThread(thread), 0u);
  CloseHandle(thread);
}

TEST(Threads, LowestPriorityIsKept) {
  HANDLE thread = plat::StartThread([] { return DWORD{3}; }, THREAD_PRIORITY_LOWEST);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_LOWEST);
  // A level of 5 is not accepted.
  EXPECT_FALSE(SetThreadPriority(thread, 5));
  WaitForSingleObject(thread, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 3u);
  CloseHandle(thread);
  // The handle is closed by now, so the call reports failure as -1.
  EXPECT_EQ(ResumeThread(thread), static_cast<DWORD>(-1));
}

// Guards the list of recorded calls, which the hook fills and the test reads.
std::mutex g_joinMutex;
std::vector<std::pair<DWORD, bool>> g_joins;
HANDLE g_openWhenJoinBegins = nullptr;

// Records the calls, and lets the awaited thread end only once the wait has
// announced itself, so the wait surely blocks.
void RecordJoin(DWORD id, bool begins) {
  std::lock_guard<std::mutex> lock(g_joinMutex);
  g_joins.emplace_back(id, begins);
  if (begins) SetEvent(g_openWhenJoinBegins);
}

TEST(Threads, BlockingWaitOnAThreadTellsTheJoinHook) {
  ThreadGate gate;
  // Set before the hook is installed, since the hook signals this event on its first call.
  g_openWhenJoinBegins = gate.go;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, GatedBody, &gate, 0, &id);
  plat::SetThreadJoinHook(RecordJoin);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);  // a poll does not block
  {
    std::lock_guard<std::mutex> lock(g_joinMutex);
    EXPECT_TRUE(g_joins.empty());
  }
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  // Removed before the gate goes out of scope, so that no later wait can signal its closed event.
  plat::SetThreadJoinHook(nullptr);
  std::lock_guard<std::mutex> lock(g_joinMutex);
  ASSERT_EQ(g_joins.size(), 2u);
  // One blocking wait gives exactly two calls with the id of the awaited thread: first the
  // beginning, then the end.
  EXPECT_EQ(g_joins[0], std::make_pair(id, true));
  EXPECT_EQ(g_joins[1], std::make_pair(id, false));
  CloseHandle(thread);
}

}  // namespace
