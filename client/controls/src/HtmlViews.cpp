/*
 * Adapts the browser view for borderless display and for sharing the visited address.
 * CHtmlURLShare silences the browser, refuses new windows when the popupblock setting is on, and
 * after a completed navigation passes title and address to a CWebAddressSharer.
 */
#include "HtmlViews.h"

#include "GlobalSettings.h"

IMPLEMENT_DYNCREATE(CHtmlBrowser, CHView)
IMPLEMENT_DYNCREATE(CHtmlGISBrowser, CHView)
IMPLEMENT_DYNCREATE(CHtmlURLShare, CHView)

BOOL CHtmlBrowser::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style &= ~DWORD(WS_BORDER);
  return CHView::PreCreateWindow(cs);
}

void CHtmlURLShare::OnBeforeNavigate2(LPCTSTR url, DWORD flags, LPCTSTR targetFrame, LPCTSTR postData,
                                      LPCTSTR headers, BOOL* cancel) {
  SetSilent(TRUE);
  CHView::OnBeforeNavigate2(url, flags, targetFrame, postData, headers, cancel);
}

void CHtmlURLShare::OnNewWindow2(LPCTSTR url, BOOL* cancel) {
  // The base hook leaves the flag untouched, so a TRUE set here reaches the browser as a refusal.
  if (TheSettings().popupblock) *cancel = TRUE;
  CHView::OnNewWindow2(url, cancel);
}

CWebAddressSharer* CHtmlURLShare::FindSharer() {
  if (sharer_) return sharer_;
  // Without a preset sharer_, the nearest ancestor window that implements the interface is used.
  // The result is not stored, so a later change of parent is followed.
  for (CWnd* wnd = GetParent(); wnd; wnd = wnd->GetParent()) {
    if (auto* sharer = dynamic_cast<CWebAddressSharer*>(wnd)) return sharer;
  }
  return nullptr;
}

void CHtmlURLShare::OnNavigateComplete2(LPCTSTR url) {
  SetSilent(TRUE);
  CString title, current;
  GetLocationName(title);
  GetLocationURL(current);
  // A page still loading is shared with the address that completed.
  const std::string address = IsDocumentReady() ? static_cast<LPCTSTR>(current) : (url ? url : "");
  if (CWebAddressSharer* sharer = FindSharer()) sharer->ShareWebAddress(static_cast<LPCTSTR>(title), address);
  CHView::OnNavigateComplete2(url);
}
