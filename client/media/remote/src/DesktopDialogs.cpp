/*
 * Shows another user's desktop inside a dialog by running a control or viewer program and taking
 * its window in as a child. Start launches the program, whose messages lead through login and
 * status polling; once the status is active, a command opens the desktop, and a timer starts
 * embedding steps on a worker thread. The worker shares the atomic embedded handle and running
 * flag with the dialog, and a lock with a condition variable lets closing interrupt its waits.
 * Results and endings are posted to the owner, which decides what becomes of the dialog. The view
 * variant adds sizing to the sharer's screen, a canvas over the desktop and extra windows for one
 * site code.
 */
#include "DesktopDialogs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "ClientDrawing.h"
#include "DlgMainVideo.h"
#include "GlobalSettings.h"
#include "PLMTMAINConfig.h"
#include "ShareDialogs.h"
#include "TransparentCanvas.h"
#include "UserRecords.h"
#include "plat/files.h"
#include "plat/resource.h"
#include "plat/testdriver.h"

namespace {

constexpr UINT_PTR kStartTimer = 1, kStartTimer2 = 2, kOpenTimer = 3, kLoginTimer = 10, kPollTimer = 100,
                   kEmbedTimer = 101;
constexpr UINT kStartTimeoutMs = 30000, kFirstPollMs = 500, kPollMs = 3000, kOpenDelayMs = 3000, kEmbedMs = 1000;
// Posted by the embedding worker when a window has been taken in.
constexpr UINT kEmbeddedMessage = WM_APP + 0x130;
// Asks a dialog for its embedded window (the remote test driver's question).
constexpr UINT kEmbeddedQuery = WM_APP + 0x131;
constexpr int kMinimumSize = 100;

constexpr UINT kControlTemplate = 19248, kControlTemplateSmall = 19256, kViewTemplate = 259, kViewTemplate59 = 19250;

// The four templates differ only in id; 400 by 300 is a starting size, which the view replaces in
// FitToSharer.
PLAT_RESOURCES(DesktopDialogResources) {
  for (UINT id : {kControlTemplate, kControlTemplateSmall, kViewTemplate, kViewTemplate59}) {
    plat::DialogResource d;
    d.id = id;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_CENTER;
    d.exStyle = WS_EX_APPWINDOW;
    d.cx = 400;
    d.cy = 300;
    plat::RegisterDialog(std::move(d));
  }
}

int Site() { return TheSettings().GetSiteCode(); }

// "deskembedded <dialog>": the dialog's embedded window, its text, whether it
// is a child without a caption, and whether it is still a top-level window.
const bool g_embeddedCommand = [] {
  plat::test::AddRemoteCommand("deskembedded", [](const std::vector<std::string>& args) {
    const HWND dialog = args.empty() ? nullptr : plat::WindowHandleFromString(args[0]);
    if (!::IsWindow(dialog)) return plat::test::RemoteAnswer::Error("no such window");
    const auto embedded = reinterpret_cast<HWND>(::SendMessage(dialog, kEmbeddedQuery, 0, 0));
    plat::WindowSummary summary;
    // A dialog with nothing embedded yet answers with an empty list, not with an error.
    if (!embedded || !plat::GetWindowSummary(embedded, &summary)) return plat::test::RemoteAnswer::Values({});
    bool topLevel = false;
    for (const plat::WindowSummary& w : plat::ListTopLevelWindows()) topLevel = topLevel || w.hwnd == embedded;
    const bool childWithoutCaption = (summary.style & WS_CHILD) && !(summary.style & WS_CAPTION);
    return plat::test::RemoteAnswer::Values({plat::WindowHandleToString(embedded), summary.text,
                                             childWithoutCaption ? "child" : "framed", topLevel ? "top" : "inside"});
  });
  return true;
}();

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDesktopBase, CDialog)
  ON_WM_COPYDATA()
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_MESSAGE(kEmbeddedMessage, OnEmbeddedMessage)
  ON_MESSAGE(kEmbeddedQuery, OnEmbeddedQuery)
END_MESSAGE_MAP()

CDlgDesktopBase::CDlgDesktopBase(UINT templateId, CWnd* owner, bool control, UINT resultMessage, UINT endedMessage)
    : CDialog(templateId, owner),
      control_(control),
      resultMessage_(resultMessage),
      endedMessage_(endedMessage),
      templateId_(templateId),
      owner_(owner ? owner->m_hWnd : nullptr) {}

