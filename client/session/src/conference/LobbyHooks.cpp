/*
 * Hands out the installed lobby hooks, or the defaults while none are set.
 */
#include "LobbyHooks.h"

namespace {
LobbyHooks g_defaultHooks;
LobbyHooks* g_hooks = nullptr;
}  // namespace

LobbyHooks& TheLobbyHooks() { return g_hooks ? *g_hooks : g_defaultHooks; }
void SetLobbyHooks(LobbyHooks* hooks) { g_hooks = hooks; }
