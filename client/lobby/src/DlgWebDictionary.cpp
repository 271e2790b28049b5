/*
 * Keeps one dictionary window showing a web page. The first ShowWebDictionary creates it, and
 * closing only hides it, so later calls bring back the same page. The address is read once, while
 * the window is being created: it has to be set before that, and a later change takes effect only
 * after DestroyWebDictionary and a new show.
 */
#include "DlgWebDictionary.h"

#include <strings.h>

#include <memory>

#include "plat/resource.h"

namespace {

PLAT_RESOURCES(WebDictionaryDialog) {
  plat::DialogResource d;
  d.id = IDD_WEB_DICTIONARY;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
  d.caption = "영어사전";
  d.cx = 300;
  d.cy = 260;
  plat::RegisterDialog(std::move(d));
}

std::string& Address() {
  static std::string address;
  return address;
}

// The one dictionary; its window ends only through DestroyWebDictionary.
std::unique_ptr<CDlgWebDictionary> g_dictionary;

}  // namespace

void SetWebDictionaryAddress(const std::string& address) { Address() = address; }
const std::string& GetWebDictionaryAddress() { return Address(); }

bool IsWebAddress(const std::string& address) {
  return strncasecmp(address.c_str(), "http://", 7) == 0 || strncasecmp(address.c_str(), "https://", 8) == 0;
}

CDlgWebDictionary::CDlgWebDictionary() : CDialog(IDD_WEB_DICTIONARY, nullptr) {}

BOOL CDlgWebDictionary::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  auto* page = new CHtmlBrowser;
  // Without a browser the dialog still opens, just empty, and page_ stays null.
  if (!page->Create(nullptr, "", WS_CHILD | WS_VISIBLE, client, this, IDC_WEB_DICTIONARY_PAGE)) {
    delete page;
    return TRUE;
  }
  page_ = page;
  if (IsWebAddress(GetWebDictionaryAddress())) page_->Navigate2(GetWebDictionaryAddress().c_str());
  return TRUE;
}

LRESULT CDlgWebDictionary::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE && page_ && page_->GetSafeHwnd()) page_->MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam));
  return CDialog::WindowProc(message, wParam, lParam);
}

// Escape and the close box.
void CDlgWebDictionary::OnCancel() { ShowWindow(SW_HIDE); }

CDlgWebDictionary* ShowWebDictionary() {
  if (!g_dictionary) {
    auto dictionary = std::make_unique<CDlgWebDictionary>();
    if (!dictionary->Create(IDD_WEB_DICTIONARY, nullptr)) return nullptr;
    // Stored only after the window was created, so a failed attempt leaves nothing behind and the
    // next call tries again.
    g_dictionary = std::move(dictionary);
  }
  // A minimised window needs SW_RESTORE, as SW_SHOW would leave it minimised.
  g_dictionary->ShowWindow(g_dictionary->IsIconic() ? SW_RESTORE : SW_SHOW);
  return g_dictionary.get();
}

void DestroyWebDictionary() {
  if (g_dictionary && g_dictionary->GetSafeHwnd()) g_dictionary->DestroyWindow();
  g_dictionary.reset();
}
