// Page views built on the browser view: a borderless page for panels, the
// map page and the shared web page of the document sharing window.
#pragma once

#include <string>

#include "HView.h"

// The borderless page view of the conference panels.
class CHtmlBrowser : public CHView {
  DECLARE_DYNCREATE(CHtmlBrowser)
 public:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
};

// The map page view.
class CHtmlGISBrowser : public CHView {
  DECLARE_DYNCREATE(CHtmlGISBrowser)
};

// What the document sharing window offers the shared page view: every page
// the view reaches is shared with the room.
class CWebAddressSharer {
 public:
  virtual ~CWebAddressSharer() = default;
  virtual void ShareWebAddress(const std::string& title, const std::string& address) = 0;
};

// The shared web page: silent, pop-ups refused while "popupblock" is on, and
// every completed navigation offered to the room through the sharer (the
// window that holds the view, or the one set here).
class CHtmlURLShare : public CHView {
  DECLARE_DYNCREATE(CHtmlURLShare)
 public:
  void SetSharer(CWebAddressSharer* sharer) { sharer_ = sharer; }

  void OnBeforeNavigate2(LPCTSTR url, DWORD flags, LPCTSTR targetFrame, LPCTSTR postData, LPCTSTR headers,
                         BOOL* cancel) override;
  void OnNewWindow2(LPCTSTR url, BOOL* cancel) override;
  void OnNavigateComplete2(LPCTSTR url) override;

 private:
  CWebAddressSharer* FindSharer();
  CWebAddressSharer* sharer_ = nullptr;
};
