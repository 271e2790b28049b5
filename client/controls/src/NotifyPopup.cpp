/*
 * Shows a notification record in a popup window, with a caption chosen from its kind. The
 * constructor copies the record, and Create passes it to the content dialog.
 */
#include "NotifyPopup.h"

#include "GlobalSettings.h"

CNotifyPopup::CNotifyPopup(const NotifyRecord* record) {
  // A null record leaves record_ at its defaults.
  if (record) record_ = *record;
}

std::string CNotifyPopup::CaptionFor(LONG kind) {
  switch (kind) {
    case 2: return "New Message";
    case 3:
    case 4: return "File Received";
    case 5: return "Invitation";
    default: return TheSettings().GetProgramTitle();
  }
}

BOOL CNotifyPopup::Create(CWnd* owner, UINT dialogId, CPoint position, CRuntimeClass* content) {
  // The base call comes first because the content dialog is fetched from it below. Content of
  // another type gets no record, but the caption is still set.
  if (!CTkPopupWindow::Create(owner, dialogId, position, content)) return FALSE;
  if (auto* notice = dynamic_cast<CNoticeContent*>(GetContentDialog())) notice->SetContent(record_);
  SetWindowText(CaptionFor(record_.kind).c_str());
  return TRUE;
}

BOOL CNotifyPopup::IsClicked() const {
  const auto* notice = dynamic_cast<const CNoticeContent*>(GetContentDialog());
  return notice && notice->IsClicked();
}

void CNotifyPopup::GetContentRect(CRect& rect) const {
  rect.SetRectEmpty();
  if (CTkPopupDlg* content = GetContentDialog(); content && content->GetSafeHwnd()) content->GetWindowRect(&rect);
  // Without a content window the result is 0 wide and 30 high, not empty.
  rect.bottom += 30;
}

// Both hooks are answered and nothing else is done.
BOOL CNotifyPopup::OnBeforeShow(CPoint&) { return TRUE; }
BOOL CNotifyPopup::ProcessCommand(HWND) { return TRUE; }
