// The room creation and editing dialog of most editions (dialog 8106): group,
// name, privacy and password, fixed positions and the room size; OK creates
// the room (request 36, then its frame rate and talk permission, 72) or
// changes it (45) and ends only after the server accepted it. editionCode 135
// (dialog 19262) adds two room types (the second one a 40-seat room) and the
// meeting's date and time, kept in the room's sub-room data row: a new room
// whose row cannot be written is deleted again.
//
// CRichEditCtrlEx is the name input: a text longer than its limit in UTF-8
// bytes is replaced by the last accepted text, the caret at its end.
#pragma once

#include <string>
#include <vector>

#include "plat/afx.h"
#include "plat/resource.h"
#include "plat/toolkit.h"

inline constexpr UINT IDD_CREATE_ROOM = 8106;
// editionCode 135's form: two room types and the meeting's date and time.
inline constexpr UINT IDD_CREATE_ROOM_135 = 19262;
inline constexpr UINT IDC_ROOM_TYPE_SEPARATOR = 1151;
inline constexpr UINT IDC_ROOM_TYPE_LABEL = 1050;
inline constexpr UINT IDC_ROOM_TYPE_FIRST = 1047;
inline constexpr UINT IDC_ROOM_TYPE_SECOND = 1048;
inline constexpr UINT IDC_ROOM_DATE = 1182;
inline constexpr UINT IDC_ROOM_TIME = 1184;
// The second room type's one size.
inline constexpr int kSecondRoomTypeSize = 40;
inline constexpr UINT IDC_ROOM_GROUP = 1147;
inline constexpr UINT IDC_ROOM_NAME = 1043;
inline constexpr UINT IDC_ROOM_PRIVATE = 1044;
inline constexpr UINT IDC_ROOM_PASSWORD1 = 1045;
inline constexpr UINT IDC_ROOM_PASSWORD2 = 1046;
inline constexpr UINT IDC_ROOM_FIXED = 1065;
inline constexpr UINT IDC_ROOM_TALK = 1173;
inline constexpr UINT IDC_ROOM_SIZE = 1068;
inline constexpr UINT IDC_ROOM_RATE = 1078;
inline constexpr UINT IDC_ROOM_RATE_LABEL = 1079;
// The separator above the buttons and the places the buttons take when the
// dialog is compacted.
inline constexpr UINT IDC_ROOM_BUTTON_SEPARATOR = 1152;
inline constexpr UINT IDC_ROOM_COMPACT_OK = 1153;
inline constexpr UINT IDC_ROOM_COMPACT_CANCEL = 1154;
// The pictures of the dialogs' check buttons: unchecked, checked.
inline constexpr UINT IDB_ROOM_CHECK_OFF = 340;
inline constexpr UINT IDB_ROOM_CHECK_ON = 341;
inline constexpr int kRoomNameBytes = 24;
inline constexpr int kRoomPasswordChars = 15;
inline constexpr int kRoomsPerGroup = 80;
inline constexpr UINT IDD_CREATE_SUPPORT_ROOM = 227;
inline constexpr int kSupportRoomSize = 5;

class CRichEditCtrlEx {
 public:
  explicit CRichEditCtrlEx(int limit = kRoomNameBytes) : limit_(limit) {}
  void Attach(HWND edit) { edit_ = edit; }
  void SetLimit(int bytes) { limit_ = bytes; }
  // On every change: a text over the limit is put back to the last accepted one.
  void OnChange();

 private:
  HWND edit_ = nullptr;
  int limit_;
  std::string accepted_;
};

// The group, name and password controls both room dialogs open with.
std::vector<plat::DialogItemResource> RoomDialogItems();
// Fills both password edits with a stored password, kept whole (a digest
// is longer than a typed password may be), and ticks "private".
void ShowStoredPassword(HWND dialog, const std::string& password);
// With "private" ticked: the typed password once both edits hold the same
// text (compared exactly); refused (false) when one is empty or they differ.
bool RoomPasswordGiven(HWND dialog, std::string& password);

// The face both room dialogs paint (all editions but 135 for the create-room
// dialog).
inline constexpr COLORREF kRoomDialogFace = RGB(250, 251, 250);
// The drag by the body both room dialogs answer: true when the message was
// answered (`result`).
bool RoomDialogDragMessage(HWND dialog, UINT message, LRESULT* result);
// Makes the check box `id` a toolkit check button with the dialogs' pictures.
void AttachCheckButton(CTkButton& button, CWnd* dialog, UINT id);

// The checks both room dialogs make on OK; each shows its refusal and says
// whether the dialog goes on.
bool RoomCountAllows(int group);
// The trimmed name of edit 1043; refused when empty.
bool RoomNameGiven(HWND dialog, std::string& name);
// Refused when it holds one of ' \ / : * ? " < > |.
bool RoomNameClean(const std::string& name);

class CDlgCreateRoom : public CTkDialog {
 public:
  // Edit mode when both the group value and the room are non-zero.
  CDlgCreateRoom(int groupValue, int room, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  // Results, read after OK.
  int GetGroup() const { return group_; }
  int GetRoom() const { return room_; }
  int GetGroupValue() const { return groupValue_; }
  int GetListIndex() const { return listIndex_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FillGroups();
  void UpdateControls();
  void OnRoomTypeClicked(UINT id);
  // Without the fixed-position box: the buttons move up and the window ends below them.
  void Compact();
  // The pickers' date and time texts of the room's sub-room data row.
  void ShowSchedule(const std::string& date, const std::string& time);
  std::string PickerText(UINT id) const;
  bool SecondRoomType() const;
  bool Refuse(const char* text, UINT focus = 0, UINT icon = MB_ICONINFORMATION);

  int groupValue_;
  int group_ = 0;
  int room_;
  int listIndex_ = -1;
  bool editing_;
  std::string storedPassword_;
  CRichEditCtrlEx name_;
  CTkButton privateCheck_, fixedCheck_, talkCheck_;
};

// SiteCode 45's remote-support room (dialog 227): a name only, in the own
// group, with 5 seats and no password.
class CDlgCreateSupportRoom : public CDialog {
 public:
  CDlgCreateSupportRoom(int group, int room, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  int GetGroup() const { return group_; }
  int GetRoom() const { return room_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int group_;
  int room_;
  bool editing_;
  CRichEditCtrlEx name_;
};
