// The lobby window and its online users window as the session reaches them:
// the push road, the user messages and the leave call these while they exist. The lobby folder
// installs its answer when it makes the window; until then (and in tests of
// the session) the defaults do nothing and say "no lobby". The default lobby
// members of PushTargets and UserMessageServices forward here, so a room or
// test object that overrides other members keeps the lobby working.
// Everything is called on the window thread.
#pragma once

#include "plat/types.h"

class LobbyHooks {
 public:
  virtual ~LobbyHooks() = default;
  virtual void InvalidateStatusLine() {}
  virtual void AddUser(const char* /*userId*/) {}
  virtual void RemoveUser(const char* /*userId*/) {}
  virtual void UpdateUserAlias(const char* /*userId*/) {}
  virtual void RefreshUser(const char* /*userId*/) {}
  virtual void RoomUpdated(int /*room*/) {}
  virtual void RoomListChanged(int /*group*/) {}
  // Reloads the groups and rooms and shows the lobby (maximised or restored).
  virtual void ReloadAndShow(bool /*maximised*/) {}
  // The lobby window while it exists.
  virtual HWND Window() { return nullptr; }
  // The online users window (kept up to date while it exists, shown or not).
  virtual void OnlineUsersUpdateUser(const char* /*userId*/) {}
  virtual void OnlineUsersRemoveUser(const char* /*userId*/) {}
};

LobbyHooks& TheLobbyHooks();
// `hooks` (kept by the caller), or null for the defaults again.
void SetLobbyHooks(LobbyHooks* hooks);
