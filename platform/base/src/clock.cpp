#include "plat/clock.h"

#include <atomic>
#include <map>
#include <set>

namespace plat {
namespace {

// The system clock and the listeners are never destroyed: threads that still
// run while the program exits (an endpoint serving another program, a worker
// being stopped) may read the clock after static destructors have begun.
Clock& TheSystemClock() {
  static auto* clock = new SystemClock;
  return *clock;
}
std::atomic<Clock*> g_clock{nullptr};  // null: the system clock

struct Listeners {
  std::mutex mutex;
  int nextId = 1;
  std::map<int, std::pair<void (*)(void*), void*>> callbacks;
  std::multiset<std::condition_variable*> waiters;
};

Listeners& listeners() {
  static auto* l = new Listeners;
  return *l;
}

void notifyClockMoved() {
  std::map<int, std::pair<void (*)(void*), void*>> callbacks;
  {
    std::lock_guard<std::mutex> lock(listeners().mutex);
    callbacks = listeners().callbacks;
    for (auto* cv : listeners().waiters) cv->notify_all();  // a cv listed twice is woken twice: harmless
  }
  for (auto& [id, cb] : callbacks) cb.first(cb.second);
}

}  // namespace

std::uint64_t SystemClock::NowMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint64_t ManualClock::NowMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

void ManualClock::Advance(std::uint64_t ms) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += ms;
  }
  notifyClockMoved();
}

void ManualClock::Set(std::uint64_t ms) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ms > now_) now_ = ms;
  }
  notifyClockMoved();
}

Clock& GetClock() {
  Clock* clock = g_clock.load();
  return clock ? *clock : TheSystemClock();
}

void SetClock(Clock* clock) {
  g_clock.store(clock);
  notifyClockMoved();
}

int AddClockListener(void (*fn)(void*), void* context) {
  std::lock_guard<std::mutex> lock(listeners().mutex);
  int id = listeners().nextId++;
  listeners().callbacks[id] = {fn, context};
  return id;
}

void RemoveClockListener(int id) {
  std::lock_guard<std::mutex> lock(listeners().mutex);
  listeners().callbacks.erase(id);
}

std::size_t ManualTimedWaitCount() {
  std::lock_guard<std::mutex> lock(listeners().mutex);
  return listeners().waiters.size();
}

namespace detail {
void WakeTimedWaitersRegister(std::condition_variable* cv) {
  std::lock_guard<std::mutex> lock(listeners().mutex);
  listeners().waiters.insert(cv);
}
void WakeTimedWaitersUnregister(std::condition_variable* cv) {
  std::lock_guard<std::mutex> lock(listeners().mutex);
  auto& waiters = listeners().waiters;
  auto it = waiters.find(cv);
  if (it != waiters.end()) waiters.erase(it);
}
}  // namespace detail

}  // namespace plat

DWORD GetTickCount() { return static_cast<DWORD>(plat::GetClock().NowMs()); }
ULONGLONG GetTickCount64() { return plat::GetClock().NowMs(); }
