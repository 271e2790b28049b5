// What the session machinery calls of the chat window table: the table
// installs its relay callback (channel 4) and its release; the session's
// start registers the callback and its end calls the release. While nothing
// is installed both do nothing.
//
// The room window reaches the table through the same hooks: while no side
// panel holds the room's chat window, the room window opens one docked in
// itself at session start (openRoomChat gives the slot, -1 when none) and
// closes it (room number 0, then destroyed) when it stops.
#pragma once

#include "PLMTRUDPorxy.h"
#include "plat/win.h"

class CWnd;

struct ChatWindowHooks {
  RelayReceiveCallback onRelayChat = nullptr;
  void (*release)() = nullptr;
  int (*openRoomChat)(CWnd* parent, int roomNumber, const RECT& rect) = nullptr;
  void (*closeRoomChat)(int slot) = nullptr;
};

inline ChatWindowHooks g_chatWindowHooks;
inline const ChatWindowHooks& GetChatWindowHooks() { return g_chatWindowHooks; }
inline void SetChatWindowHooks(const ChatWindowHooks& hooks) { g_chatWindowHooks = hooks; }
