/*
 * Shows a small wait dialog while it gets hold of the file-transfer component, installing it if
 * need be. OnInitDialog tries to connect at once and starts a timer; OnCheckTimer then tries
 * again, and each failure moves m_stage one repair further before the timer is set anew. The first
 * check runs after 100 ms, the later ones 1000 ms after the work before them, and the third
 * failure ends with IDCANCEL. Component events arrive through m_sink and may end the dialog
 * earlier. Programs are run through Programs(), which SetSystemCheckPrograms can redirect.
 */
#include "DlgSystemCheck.h"

#include "GlobalSettings.h"
#include "Log.h"
#include "PathUtils.h"
#include "ProcessControl.h"
#include "plat/resource.h"

namespace {

constexpr UINT_PTR kCheckTimer = 0;
constexpr UINT kFirstCheckMs = 100;
constexpr UINT kNextCheckMs = 1000;
const std::vector<std::string> kSilentInstall = {"/VERYSILENT", "/DISABLEPOPS"};

SystemCheckPrograms g_defaultPrograms;
SystemCheckPrograms* g_programs = nullptr;
// The set pointer is borrowed, not owned: it has to outlive its use here, and null brings the
// default set back.
SystemCheckPrograms& Programs() { return g_programs ? *g_programs : g_defaultPrograms; }

PLAT_RESOURCES(SystemCheckResources) {
  plat::DialogResource d;
  d.id = IDD_SYSTEM_CHECK;
  d.style = WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME | DS_CENTER;
  d.cx = 200;
  d.cy = 40;
  d.caption = "시스템 확인 중...";
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  d.items = {{"STATIC", IDC_SYSTEM_CHECK_TEXT, 0, 0, 7, 15, 186, 10, ""}};
  plat::RegisterDialog(std::move(d));
}

// One command line of arguments, each quoted, for the process layer.
std::string CommandLine(const std::string& path, const std::vector<std::string>& arguments) {
  std::string line = "\"" + path + "\"";
  for (const std::string& argument : arguments) line += " \"" + argument + "\"";
  return line;
}

}  // namespace

void SystemCheckPrograms::TerminateByName(const std::string& fileName) {
  CProcessControl control;
  control.TerminateById(control.FindProcessId(fileName));
}

void SystemCheckPrograms::RunAndWait(const std::string& path, const std::vector<std::string>& arguments) {
  CProcessControl control;
  if (!control.RunAndWait(path, CommandLine(path, arguments))) WriteLog("Could not run %s", path.c_str());
}

void SystemCheckPrograms::Start(const std::string& path, const std::vector<std::string>& arguments) {
  CProcessControl control;
  if (!control.Start(path, CommandLine(path, arguments))) WriteLog("Could not start %s", path.c_str());
}

void SetSystemCheckPrograms(SystemCheckPrograms* programs) { g_programs = programs; }

std::string GetSystemProgramFolder() { return static_cast<LPCTSTR>(GetModuleFolder()); }

CDlgSystemCheck::CDlgSystemCheck(CWnd* parent) : CTkDialog(IDD_SYSTEM_CHECK, parent) {
  SetBackgroundColor(RGB(255, 255, 255), FALSE);
}

CDlgSystemCheck::~CDlgSystemCheck() {
  // Events are cut off first because the listener's callback holds this dialog; closing the
  // session below could otherwise call into an object being destroyed.
  if (m_sink) {
    m_sink->Unadvise();
    m_sink.reset();
  }
  if (m_driver.m_lpDispatch) {
    try {
      m_driver.InvokeHelper(plat::kFileClientCloseSession, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
    } catch (const plat::ComError&) {
      // A component without a session to close: nothing to do.
    }
    m_driver.ReleaseDispatch();
  }
}

BOOL CDlgSystemCheck::OnInitDialog() {
  CTkDialog::OnInitDialog();
  SetWindowText(TheSettings().GetProgramTitle().c_str());
  // A component that exists is held from the start, so its session events
  // reach the dialog before the first check.
  ConnectComponent();
  SetTimer(kCheckTimer, kFirstCheckMs);
  return TRUE;
}

bool CDlgSystemCheck::ConnectComponent() {
  // A held component counts as connected, so later checks make no second instance or listener.
  if (m_driver.m_lpDispatch) return true;
  if (!m_driver.CreateDispatch(plat::kFileClientProgId)) return false;
  m_sink = std::make_unique<FileClientEventListener>([this](DISPID id, DISPPARAMS*) { OnComponentEvent(id); });
  // Missing events are only logged: the timer check needs nothing but the component itself to end
  // with IDOK.
  if (!m_sink->Advise(m_driver.m_lpDispatch)) WriteLog("The file-transfer component offers no events");
  return true;
}

void CDlgSystemCheck::OnCheckTimer() {
  // Stopped for the length of the check, since an installer may run longer than the interval; the
  // end of the method sets it again only when another check is due.
  KillTimer(kCheckTimer);
  GlobalSettings& settings = TheSettings();
  if (settings.needcliplauncher2) {
    Programs().TerminateByName("ClipLauncher.exe");
    Programs().RunAndWait(settings.ProgramFolder + "\\PLMTAAML.exe", kSilentInstall);
    // Cleared so that later checks skip this installer.
    settings.needcliplauncher2 = 0;
  }
  if (ConnectComponent()) {
    EndDialog(IDOK);
    return;
  }
  switch (m_stage) {
    case 0:
      m_stage = 1;
      Programs().RunAndWait(settings.ProgramFolder + "\\VPDriver\\plmtascy.exe", kSilentInstall);
      break;
    case 1:
      m_stage = 2;
      // Started without waiting; the check one second later finds out whether the registration
      // worked.
      Programs().Start(GetSystemProgramFolder() + "\\regsvr32.exe",
                       {"/s", GetSystemProgramFolder() + "\\bsFileClientSDK.dll"});
      break;
    default:
      EndDialog(IDCANCEL);
      return;
  }
  SetTimer(kCheckTimer, kNextCheckMs);
}

void CDlgSystemCheck::OnComponentEvent(DISPID id) {
  // An event may come when the dialog has no window, and there is nothing to end then.
  if (!m_hWnd) return;
  if (id == plat::kFileClientSessionOpen) EndDialog(IDOK);
  else if (id == plat::kFileClientSessionRejected || id == plat::kFileClientSessionClosed) EndDialog(IDCANCEL);
}

void CDlgSystemCheck::PaintNotice() {
  CWnd* area = GetDlgItem(IDC_SYSTEM_CHECK_TEXT);
  if (!area) return;
  CRect rect;
  area->GetWindowRect(&rect);
  ScreenToClient(&rect);
  CString text;
  text.Format("%s Initializing. Please wait...", TheSettings().GetProgramTitle().c_str());
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(0, 0, 0));
  RECT r = rect;
  ::DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SelectObject(dc, oldFont);
  ::ReleaseDC(m_hWnd, dc);
}

LRESULT CDlgSystemCheck::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam != kCheckTimer) break;
      OnCheckTimer();
      return 0;
    case WM_PAINT: {
      // The base class paints first, since its background would otherwise cover the text drawn by
      // PaintNotice.
      const LRESULT result = CTkDialog::WindowProc(message, wParam, lParam);
      PaintNotice();
      return result;
    }
    default:
      break;
  }
  return CTkDialog::WindowProc(message, wParam, lParam);
}
