// The lobby's commands behind its buttons and menus: deleting a room,
// managing groups (SiteCode 66's managers), moving a room in the order of
// editionCode 133, the device check, the options sheet, the password change,
// and the rules that enable them.
#include <string>
#include <vector>

#include "ChangePasswordDialog.h"
#include "CreateRoomDialog.h"
#include "FieldSplitter.h"
#include "DlgLobby.h"
#include "GlobalSettings.h"
#include "GroupDialogs.h"
#include "IconListBox.h"
#include "LobbyRules.h"
#include "Memo.h"
#include "LobbyServices.h"
#include "OnlineUsers.h"
#include "PaidRoomDialog.h"
#include "PLMTMAINConfig.h"
#include "RoomRecords.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "ServerPacket.h"
#include "ServerSql.h"
#include "SessionLibraries.h"
#include "SessionLists.h"
#include "SkinButton.h"
#include "plat/kernel.h"
#include "url_text.h"

using namespace lobby_rules;

namespace {

constexpr const char* kDeleteRoomQuestion = "Do you want to delete this room?";
constexpr const char* kDeleteGroupQuestion = "Do you want to delete this group?";
constexpr int kCreateButton = 1, kEditButton = 2, kDeleteButton = 3, kUpButton = 6, kDownButton = 7;
constexpr int kWaitingUsersButton = 8, kRoomUsersButton = 9;

// The box has no owner window, so MB_TOPMOST is what keeps it in front of the lobby. Any answer
// but Yes, including a box that could not be shown, counts as a refusal.
bool Ask(const char* question) {
  return ::MessageBox(nullptr, question, TheSettings().GetProgramTitle().c_str(),
                      MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES;
}

// Removes the item before Exit when it is a separator.
void RemoveSeparatorBeforeExit(HMENU popup) {
  const int count = ::GetMenuItemCount(popup);
  // Starts at 1 because the item examined is the one before Exit. A popup whose first item is Exit
  // is therefore left as it is.
  for (int i = 1; i < count; ++i) {
    if (::GetMenuItemID(popup, i) != ID_LOBBY_EXIT) continue;
    MENUITEMINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    if (::GetMenuItemInfo(popup, i - 1, TRUE, &info) && (info.fType & MFT_SEPARATOR))
      ::DeleteMenu(popup, i - 1, MF_BYPOSITION);
    return;
  }
}

// GetMenuState returns -1 when the popup has no such item. OnInitMenuPopup uses this to tell which
// popup is opening, since it gets just a handle.
bool Holds(HMENU popup, UINT id) { return ::GetMenuState(popup, id, MF_BYCOMMAND) != static_cast<UINT>(-1); }

void Enable(HMENU popup, UINT id, bool on) { ::EnableMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }

}  // namespace

// Gathers in one snapshot what the button and menu rules need. The room view and the group list
// may not exist yet; their fields then keep the defaults, which the rules take as nothing
// selected.
Selection CDlgLobby::CurrentSelection() const {
  Selection s;
  int group = 0, room = 0;
  // A selected tile is not enough: found also needs the room list to still hold the record,
  // because the rules read the owner and the user count from it.
  if (roomView_ && roomView_->GetSelectedRoom(group, room)) s.found = TheRoomList().GetRoom(group, room, s.room);
  if (roomView_) {
    s.index = roomView_->GetSelectedIndex();
    s.tileCount = roomView_->GetTileCount();
  }
  const int index = groupList_ ? groupList_->GetCurSel() : -1;
  if (index >= 0) {
    // The list item may carry an extra value. With extra groups present, 1005 becomes group 5, so
    // the privacy flag and the room count are those of the real group.
    const int value = EffectiveGroup(groupList_->GetItemValue(index));
    s.groupSelected = true;
    s.privateGroup = TheRoomList().IsGroupPrivate(value);
    s.roomsInGroup = TheRoomList().GetRoomCount(value);
  }
  return s;
}

// Recomputes every state from the current selection instead of adjusting single buttons. Commands
// that change rooms or the selection call it last, once the lists and tiles are up to date.
void CDlgLobby::UpdateButtons() {
  const Selection selection = CurrentSelection();
  const ButtonStates b = Site() == 66 ? PaidRoomButtons(selection) : RoomButtons(selection, lobbyUserFilter_);
  auto enable = [&](int index, bool on) {
    // Not every edition creates all the buttons, so a missing entry or one without a window is
    // skipped.
    if (buttons_[index] && buttons_[index]->GetSafeHwnd()) buttons_[index]->EnableWindow(on);
  };
  enable(kCreateButton, b.create);
  enable(kEditButton, b.edit);
  enable(kDeleteButton, b.remove);
  if (Edition() == 133) {
    enable(kUpButton, b.up);
    enable(kDownButton, b.down);
  }
  if (Edition() == 153) {
    enable(kWaitingUsersButton, b.waitingUsers);
    enable(kRoomUsersButton, b.roomUsers);
  }
  if (Site() == 66) {
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LOBBY_EDIT_GROUP), b.editGroup);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LOBBY_DELETE_GROUP), b.deleteGroup);
  }
  // This state depends on the user list, not on the selected room or group, so it is worked out
  // here and not by the rules.
  if (HWND send = ::GetDlgItem(m_hWnd, IDC_LOBBY_SEND_MESSAGE))
    ::EnableWindow(send, userList_.GetSafeHwnd() && userList_.GetSelectedCount() > 0);
  // In the edition whose status line describes the selected room, a new selection also makes the
  // painted text out of date.
  if (StatusLineShowsRoom()) InvalidateStatusLine();
}

