// The room's side of desktop sharing: command 32801 shares my desktop through
// the program's desk host manager (with the prepare dialog run modally and
// the state told to the server), another participant's shared desktop opens
// in the sharing viewer (found by the 5-second poll of request 430 or by the
// pushed state), and the desktop-control dialog shows a peer's desktop on
// request. The dialogs report back with messages 6124 to 6130.
#include <algorithm>
#include <initializer_list>

#include "ConfRoom.h"
#include "DeskHostManager.h"
#include "DesktopDialogs.h"
#include "RoomEnvironment.h"
#include "SessionLists.h"
#include "ShareDialogs.h"

namespace {

// Site codes that keep no sharing of their own (the remote-desktop program's
// window is used there).
bool IsProgramWindowSite(int site) { return site == 46 || site == 114; }

bool IsCallSite(int site) { return site == 45 || site == 113; }

// The editions whose rooms follow the room's sharer.
bool FollowsRoomSharer(int site) {
  for (int s : {50, 55, 56, 59, 60, 61, 63, 64, 99, 100, 101, 105, 109, 117, 120})
    if (site == s) return true;
  return site >= 66 && site <= 95;
}

}  // namespace

bool CDlgConfRoom::IsSharingDesktop() const {
  const DeskHostManager* host = DeskHostManager::Current();
  const CShareStateList& shares = TheShareStateList();
  return (host && host->IsHosting()) ||
         (shares.IsSharing() && shares.IsUser(TheRoomEnvironment().SelfId().c_str()));
}

void CDlgConfRoom::RecordMySharingState(const char* state) {
  RoomEnvironment& env = TheRoomEnvironment();
  env.SendSharingState(state);
  TheShareStateList().SetState(env.SelfId().c_str(), state);
}

int CDlgConfRoom::StartDesktopSharing() {
  RoomEnvironment& env = TheRoomEnvironment();
  if (IsProgramWindowSite(env.Site())) return 0;
  if (!env.RemoteSupportOption()) return 1;
  DeskHostManager* host = DeskHostManager::Current();
  // One start at a time: the command again while the prepare dialog runs does nothing.
  if (!host || prepare_) return 0;
  host->StartHost(GetSafeHwnd(), env.RemoteSupportGateway(), env.RemoteSupportPort(), env.SelfId());
  const HWND self = GetSafeHwnd();
  CDlgSharePrepare prepare(this);
  prepare_ = &prepare;
  const INT_PTR result = prepare.DoModal();
  // The room may have gone while the dialog ran.
  if (Current() != this || !::IsWindow(self)) return 0;
  prepare_ = nullptr;
  // Cancelled: the host is left running; its own end reports later.
  if (result != IDOK) return 0;
  if (env.SendSharingState("Sharing")) {
    TheShareStateList().SetState(env.SelfId().c_str(), "Sharing");
    return 1;
  }
  if ((host = DeskHostManager::Current())) host->StopHost();
  TheShareStateList().SetState(env.SelfId().c_str(), "None");
  return 0;
}

void CDlgConfRoom::ToggleDesktopSharing() {
  if (IsProgramWindowSite(TheRoomEnvironment().Site())) return;
  if (IsSharingDesktop()) {
    if (DeskHostManager* host = DeskHostManager::Current()) host->StopHost();
    RecordMySharingState("None");
  } else {
    StartDesktopSharing();
  }
  RefreshSidePanels();
  RefreshStatusBar();
}

void CDlgConfRoom::DestroySharingViewer() {
  if (viewer_ && viewer_->GetSafeHwnd()) viewer_->DestroyWindow();
  viewer_.reset();
}

void CDlgConfRoom::DestroyDesktopControl() {
  if (deskControl_ && deskControl_->GetSafeHwnd()) deskControl_->DestroyWindow();
  deskControl_.reset();
}

void CDlgConfRoom::OpenSharingViewer(const char* sharerId) {
  RoomEnvironment& env = TheRoomEnvironment();
  DestroySharingViewer();
  auto viewer = std::make_unique<CDlgDesktopView>(this, env.RemoteControlOption());
  viewer->programFolder = env.ProgramFolder();
  const CShareStateList& shares = TheShareStateList();
  if (shares.IsUser(sharerId)) viewer->SetSharerScreen(shares.width, shares.height);
  if (!viewer->CreateModeless()) return;
  // Without the control right of the room the canvas keeps my input off the sharer's desktop.
  viewer->SetControlHeldByOther(!env.IsAppControlHolder(env.SelfId()));
  viewer->ShowWindow(SW_SHOW);
  viewer->Start(env.RemoteSupportGateway(), env.RemoteSupportPort(), sharerId);
  viewer_ = std::move(viewer);
}

