// The one receiver of files dropped on the display's windows.
#include <mutex>

#include "plat/display.h"

namespace plat {
namespace {

std::mutex& HandlerLock() {
  static std::mutex lock;
  return lock;
}

FileDropHandler& Handler() {
  static auto* handler = new FileDropHandler;  // outlives drops that arrive while statics go
  return *handler;
}

}  // namespace

void SetFileDropHandler(FileDropHandler handler) {
  std::lock_guard<std::mutex> lock(HandlerLock());
  Handler() = std::move(handler);
}

bool DeliverFileDrop(HWND target, POINT screenPoint, std::vector<std::string> paths) {
  FileDropHandler handler;
  {
    std::lock_guard<std::mutex> lock(HandlerLock());
    handler = Handler();
  }
  if (!handler || paths.empty()) return false;
  // Called outside the lock: a handler may set another handler.
  handler(target, screenPoint, std::move(paths));
  return true;
}

}  // namespace plat
