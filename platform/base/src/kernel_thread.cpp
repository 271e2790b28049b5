// Threads with waitable handles, exit codes, suspended start and priorities.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <thread>

#include "kernel_internal.h"
#include "plat/kernel.h"

namespace plat {
namespace {

using detail::WaitMutex;
using detail::WakeWaiters;

// Carries the exit code from the body, or from ExitThread, to Finish in Run, which copies it into
// the thread object. Being thread-local, it needs no lock.
thread_local DWORD t_exitCode = 0;

// The nice value that stands for a priority. Raising a thread above the
// process's own level needs privileges; without them it stays where it is.
int NiceOf(int priority) {
  // The two ends are tested as ranges, so a value beyond them still gets a nice value Linux
  // accepts (-20 to 19). The switch takes the levels between and gives 0 to normal and to anything
  // it doesn't name.
  if (priority <= THREAD_PRIORITY_IDLE) return 19;
  if (priority >= THREAD_PRIORITY_TIME_CRITICAL) return -20;
  switch (priority) {
    case THREAD_PRIORITY_LOWEST:
      return 10;
    case THREAD_PRIORITY_BELOW_NORMAL:
      return 5;
    case THREAD_PRIORITY_ABOVE_NORMAL:
      return -5;
    case THREAD_PRIORITY_HIGHEST:
      return -10;
    default:
      return 0;
  }
}

// Accepts the two extremes and every value from LOWEST to HIGHEST. NiceOf would quietly turn other
// values into some level, so the public calls check here first.
bool IsValidPriority(int priority) {
  return priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
         (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
}

// On Linux, PRIO_PROCESS with a thread id changes that one thread, not the whole process.
void ApplyPriority(DWORD threadId, int priority) {
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), NiceOf(priority));
}

// State shared by a thread and its handles. The creator's reference passes to the handle and a
// second one belongs to the running thread, so the object lasts until both are gone, whichever
// goes first. Fields that change after construction are written under WaitMutex.
class ThreadObject : public detail::Waitable {
 public:
  ThreadObject(std::function<DWORD()> body, int priority, bool suspended)
      : body_(std::move(body)), priority_(priority), suspendCount_(suspended ? 1 : 0) {}

  bool IsSignaled(DWORD) const override { return finished_; }
  DWORD JoinedThreadId() const override { return finished_ ? 0 : threadId_; }

  // Runs on the new thread; owns one reference until the thread ends.
  static void* Run(void* self) {
    auto* thread = static_cast<ThreadObject*>(self);
    // Marks the end even when the body leaves through ExitThread (which unwinds).
    struct Finish {
      ThreadObject* thread;
      ~Finish() {
        {
          // Both results change under one lock, so ExitCode can't see finished_ without the
          // matching code.
          std::lock_guard<std::mutex> lock(WaitMutex());
          thread->finished_ = true;
          thread->exitCode_ = t_exitCode;
          // Frees what the body captured when the thread ends, rather than when the last handle is
          // closed.
          thread->body_ = nullptr;
        }
        WakeWaiters();
        // The last use of the object here: if no handle is left, this frees it.
        thread->Release();
      }
    } finish{thread};
    {
      // The id is published before the suspended wait, so Start can return for a suspended thread
      // too. Waiting gives up the mutex, which lets Resume lower the count; a thread that isn't
      // suspended passes straight through.
      std::unique_lock<std::mutex> lock(WaitMutex());
      thread->threadId_ = GetCurrentThreadId();
      ApplyPriority(thread->threadId_, thread->priority_);
      WakeWaiters();  // the creator waits for the id
      detail::WaitCondition().wait(lock, [&] { return thread->suspendCount_ == 0; });
    }
    // Runs without the mutex. ExitThread fills the same slot itself and skips this assignment.
    t_exitCode = thread->body_();
    return nullptr;
  }

  // Returns once the new thread has recorded its id, so threadId() can be read without a lock
  // afterwards. On failure the caller still holds its own reference and has to release it.
  bool Start(SIZE_T stackSize) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Size 0 keeps the system default. Small requests are raised, since pthread_attr_setstacksize
    // refuses less than PTHREAD_STACK_MIN.
    if (stackSize) pthread_attr_setstacksize(&attr, std::max<SIZE_T>(stackSize, PTHREAD_STACK_MIN));
    // Nobody calls pthread_join; the end is seen through finished_.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Taken before pthread_create because the thread may end and release it before that call
    // returns.
    AddRef();  // the running thread's reference
    pthread_t id;
    const int error = pthread_create(&id, &attr, &ThreadObject::Run, this);
    pthread_attr_destroy(&attr);
    if (error != 0) {
      Release();
      return false;
    }
    std::unique_lock<std::mutex> lock(WaitMutex());
    detail::WaitCondition().wait(lock, [&] { return threadId_ != 0; });
    return true;
  }

