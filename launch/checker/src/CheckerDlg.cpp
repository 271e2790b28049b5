// PLMTChecker's main dialog (see CheckerDlg.h).
#include "CheckerDlg.h"

#include "launch/UpdateWindows.h"
#include "plat/com.h"
#include "plat/registry.h"
#include "plat/resource.h"

namespace checker {

namespace {

// Drives one check from the message loop: OnInitDialog parses the launch line and arms a timer,
// and WindowProc answers that timer by running the check and posting the quit message.
// RegisterCheckerResources supplies template 102, so it has to run before the dialog is created.
// RegisterAutomationClass stands apart from that path and only writes registry entries.
constexpr UINT kCheckerDialog = 102;
constexpr UINT_PTR kCheckTimer = 1;
// {83E1F9B4-1AB1-41C9-980E-604F7D565BD4}
constexpr CLSID kAutomationClass = {0x83E1F9B4, 0x1AB1, 0x41C9, {0x98, 0x0E, 0x60, 0x4F, 0x7D, 0x56, 0x5B, 0xD4}};
constexpr char kAutomationProgId[] = "PLMTChecker.Application";

// Writes the key's default value (the empty value name), creating the key when it is missing. The
// size counts the terminating zero, as REG_SZ data needs.
bool WriteValue(const std::string& key, const std::string& value) {
  HKEY handle = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const LONG result = RegSetValueEx(handle, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                    static_cast<DWORD>(value.size() + 1));
  RegCloseKey(handle);
  return result == ERROR_SUCCESS;
}

}  // namespace

void RegisterCheckerResources() {
  launch::RegisterUpdateWindows(launch::CheckerWindowIds());
  plat::DialogResource dialog;
  dialog.id = kCheckerDialog;
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  dialog.cx = 120;
  dialog.cy = 40;
  dialog.caption = "Palomet";
  plat::RegisterDialog(std::move(dialog));
}

bool RegisterAutomationClass(const std::string& programPath) {
  const std::string classKey = "CLSID\\" + plat::GuidToString(kAutomationClass);
  // Stops at the first failed write and leaves the earlier entries in place, so false can mean a
  // partly written registration.
  return WriteValue(kAutomationProgId, kAutomationProgId) &&
         WriteValue(std::string(kAutomationProgId) + "\\CLSID", plat::GuidToString(kAutomationClass)) &&
         WriteValue(classKey, kAutomationProgId) && WriteValue(classKey + "\\ProgID", kAutomationProgId) &&
         WriteValue(classKey + "\\LocalServer32", programPath);
}

CPLMTCheckerDlg::CPLMTCheckerDlg(std::string commandLine)
    : CDialog(kCheckerDialog), commandLine_(std::move(commandLine)) {}

BOOL CPLMTCheckerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // A refused line quits before the timer is armed, so RunCheck never sees it.
  if (!checker_.ParseLaunchLine(commandLine_)) {
    ::PostQuitMessage(0);
    return TRUE;
  }
  SetWindowText(checker_.Title().c_str());
  checker_.PrepareFolders();
  SetTimer(kCheckTimer, 500);
  return TRUE;
}

LRESULT CPLMTCheckerDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kCheckTimer) {
    // A window timer repeats until killed; a message box during the check pumps messages, and
    // another tick would start a second check inside the first.
    KillTimer(kCheckTimer);
    ShowWindow(SW_HIDE);
    checker_.RunCheck();
    ::PostQuitMessage(0);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

}  // namespace checker
