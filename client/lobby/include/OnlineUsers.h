// The online users window (dialog 19266): everybody the user directory
// knows, with the alias, where the user is ("Waiting" outside any room, else
// the room's name) and the id in a hidden column. One modeless instance,
// made on first use without a parent; "Close" hides it and it keeps being
// updated while hidden. Headers sort their column without regard to case.
#pragma once

#include "plat/afx.h"
#include "plat/afxcview.h"

inline constexpr UINT IDD_ONLINE_USERS = 19266;
inline constexpr UINT IDC_ONLINE_LIST = 1149;
inline constexpr UINT IDC_ONLINE_SEND = 1187;

class CDlgOnlineUsers : public CDialog {
 public:
  CDlgOnlineUsers();
  BOOL OnInitDialog() override;
  void FillList();
  // Adds or rewrites the user's row; nothing for a user outside the directory.
  void UpdateUser(const char* userId);
  void RemoveUser(const char* userId);
  void OnOK() override {}
  void OnCancel() override { ShowWindow(SW_HIDE); }
  CListCtrl& List() { return list_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int FindRow(const char* userId) const;
  void UpdateSendButton();

  CListCtrl list_;
};

// Creates the window on first use, then shows it in front; null when it cannot be made.
CDlgOnlineUsers* ShowOnlineUsersWindow();
CDlgOnlineUsers* GetOnlineUsersWindow();
void DestroyOnlineUsersWindow();
