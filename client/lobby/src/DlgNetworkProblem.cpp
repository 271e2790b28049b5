/*
 * Asks the user whether the class is running normally and passes the answer to the room window as
 * a posted WM_NETWORK_ANSWER, with 0 for yes and 1 for no. What follows from the answer is up to
 * the room window; the texts promise that yes ignores the warning.
 */
#include "DlgNetworkProblem.h"

#include "plat/resource.h"

namespace {

PLAT_RESOURCES(NetworkProblemDialog) {
  plat::DialogResource d;
  d.id = IDD_NETWORK_PROBLEM;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  d.caption = "네트워크 확인";
  d.cx = 300;
  d.cy = 120;
  d.items = {
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 10, 8, 280, 10, "네트워크에 문제가 있는 것 같습니다."},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 10, 22, 280, 10,
       "지금 수업이 정상적으로 이루어 지고 있지 않으면 아래의 '아니오' 버튼을  클릭하여"},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 10, 34, 280, 10, "프로그램 종료 후에 강의실에 다시 입장해 주시기 바랍니다."},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 10, 46, 280, 10, "('예' 를  클릭하면 이 메시지는 무시됩니다.)"},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 10, 66, 280, 10, "지금 수업이 정상적으로 이루어 지고 있습니까 ?"},
      {"BUTTON", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 90, 96, 50, 15, "예"},
      {"BUTTON", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 160, 96, 50, 15, "아니요"},
  };
  plat::RegisterDialog(std::move(d));
}

}  // namespace

CDlgNetworkProblem::CDlgNetworkProblem(CWnd* roomWindow) : CDialog(IDD_NETWORK_PROBLEM, roomWindow), roomWindow_(roomWindow) {}

BOOL CDlgNetworkProblem::OnInitDialog() {
  CDialog::OnInitDialog();
  // Centred on the desktop.
  CRect frame;
  GetWindowRect(&frame);
  // With a frame 400 wide on a screen 1920 wide, the left edge is (1920 - 400) / 2 = 760.
  SetWindowPos(nullptr, (::GetSystemMetrics(SM_CXSCREEN) - frame.Width()) / 2,
               (::GetSystemMetrics(SM_CYSCREEN) - frame.Height()) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  return TRUE;
}

void CDlgNetworkProblem::OnOK() { Answer(0); }

void CDlgNetworkProblem::OnCancel() { Answer(1); }

// Neither OnOK nor OnCancel calls its base version, so answering doesn't close the dialog by
// itself. Posting returns at once, without waiting for the room window to act.
void CDlgNetworkProblem::Answer(int answer) {
  if (roomWindow_ && roomWindow_->GetSafeHwnd()) roomWindow_->PostMessage(WM_NETWORK_ANSWER, 0, answer);
}
