// Leaving the room: the clean-up that every leave runs whatever its reason,
// the follow-up the reason and the edition choose, and the removal of the
// temporary document folder (which never follows a link out of itself).
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "ConferenceController.h"
#include "ConferenceRoomState.h"
#include "DlgWorkProgress.h"
#include "GlobalSettings.h"
#include "InterfaceManager.h"
#include "PLMTRUDPorxy.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "SessionLists.h"
#include "SessionPolicyWnd.h"
#include "SessionRules.h"
#include "UserMessageServices.h"
#include "plat/files.h"
#include "plat/win.h"

using namespace session_rules;

namespace {

constexpr UINT kRoomInvitationMessage = 1225;  // WM_ROOM_INVITATION, to the lobby
constexpr int kReasonServerLost = 1;
constexpr int kReasonForcedOut = 2;
constexpr int kReasonMoved = 3;
constexpr int kReasonTimeOut = 6668;

UserMessageServices& Services() { return TheUserMessageServices(); }

// Does nothing when the manager, its parent window or that window's handle is missing. The message
// is posted, so the caller goes on without waiting for it to be handled.
void PostSessionEnd() {
  InterfaceManager* manager = GetInterfaceManager();
  CWnd* startup = manager ? manager->GetParent() : nullptr;
  if (startup && startup->GetSafeHwnd()) ::PostMessage(startup->GetSafeHwnd(), WM_SESSION_END, 0, 0);
}

void ShowError(const char* text) {
  ::MessageBox(nullptr, text, TheSettings().GetProgramTitle().c_str(), MB_OK | MB_ICONERROR);
}

// What AfterLeave does.
enum class FollowUp { Nothing, Lobby, LobbyMaximised, End };

bool IsMonitorOrSupporter() { return MyRoleIs(kUserRoleMonitor) || MyRoleIs(kUserRoleSupportor); }

// The tests run in order and the first match decides, sites before editions. This is more than a
// query: some branches write LaunchMode or the site code before they return, so call it once per
// leave and act on the answer straight away.
FollowUp ChooseFollowUp(GlobalSettings& s) {
  const int site = Site();
  const int edition = EditionCode();
  if (IsOutsideRules(site)) return FollowUp::Nothing;
  if (SiteIn(site, {45, 46, 52, 59, 93})) return FollowUp::End;
  // A monitor or supporter gets the lobby here before the edition is looked at, so EditionFlagA
  // matters only for the other roles: in edition 143 they go to the lobby when it is set and end
  // the session when it is not.
  if (site == 63) {
    if (IsMonitorOrSupporter() || edition == 125) return FollowUp::Lobby;
    if (SiteIn(edition, {143, 151})) return s.EditionFlagA ? FollowUp::Lobby : FollowUp::End;
    return FollowUp::End;
  }
  if (SiteIn(site, {69, 71, 79, 85, 86, 87, 88, 90, 105, 109})) return edition == 112 ? FollowUp::Lobby : FollowUp::End;
  if (site == 74) return edition != 110 && MyRoleIs(kUserRoleMonitor) ? FollowUp::Lobby : FollowUp::End;
  if (site == 75) return MyRoleIs(kUserRoleStudent) ? FollowUp::End : FollowUp::Lobby;
  if (SiteIn(site, {77, 89})) {
    s.LaunchMode = 0;
    return FollowUp::Lobby;
  }
  if (SiteIn(site, {78, 92}))
    return MyRoleIs(kUserRoleStudent) || MyRoleIs(kUserRoleLecturer) ? FollowUp::End : FollowUp::Lobby;
  if (site == 101) {
    s.LaunchMode = 0;
    return FollowUp::Lobby;
  }
  if (SiteIn(site, {66, 113, 114})) return FollowUp::Lobby;
  // From here on the site has no rule of its own, and the edition decides alone.
  if (!IsEEdition(site)) return FollowUp::Nothing;
  if (SiteIn(edition, {116, 122, 123, 136, 137, 160, 163})) return FollowUp::End;
  // A monitor or supporter goes on as site 63 with LaunchMode 1. Both are written before
  // AfterLeave asks for the lobby, and later calls of Site() are meant to see the new code.
  if (edition == 132) {
    if (!IsMonitorOrSupporter()) return FollowUp::End;
    s.SetSiteCode(63);
    s.LaunchMode = 1;
    return FollowUp::Lobby;
  }
  if (SiteIn(edition, {133, 134})) {
    s.LaunchMode = 0;
    return FollowUp::Lobby;
  }
  if (edition == 135) {
    s.LaunchMode = 0;
    return FollowUp::LobbyMaximised;
  }
  if (edition == 152) return s.LaunchMode == 2 ? FollowUp::End : FollowUp::Lobby;
  return FollowUp::Lobby;
}

}  // namespace

