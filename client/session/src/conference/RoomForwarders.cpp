// Events that only need to reach the in-conference window: the controller
// passes them on while the window exists and adds the room's own check
// where one applies. (Most pushed events reach the window straight from the
// dispatcher and the user messages; these are the ones asked of the
// controller.)
#include <string>

#include "ConferenceController.h"
#include "ConferenceRoomState.h"
#include "SessionRules.h"
#include "UserMessageServices.h"
#include "plat/win.h"

using namespace session_rules;

namespace {
UserMessageServices& Services() { return TheUserMessageServices(); }
}  // namespace

void ConferenceController::RefreshTalkRightMarks() {
  if (HasRoomWindow()) Services().RoomRefreshTalkRightPanel();
}

void ConferenceController::OnMainVideoUserChanged(const char* oldId, const char* newId) {
  if (!HasRoomWindow() || !newId || !IsParticipant(newId)) return;
  Services().RoomMainVideoUserChanged(oldId ? oldId : "", newId);
}

void ConferenceController::AssignScreenUser(int screen, const char* oldId, const char* newId) {
  if (HasRoomWindow() && (screen == 1 || screen == 2))
    Services().RoomAssignScreenUser(screen, oldId ? oldId : "", newId ? newId : "");
}

void ConferenceController::RelayoutAfterAssignment() {
  if (HasRoomWindow()) Services().RoomRelayoutAfterAssignment();
}

bool ConferenceController::HasUnconnectedPanes(const char* userId) {
  if (!HasRoomWindow() || !userId) return false;
  const bool presenter = TheRoomState().HasPresenterRight(userId);
  if ((Site() == 113 && presenter) || (Site() == 114 && !presenter)) return false;
  return Services().RoomCountUnconnectedPanes() > 0;
}

bool ConferenceController::GetFirstRemoteParticipant(std::string& userId) {
  userId.clear();
  return HasRoomWindow() && Services().RoomGetFirstRemoteParticipant(userId);
}

int ConferenceController::ShowRoomWindow(int showCommand) {
  if (HWND window = GetRoomWindowHandle()) ::ShowWindow(window, showCommand);
  return 1;
}
