// The room password dialog (dialog 8102: password, OK, Cancel), run modally
// by the room entry checks of the lobby. The dialog lives with the startup
// dialogs; a runner installed here stands for it, so the lobby asks without
// depending on them. Without a runner the dialog counts as cancelled.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "plat/types.h"

// The typed text after OK; nothing when cancelled.
using RoomPasswordDialogRunner = std::function<std::optional<std::string>(HWND parent)>;

void SetRoomPasswordDialogRunner(RoomPasswordDialogRunner runner);
std::optional<std::string> RunRoomPasswordDialog(HWND parent);