// Destroying a std::thread that is still joinable ends the program, so the worker is joined here
// even if no WM_DESTROY came.
CDlgDesktopBase::~CDlgDesktopBase() { StopWorker(); }

// FindDesktopWindow compares this text exactly with the helper's window title, so it is built from
// the user id and not from the alias shown in the dialog's own caption. For user "u1" under
// control it is "u1 - Desktop Control".
std::string CDlgDesktopBase::DesktopTitle() const {
  return host_ + (control_ ? " - Desktop Control" : " - Desktop View");
}

BOOL CDlgDesktopBase::OnInitDialog() {
  CDialog::OnInitDialog();
  // The program's icon (resource 128) as the big icon, when the program has one.
  if (HICON icon = static_cast<HICON>(::LoadImage(nullptr, MAKEINTRESOURCE(IDI_PROGRAM), IMAGE_ICON, 0, 0,
                                                  LR_DEFAULTSIZE)))
    ::SendMessage(m_hWnd, WM_SETICON, 1 /* big */, reinterpret_cast<LPARAM>(icon));
  return TRUE;
}

BOOL CDlgDesktopBase::Start(const std::string& gatewayAddress, int port, const std::string& hostUserId) {
  host_ = hostUserId;
  started_ = true;
  const std::string alias = TheUserDirectory().GetAlias(hostUserId.c_str());
  SetWindowText((alias.empty() ? hostUserId : alias).c_str());
  const std::string folder = programFolder.empty() ? plat::GetProgramFolder() : programFolder;
  SetTimer(kStartTimer, kStartTimeoutMs, nullptr);
  // A program that cannot start is reported by the start time-out. Running
  // copies are left alone: several dialogs may run at once.
  link_.Start(plat::ResolvePath(folder + (control_ ? "/RTC/DeskControl.exe" : "/RTC/DeskViewer.exe")),
              gatewayAddress, port, m_hWnd);
  return TRUE;
}

void CDlgDesktopBase::Stop() {
  KillTimer(kPollTimer);
  // A program that never made contact cannot be sent Close and is ended by process id. Close goes
  // straight through the link, not through SendCommand, whose failure path would call Stop again.
  link_.EndIfNeverHeard();
  link_.Send(m_hWnd, DeskCommand::Close, "");
  link_.ForgetWindow();
  started_ = statusKnown_ = active_ = false;
  // With no embedded window OnPaint draws the waiting text again, and a later step would search
  // afresh.
  embedded_ = nullptr;
}

void CDlgDesktopBase::PostToOwner(UINT message, LPARAM lParam) {
  if (owner_) ::PostMessage(owner_, message, 0, lParam);
}

LRESULT CDlgDesktopBase::SendCommand(DeskCommand code, const std::string& text) {
  const LRESULT result = link_.Send(m_hWnd, code, text);
  // Once active, a zero result means the program is lost, and the dialog stops as for an inactive
  // status. If Stop already ran during the send, active_ is false and the owner is not told twice.
  if (result == 0 && active_ && link_.Window()) {
    Stop();
    PostToOwner(endedMessage_, 0);
  }
  return result;
}

BOOL CDlgDesktopBase::OnCopyData(CWnd* from, COPYDATASTRUCT* data) {
  const std::optional<DeskMessage> message =
      link_.Accept(reinterpret_cast<WPARAM>(from ? from->m_hWnd : nullptr), reinterpret_cast<LPARAM>(data));
  if (!message) return FALSE;
  switch (message->code) {
    case static_cast<ULONG_PTR>(DeskEvent::Ready): {
      KillTimer(kStartTimer);
      SendCommand(DeskCommand::SetOption, "3,-1");  // smooth view
      const GlobalSettings& settings = TheSettings();
      // The prefix tells the two kinds of login apart: for id "u1" the text begins "Ctrlu1_0," or
      // "Viewu1_0,", followed by the password.
      SendCommand(DeskCommand::Login, (control_ ? "Ctrl" : "View") + settings.id + "_0," +
                                          settings.remoteSupportPassword);
      SetTimer(kStartTimer, kStartTimeoutMs, nullptr);
      break;
    }
    case static_cast<ULONG_PTR>(DeskEvent::LoggedIn):
      KillTimer(kLoginTimer);
      // The first question comes after half a second, so the result is known soon; OnStatus then
      // slows the polling to 3 seconds.
      SetTimer(kPollTimer, kFirstPollMs, nullptr);
      break;
    // This timer keeps running, so each second brings another step: until the window is taken in a
    // step searches, afterwards it only restores it.
    case static_cast<ULONG_PTR>(DeskEvent::Desktop): SetTimer(kEmbedTimer, kEmbedMs, nullptr); break;
    case static_cast<ULONG_PTR>(DeskCommand::Status): OnStatus(message->text); break;
    default: break;
  }
  return TRUE;
}

