/*
 * Passes debug text to a replaceable hook and, if PLMT_DEBUG_OUTPUT is set, to standard error. The
 * hook is copied under g_lock but called after its release, so it may itself call
 * SetDebugOutputHook without deadlock.
 */
#include "plat/debugout.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_lock;
plat::DebugOutputHook& Hook() {
  static auto* hook = new plat::DebugOutputHook;
  return *hook;
}

}  // namespace

void OutputDebugString(LPCSTR text) {
  if (!text) return;
  plat::DebugOutputHook hook;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    hook = Hook();
  }
  if (hook) hook(text);
  static const bool toStandardError = std::getenv("PLMT_DEBUG_OUTPUT") != nullptr;
  if (toStandardError) std::fputs(text, stderr);
}

namespace plat {

DebugOutputHook SetDebugOutputHook(DebugOutputHook hook) {
  std::lock_guard<std::mutex> hold(g_lock);
  DebugOutputHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

}  // namespace plat
