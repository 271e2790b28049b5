// The lobby window (dialog 133): the groups on the left, the rooms of the
// selected group as tiles in the room view, a row of skin buttons, the menu
// bar of the edition and a status line at the bottom; one edition shows the
// signed-in users instead of the groups. It is a modeless window without a
// parent, created once after sign-in and kept in one global pointer, which
// the session reaches through its lobby hooks.
//
// The room commands (create, edit, delete, move, device check, online users,
// group dialogs, messages) and the rules that enable buttons and menu items
// belong to the lobby commands; until they are built their handlers are empty.
#pragma once

#include <memory>
#include <string>

#include "DlgSkin.h"
#include "LobbyCommandRules.h"
#include "RoomView.h"
#include "plat/afx.h"
#include "plat/afxcview.h"

class CIconListBox;
class CSkinCommandButton;
class CBrowserHostWnd;

inline constexpr UINT IDD_LOBBY = 133;
inline constexpr UINT IDC_LOBBY_GROUPS = 1064;
inline constexpr UINT IDC_LOBBY_ROOM_VIEW = 1005;
inline constexpr UINT IDC_LOBBY_CREATE_GROUP = 1154;
inline constexpr UINT IDC_LOBBY_EDIT_GROUP = 1155;
inline constexpr UINT IDC_LOBBY_DELETE_GROUP = 1156;
inline constexpr UINT IDC_LOBBY_USERS = 1186;
inline constexpr UINT IDC_LOBBY_SEND_MESSAGE = 1187;
inline constexpr UINT kFirstLobbyButtonId = 4357;
inline constexpr UINT kFirstLobbyTipId = 4101;
inline constexpr int kLobbyButtonSlots = 10;
inline constexpr int kLobbyHeight = 700;

inline constexpr UINT WM_ENTER_ROOM = 1224;
inline constexpr UINT WM_ROOM_INVITATION = 1225;
inline constexpr LPARAM kLobbySessionEnd = 4103;

// Menu commands.
inline constexpr UINT ID_LOBBY_EXIT = 32797;
inline constexpr UINT ID_LOBBY_CREATE_ROOM = 32793;
inline constexpr UINT ID_LOBBY_EDIT_ROOM = 32794;
inline constexpr UINT ID_LOBBY_DELETE_ROOM = 32795;
inline constexpr UINT ID_LOBBY_REFRESH = 32796;
inline constexpr UINT ID_LOBBY_CHECK_DEVICES = 32798;
inline constexpr UINT ID_LOBBY_CONFIGURATION = 32799;
inline constexpr UINT ID_LOBBY_ABOUT = 42811;
inline constexpr UINT ID_LOBBY_CHANGE_PASSWORD = 32783;
inline constexpr UINT ID_LOBBY_ONLINE_USERS = 32791;
inline constexpr UINT ID_LOBBY_PRINT_RESOLUTION = 32800;
inline constexpr UINT ID_LOBBY_CREATE_GROUP = 32834;
inline constexpr UINT ID_LOBBY_EDIT_GROUP = 32835;
inline constexpr UINT ID_LOBBY_DELETE_GROUP = 32836;

class CDlgLobby : public CDlgSkin {
 public:
  CDlgLobby();
  ~CDlgLobby() override;
  BOOL OnInitDialog() override;

  // ----- called by the session (pushes, the controller)
  void AddUser(const char* userId);
  void RemoveUser(const char* userId);
  void UpdateUserAlias(const char* userId);
  void RefreshUser(const char* userId);
  void OnRoomUpdated(int room);
  void OnRoomListChanged(int group);
  void ReloadGroups();
  void ReloadRoomListKeepSelection();
  void InvalidateStatusLine();

  // ----- the window's own steps
  void FillGroupList();
  void RefillUserList();
  void SetTitle();
  void OnGroupSelChange();
  void OnSkinButton(int index);
  void OnInvitation(int room);
  void OnEnterRoomMessage(int room);
  void OnCancel() override;
  void OnOK() override {}

  // ----- the lobby commands (LobbyCommands.cpp). The memos are not built
  // yet: "Send Message..." does nothing.
  void OnCreateRoom();
  void OnEditRoom();
  // The invitation mail page of the server option `inviteMailPage`.
  void OpenInvitationPage();
  void OnDeleteRoom();
  void CheckDevices();
  void MoveRoomUp() { MoveRoom(-1); }
  void MoveRoomDown() { MoveRoom(1); }
  void OnOnlineUsers();
  void OnCreateGroup();
  void OnEditGroup();
  void OnDeleteGroup();
  void OnSendMessage();
  void UpdateButtons();
  void OnInitMenuPopup(HMENU popup);
  // The options sheet (then the alias again, request 22) and the password change.
  void OnConfiguration();
  void OnChangePassword();
  // The selected tile's room and the selected group, as the rules read them.
  lobby_rules::Selection CurrentSelection() const;

  CViewSubRoomInfo* GetRoomView() const { return roomView_; }
  int GetLobbyUserFilter() const { return lobbyUserFilter_; }
  std::string GetStatusText() const;
  UINT GetMenuId() const { return menuId_; }
  CSkinCommandButton* GetSkinButton(int index) const { return buttons_[index].get(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void CreateSkinButtons();
  void CreateRoomView();
  void LoadMenu();
  void ApplySize();
  void OnSize(int cx, int cy);
  void OnSizing(WPARAM edge, RECT* rect);
  void PaintStatusLine(HDC dc);
  bool OnCommand(UINT id);
  void AddExtraGroups();
  void SelectGroupAt(int index);
  void MoveRoom(int step);
  void CreatePaidRoom();
  // After a room change of `group`: the group again from the server, and the
  // view shows it again when it is the group on display.
  void ReloadShownGroup(int group);
  // Selects the group list's entry of a group value.
  void SelectGroupValue(int value);
  // The row of the user, -1 when not listed.
  int FindUserRow(const char* userId) const;
  bool PassesUserFilter(const char* userId) const;
  void AppendUserRow(const char* userId);

  std::unique_ptr<CSkinCommandButton> buttons_[kLobbyButtonSlots];
  std::unique_ptr<CIconListBox> groupList_;
  std::unique_ptr<CImageList> images_;
  CListCtrl userList_;
  std::unique_ptr<CBrowserHostWnd> viewHost_;
  CViewSubRoomInfo* roomView_ = nullptr;
  HFONT groupFont_ = nullptr;
  HICON windowIcon_ = nullptr;
  HMENU menu_ = nullptr;
  UINT menuId_ = 0;
  int lobbyUserFilter_ = 1;
};

// The one lobby window: created and shown on the first call, shown again on
// later ones. 0 when it cannot be created (the object is then deleted).
int ShowLobbyWindow();
// The lobby window; null before ShowLobbyWindow succeeded.
CDlgLobby* GetLobbyWindow();
// Destroys the lobby window (at shutdown).
void DestroyLobbyWindow();
