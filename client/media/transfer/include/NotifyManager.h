// CNotifyManager: the hidden child (4352) of the startup window that shows
// the desktop notices (a memo arrived, a file is offered, a right was
// granted ...), stacks them upwards from the bottom-right corner of the
// screen, and when one closes decides what the user's click meant.
//
// Rules:
// - Window thread only; the list of notices has no lock.
// - Kind 3 (a file offer) left alone until it closes refuses the offer with
//   108; clicked it opens the receive dialog. Kind 4 asks its question, kind
//   6 opens the memo, kind 1 stays open after its click.
#pragma once

#include <cstdint>
#include <vector>

#include "NotifyPopup.h"
#include "plat/afx.h"

inline constexpr UINT kNotifyManagerId = 4352;
inline constexpr UINT kNotifyDialogId = 19104;

// What a clicked or an unclicked notice asks of the file-offer window.
class NotifyActions {
 public:
  virtual ~NotifyActions() = default;
  virtual void OpenReceiveDialog(const char* senderId, const void* packet, int length) = 0;
  virtual void SendReply(std::uint32_t offerId, int code) = 0;
  virtual void AskToAccept(const char* senderId, const char* fileName) = 0;
  virtual void ShowReceivedMemo(const char* senderId, const void* data, int length) = 0;
};

class CNotifyManager : public CWnd {
 public:
  ~CNotifyManager() override;
  bool Create(HWND parent);
  // Who acts on closed notices; the file-offer window by default.
  void SetActions(NotifyActions* actions) { actions_ = actions; }

  void ShowNotify(const char* senderId, const char* message, int kind, int value, int autoCloseMs);
  // Data of 4,096 bytes or more shows nothing.
  void ShowNotifyWithData(const char* senderId, const char* message, int kind, const void* data, int length,
                          int autoCloseMs);
  // Closes every notice (WM_CLOSE posted) and empties the list.
  void CloseAll();

  const std::vector<CNotifyPopup*>& Notices() const { return notices_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Show(NotifyRecord& record, int autoCloseMs);
  LRESULT OnNoticeClosed(CNotifyPopup* popup);
  void ActOnClosed(const NotifyRecord& record, bool clicked);
  NotifyActions* Actions() const;

  std::vector<CNotifyPopup*> notices_;
  NotifyActions* actions_ = nullptr;
};
