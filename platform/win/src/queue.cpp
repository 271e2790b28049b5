// Per-thread message queues: posts, sends within and across threads, timers,
// the message loop primitives and modal loops.
#include <algorithm>
#include <chrono>
#include <limits>

#include "plat/clock.h"
#include "plat/threadjoin.h"
#include "winimpl.h"

namespace plat::win {
namespace {

// Gives each thread that needs one a message queue and runs the loops that take from it. They
// share TakeMessage, which serves sends from other threads before it looks for a message; a loop
// that finds none sleeps in WaitForWork. A send to another thread waits in WaitServing, which by
// default goes on answering sends to the waiting thread, so two threads may send to each other. To
// keep a wake from being lost, wakeSerial is read before a scan and changed under the queue's
// mutex. Window procedures run with neither that mutex nor Lock() held.
struct QueueRegistry {
  std::mutex mutex;
  std::map<DWORD, std::weak_ptr<ThreadQueue>> byThread;
};

QueueRegistry& Registry() {
  static QueueRegistry* r = new QueueRegistry;
  return *r;
}

void ThreadEnded(const std::shared_ptr<ThreadQueue>& q);

// Thread exit destroys the thread's holder, and that is what runs ThreadEnded. A thread without a
// queue has nothing to end.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (queue) ThreadEnded(queue);
  }
};

thread_local QueueHolder t_holder;
// Process ids of the senders of the sends being handled on this thread (innermost last).
thread_local std::vector<DWORD> t_senderPids;
// Set by the endpoint while it forwards a send from another program.
thread_local DWORD t_foreignSender = 0;

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// Registered as the clock's listener. The queues are collected first and woken after the
// registry's mutex is released, so the two kinds of mutex are not held together.
void WakeAllQueues(void*) {
  std::vector<std::shared_ptr<ThreadQueue>> queues;
  {
    std::lock_guard<std::mutex> lock(Registry().mutex);
    for (auto& [tid, weak] : Registry().byThread)
      if (auto q = weak.lock()) queues.push_back(q);
  }
  for (auto& q : queues) WakeQueue(q);
}

// The waiters of a queue are told after its lock is released: a waiter woken
// while the lock is held would at once sleep again on the lock, a second
// context switch on every send and every reply. The serial, bumped under the
// lock before, keeps the wake from being lost.
void NotifyUnlocked(ThreadQueue& q) { q.cv.notify_all(); }

// The first answer wins: after ReplyMessage or a timeout, the handler's own result comes to a
// finished message and is dropped. The fields are guarded by the sender's queue mutex, under which
// WaitServing tests `done`. A message from SendNotifyMessage has no sender queue, so there is
// nobody to tell.
void Complete(const std::shared_ptr<SentMessage>& s, LRESULT result, bool failed) {
  auto sq = s->senderQueue;
  if (!sq) return;
  {
    std::lock_guard<std::mutex> lock(sq->mutex);
    if (s->done) return;
    s->result = result;
    s->failed = failed;
    s->done = true;
    ++sq->wakeSerial;
  }
  NotifyUnlocked(*sq);
}

void JoinHook(DWORD waitedThreadId, bool begins) {
  auto q = t_holder.queue;
  if (!q) return;
  std::vector<std::shared_ptr<SentMessage>> give_up;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    if (!begins) {
      auto it = q->joining.find(waitedThreadId);
      if (it != q->joining.end()) q->joining.erase(it);
      return;
    }
    // From now on SendToQueue refuses sends from that thread. Those it already queued are taken
    // out below and answered as failed, since this thread will not serve them while it waits.
    q->joining.insert(waitedThreadId);
    for (auto it = q->sent.begin(); it != q->sent.end();) {
      if ((*it)->senderThread == waitedThreadId) {
        give_up.push_back(*it);
        it = q->sent.erase(it);
      } else {
        ++it;
      }
    }
  }
  // A send from that thread being handled right now (the join happens inside its
  // handler) is answered 0 at once so that the thread can end.
  for (auto& s : q->serving)
    if (s->senderThread == waitedThreadId) give_up.push_back(s);
  // Complete locks the sender's queue, so it is called after this queue's mutex is released; two
  // threads doing this to each other could otherwise deadlock.
  for (auto& s : give_up) Complete(s, 0, true);
}

struct Installer {
  Installer() { plat::SetThreadJoinHook(&JoinHook); }
} g_installer;

