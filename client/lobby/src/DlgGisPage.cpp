#include "DlgGisPage.h"

#include <algorithm>

#include "DlgWebDictionary.h"
#include "GlobalSettings.h"
#include "ServerOptions.h"
#include "SkinLayout.h"
#include "plat/resource.h"

namespace {

PLAT_RESOURCES(GisPageDialog) {
  plat::DialogResource d;
  d.id = IDD_GIS_PAGE;
  d.style = WS_CHILD;
  d.cx = 150;
  d.cy = 200;
  plat::RegisterDialog(std::move(d));
}

// The frame pieces of "gis.gif", in CSkinBorder's part order. Three of them
// (the bottom edge and both bottom corners) have their bottom above their top
// and are drawn as nothing.
constexpr RECT kGisPieces[CSkinBorder::kPartCount] = {
    {113, 0, 200, 35},    // top edge
    {113, 315, 200, 35},  // bottom edge
    {0, 35, 113, 315},    // left edge
    {200, 35, 225, 315},  // right edge
    {0, 0, 113, 35},      // top-left corner
    {200, 0, 225, 35},    // top-right corner
    {0, 315, 113, 35},    // bottom-left corner
    {200, 315, 225, 35},  // bottom-right corner
};
constexpr COLORREF kGisFill = RGB(227, 227, 227);
constexpr int kBrowserTop = 4;

}  // namespace

std::string GisPageAddress() {
  const std::string& address = TheServerOptions().AText[7];
  return IsWebAddress(address) ? address : std::string();
}

CDlgGisPage::CDlgGisPage(CWnd* documentWindow) : CDlgSkin(IDD_GIS_PAGE, documentWindow), documentWindow_(documentWindow) {}

BOOL CDlgGisPage::OnInitDialog() {
  CDlgSkin::OnInitDialog();
  for (int part = 0; part < CSkinBorder::kPartCount; ++part) {
    const RECT& r = kGisPieces[part];
    Frame().SetPart(part, r.left, r.top, r.right, r.bottom);
  }
  const std::string picture = TheSettings().ProgramFolder + "\\Skins\\Skin\\gis.gif";
  SetBackgroundPicture(picture.c_str(), kFrame, kGisFill, FALSE);
  const CRect page(CSkinLayout().GetGisPageRect());
  auto* browser = new CHtmlGISBrowser;
  if (browser->Create(nullptr, "", WS_CHILD | WS_VISIBLE, page, this, IDC_GIS_BROWSER)) {
    browser_ = browser;
    created_ = true;
  } else {
    delete browser;
  }
  return TRUE;
}

void CDlgGisPage::Navigate() {
  const std::string address = GisPageAddress();
  if (browser_ && browser_->GetSafeHwnd() && !address.empty()) browser_->Navigate2(address.c_str());
}

LRESULT CDlgGisPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (created_ && browser_ && browser_->GetSafeHwnd())
        browser_->MoveWindow(0, kBrowserTop, LOWORD(lParam), std::max(0, HIWORD(lParam) - kBrowserTop));
      [[fallthrough]];
    case WM_MOVE:
      if (GetStyle() & WS_POPUP) GetWindowRect(&popupRect_);
      break;
    default: break;
  }
  return CDlgSkin::WindowProc(message, wParam, lParam);
}

// Escape and the close box: the document window docks the page back.
void CDlgGisPage::OnCancel() {
  if (documentWindow_ && documentWindow_->GetSafeHwnd()) documentWindow_->PostMessage(WM_GIS_PAGE_STATE, 0, 0);
}
