// The room window's side of the services the conference controller and the
// user messages reach (UserMessageServices): each room call goes to the
// current room window, and is skipped while there is none. The program's
// services object derives from this one. InstallRoomWindow installs the
// factory through which the controller creates the room window and the
// filter that keeps other programs' room messages out.
#pragma once

#include <string>

#include "UserMessageServices.h"

class RoomWindowServices : public UserMessageServices {
 public:
  void RoomRepaint() override;
  void RoomRepaintStatusBar() override;
  void RoomApplyScreenLayout(int layout) override;
  int RoomCountUnconnectedPanes() override;
  bool RoomGetFirstRemoteParticipant(std::string& userId) override;
  void RoomStartSession() override;
  void RoomAddParticipant(const char* userId) override;
  bool RoomRemoveParticipant(const char* userId, bool guest, bool monitor, bool supporter, bool shown) override;
  void RoomSetPaneVideoState(const char* userId, int state) override;
  void RoomTalkRightGranted(const char* userId, bool second) override;
  void RoomTalkRightCancelled(const char* userId, bool second) override;
  void RoomTalkRightsCleared(bool second) override;
  void RoomMainSpeakerChanged(const char* fromId, const char* toId) override;
  void RoomMainVideoUserChanged(const char* oldId, const char* newId) override;
  void RoomAssignScreenUser(int screen, const char* oldId, const char* newId) override;
  void RoomRelayoutAfterAssignment() override;
  void RoomRefreshTalkRightPanel() override;
  void RoomApplyConferenceMode(int mode) override;
  void RoomApplyAudioState(int micMute, int speakerMute, int micVolume, int speakerVolume) override;
  void RoomShowDesktopControl(const char* userId, int width, int height) override;
  // The program's desk host manager stops sharing my desktop.
  void StopDeskHost() override;
  void RoomRecordingPlayer(int command, int argument) override;
};

// Installs the room window factory, the foreign-message filter (chained
// with the filter installed before) and the room's push targets (the
// server's playback announcement). Once per process; later calls do nothing.
void InstallRoomWindow();

// True for messages another program may send the room window only when the
// client started that program (the outside capture and desktop helpers);
// 2804 carries an address and is never taken from another program.
bool IsHelperOnlyRoomMessage(UINT message);
