/*
 * Shows short notices stacked up the right side of the screen and acts on each one when it closes.
 * A show call fills a NotifyRecord, opens a popup for it and adds the popup to notices_. The
 * popup's TKM_ON_CLOSEPOPUPWINDOW message then takes it off that list, and its record and click
 * state decide which NotifyActions call follows. Create must come first, since Show does nothing
 * without the manager's window.
 */
#include "NotifyManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "FileOfferPacket.h"
#include "FileOfferWnd.h"
#include <memory>

#include "Log.h"
#include "plat/resource.h"
#include "plat/text.h"

namespace {

constexpr UINT kNoticeTextId = 1027;
constexpr UINT kNoticeOpenId = 1028;
constexpr int kStayingKind = 1;
constexpr int kFileOfferKind = 3;
constexpr int kFileListOfferKind = 4;
constexpr int kMemoKind = 6;
constexpr int kAnimation = 2, kAnimationSpeed = 50, kTransparency = 200;

PLAT_RESOURCES(NoticeDialog) {
  plat::DialogResource d;
  d.id = kNotifyDialogId;
  d.style = WS_CHILD | DS_SETFONT;
  d.cx = 160;
  d.cy = 56;
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  // Both items end at x 155 in a dialog 160 wide. The text ends at y 34, above the button's 38 to
  // 52 in a height of 56.
  d.items = {{"STATIC", kNoticeTextId, WS_CHILD | WS_VISIBLE, 0, 5, 4, 150, 30, ""},
             {"BUTTON", kNoticeOpenId, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 100, 38, 55, 14, "Open"}};
  plat::RegisterDialog(std::move(d));
}

// The notice's content until the room's notice dialog takes its place:
// "From : <sender>" over the message, and the button that clicks the notice.
class CDlgNotify : public CTkPopupDlg, public CNoticeContent {
  DECLARE_DYNCREATE(CDlgNotify)
 public:
  void SetContent(const NotifyRecord& record) override {
    kind_ = record.kind;
    char text[600];
    // snprintf cuts a text of more than 599 bytes and still ends it with a null.
    std::snprintf(text, sizeof text, "From : %s\r\n%s", record.sender, record.message);
    ::SetDlgItemText(m_hWnd, kNoticeTextId, text);
  }
  BOOL IsClicked() const override { return clicked_; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kNoticeOpenId) {
      clicked_ = TRUE;
      if (kind_ == kStayingKind) return TRUE;  // stays until its close box or its time
      // Posted, so the popup closes only after this handler has returned, with clicked_ already
      // set.
      if (CTkPopupWindow* popup = GetParentPopup()) popup->PostMessage(WM_CLOSE);
      return TRUE;
    }
    return CTkPopupDlg::OnCommand(wParam, lParam);
  }

 private:
  int kind_ = 0;
  BOOL clicked_ = FALSE;
};
IMPLEMENT_DYNCREATE(CDlgNotify, CTkPopupDlg)

// The first comma-separated field of a list-form offer: the file name.
std::string FirstField(const NotifyRecord& record) {
  const auto* text = reinterpret_cast<const char*>(record.data);
  // The data need not end in a null, so reading stops at dataLength. "a.txt,12" gives "a.txt";
  // without a comma the whole text is the name.
  const std::string whole(text, strnlen(text, record.dataLength));
  return whole.substr(0, whole.find(','));
}

}  // namespace

CNotifyManager::~CNotifyManager() {
  // Done in this destructor, while WindowProc still resolves to this class, so that WM_DESTROY
  // reaches CloseAll.
  if (GetSafeHwnd()) DestroyWindow();
}

// The window has no size and is not visible; it is there to own the notices and receive their
// messages.
bool CNotifyManager::Create(HWND parent) {
  if (!parent) return false;
  return CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(parent),
                  kNotifyManagerId) != FALSE;
}

// Looked up at each use, and null when neither a set object nor a file-offer window exists.
NotifyActions* CNotifyManager::Actions() const { return actions_ ? actions_ : CFileOfferWnd::Instance(); }

void CNotifyManager::ShowNotify(const char* senderId, const char* message, int kind, int value, int autoCloseMs) {
  auto record = std::make_unique<NotifyRecord>();
  plat::Utf8CopyTruncated(record->sender, sizeof record->sender, senderId ? senderId : "");
  plat::Utf8CopyTruncated(record->message, sizeof record->message, message ? message : "");
  record->kind = kind;
  record->value = value;
  Show(*record, autoCloseMs);
}

