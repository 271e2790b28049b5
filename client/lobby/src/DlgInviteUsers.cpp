/*
 * Shows the users who wait in the lobby as a list with check boxes and collects the ids of the
 * checked ones in chosen_. FillList builds the rows once at start; from then on OnNotify follows
 * each change to keep the Invite button in step with the checks. In the single-choice edition it
 * also clears the other checks, and OnOK copies the result before the dialog closes.
 */
#include "DlgInviteUsers.h"

#include <strings.h>

#include "GlobalSettings.h"
#include "UserRecords.h"
#include "plat/listview.h"
#include "plat/resource.h"

namespace {

PLAT_RESOURCES(InviteDialog) {
  plat::DialogResource d;
  d.id = IDD_INVITE_USERS;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  d.caption = "Invite";
  d.cx = 290;
  d.cy = 220;
  d.items = {
      {"STATIC", IDC_INVITE_TEXT, WS_VISIBLE, 0, 7, 7, 276, 10, "Please select user(s) from list below and click invite."},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 7, 22, 100, 10, "User List"},
      {"SysListView32", IDC_INVITE_LIST, WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 7, 34,
       276, 156, ""},
      {"BUTTON", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 150, 198, 60, 15, "Invite"},
      {"BUTTON", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 220, 198, 60, 15, "Cancel"},
  };
  plat::RegisterDialog(std::move(d));
}

bool SingleChoice() { return TheSettings().OriginalSiteCode == kSingleInviteEdition; }

}  // namespace

CDlgInviteUsers::CDlgInviteUsers(CWnd* parent) : CDialog(IDD_INVITE_USERS, parent) {}

BOOL CDlgInviteUsers::OnInitDialog() {
  CDialog::OnInitDialog();
  list_.SubclassDlgItem(IDC_INVITE_LIST, this);
  list_.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  list_.InsertColumn(0, "User ID", LVCFMT_LEFT, 200);
  list_.InsertColumn(1, "Nickname", LVCFMT_LEFT, 200);
  FillList();
  UpdateOkButton();
  return TRUE;
}

void CDlgInviteUsers::FillList() {
  // Inserting rows makes the list send change notifications. The flag has OnNotify ignore them;
  // OnInitDialog sets the button once afterwards.
  filling_ = true;
  const std::string& me = TheSettings().id;
  const CUserList& directory = TheUserDirectory();
  for (int i = 0; i < directory.GetCount(); ++i) {
    const UserRecord* user = directory.GetAt(i);
    if (!user || strcasecmp(user->userId, me.c_str()) == 0) continue;
    if (user->roomNumber != 0) continue;  // only users waiting in the lobby
    // The single-choice edition lists only users whose text field equals the own user id, ignoring
    // case.
    if (SingleChoice() && strcasecmp(user->text, me.c_str()) != 0) continue;
    // Each as the first row: the list shows the directory in reverse order.
    list_.InsertItem(0, user->userId);
    list_.SetItemText(0, 1, user->alias);
  }
  filling_ = false;
}

void CDlgInviteUsers::UpdateOkButton() {
  bool anyChecked = false;
  for (int row = 0; row < list_.GetItemCount() && !anyChecked; ++row) anyChecked = list_.GetCheck(row) != FALSE;
  if (CWnd* invite = GetDlgItem(IDOK)) invite->EnableWindow(anyChecked);
}

void CDlgInviteUsers::KeepOneChecked(int row) {
  for (int other = 0; other < list_.GetItemCount(); ++other)
    if (other != row && list_.GetCheck(other)) list_.SetCheck(other, FALSE);
}

BOOL CDlgInviteUsers::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->idFrom == IDC_INVITE_LIST && !filling_) {
    if (header->code == LVN_ITEMCHANGED) {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
      // The list keeps the check mark as a state image number, 1 for clear and 2 for checked,
      // shifted into bits 12 to 15. Checked therefore reads as 0x2000 under the mask.
      const bool nowChecked = (change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
      // Clearing the other rows sends further notifications from inside this one. They carry image
      // 1, so they do not come back into KeepOneChecked.
      if (SingleChoice() && nowChecked) KeepOneChecked(change->iItem);
      UpdateOkButton();
    } else if (header->code == NM_CLICK) {
      UpdateOkButton();
    }
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

void CDlgInviteUsers::CollectChecked() {
  chosen_.clear();
  for (int row = 0; row < list_.GetItemCount(); ++row) {
    if (!list_.GetCheck(row)) continue;
    chosen_.emplace_back(list_.GetItemText(row, 0).GetString());
    if (SingleChoice()) break;
  }
}

void CDlgInviteUsers::OnOK() {
  // Must run before CDialog::OnOK ends the dialog, because the checks are read from the list
  // control itself.
  CollectChecked();
  if (chosen_.empty()) return;  // nothing checked: the dialog stays open
  CDialog::OnOK();
}
