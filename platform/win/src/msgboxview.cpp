// The message box decorator slot (see plat/msgboxview.h).
#include "plat/msgboxview.h"

#include <atomic>

namespace plat {
namespace {
std::atomic<MessageBoxDecorator> g_decorator{nullptr};
}  // namespace

void SetMessageBoxDecorator(MessageBoxDecorator decorator) { g_decorator.store(decorator); }

void DecorateMessageBox(HWND box, UINT type) {
  if (MessageBoxDecorator decorator = g_decorator.load()) decorator(box, type);
}

}  // namespace plat
