/*
 * Runs the desktop sharing host as a separate program and steers it over WM_COPYDATA from an
 * invisible, zero-size child window. StartHost launches the program; its Ready event triggers the
 * option and login commands, its logged-in event starts the polling, and the first status reply
 * decides between success and failure. After that an inactive status or a failed send ends the
 * hosting. Outcomes are posted to the notify window given to StartHost. Create has to come first,
 * because the timers and the link both need this window's handle.
 */
#include "DeskHostManager.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "GlobalSettings.h"
#include "Log.h"
#include "ShareDialogs.h"
#include "plat/files.h"
#include "plat/kernel.h"

namespace {

constexpr UINT_PTR kStartTimer = 1, kStartTimer2 = 2, kLoginTimer = 10, kPollTimer = 100;
constexpr UINT kStartTimeoutMs = 30000, kPollMs = 3000;

DeskHostManager* g_current = nullptr;

}  // namespace

BEGIN_MESSAGE_MAP(DeskHostManager, CWnd)
  ON_WM_COPYDATA()
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

DeskHostManager::DeskHostManager() = default;
DeskHostManager::~DeskHostManager() {
  if (g_current == this) g_current = nullptr;
}

DeskHostManager* DeskHostManager::Current() { return g_current; }

bool DeskHostManager::Create(HWND parent, UINT childId) {
  if (!parent) return false;
  if (!CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(parent), childId))
    return false;
  g_current = this;
  return true;
}

std::string DeskHostManager::HostPath() const {
  return (programFolder.empty() ? plat::GetProgramFolder() : programFolder) + "/RTC/DeskHost.exe";
}

// Only this installation's DeskHost is ended: another program of that name
// (another installation, another user's session) is left alone.
void DeskHostManager::EndRunningHost() const {
  std::error_code error;
  std::string path = plat::ResolvePath(HostPath());
  // "DeskHost.exe" that does not exist is the program "DeskHost".
  if (!std::filesystem::exists(path, error) && path.ends_with(".exe")) path.resize(path.size() - 4);
  // /proc gives the running program's path with symbolic links already resolved, so ours is
  // resolved too; otherwise an installation reached through a link would never compare equal.
  const std::filesystem::path ours = std::filesystem::weakly_canonical(path, error);
  for (DWORD id : plat::FindProcessesByName("DeskHost.exe")) {
    const std::filesystem::path running = std::filesystem::read_symlink("/proc/" + std::to_string(id) + "/exe", error);
    // A process that has ended meanwhile, or whose link may not be read, sets error and is passed
    // over.
    if (error || running != ours) continue;
    CProcessControl().TerminateById(id);
    // Up to 500 ms for it to go, with its window.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!ProcessHasEnded(id) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return;
  }
}

BOOL DeskHostManager::StartHost(HWND notify, const std::string& gatewayAddress, int port, const std::string& userId) {
  EndRunningHost();
  notify_ = notify;
  userId_ = userId;
  statusKnown_ = hosting_ = false;
  // Set before the launch, so that a failed launch and a host that stays silent both end in the
  // same time-out result.
  SetTimer(kStartTimer, kStartTimeoutMs, nullptr);
  // A program that cannot start is reported by the start time-out.
  link_.Start(plat::ResolvePath(HostPath()), gatewayAddress, port, m_hWnd);
  WriteLog("DeskHost 실행");
  return TRUE;
}

void DeskHostManager::StopHost() {
  // A host that never sent a message has no known window to take Close, so it is ended by process
  // id instead.
  link_.EndIfNeverHeard();
  // SendCommand calls StopHost when a send fails; the flag keeps a failing Close from entering
  // StopHost again. Close must also go out before ForgetWindow, since without a window nothing is
  // sent.
  stopping_ = true;
  SendCommand(DeskCommand::Close, "");
  stopping_ = false;
  link_.ForgetWindow();
  statusKnown_ = hosting_ = false;
  if (statusBar_ && statusBar_->m_hWnd) statusBar_->ShowWindow(SW_HIDE);
  WriteLog("DeskHost 종료");
}

LRESULT DeskHostManager::SendCommand(DeskCommand code, const std::string& text) {
  const LRESULT result = link_.Send(m_hWnd, code, text);
  // While hosting, a zero result is taken as the loss of the host and handled like an inactive
  // status. The flags are read after the send, so if a status handled during the send has already
  // stopped the hosting, it is not ended twice.
  if (result == 0 && hosting_ && !stopping_ && link_.Window()) {
    StopHost();
    Ended();
  }
  return result;
}

