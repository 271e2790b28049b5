// The room calls of the services object, the room window factory and the
// foreign-message filter of the room's messages.
#include "RoomServices.h"

#include <fstream>
#include <sstream>

#include "ConfRoom.h"
#include "DeskHostManager.h"
#include "DlgRecPlayer.h"
#include "DlgVolumePanel.h"
#include "ServerOptions.h"
#include "RoomEnvironment.h"
#include "PushTargets.h"
#include "RoomWindowService.h"
#include "plat/win.h"

namespace {

// Connects the rest of the client to whichever room window is current. Each room call looks that
// window up afresh and does nothing, or returns 0 or false, when there is none, so callers need
// not know whether a room is open. InstallRoomWindow hooks up the window factory, the push
// targets, the player slider and a filter that judges messages sent to the room by other
// processes. The filter relies on the helpers below to recognise the room's handle and a sender
// that this process started.
class ConfRoomFactory : public RoomWindowFactory {
 public:
  CWnd* CreateRoomWindow(CWnd* controller) override { return CDlgConfRoom::Make(controller); }
};

// The pushes that reach the room window.
class RoomPushTargets : public PushTargets {
 public:
  void RoomOpenSharedRecording(const char* recording, const char* /*value*/) override {
    if (CDlgConfRoom* room = CDlgConfRoom::Current()) room->OpenSharedRecording(recording);
  }
};

// The parent process id of `pid` from /proc; 0 when unknown.
DWORD ParentOf(DWORD pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The process name stands in parentheses and may itself contain spaces or parentheses, so the
  // search is for the last one. From "812 (a) b) S 640 1" the rest is " S 640 1", giving state S
  // and parent 640. A process that has already ended yields no text and so 0.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 1));
  std::string state;
  DWORD parent = 0;
  rest >> state >> parent;
  return parent;
}

// Only direct children pass: a process started by a helper has that helper as its parent and is
// refused. The test for 0 keeps an unknown sender from being looked up.
bool StartedByThisProcess(DWORD pid) { return pid != 0 && ParentOf(pid) == ::GetCurrentProcessId(); }

bool IsRoomWindow(HWND window) {
  CDlgConfRoom* room = CDlgConfRoom::Current();
  return room && room->GetSafeHwnd() == window;
}

}  // namespace

bool IsHelperOnlyRoomMessage(UINT message) {
  // Both ranges include their ends: 10527 and 6131 match, 10528 and 6132 do not.
  return (message >= 10524 && message <= 10527) || (message >= 6124 && message <= 6131);
}

void InstallRoomWindow() {
  static bool installed = false;
  // A second run would chain the message filter onto itself, so later calls return at once.
  if (installed) return;
  installed = true;
  // The setters receive plain pointers, so the factory and the push targets are static and outlive
  // this call.
  static ConfRoomFactory factory;
  SetRoomWindowFactory(&factory);
  static RoomPushTargets pushTargets;
  SetPushTargets(&pushTargets);
  SetRecordingPlayerSlider([](HWND window, int position) {
    // The room is looked up on every call because it may have been closed or replaced since
    // installation. The player is tested too, as a room can be without one.
    CDlgConfRoom* room = CDlgConfRoom::Current();
    if (TheServerOptions().C[14] && room && room->GetRecordingPlayer())
      room->GetRecordingPlayer()->SetPositionSlider(window, position);
  });
  // The earlier filter must be read before the new one is set, since the new one captures it by
  // value and hands on what it does not decide.
  plat::ForeignMessageFilter previous = plat::GetForeignMessageFilter();
  plat::SetForeignMessageFilter([previous](DWORD sender, HWND target, UINT message) {
    if (IsRoomWindow(target)) {
      // Answered false whoever sends it, even a process started by this one. The helper messages
      // below depend on the sender.
      if (message == WM_NO_KEY_FRAME) return false;
      if (IsHelperOnlyRoomMessage(message) && !StartedByThisProcess(sender)) return false;
    }
    // Other windows, and room messages not refused above, go to the earlier filter. With none
    // installed the answer is true.
    return previous ? previous(sender, target, message) : true;
  });
}

// ----- the room calls

void RoomWindowServices::RoomRepaint() {
  if (CDlgConfRoom* room = CDlgConfRoom::Current()) room->Invalidate();
}

void RoomWindowServices::RoomRepaintStatusBar() {
  if (CDlgConfRoom* room = CDlgConfRoom::Current()) room->RefreshStatusBar();
}

void RoomWindowServices::RoomApplyScreenLayout(int /*layout*/) {
  // The layout number is not passed on, as the room's method takes no argument.
  // RoomApplyConferenceMode drops its mode in the same way.
  if (CDlgConfRoom* room = CDlgConfRoom::Current()) room->ApplyScreenLayout();
}