void ThreadEnded(const std::shared_ptr<ThreadQueue>& q) {
  std::deque<std::shared_ptr<SentMessage>> pending;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    // Set under the same mutex that posts and sends take, so from here on they are refused. Sends
    // already queued are answered as failed, or their senders could wait for good.
    q->alive = false;
    pending.swap(q->sent);
    q->posted.clear();
    q->input.clear();
    q->timers.clear();
  }
  for (auto& s : pending) Complete(s, 0, true);
  {
    std::lock_guard<std::mutex> lock(Registry().mutex);
    auto it = Registry().byThread.find(q->threadId);
    // Thread ids can be reused, so a newer thread may already stand under this id; its entry must
    // stay.
    if (it != Registry().byThread.end() && it->second.lock() == q) Registry().byThread.erase(it);
  }
  // The main thread ends with the process: its windows stay as they are
  // rather than telling listeners that may already be gone.
  if (q->threadId != ProcessId()) ForgetThreadWindows(q->threadId);
}

// The window and its descendants, walked with a stack instead of recursion. Empty for null and for
// -1, which Filter::Window decides without the set.
std::set<HWND> FilterSet(HWND filter) {
  std::set<HWND> set;
  if (!filter || filter == reinterpret_cast<HWND>(-1)) return set;
  set.insert(filter);
  std::vector<HWND> stack{filter};
  std::lock_guard<std::mutex> lock(Lock());
  while (!stack.empty()) {
    auto w = FindLocked(stack.back());
    stack.pop_back();
    if (!w) continue;
    for (HWND c : w->children) {
      set.insert(c);
      stack.push_back(c);
    }
  }
  return set;
}

// Both limits 0 let every message through. A null window does not restrict, -1 picks messages that
// have no window, and another handle also takes its descendants.
struct Filter {
  HWND hwnd;
  std::set<HWND> set;
  UINT min, max;
  bool Range(UINT m) const { return (min == 0 && max == 0) || (m >= min && m <= max); }
  bool Window(HWND h) const {
    if (!hwnd) return true;
    if (hwnd == reinterpret_cast<HWND>(-1)) return h == nullptr;
    return set.count(h) != 0;
  }
  bool Match(const MSG& m) const { return Range(m.message) && Window(m.hwnd); }
};

// Takes one send at a time and frees the mutex while it is handled, because the handler may send,
// post or wait on this same queue.
void ServeAllSent(ThreadQueue& q) {
  for (;;) {
    std::shared_ptr<SentMessage> s;
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      if (q.sent.empty()) return;
      s = q.sent.front();
      q.sent.pop_front();
    }
    ServeSent(q, s);
  }
}

// For a posted message the time and cursor position are those of the posting, not of the
// retrieval; GetMessagePos and GetMessageTime later report them.
MSG MakeMsg(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  MSG m{hwnd, msg, wp, lp, GetTickCount(), POINT{0, 0}};
  GetCursorPos(&m.pt);
  return m;
}

// One pass over the sources of the queue, in the order they are served.
// `scanSerial` receives the queue's wake serial from before the scan.
bool TakeMessage(ThreadQueue& q, MSG* out, const Filter& f, bool remove, std::uint64_t* scanSerial) {
  // The serial is read before the sent messages are served: a send that arrives
  // while they are served then bumps it, and the wait that follows returns at once
  // instead of sleeping on a message nobody will serve.
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    *scanSerial = q.wakeSerial;
  }
  ServeAllSent(q);
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (!f.Match(*it)) continue;
      *out = *it;
      if (remove) q.posted.erase(it);
      return true;
    }
    // Looked at after the posted messages, so those that match still come out ahead of WM_QUIT,
    // even if posted after PostQuitMessage.
    if (q.quitPosted && f.Range(WM_QUIT)) {
      *out = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
      if (remove) q.quitPosted = false;
      return true;
    }
  }
  for (;;) {
    InputEvent ev;
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      if (q.input.empty()) break;
      ev = q.input.front();
      q.input.pop_front();
    }
    MSG m;
    if (!TranslateInputEvent(q, ev, &m)) continue;  // its window is gone
    if (remove && f.Match(m)) {
      *out = m;
      return true;
    }
    // Keep it (translated) at the head of the input.
    ev.hwnd = m.hwnd;
    ev.msg = m.message;
    ev.wParam = m.wParam;
    ev.lParam = m.lParam;
    ev.translated = true;
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      q.input.push_front(ev);
    }
    if (f.Match(m)) {
      *out = m;
      return true;
    }
    // An event the filter refuses blocks those behind it, which keeps input in order.
    break;
  }
  if (f.Range(WM_PAINT)) {
    MSG m;
    if (TakePaintMessage(q, &m) && f.Window(m.hwnd)) {
      *out = m;
      return true;
    }
  }
  if (f.Range(WM_TIMER)) {
    std::lock_guard<std::mutex> lock(q.mutex);
    const std::uint64_t now = plat::GetClock().NowMs();
    // Among the due timers the one longest overdue is taken. With a period of 100, due at 1000 and
    // taken at 1350, it is next due at 1450; the missed ticks are not made up.
    Timer* best = nullptr;
    for (auto& t : q.timers)
      if (t.dueMs <= now && f.Window(t.hwnd) && (!best || t.dueMs < best->dueMs)) best = &t;
    if (best) {
      *out = MakeMsg(best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc));
      // One WM_TIMER however late the loop is; the next one a period later.
      if (remove) best->dueMs = now + best->periodMs;
      return true;
    }
  }
  if (f.Range(WM_MOUSEHOVER)) {
    MSG m;
    if (TakeHoverMessage(q, &m) && f.Window(m.hwnd)) {
      *out = m;
      return true;
    }
  }
  return false;
}

