// The checks a room tile runs before it enters a room: who may enter, the
// room password, the room facts the conference needs, the role registration
// of some editions and finally the ConferenceController's entry.
//
// The facts (owner id, room name, room size, launch mode, owner flag) are
// gathered locally and written into the settings just before the entry, so a
// refusal leaves the settings as they were; role registrations already sent
// stay sent. The typed room password is never logged and is wiped after the
// comparison.
#pragma once

#include <string>

#include "plat/types.h"

// Runs every check for the room of the group and enters it. `owner` is the
// tile (the password dialog's parent).
void CheckAndEnterRoom(int group, int room, HWND owner);
// True when the reservation time allows entry now.
bool CheckReservationTime();
// Request 124 with the own id and the role text; its result is not looked at.
void RegisterRole(const char* role);
// The same with the role name of a UserRole code.
void RegisterRoleByCode(int role);