void DeskHostManager::Ended() {
  KillTimer(kPollTimer);
  // Posted, not sent: the notify window acts only after this handler has returned, with the state
  // already reset by StopHost.
  if (notify_) ::PostMessage(notify_, WM_DESKHOST_ENDED, 0, 0);
  WriteLog("DeskHost 연결이 종료");
}

BOOL DeskHostManager::OnCopyData(CWnd* from, COPYDATASTRUCT* data) {
  const std::optional<DeskMessage> message =
      link_.Accept(reinterpret_cast<WPARAM>(from ? from->m_hWnd : nullptr), reinterpret_cast<LPARAM>(data));
  if (!message) return FALSE;
  switch (message->code) {
    case static_cast<ULONG_PTR>(DeskEvent::Ready): {
      KillTimer(kStartTimer);
      // The host's window is known from here on, because Accept has just recorded it; earlier
      // sends would return 0.
      SendCommand(DeskCommand::SetOption, "10,0");  // frame rate "Maximum"
      const std::string& password = TheSettings().remoteSupportPassword;
      SendCommand(DeskCommand::Login, userId_ + "," + password);
      // The login gets its own full 30 seconds, however long the program took to start.
      SetTimer(kStartTimer, kStartTimeoutMs, nullptr);
      // The line keeps its shape; the password never reaches the log.
      WriteLog("DeskHost 로그인 : %s,*****", userId_.c_str());
      break;
    }
    case static_cast<ULONG_PTR>(DeskEvent::LoggedIn):  // the login's answer or the hosting event
      KillTimer(kLoginTimer);
      KillTimer(kPollTimer);
      SetTimer(kPollTimer, kPollMs, nullptr);
      break;
    // A status reply comes back under the code of the command that asked for it.
    case static_cast<ULONG_PTR>(DeskCommand::Status): OnStatus(message->text); break;
    default: break;
  }
  return TRUE;
}

void DeskHostManager::OnStatus(const std::string& text) {
  // Read before NextStatusTurn, which sets statusKnown_ through its reference parameter.
  const bool first = !statusKnown_;
  const DeskStatusTurn turn = NextStatusTurn(statusKnown_, text);
  if (first) {
    KillTimer(kLoginTimer);
    KillTimer(kPollTimer);
    // Starting the timer anew puts a full 3 seconds between the first status and the next poll.
    SetTimer(kPollTimer, kPollMs, nullptr);
  }
  switch (turn) {
    case DeskStatusTurn::Active:
      hosting_ = true;
      if (notify_) ::PostMessage(notify_, WM_DESKHOST_RESULT, 0, 1);
      ShowStatusBar();
      break;
    case DeskStatusTurn::Failed:
      WriteLog("DeskHost 로그인 실패");
      StopHost();
      if (notify_) ::PostMessage(notify_, WM_DESKHOST_RESULT, 0, 0);
      break;
    case DeskStatusTurn::Ended:
      StopHost();
      Ended();
      break;
    case DeskStatusTurn::Nothing: break;
  }
}

// The bar is created at the first active status and then kept; StopHost only hides it, so a later
// hosting shows the same window again.
void DeskHostManager::ShowStatusBar() {
  if (!statusBar_) {
    statusBar_ = std::make_unique<CDlgShareStatusBar>();
    if (!statusBar_->Create(CDlgShareStatusBar::IDD, nullptr)) {
      statusBar_.reset();
      return;
    }
  }
  CRect bar;
  statusBar_->GetWindowRect(&bar);
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // Bottom right corner: a bar of 200 by 30 pixels on a 1920 by 1080 screen goes to 1720, 1050. It
  // is shown without taking the focus from the program being shared.
  statusBar_->SetWindowPos(&CWnd::wndTopMost, width - bar.Width(), height - bar.Height(), 0, 0,
                           SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void DeskHostManager::OnTimer(UINT_PTR id) {
  if (id == kStartTimer || id == kStartTimer2) {
    // Window timers repeat until killed; this makes the time-out fire once.
    KillTimer(id);
    // No answer in time; the host is left running, the notify window decides.
    if (!statusKnown_) {
      // A late status now counts as a later one: an active status changes nothing, and an inactive
      // one ends the hosting through Ended instead of posting a second failure.
      statusKnown_ = true;
      if (notify_) ::PostMessage(notify_, WM_DESKHOST_RESULT, 0, 0);
    }
  } else if (id == kPollTimer) {
    SendCommand(DeskCommand::Status, "");
  }
}

void DeskHostManager::OnDestroy() {
  if (g_current == this) g_current = nullptr;
  // Runs while the window still exists, because the Close command names this window as its sender.
  StopHost();
  if (statusBar_ && statusBar_->m_hWnd) statusBar_->DestroyWindow();
  statusBar_.reset();
  CWnd::OnDestroy();
}
