// The windows, dialogs and device facades that received user messages and
// the controller's room handling (rights, talk rights) reach:
// the in-conference window, the call-in dialog, the lobby, the notification
// pop-up, the voice and video facades, the camera control, the desk host
// manager, the remote-participant panels and the shared recording player.
// Each part installs its answer when it exists; until then the defaults do
// nothing (and report no dialog open, no device). Tests install a fake.
// Everything is called on the window thread.
#pragma once

#include <string>

#include "LobbyHooks.h"
#include "plat/types.h"

// What the code-41 status report says about my devices.
struct DeviceStatus {
  int micVolume = 0;
  int speakerVolume = 0;
  int micMute = 0;
  int speakerMute = 0;
  int captureWidth = 0;
  int captureHeight = 0;
  int frameRate = 0;
  bool capturing = false;
  bool sharing = false;
  int desktopResolution = 0;  // the remote-desktop resolution setting
  int desktopFrameRate = 0;   // the remote-desktop frame-rate setting
  int screenWidth = 0;
  int screenHeight = 0;
  std::string cameraText;       // the camera device text
  std::string audioText;        // the audio device text
  std::string captureSizeText;  // size count, current size, each offered size
};

class UserMessageServices {
 public:
  virtual ~UserMessageServices() = default;

  // ----- the in-conference window
  // The window is busy (a call or dialog of its own runs).
  virtual bool RoomIsBusy() { return false; }
  // The call dialog of the call flow is open; the call flag is set.
  virtual bool RoomCallDialogOpen() { return false; }
  virtual bool RoomCallFlag() { return false; }
  virtual void RoomSetStatusValue(int /*value*/) {}
  virtual void RoomSetConferenceMode(int /*mode*/) {}
  virtual void RoomSetPaneVideoState(const char* /*userId*/, int /*state*/) {}
  // Mic mute, speaker mute, mic volume, speaker volume (code 21 order).
  virtual void RoomApplyAudioState(int /*micMute*/, int /*speakerMute*/, int /*micVolume*/, int /*speakerVolume*/) {}
  virtual void RoomPauseLocalVideo(int /*value*/) {}
  virtual void RoomPausePane(const char* /*userId*/, int /*value*/) {}
  virtual void RoomToggleEditionPanel(int /*value*/) {}
  virtual void RoomSyncDocuments(const char* /*text*/) {}
  virtual void RoomRecordingPlayer(int /*command*/, int /*argument*/) {}
  virtual void RoomForwardMobileInfo(const char* /*userId*/, int /*value*/) {}
  virtual void RoomSnapshotPane(const char* /*userId*/) {}
  virtual void RoomShowDesktopControl(const char* /*userId*/, int /*width*/, int /*height*/) {}
  virtual void RoomStartRemoteDesktopHost(const char* /*userId*/) {}
  virtual void RoomShowRemoteDesktopWindow(int /*show*/) {}
  virtual void RoomRefreshPanels() {}
  virtual void RoomRepaintStatusBar() {}
  virtual void RoomRepaint() {}
  // A holder of the room state changed ("presenter", "appControl", "control",
  // "webSharing", "appSharing", "mainSpeaker", "screen1", "screen2", "slots").
  virtual void RoomHolderChanged(const char* /*holder*/, const char* /*userId*/) {}
  // The main speaker moves from one user to another.
  virtual void RoomMainSpeakerChanged(const char* /*fromId*/, const char* /*toId*/) {}
  // The conference mode ("NO"), the full-screen mode and the screen layout.
  virtual void RoomApplyConferenceMode(int /*mode*/) {}
  virtual void RoomApplyFullScreenMode() {}
  virtual void RoomApplyScreenLayout(int /*layout*/) {}
  // A talk right granted or withdrawn on the first or the second list; a list emptied.
  virtual void RoomTalkRightGranted(const char* /*userId*/, bool /*second*/) {}
  virtual void RoomTalkRightCancelled(const char* /*userId*/, bool /*second*/) {}
  virtual void RoomTalkRightsCleared(bool /*second*/) {}
  virtual void RepaintPushToTalkBar() {}
  // The document sharing window resets its drawing overlay.
  virtual void DocResetDrawingOverlay() {}
  // The room load: the window starts its session; a participant joins or
  // leaves its panes (RoomRemoveParticipant: the leaving user's roles and
  // the SiteCode 59 extended value; true when the user had a pane).
  virtual void RoomStartSession() {}
  virtual void RoomAddParticipant(const char* /*userId*/) {}
  virtual bool RoomRemoveParticipant(const char* /*userId*/, bool /*guest*/, bool /*monitor*/, bool /*supporter*/,
                                     bool /*fifth*/) {
    return false;
  }
  virtual void RoomRefreshTalkRightPanel() {}
  virtual void RoomMainVideoUserChanged(const char* /*oldId*/, const char* /*newId*/) {}
  // The user of shared screen 1 or 2 changes (SiteCode 59 extended); the
  // panes are laid out again after an assignment.
  virtual void RoomAssignScreenUser(int /*screen*/, const char* /*oldId*/, const char* /*newId*/) {}
  virtual void RoomRelayoutAfterAssignment() {}
  // Occupied panes whose connection is not made yet; the first pane's remote user.
  virtual int RoomCountUnconnectedPanes() { return 0; }
  virtual bool RoomGetFirstRemoteParticipant(std::string& /*userId*/) { return false; }
  virtual void RoomRefreshParticipantPanel() {}
  virtual void RoomStartAutoRecordTimer() {}
  // The document sharing window opens the contents queued for the room.
  virtual void DocOpenQueuedContents() {}
  // The push-to-talk bar (dialog 221, the talk permission notice bar):
  // created once, owned by `roomWindow`, placed at the screen rectangle,
  // shown and brought to the foreground; the keyboard hook that drives it.
  virtual void ShowPushToTalkBar(HWND /*roomWindow*/, int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
  virtual void InstallKeyHook() {}
  // The room's pictures: the media reply handed to the room media list, and
  // a fetched file loaded as the picture of its kind.
  virtual void RoomMediaLoad(const char* /*body*/, int /*length*/) {}
  virtual void RoomMediaLoadImage(int /*kind*/, const std::string& /*path*/) {}
  // Fetches `source` to `target` through the download dialog of the client
  // core; true when the dialog ended with 1.
  virtual bool DownloadFile(const std::string& source, const std::string& target);
  // The leave: the window stops its recording and synchronises its documents.
  virtual void RoomPrepareLeave() {}
  virtual void RemoveKeyHook() {}
  virtual void DestroyPushToTalkBar() {}
  // The lobby reloads its groups and rooms and shows itself (maximised or restored).
  virtual void LobbyReloadAndShow(bool maximised) { TheLobbyHooks().ReloadAndShow(maximised); }
  // The remote-participant panel of the edition, and (both) the participant panel.
  virtual void ShowStatusReport(const char* /*userId*/, const char* /*payload*/, bool /*bothPanels*/) {}

  // ----- dialogs and managers
  // The lobby window while it exists.
  virtual HWND LobbyWindow() { return TheLobbyHooks().Window(); }
  virtual void CallInResult(int /*result*/) {}
  virtual void StopDeskHost() {}
  // The notification pop-up with bytes attached.
  virtual void ShowNotifyData(const char* /*senderId*/, const char* /*text*/, int /*kind*/, const void* /*data*/,
                              int /*length*/, int /*displayMs*/) {}
  virtual void PlaySoundFile(const std::string& /*path*/) {}
  // The camera control performs operation 0 to 10.
  virtual void CameraOperation(int /*operation*/) {}

  // ----- devices (voice and video facades)
  virtual DeviceStatus ReadDeviceStatus() { return {}; }
  virtual int GetCameraCount() { return 0; }
  virtual void SetCurrentCamera(int /*index*/) {}
  // Starts the capture at the current size; true when it runs.
  virtual bool StartCapture() { return false; }
  virtual void StopCapture() {}
  virtual void SetLocalVideoSent(bool /*sent*/) {}
  virtual void SetParticipantPanelVideo(int /*value*/) {}
  // The relay reaches the user through the exchange server (the relay
  // library by default).
  virtual void SetUseExchangeServer(const char* userId);
};

UserMessageServices& TheUserMessageServices();
// `services` (kept by the caller), or null for the defaults again.
void SetUserMessageServices(UserMessageServices* services);
