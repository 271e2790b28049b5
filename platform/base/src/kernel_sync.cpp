// Waits, events, semaphores, mutexes (named ones held across processes by a
// lock file) and critical sections.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kernel_internal.h"
#include "plat/clock.h"
#include "plat/kernel.h"
#include "plat/threadjoin.h"
#include "plat/userfiles.h"

namespace plat::detail {

// Implements waits on kernel objects, and the events, semaphores and mutexes to wait on. A wait
// gathers its objects in a WaitSet and, under the one wait mutex, asks IsSignaled and claims with
// Take; failing that, it sleeps on the shared condition, which setters, releases and thread exit
// notify after changing state. Handles of a named mutex share a MutexState, which is also listed
// with its owning thread so that the thread's end can mark it abandoned. Critical sections stand
// apart as plain recursive pthread mutexes.
std::mutex& WaitMutex() {
  static auto* m = new std::mutex;  // used by thread-exit code after static destruction
  return *m;
}

std::condition_variable& WaitCondition() {
  static auto* cv = new std::condition_variable;
  return *cv;
}

void WakeWaiters() { WaitCondition().notify_all(); }

}  // namespace plat::detail

namespace plat {
namespace {

using detail::Waitable;

// Objects of one wait, each with a reference held for the length of the wait.
class WaitSet {
 public:
  // Releasing may destroy an object, and a mutex or process object locks WaitMutex() when it dies,
  // so this must run without that lock.
  ~WaitSet() {
    for (Waitable* w : objects_) w->Release();
  }
  // False for a handle that is invalid or names something that cannot be waited on; the reference
  // just acquired is then given back.
  bool Add(HANDLE handle) {
    KernelObject* object = AcquireObject(handle);
    auto* waitable = dynamic_cast<Waitable*>(object);
    if (!waitable) {
      if (object) object->Release();
      return false;
    }
    objects_.push_back(waitable);
    return true;
  }
  std::vector<Waitable*> objects_;
};

class EventObject : public Waitable {
 public:
  EventObject(bool manualReset, bool signaled) : manualReset_(manualReset), signaled_(signaled) {}
  bool IsSignaled(DWORD) const override { return signaled_; }
  bool Take(DWORD) override {
    // An auto-reset event lets one wait through per signal; a manual-reset event stays signaled
    // until it is reset.
    if (!manualReset_) signaled_ = false;
    return false;
  }
  void Set(bool signaled) { signaled_ = signaled; }

 private:
  const bool manualReset_;
  bool signaled_;
};

class SemaphoreObject : public Waitable {
 public:
  SemaphoreObject(LONG count, LONG maximum) : count_(count), maximum_(maximum) {}
  bool IsSignaled(DWORD) const override { return count_ > 0; }
  bool Take(DWORD) override {
    --count_;
    return false;
  }
  bool Release(LONG n, LONG* previous) {
    // Comparing with the room left avoids overflow in count_ + n. With a maximum of 10 and a count
    // of 8, releasing 3 fails and changes nothing, while 2 succeeds.
    if (n <= 0 || n > maximum_ - count_) return false;
    if (previous) *previous = count_;
    count_ += n;
    return true;
  }
  using KernelObject::Release;

