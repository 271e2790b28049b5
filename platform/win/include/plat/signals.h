// Stopping a program from outside: SIGINT (Ctrl+C) and SIGTERM become a
// WM_CLOSE to the program's main window, posted from a watcher thread, so the
// program ends through its normal close path (saving what it saves on close).
// A second signal ends the program at once, for a close path that hangs.
#pragma once

#include <functional>

#include "plat/win.h"

namespace plat {

// Returns the main window when a signal arrives (called on the watcher
// thread); a null or dead window means there is nothing to close, and the
// program ends as the signal would end it.
using MainWindowFinder = std::function<HWND()>;

// Installs the handlers and the watcher once per process; later calls only
// replace the finder.
void CloseMainWindowOnSignals(MainWindowFinder mainWindow);

}  // namespace plat