void RoomWindowServices::RoomRelayoutAfterAssignment() {
  if (CDlgConfRoom* room = CDlgConfRoom::Current()) room->RelayoutAfterAssignment();
}

int RoomWindowServices::RoomCountUnconnectedPanes() {
  CDlgConfRoom* room = CDlgConfRoom::Current();
  return room ? room->CountUnconnectedPanes() : 0;
}

bool RoomWindowServices::RoomGetFirstRemoteParticipant(std::string& userId) {
  CDlgConfRoom* room = CDlgConfRoom::Current();
  // Without a room the result is false and userId keeps its old content, so check the result
  // before using it.
  return room && room->GetFirstRemoteParticipant(userId);
}

void RoomWindowServices::RoomStartSession() {
  if (CDlgConfRoom* room = CDlgConfRoom::Current()) room->StartSession();
}

void RoomWindowServices::RoomAddParticipant(const char* userId) {
  if (CDlgConfRoom* room = CDlgConfRoom::Current()) room->AddParticipant(userId, false);
}

bool RoomWindowServices::RoomRemoveParticipant(const char* userId, bool guest, bool monitor, bool supporter,
                                               bool shown) {
  CDlgConfRoom* room = CDlgConfRoom::Current();
  // False means either that no room is open or that the room's method returned 0.
  return room && room->RemoveParticipant(userId, guest, monitor, supporter, shown) != 0;
}

void RoomWindowServices::RoomSetPaneVideoState(const char* userId, int state) {
  if (CDlgConfRoom* room = CDlgConfRoom::Current()) room->SetPaneVideoState(userId, state);
}

void RoomWindowServices::RoomTalkRightGranted(const char* userId, bool second) {
  CDlgConfRoom* room = CDlgConfRoom::Current();
  if (!room) return;
  // The second channel has one room method for both directions, told apart by its flag, while the
  // first has separate methods for granting and cancelling.
  if (second)
    room->OnSecondChannelTalkRight(userId, true);
  else
    room->OnTalkRightGranted(userId);
}

void RoomWindowServices::RoomTalkRightCancelled(const char* userId, bool second) {
  CDlgConfRoom* room = CDlgConfRoom::Current();
  if (!room) return;
  if (second)
    room->OnSecondChannelTalkRight(userId, false);
  else
    room->OnTalkRightCancelled(userId);
}

void RoomWindowServices::RoomTalkRightsCleared(bool /*second*/) {
  if (CDlgConfRoom* room = CDlgConfRoom::Current()) room->OnTalkRightsCleared();
}

void RoomWindowServices::RoomMainSpeakerChanged(const char* fromId, const char* toId) {
  if (CDlgConfRoom* room = CDlgConfRoom::Current()) room->OnMainSpeakerChanged(fromId, toId);
}

void RoomWindowServices::RoomMainVideoUserChanged(const char* oldId, const char* newId) {
  if (CDlgConfRoom* room = CDlgConfRoom::Current()) room->OnMainVideoUserChanged(oldId, newId);
}

void RoomWindowServices::RoomAssignScreenUser(int /*screen*/, const char* oldId, const char* newId) {
  // Both shared screens are handled alike, so the screen number is not forwarded.
  if (CDlgConfRoom* room = CDlgConfRoom::Current()) room->AssignScreenUser(oldId, newId);
}

void RoomWindowServices::RoomRefreshTalkRightPanel() {
  if (CDlgConfRoom* room = CDlgConfRoom::Current()) room->RefreshTalkRightPanel();
}

void RoomWindowServices::RoomApplyConferenceMode(int /*mode*/) {
  if (CDlgConfRoom* room = CDlgConfRoom::Current()) room->ApplyConferenceMode();
}

void RoomWindowServices::RoomApplyAudioState(int micMute, int speakerMute, int micVolume, int speakerVolume) {
  // The final 0 reaches only the volume panel as its keep flag; ApplyRemoteAudioState gives the
  // participant panel a 1 of its own.
  if (CDlgConfRoom* room = CDlgConfRoom::Current())
    room->ApplyRemoteAudioState(micMute, speakerMute, micVolume, speakerVolume, 0);
}

void RoomWindowServices::RoomShowDesktopControl(const char* userId, int width, int height) {
  if (CDlgConfRoom* room = CDlgConfRoom::Current()) room->ShowDesktopControl(userId, width, height);
}

void RoomWindowServices::StopDeskHost() {
  // Goes to the desk host manager and not the room, so it also works with no room window open.
  if (DeskHostManager* host = DeskHostManager::Current()) host->StopHost();
}

void RoomWindowServices::RoomRecordingPlayer(int command, int argument) {
  if (CDlgConfRoom* room = CDlgConfRoom::Current()) room->ControlSharedRecording(command, argument);
}