// Blocks until something may have arrived since `serial`, a timer falls due or
// the real-time `deadline` passes.
void WaitForWork(ThreadQueue& q, std::uint64_t serial, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(q.mutex);
  std::uint64_t due = kNever;
  for (auto& t : q.timers) due = std::min(due, t.dueMs);
  if (q.hoverArmed) due = std::min(due, q.hoverDueMs);
  plat::Clock& clock = plat::GetClock();
  const std::uint64_t now = clock.NowMs();
  if (due <= now) return;
  // True at once if a wake came between the scan and this wait; it also sends spurious wake-ups
  // back to sleep.
  auto changed = [&] { return q.wakeSerial != serial; };
  // A manual clock wakes every queue when it moves; system time needs a timed wait.
  if (due != kNever && !clock.IsManual()) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(due - now);
    if (until < deadline) deadline = until;
  }
  // A wait without a deadline takes the plain form, because converting time_point::max() inside
  // wait_until can overflow.
  if (deadline == std::chrono::steady_clock::time_point::max()) q.cv.wait(lock, changed);
  else q.cv.wait_until(lock, deadline, changed);
}

LRESULT SendToQueue(const std::shared_ptr<ThreadQueue>& target, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags,
                    UINT timeoutMs, bool* ok) {
  auto me = CurrentQueue();
  auto s = std::make_shared<SentMessage>();
  s->hwnd = hwnd;
  s->msg = msg;
  s->wParam = wp;
  s->lParam = lp;
  s->senderThread = me->threadId;
  s->senderPid = t_foreignSender ? t_foreignSender : ProcessId();
  s->senderQueue = me;
  {
    std::lock_guard<std::mutex> lock(target->mutex);
    // A thread that has ended, or that waits for this thread to end, cannot answer.
    if (!target->alive || target->joining.count(me->threadId)) {
      *ok = false;
      return 0;
    }
    target->sent.push_back(s);
    ++target->wakeSerial;
  }
  NotifyUnlocked(*target);
  // `done` is read under this thread's queue mutex, the one Complete writes it under. SMTO_BLOCK
  // keeps the wait from handling sends to this thread.
  const bool finished = WaitServing(*me, [&] { return s->done; }, timeoutMs, !(flags & SMTO_BLOCK));
  if (!finished) {
    {
      std::lock_guard<std::mutex> lock(target->mutex);
      // If the message is still queued it is withdrawn and will not be handled. If its handler
      // already runs, it finishes, and marking the message done makes its answer count for
      // nothing.
      auto it = std::find(target->sent.begin(), target->sent.end(), s);
      if (it != target->sent.end()) target->sent.erase(it);
    }
    Complete(s, 0, true);
    SetLastError(ERROR_TIMEOUT);
    *ok = false;
    return 0;
  }
  *ok = !s->failed;
  return s->failed ? 0 : s->result;
}

// Guarded by ModalMutex. The result stays -1 unless EndModalLoop sets it, and the queue is kept so
// that another thread can wake the loop.
struct ModalState {
  bool ended = false;
  INT_PTR result = -1;
  std::shared_ptr<ThreadQueue> queue;
};

std::mutex& ModalMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::map<HWND, std::shared_ptr<ModalState>>& ModalLoops() {
  static auto* m = new std::map<HWND, std::shared_ptr<ModalState>>;
  return *m;
}

std::atomic<UINT_PTR> g_nextThreadTimer{1};

std::mutex& ModalHookMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::function<void(HWND)>& ModalHook() {
  static auto* h = new std::function<void(HWND)>;
  return *h;
}

}  // namespace

