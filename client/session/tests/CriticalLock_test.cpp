/*
 * Checks that the thread owning the lock can take it again, and that another thread stays shut out
 * until the outermost scope ends.
 */
#include "CriticalLock.h"

#include <gtest/gtest.h>

#include <future>

namespace {

// True means a second thread could take the lock; the owner's own TryLock would succeed and prove
// nothing.
bool TakenElsewhere(CCriticalLock& lock) {
  return std::async(std::launch::async, [&] {
           if (!lock.TryLock()) return false;
           lock.Unlock();
           return true;
         })
      .get();
}

TEST(CriticalLock, OwnerReentersAndScopesRelease) {
  CCriticalLock lock;
  {
    CCriticalLock::Scoped outer(lock);
    {
      CCriticalLock::Scoped inner(lock);  // same thread: no deadlock
      EXPECT_FALSE(TakenElsewhere(lock));
    }
    EXPECT_FALSE(TakenElsewhere(lock));  // still held by the outer scope
  }
  EXPECT_TRUE(TakenElsewhere(lock));
}

}  // namespace
