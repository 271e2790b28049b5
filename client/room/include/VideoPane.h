// The 42 pane records of the in-conference window and the table of screen
// layout types. A pane index (0..41) names the record that shows a user for
// as long as the user stays; the seat is the place on the screen a layout
// gives that pane, chosen anew at every layout.
#pragma once

#include <string>

#include "plat/afx.h"

inline constexpr int kPaneCount = 42;

struct VideoPane {
  int index = -1;
  int inUse = 0;
  int local = 0;
  HWND owner = nullptr;
  RECT videoRect{};
  RECT labelRect{};
  std::string userId;
  std::string alias;
  int videoState = 3;  // 1 taking a picture, 2 recording, 3 normal
  int paused = 0;
  RECT stillRect{};
};

// One row of the screen layout table: the type kept in the room state, its
// pane count, the room-menu command that selects it and the command's text.
struct ScreenLayoutRow {
  int type;
  int paneCount;
  UINT command;
  const char* menuText;
};

// The 21 rows, in type order.
const ScreenLayoutRow* ScreenLayoutRows(int& count);
// The pane count of a type; 0 for a type outside the table.
int PaneCountOfLayoutType(int type);
// Types 1-3 and 8-10: the conference-room styles (multi-video).
bool IsConferenceStyleLayout(int type);

// How a remote user's video and voice reach a pane: the address the relay
// peer is made with and whether its traffic goes through the relay server.
struct RemotePeer {
  std::string userId;
  std::string alias;
  std::string address;
  int port = 0;
  bool sameNetwork = false;
  bool relay = false;
  bool reloading = false;
};

// Where a pane gets and moves its video: the video engine's tiles and views.
// The media subsystem installs its own; until then a pane is filled without
// video and nothing moves but the rectangles.
class RoomPaneVideo {
 public:
  virtual ~RoomPaneVideo() = default;
  // Connects the relay peer, creates the remote view in the pane and adds
  // the voice by the edition's rules; false when that failed.
  virtual bool AddRemote(const VideoPane& /*pane*/, const RemotePeer& /*peer*/) { return true; }
  // The own camera's view in the pane.
  virtual bool AddLocal(const VideoPane& /*pane*/) { return true; }
  // State 3 shows the remote video and sends mine; others stop both.
  virtual void SetState(const VideoPane& /*pane*/, int /*state*/) {}
  // A user without a pane leaves the relay conference only.
  virtual void RemoveFromConference(const std::string& /*userId*/) {}
  // The voice engine: users mixed, start, and whether my voice is sent.
  virtual void AddVoice(const std::string& /*userId*/) {}
  virtual void RemoveVoice(const std::string& /*userId*/) {}
  virtual bool StartVoice() { return true; }
  virtual void SetVoiceSend(int /*on*/) {}
  // The video engine: whether my picture is sent; ShowAll(0, x).
  virtual void SetVideoSend(int /*on*/) {}
  virtual void ShowAll(int /*show*/) {}
  virtual void StopVoice() {}
  virtual void MuteMicrophone() {}
  virtual void StopCapture() {}
  // The video engine and the camera.
  virtual void StartVideoEngine() {}
  virtual void StopVideoEngine() {}
  virtual bool HasVideoEngine() { return false; }
  virtual int CaptureDriverCount() { return 0; }
  virtual bool IsSupportedSize(int /*camera*/, int /*width*/, int /*height*/) { return true; }
  // The camera's largest capture size by area; false when it reports none.
  virtual bool LargestCaptureSize(int /*camera*/, int& /*width*/, int& /*height*/) { return false; }
  virtual bool StartCapture(int /*camera*/, int /*width*/, int /*height*/, int /*frameRate*/, int /*quality*/) {
    return false;
  }
  // The pane got new rectangles (already stored in `pane`).
  virtual void MoveView(const VideoPane& /*pane*/) {}
  // The pane is emptied: its view, voice user and relay peer go.
  virtual void Clear(const VideoPane& /*pane*/) {}
  // The video engine redraws the aliases over the panes.
  virtual void RefreshAlias() {}
};
void SetRoomPaneVideo(RoomPaneVideo* video);
RoomPaneVideo& TheRoomPaneVideo();