void SetModalStartHook(std::function<void(HWND)> hook) {
  std::lock_guard<std::mutex> lock(ModalHookMutex());
  ModalHook() = std::move(hook);
}

void CompleteSent(const std::shared_ptr<SentMessage>& s, LRESULT result, bool failed) { Complete(s, result, failed); }

// Made on first use and owned by the thread's holder, while the registry has a weak reference.
// Until then QueueOfThread finds nothing, so PostThreadMessage to that thread fails.
std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (!t_holder.queue) {
    auto q = std::make_shared<ThreadQueue>();
    q->threadId = CurrentThreadId();
    q->lastActivityMs = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::steady_clock::now().time_since_epoch())
                                                       .count());
    static const int listener = plat::AddClockListener(&WakeAllQueues, nullptr);
    (void)listener;
    {
      std::lock_guard<std::mutex> lock(Registry().mutex);
      Registry().byThread[q->threadId] = q;
    }
    t_holder.queue = q;
  }
  return t_holder.queue;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId) {
  std::lock_guard<std::mutex> lock(Registry().mutex);
  auto it = Registry().byThread.find(threadId);
  return it == Registry().byThread.end() ? nullptr : it->second.lock();
}

// Needs q.mutex held by the caller, as waiting threads compare wakeSerial under it.
void Wake(ThreadQueue& q) {
  ++q.wakeSerial;
  q.cv.notify_all();
}

// InvalidateLocked calls this with Lock() held, so the order is Lock() first and a queue's mutex
// second; taking them the other way round could deadlock.
void WakeQueue(const std::shared_ptr<ThreadQueue>& q) {
  if (!q) return;
  std::lock_guard<std::mutex> lock(q->mutex);
  Wake(*q);
}

// `done` is called with q.mutex held and must not take it. The timeout follows the platform clock,
// so a manual clock decides when it is over. Posted messages and input stay in the queue while
// this waits.
bool WaitServing(ThreadQueue& q, const std::function<bool()>& done, DWORD timeoutMs, bool serveSends) {
  plat::Clock& clock = plat::GetClock();
  const std::uint64_t deadline = timeoutMs == INFINITE ? kNever : clock.NowMs() + timeoutMs;
  std::unique_lock<std::mutex> lock(q.mutex);
  for (;;) {
    if (done()) return true;
    if (serveSends && !q.sent.empty()) {
      auto s = q.sent.front();
      q.sent.pop_front();
      // The handler runs without the mutex, and its own sends may change the queue, so the loop
      // starts over with `done`.
      lock.unlock();
      ServeSent(q, s);
      lock.lock();
      continue;
    }
    const std::uint64_t serial = q.wakeSerial;
    auto changed = [&] { return q.wakeSerial != serial; };
    if (deadline == kNever) {
      q.cv.wait(lock, changed);
      continue;
    }
    const std::uint64_t now = plat::GetClock().NowMs();
    if (now >= deadline) return done();
    if (plat::GetClock().IsManual()) q.cv.wait(lock, changed);  // clock moves bump the serial
    else q.cv.wait_for(lock, std::chrono::milliseconds(deadline - now), changed);
  }
}

