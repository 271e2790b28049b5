// Test hooks of PLMTRec: they reach into the writer and the start so a test
// can slow or fail writes and refuse the writer thread. Never set in use.
#pragma once

#include <functional>

namespace plmt::rec {

// Called by the writer thread before each frame it writes (position on the
// grid); a hook may block to slow the writer, and returning false makes that
// write fail. Empty: none.
void SetWriteHookForTests(std::function<bool(int position)> hook);
// Called by the writer thread after each frame it tried, once its buffer is
// free again (position, whether it was written). Empty: none.
void SetWrittenHookForTests(std::function<void(int position, bool written)> hook);
// Called by the screen thread after each grab it tries (grid index, whether a
// frame was queued), so a test knows the grid point was handled. Empty: none.
void SetGrabHookForTests(std::function<void(int index, bool grabbed)> hook);
// The next starts cannot create their writer thread.
void FailWriterThreadForTests(bool fail);

}  // namespace plmt::rec
