/*
 * Lists the users of the directory with alias and current room, and asks the memo host to open a
 * memo to the selected one. The user id sits in a zero-width third column and ties a row to its
 * user, so updates, removals and sending keep working after a sort has moved the rows. One window
 * is created on the first show and reused until it is destroyed explicitly.
 */
#include "OnlineUsers.h"

#include "ListSorter.h"
#include "Memo.h"
#include "RoomRecords.h"
#include "UserIdentity.h"
#include "UserRecords.h"
#include "plat/listview.h"
#include "plat/resource.h"

namespace {

constexpr const char* kWaiting = "Waiting";

PLAT_RESOURCES(OnlineUsersResources) {
  plat::DialogResource d;
  d.id = IDD_ONLINE_USERS;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
  d.cx = 330;
  d.cy = 220;
  d.caption = "Online Users";
  d.items = {
      {WC_LISTVIEW, IDC_ONLINE_LIST, WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL,
       0, 7, 7, 316, 180, ""},
      {"BUTTON", IDC_ONLINE_SEND, WS_VISIBLE | WS_TABSTOP, 0, 7, 196, 80, 16, "Send message..."},
      {"BUTTON", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 263, 196, 60, 16, "Close"},
  };
  plat::RegisterDialog(std::move(d));
}

CDlgOnlineUsers* g_onlineUsers = nullptr;

}  // namespace

CDlgOnlineUsers::CDlgOnlineUsers() : CDialog(IDD_ONLINE_USERS, nullptr) {}

BOOL CDlgOnlineUsers::OnInitDialog() {
  CDialog::OnInitDialog();
  list_.SubclassDlgItem(IDC_ONLINE_LIST, this);
  list_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  list_.InsertColumn(0, "Alias", LVCFMT_LEFT, 100);
  list_.InsertColumn(1, "Currently In", LVCFMT_LEFT, 400);
  list_.InsertColumn(2, "User ID", LVCFMT_LEFT, 0);
  FillList();
  UpdateSendButton();
  return TRUE;
}

void CDlgOnlineUsers::FillList() {
  const CUserList& users = TheUserDirectory();
  // Going through UpdateUser means an id that occurs twice refreshes its row instead of adding a
  // second one.
  for (int i = 0; i < users.GetCount(); ++i) UpdateUser(users.GetAt(i)->userId);
}

// Scans the hidden id column and returns -1 when no row matches. A row number is good only until
// the next sort, insertion or deletion.
int CDlgOnlineUsers::FindRow(const char* userId) const {
  for (int i = 0; i < list_.GetItemCount(); ++i)
    if (SameUserId(list_.GetItemText(i, 2).GetString(), userId)) return i;
  return -1;
}

// Adds the user or refreshes the existing row. Nothing happens for an id the directory doesn't
// know or before the list control exists.
void CDlgOnlineUsers::UpdateUser(const char* userId) {
  const UserRecord* user = TheUserDirectory().Find(userId);
  if (!user || !list_.GetSafeHwnd()) return;
  // Room number 0 means the user is in no room.
  const std::string place = user->roomNumber == 0 ? kWaiting : TheRoomList().GetRoomName(user->roomNumber);
  int row = FindRow(userId);
  if (row < 0) {
    row = list_.InsertItem(list_.GetItemCount(), user->alias);
    // Without the id in column 2, FindRow would miss this row and the next update would add
    // another.
    list_.SetItemText(row, 2, user->userId);
  } else {
    list_.SetItemText(row, 0, user->alias);
  }
  list_.SetItemText(row, 1, place.c_str());
}

void CDlgOnlineUsers::RemoveUser(const char* userId) {
  const int row = FindRow(userId);
  if (row >= 0) list_.DeleteItem(row);
  // Deleting the selected row leaves nothing selected, so the button has to be checked again.
  UpdateSendButton();
}

void CDlgOnlineUsers::UpdateSendButton() {
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ONLINE_SEND), list_.GetSafeHwnd() && list_.GetSelectedCount() > 0);
}

LRESULT CDlgOnlineUsers::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_ONLINE_LIST && header->code == LVN_ITEMCHANGED) {
      UpdateSendButton();
      return 0;
    }
    if (header && header->idFrom == IDC_ONLINE_LIST && header->code == LVN_COLUMNCLICK) {
      const auto* column = reinterpret_cast<const NMLISTVIEW*>(lParam);
      CListSorter sorter(&list_, column->iSubItem, false);
      sorter.Sort(true);
      return 0;
    }
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_ONLINE_SEND) {
    const int row = list_.GetNextItem(-1, LVNI_SELECTED);
    MemoHost* host = TheMemoHost();
    // The id is passed and not the alias. With no selected row or no host the command does
    // nothing.
    if (row >= 0 && host) host->OpenMemo(list_.GetItemText(row, 2).GetString(), m_hWnd);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

CDlgOnlineUsers* ShowOnlineUsersWindow() {
  if (!g_onlineUsers) {
    auto* window = new CDlgOnlineUsers();
    if (!window->Create(IDD_ONLINE_USERS, nullptr)) {
      delete window;
      return nullptr;
    }
    // Stored only after Create succeeds, so a failed attempt leaves the pointer null and the next
    // call tries again.
    g_onlineUsers = window;
  }
  g_onlineUsers->ShowWindow(SW_SHOW);
  g_onlineUsers->SetForegroundWindow();
  return g_onlineUsers;
}

CDlgOnlineUsers* GetOnlineUsersWindow() { return g_onlineUsers; }

void DestroyOnlineUsersWindow() {
  if (!g_onlineUsers) return;
  g_onlineUsers->DestroyWindow();
  delete g_onlineUsers;
  // Cleared so that a second call returns early and a later show builds a new window.
  g_onlineUsers = nullptr;
}