void ServeSent(ThreadQueue& q, const std::shared_ptr<SentMessage>& s) {
  // While it is in this list, InSendMessage reports it, ReplyMessage can answer it and JoinHook
  // can give it up.
  q.serving.push_back(s);
  LRESULT result = 0;
  bool delivered = false;
  auto w = Find(s->hwnd);
  // The window may have been destroyed since the send was queued; the sender then gets a failure
  // instead of waiting on.
  if (w && w->threadId == q.threadId) {
    t_senderPids.push_back(s->senderPid);
    result = CallProc(s->hwnd, s->msg, s->wParam, s->lParam);
    t_senderPids.pop_back();
    delivered = true;
  }
  q.serving.pop_back();
  Complete(s, result, !delivered);
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC proc;
  {
    // Only the procedure is read under the lock. It is called without, because it may use window
    // functions that take the lock themselves.
    std::lock_guard<std::mutex> lock(Lock());
    auto w = FindLocked(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  return proc ? proc(hwnd, msg, wp, lp) : DefWindowProc(hwnd, msg, wp, lp);
}

// A window of the calling thread gets a direct call, to which flags and timeout do not apply; one
// of another thread goes through its queue and one of another process through ForeignSend. A
// broadcast walks this process's top-level windows in turn and reports success whatever they
// answer.
LRESULT SendLocalOrForeign(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeoutMs, bool* ok) {
  *ok = false;
  if (!hwnd) return 0;
  if (hwnd == HWND_BROADCAST) {
    for (const auto& s : LocalTopLevelWindows()) {
      bool one;
      SendLocalOrForeign(s.hwnd, msg, wp, lp, flags, timeoutMs, &one);
    }
    *ok = true;
    return 0;
  }
  if (plat::WindowHandleProcess(hwnd) != ProcessId()) {
    LRESULT result = 0;
    *ok = ForeignSend(hwnd, msg, wp, lp, timeoutMs, &result);
    return result;
  }
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->threadId == CurrentThreadId()) {
    t_senderPids.push_back(t_foreignSender ? t_foreignSender : ProcessId());
    const LRESULT r = CallProc(hwnd, msg, wp, lp);
    t_senderPids.pop_back();
    *ok = true;
    return r;
  }
  return SendToQueue(w->queue, hwnd, msg, wp, lp, flags, timeoutMs, ok);
}

// Holds the other program's process id while the send runs, so that GetSendingProcessId names it
// rather than this process.
LRESULT SendFromForeign(DWORD senderPid, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool* ok) {
  t_foreignSender = senderPid;
  const LRESULT r = SendLocalOrForeign(hwnd, msg, wp, lp, SMTO_NORMAL, INFINITE, ok);
  t_foreignSender = 0;
  return r;
}

// The queue is found through the window, so this has to run while the window can still be looked
// up.
void DropTimersOf(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  std::lock_guard<std::mutex> lock(w->queue->mutex);
  auto& t = w->queue->timers;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

void PurgePostedFor(HWND hwnd) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  auto& p = q->posted;
  p.erase(std::remove_if(p.begin(), p.end(), [&](const MSG& m) { return m.hwnd == hwnd; }), p.end());
  auto& in = q->input;
  in.erase(std::remove_if(in.begin(), in.end(), [&](const InputEvent& e) { return e.hwnd == hwnd; }), in.end());
}

bool PostToQueue(const std::shared_ptr<ThreadQueue>& q, const MSG& m) {
  std::lock_guard<std::mutex> lock(q->mutex);
  if (!q->alive) return false;
  q->posted.push_back(m);
  Wake(*q);
  return true;
}

bool PostLocal(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool front) {
  auto w = Find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  const MSG m = MakeMsg(hwnd, msg, wp, lp);
  if (!front) return PostToQueue(w->queue, m);
  std::lock_guard<std::mutex> lock(w->queue->mutex);
  if (!w->queue->alive) return false;
  w->queue->posted.push_front(m);
  Wake(*w->queue);
  return true;
}

}  // namespace plat::win

using namespace plat::win;

// ---------------------------------------------------------------------------

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessage(CurrentThreadId(), msg, wParam, lParam);
  if (hwnd == HWND_BROADCAST) {
    for (const auto& s : LocalTopLevelWindows()) PostLocal(s.hwnd, msg, wParam, lParam, false);
    return TRUE;
  }
  if (plat::WindowHandleProcess(hwnd) != ProcessId()) return ForeignPost(hwnd, msg, wParam, lParam) ? TRUE : FALSE;
  return PostLocal(hwnd, msg, wParam, lParam, false) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  bool ok;
  return SendLocalOrForeign(hwnd, msg, wParam, lParam, SMTO_NORMAL, INFINITE, &ok);
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           PDWORD_PTR result) {
  bool ok;
  const LRESULT r = SendLocalOrForeign(hwnd, msg, wParam, lParam, flags, timeoutMs, &ok);
  if (result) *result = static_cast<DWORD_PTR>(r);
  return ok ? 1 : 0;
}

BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return FALSE;
  if (plat::WindowHandleProcess(hwnd) != ProcessId()) return ForeignPost(hwnd, msg, wParam, lParam) ? TRUE : FALSE;
  auto w = Find(hwnd);
  if (!w) return FALSE;
  if (w->threadId == CurrentThreadId()) {
    SendMessage(hwnd, msg, wParam, lParam);
    return TRUE;
  }
  // No senderQueue is set, so nobody waits and the handler's result is dropped. As an entry in
  // `sent` it is still handled before posted messages.
  auto s = std::make_shared<SentMessage>();
  s->hwnd = hwnd;
  s->msg = msg;
  s->wParam = wParam;
  s->lParam = lParam;
  s->senderThread = CurrentThreadId();
  s->senderPid = ProcessId();
  std::lock_guard<std::mutex> lock(w->queue->mutex);
  if (!w->queue->alive) return FALSE;
  w->queue->sent.push_back(s);
  Wake(*w->queue);
  return TRUE;
}