 private:
  LONG count_;
  const LONG maximum_;
};

// The machine-wide mark of a mutex name: an exclusive lock on a file in the
// runtime folder. The system releases it when the process ends however it ends.
class NameLock {
 public:
  // Sets *heldElsewhere when another process holds the name.
  NameLock(const std::string& name, bool* heldElsewhere) {
    *heldElsewhere = false;
    const std::string folder = RuntimeFolder();
    // Without a folder or a lock file the mutex still works, but only inside this process.
    if (folder.empty()) return;
    // O_CLOEXEC matters: a program started from here would otherwise inherit the descriptor and
    // keep the lock after this process has ended.
    fd_ = ::open((folder + "/mutex-" + FileNameOf(name) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    // Must not block, as CreateMutex builds this object while holding WaitMutex().
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      *heldElsewhere = (errno == EWOULDBLOCK);
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~NameLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  NameLock(const NameLock&) = delete;
  NameLock& operator=(const NameLock&) = delete;

 private:
  // The client's names ("Local\" prefix aside) become a file name with every
  // byte outside [A-Za-z0-9._-] written as %XX, so distinct names stay distinct.
  static std::string FileNameOf(std::string name) {
    // Each prefix is stripped in turn. "Global\App 1" becomes "App 1" and is written as "App%201";
    // a percent sign is escaped as well, which keeps the mapping unambiguous.
    for (const char* prefix : {"Local\\", "Global\\"}) {
      if (name.rfind(prefix, 0) == 0) name.erase(0, std::char_traits<char>::length(prefix));
    }
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
      if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    return out;
  }
  int fd_ = -1;
};

// The state of one mutex; every handle of a name shares it.
struct MutexState {
  // The owning thread's id, or 0 when free.
  DWORD owner = 0;
  // How often the owner has taken the mutex; that many releases free it.
  DWORD recursion = 0;
  // Set when an owner ended without releasing; the next Take reports and clears it.
  bool abandoned = false;
  std::unique_ptr<NameLock> nameLock;
  std::string name;
  ~MutexState();
};

std::map<std::string, std::weak_ptr<MutexState>>& namedMutexes() {
  static auto* m = new std::map<std::string, std::weak_ptr<MutexState>>;
  return *m;
}

// Runs with WaitMutex() held. The entry is removed only if expired, because a newer state may
// already be registered under the name.
MutexState::~MutexState() {
  if (name.empty()) return;
  auto& names = namedMutexes();
  auto it = names.find(name);
  if (it != names.end() && it->second.expired()) names.erase(it);
}

// Mutexes the current thread owns; those still owned when it ends are abandoned.
struct OwnedMutexes {
  std::vector<std::shared_ptr<MutexState>> states;
  // Runs at thread exit. Each mutex left over becomes free and abandoned, and the wake-up comes
  // after the lock is released so that waiters can claim it.
  ~OwnedMutexes() {
    {
      std::lock_guard<std::mutex> lock(detail::WaitMutex());  // a state may die here: names are guarded by it
      for (auto& state : states) {
        state->owner = 0;
        state->recursion = 0;
        state->abandoned = true;
      }
      states.clear();
    }
    detail::WakeWaiters();
  }
};
thread_local OwnedMutexes t_ownedMutexes;

class MutexObject : public Waitable {
 public:
  explicit MutexObject(std::shared_ptr<MutexState> state) : state_(std::move(state)) {}
  ~MutexObject() override {
    std::lock_guard<std::mutex> lock(detail::WaitMutex());  // the state may die here: names are guarded by it
    state_.reset();
  }
  // An owner passes its own wait at once, which is what makes the mutex recursive.
  bool IsSignaled(DWORD threadId) const override { return state_->owner == 0 || state_->owner == threadId; }
  bool Take(DWORD threadId) override {
    const bool wasAbandoned = state_->abandoned;
    state_->abandoned = false;
    // A first take puts the state on this thread's list; a repeated one by the owner just raises
    // the count. Since the list is thread-local, `threadId` must be the calling thread.
    if (state_->owner != threadId) {
      state_->owner = threadId;
      state_->recursion = 0;
      t_ownedMutexes.states.push_back(state_);
    }
    ++state_->recursion;
    return wasAbandoned;
  }
  // False when the caller is not the owner. Three takes need three releases; the last one clears
  // the owner and drops the state from the thread's list.
  bool ReleaseBy(DWORD threadId) {
    if (state_->owner != threadId) return false;
    if (--state_->recursion == 0) {
      state_->owner = 0;
      auto& owned = t_ownedMutexes.states;
      owned.erase(std::find(owned.begin(), owned.end(), state_));
    }
    return true;
  }

 private:
  std::shared_ptr<MutexState> state_;
};

}  // namespace

// Picks the first candidate that can be made a private folder: below XDG_RUNTIME_DIR if that is an
// absolute path to a directory, then below the home folder, and lastly the fallback.
std::string RuntimeFolder() {
  std::vector<std::string> candidates;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (runtime && *runtime == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
    candidates.push_back(std::string(runtime) + "/palomet");
  if (const std::string home = UserHomeFolder(); !home.empty()) candidates.push_back(home + "/.cache/palomet/run");
  std::string why = "no run-time folder and no home folder";
  for (const std::string& folder : candidates) {
    if (MakePrivateFolder(folder, &why)) return folder;
    static std::mutex logged;
    std::lock_guard<std::mutex> lock(logged);
    static auto* said = new std::set<std::string>;
    // Each distinct reason is logged once per process, however often the folder is asked for.
    if (said->insert(why).second) PlatformLog("run-time folder not used: " + why);
  }
  return PrivateFallbackFolder("runtime", why);
}

}  // namespace plat

using plat::detail::WaitMutex;
using plat::detail::WakeWaiters;

// Waits for one or all of the objects and takes what satisfied the wait. For a wait on any, the
// lowest signaled index wins, and objects after it are left untouched.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Declared ahead of the lock, so on every return the lock is released first and the references
  // after it.
  plat::WaitSet set;
  for (DWORD i = 0; i < count; ++i) {
    if (!set.Add(handles[i])) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  auto& objects = set.objects_;
  if (waitAll) {
    // Taking one object twice in one wait-all cannot be atomic.
    for (DWORD i = 0; i < count; ++i) {
      for (DWORD j = i + 1; j < count; ++j) {
        if (objects[i] == objects[j]) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
      }
    }
  }
  const DWORD self = GetCurrentThreadId();
  // Stays WAIT_TIMEOUT unless `satisfied` succeeds, so the final return needs no separate timeout
  // check.
  DWORD result = WAIT_TIMEOUT;
  // Needs the lock. False leaves all objects as they were; true means that they have been taken,
  // so it must not be called again after success.
  auto satisfied = [&] {
    if (waitAll) {
      // All are checked before any is taken, so a wait-all does not hold some objects while it
      // waits for the rest.
      for (auto* object : objects) {
        if (!object->IsSignaled(self)) return false;
      }
      bool abandoned = false;
      DWORD firstAbandoned = 0;
      for (DWORD i = 0; i < count; ++i) {
        if (objects[i]->Take(self) && !abandoned) {
          abandoned = true;
          firstAbandoned = i;
        }
      }
      // Reports the first abandoned mutex: if handle 1 of three was abandoned, the result is
      // WAIT_ABANDONED_0 + 1, and all three have still been taken.
      result = abandoned ? WAIT_ABANDONED_0 + firstAbandoned : WAIT_OBJECT_0;
      return true;
    }
    for (DWORD i = 0; i < count; ++i) {
      if (objects[i]->IsSignaled(self)) {
        result = (objects[i]->Take(self) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
        return true;
      }
    }
    return false;
  };

  std::unique_lock<std::mutex> lock(WaitMutex());
  if (satisfied()) {
    lock.unlock();
    WakeWaiters();  // a take may have freed something for a wait-all elsewhere
    return result;
  }
  // A zero timeout is a pure test, which also skips the join notices.
  if (milliseconds == 0) return WAIT_TIMEOUT;
  // Tell the window layer which threads we now wait to end (outside our lock:
  // its hook takes locks of its own).
  std::vector<DWORD> joined;
  for (auto* object : objects) {
    if (DWORD id = object->JoinedThreadId()) joined.push_back(id);
  }
  if (!joined.empty()) {
    lock.unlock();
    for (DWORD id : joined) plat::NotifyThreadJoin(id, true);
    lock.lock();
  }
  plat::WaitWithTimeout(plat::detail::WaitCondition(), lock, milliseconds, satisfied);
  lock.unlock();
  // Matches each notice given above, whether the wait succeeded or timed out.
  for (DWORD id : joined) plat::NotifyThreadJoin(id, false);
  return result;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
  SetLastError(ERROR_SUCCESS);
  return plat::MakeHandle(new plat::EventObject(manualReset != FALSE, initialState != FALSE));
}

namespace {
BOOL SetEventState(HANDLE event, bool signaled) {
  plat::HandleRef<plat::EventObject> ref(event);
  if (!ref) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(WaitMutex());
    ref->Set(signaled);
  }
  // A reset cannot satisfy a wait, so it wakes nobody.
  if (signaled) WakeWaiters();
  return TRUE;
}
}  // namespace

BOOL SetEvent(HANDLE event) { return SetEventState(event, true); }
BOOL ResetEvent(HANDLE event) { return SetEventState(event, false); }

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return plat::MakeHandle(new plat::SemaphoreObject(initialCount, maximumCount));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
  plat::HandleRef<plat::SemaphoreObject> ref(semaphore);
  if (!ref) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(WaitMutex());
    if (!ref->Release(releaseCount, previousCount)) {
      // Release refuses for two reasons; the sign of the count tells them apart.
      SetLastError(releaseCount <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
  }
  WakeWaiters();
  return TRUE;
}

// Within this process, an equal name shares the live state. The last error tells a new mutex from
// an existing one, even though both return a handle.
HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  std::shared_ptr<plat::MutexState> state;
  bool exists = false;
  {
    std::lock_guard<std::mutex> lock(WaitMutex());
    if (name && *name) {
      auto& names = plat::namedMutexes();
      // The map holds weak references, so a name whose handles are all gone yields null and gets a
      // fresh state.
      state = names[name].lock();
      if (state) {
        exists = true;
      } else {
        state = std::make_shared<plat::MutexState>();
        state->name = name;
        state->nameLock = std::make_unique<plat::NameLock>(name, &exists);
        names[name] = state;
      }
    } else {
      state = std::make_shared<plat::MutexState>();
    }
  }
  auto* object = new plat::MutexObject(state);
  // Initial ownership is granted for a new mutex only. A caller that sees ERROR_ALREADY_EXISTS
  // does not own it and has to wait for it.
  if (initialOwner && !exists) {
    std::lock_guard<std::mutex> lock(WaitMutex());
    object->Take(GetCurrentThreadId());
  }
  HANDLE handle = plat::MakeHandle(object);
  SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReleaseMutex(HANDLE mutex) {
  plat::HandleRef<plat::MutexObject> ref(mutex);
  if (!ref) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(WaitMutex());
    if (!ref->ReleaseBy(GetCurrentThreadId())) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
  }
  WakeWaiters();
  return TRUE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // A thread may enter a section it already holds, and must leave it as many times as it entered.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_destroy(&section->mutex); }
void EnterCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_lock(&section->mutex); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  return pthread_mutex_trylock(&section->mutex) == 0 ? TRUE : FALSE;
}
void LeaveCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_unlock(&section->mutex); }
