// The registry of room panel factories: one per kind, replaced by a later
// registration, looked up by the room window each time it creates a panel;
// and the handlers of room commands that other groups build.
#include "RoomPanels.h"

#include <map>

namespace {

std::map<UINT, RoomPanelFactory>& Factories() {
  static std::map<UINT, RoomPanelFactory> factories;
  return factories;
}

std::map<UINT, RoomCommandHandler>& CommandHandlers() {
  static std::map<UINT, RoomCommandHandler> handlers;
  return handlers;
}

}  // namespace

void RegisterRoomCommand(UINT id, RoomCommandHandler handler) {
  if (handler)
    CommandHandlers()[id] = std::move(handler);
  else
    CommandHandlers().erase(id);
}

bool RunRoomCommand(UINT id, CWnd* room) {
  const auto found = CommandHandlers().find(id);
  if (found == CommandHandlers().end()) return false;
  // A copy: the handler may run a modal loop during which handlers change.
  const RoomCommandHandler handler = found->second;
  handler(room);
  return true;
}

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
