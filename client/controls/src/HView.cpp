/*
 * Hosts a browser control inside an MFC view and carries calls and events between the two.
 * OnCreate makes the browser and registers the view for its events; the event methods that take a
 * BrowserView turn its strings and bool flags into the LPCTSTR and BOOL hooks a derived view can
 * replace. While no browser exists, commands do nothing and queries give empty text or FALSE.
 */
#include "HView.h"

#include "plat/afxmsg.h"

IMPLEMENT_DYNCREATE(CHView, CView)

BEGIN_MESSAGE_MAP(CHView, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CHView::CHView() = default;

CHView::~CHView() = default;

int CHView::OnCreate(LPCREATESTRUCT cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  browser_ = std::make_unique<plat::BrowserView>();
  // Returning -1 makes the creation of the view itself fail. browser_ is then set but has no
  // window, which is why OnSize tests the handle as well as the pointer.
  if (!browser_->Create(WS_CHILD | WS_VISIBLE, client, GetSafeHwnd(), kBrowserId)) return -1;
  browser_->SetEvents(this);
  return 0;
}

void CHView::OnSize(UINT, int cx, int cy) {
  if (browser_ && browser_->GetHwnd()) ::MoveWindow(browser_->GetHwnd(), 0, 0, cx, cy, TRUE);
}

void CHView::OnDraw(CDC*) {}

void CHView::Navigate2(LPCTSTR url, DWORD, LPCTSTR, LPCTSTR, LPCTSTR) {
  if (browser_ && url) browser_->Navigate(url);
}

void CHView::Stop() {
  if (browser_) browser_->Stop();
}

void CHView::Refresh() {
  if (browser_) browser_->Refresh();
}

void CHView::SetSilent(BOOL silent) {
  if (browser_) browser_->SetSilent(silent != FALSE);
}

BOOL CHView::GetSilent() const { return browser_ && browser_->GetSilent(); }

// A temporary string lives to the end of the statement, long enough for its characters to be
// copied into name.
void CHView::GetLocationName(CString& name) const { name = browser_ ? browser_->GetLocationName().c_str() : ""; }

void CHView::GetLocationURL(CString& url) const { url = browser_ ? browser_->GetLocationURL().c_str() : ""; }

BOOL CHView::IsDocumentReady() const { return browser_ && browser_->HasDocument(); }

BOOL CHView::GetBusy() const { return browser_ && browser_->IsBusy(); }

void CHView::OnBeforeNavigate2(LPCTSTR, DWORD, LPCTSTR, LPCTSTR, LPCTSTR, BOOL*) {}
void CHView::OnNewWindow2(LPCTSTR, BOOL*) {}
void CHView::OnNavigateComplete2(LPCTSTR) {}
void CHView::OnDocumentComplete(LPCTSTR) {}

void CHView::OnBeforeNavigate(plat::BrowserView&, const std::string& url, bool* cancel) {
  // Starts as FALSE so that a hook which leaves the flag alone lets the navigation go on.
  BOOL refuse = FALSE;
  OnBeforeNavigate2(url.c_str(), 0, nullptr, nullptr, nullptr, &refuse);
  *cancel = refuse != FALSE;
}

void CHView::OnNewWindow(plat::BrowserView&, const std::string& url, bool* cancel) {
  BOOL refuse = FALSE;
  OnNewWindow2(url.c_str(), &refuse);
  *cancel = refuse != FALSE;
}

void CHView::OnNavigateComplete(plat::BrowserView&, const std::string& url) { OnNavigateComplete2(url.c_str()); }

// The single argument selects the LPCTSTR overload, so this does not call itself.
void CHView::OnDocumentComplete(plat::BrowserView&, const std::string& url) { OnDocumentComplete(url.c_str()); }
