/*
 * Answers the option code's questions about the running conference by passing them to the current
 * controller, the engines and the lists. Without a controller the answers are false, 0 or an empty
 * string, so callers need no check of their own. The object keeps no copy of what it reports.
 */
#include "SessionOptionsContext.h"

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "SessionEngines.h"
#include "SessionLists.h"

namespace {
// Looked up on each use and not stored, so a controller that appears or goes away is noticed at
// the next question.
ConferenceController* Controller() { return GetConferenceController(); }
}  // namespace

bool SessionOptionsContext::HasController() const { return Controller() != nullptr; }
bool SessionOptionsContext::HasRoomWindow() const { return Controller() && Controller()->HasRoomWindow(); }
int SessionOptionsContext::GetFreeSeatCount() const { return Controller() ? Controller()->GetFreeSeatCount() : 0; }
bool SessionOptionsContext::IsSelfLecturer() const { return Controller() && Controller()->IsSelfLecturer(); }
bool SessionOptionsContext::IsGuest(const std::string& id) const { return Controller() && Controller()->IsGuest(id.c_str()); }
bool SessionOptionsContext::IsSupporter(const std::string& id) const {
  return Controller() && Controller()->IsSupporter(id.c_str());
}
bool SessionOptionsContext::IsMonitor(const std::string& id) const {
  return Controller() && Controller()->IsMonitor(id.c_str());
}
std::string SessionOptionsContext::GetRoomName() const {
  return Controller() ? Controller()->GetCurrentRoomName() : std::string();
}
bool SessionOptionsContext::IsSharedScreenRoom() const { return Controller() && Controller()->IsSharedScreenRoom(); }
bool SessionOptionsContext::IsLargeRoomMode() const { return Controller() && Controller()->IsLargeRoomMode(); }
bool SessionOptionsContext::IsControlSite() const { return Controller() && Controller()->IsControlSite(); }
// The first bridge uploads (mode 1), the second downloads (mode 0).
bool SessionOptionsContext::IsBridgeConnected(int bridge) const {
  // Bridge 0 asks for mode 1, and any other number asks for mode 0.
  return TheSessionEngines().IsFileSharingBridgeConnected(bridge == 0 ? 1 : 0);
}
bool SessionOptionsContext::IsRoomPolicySite() const { return Controller() && Controller()->IsRoomPolicySite(); }

void SessionOptionsContext::LoadOptionTable(const std::string& text) {
  // Replaces the content of the global extraGroups; each entry must end in a bar, as in 3^Sales|,
  // to be stored.
  extraGroups.ParseWith('^', '|', text.data(), static_cast<int>(text.size()));
}

SessionOptionsContext& TheSessionOptionsContext() {
  static SessionOptionsContext context;
  return context;
}
