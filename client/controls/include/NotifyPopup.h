// The desktop notice window ("New Message", "File Received", "Invitation"):
// a toolkit pop-up whose content is the notice dialog.
#pragma once

#include <cstdint>
#include <string>

#include "plat/toolkit.h"

// The record of one desktop notice: filled zeroed by the notification
// manager, carried whole by the pop-up and read back when it closes.
struct NotifyRecord {
  // What a click does: 1 stays open, 3 file offer, 4 file offer in list
  // form, 6 memo; others inform (2 new message, 5 invitation ...).
  int kind = 0;
  int value = 0;                   // the caller's
  char sender[50] = {};            // sender user id, at most 49 bytes
  char message[514] = {};          // at most 513 bytes
  std::uint32_t dataLength = 0;    // below 4,096
  unsigned char data[4096] = {};
};
inline constexpr std::uint32_t kNotifyDataBytes = sizeof(NotifyRecord::data);

// What the pop-up needs of its content dialog (the room's notice dialog
// implements it): the notice shown, and whether the user pressed its button.
class CNoticeContent {
 public:
  virtual ~CNoticeContent() = default;
  virtual void SetContent(const NotifyRecord& record) = 0;
  virtual BOOL IsClicked() const = 0;
};

class CNotifyPopup : public CTkPopupWindow {
 public:
  // Copies the record; none gives a zeroed record.
  explicit CNotifyPopup(const NotifyRecord* record = nullptr);

  // Creates the pop-up, fills its content through CNoticeContent::SetContent
  // and captions it by the notice kind.
  BOOL Create(CWnd* owner, UINT dialogId, CPoint position = CPoint(-1, -1),
              CRuntimeClass* content = nullptr) override;

  int GetKind() const { return record_.kind; }
  const NotifyRecord& GetRecord() const { return record_; }
  BOOL IsClicked() const;
  // The content dialog's window rectangle, 30 pixels taller at the bottom.
  void GetContentRect(CRect& rect) const;

  // The caption for a notice kind.
  static std::string CaptionFor(LONG kind);

  BOOL OnBeforeShow(CPoint& position) override;
  BOOL ProcessCommand(HWND control) override;

 private:
  NotifyRecord record_;
};