// DispatchMessage does nothing with an ordinary message that has no window, so the receiving loop
// has to look for it itself.
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto q = QueueOfThread(threadId);
  if (!q) {
    SetLastError(1444L);  // invalid thread id
    return FALSE;
  }
  return PostToQueue(q, MakeMsg(nullptr, msg, wParam, lParam)) ? TRUE : FALSE;
}

// Sets a flag instead of queueing a message, so several calls before it is taken give one WM_QUIT
// with the last exit code.
void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  q->quitPosted = true;
  q->quitCode = exitCode;
  Wake(*q);
}

namespace {

std::uint64_t SteadyMilliseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

void NoteActivity(ThreadQueue& q, const MSG& m) {
  (void)m;
  // WaitIdle clears this and stamps the time again, so the time spent handling the message is not
  // counted as idle.
  q.handling = true;
  q.lastActivityMs = SteadyMilliseconds();
}

}  // namespace

// A wait of a message loop with nothing to do: the only wait in which the
// thread counts as idle (a pump that waits for a reply is busy).
void WaitIdle(ThreadQueue& q, std::uint64_t serial) {
  // Quiet counts from the end of the work the last message started.
  if (q.handling.exchange(false)) q.lastActivityMs = SteadyMilliseconds();
  q.waiting = true;
  WaitForWork(q, serial, std::chrono::steady_clock::time_point::max());
  q.waiting = false;
}

