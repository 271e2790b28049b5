/*
 * Runs the lobby window: a list of groups, the room tiles of the selected group, a user list, a
 * menu and skin buttons. Session events enter through g_hooks, user actions through WindowProc,
 * and both end in methods that reload the global room list or adjust rows and tiles. The group
 * row's stored value selects what roomView_ shows, and the room selected there feeds the status
 * line and one of the two user filters. A single window exists at a time: ShowLobbyWindow creates
 * it and installs the hooks, DestroyLobbyWindow removes the hooks before the window.
 */
#include "DlgLobby.h"

#include <cstdio>
#include <vector>

#include "BrowserHostWnd.h"
#include "CDFVDocTemplate.h"
#include "CDFVDocument.h"
#include "CDFVFrameWnd.h"
#include "CallInDialogs.h"
#include "GlobalSettings.h"
#include "IconListBox.h"
#include "InterfaceManager.h"
#include "LobbyHooks.h"
#include "Log.h"
#include "OnlineUsers.h"
#include "LobbyRules.h"
#include "LobbyServices.h"
#include "RoomRecords.h"
#include "ServerSql.h"
#include "SessionLists.h"
#include "SkinButton.h"
#include "SkinLayout.h"
#include "StartupWindow.h"
#include "UserIdentity.h"
#include "UserMessageChannel.h"
#include "UserRecords.h"
#include "plat/listview.h"
#include "plat/afxdocview.h"
#include "plat/gdi.h"
#include "plat/resource.h"
#include "plat/testdriver.h"

using namespace lobby_rules;

