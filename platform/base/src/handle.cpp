#include "plat/handle.h"

#include <mutex>
#include <unordered_map>

namespace plat {
namespace {

// Handles are small serial numbers (multiples of 4, never reused in a process),
// so a stale or forged value never reaches a freed object.
struct HandleTable {
  std::mutex mutex;
  std::uintptr_t next = 4;
  std::unordered_map<std::uintptr_t, KernelObject*> objects;
};

HandleTable& table() {
  static HandleTable* t = new HandleTable;  // outlives static destructors of other objects
  return *t;
}

thread_local DWORD t_lastError = 0;

}  // namespace

HANDLE MakeHandle(KernelObject* object) {
  if (!object) return nullptr;
  auto& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  std::uintptr_t value = t.next;
  t.next += 4;
  t.objects[value] = object;
  return reinterpret_cast<HANDLE>(value);
}

KernelObject* AcquireObject(HANDLE handle) {
  auto& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.objects.end()) return nullptr;
  it->second->AddRef();
  return it->second;
}

}  // namespace plat

BOOL CloseHandle(HANDLE handle) {
  plat::KernelObject* object = nullptr;
  {
    auto& t = plat::table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it != t.objects.end()) {
      object = it->second;
      t.objects.erase(it);
    }
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->Release();
  return TRUE;
}

DWORD GetLastError() { return plat::t_lastError; }
void SetLastError(DWORD error) { plat::t_lastError = error; }
