// The memo road of the notification manager and the file-offer window: a
// received memo is offered as a notice, and accepting the notice opens it.
#include <cstdio>
#include <cstring>

#include "NotifyPopup.h"
#include "TransferWindows.h"
#include "plat/resource.h"

namespace {

constexpr UINT kNoticeDialog = 19104;
constexpr UINT kNoticeTextId = 1027;
constexpr UINT kNoticeOpenId = 1028;
constexpr int kMemoNoticeKind = 6;
// The limit is inclusive: a payload of 4095 bytes still gets a notice, one of 4096 is dropped.
constexpr int kLargestNoticePayload = 4095;

PLAT_RESOURCES(NoticeDialog) {
  plat::DialogResource d;
  d.id = kNoticeDialog;
  d.style = WS_CHILD | DS_SETFONT;
  d.cx = 160;
  d.cy = 56;
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  d.items = {{"STATIC", kNoticeTextId, WS_CHILD | WS_VISIBLE, 0, 5, 4, 150, 30, ""},
             {"BUTTON", kNoticeOpenId, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 100, 38, 55, 14, "Open"}};
  plat::RegisterDialog(std::move(d));
}

// The notice's content: "From : <sender>" over the text, and a button that
// accepts it.
class CDlgNotify : public CTkPopupDlg, public CNoticeContent {
  DECLARE_DYNCREATE(CDlgNotify)
 public:
  void SetContent(const NoticeRecord& notice) override {
    // snprintf ends the text within these 700 bytes, so a long sender and message lose their tail
    // instead of overrunning the buffer.
    char text[700];
    std::snprintf(text, sizeof text, "From : %s\r\n%s", notice.Sender, notice.Message);
    ::SetDlgItemText(m_hWnd, kNoticeTextId, text);
  }
  BOOL IsClicked() const override { return clicked_; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kNoticeOpenId) {
      // The flag is set before the close is asked for, because CNotifyManager reads IsClicked()
      // when it hears of the closing. WM_CLOSE is posted, not sent, so this handler returns before
      // the popup is taken down.
      clicked_ = TRUE;
      if (CTkPopupWindow* popup = GetParentPopup()) popup->PostMessage(WM_CLOSE);
      return TRUE;
    }
    return CTkPopupDlg::OnCommand(wParam, lParam);
  }

 private:
  BOOL clicked_ = FALSE;
};
IMPLEMENT_DYNCREATE(CDlgNotify, CTkPopupDlg)

void Copy(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

}  // namespace

// ----- CNotifyManager

CNotifyManager::~CNotifyManager() {
  // The window goes while pending_ still exists, since messages sent during its destruction come
  // to this class's WindowProc.
  if (GetSafeHwnd()) DestroyWindow();
}

bool CNotifyManager::Create(HWND parent) { return CreateHiddenChild(*this, parent, 0); }

// Shows the notice and keeps the payload beside its popup until the popup closes; WindowProc then
// decides whether the memo is opened.
void CNotifyManager::ShowNotifyWithData(const char* senderId, const char* text, int kind, const void* payload,
                                        int length, int displayMs) {
  if (!m_hWnd || length < 0 || length > kLargestNoticePayload) return;
  if (kind != kMemoNoticeKind) return;  // the other kinds' roads are not built here
  NoticeRecord record;
  record.Kind = kind;
  Copy(record.Sender, sizeof record.Sender, senderId);
  Copy(record.Message, sizeof record.Message, text);
  auto* popup = new CNotifyPopup(&record);  // deletes itself when closed
  popup->SetAutoCloseTime(static_cast<UINT>(displayMs));
  // The popup deletes itself only once it has been closed, so a failed creation must free it here.
  // Nothing has been put in pending_ by then.
  if (!popup->Create(this, kNoticeDialog, CPoint(-1, -1), RUNTIME_CLASS(CDlgNotify))) {
    delete popup;
    return;
  }
  // The payload is copied, so the caller's buffer need not outlive this call. A null payload is
  // kept as an empty string whatever length says.
  pending_.push_back(Pending{popup, kind, std::string(static_cast<const char*>(payload), payload ? length : 0)});
}

LRESULT CNotifyManager::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TKM_ON_CLOSEPOPUPWINDOW) {
    auto* popup = reinterpret_cast<CNotifyPopup*>(lParam);
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (it->popup != popup) continue;
      // The entry is copied first because erase() ends the life of what the iterator points to,
      // and it has left the list before the host is called.
      const Pending closed = *it;
      pending_.erase(it);
      ReceivedMemo memo;
      MemoHost* host = TheMemoHost();
      // The popup is asked directly, so it must still be alive while this message is handled. The
      // payload is parsed only for an accepted notice with a host present.
      if (closed.kind == kMemoNoticeKind && popup->IsClicked() && host &&
          ReadMemoPayload(closed.payload.data(), static_cast<int>(closed.payload.size()), &memo))
        host->OpenReceivedMemo(memo.senderId.c_str(), memo.text.data(), static_cast<int>(memo.text.size()));
      break;
    }
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ----- CFileOfferWnd

CFileOfferWnd::~CFileOfferWnd() {
  // Destroying the window runs the WM_DESTROY branch while memos_ still exists. The check after it
  // clears the host when there was no window left to do so.
  if (GetSafeHwnd()) DestroyWindow();
  if (TheMemoHost() == this) SetMemoHost(nullptr);
}

bool CFileOfferWnd::Create(HWND parent) {
  if (!CreateHiddenChild(*this, parent, 0)) return false;
  // Registered only once the window exists, so a failed creation leaves the present host in place.
  SetMemoHost(this);
  return true;
}

void CFileOfferWnd::OpenMemo(const char* userId, HWND owner) { memos_.OpenForSend(userId, owner); }

void CFileOfferWnd::OpenReceivedMemo(const char* senderId, const void* text, int length) {
  memos_.OpenReceived(senderId, text, length);
}

void CFileOfferWnd::CloseMemosOf(HWND owner) { memos_.CloseByOwner(owner); }

LRESULT CFileOfferWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MEMO_CLOSED: memos_.Remove(reinterpret_cast<HWND>(lParam)); return 0;
    case WM_DESTROY:
      // The comparison keeps a host that was registered after this one from being cleared.
      if (TheMemoHost() == this) SetMemoHost(nullptr);
      memos_.DestroyAll();
      break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
