// PLMTRun's windows (see LauncherDlg.h).
#include "LauncherDlg.h"

#include "launch/UpdateWindows.h"
#include "plat/resource.h"

namespace plmtrun {

namespace {

// Supplies the dialog templates and the two dialogs around the start sequence.
// RegisterLauncherResources has to run before a dialog is shown, because both constructors pass
// just a template number. CLauncherDlg runs the whole sequence inside OnInitDialog, lending it its
// own window as owner and CServerAddressDlg as the address prompt. If the sequence returns false
// the quit message is posted at once; otherwise the message loop goes on until the signal callback
// posts WM_QUIT.
constexpr UINT kLauncherDialog = 8096;
constexpr UINT kAddressDialog = 8092;
constexpr UINT kAddressEdit = 1004;
constexpr UINT kAboutCommand = 16;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

}  // namespace

void RegisterLauncherResources() {
  launch::RegisterUpdateWindows(launch::UpdateWindowIds{});
  plat::DialogResource launcher;
  launcher.id = kLauncherDialog;
  launcher.style = kDialogStyle;
  launcher.cx = 120;
  launcher.cy = 40;
  launcher.caption = "Palomet";
  launcher.items = {{"STATIC", 1000, WS_CHILD | WS_VISIBLE, 0, 7, 7, 100, 20, ""}};
  plat::RegisterDialog(std::move(launcher));

  plat::DialogResource address;
  address.id = kAddressDialog;
  address.style = kDialogStyle;
  address.cx = 186;
  address.cy = 62;
  address.caption = "Server IP Address";
  address.items = {{"STATIC", 1003, WS_CHILD | WS_VISIBLE, 0, 7, 7, 170, 10, "Enter server IP Address"},
                   {"EDIT", kAddressEdit, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 7, 20,
                    172, 13, ""},
                   {"BUTTON", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 75, 41, 50, 14, "OK"},
                   {"BUTTON", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 129, 41, 50, 14, "Cancel"}};
  plat::RegisterDialog(std::move(address));
  plat::RegisterStrings({{101, "PLMTRun 정보(&A)..."}});
}

CServerAddressDlg::CServerAddressDlg(std::string address, CWnd* parent)
    : CDialog(kAddressDialog, parent), address_(std::move(address)) {}

BOOL CServerAddressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kAddressEdit, address_.c_str());
  return TRUE;
}

// The text is fetched before CDialog::OnOK ends the dialog. The buffer holds 255 characters and
// the terminator, so longer input is cut. Cancel does not come here and leaves address_ as the
// constructor received it.
void CServerAddressDlg::OnOK() {
  char text[256] = {};
  GetDlgItemText(kAddressEdit, text, sizeof text);
  address_ = text;
  CDialog::OnOK();
}

CLauncherDlg::CLauncherDlg() : CDialog(kLauncherDialog) {}

BOOL CLauncherDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The window layer has no system menu: the about command (16) is still
  // answered when it arrives as a system command.
  MoveWindow(0, 0, 0, 0);
  const HWND self = m_hWnd;
  launcher_.SetOwner(self);
  launcher_.SetAddressPrompt([this](std::string* address) {
    CServerAddressDlg dialog(*address, this);
    if (dialog.DoModal() != IDOK) return false;
    *address = dialog.Address();
    return true;
  });
  // Captures the handle by value and posts, so the callback neither touches the dialog object nor
  // waits for its window procedure.
  launcher_.SetOnSignal([self] { ::PostMessage(self, WM_QUIT, 0, 0); });
  if (!launcher_.RunStartSequence()) ::PostQuitMessage(0);
  return TRUE;
}

LRESULT CLauncherDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The mask clears the low four bits, which the system reserves in WM_SYSCOMMAND: 0x1F becomes
  // 0x10 and shows the box, while 0x20 stays 32 and goes to the base class.
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) >= kAboutCommand && (wParam & 0xFFF0) <= 31) {
    MessageBox("PLMTRun Version 1.0", "About PLMTRun", MB_OK);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

}  // namespace plmtrun
