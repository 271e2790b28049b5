// A hook between the kernel services and the window layer: base tells it when
// the current thread starts and stops waiting for another thread to end (a wait
// on a thread handle, a thread join). The window layer uses it so that a
// synchronous send from that thread to the waiting one fails at once instead of
// deadlocking both.
#pragma once

#include "plat/types.h"

namespace plat {

using ThreadJoinHook = void (*)(DWORD waitedThreadId, bool begins);

void SetThreadJoinHook(ThreadJoinHook hook);
// Called by every wait that blocks until a thread ends.
void NotifyThreadJoin(DWORD waitedThreadId, bool begins);

}  // namespace plat
