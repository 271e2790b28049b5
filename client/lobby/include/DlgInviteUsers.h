// The invite dialog (19268, "Invite"): the users waiting in the lobby, newest
// of the directory first, with check boxes; "Invite" gives the checked ids.
// Run modally by the room window's "Invite..." command, which then sends the
// invitation (user message 1) to the chosen users.
#pragma once

#include <string>
#include <vector>

#include "plat/afx.h"
#include "plat/afxcview.h"

inline constexpr UINT IDD_INVITE_USERS = 19268;
inline constexpr UINT IDC_INVITE_LIST = 1149;
inline constexpr UINT IDC_INVITE_TEXT = 1027;
// The edition whose list takes one user only, among those it names.
inline constexpr int kSingleInviteEdition = 142;

class CDlgInviteUsers : public CDialog {
 public:
  explicit CDlgInviteUsers(CWnd* parent = nullptr);

  // The chosen ids once the dialog ended with IDOK.
  const std::vector<std::string>& GetChosen() const { return chosen_; }
  CListCtrl& List() { return list_; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnOK() override;

 private:
  void FillList();
  void UpdateOkButton();
  void KeepOneChecked(int row);
  void CollectChecked();

  CListCtrl list_;
  std::vector<std::string> chosen_;
  bool filling_ = false;
};