// Adapts a popup just before it opens, recognising it by the commands it holds. Deleted items stay
// gone, so on a later opening the deletes find nothing and RemoveSeparatorBeforeExit meets a
// command, not a separator, in front of Exit. Enabling is different: it is set anew at each
// opening from the current selection.
void CDlgLobby::OnInitMenuPopup(HMENU popup) {
  const MenuRules m = MenuStates(CurrentSelection(), menuId_ == 346);
  ::DeleteMenu(popup, ID_LOBBY_PRINT_RESOLUTION, MF_BYCOMMAND);
  if (Holds(popup, ID_LOBBY_EXIT)) {  // File
    if (m.removeOnlineUsers) ::DeleteMenu(popup, ID_LOBBY_ONLINE_USERS, MF_BYCOMMAND);
    if (m.removeExitSeparator) RemoveSeparatorBeforeExit(popup);
    if (m.removeFileChangePassword) ::DeleteMenu(popup, ID_LOBBY_CHANGE_PASSWORD, MF_BYCOMMAND);
  }
  // Two ids are tested because menu 342 has a tools popup with the device check but no
  // configuration item. The change-password command sits in both the File and the Tools popup, so
  // each has its own removal flag.
  if (Holds(popup, ID_LOBBY_CHECK_DEVICES) || Holds(popup, ID_LOBBY_CONFIGURATION)) {  // Tools
    if (m.removeToolsChangePassword) ::DeleteMenu(popup, ID_LOBBY_CHANGE_PASSWORD, MF_BYCOMMAND);
  }
  if (Holds(popup, ID_LOBBY_CREATE_ROOM)) {  // Room
    Enable(popup, ID_LOBBY_CREATE_ROOM, m.createEnabled);
    Enable(popup, ID_LOBBY_EDIT_ROOM, m.editEnabled);
    Enable(popup, ID_LOBBY_DELETE_ROOM, m.deleteEnabled);
  }
  if (Holds(popup, ID_LOBBY_CREATE_GROUP)) {  // Group (manager menu)
    Enable(popup, ID_LOBBY_CREATE_GROUP, true);
    Enable(popup, ID_LOBBY_EDIT_GROUP, m.editGroupEnabled);
    Enable(popup, ID_LOBBY_DELETE_GROUP, m.deleteGroupEnabled);
  }
}

// The records are reloaded in any case, but the tiles are rebuilt just when they may show this
// group. With extra groups present the view is always rebuilt. The raw value is handed back so
// that a group opened through its extra value, such as 1005, stays shown that way.
void CDlgLobby::ReloadShownGroup(int group) {
  TheRoomList().ReloadGroup(group);
  if (roomView_ && (HasExtraGroups() || roomView_->GetGroup() == group)) roomView_->ShowSubRooms(roomView_->GetRawGroup());
}

// Needs an existing group list. When no item carries the value the old selection stays. Callers
// follow it with ShowSubRooms, so that the tiles match the selected group.
void CDlgLobby::SelectGroupValue(int value) {
  for (int i = 0; i < groupList_->GetCount(); ++i) {
    if (groupList_->GetItemValue(i) != value) continue;
    groupList_->SetCurSel(i);
    return;
  }
}

