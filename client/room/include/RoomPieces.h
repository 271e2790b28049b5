// The room window's pieces whose dialogs the lobby group builds (client/lobby):
// the "Invite..." command (32829), the volume panel (135) and the seats'
// camera control (19247), registered with the room's registries. The program
// installs them once at start, after the room window.
#pragma once

#include <string>
#include <vector>

// Registers those commands and panels. Once per process.
void InstallLobbyRoomPieces();

// "Invite..." of the room window: the invite dialog runs modally over
// `room`; when it ends with users chosen, user message 1 with the current
// room number goes to them. The chosen ids, empty when nobody was invited.
class CWnd;
std::vector<std::string> RunInviteCommand(CWnd* room);
