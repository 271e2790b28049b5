/*
 * Gives the polling entry points bodies that only keep records: each one adds a line to an
 * in-process call log and returns 1, and init and release also switch an active flag. The
 * plat::outside functions read or clear that log, read the flag, and pass on the method and key
 * held by plat::crypt. Log and flag share one mutex.
 */
#include "plat/outsidelibs.h"

#include <mutex>

#include "PLMTCrypt.h"

namespace {

struct OutsideState {
  std::mutex mutex;
  std::vector<std::string> calls;
  bool pollingActive = false;
};

OutsideState& State() {
  static OutsideState state;
  return state;
}

void Record(std::string call) {
  OutsideState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.calls.push_back(std::move(call));
}

std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

extern "C" {

// The inner block frees the mutex before Record, which locks the same non-recursive mutex and
// would deadlock otherwise.
int Polling_Init() {
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().pollingActive = true;
  }
  Record("Polling_Init");
  return 1;
}

int Polling_Release() {
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().pollingActive = false;
  }
  Record("Polling_Release");
  return 1;
}

int Polling_CreatePolling(const char* poll, const char* kind, HWND) {
  Record("Polling_CreatePolling " + Text(poll) + " " + Text(kind));
  return 1;
}

int Polling_CreatePollingResult(const char* poll, HWND) {
  Record("Polling_CreatePollingResult " + Text(poll));
  return 1;
}

}  // extern "C"

namespace plat::outside {

std::vector<std::string> CallLog() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().calls;
}

void ClearCallLog() {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().calls.clear();
}

int CryptMethod() { return plat::crypt::HeldMethod(); }

std::string CryptKey() { return plat::crypt::HeldKey(); }

bool PollingActive() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().pollingActive;
}

}  // namespace plat::outside