// SiteCode 66: a new paid room is entered at once, except by a manager or when it is fake.
void CDlgLobby::CreatePaidRoom() {
  // Room number 0 asks the dialog for a new room; OnEditRoom passes the existing number instead.
  // The group is read back from the dialog afterwards and not taken from the view.
  CDlgCreatePaidRoom dialog(roomView_->GetGroup(), 0, this);
  if (dialog.DoModal() != IDOK) return;
  const int group = dialog.GetGroup();
  const int room = dialog.GetRoom();
  // The reload has to come first: the view is then filled from records that include the new room,
  // and SelectRoom can find its tile.
  TheRoomList().ReloadGroup(group);
  SelectGroupValue(group);
  roomView_->ShowSubRooms(group);
  roomView_->SelectRoom(room);
  // Loaded again before the Contains test below, so that a room just created as a fake one is
  // recognised and not entered.
  TheFakeRoomList().Load();
  UpdateButtons();
  if (TheFakeRoomList().Contains(room) || Role() == kSupportor) return;
  RoomRecord record{};
  if (!TheRoomList().GetRoom(group, room, record)) {
    ::MessageBox(nullptr, "Fail to enter room.Try again...", TheSettings().GetProgramTitle().c_str(),
                 MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
    return;
  }
  // The room's name and size are put into the settings before EnterRoom is called. If entering
  // fails, GroupNo returns to its saved value, which matters because GroupShown compares groups
  // with it.
  GlobalSettings& s = TheSettings();
  s.RoomName = record.roomName;
  s.MaxUsers = record.maxUsers;
  if (!TheLobbyServices().EnterRoom(group, room)) s.GroupNo = s.SavedGroupNo;
}

void CDlgLobby::OnCreateRoom() {
  if (!roomView_) return;
  if (Site() == 66) return CreatePaidRoom();
  if (Site() == 45) {
    CDlgCreateSupportRoom dialog(0, 0, this);
    if (dialog.DoModal() != IDOK) return;
    ReloadShownGroup(dialog.GetGroup());
    roomView_->SelectRoom(dialog.GetRoom());
    UpdateButtons();
    return;
  }
  // With extra groups the dialog receives the raw value, since 1005 and 5 lead to the same real
  // group but stand for different list entries.
  const int groupArg = HasExtraGroups() ? roomView_->GetRawGroup() : roomView_->GetGroup();
  CDlgCreateRoom dialog(groupArg, 0, this);
  if (dialog.DoModal() != IDOK) return;
  // Two values come back: the real group, used for the reload and the log, and the group value,
  // used to find the list item and fill the view.
  TheRoomList().ReloadGroup(dialog.GetGroup());
  SelectGroupValue(dialog.GetGroupValue());
  roomView_->ShowSubRooms(dialog.GetGroupValue());
  roomView_->SelectRoom(dialog.GetRoom());
  CServerSql().LogRoomCreated(dialog.GetGroup(), dialog.GetRoom(), TheSettings().id.c_str(),
                              TheSettings().alias.c_str());
  UpdateButtons();
  OpenInvitationPage();
}

void CDlgLobby::OnEditRoom() {
  if (!roomView_) return;
  int group = 0, room = 0;
  // The selection is checked here too, because edition 125 keeps the edit button enabled with
  // nothing selected. Cancelling any of the dialogs below leaves the lists and the log untouched.
  if (!roomView_->GetSelectedRoom(group, room)) return;
  if (Site() == 66) {
    CDlgCreatePaidRoom dialog(group, room, this);
    if (dialog.DoModal() != IDOK) return;
    ReloadShownGroup(group);
    roomView_->SelectRoom(room);
    TheFakeRoomList().Load();
    UpdateButtons();
    return;
  }
  if (Site() == 45) {
    CDlgCreateSupportRoom dialog(group, room, this);
    if (dialog.DoModal() != IDOK) return;
    ReloadShownGroup(group);
    roomView_->SelectRoom(room);
    UpdateButtons();
    return;
  }
  CDlgCreateRoom dialog(HasExtraGroups() ? roomView_->GetRawGroup() : group, room, this);
  if (dialog.DoModal() != IDOK) return;
  ReloadShownGroup(group);
  roomView_->SelectRoom(room);
  CServerSql().LogRoomRenamed(group, room);
  UpdateButtons();
}

void CDlgLobby::OpenInvitationPage() {
  if (!TheServerOptions().InviteMailPage()) return;
  const GlobalSettings& s = TheSettings();
  std::vector<char> reply(kServerPacketMaxBody);
  int length = 0;
  std::string sender;
  // The sender is the fifth field of the reply, so at least five are required. If the request
  // fails or the reply is shorter, the page still opens, with nothing after "from=".
  if (TheServerLink().SendUserMailRequest(s.id.c_str(), reply.data(), length)) {
    CFieldSplitter items;
    items.Split(reply.data(), length);
    if (items.GetFieldCount() > 4) sender = items.GetField(4);
  }
  plat::ShellOpen("http://" + s.ServerAddress + "/mailsend/InviteConference.html?from=" + PercentEncode(sender));
}

void CDlgLobby::OnOnlineUsers() { ShowOnlineUsersWindow(); }

// Opens a memo to the first selected row, using the text of its column 1. Further selected rows
// are ignored, and without a memo host nothing happens.
void CDlgLobby::OnSendMessage() {
  const int row = userList_.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) return;
  if (MemoHost* host = TheMemoHost()) host->OpenMemo(userList_.GetItemText(row, 1).GetString(), m_hWnd);
}

