// The toll charge page (236, "톨 충전"): the conference server's page where the
// user buys more talk time, in a browser view. Created once by the room window
// and later only shown; each way of closing it (OK, Cancel, the close box)
// asks the server for the balance again (request 701) and hides it.
#pragma once

#include <string>

#include "HtmlViews.h"
#include "plat/afx.h"

inline constexpr UINT IDD_TOLL_CHARGE = 236;
inline constexpr UINT IDC_TOLL_PAGE = 4101;

// "http://<server>/Toll/frmTollWrite.asp?UserId=" with "<%=<id>%>" as written
// but percent-encoded.
std::string TollPageAddress(const std::string& serverAddress, const std::string& userId);

class CDlgTollCharge : public CDialog {
 public:
  explicit CDlgTollCharge(CWnd* roomWindow);
  // The page's view; null when it could not be created.
  CHtmlGISBrowser* GetPage() const { return page_; }

 protected:
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void RefreshBalanceAndHide();
  CHtmlGISBrowser* page_ = nullptr;  // deletes itself with its window
};
