// The change-password dialog (dialog 19174: new password and its
// confirmation), run modally; it ends with IDOK after a successful change
// (request 95 sent and the settings keep the new password). Until the dialog
// itself is built, a runner installed here stands for it; without one the
// dialog counts as cancelled.
#pragma once

#include <functional>

#include "plat/types.h"

using ChangePasswordDialogRunner = std::function<INT_PTR(HWND parent)>;

void SetChangePasswordDialogRunner(ChangePasswordDialogRunner runner);
// IDOK after a successful change, IDCANCEL otherwise.
INT_PTR RunChangePasswordDialog(HWND parent);