void CDlgLobby::OnDeleteRoom() {
  const Selection selection = CurrentSelection();
  if (!selection.found) return;
  int group = 0, room = 0;
  // The numbers are taken before the question is asked, so a selection that changes while the box
  // is open does not redirect the delete to another room.
  roomView_->GetSelectedRoom(group, room);
  if (!Ask(kDeleteRoomQuestion)) return;
  if (!TheServerLink().SendRoomDeleteRequest(group, room)) return;
  // The log marks the room deleted only once the server deleted it.
  CServerSql().LogRoomDeleted(group, room);
  ReloadShownGroup(group);
  if (Site() == 66) TheServerLink().SendCommand503Request(room);
  // TileDateText looks rows up by room number, so a row left behind would give its date to a later
  // room with the same number.
  if (Edition() == 135) TheSubRoomDataList().Remove(room);
  UpdateButtons();
}

void CDlgLobby::OnCreateGroup() {
  CDlgRoomGroup dialog(0, this);
  if (dialog.DoModal() == IDOK) ReloadRoomListKeepSelection();
}

void CDlgLobby::OnEditGroup() {
  const int index = groupList_->GetCurSel();
  if (index < 0) return;
  CDlgRoomGroup dialog(EffectiveGroup(groupList_->GetItemValue(index)), this);
  if (dialog.DoModal() == IDOK) ReloadRoomListKeepSelection();
}

// The emptiness rule of the delete button is tested again on a fresh snapshot, so a group that has
// gained rooms since the buttons were updated is not deleted. The lists are reloaded after the
// server has accepted the request.
void CDlgLobby::OnDeleteGroup() {
  const Selection selection = CurrentSelection();
  if (!selection.groupSelected || selection.roomsInGroup > 0) return;
  const int group = EffectiveGroup(groupList_->GetItemValue(groupList_->GetCurSel()));
  if (!Ask(kDeleteGroupQuestion)) return;
  if (!TheServerLink().SendGroupDeleteRequest(group)) return;
  ReloadRoomListKeepSelection();
  TheFakeRoomList().Load();
}

// Just the sign of step counts: a negative value moves the tile up, anything else moves it down,
// one place in both cases. A move the view refuses ends here, with nothing sent.
void CDlgLobby::MoveRoom(int step) {
  if (!roomView_) return;
  int group = 0, room = 0;
  if (!roomView_->GetSelectedRoom(group, room)) return;
  if (!(step < 0 ? roomView_->MoveSelectedUp() : roomView_->MoveSelectedDown())) return;
  // Read after the move and before the tiles are removed, because the new order exists in the
  // tiles alone at this moment.
  const std::string order = roomView_->FormatTileOrder();
  // An order that does not fit one request is not sent.
  if (order.size() <= static_cast<size_t>(kServerPacketMaxBody)) TheServerLink().SendCommand797Request(group, order.c_str());
  roomView_->RemoveAllTiles();
  roomView_->ShowSubRooms(roomView_->GetRawGroup());
  roomView_->SelectRoom(room);
}

// The settings fields are passed by address, so the device check can put the chosen devices,
// camera size and volumes straight into the global settings without any copying afterwards.
void CDlgLobby::CheckDevices() {
  GlobalSettings& s = TheSettings();
  CALL_SESSION_EXPORT(PLMTDCkr_ChcekDevice, 0, m_hWnd, &s.camindex, &s.camwidth, &s.camheight, &s.AudioDeviceIDIn,
                      &s.AudioDeviceIDOut, &s.micvol, &s.spkvol, &s.AutoAVCheck, 0, 1, s.avcheckmethod == 11 ? 1 : 0);
}

void CDlgLobby::OnConfiguration() {
  CPLMTMAINConfig sheet(this);
  // Every result but Cancel sends the alias, whether or not it was changed in the sheet.
  if (sheet.DoModal() != IDCANCEL) TheServerLink().SendAliasChangeRequest(TheSettings().alias.c_str());
}

// Exactly one of three routes is taken: the web page for sites with user id prefixes, the dialog
// that also records the password's age for edition 124, or the plain dialog. The prefix flag is
// tested first and so wins over the edition.
void CDlgLobby::OnChangePassword() {
  const GlobalSettings& s = TheSettings();
  if (s.Site.UseUserIdPrefix) {
    plat::ShellOpen("http://" + s.ServerAddress + "/admintool/html/aspregister.htm?mode=edit&Lng=eng&id=" +
                    PercentEncode(s.id));
    return;
  }
  if (Edition() == 124) {
    CSqlRows rows;
    rows.LoadPasswordInfo(s.id.c_str());
    ChangePasswordAndRecordAge(s.id.c_str(), rows.HasColumns());
    return;
  }
  RunChangePasswordDialog(m_hWnd);
}
