// The fixtures of docpeer, the two-process test and the stroke benchmark: a
// room where every other user is a lecturer with every right (fake room
// rules), and a whiteboard environment of 800 x 600 in white.
#pragma once

#include <string>

#include "DocumentRoom.h"
#include "ViewDoc.h"

// The answers are constants that ignore the user id passed in, so peers in separate processes
// agree on everyone's rights without exchanging them. Only the own id and the room number vary.
class OpenPeerRoom : public DocumentRoom {
 public:
  OpenPeerRoom(std::string ownId, int room) : ownId_(std::move(ownId)), room_(room) {}
  std::string OwnUserId() const override { return ownId_; }
  int SiteCode() const override { return 50; }
  int DrawingPermissionMode() const override { return 0; }
  bool WebByPresenter() const override { return false; }
  bool DetailedLog() const override { return false; }
  bool PagesOnWorker() const override { return false; }
  bool CanGrantWebSharing() const override { return false; }
  bool IsConferenceSite() const override { return true; }
  bool IsSharedScreenRoom() const override { return false; }
  int FreeSeatCount() const override { return 5; }
  // Fixed, and independent of the room: a peer in room 301 also reports mode 101, while RoomKey
  // returns 301.
  int ConferenceMode() const override { return 101; }
  int RoomKey() const override { return room_; }
  bool IsParticipant(const std::string&) const override { return true; }
  bool IsSelfLecturer() const override { return true; }
  bool IsLecturer(const std::string&) const override { return true; }
  // The restricting roles are all denied, in keeping with the full rights granted around them.
  bool IsInterpreter(const std::string&) const override { return false; }
  bool IsGuest(const std::string&) const override { return false; }
  bool IsMonitor(const std::string&) const override { return false; }
  bool MayGrantRights(const std::string&) const override { return true; }
  bool HasControlRight(const std::string&) const override { return true; }
  bool HasPresenterRight(const std::string&) const override { return true; }
  bool IsDrawingHolder(const std::string&) const override { return true; }

 private:
  std::string ownId_;
  int room_;
};

class WhiteboardEnvironment : public ViewDocEnvironment {
 public:
  // All three colour bytes are equal, so the byte order of COLORREF does not matter.
  COLORREF WhiteboardColour() override { return 0xFFFFFF; }
  SIZE DefaultPageSize() override { return {800, 600}; }
  // The visible area, which is not the page size: 795 is narrower than the 800 of the page, and
  // 654 is taller than its 600.
  SIZE DocumentViewSize() override { return {795, 654}; }
  int SiteCode() override { return 50; }
  bool SecondOptionOn() override { return false; }
  int Option(char, int) override { return 0; }
  std::string ProgramFolder() override { return "."; }
  bool FreeDrawing() override { return true; }
  bool FullScreen() override { return false; }
  HWND DrawingToolbar() override { return toolbar_; }
  // Null until this is called, because the toolbar is created after the environment. Only the
  // handle is kept; the window belongs to the caller.
  void SetToolbar(HWND toolbar) { toolbar_ = toolbar; }

 private:
  HWND toolbar_ = nullptr;
};