void CDlgDesktopBase::OnStatus(const std::string& text) {
  // Must be read before NextStatusTurn sets the flag.
  const bool first = !statusKnown_;
  const DeskStatusTurn turn = NextStatusTurn(statusKnown_, text);
  if (first) {
    KillTimer(kLoginTimer);
    KillTimer(kPollTimer);
    SetTimer(kPollTimer, kPollMs, nullptr);
  }
  switch (turn) {
    case DeskStatusTurn::Active:
      // The open command waits 3 seconds after the first active status, and OnTimer sends it once.
      SetTimer(kOpenTimer, kOpenDelayMs, nullptr);
      active_ = true;
      PostToOwner(resultMessage_, 1);
      break;
    case DeskStatusTurn::Failed:
      Stop();
      PostToOwner(resultMessage_, 0);
      break;
    case DeskStatusTurn::Ended:
      Stop();
      PostToOwner(endedMessage_, 0);
      break;
    case DeskStatusTurn::Nothing: break;
  }
}

void CDlgDesktopBase::OnTimer(UINT_PTR id) {
  if (id == kStartTimer || id == kStartTimer2) {
    KillTimer(id);
    if (!statusKnown_) PostToOwner(resultMessage_, 0);
  } else if (id == kOpenTimer) {
    KillTimer(id);
    SendCommand(DeskCommand::OpenDesktop, host_);
  } else if (id == kPollTimer) {
    SendCommand(DeskCommand::Status, "");
  } else if (id == kEmbedTimer) {
    // Steps never overlap: a tick during a running step is dropped, and the next one tries again.
    if (!active_ || stepRunning_) return;
    // Assigning to a thread that is still joinable would end the program. The wait is short, since
    // the flag is cleared as the step's last act.
    if (worker_.joinable()) worker_.join();  // the last step has ended
    stepRunning_ = true;
    // Target and title are worked out here on the window's thread and handed over as copies, so
    // the worker need not touch the dialog's size or host_.
    worker_ = std::thread(&CDlgDesktopBase::EmbedStep, this, m_hWnd, EmbedTarget(), DesktopTitle());
  }
}

CRect CDlgDesktopBase::EmbedTarget() {
  CRect client;
  GetClientRect(&client);
  return client;
}

// Waits one search step, or less when StopWorker wakes it. False means the dialog is closing and
// the worker has to give up.
bool CDlgDesktopBase::Pause() {
  std::unique_lock<std::mutex> hold(lock_);
  wake_.wait_for(hold, std::chrono::milliseconds(searchStepMs), [&] { return leaving_; });
  return !leaving_;
}

// Title and process must both match, so a window with the same title from another dialog's helper
// is not taken.
HWND CDlgDesktopBase::FindDesktopWindow(const std::string& title) const {
  const DWORD process = link_.ProcessId();
  if (!process) return nullptr;
  for (const plat::WindowSummary& window : plat::ListTopLevelWindows())
    if (window.processId == process && window.text == title) return window.hwnd;
  return nullptr;
}

