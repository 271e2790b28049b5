#include "GuardedIdList.h"

#include <algorithm>
#include <mutex>

namespace {

// The one lock of every list, made before first use and kept to the end of the program.
std::mutex& SharedLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

}  // namespace

CGuardedIdList::~CGuardedIdList() {
  std::lock_guard<std::mutex> lock(SharedLock());
  ids_.clear();
}

void CGuardedIdList::Add(DWORD id) {
  std::lock_guard<std::mutex> lock(SharedLock());
  ids_.push_back(id);
}

bool CGuardedIdList::Contains(DWORD id) const {
  std::lock_guard<std::mutex> lock(SharedLock());
  return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

void CGuardedIdList::Remove(DWORD id) {
  std::lock_guard<std::mutex> lock(SharedLock());
  auto it = std::find(ids_.begin(), ids_.end(), id);
  if (it != ids_.end()) ids_.erase(it);
}
