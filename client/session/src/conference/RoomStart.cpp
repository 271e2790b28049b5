// The room start once the edition's chain has loaded the room: web sharing
// of the interpreter editions, my status report, the lobby hidden, queued
// contents, the push-to-talk bar, the room state of the lecturer, the
// second-list talk right of a shared-screen room, the talk policy and the
// first WM_PARTICIPANT_ADDED. Also the user information of editionCode 108.
#include <string>

#include "ClientDrawing.h"
#include "ConferenceController.h"
#include "ConferenceRoomState.h"
#include "GlobalSettings.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "SessionLists.h"
#include "SessionPolicyWnd.h"
#include "SessionRules.h"
#include "UserMessageServices.h"
#include "plat/win.h"

using namespace session_rules;

namespace {

constexpr const char* kRegisterFailedText = "사용자 정보 등록실패(TS).";
// The bar lies along the room window's bottom, right of its first 220 pixels.
constexpr int kBarLeftInset = 220;
constexpr int kBarHeight = 30;

UserMessageServices& Services() { return TheUserMessageServices(); }

// Step c: the editions whose room hides the lobby.
bool HidesLobby(int site) {
  return SiteIn(site, {45, 46, 50, 113, 114, 117, 120}) || (site >= 53 && site <= 64) ||
         (site >= 66 && site <= 95) || SiteIn(site, {99, 100, 101, 105, 109});
}

// Step e: whether the room shows the push-to-talk bar.
bool WantsPushToTalkBar(bool sharedScreenRoom) {
  const int edition = EditionCode();
  if (edition == 162) return true;
  if (IsEEdition(Site()) && (LaunchMode() == 1 || LaunchMode() == 2)) return edition == 133;
  const ServerOptions& options = TheServerOptions();
  return (options.CanPushToTalk() && options.CanPushToTalkAlt()) ||
         (sharedScreenRoom && options.GetSharedScreenCount() > 8);
}

}  // namespace

void ConferenceController::StartRoom() {
  const std::string& me = TheSettings().id;
  RoomState& state = TheRoomState();

  // a. The interpreter editions: who shares the web at the start.
  if (SiteIn(EditionCode(), {128, 129}) && TheServerOptions().CanGrantWebSharing()) {
    const bool take = IsInterpreter(me.c_str()) ||
                      (CountOtherInterpreters() == 0 && (IsSelfLecturer() || !IsLecturerPresent()));
    if (take) {
      state.SetWebSharingHolder(me);
      Services().RoomHolderChanged("webSharing", me.c_str());
      SendRoomState();
      Services().RoomRepaintStatusBar();
    }
  }
  // b.
  ReportMediaStatus();
  // c.
  if (HidesLobby(Site())) {
    if (HWND lobby = Services().LobbyWindow()) ::ShowWindow(lobby, SW_HIDE);
    Services().RoomRefreshPanels();
  }
  // d.
  Services().DocOpenQueuedContents();
  // e.
  if (WantsPushToTalkBar(IsSharedScreenRoom())) ShowPushToTalkBar();
  // f.
  if (TheServerOptions().GetOptionOutsideConference() && IsSelfLecturer()) SendRoomState();
  // g.
  if (IsSharedScreenRoom() && !IsSelfLecturer() &&
      TheSecondTalkRightList().GetCount() < TheServerOptions().GetVideoSlotCount() &&
      !TheSecondTalkRightList().Contains(me.c_str())) {
    if (TheServerLink().SendTalkRightGrantRequest(m_roomNumber + GetSecondListBase(), me.c_str()))
      AddSpeaker(m_roomNumber + GetSecondListBase(), me.c_str());
  }
  // h. and i.
  if (CSessionPolicyWnd* policy = GetSessionPolicyWnd()) policy->Start(IsSelfLecturer() ? 1 : 0);
  m_roomLoaded = 1;
  if (HWND room = GetRoomWindowHandle()) ::PostMessage(room, WM_PARTICIPANT_ADDED, 0, 0);
}

void ConferenceController::ShowPushToTalkBar() {
  if (IsSelfLecturer() || !HasRoomWindow()) return;
  const ServerOptions& options = TheServerOptions();
  const bool forbidden = EditionCode() == 162 && !(options.CanPushToTalk() && options.CanPushToTalkAlt());
  if (!forbidden) Services().InstallKeyHook();
  if (m_pushToTalkBar) return;
  RECT frame{};
  ::GetWindowRect(GetRoomWindowHandle(), &frame);
  Services().ShowPushToTalkBar(GetRoomWindowHandle(), frame.left + kBarLeftInset, frame.bottom - kBarHeight,
                               frame.right - frame.left - kBarLeftInset, kBarHeight);
  m_pushToTalkBar = true;
}

int ConferenceController::RegisterUserInfo() {
  const GlobalSettings& s = TheSettings();
  if (TheServerLink().SendUserInfoRegisterRequest(m_roomNumber, s.id.c_str(), s.alias.c_str(), m_groupNumber,
                                                  IsSelfLecturer() ? 1 : 0, s.CompanyCode.c_str(), 0))
    return 1;
  ::MessageBox(nullptr, kRegisterFailedText, s.GetProgramTitle().c_str(), MB_OK | MB_ICONERROR);
  return 0;
}
