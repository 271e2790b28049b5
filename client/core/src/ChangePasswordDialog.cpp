/*
 * Keeps one replaceable function that shows the password dialog; while none is set, running the
 * dialog answers IDCANCEL.
 */
#include "ChangePasswordDialog.h"

#include <utility>

#include "plat/win.h"

namespace {

ChangePasswordDialogRunner& Runner() {
  static ChangePasswordDialogRunner runner;
  return runner;
}

}  // namespace

void SetChangePasswordDialogRunner(ChangePasswordDialogRunner runner) { Runner() = std::move(runner); }

INT_PTR RunChangePasswordDialog(HWND parent) { return Runner() ? Runner()(parent) : IDCANCEL; }
