// The windows and facades of other parts of the client that the push road
// (dispatcher, talk policy, peer keep-alive) reaches: the in-conference
// window, the lobby, the online-users window, the notification manager, the
// work-progress window, the video facade, the file-sharing bridge and the
// document window. Each part installs its answer when it exists; until then
// the defaults below do nothing (and say "no window"). Tests install a fake.
// Everything is called on the window thread.
#pragma once

#include "LobbyHooks.h"
#include "plat/types.h"

class PushTargets {
 public:
  virtual ~PushTargets() = default;

  // ----- the in-conference window (exists while ConferenceController::HasRoomWindow)
  virtual HWND RoomWindow() { return nullptr; }
  virtual void RoomAddMobileUser(const char* /*userId*/) {}
  virtual void RoomRemoveMobileUser(const char* /*userId*/) {}
  virtual void RoomUpdateAlias(const char* /*userId*/, const char* /*alias*/) {}
  virtual void RoomApplySharedScreen(const char* /*settings*/, const char* /*value*/) {}
  virtual void RoomShowEntryRequest(const char* /*userId*/) {}
  virtual void RoomRefreshSharedFolder() {}
  virtual void RoomOpenSharedRecording(const char* /*recording*/, const char* /*value*/) {}
  virtual void RoomStartScenario(const char* /*title*/) {}
  virtual void RoomMediaStateChanged() {}
  // I hold the presenter right in the current room.
  virtual bool HasPresenterRight() { return false; }

  // ----- the lobby and the online-users window (when they exist)
  virtual void LobbyInvalidateStatusLine() { TheLobbyHooks().InvalidateStatusLine(); }
  virtual void LobbyAddUser(const char* userId) { TheLobbyHooks().AddUser(userId); }
  virtual void LobbyRemoveUser(const char* userId) { TheLobbyHooks().RemoveUser(userId); }
  virtual void LobbyUpdateUserAlias(const char* userId) { TheLobbyHooks().UpdateUserAlias(userId); }
  virtual void LobbyRefreshUser(const char* userId) { TheLobbyHooks().RefreshUser(userId); }
  virtual void LobbyRoomUpdated(int room) { TheLobbyHooks().RoomUpdated(room); }
  virtual void LobbyRoomListChanged(int group) { TheLobbyHooks().RoomListChanged(group); }
  virtual void OnlineUsersUpdateUser(const char* userId) { TheLobbyHooks().OnlineUsersUpdateUser(userId); }
  virtual void OnlineUsersRemoveUser(const char* userId) { TheLobbyHooks().OnlineUsersRemoveUser(userId); }

  // ----- notices
  virtual void ShowNotify(const char* /*senderId*/, const char* /*text*/, int /*kind*/, int /*value*/,
                          int /*displayMs*/) {}
  // The work-progress window with the program title and `text`.
  virtual void ShowProgress(const char* /*text*/) {}
  virtual void CloseProgress() {}

  // ----- video facade: the current capture size, whether the camera offers a
  // size, a capture restart at a size (1 when it started), the frame rate
  virtual void GetCaptureSize(int& width, int& height) { width = height = 0; }
  virtual bool IsSupportedSize(int /*width*/, int /*height*/) { return false; }
  virtual int RestartCapture(int /*width*/, int /*height*/) { return 0; }
  virtual void SetFrameRate(int /*fps*/) {}

  // ----- voice facade: a remote user joins the voice engine (1 when added)
  virtual int VoiceAddUser(const char* /*userId*/) { return 0; }

  // ----- file-sharing bridge and document window (new room content)
  virtual void BridgeQueueContent(const char* /*name*/) {}
  virtual void DocumentFetchContent(const char* /*name*/) {}
};

PushTargets& ThePushTargets();
// `targets` (kept by the caller), or null for the defaults again.
void SetPushTargets(PushTargets* targets);
