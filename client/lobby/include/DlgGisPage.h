// The GIS page panel (192, editions with SiteCode 45 and 113): a skinned child
// of the document window with the map page in a browser view. The document
// window may detach it as a pop-up; Escape and the close box ask it to dock
// the page back (WM_GIS_PAGE_STATE 0).
#pragma once

#include <string>

#include "DlgSkin.h"
#include "HtmlViews.h"

inline constexpr UINT IDD_GIS_PAGE = 192;
inline constexpr UINT IDC_GIS_BROWSER = 4101;
// To the document window: lParam 0 docks the page back, 1 detaches it.
inline constexpr UINT WM_GIS_PAGE_STATE = 1178;

// The map page's address: server option A 7 when it is an http or https
// address, else empty.
std::string GisPageAddress();

class CDlgGisPage : public CDlgSkin {
 public:
  explicit CDlgGisPage(CWnd* documentWindow);

  // Opens the map page again; nothing without a browser.
  void Navigate();
  bool IsCreated() const { return created_; }
  CHtmlGISBrowser* GetBrowser() const { return browser_; }
  // The window rectangle stored while the page is a pop-up.
  const CRect& GetPopupRect() const { return popupRect_; }

 protected:
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override;

 private:
  CWnd* documentWindow_;
  CHtmlGISBrowser* browser_ = nullptr;  // deletes itself with its window
  bool created_ = false;
  CRect popupRect_;
};
