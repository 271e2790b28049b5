/*
 * Shows the toll charging page in a browser that fills a centred dialog. OnInitDialog creates the
 * browser and opens the address built from the server and user id in the settings. Both ways of
 * closing fetch the new balance and then hide the window, so the page survives until the window
 * itself is destroyed.
 */
#include "DlgTollCharge.h"

#include "GlobalSettings.h"
#include "ServerLink.h"
#include "plat/resource.h"
#include "url_text.h"

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 410;

PLAT_RESOURCES(TollChargeDialog) {
  plat::DialogResource d;
  d.id = IDD_TOLL_CHARGE;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  d.caption = "톨 충전";
  d.cx = 300;
  d.cy = 220;
  d.items = {{"BUTTON", IDOK, BS_DEFPUSHBUTTON, 0, 0, 0, 50, 14, "확인"}};  // hidden
  plat::RegisterDialog(std::move(d));
}

}  // namespace

std::string TollPageAddress(const std::string& serverAddress, const std::string& userId) {
  return "http://" + serverAddress + "/Toll/frmTollWrite.asp?UserId=" + PercentEncode("<%=" + userId + "%>");
}

CDlgTollCharge::CDlgTollCharge(CWnd* roomWindow) : CDialog(IDD_TOLL_CHARGE, roomWindow) {}

BOOL CDlgTollCharge::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowPos(nullptr, (::GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2, (::GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2,
               kWidth, kHeight, SWP_NOZORDER);
  CRect client;
  GetClientRect(&client);
  auto* page = new CHtmlGISBrowser;
  // page_ is set only after the browser's window exists. Until then, and after a failure, it stays
  // null and the resize code passes over it.
  if (page->Create(nullptr, "", WS_CHILD | WS_VISIBLE, client, this, IDC_TOLL_PAGE)) {
    page_ = page;
    const GlobalSettings& s = TheSettings();
    page_->Navigate2(TollPageAddress(s.ServerAddress, s.id).c_str());
  } else {
    delete page;
  }
  return TRUE;
}

LRESULT CDlgTollCharge::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The SetWindowPos in OnInitDialog can already send WM_SIZE before there is a page, hence the
  // test of page_.
  if (message == WM_SIZE && page_ && page_->GetSafeHwnd()) page_->MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam));
  return CDialog::WindowProc(message, wParam, lParam);
}

// The answer goes into a local first, so a failed request leaves the stored points as they were
// instead of setting them to 0.
void CDlgTollCharge::RefreshBalanceAndHide() {
  GlobalSettings& s = TheSettings();
  int balance = 0;
  if (TheServerLink().SendCommand701Request(s.id.c_str(), balance)) s.RemainingPoints = balance;
  ShowWindow(SW_HIDE);
}

void CDlgTollCharge::OnOK() { RefreshBalanceAndHide(); }

void CDlgTollCharge::OnCancel() { RefreshBalanceAndHide(); }
