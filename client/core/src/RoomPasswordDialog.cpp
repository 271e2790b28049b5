/*
 * Keeps a replaceable function that shows the room password dialog; while none is set, asking for
 * the password yields nullopt.
 */
#include "RoomPasswordDialog.h"

#include <utility>

namespace {

// The local static is built on first use, so a runner can be set even during static
// initialisation.
RoomPasswordDialogRunner& Runner() {
  static RoomPasswordDialogRunner runner;
  return runner;
}

}  // namespace

void SetRoomPasswordDialogRunner(RoomPasswordDialogRunner runner) { Runner() = std::move(runner); }

std::optional<std::string> RunRoomPasswordDialog(HWND parent) {
  if (!Runner()) return std::nullopt;
  return Runner()(parent);
}