// One embedding step (worker thread): it reads nothing of the dialog but
// what it was given and writes only the embedded handle.
void CDlgDesktopBase::EmbedStep(HWND dialog, CRect target, std::string title) {
  // The destructor clears stepRunning_ on every way out of the step; a return that missed it would
  // block all later steps.
  struct Done {
    std::atomic<bool>& running;
    ~Done() { running = false; }
  } done{stepRunning_};
  // Already found by an earlier step: the window is only brought back in case it was minimised.
  if (HWND known = embedded_) {
    ::ShowWindow(known, SW_RESTORE);
    return;
  }
  HWND found = nullptr;
  // Looks first and waits afterwards. With a step of 100 and a limit of 300 it looks at 0, 100,
  // 200 and 300 ms, so four looks with three waits between them. A limit of 0 still gives one
  // look.
  for (int waited = 0;; waited += searchStepMs) {
    found = FindDesktopWindow(title);
    embedded_ = found;
    if (found || waited >= searchLimitMs || !Pause()) break;
  }
  if (!found) return;
  // Taken in only once it has its size; a window that stays small is only
  // recorded (later steps restore it).
  for (int waited = 0;; waited += searchStepMs) {
    plat::WindowSummary summary;
    // The window may vanish while its size is awaited; the step then ends without embedding.
    if (!plat::GetWindowSummary(found, &summary)) return;
    // Both sides must exceed the minimum: 101 by 101 passes, 100 by 400 does not.
    if (summary.rect.right - summary.rect.left > kMinimumSize && summary.rect.bottom - summary.rect.top > kMinimumSize)
      break;
    if (waited >= searchLimitMs || !Pause()) return;
  }
  // Read again just before use, so the style is taken from the window as it is after the wait.
  plat::WindowSummary summary;
  if (!plat::GetWindowSummary(found, &summary)) return;
  // SetParent leaves the style bits alone, so the popup and frame bits are removed and the child
  // bit set before it is called.
  const LONG_PTR style = (summary.style & ~static_cast<LONG_PTR>(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                                                   WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_POPUP)) |
                         WS_CHILD;
  ::SetWindowLongPtr(found, GWL_STYLE, style);
  ::SetParent(found, dialog);
  ::MoveWindow(found, target.left, target.top, target.Width(), target.Height(), TRUE);
  ::PostMessage(dialog, kEmbeddedMessage, 0, 0);
}

// Posted by the worker, so the repaint and the OnEmbedded hook run on the window's own thread.
LRESULT CDlgDesktopBase::OnEmbeddedMessage(WPARAM, LPARAM) {
  Invalidate();
  OnEmbedded();
  return 0;
}

LRESULT CDlgDesktopBase::OnEmbeddedQuery(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(embedded_.load()); }

void CDlgDesktopBase::StopWorker() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Set under the lock, so a worker between checking the flag and falling asleep cannot miss the
    // wake-up and sit out its full step.
    leaving_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void CDlgDesktopBase::OnDestroy() {
  // The worker goes first: otherwise it could still set embedded_ after Stop has cleared it, or
  // move a window into a dialog that is being destroyed.
  StopWorker();
  if (started_) Stop();
  CDialog::OnDestroy();
}

void CDlgDesktopBase::OnPaint() {
  // Constructed even when nothing is drawn, because it marks the area as painted; without it
  // WM_PAINT would keep coming.
  CPaintDC dc(this);
  if (embedded_) return;
  CRect client;
  GetClientRect(&client);
  DrawTextArial(dc.GetSafeHdc(), "Sharing application. Please wait a while.", &client, RGB(0, 0, 0),
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, 10, TRUE);
}

// ----- CDlgDesktopControl

CDlgDesktopControl::CDlgDesktopControl(CWnd* owner)
    : CDlgDesktopBase(Site() == 45 || Site() == 113 ? kControlTemplateSmall : kControlTemplate, owner, true,
                      WM_DESKCONTROL_RESULT, WM_DESKCONTROL_ENDED) {}

BOOL CDlgDesktopControl::OnInitDialog() { return CDlgDesktopBase::OnInitDialog(); }

// Closing is only a request to the owner; the dialog does not end itself.
void CDlgDesktopControl::OnCancel() { PostToOwner(WM_DESKCONTROL_ENDED, 0); }

// ----- CDlgDesktopView

BEGIN_MESSAGE_MAP(CDlgDesktopView, CDlgDesktopBase)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgDesktopView::CDlgDesktopView(CWnd* owner, bool remoteControl)
    : CDlgDesktopBase(Site() == 59 ? kViewTemplate59 : kViewTemplate, owner, remoteControl, WM_DESKVIEW_RESULT,
                      WM_DESKVIEW_ENDED) {}

CDlgDesktopView::~CDlgDesktopView() = default;

