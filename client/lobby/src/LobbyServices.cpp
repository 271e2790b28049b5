/*
 * Routes room entry to the conference controller and supplies the server time, through a
 * replaceable service object with a built-in default.
 */
#include "LobbyServices.h"

#include <utility>

#include "ConferenceController.h"
#include "plat/win.h"

namespace {

LobbyServices g_defaultServices;
LobbyServices* g_services = nullptr;

std::function<SYSTEMTIME()>& ServerClock() {
  static std::function<SYSTEMTIME()> clock;
  return clock;
}

}  // namespace

int LobbyServices::EnterRoom(int group, int room) {
  ConferenceController* controller = GetConferenceController();
  return controller ? controller->EnterRoom(group, room) : 0;
}

SYSTEMTIME LobbyServices::ServerNow() {
  // An empty std::function tests false, so until a clock is set the machine's local time is
  // returned.
  if (ServerClock()) return ServerClock()();
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return now;
}

LobbyServices& TheLobbyServices() { return g_services ? *g_services : g_defaultServices; }
// Null brings the default back; the object is borrowed.
void SetLobbyServices(LobbyServices* services) { g_services = services; }
void SetLobbyServerClock(std::function<SYSTEMTIME()> clock) { ServerClock() = std::move(clock); }
