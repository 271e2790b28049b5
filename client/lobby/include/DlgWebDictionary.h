// The web dictionary (225, "영어사전"): a window without parent, made once by
// the room window's menu and later only shown again, with a browser view on a
// dictionary page. The page's address is a setting (empty: no page); only an
// http or https address is opened. Escape and the close box hide the window.
#pragma once

#include <string>

#include "HtmlViews.h"
#include "plat/afx.h"

inline constexpr UINT IDD_WEB_DICTIONARY = 225;
inline constexpr UINT IDC_WEB_DICTIONARY_PAGE = 4101;

// The dictionary page's address (empty by default).
void SetWebDictionaryAddress(const std::string& address);
const std::string& GetWebDictionaryAddress();
// True for an "http://" or "https://" address (case ignored).
bool IsWebAddress(const std::string& address);

class CDlgWebDictionary : public CDialog {
 public:
  CDlgWebDictionary();
  CHtmlBrowser* GetPage() const { return page_; }

 protected:
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override;

 private:
  CHtmlBrowser* page_ = nullptr;  // deletes itself with its window
};

// Creates the dictionary the first time and shows it; later only restores it.
// The window, or null when it could not be created.
CDlgWebDictionary* ShowWebDictionary();
// Ends the dictionary with the room window.
void DestroyWebDictionary();
