// What the session machinery calls of the chat window table: the table
// installs its relay callback (channel 4) and its release; the session's
// start registers the callback and its end calls the release. While nothing
// is installed both do nothing.
#pragma once

#include "PLMTRUDPorxy.h"

struct ChatWindowHooks {
  RelayReceiveCallback onRelayChat = nullptr;
  void (*release)() = nullptr;
};

inline ChatWindowHooks g_chatWindowHooks;
inline const ChatWindowHooks& GetChatWindowHooks() { return g_chatWindowHooks; }
inline void SetChatWindowHooks(const ChatWindowHooks& hooks) { g_chatWindowHooks = hooks; }