namespace {

constexpr UINT kWindowIconId = 128;
// The edge a WM_SIZING drag moves (wParam).
constexpr WPARAM kSizingLeft = 1, kSizingTop = 3, kSizingTopLeft = 4, kSizingTopRight = 5, kSizingBottomLeft = 7;
constexpr UINT kGroupIconId = 194;
constexpr UINT kViewTemplateId = 130;
constexpr const char* kInvitationText =
    "User (%s) has invited you to join in the (%s) conference room. \nDo you want to join now?";

// The one lobby window, or null while there is none. ShowLobbyWindow sets it before the window is
// created, so it can point to an object whose window is still being built.
CDlgLobby* g_lobby = nullptr;

// An icon of the lobby's resources at a size (0: the largest); null when absent.
HICON LoadIconResource(UINT id, int size) {
  // The caller owns the icon returned and has to release it with DestroyIcon.
  std::vector<BYTE> bytes;
  if (!plat::LoadBinaryResource(plat::ResourceKind::Icon, id, bytes)) return nullptr;
  return plat::CreateIconFromImageData(bytes.data(), bytes.size(), size, size);
}

// The session reaches the lobby window through these while it exists.
class WindowHooks : public LobbyHooks {
 public:
  // These methods use g_lobby without a null check, which holds only because the hooks are
  // installed after creation has succeeded and removed before the window is destroyed.
  void InvalidateStatusLine() override { g_lobby->InvalidateStatusLine(); }
  void AddUser(const char* userId) override { g_lobby->AddUser(userId); }
  void RemoveUser(const char* userId) override { g_lobby->RemoveUser(userId); }
  void UpdateUserAlias(const char* userId) override { g_lobby->UpdateUserAlias(userId); }
  void RefreshUser(const char* userId) override { g_lobby->RefreshUser(userId); }
  void RoomUpdated(int room) override { g_lobby->OnRoomUpdated(room); }
  void RoomListChanged(int group) override { g_lobby->OnRoomListChanged(group); }
  void ReloadAndShow(bool maximised) override {
    g_lobby->ReloadGroups();
    g_lobby->ShowWindow(maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  }
  HWND Window() override { return g_lobby->GetSafeHwnd(); }
  void OnlineUsersUpdateUser(const char* userId) override {
    // The online users window is separate and may not be open; the event is then simply passed
    // over.
    if (CDlgOnlineUsers* window = GetOnlineUsersWindow()) window->UpdateUser(userId);
  }
  void OnlineUsersRemoveUser(const char* userId) override {
    if (CDlgOnlineUsers* window = GetOnlineUsersWindow()) window->RemoveUser(userId);
  }
};
WindowHooks g_hooks;

// The remote test driver's "tiles <lobby window>": per tile of the room view,
// its window, its enter button, ordinal, name, owner as shown and user count.
// The texts are read on the lobby's thread (the driver's thread sends there).
constexpr UINT kTilesQuery = WM_APP + 0x226;

// Appends exactly six strings per tile, so the texts of tile i start at position 6 * i. A tile
// whose room is no longer in the room list gets empty strings for its name, owner and count to
// keep that spacing.
void AddTileTexts(std::vector<std::string>& out) {
  CViewSubRoomInfo* view = g_lobby ? g_lobby->GetRoomView() : nullptr;
  for (int i = 0; view && i < view->GetTileCount(); ++i) {
    const CDlgRoomTile* tile = view->GetTile(i);
    RoomRecord room{};
    const bool listed = TheRoomList().GetRoom(tile->GetGroup(), tile->GetRoom(), room);
    out.push_back(plat::WindowHandleToString(tile->GetSafeHwnd()));
    out.push_back(plat::WindowHandleToString(::GetDlgItem(tile->GetSafeHwnd(), IDC_TILE_ENTER)));
    out.push_back(std::to_string(tile->GetOrdinal()));
    out.push_back(listed ? TileNameText(room) : "");
    out.push_back(listed ? ShortenOwnerId(room.ownerId) : "");
    out.push_back(listed ? TileCountText(room, tile->GetExtraSeats(), tile->GetGroup()) : "");
  }
}

// The variable exists for the side effect of its initialiser, which registers the command during
// program start.
const bool g_tilesCommand = [] {
  plat::test::AddRemoteCommand("tiles", [](const std::vector<std::string>& args) {
    const HWND lobby = args.empty() ? nullptr : plat::WindowHandleFromString(args[0]);
    if (!::IsWindow(lobby)) return plat::test::RemoteAnswer::Error("no such window");
    // The pointer to this local may cross threads because SendMessage returns only after the lobby
    // has handled the query, so the vector outlives its use.
    std::vector<std::string> values;
    ::SendMessage(lobby, kTilesQuery, 0, reinterpret_cast<LPARAM>(&values));
    return plat::test::RemoteAnswer::Values(std::move(values));
  });
  return true;
}();

}  // namespace

void LinkLobbyResources();

CDlgLobby::CDlgLobby() : CDlgSkin(IDD_LOBBY, nullptr) { LinkLobbyResources(); }

// The controls do not take over a font or icon they are given. Both are released here, after
// DestroyLobbyWindow has already destroyed the window that used them.
CDlgLobby::~CDlgLobby() {
  if (groupFont_) ::DeleteObject(groupFont_);
  if (menu_) ::DestroyMenu(menu_);
  if (windowIcon_) ::DestroyIcon(windowIcon_);
}

// The order of the steps matters. The room view and the lists must exist before ApplySize, whose
// size change makes OnSize place them, and the group list must be filled before its first row can
// be selected.
BOOL CDlgLobby::OnInitDialog() {
  CDlgSkin::OnInitDialog();
  // Step 1: the frame picture over the lobby colour.
  const std::string picture = CSkinLayout().GetRoomListBackgroundPath();
  if (!picture.empty()) SetBackgroundPicture(picture.c_str(), kFrame, RGB(227, 227, 227), FALSE);
  // The eight pieces cut a 321 x 300 picture at x 285 and 305 and at y 161 and 222. The middle
  // field, 285 to 305 by 161 to 222, belongs to no piece.
  Frame().SetPart(CSkinBorder::kTopLeft, 0, 0, 285, 161);
  Frame().SetPart(CSkinBorder::kTopRight, 305, 0, 321, 161);
  Frame().SetPart(CSkinBorder::kBottomLeft, 0, 222, 285, 300);
  Frame().SetPart(CSkinBorder::kBottomRight, 305, 222, 321, 300);
  Frame().SetPart(CSkinBorder::kTopEdge, 285, 0, 305, 161);
  Frame().SetPart(CSkinBorder::kBottomEdge, 285, 222, 305, 300);
  Frame().SetPart(CSkinBorder::kLeftEdge, 0, 161, 285, 222);
  Frame().SetPart(CSkinBorder::kRightEdge, 305, 161, 321, 222);
  // Step 2.
  EnableToolTips(TRUE);
  CreateSkinButtons();
  LoadMenu();
  // Step 3.
  windowIcon_ = LoadIconResource(kWindowIconId, 0);
  // The 1 is ICON_BIG. The window only borrows the icon, so windowIcon_ keeps it until the
  // destructor.
  if (windowIcon_) ::SendMessage(m_hWnd, WM_SETICON, 1, reinterpret_cast<LPARAM>(windowIcon_));
  CreateRoomView();
  groupList_ = std::make_unique<CIconListBox>();
  groupList_->SubclassDlgItem(IDC_LOBBY_GROUPS, this);
  images_ = std::make_unique<CImageList>();
  if (images_->Create(16, 16, ILC_COLOR16 | ILC_MASK, 1, 1)) {
    if (HICON icon = LoadIconResource(kGroupIconId, 16)) {
      // The image list stores its own copy of the picture, so the icon can be destroyed right
      // away.
      images_->Add(icon);
      ::DestroyIcon(icon);
    }
    groupList_->SetImageList(images_.get());
  }
  userList_.SubclassDlgItem(IDC_LOBBY_USERS, this);
  userList_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  userList_.InsertColumn(0, "Name", LVCFMT_LEFT, 250);
  // A column of width 0 is invisible but still holds text. It carries the user id of each row,
  // which FindUserRow searches; the visible name would not identify a user.
  userList_.InsertColumn(1, "ID", LVCFMT_RIGHT, 0);
  // 10 points at a fixed 96 dpi: 10 * 96 / 72 rounds to 13 pixels. The minus sign asks for
  // character height instead of cell height.
  groupFont_ = ::CreateFont(-::MulDiv(10, 96, 72), 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  groupList_->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(groupFont_), TRUE);
  FillGroupList();
  SetTitle();
  // Step 4.
  ApplySize();
  if (ShowsGroupButtons()) {
    for (UINT id : {IDC_LOBBY_CREATE_GROUP, IDC_LOBBY_EDIT_GROUP, IDC_LOBBY_DELETE_GROUP})
      ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_SHOW);
  }
  // Step 5.
  if (groupList_->GetCount() > 0) SelectGroupAt(0);
  // Step 6.
  const bool groups = ShowsGroupList();
  // The group list and the user list are shown in turn, never together, and the send button goes
  // with the user list. A hidden group list still works: its selection from step 5 decides which
  // rooms are shown.
  groupList_->ShowWindow(groups ? SW_SHOW : SW_HIDE);
  userList_.ShowWindow(groups ? SW_HIDE : SW_SHOW);
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_LOBBY_SEND_MESSAGE), groups ? SW_HIDE : SW_SHOW);
  // Step 7.
  RefillUserList();
  UpdateButtons();
  return TRUE;
}

