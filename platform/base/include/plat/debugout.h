// The debugger output: texts a program writes for whoever watches it. They go
// to standard error (when PLMT_DEBUG_OUTPUT is set) and to a hook a test may
// install to read them.
#pragma once

#include <functional>
#include <string>

#include "plat/types.h"

void OutputDebugString(LPCSTR text);

namespace plat {
// Receives every text written (on the writer's thread); empty removes it.
// Returns the hook it replaces.
using DebugOutputHook = std::function<void(const std::string& text)>;
DebugOutputHook SetDebugOutputHook(DebugOutputHook hook);
}  // namespace plat
