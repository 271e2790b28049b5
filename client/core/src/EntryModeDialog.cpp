/*
 * Passes the entry-mode question to whichever runner was set last; with none set, the answer is
 * Cancelled.
 */
#include "EntryModeDialog.h"

#include <utility>

namespace {
EntryModeDialogRunner g_runner;
}  // namespace

void SetEntryModeDialogRunner(EntryModeDialogRunner runner) { g_runner = std::move(runner); }

EntryModeChoice RunEntryModeDialog(HWND parent, bool guestOnly) {
  return g_runner ? g_runner(parent, guestOnly) : EntryModeChoice::Cancelled;
}