void CNotifyManager::ShowNotifyWithData(const char* senderId, const char* message, int kind, const void* data,
                                        int length, int autoCloseMs) {
  // A length equal to kNotifyDataBytes is refused too, which matches the cap of one byte less in
  // ActOnClosed. Null data is accepted only with length 0.
  if (length < 0 || static_cast<std::uint32_t>(length) >= kNotifyDataBytes || (length > 0 && !data)) return;
  auto record = std::make_unique<NotifyRecord>();
  plat::Utf8CopyTruncated(record->sender, sizeof record->sender, senderId ? senderId : "");
  plat::Utf8CopyTruncated(record->message, sizeof record->message, message ? message : "");
  record->kind = kind;
  record->dataLength = static_cast<std::uint32_t>(length);
  if (length > 0) std::memcpy(record->data, data, static_cast<size_t>(length));
  Show(*record, autoCloseMs);
}

void CNotifyManager::Show(NotifyRecord& record, int autoCloseMs) {
  if (!m_hWnd) return;
  auto* popup = new CNotifyPopup(&record);  // deletes itself when closed
  popup->SetAnimationType(kAnimation);
  popup->SetAnimationSpeed(kAnimationSpeed);
  popup->SetTransparency(kTransparency);
  // A negative time becomes 0 before the cast; -1 would otherwise turn into 4294967295.
  popup->SetAutoCloseTime(static_cast<UINT>(std::max(autoCloseMs, 0)));
  CPoint position(-1, -1);
  if (!notices_.empty()) {
    // Right-aligned, directly above the last notice.
    const CRect last = notices_.back()->GetFinalRect();
    // On a screen 1920 wide, a last notice 200 by 90 with its top at 900 puts the next one at
    // 1720, 810. A gap left lower down by a closed notice is not refilled.
    position = CPoint(::GetSystemMetrics(SM_CXSCREEN) - last.Width(), last.top - last.Height());
  }
  if (!popup->Create(this, kNotifyDialogId, position, RUNTIME_CLASS(CDlgNotify))) {
    // A popup that never opened will not close and delete itself, so it is freed here and never
    // listed.
    delete popup;
    return;
  }
  notices_.push_back(popup);
}

void CNotifyManager::CloseAll() {
  for (CNotifyPopup* popup : notices_)
    if (::IsWindow(popup->GetSafeHwnd())) popup->PostMessage(WM_CLOSE);
  // With the list empty, the close messages that follow find no entry in OnNoticeClosed, so
  // closing everything sends no refusals.
  notices_.clear();
}

LRESULT CNotifyManager::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TKM_ON_CLOSEPOPUPWINDOW) return OnNoticeClosed(reinterpret_cast<CNotifyPopup*>(lParam));
  if (message == WM_DESTROY) CloseAll();
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CNotifyManager::OnNoticeClosed(CNotifyPopup* popup) {
  if (!popup) return 1;
  const auto listed = std::find(notices_.begin(), notices_.end(), popup);
  if (listed == notices_.end()) return 0;  // a notice of another owner, or one already let go
  // Erased before acting, so a second close message for this popup stops at the check above and no
  // reply goes out twice.
  notices_.erase(listed);
  if (!::IsWindow(popup->GetSafeHwnd())) return 0;
  // The record is copied before the notice goes: acting may open windows.
  auto record = std::make_unique<NotifyRecord>(popup->GetRecord());
  const bool clicked = popup->IsClicked() != FALSE;
  popup->ShowWindow(SW_HIDE);
  ActOnClosed(*record, clicked);
  return 0;
}

void CNotifyManager::ActOnClosed(const NotifyRecord& record, bool clicked) {
  NotifyActions* actions = Actions();
  if (!actions) return;
  const int length = static_cast<int>(std::min(record.dataLength, kNotifyDataBytes - 1));
  // A file offer is the one kind that acts without a click: closing it or letting it time out
  // refuses the offer. An unreadable packet gets neither dialog nor reply.
  if (record.kind == kFileOfferKind) {
    const auto packet = ReadFileOfferPacket(record.data, static_cast<size_t>(length));
    if (!packet) return;
    if (clicked) actions->OpenReceiveDialog(packet->senderId.c_str(), record.data, length);
    else actions->SendReply(packet->offerId, kOfferRefused);
    return;
  }
  if (!clicked) return;
  if (record.kind == kFileListOfferKind) actions->AskToAccept(record.sender, FirstField(record).c_str());
  else if (record.kind == kMemoKind) actions->ShowReceivedMemo(record.sender, record.data, length);
}