void CDlgConfRoom::OnSharedScreenSettings(const char* settings, const char* state) {
  RoomEnvironment& env = TheRoomEnvironment();
  if (!FollowsRoomSharer(env.Site())) return;
  CShareStateList& shares = TheShareStateList();
  if (!shares.ParseText(settings ? settings : "", state ? state : "")) return;
  if (shares.IsSharing()) {
    const std::string sharer = shares.userId;
    const bool viewing = viewer_ && viewer_->GetHostId() == sharer;
    if (!shares.IsUser(env.SelfId().c_str()) && env.IsParticipant(sharer) && !viewing)
      OpenSharingViewer(sharer.c_str());
  } else {
    DestroySharingViewer();
  }
  RefreshSidePanels();
}

void CDlgConfRoom::PollSharingState() {
  RoomEnvironment& env = TheRoomEnvironment();
  if (!FollowsRoomSharer(env.Site())) return;
  std::string body;
  if (!env.QuerySharingState(body) || body.empty()) return;
  CShareStateList& shares = TheShareStateList();
  shares.Parse(body.data(), static_cast<int>(body.size()));
  if (!shares.IsSharing()) {
    DestroySharingViewer();
    return;
  }
  if (shares.IsUser(env.SelfId().c_str())) {
    // The server still names me while my host is gone (a state left from
    // before): it is cleared. A running host is my sharing and stays.
    const DeskHostManager* host = DeskHostManager::Current();
    if (host && host->IsHosting()) return;
    RecordMySharingState("None");
    return;
  }
  const std::string sharer = shares.userId;
  if (env.IsParticipant(sharer) && !(viewer_ && viewer_->GetHostId() == sharer)) OpenSharingViewer(sharer.c_str());
}

void CDlgConfRoom::ShowDesktopControl(const char* userId, int width, int height) {
  RoomEnvironment& env = TheRoomEnvironment();
  const std::string user = userId ? userId : "";
  const bool call = IsCallSite(env.Site());
  if (call && deskControl_ && deskControl_->GetHostId() == user) {
    // The same peer again: only connected anew and placed again.
    if (width <= 0 && !deskControl_->IsActive()) return;
    deskControl_->Stop();
  } else {
    DestroyDesktopControl();
    auto dialog = std::make_unique<CDlgDesktopControl>(this);
    dialog->programFolder = env.ProgramFolder();
    if (!dialog->CreateModeless()) return;
    deskControl_ = std::move(dialog);
  }
  if (call) {
    // Over the content area: 2 pixels in, at most 1,024 wide, 600 high.
    CRect area;
    GetContentAreaRect(area);
    const int right = std::min<int>(area.right - 210, area.left + 1026);
    deskControl_->SetWindowPos(nullptr, area.left + 2, area.top + 2, std::max(0, right - area.left - 2), 600,
                               SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    deskControl_->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  deskControl_->ShowWindow(SW_SHOW);
  deskControl_->Start(env.RemoteSupportGateway(), env.RemoteSupportPort(), user);
  RefreshStatusBar();
}

bool CDlgConfRoom::IsDesktopControlShown() const {
  if (!deskControl_) return false;
  return !IsCallSite(TheRoomEnvironment().Site()) || deskControl_->IsActive();
}

void CDlgConfRoom::OnHelperMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESKHOST_RESULT:
      if (prepare_ && prepare_->GetSafeHwnd()) prepare_->PostMessage(message, wParam, lParam);
      break;
    case WM_DESKHOST_ENDED: {
      // My host ended on its own: the room stops seeing me as the sharer.
      const CShareStateList& shares = TheShareStateList();
      if (shares.IsSharing() && shares.IsUser(TheRoomEnvironment().SelfId().c_str())) RecordMySharingState("None");
      RefreshSidePanels();
      RefreshStatusBar();
      break;
    }
    case WM_DESKCONTROL_RESULT:
      if (lParam == 0) DestroyDesktopControl();
      RefreshSidePanels();
      break;
    case WM_DESKCONTROL_ENDED:
      if (deskControl_) {
        TheRoomEnvironment().SendDesktopControlEnd(deskControl_->GetHostId());
        DestroyDesktopControl();
      }
      RefreshSidePanels();
      RefreshStatusBar();
      break;
    case WM_DESKVIEW_RESULT:
      if (lParam == 0) DestroySharingViewer();
      RefreshSidePanels();
      break;
    case WM_DESKVIEW_ENDED:
      DestroySharingViewer();
      RefreshSidePanels();
      break;
    default: break;  // 6126 nothing; 6131 belongs to the live stream
  }
}

void CDlgConfRoom::EndDesktopSharing() {
  DestroySharingViewer();
  DestroyDesktopControl();
  if (IsSharingDesktop()) {
    if (DeskHostManager* host = DeskHostManager::Current()) host->StopHost();
    RecordMySharingState("None");
  }
}
