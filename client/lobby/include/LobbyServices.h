// What the lobby asks of the rest of the client: the room entry of the
// ConferenceController and the server clock. The defaults call the
// controller (0 while none exists) and read the local clock until the
// program installs the server clock it synchronised after sign-in. Tests
// install a fake. Everything is called on the window thread.
#pragma once

#include <functional>

#include "plat/types.h"

class LobbyServices {
 public:
  virtual ~LobbyServices() = default;
  // ConferenceController::EnterRoom; 0 when the entry failed or no controller exists.
  virtual int EnterRoom(int group, int room);
  // The server's date and time now.
  virtual SYSTEMTIME ServerNow();
};

LobbyServices& TheLobbyServices();
// `services` (kept by the caller), or null for the defaults again.
void SetLobbyServices(LobbyServices* services);
// The default ServerNow reads this clock once installed (the program's
// server clock: the server time of sign-in plus the local time elapsed).
void SetLobbyServerClock(std::function<SYSTEMTIME()> clock);