// The index i is also the number OnSkinButton switches on, so the order of the skin's buttons
// fixes their meaning. Buttons the skin lacks or that cannot be created stay null. OnSize reads
// entries 6 and 7 whatever SkinButtonCount returns, so buttons_ needs at least eight places.
void CDlgLobby::CreateSkinButtons() {
  CSkinLayout layout;
  for (int i = 0; i < SkinButtonCount(); ++i) {
    SkinButtonInfo info{};
    if (!layout.GetLobbyButton(i, info, 0)) continue;
    buttons_[i] = std::make_unique<CSkinCommandButton>(i, 0);
    if (!buttons_[i]->CreateFromInfo(info, this, kFirstLobbyButtonId + i)) {
      buttons_[i].reset();
      continue;
    }
    if (info.tip[0]) buttons_[i]->SetToolTip(kFirstLobbyTipId + i, info.tip);
  }
}

void CDlgLobby::LoadMenu() {
  menuId_ = MenuId();
  menu_ = ::LoadMenu(plat::ProgramModule(), MAKEINTRESOURCE(menuId_));
  if (menu_) ::SetMenu(m_hWnd, menu_);
}

void CDlgLobby::CreateRoomView() {
  viewHost_ = std::make_unique<CBrowserHostWnd>();
  // If this fails, roomView_ stays null and the lobby runs without tiles; code that uses the view
  // has to check for that.
  if (!viewHost_->Create(this, IDC_LOBBY_ROOM_VIEW, kViewTemplateId, RUNTIME_CLASS(CDocumentEx),
                         RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CViewSubRoomInfo), WS_CHILD | WS_VISIBLE, 0))
    return;
  roomView_ = dynamic_cast<CViewSubRoomInfo*>(viewHost_->GetView());
}

