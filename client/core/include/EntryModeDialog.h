// The entry-mode dialog (dialog 219): asks a user entering a room of one
// edition whether to enter as guest or as student, or, with the guest-only
// choice, only as guest. Until the dialog itself is built, a runner installed
// here stands for it; without one the dialog counts as cancelled.
#pragma once

#include <functional>

#include "plat/types.h"

enum class EntryModeChoice { Cancelled, Guest, Student };

using EntryModeDialogRunner = std::function<EntryModeChoice(HWND parent, bool guestOnly)>;

void SetEntryModeDialogRunner(EntryModeDialogRunner runner);
EntryModeChoice RunEntryModeDialog(HWND parent, bool guestOnly);
