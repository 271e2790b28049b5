// The browser view of document sharing: a framework view that hosts the
// embedded web view and offers its navigation hooks to subclasses. (The
// document-sharing window's own members of this class live with it.)
#pragma once

#include <memory>

#include "plat/afxdocview.h"
#include "plat/browserview.h"

class CHView : public CView, private plat::BrowserEvents {
  DECLARE_DYNCREATE(CHView)
 public:
  static constexpr UINT kBrowserId = 0xE900;

  CHView();
  ~CHView() override;

  void Navigate2(LPCTSTR url, DWORD flags = 0, LPCTSTR targetFrame = nullptr, LPCTSTR headers = nullptr,
                 LPCTSTR postData = nullptr);
  void Stop();
  void Refresh();
  // The plain-page option: 1 shows pages without border and scroll bars.
  void SetOption(int option) { option_ = option; }
  int GetOption() const { return option_; }
  void SetSilent(BOOL silent);
  BOOL GetSilent() const;
  // The title of the current page and the browser's current address.
  void GetLocationName(CString& name) const;
  void GetLocationURL(CString& url) const;
  // True when the current page has fully arrived and can draw itself.
  BOOL IsDocumentReady() const;
  BOOL GetBusy() const;
  plat::BrowserView* GetBrowser() const { return browser_.get(); }

  // Navigation hooks, empty here.
  virtual void OnBeforeNavigate2(LPCTSTR url, DWORD flags, LPCTSTR targetFrame, LPCTSTR postData, LPCTSTR headers,
                                 BOOL* cancel);
  virtual void OnNewWindow2(LPCTSTR url, BOOL* cancel);
  virtual void OnNavigateComplete2(LPCTSTR url);
  virtual void OnDocumentComplete(LPCTSTR url);

  void OnDraw(CDC* dc) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  void OnBeforeNavigate(plat::BrowserView&, const std::string& url, bool* cancel) override;
  void OnNewWindow(plat::BrowserView&, const std::string& url, bool* cancel) override;
  void OnNavigateComplete(plat::BrowserView&, const std::string& url) override;
  void OnDocumentComplete(plat::BrowserView&, const std::string& url) override;

  std::unique_ptr<plat::BrowserView> browser_;
  int option_ = 0;
};
