// The call log and the test switches of libScreenCam (see ScreenCamTest.h).
#include <atomic>
#include <mutex>

#include "ScreenCamTest.h"
#include "screencam_test_state.h"

namespace screencam::test {

namespace {

// Holds process-wide switches and a call log through which tests steer and observe the library.
// The log, the failing name and the grid hook share one mutex, while the start failure, the hold
// flag and the thread count are independent atomics.
struct TestState {
  std::mutex mutex;
  std::vector<std::string> log;
  std::string failing;
  std::function<void(int, bool)> gridHook;
};

// Built on first use, so callers do not depend on the initialization order of other files.
TestState& State() {
  static TestState state;
  return state;
}

std::atomic<int> g_startFailure{0};
std::atomic<bool> g_holdStopping{false};
std::atomic<int> g_threads{0};

}  // namespace

std::vector<std::string> CallLog() {
  std::lock_guard lock(State().mutex);
  return State().log;
}

void ClearCallLog() {
  std::lock_guard lock(State().mutex);
  State().log.clear();
}

void FailCall(const std::string& name) {
  std::lock_guard lock(State().mutex);
  State().failing = name;
}

void FailStartWith(int code) { g_startFailure = code; }
void HoldStopping(bool hold) { g_holdStopping = hold; }

void SetGridHook(std::function<void(int, bool)> hook) {
  std::lock_guard lock(State().mutex);
  State().gridHook = std::move(hook);
}

bool LogCall(const char* name, const std::string& arguments) {
  std::lock_guard lock(State().mutex);
  State().log.push_back(std::string(name) + "(" + arguments + ")");
  // The call is logged even when it is to fail.
  return State().failing != name;
}

int StartFailure() { return g_startFailure; }
int CaptureThreadsRunning() { return g_threads; }
void ThreadStarted() { ++g_threads; }
void ThreadEnded() { --g_threads; }
bool StoppingHeld() { return g_holdStopping; }

void RunGridHook(int index, bool written) {
  std::function<void(int, bool)> hook;
  {
    std::lock_guard lock(State().mutex);
    // The hook is copied and called after unlocking, since it may block or call back into these
    // functions, which take the same mutex.
    hook = State().gridHook;
  }
  if (hook) hook(index, written);
}

}  // namespace screencam::test
