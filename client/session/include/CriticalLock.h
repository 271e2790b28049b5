// One critical section, initialised when the lock is constructed and deleted
// when it is destroyed. Every global lock of the client is such an object.
// The owning thread may take it again while it holds it.
#pragma once

#include "plat/kernel.h"

class CCriticalLock {
 public:
  CCriticalLock() { InitializeCriticalSection(&m_section); }
  ~CCriticalLock() { DeleteCriticalSection(&m_section); }
  CCriticalLock(const CCriticalLock&) = delete;
  CCriticalLock& operator=(const CCriticalLock&) = delete;

  void Lock() { EnterCriticalSection(&m_section); }
  void Unlock() { LeaveCriticalSection(&m_section); }
  bool TryLock() { return TryEnterCriticalSection(&m_section) != FALSE; }

  // Holds the lock for one scope.
  class Scoped {
   public:
    explicit Scoped(CCriticalLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~Scoped() { m_lock.Unlock(); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

   private:
    CCriticalLock& m_lock;
  };

 private:
  CRITICAL_SECTION m_section;
};
