// The registry of room panel factories: one per kind, replaced by a later
// registration, looked up by the room window each time it creates a panel.
#include "RoomPanels.h"

#include <map>

namespace {

std::map<UINT, RoomPanelFactory>& Factories() {
  static std::map<UINT, RoomPanelFactory> factories;
  return factories;
}

}  // namespace

void RegisterRoomPanel(UINT kind, RoomPanelFactory factory) {
  if (factory)
    Factories()[kind] = std::move(factory);
  else
    Factories().erase(kind);
}

bool IsRoomPanelRegistered(UINT kind) { return Factories().count(kind) != 0; }

std::unique_ptr<RoomPanel> CreateRoomPanel(UINT kind, const RoomPanelPlace& place) {
  const auto found = Factories().find(kind);
  if (found == Factories().end()) return nullptr;
  return found->second(place);
}
