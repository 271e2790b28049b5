// The open objects of one handle kind. A handle is the object's address; it
// is used only while it is in the set, so a stale or foreign handle is
// refused instead of followed.
#pragma once

#include <mutex>
#include <set>

namespace plat::media {

template <class Object>
class HandleSet {
 public:
  template <class Handle>
  Handle Add(Object* object) {
    std::lock_guard lock(mutex_);
    open_.insert(object);
    return reinterpret_cast<Handle>(object);
  }
  template <class Handle>
  Object* Find(Handle handle) {
    std::lock_guard lock(mutex_);
    auto* object = reinterpret_cast<Object*>(handle);
    return open_.count(object) ? object : nullptr;
  }
  // Removes and deletes the object; false for a handle that is not open.
  template <class Handle>
  bool Close(Handle handle) {
    auto* object = reinterpret_cast<Object*>(handle);
    {
      std::lock_guard lock(mutex_);
      if (!open_.erase(object)) return false;
    }
    delete object;
    return true;
  }

 private:
  std::mutex mutex_;
  std::set<Object*> open_;
};

}  // namespace plat::media