BOOL CDlgDesktopView::OnInitDialog() {
  CDlgDesktopBase::OnInitDialog();
  // Sized before the canvas is made, because the canvas takes the client area as it is then.
  FitToSharer();
  // The canvas exists only for a view with remote control, and shows while someone else holds the
  // control. If it cannot be created the pointer stays empty and the later uses skip it.
  if (control_) {
    canvas_ = std::make_unique<CTransparentCanvas>();
    CRect client;
    GetClientRect(&client);
    if (!canvas_->CreateCanvas(client, this)) canvas_.reset();
    else canvas_->ShowWindow(heldByOther_ ? SW_SHOW : SW_HIDE);
  }
  // The video window and the close bar are optional: whichever fails to open is dropped and the
  // dialog still comes up.
  if (Site() == 59) {
    mainVideo_ = std::make_unique<CDlgMainVideo>(this);
    if (!mainVideo_->Open()) mainVideo_.reset();
    closeBar_ = std::make_unique<CDlgShareCloseBar>(this);
    if (closeBar_->Create(CDlgShareCloseBar::IDD, this)) {
      CRect bar;
      closeBar_->GetWindowRect(&bar);
      closeBar_->SetWindowPos(&CWnd::wndTopMost, GetSystemMetrics(SM_CXSCREEN) - bar.Width(), 0, 0, 0,
                              SWP_NOSIZE | SWP_NOACTIVATE);
      closeBar_->ShowWindow(SW_SHOWNOACTIVATE);
    } else {
      closeBar_.reset();
    }
  }
  return TRUE;
}

// A 1280 by 720 desktop on a 1920 by 1080 screen gives 320, 180 to 1600, 900. One of 2560 by 1440
// is bounded to the screen and starts at 0, 0.
CRect CDlgDesktopView::CentredTarget(int sharerWidth, int sharerHeight, int screenWidth, int screenHeight) {
  const int width = std::min(sharerWidth, screenWidth), height = std::min(sharerHeight, screenHeight);
  const int left = std::max(0, (screenWidth - width) / 2), top = std::max(0, (screenHeight - height) / 2);
  return CRect(left, top, left + width, top + height);
}

// For site code 59 the dialog is as large as the screen, so the desktop is centred in it at the
// sharer's size rather than filling it.
CRect CDlgDesktopView::EmbedTarget() {
  if (Site() != 59) return CDlgDesktopBase::EmbedTarget();
  return CentredTarget(sharerWidth_, sharerHeight_, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

// The sharer's screen (its height + 30), or the whole screen for SiteCode
// 59, bounded by the local screen, from the top-left corner.
void CDlgDesktopView::FitToSharer() {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const int width = Site() == 59 ? screenWidth : std::min(sharerWidth_, screenWidth);
  // A 720 high desktop gives a dialog 750 high; on a 1080 high screen a 1080 high one would need
  // 1110 and is held to 1080.
  const int height = Site() == 59 ? screenHeight : std::min(sharerHeight_ + 30, screenHeight);
  SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgDesktopView::SetSharerScreen(int width, int height) {
  sharerWidth_ = width;
  sharerHeight_ = height;
  // Before the window exists the size is only stored, and OnInitDialog applies it.
  if (m_hWnd) FitToSharer();
}

void CDlgDesktopView::SetControlHeldByOther(bool other) {
  // Kept as well as applied, because the canvas may not exist yet; OnInitDialog reads it when it
  // creates one.
  heldByOther_ = other;
  if (canvas_ && canvas_->m_hWnd) canvas_->ShowWindow(other ? SW_SHOW : SW_HIDE);
}

void CDlgDesktopView::OnEmbedded() {
  // The canvas stays over the embedded desktop.
  if (canvas_ && canvas_->m_hWnd) canvas_->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CDlgDesktopView::OnCancel() {
  const std::string alias = TheUserDirectory().GetAlias(Host().c_str());
  // snprintf cuts a long name to the buffer and still ends the text with a zero.
  char question[512];
  std::snprintf(question, sizeof question, "%s님의 데스크탑 공유중입니다. 종료 하시겠습니까?",
                (alias.empty() ? Host() : alias).c_str());
  // Only an explicit No keeps the sharing; any other result passes the request to the owner.
  if (::MessageBox(m_hWnd, question, TheSettings().GetProgramTitle().c_str(), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) ==
      IDNO)
    return;
  PostToOwner(WM_DESKVIEW_ENDED, 0);
}

void CDlgDesktopView::OnDestroy() {
  // WM_DESTROY reaches a window before its children are destroyed, so the handles are still valid
  // here. The extra windows go before the base class stops the program.
  if (canvas_ && canvas_->m_hWnd) canvas_->DestroyWindow();
  canvas_.reset();
  mainVideo_.reset();  // its window goes with it
  if (closeBar_ && closeBar_->m_hWnd) closeBar_->DestroyWindow();
  closeBar_.reset();
  CDlgDesktopBase::OnDestroy();
}