std::string ConferenceController::GetDocTempFolder() { return TheSettings().GetAppDataFolder() + "\\DocTemp"; }

bool ConferenceController::DeleteFolderTree(const std::string& folder) {
  // The platform's tree delete never follows a link inside the folder; a
  // folder that is itself a link is removed as a link.
  const std::string native = plat::ResolvePath(folder);
  struct stat st {};
  // lstat looks at the link itself where stat would report its target, so a linked folder loses
  // just the link and the target keeps its files. If lstat fails, for instance on a missing path,
  // the platform delete gives the result.
  if (::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return ::unlink(native.c_str()) == 0;
  return plat::DeleteFolderTree(folder);
}

// Must run while m_roomNumber is still set, since zero means there is no room to leave; the
// callers clear it afterwards. Clearing m_relayJoined keeps a second call from exiting the relay
// twice.
void ConferenceController::LeaveRoomOnServer() {
  if (m_roomNumber) TheServerLink().SendRoomLeaveRequest(m_roomNumber, TheSettings().id.c_str());
  if (m_relayJoined) PLMTRUDProxy_ConfExit();
  m_relayJoined = 0;
}

// The short form of a leave: it gives up the room on the server and empties the participants, but
// leaves the window, the assignments and the temporary folder alone and starts no follow-up.
void ConferenceController::DropRoom() {
  m_roomLoaded = 0;
  LeaveRoomOnServer();
  m_participants.RemoveAll();
  m_groupNumber = 0;
  m_roomNumber = 0;
}

// The clean-up runs in full before the reason is looked at for the ending. Reasons without a
// branch of their own, the timeout among them, end in AfterLeave.
int ConferenceController::OnLeaveConference(int reason) {
  GlobalSettings& settings = TheSettings();
  if (reason == kReasonTimeOut) settings.TimeoutRelogin = 1;
  const bool window = HasRoomWindow();
  if (window) Services().RoomPrepareLeave();
  const std::string& me = settings.id;
  // The lecturer's slots are removed and the new state is sent while this user is still in the
  // room, ahead of the leave request.
  if (TheServerOptions().GetOptionOutsideConference() && IsSelfLecturer()) {
    TheRoomState().RemoveUserSlots(me.c_str());
    SendRoomState();
  }
  CDlgWorkProgress box(nullptr, nullptr, "Uninitializing conference. Please wait.");
  // While this is set, OnParticipantEntered ignores arrivals, so nobody is added to lists that are
  // being emptied.
  m_leaving = 1;

  Services().RemoveKeyHook();
  if (CSessionPolicyWnd* policy = GetSessionPolicyWnd()) policy->Stop();
  RemoveSpeaker(m_roomNumber, me.c_str());
  Services().DestroyPushToTalkBar();
  m_pushToTalkBar = false;

  m_roomLoaded = 0;
  const int room = m_roomNumber;
  LeaveRoomOnServer();
  if (Site() == 46) TheServerLink().Disconnect();
  if (EditionCode() == 108) {
    TheServerLink().SendCommand313Request();
    TheServerLink().SendCommand311Request(room);
  }

  if (m_roomWindow && m_roomWindow->GetSafeHwnd()) m_roomWindow->DestroyWindow();
  m_roomWindow = nullptr;
  m_participants.RemoveAll();
  m_assignments.Clear();
  m_groupNumber = 0;
  m_roomNumber = 0;

  DeleteFolderTree(GetDocTempFolder());
  // Restored before any follow-up runs, so the lobby comes back with the saved group.
  settings.GroupNo = settings.SavedGroupNo;

  if (reason == kReasonServerLost) {
    // The message is left out only when both conditions hold; the session end is posted either
    // way.
    if (!(TheServerOptions().IsLoginKind6669() && settings.ServerDisconnected))
      ShowError("Disconnected from server. Please check your network.");
    PostSessionEnd();
  } else if (reason == kReasonForcedOut) {
    ShowError("You have been forced out by room owner.");
    AfterLeave();
  } else if (reason == kReasonMoved && Site() == 114) {
    if (HWND lobby = Services().LobbyWindow()) ::PostMessage(lobby, kRoomInvitationMessage, 0, m_pendingInvitation);
  } else {
    AfterLeave();
  }
  m_leaving = 0;
  box.Close();
  return 1;
}

void ConferenceController::AfterLeave() {
  switch (ChooseFollowUp(TheSettings())) {
    case FollowUp::Nothing: return;
    case FollowUp::End: PostSessionEnd(); return;
    case FollowUp::Lobby: Services().LobbyReloadAndShow(false); return;
    case FollowUp::LobbyMaximised: Services().LobbyReloadAndShow(true); return;
  }
}
