// Kernel object handles. Every HANDLE the base layer gives out (threads, events,
// mutexes, processes, files, find searches, ...) points at a registered
// KernelObject; a value that is not registered is refused, never dereferenced.
#pragma once

#include <atomic>

#include "plat/types.h"

// Accepted by the creating functions for the look of the calls; the security
// descriptor is ignored and handles are never inherited.
struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

namespace plat {

class KernelObject {
 public:
  KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject() = default;

  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 private:
  std::atomic<int> refs_{1};
};

// Registers `object` (taking over its first reference) and returns its handle.
HANDLE MakeHandle(KernelObject* object);
// The object behind a live handle with one more reference (the caller releases it),
// or nullptr when the handle is not live.
KernelObject* AcquireObject(HANDLE handle);

// Typed access: nullptr when the handle is not live or not of type T.
template <class T>
class HandleRef {
 public:
  explicit HandleRef(HANDLE handle) {
    if (KernelObject* object = AcquireObject(handle)) {
      ptr_ = dynamic_cast<T*>(object);
      if (!ptr_) object->Release();
    }
  }
  HandleRef(const HandleRef&) = delete;
  HandleRef& operator=(const HandleRef&) = delete;
  ~HandleRef() {
    if (ptr_) ptr_->Release();
  }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

}  // namespace plat

// Unregisters the handle and drops its reference. FALSE for a handle that is not live.
BOOL CloseHandle(HANDLE handle);

// Per-thread error code of the last failing call.
DWORD GetLastError();
void SetLastError(DWORD error);

#define ERROR_SUCCESS 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_FILE_EXISTS 80L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_NO_DATA 232L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_NOT_OWNER 288L
#define ERROR_TOO_MANY_POSTS 298L
#define ERROR_TIMEOUT 1460L
