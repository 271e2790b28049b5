/*
 * Keeps one process-wide atomic hook that NotifyThreadJoin calls with its arguments; null means no
 * call.
 */
#include "plat/threadjoin.h"

#include <atomic>

namespace plat {
namespace {
std::atomic<ThreadJoinHook> g_hook{nullptr};
}

void SetThreadJoinHook(ThreadJoinHook hook) { g_hook.store(hook); }

void NotifyThreadJoin(DWORD waitedThreadId, bool begins) {
  if (auto hook = g_hook.load()) hook(waitedThreadId, begins);
}

}  // namespace plat