  DWORD threadId() const { return threadId_; }

  // Returns the count before the call: 1 for the first resume of a suspended thread, 0 after that.
  // The test keeps the unsigned count from wrapping below 0.
  DWORD Resume() {
    DWORD previous;
    {
      std::lock_guard<std::mutex> lock(WaitMutex());
      previous = suspendCount_;
      if (suspendCount_ > 0) --suspendCount_;
    }
    WakeWaiters();
    return previous;
  }

  bool ExitCode(DWORD* code) {
    std::lock_guard<std::mutex> lock(WaitMutex());
    *code = finished_ ? exitCode_ : STILL_ACTIVE;
    return true;
  }

  // finished_ is set by the thread itself under this mutex, so while it is false the id still
  // belongs to it. Afterwards the kernel may reuse the id, and just the stored value changes.
  void SetPriority(int priority) {
    std::lock_guard<std::mutex> lock(WaitMutex());
    priority_ = priority;
    if (!finished_) ApplyPriority(threadId_, priority);
  }

  int priority() {
    std::lock_guard<std::mutex> lock(WaitMutex());
    return priority_;
  }

 private:
  std::function<DWORD()> body_;
  int priority_;
  // Starts at 0 or 1 and only goes down; while it is nonzero, Run holds the thread before its
  // body.
  DWORD suspendCount_;
  // 0 until Run records it, which is what Start waits for.
  DWORD threadId_ = 0;
  bool finished_ = false;
  DWORD exitCode_ = STILL_ACTIVE;
};

// The handle GetCurrentThread gives: it stands for the calling thread wherever it is used.
const HANDLE kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

thread_local int t_ownPriority = THREAD_PRIORITY_NORMAL;

}  // namespace

namespace {

// On success the creator's reference goes into the handle; on failure it is released here, which
// frees the object.
HANDLE NewThread(std::function<DWORD()> body, int priority, bool suspended, SIZE_T stackSize, DWORD* threadId) {
  auto* thread = new ThreadObject(std::move(body), priority, suspended);
  if (!thread->Start(stackSize)) {
    thread->Release();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = thread->threadId();
  return MakeHandle(thread);
}

}  // namespace

HANDLE StartThread(std::function<DWORD()> body, int priority, bool suspended, DWORD* threadId) {
  // An empty std::function would throw on the new thread when called, so it is refused here.
  if (!body || !IsValidPriority(priority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return NewThread(std::move(body), priority, suspended, 0, threadId);
}

}  // namespace plat

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The parameter is captured as a bare pointer, so what it points to must live as long as the
  // routine uses it.
  return plat::NewThread([start, parameter] { return start(parameter); }, THREAD_PRIORITY_NORMAL,
                         (creationFlags & CREATE_SUSPENDED) != 0, stackSize, threadId);
}

DWORD ResumeThread(HANDLE thread) {
  plat::HandleRef<plat::ThreadObject> ref(thread);
  if (!ref) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  return ref->Resume();
}

void ExitThread(DWORD exitCode) {
  // Stored first because pthread_exit doesn't return. It unwinds the stack, which runs Finish in
  // Run.
  plat::t_exitCode = exitCode;
  pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  plat::HandleRef<plat::ThreadObject> ref(thread);
  if (!ref || !exitCode) {
    SetLastError(ref ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return ref->ExitCode(exitCode) ? TRUE : FALSE;
}

HANDLE GetCurrentThread() { return plat::kCurrentThreadPseudoHandle; }

BOOL SetThreadPriority(HANDLE thread, int priority) {
  if (!plat::IsValidPriority(priority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (thread == plat::kCurrentThreadPseudoHandle) {
    plat::t_ownPriority = priority;
    plat::ApplyPriority(GetCurrentThreadId(), priority);
    return TRUE;
  }
  plat::HandleRef<plat::ThreadObject> ref(thread);
  if (!ref) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ref->SetPriority(priority);
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  if (thread == plat::kCurrentThreadPseudoHandle) return plat::t_ownPriority;
  plat::HandleRef<plat::ThreadObject> ref(thread);
  if (!ref) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return ref->priority();
}

DWORD GetThreadId(HANDLE thread) {
  if (thread == plat::kCurrentThreadPseudoHandle) return GetCurrentThreadId();
  plat::HandleRef<plat::ThreadObject> ref(thread);
  if (!ref) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return ref->threadId();
}

DWORD GetCurrentThreadId() {
  // The system call is made once per thread and its answer kept.
  static thread_local DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
  return id;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  // INFINITE is a marker, not a length of time, so it becomes an endless loop of long sleeps.
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