DWORD GetThreadIdleMilliseconds(DWORD threadId) {
  auto q = QueueOfThread(threadId);
  if (!q) return 0;
  const std::uint64_t last = q->lastActivityMs;
  const std::uint64_t now = SteadyMilliseconds();
  // A thread outside WaitIdle counts as busy and gives 0. With a stamp of 5000 and a clock at
  // 5750, a waiting thread gives 750.
  return !q->waiting || now < last ? 0 : static_cast<DWORD>(now - last);
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  auto q = CurrentQueue();
  const Filter f{hwnd, FilterSet(hwnd), filterMin, filterMax};
  MSG m{};
  for (;;) {
    std::uint64_t serial;
    if (TakeMessage(*q, &m, f, true, &serial)) break;
    WaitIdle(*q, serial);
  }
  q->lastMsg = m;
  NoteActivity(*q, m);
  if (msg) *msg = m;
  return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  auto q = CurrentQueue();
  const Filter f{hwnd, FilterSet(hwnd), filterMin, filterMax};
  MSG m{};
  std::uint64_t serial;
  if (!TakeMessage(*q, &m, f, (removeFlags & PM_REMOVE) != 0, &serial)) return FALSE;
  q->lastMsg = m;
  if (removeFlags & PM_REMOVE) NoteActivity(*q, m);
  if (msg) *msg = m;
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a procedure that a live timer of this thread names is called.
    auto q = CurrentQueue();
    TIMERPROC proc = nullptr;
    {
      std::lock_guard<std::mutex> lock(q->mutex);
      for (auto& t : q->timers)
        if (t.hwnd == msg->hwnd && t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam) proc = t.proc;
    }
    // Called after the mutex is released, so the procedure may set or kill timers. If the timer
    // was killed after its message was taken, proc is null and the message is dropped.
    if (proc) proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  auto w = Find(msg->hwnd);
  if (!w || w->threadId != CurrentThreadId()) return 0;
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WaitMessage() {
  auto q = CurrentQueue();
  const Filter f{nullptr, {}, 0, 0};
  MSG m;
  std::uint64_t serial;
  if (TakeMessage(*q, &m, f, false, &serial)) return TRUE;
  WaitIdle(*q, serial);
  return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> lock(q->mutex);
  DWORD status = 0;
  if (!q->posted.empty() || q->quitPosted) status |= QS_POSTMESSAGE;
  if (!q->sent.empty()) status |= QS_SENDMESSAGE;
  for (auto& e : q->input) status |= (e.msg >= WM_KEYFIRST && e.msg <= WM_KEYLAST) ? QS_KEY : QS_MOUSEBUTTON;
  const std::uint64_t now = plat::GetClock().NowMs();
  for (auto& t : q->timers)
    if (t.dueMs <= now) status |= QS_TIMER;
  return MAKELONG(static_cast<WORD>(status & flags), static_cast<WORD>(status & flags));
}

// Sends within one thread call the procedure directly and are not put in `serving`, so they do not
// count.
BOOL InSendMessage() {
  auto q = CurrentQueue();
  return q->serving.empty() ? FALSE : TRUE;
}

DWORD InSendMessageEx(LPVOID) { return InSendMessage() ? ISMEX_SEND : ISMEX_NOSEND; }

// Lets the sender go on while the handler is still running; what the handler returns later is
// dropped by Complete.
BOOL ReplyMessage(LRESULT result) {
  auto q = CurrentQueue();
  if (q->serving.empty()) return FALSE;
  Complete(q->serving.back(), result, false);
  return TRUE;
}

DWORD GetMessagePos() {
  auto q = CurrentQueue();
  return MAKELONG(static_cast<WORD>(q->lastMsg.pt.x), static_cast<WORD>(q->lastMsg.pt.y));
}

LONG GetMessageTime() { return static_cast<LONG>(CurrentQueue()->lastMsg.time); }

UINT RegisterWindowMessage(LPCSTR name) {
  if (!name || !*name) return 0;
  // Derived from the name alone so that every process agrees on the number.
  static std::mutex mutex;
  static std::map<std::string, UINT> byName;
  static std::set<UINT> used;
  const std::string key = plat::AsciiLower(name);
  std::lock_guard<std::mutex> lock(mutex);
  auto it = byName.find(key);
  if (it != byName.end()) return it->second;
  std::uint32_t h = 2166136261u;
  for (unsigned char c : key) h = (h ^ c) * 16777619u;
  // The remainder is 0 to 0x3FFE, so ids run from 0xC000 to 0xFFFE; on a collision the search
  // wraps from the top to the bottom.
  UINT id = 0xC000 + h % 0x3FFF;
  while (used.count(id)) id = id == 0xFFFE ? 0xC000 : id + 1;
  used.insert(id);
  byName[key] = id;
  return id;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    auto w = Find(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    q = w->queue;
  } else {
    q = CurrentQueue();
    id = g_nextThreadTimer.fetch_add(1);
  }
  // A period of 0 becomes 10 ms; with no floor such a timer would be due again as soon as it is
  // taken.
  elapseMs = std::clamp<UINT>(elapseMs, 10, 0x7FFFFFFF);
  std::lock_guard<std::mutex> lock(q->mutex);
  const std::uint64_t due = plat::GetClock().NowMs() + elapseMs;
  bool found = false;
  for (auto& t : q->timers)
    if (t.hwnd == hwnd && t.id == id) {
      t = Timer{hwnd, id, elapseMs, due, proc};
      found = true;
    }
  if (!found) q->timers.push_back(Timer{hwnd, id, elapseMs, due, proc});
  // A thread already asleep chose its wake-up time without this timer, so it has to work it out
  // anew.
  Wake(*q);
  // 0 would mean failure, so a window timer with id 0 reports 1, though it is stored and killed
  // under 0.
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    auto w = Find(hwnd);
    if (!w) return FALSE;
    q = w->queue;
  } else {
    q = CurrentQueue();
  }
  std::lock_guard<std::mutex> lock(q->mutex);
  auto& t = q->timers;
  auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
  if (it == t.end()) return FALSE;
  t.erase(it);
  return TRUE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// ---------------------------------------------------------------------------

namespace plat {

DWORD GetSendingProcessId() { return win::t_senderPids.empty() ? 0 : win::t_senderPids.back(); }

namespace {

// The hooks of the modal loops running on this thread, innermost last.
thread_local std::vector<const ModalLoopHooks*> tlsModalHooks;

// Pops on every way out of the loop. The hooks are borrowed, so they must outlive the loop; a copy
// would pop twice, hence the deleted copy operations.
struct ModalHooksEntry {
  explicit ModalHooksEntry(const ModalLoopHooks* hooks) { tlsModalHooks.push_back(hooks); }
  ~ModalHooksEntry() { tlsModalHooks.pop_back(); }
  ModalHooksEntry(const ModalHooksEntry&) = delete;
  ModalHooksEntry& operator=(const ModalHooksEntry&) = delete;
};

// Dispatches `m`, first offering it to the innermost modal loop's
// preTranslate when `asModalLoop` holds and such a loop runs on this thread.
void Deliver(MSG& m, bool asModalLoop) {
  const ModalLoopHooks* hooks = asModalLoop && !tlsModalHooks.empty() ? tlsModalHooks.back() : nullptr;
  if (hooks && hooks->preTranslate && hooks->preTranslate(m)) return;
  TranslateMessage(&m);
  DispatchMessage(&m);
}

}  // namespace

INT_PTR RunModalLoop(HWND hwnd, HWND disableOwner, const ModalLoopHooks& hooks) {
  const ModalHooksEntry hooksEntry(&hooks);
  auto state = std::make_shared<win::ModalState>();
  state->queue = win::CurrentQueue();
  {
    std::lock_guard<std::mutex> lock(win::ModalMutex());
    // Registered before the owner is disabled and the start hook runs, so that EndModalLoop
    // already finds the loop if the hook ends it.
    win::ModalLoops()[hwnd] = state;
  }
  // Remembers whether this call disabled the owner. A nested loop on the same owner finds it
  // disabled and leaves it so, and the outer loop enables it.
  const bool reenable = disableOwner && IsWindowEnabled(disableOwner);
  if (reenable) EnableWindow(disableOwner, FALSE);
  std::function<void(HWND)> startHook;
  {
    std::lock_guard<std::mutex> lock(win::ModalHookMutex());
    startHook = win::ModalHook();
  }
  // Message boxes have a script of their own.
  if (startHook && !GetProp(hwnd, "plat.msgbox")) startHook(hwnd);
  auto& q = *state->queue;
  long idle = 0;
  const win::Filter all{nullptr, {}, 0, 0};
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(win::ModalMutex());
      if (state->ended) break;
    }
    if (!IsWindow(hwnd)) break;
    MSG m;
    std::uint64_t serial;
    if (win::TakeMessage(q, &m, all, true, &serial)) {
      q.lastMsg = m;
      NoteActivity(q, m);
      if (m.message == WM_QUIT) {
        // Put back, because taking it cleared the flag and the loops further out need it to end
        // too.
        PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      if (!(hooks.preTranslate && hooks.preTranslate(m))) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      idle = 0;
      continue;
    }
    // The count passed is the number of idle calls since the last message, starting at 0; true
    // asks for another round before sleeping.
    if (hooks.onIdle && hooks.onIdle(idle++)) continue;
    {
      // Idle work or a send handled during the scan may have ended the loop. An end that comes
      // later changes wakeSerial, so the wait returns at once.
      std::lock_guard<std::mutex> lock(win::ModalMutex());
      if (state->ended) break;
    }
    WaitIdle(q, serial);
  }
  if (reenable) EnableWindow(disableOwner, TRUE);
  std::lock_guard<std::mutex> lock(win::ModalMutex());
  auto& loops = win::ModalLoops();
  auto it = loops.find(hwnd);
  // A later loop on the same window may have replaced the entry, which then is not this one's to
  // remove.
  if (it != loops.end() && it->second == state) loops.erase(it);
  return state->ended ? state->result : -1;
}

BOOL EndModalLoop(HWND hwnd, INT_PTR result) {
  std::shared_ptr<win::ModalState> state;
  {
    std::lock_guard<std::mutex> lock(win::ModalMutex());
    auto it = win::ModalLoops().find(hwnd);
    if (it == win::ModalLoops().end()) return FALSE;
    state = it->second;
    state->ended = true;
    state->result = result;
  }
  // The loop tests `ended` only between waits, so it has to be woken.
  win::WakeQueue(state->queue);
  return TRUE;
}

bool IsInModalLoop(HWND hwnd) {
  std::lock_guard<std::mutex> lock(win::ModalMutex());
  return win::ModalLoops().count(hwnd) != 0;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) { return win::PumpUntil(done, timeoutMs, false); }

void PumpPending() { win::PumpPending(false); }

}  // namespace plat

namespace plat::win {

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs, bool asModalLoop) {
  auto q = CurrentQueue();
  const auto deadline = timeoutMs == INFINITE ? std::chrono::steady_clock::time_point::max()
                                              : std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const Filter all{nullptr, {}, 0, 0};
  for (;;) {
    if (done()) return true;
    MSG m;
    std::uint64_t serial;
    if (TakeMessage(*q, &m, all, true, &serial)) {
      q->lastMsg = m;
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));
        return done();
      }
      Deliver(m, asModalLoop);
      continue;
    }
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    // Looked at only when no message is waiting, so a timeout of 0 still delivers what is pending.
    if (now >= deadline) return false;
    // The condition may hang on state that no message announces (another
    // thread's flag), so it is looked at again now and then.
    WaitForWork(*q, serial, std::min(deadline, now + std::chrono::milliseconds(10)));
  }
}

void PumpPending(bool asModalLoop) {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // Returning is needed after this: the flag is set again, so another turn could take the same
      // WM_QUIT without end.
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    Deliver(m, asModalLoop);
  }
}

}  // namespace plat::win
