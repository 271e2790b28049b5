// The desktop notice window ("New Message", "File Received", "Invitation"):
// a toolkit pop-up whose content is the notice dialog.
#pragma once

#include <string>

#include "plat/toolkit.h"

// The notice the notification manager fills and hands to a pop-up. The
// pop-up reads only the kind; the rest is copied whole.
struct NoticeRecord {
  LONG Value = 0;
  // 2 new message, 3 and 4 file received, 5 invitation.
  LONG Kind = 0;
  char Sender[64] = {};
  char Message[512] = {};
};

// What the pop-up needs of its content dialog (the room's notice dialog
// implements it): the notice shown, and whether the user pressed its button.
class CNoticeContent {
 public:
  virtual ~CNoticeContent() = default;
  virtual void SetContent(const NoticeRecord& notice) = 0;
  virtual BOOL IsClicked() const = 0;
};

class CNotifyPopup : public CTkPopupWindow {
 public:
  // Copies the notice; none gives a zeroed record.
  explicit CNotifyPopup(const NoticeRecord* notice = nullptr);

  // Creates the pop-up, fills its content through CNoticeContent::SetContent
  // and captions it by the notice kind.
  BOOL Create(CWnd* owner, UINT dialogId, CPoint position = CPoint(-1, -1),
              CRuntimeClass* content = nullptr) override;

  LONG GetKind() const { return notice_.Kind; }
  void CopyNotice(NoticeRecord& out) const { out = notice_; }
  BOOL IsClicked() const;
  // The content dialog's window rectangle, 30 pixels taller at the bottom.
  void GetContentRect(CRect& rect) const;

  // The caption for a notice kind.
  static std::string CaptionFor(LONG kind);

  BOOL OnBeforeShow(CPoint& position) override;
  BOOL ProcessCommand(HWND control) override;

 private:
  NoticeRecord notice_;
};