// Site 114 covers the whole screen from its top-left corner. Elsewhere the window gets its initial
// size and is centred; SWP_NOMOVE makes the two zeros before the width meaningless. Edition 135 is
// maximised on top of either choice.
void CDlgLobby::ApplySize() {
  if (Site() == 114) {
    SetWindowPos(nullptr, 0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), SWP_NOZORDER);
  } else {
    SetWindowPos(nullptr, 0, 0, InitialWidth(), kLobbyHeight, SWP_NOZORDER | SWP_NOMOVE);
    CenterWindow();
  }
  if (Edition() == 135) ShowWindow(SW_SHOWMAXIMIZED);
}

// ComputeLayout decides which controls take part and where they go; this method only applies the
// result. The sizes are those of the client area. WM_SIZE can arrive before the controls exist,
// and place ignores a null window for that reason.
void CDlgLobby::OnSize(int cx, int cy) {
  const Layout l = ComputeLayout(cx, cy);
  auto place = [](HWND window, const RECT& r) {
    if (window) ::MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  };
  if (l.placeGroupList) place(::GetDlgItem(m_hWnd, IDC_LOBBY_GROUPS), l.groupList);
  if (l.placeUserList) {
    place(::GetDlgItem(m_hWnd, IDC_LOBBY_USERS), l.userList);
    place(::GetDlgItem(m_hWnd, IDC_LOBBY_SEND_MESSAGE), l.sendButton);
  }
  if (viewHost_ && viewHost_->GetTemplate() && viewHost_->GetTemplate()->m_pLastFrame)
    place(viewHost_->GetTemplate()->m_pLastFrame->GetSafeHwnd(), l.roomView);
  if (l.placeGroupButtons) {
    const UINT ids[3] = {IDC_LOBBY_CREATE_GROUP, IDC_LOBBY_EDIT_GROUP, IDC_LOBBY_DELETE_GROUP};
    for (int i = 0; i < 3; ++i) place(::GetDlgItem(m_hWnd, ids[i]), l.groupButtons[i]);
  }
  for (int i : {6, 7}) {
    if (!buttons_[i]) continue;
    const int w = buttons_[i]->GetFrameWidth();
    // Both buttons hang on the right edge, 6 to the left of 7. With cx 800 and a width of 60,
    // button 6 spans 660 to 720 and button 7 spans 725 to 785, which leaves 5 pixels between them
    // and 15 to the edge.
    const int x = i == 6 ? cx - 2 * w - 20 : cx - w - 15;
    buttons_[i]->SetWindowPos(nullptr, x, cy - 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Edits the proposed window rectangle in place. The dragged edge is the one pushed back, so the
// opposite edge stays still. With a minimum width of 600 and a proposal from 100 to 500, a drag on
// the left edge gives -100 to 500 and one on the right edge gives 100 to 700.
void CDlgLobby::OnSizing(WPARAM edge, RECT* rect) {
  const SIZE minimum = MinimumSize();
  if (rect->right - rect->left < minimum.cx) {
    if (edge == kSizingLeft || edge == kSizingTopLeft || edge == kSizingBottomLeft) rect->left = rect->right - minimum.cx;
    else rect->right = rect->left + minimum.cx;
  }
  if (rect->bottom - rect->top < minimum.cy) {
    if (edge == kSizingTop || edge == kSizingTopLeft || edge == kSizingTopRight) rect->top = rect->bottom - minimum.cy;
    else rect->bottom = rect->top + minimum.cy;
  }
}

// ----- groups

void CDlgLobby::FillGroupList() {
  groupList_->ResetContent();
  const CRoomList& rooms = TheRoomList();
  for (int i = 0; i < rooms.GetGroupCount(); ++i) {
    const int number = rooms.GetGroupNumberAt(i);
    const GroupRecord* group = rooms.FindGroup(number);
    if (!group || !GroupShown(number)) continue;
    const int row = groupList_->AddItem(GroupDisplayName(*group).c_str(), 0);
    // Groups that are not shown are skipped, so a row number says nothing about the group. The
    // group number is stored with the row, and OnGroupSelChange reads it back from there.
    groupList_->SetItemValue(row, number);
  }
  AddExtraGroups();
}

void CDlgLobby::AddExtraGroups() {
  if (!TheSettings().GetCompanyEdition() || !HasExtraGroups()) return;
  for (int i = 0; i < extraGroups.GetCount(); ++i) {
    const int row = groupList_->AddItem(StripGroupPrefix(extraGroups.GetAt(i)->name).c_str(), 0);
    // Extra groups carry ExtraGroupValue() in place of a group number of their own; the room view
    // receives that value when such a row is selected.
    groupList_->SetItemValue(row, ExtraGroupValue());
  }
}

void CDlgLobby::SelectGroupAt(int index) {
  groupList_->SetCurSel(index);
  // SetCurSel does not make a list box send LBN_SELCHANGE, so the handler is called directly.
  OnGroupSelChange();
}

void CDlgLobby::OnGroupSelChange() {
  const int index = groupList_->GetCurSel();
  // An index below 0 means that no row is selected; the tiles then stay as they are.
  if (index >= 0 && roomView_) roomView_->ShowSubRooms(groupList_->GetItemValue(index));
  UpdateButtons();
  groupList_->SetFocus();
}

// Reads the rooms again from their source and rebuilds list and tiles. The selection is restored
// by row position, not by group number: with row 4 selected and only three rows left, row 0 is
// taken.
void CDlgLobby::ReloadGroups() {
  if (Edition() == 135) TheSubRoomDataList().Load();
  int index = groupList_->GetCurSel();
  // The tiles go first, so that none is left on screen for a room while the room list is empty.
  if (roomView_) roomView_->RemoveAllTiles();
  TheRoomList().Clear();
  TheRoomList().Load();
  FillGroupList();
  if (groupList_->GetCount() > 0) SelectGroupAt(index < 0 || index >= groupList_->GetCount() ? 0 : index);
  if (Site() == 66) TheFakeRoomList().Load();
  UpdateButtons();
}

// Does the same as ReloadGroups, but leaves the present tiles in place until a group is selected
// again and does not load the sub-room data of edition 135.
void CDlgLobby::ReloadRoomListKeepSelection() {
  const int index = groupList_->GetCurSel();
  TheRoomList().Clear();
  TheRoomList().Load();
  FillGroupList();
  if (groupList_->GetCount() > 0) SelectGroupAt(index < 0 || index >= groupList_->GetCount() ? 0 : index);
  if (Site() == 66) TheFakeRoomList().Load();
  UpdateButtons();
}

void CDlgLobby::OnRoomUpdated(int room) {
  // These sites rebuild everything on a room update. The others repaint a single tile and leave
  // the group list alone.
  if (Site() == 63 || Site() == 74 || Site() == 78 || Site() == 87 || Site() == 92 || Site() == 94) {
    ReloadGroups();
    return;
  }
  TheFakeRoomList().Load();
  if (!roomView_) return;
  roomView_->RepaintRoomTile(room);
  int group = 0, selected = 0;
  if (roomView_->GetSelectedRoom(group, selected)) roomView_->SelectRoom(selected);
  if (StatusLineShowsRoom()) InvalidateStatusLine();
}

// Rebuilds the tiles when the change can concern them: whenever extra groups are in use, or when
// the changed group is the one on view. Sites 87 and 94 without extra groups reload everything
// instead. A change in another group needs no work, as its tiles are not on screen.
void CDlgLobby::OnRoomListChanged(int group) {
  if (!roomView_) return;
  int selectedGroup = 0, selected = 0;
  // The selection has to be read before ShowSubRooms, which replaces the tiles.
  const bool hadSelection = roomView_->GetSelectedRoom(selectedGroup, selected);
  if (HasExtraGroups()) {
    roomView_->ShowSubRooms(roomView_->GetRawGroup());
  } else if (Site() == 87 || Site() == 94) {
    ReloadGroups();
    return;
  } else if (group == roomView_->GetGroup()) {
    roomView_->ShowSubRooms(roomView_->GetRawGroup());
  } else {
    return;
  }
  // The new tiles start unselected; the room that was selected is selected again.
  if (hadSelection) roomView_->SelectRoom(selected);
}

// ----- users

int CDlgLobby::FindUserRow(const char* userId) const {
  for (int i = 0; i < userList_.GetItemCount(); ++i)
    if (SameUserId(userList_.GetItemText(i, 1).GetString(), userId)) return i;
  return -1;
}

// Filter 1 lets through users in no room, meaning room number 0. Otherwise the user must be in the
// room selected in the view, so without a selection nobody passes. A user who is not in the
// directory fails either way.
bool CDlgLobby::PassesUserFilter(const char* userId) const {
  const UserRecord* user = TheUserDirectory().Find(userId);
  if (!user) return false;
  if (lobbyUserFilter_ == 1) return user->roomNumber == 0;
  int group = 0, room = 0;
  return roomView_ && roomView_->GetSelectedRoom(group, room) && user->roomNumber == room;
}

// Does not look for an existing row. Callers either search first or have just emptied the list.
void CDlgLobby::AppendUserRow(const char* userId) {
  const int row = userList_.InsertItem(userList_.GetItemCount(), TheUserDirectory().GetAlias(userId).c_str());
  userList_.SetItemText(row, 1, userId);
}

void CDlgLobby::AddUser(const char* userId) {
  if (!TheUserDirectory().Contains(userId) || FindUserRow(userId) >= 0 || !PassesUserFilter(userId)) return;
  AppendUserRow(userId);
}

void CDlgLobby::RemoveUser(const char* userId) {
  const int row = FindUserRow(userId);
  if (row >= 0) userList_.DeleteItem(row);
}

void CDlgLobby::UpdateUserAlias(const char* userId) {
  const int row = FindUserRow(userId);
  if (row >= 0 && PassesUserFilter(userId)) userList_.SetItemText(row, 0, TheUserDirectory().GetAlias(userId).c_str());
}

// Brings the row in line with the filter after a user has changed. Under filter 1, a user who
// enters room 5 loses the row, and one who returns to room 0 gets a new row at the end. A row that
// stays is not touched; UpdateUserAlias handles its name.
void CDlgLobby::RefreshUser(const char* userId) {
  const int row = FindUserRow(userId);
  const bool passes = PassesUserFilter(userId);
  if (row >= 0 && !passes) userList_.DeleteItem(row);
  else if (row < 0 && passes) AppendUserRow(userId);
}

// Does nothing outside edition 153. There the list is emptied first, so without a selected room
// the room filter leaves it empty. The own user is left out.
void CDlgLobby::RefillUserList() {
  if (Edition() != 153) return;
  userList_.DeleteAllItems();
  int group = 0, room = 0;
  if (lobbyUserFilter_ == 0 && !(roomView_ && roomView_->GetSelectedRoom(group, room))) return;
  const CUserList& users = TheUserDirectory();
  for (int i = 0; i < users.GetCount(); ++i) {
    const char* id = users.GetAt(i)->userId;
    if (!SameUserId(id, TheSettings().id) && PassesUserFilter(id)) AppendUserRow(id);
  }
}

// ----- title and status line

void CDlgLobby::SetTitle() { SetWindowText(Title().c_str()); }

std::string CDlgLobby::GetStatusText() const {
  RoomRecord room{};
  int group = 0, number = 0;
  // The selected room may already be missing from the room list. That case is treated like no
  // selection, and ComputeStatusLine gets null.
  const bool selected = roomView_ && roomView_->GetSelectedRoom(group, number) && TheRoomList().GetRoom(group, number, room);
  return ComputeStatusLine(selected ? &room : nullptr).text;
}

// Draws the text centred in a strip 38 pixels high, from 48 to 10 pixels above the lower edge. The
// old font is selected back before the new one is deleted, because GDI cannot delete an object
// that is still selected.
void CDlgLobby::PaintStatusLine(HDC dc) {
  RoomRecord room{};
  int group = 0, number = 0;
  const bool selected = roomView_ && roomView_->GetSelectedRoom(group, number) && TheRoomList().GetRoom(group, number, room);
  const StatusLine line = ComputeStatusLine(selected ? &room : nullptr);
  if (line.text.empty()) return;
  CRect client;
  GetClientRect(&client);
  RECT strip{line.left, client.bottom - 48, client.right - line.rightMargin, client.bottom - 10};
  HFONT font = ::CreateFont(-::MulDiv(line.pointSize, ::GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0,
                            line.bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(0, 0, 0));
  ::DrawText(dc, line.text.c_str(), -1, &strip, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  ::SelectObject(dc, old);
  ::DeleteObject(font);
}

void CDlgLobby::InvalidateStatusLine() {
  CRect client;
  GetClientRect(&client);
  // Has to cover the strip PaintStatusLine draws in. If the two drift apart, remains of the old
  // text stay on screen.
  CRect strip(10, client.bottom - 48, client.right - StatusLineRightMargin(), client.bottom - 10);
  InvalidateRect(&strip);
}

// ----- buttons, commands and messages

void CDlgLobby::OnSkinButton(int index) {
  switch (index) {
    case 0: ReloadGroups(); return;
    case 1: OnCreateRoom(); return;
    case 2: OnEditRoom(); return;
    case 3: OnDeleteRoom(); return;
    case 4: CheckDevices(); return;
    case 5: OnCancel(); return;
    case 6: MoveRoomUp(); return;
    case 7: MoveRoomDown(); return;
    case 8:
    case 9:
      // Button 8 lists the users waiting in the lobby, button 9 those in the selected room.
      // PassesUserFilter reads this value, so it must be set before the refill.
      lobbyUserFilter_ = index == 8 ? 1 : 0;
      RefillUserList();
      UpdateButtons();
      return;
    default: return;
  }
}

// Returns whether the command was handled; WindowProc passes the rest to the base class. The group
// commands have two ids each, one from the button and one from the menu.
bool CDlgLobby::OnCommand(UINT id) {
  switch (id) {
    case ID_LOBBY_EXIT: OnCancel(); return true;
    case ID_LOBBY_CREATE_ROOM: OnCreateRoom(); return true;
    case ID_LOBBY_EDIT_ROOM: OnEditRoom(); return true;
    case ID_LOBBY_DELETE_ROOM: OnDeleteRoom(); return true;
    case ID_LOBBY_REFRESH: ReloadGroups(); return true;
    case ID_LOBBY_CHECK_DEVICES: CheckDevices(); return true;
    case ID_LOBBY_CONFIGURATION: OnConfiguration(); return true;
    case ID_LOBBY_ABOUT:
      // The about box belongs to the program: its startup window opens it.
      if (HWND startup = GetStartupWindowHandle()) ::SendMessage(startup, WM_COMMAND, ID_APP_ABOUT, 0);
      return true;
    case ID_LOBBY_CHANGE_PASSWORD: OnChangePassword(); return true;
    case ID_LOBBY_ONLINE_USERS: OnOnlineUsers(); return true;
    case ID_LOBBY_PRINT_RESOLUTION: return true;
    case IDC_LOBBY_CREATE_GROUP:
    case ID_LOBBY_CREATE_GROUP: OnCreateGroup(); return true;
    case IDC_LOBBY_EDIT_GROUP:
    case ID_LOBBY_EDIT_GROUP: OnEditGroup(); return true;
    case IDC_LOBBY_DELETE_GROUP:
    case ID_LOBBY_DELETE_GROUP: OnDeleteGroup(); return true;
    case IDC_LOBBY_SEND_MESSAGE: OnSendMessage(); return true;
    // Swallowed so that Enter does not reach the base dialog, whose default for IDOK is to close.
    case IDOK: return true;
    default: return false;
  }
}

void CDlgLobby::OnEnterRoomMessage(int room) {
  // If the room cannot be entered, GroupNo is put back to SavedGroupNo.
  if (!TheLobbyServices().EnterRoom(1, room)) TheSettings().GroupNo = TheSettings().SavedGroupNo;
}

// Asks the user whether to follow an invitation and enters the room on OK. The room must be in the
// room list, where group 0 means not found, and its owner must be signed in, because the question
// shows the owner's alias. Otherwise the invitation is only logged. Site 114 enters without
// asking.
void CDlgLobby::OnInvitation(int room) {
  const int group = TheRoomList().GetGroupOfRoom(room);
  RoomRecord record{};
  if (group == 0 || !TheRoomList().GetRoom(group, room, record)) {
    WriteLog("Invitation to room %d ignored: the room is not in the room list", room);
    return;
  }
  const UserRecord* owner = TheUserDirectory().Find(record.ownerId);
  if (!owner) {
    WriteLog("Invitation to room %d ignored: its owner is not signed in", room);
    return;
  }
  if (Site() == 114) {
    TheLobbyServices().EnterRoom(group, room);
    return;
  }
  char text[1024];
  // Long names cannot overrun the buffer: snprintf cuts the text at 1023 characters and adds the
  // terminator.
  std::snprintf(text, sizeof text, kInvitationText, owner->alias, record.roomName);
  const std::string ownerId = record.ownerId;
  CDlgCallInRequest dialog;
  dialog.SetRequest(ownerId, text, kInvitationSeconds);
  if (dialog.DoModal() == IDOK) {
    TheLobbyServices().EnterRoom(group, room);
  } else {
    // Any result other than OK, not just a click on a decline button, sends this answer to the
    // owner.
    TheUserMessageChannel().SendUserMessage2(ownerId.c_str(), 4);
  }
}

// Only hides the window; the object and its window live on until DestroyLobbyWindow. The message
// is posted so that this handler finishes before the startup window acts on the end of the
// session.
void CDlgLobby::OnCancel() {
  ShowWindow(SW_HIDE);
  if (HWND startup = GetStartupWindowHandle()) ::PostMessage(startup, WM_SESSION_END, 0, kLobbySessionEnd);
}

LRESULT CDlgLobby::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DIALOG_NOTIFY: OnSkinButton(static_cast<int>(lParam)); return 0;
    case WM_ROOM_LIST_CHANGED:
      RefillUserList();
      UpdateButtons();
      if (StatusLineShowsRoom()) InvalidateStatusLine();
      return 0;
    case WM_ENTER_ROOM: OnEnterRoomMessage(static_cast<int>(lParam)); return 0;
    case kTilesQuery: AddTileTexts(*reinterpret_cast<std::vector<std::string>*>(lParam)); return 0;
    case WM_ROOM_INVITATION: OnInvitation(static_cast<int>(lParam)); return 0;
    case WM_SIZE: {
      const LRESULT result = CDlgSkin::WindowProc(message, wParam, lParam);
      OnSize(LOWORD(lParam), HIWORD(lParam));
      return result;
    }
    // TRUE tells Windows that the rectangle was handled and that the edited values are to be used.
    case WM_SIZING: OnSizing(wParam, reinterpret_cast<RECT*>(lParam)); return TRUE;
    case WM_INITMENUPOPUP:
      OnInitMenuPopup(reinterpret_cast<HMENU>(wParam));
      break;
    case WM_PAINT: {
      // The base class paints first and thereby completes the paint cycle. The status line then
      // goes on top through a separate device context; in the reverse order the background would
      // cover it.
      const LRESULT result = CDlgSkin::WindowProc(message, wParam, lParam);
      HDC dc = ::GetDC(m_hWnd);
      PaintStatusLine(dc);
      ::ReleaseDC(m_hWnd, dc);
      return result;
    }
    case WM_COMMAND:
      // Commands from the group list end here even when they are not a selection change, so they
      // are not looked up as menu ids.
      if (LOWORD(wParam) == IDC_LOBBY_GROUPS) {
        if (HIWORD(wParam) == LBN_SELCHANGE) OnGroupSelChange();
        return 0;
      }
      if (OnCommand(LOWORD(wParam))) return 0;
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->idFrom == IDC_LOBBY_USERS && header->code == LVN_ITEMCHANGED) {
        UpdateButtons();
        return 0;
      }
      break;
    }
    case WM_DESTROY:
      // Buttons and tiles are removed before the base class sees the message, while the window
      // they belong to still exists. The reset to null keeps later code from using them.
      for (auto& button : buttons_) {
        if (button && button->GetSafeHwnd()) button->DestroyWindow();
        button.reset();
      }
      if (roomView_) roomView_->RemoveAllTiles();
      break;
    default: break;
  }
  return CDlgSkin::WindowProc(message, wParam, lParam);
}

// ----- the one lobby window

int ShowLobbyWindow() {
  if (!g_lobby) {
    auto* lobby = new CDlgLobby();
    // Set before Create, because OnInitDialog runs inside that call and code it reaches may
    // already ask for the lobby window. After a failure it is cleared again, so the next call can
    // start afresh.
    g_lobby = lobby;
    if (!lobby->Create(IDD_LOBBY, nullptr)) {
      g_lobby = nullptr;
      delete lobby;
      return 0;
    }
    // Installed only once creation has succeeded; from here on session events reach the window.
    SetLobbyHooks(&g_hooks);
  }
  g_lobby->ShowWindow(SW_SHOW);
  return 1;
}

CDlgLobby* GetLobbyWindow() { return g_lobby; }

// The order is essential. The hooks go first because they use g_lobby unchecked, the window goes
// before the object because WM_DESTROY is still handled by its methods, and the pointer is cleared
// last. A call without a lobby does nothing.
void DestroyLobbyWindow() {
  if (!g_lobby) return;
  SetLobbyHooks(nullptr);
  DestroyOnlineUsersWindow();
  g_lobby->DestroyWindow();
  delete g_lobby;
  g_lobby = nullptr;
}
