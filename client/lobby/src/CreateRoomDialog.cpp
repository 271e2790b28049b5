/*
 * Builds the room creation dialogs and turns their input into a create or update request to the
 * server. Non-zero group and room numbers given to a constructor mean editing; otherwise a new
 * room is made. OnInitDialog fills the controls, and WindowProc feeds changes to the name limiter
 * and, in the larger dialog, to UpdateControls. OnOK checks the fields, sends the request and
 * closes the dialog only on success, leaving the room and group in members. The helpers between
 * the two parts check the name, password and room count and show their own message on refusal.
 */
#include "CreateRoomDialog.h"

#include <cstdio>

#include "GlobalSettings.h"
#include "LobbyRules.h"
#include "Md5.h"
#include "PathUtils.h"
#include "RoomDialogRules.h"
#include "RoomRecords.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "ServerSql.h"
#include "SessionLists.h"
#include "plat/resource.h"

using namespace lobby_rules;

namespace {

constexpr int kDefaultRateIndex = 4;  // "5"

PLAT_RESOURCES(CreateRoomResources) {
  plat::DialogResource d;
  d.id = IDD_CREATE_ROOM;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  d.cx = 240;
  d.cy = 190;
  d.caption = "Create Room";
  d.items = RoomDialogItems();
  // The two compact statics stay hidden and are only place markers: Compact reads their rectangles
  // to move OK and Cancel. Items without WS_VISIBLE start out hidden.
  d.items.insert(d.items.end(), {
      {"BUTTON", IDC_ROOM_FIXED, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 94, 150, 10,
       "Room with fixed user position."},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 7, 112, 60, 10, "Room size"},
      {"COMBOBOX", IDC_ROOM_SIZE, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 80, 110, 150, 120, ""},
      {"STATIC", IDC_ROOM_RATE_LABEL, 0, 0, 7, 130, 60, 10, "Frame rate"},
      {"COMBOBOX", IDC_ROOM_RATE, WS_TABSTOP | CBS_DROPDOWNLIST, 0, 80, 128, 60, 120, ""},
      {"BUTTON", IDC_ROOM_TALK, WS_TABSTOP | BS_AUTOCHECKBOX, 0, 150, 130, 80, 10, "Use talk permission"},
      {"BUTTON", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 120, 168, 50, 14, "OK"},
      {"BUTTON", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 180, 168, 50, 14, "Cancel"},
      {"STATIC", IDC_ROOM_BUTTON_SEPARATOR, WS_VISIBLE | SS_ETCHEDHORZ, 0, 7, 162, 223, 1, ""},
      {"STATIC", IDC_ROOM_COMPACT_OK, 0, 0, 120, 130, 50, 14, ""},
      {"STATIC", IDC_ROOM_COMPACT_CANCEL, 0, 0, 180, 130, 50, 14, ""},
      {"STATIC", IDC_ROOM_TYPE_SEPARATOR, WS_VISIBLE | SS_ETCHEDHORZ, 0, 7, 143, 223, 1, ""},
      {"STATIC", IDC_ROOM_TYPE_LABEL, WS_VISIBLE, 0, 7, 148, 60, 10, "Room type"},
      {"BUTTON", IDC_ROOM_TYPE_FIRST, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 80, 148, 70, 10,
       "Meeting room"},
      {"BUTTON", IDC_ROOM_TYPE_SECOND, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 150, 148, 80, 10, "Lecture room (40)"},
  });
  // The copy must be taken before the next line moves d away.
  plat::DialogResource edition135 = d;
  plat::RegisterDialog(std::move(d));

  // editionCode 135: the same with the meeting's date and time, and its texts in Korean.
  edition135.id = IDD_CREATE_ROOM_135;
  // 24 units taller than the 190 of the plain dialog, the same distance the buttons move down,
  // from 168 to 192.
  edition135.cy = 214;
  edition135.caption = "방 만들기";
  for (plat::DialogItemResource& item : edition135.items) {
    // The markers get the same row as the real buttons, so Compact leaves OK and Cancel below the
    // date row instead of pulling them up over it.
    if (item.id == IDOK || item.id == IDCANCEL || item.id == IDC_ROOM_COMPACT_OK || item.id == IDC_ROOM_COMPACT_CANCEL)
      item.y = 192;
    if (item.id == IDC_ROOM_BUTTON_SEPARATOR) item.y = 186;
    if (item.id == IDC_ROOM_TYPE_LABEL) item.text = "방 종류";
    if (item.id == IDC_ROOM_TYPE_FIRST) item.text = "회의실";
    if (item.id == IDC_ROOM_TYPE_SECOND) item.text = "강의실 (40명)";
    if (item.id == IDCANCEL) item.text = "취소";
  }
  edition135.items.insert(edition135.items.end(), {
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 7, 166, 60, 10, "회의 일시"},
      {DATETIMEPICK_CLASS, IDC_ROOM_DATE, WS_VISIBLE | WS_TABSTOP | DTS_SHORTDATEFORMAT, 0, 80, 164, 70, 14, ""},
      {DATETIMEPICK_CLASS, IDC_ROOM_TIME, WS_VISIBLE | WS_TABSTOP | DTS_TIMEFORMAT, 0, 155, 164, 75, 14, ""},
  });
  plat::RegisterDialog(std::move(edition135));

  plat::DialogResource support;
  support.id = IDD_CREATE_SUPPORT_ROOM;
  support.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  support.cx = 220;
  support.cy = 90;
  support.caption = "방사선원 원격지원실 생성";
  support.items = {
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 7, 7, 206, 10, "개설할 원격지원실 이름을 입력하십시오."},
      {"EDIT", IDC_ROOM_NAME, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 7, 20, 206, 14, ""},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 7, 38, 206, 10, "(한글 12자리, 영숫자 24자리)"},
      {"BUTTON", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 100, 68, 50, 14, "OK"},
      {"BUTTON", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 160, 68, 50, 14, "Cancel"},
  };
  plat::RegisterDialog(std::move(support));
}

// The box has no owner window, so MB_TOPMOST is what keeps it in front of the dialog.
void Box(const char* text, UINT icon = MB_ICONINFORMATION) {
  ::MessageBox(nullptr, text, TheSettings().GetProgramTitle().c_str(), MB_OK | icon | MB_TOPMOST);
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Text of blanks only ends here; going on would call substr with npos, which throws.
  if (first == std::string::npos) return "";
  // For " Room 1 " the first kept position is 1 and the last is 6, so 6 - 1 + 1 = 6 characters
  // remain.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string ItemText(HWND dialog, UINT id) {
  CString text;
  CWnd::FromHandle(dialog)->GetDlgItemText(id, text);
  return text.GetString();
}

}  // namespace

// ===== what both dialogs share

std::vector<plat::DialogItemResource> RoomDialogItems() {
  return {
      {"STATIC", 1092, WS_VISIBLE, 0, 7, 9, 70, 10, "Conference group"},
      {"COMBOBOX", IDC_ROOM_GROUP, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 80, 7, 150, 80, ""},
      {"STATIC", 1163, WS_VISIBLE, 0, 7, 27, 220, 10, "Enter room name that you want to create."},
      {"EDIT", IDC_ROOM_NAME, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 7, 40, 223, 14, ""},
      {"BUTTON", IDC_ROOM_PRIVATE, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 60, 150, 10,
       "Make this room private."},
      {"EDIT", IDC_ROOM_PASSWORD1, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 0, 7, 74, 105, 14,
       ""},
      {"EDIT", IDC_ROOM_PASSWORD2, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 0, 125, 74, 105,
       14, ""},
  };
}

void ShowStoredPassword(HWND dialog, const std::string& password) {
  // The limit grows with the stored text, so a digest longer than kRoomPasswordChars still fits.
  // Both fields get the same text, which lets an untouched password pass the comparison in
  // RoomPasswordGiven.
  const int limit = std::max<int>(kRoomPasswordChars, static_cast<int>(password.size()));
  for (UINT id : {IDC_ROOM_PASSWORD1, IDC_ROOM_PASSWORD2}) {
    ::SendDlgItemMessage(dialog, id, EM_LIMITTEXT, limit, 0);
    ::SetDlgItemText(dialog, id, password.c_str());
  }
  ::CheckDlgButton(dialog, IDC_ROOM_PRIVATE, BST_CHECKED);
}

// The output holds the first field's text even when the result is false, so callers must use it
// only on true. The comparison is exact, including case and blanks.
bool RoomPasswordGiven(HWND dialog, std::string& password) {
  password = ItemText(dialog, IDC_ROOM_PASSWORD1);
  const std::string confirmation = ItemText(dialog, IDC_ROOM_PASSWORD2);
  if (password.empty() || confirmation.empty()) {
    Box("Please enter room password.");
    ::SetFocus(::GetDlgItem(dialog, IDC_ROOM_PASSWORD1));
    return false;
  }
  if (password != confirmation) {
    Box("Password does not match.");
    return false;
  }
  return true;
}

bool RoomCountAllows(int group) {
  // Same as count < kRoomsPerGroup: the last free place may still be taken, and a full group is
  // refused.
  if (TheRoomList().GetRoomCount(group) <= kRoomsPerGroup - 1) return true;
  char text[128];
  std::snprintf(text, sizeof text, "Allowed number of rooms per group is %d.", kRoomsPerGroup);
  Box(text);
  return false;
}

bool RoomNameGiven(HWND dialog, std::string& name) {
  // The caller gets the name without outer blanks, so a name of blanks alone counts as missing.
  name = Trimmed(ItemText(dialog, IDC_ROOM_NAME));
  if (!name.empty()) return true;
  Box("Please enter room name.");
  ::SetFocus(::GetDlgItem(dialog, IDC_ROOM_NAME));
  return false;
}

bool RoomNameClean(const std::string& name) {
  if (!HasSpecialCharacter(name)) return true;
  char text[256];
  std::snprintf(text, sizeof text, "Special character('\\/:*?\"<>|) is not permitted in %s", "Conference room name");
  Box(text);
  return false;
}

// Passes a press on the body off as a press on the caption, and Windows then runs its own move
// loop. Controls get their own mouse messages, so clicks on them do not arrive here. On true the
// caller must return the result and stop.
bool RoomDialogDragMessage(HWND dialog, UINT message, LRESULT* result) {
  if (message != WM_LBUTTONDOWN) return false;
  // The body is a handle to drag the dialog by.
  ::ReleaseCapture();
  ::SendMessage(dialog, WM_NCLBUTTONDOWN, HTCAPTION, 0);
  *result = 0;
  return true;
}

void AttachCheckButton(CTkButton& button, CWnd* dialog, UINT id) {
  if (!button.SubclassDlgItem(id, dialog)) return;
  button.SetCheckImages(IDB_ROOM_CHECK_OFF, IDB_ROOM_CHECK_ON);
}

// ===== CRichEditCtrlEx

void CRichEditCtrlEx::OnChange() {
  // Runs after the edit has already changed, so an overlong text is not prevented but replaced by
  // the last accepted one. With a limit of 5 and "abcde" accepted, typing "f" gives 6 bytes, and
  // "abcde" comes back with the caret at 5.
  if (!edit_) return;
  const int length = ::GetWindowTextLength(edit_);
  // One more byte than the text, because GetWindowText also writes a terminator; the resize below
  // cuts it off again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  ::GetWindowText(edit_, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  // The length is in bytes, so a Korean character in a double-byte code page uses up two. Putting
  // the accepted text back can raise EN_CHANGE again; that nested call passes this test and ends
  // there.
  if (static_cast<int>(text.size()) <= limit_) {
    accepted_ = text;
    return;
  }
  ::SetWindowText(edit_, accepted_.c_str());
  const int end = static_cast<int>(accepted_.size());
  ::SendMessage(edit_, EM_SETSEL, end, end);
}

// ===== CDlgCreateRoom

CDlgCreateRoom::CDlgCreateRoom(int groupValue, int room, CWnd* parent)
    : CTkDialog(Edition() == 135 ? IDD_CREATE_ROOM_135 : IDD_CREATE_ROOM, parent),
      groupValue_(groupValue),
      room_(room),
      editing_(groupValue != 0 && room != 0) {}

// The radio buttons exist in both templates but are hidden outside edition 135, so the edition is
// tested as well.
bool CDlgCreateRoom::SecondRoomType() const {
  return Edition() == 135 && IsDlgButtonChecked(IDC_ROOM_TYPE_SECOND) == BST_CHECKED;
}


void CDlgCreateRoom::ShowSchedule(const std::string& date, const std::string& time) {
  SYSTEMTIME value{};
  // Each text is parsed by itself; one that cannot be parsed leaves its picker as it was.
  if (ParseDateTimeText(CString(date.c_str()), value))
    SendDlgItemMessage(IDC_ROOM_DATE, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
  // Cleared so that nothing of the date is carried into the time.
  value = SYSTEMTIME{};
  if (ParseDateTimeText(CString(time.c_str()), value))
    SendDlgItemMessage(IDC_ROOM_TIME, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
}

// Only the edition 135 template has the pickers, so OnOK calls this only for that edition.
std::string CDlgCreateRoom::PickerText(UINT id) const {
  SYSTEMTIME value{};
  ::SendDlgItemMessage(m_hWnd, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&value));
  return FormatSystemTime(value).GetString();
}

// Outside edition 135 fixed positions and the second room type exclude each other: ticking the
// first selects the first type, and choosing the second type clears the tick. In edition 135 only
// the first half applies. UpdateControls follows because the size list depends on the type.
void CDlgCreateRoom::OnRoomTypeClicked(UINT id) {
  if (id == IDC_ROOM_FIXED) {
    if (IsDlgButtonChecked(IDC_ROOM_FIXED) == BST_CHECKED)
      CheckRadioButton(IDC_ROOM_TYPE_FIRST, IDC_ROOM_TYPE_SECOND, IDC_ROOM_TYPE_FIRST);
  } else if (id == IDC_ROOM_TYPE_SECOND && Edition() != 135) {
    CheckDlgButton(IDC_ROOM_FIXED, BST_UNCHECKED);
  }
  UpdateControls();
}

void CDlgCreateRoom::FillGroups() {
  HWND combo = ::GetDlgItem(m_hWnd, IDC_ROOM_GROUP);
  const CRoomList& rooms = TheRoomList();
  // The item data carries the group value that OnInitDialog looks for and OnOK reads back.
  // CB_ADDSTRING returns the row it used, so the value lands on the right one.
  auto add = [&](const std::string& name, int value) {
    const LRESULT row = ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ::SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(row), value);
  };
  for (int i = 0; i < rooms.GetGroupCount(); ++i) {
    const int number = rooms.GetGroupNumberAt(i);
    const GroupRecord* group = rooms.FindGroup(number);
    // Groups without a record or not offered are left out, so a row index here is not an index
    // into the room list.
    if (group && GroupOffered(number)) add(StripGroupPrefix(group->name), number);
  }
  if (TheSettings().GetCompanyEdition()) {
    // ExtraGroupValue is not told which group it is for, so the value does not tell these rows
    // apart; OnOK also keeps the row in listIndex_.
    for (int i = 0; i < extraGroups.GetCount(); ++i) add(StripGroupPrefix(extraGroups.GetAt(i)->name), ExtraGroupValue());
  }
}

BOOL CDlgCreateRoom::OnInitDialog() {
  CTkDialog::OnInitDialog();
  if (Edition() != 135) SetBackgroundColor(kRoomDialogFace, FALSE);
  AttachCheckButton(privateCheck_, this, IDC_ROOM_PRIVATE);
  AttachCheckButton(fixedCheck_, this, IDC_ROOM_FIXED);
  AttachCheckButton(talkCheck_, this, IDC_ROOM_TALK);
  // The limiter is attached and given its limit before any name is set, since OnChange does
  // nothing without an edit.
  name_.Attach(::GetDlgItem(m_hWnd, IDC_ROOM_NAME));
  name_.SetLimit(Edition() == 135 ? 2 * kRoomNameBytes : kRoomNameBytes);
  ::SendDlgItemMessage(m_hWnd, IDC_ROOM_PASSWORD1, EM_LIMITTEXT, kRoomPasswordChars, 0);
  ::SendDlgItemMessage(m_hWnd, IDC_ROOM_PASSWORD2, EM_LIMITTEXT, kRoomPasswordChars, 0);
  SetWindowText("Create Room");
  CheckRadioButton(IDC_ROOM_TYPE_FIRST, IDC_ROOM_TYPE_SECOND, IDC_ROOM_TYPE_FIRST);
  FillGroups();
  HWND rate = ::GetDlgItem(m_hWnd, IDC_ROOM_RATE);
  for (int i = 1; i <= 15; ++i)
    ::SendMessage(rate, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
  ::SendMessage(rate, CB_SETCURSEL, kDefaultRateIndex, 0);
  const RoomSizeList sizes = RoomSizes();
  HWND sizeList = ::GetDlgItem(m_hWnd, IDC_ROOM_SIZE);
  for (const RoomSize& entry : sizes.entries) {
    const LRESULT row = ::SendMessage(sizeList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.label.c_str()));
    ::SendMessage(sizeList, CB_SETITEMDATA, static_cast<WPARAM>(row), entry.size);
  }
  int roomSize = 0;
  if (editing_) {
    RoomRecord room{};
    // A room that has left the list meanwhile cannot be edited, so the dialog closes as if
    // cancelled.
    if (!TheRoomList().GetRoom(EffectiveGroup(groupValue_), room_, room)) {
      EndDialog(IDCANCEL);
      return TRUE;
    }
    SetDlgItemText(IDC_ROOM_NAME, room.roomName);
    // Records the stored name as accepted, so a later overlong edit falls back to it.
    name_.OnChange();
    // Kind 1 is a password, 2 is fixed positions and 3 is both, the same sums that OnOK puts into
    // fields.flags.
    if (room.lockKind == 1 || room.lockKind == 3) {
      // The stored password (a digest with md5RoomPassword) stays whole.
      storedPassword_ = room.password;
      ShowStoredPassword(m_hWnd, storedPassword_);
    }
    if (room.lockKind == 2 || room.lockKind == 3) CheckDlgButton(IDC_ROOM_FIXED, BST_CHECKED);
    roomSize = room.maxUsers;
    if (Edition() == 135) {
      if (const SubRoomDataRecord* row = TheSubRoomDataList().Find(room_)) ShowSchedule(row->temp[0], row->temp[1]);
      // Rooms of kSecondRoomTypeSize users or more count as the second type.
      if (room.maxUsers > kSecondRoomTypeSize - 1)
        CheckRadioButton(IDC_ROOM_TYPE_FIRST, IDC_ROOM_TYPE_SECOND, IDC_ROOM_TYPE_SECOND);
    }
    // 1163 is the prompt above the name field, set up in RoomDialogItems.
    SetDlgItemText(1163, "Edit room name.");
    SetWindowText("Edit Room Information");
    SetDlgItemText(IDOK, "Edit");
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ROOM_GROUP), FALSE);
    ::EnableWindow(sizeList, FALSE);
  }
  ::SendMessage(sizeList, CB_SETCURSEL, static_cast<WPARAM>(SizeSelection(sizes, roomSize)), 0);
  HWND groups = ::GetDlgItem(m_hWnd, IDC_ROOM_GROUP);
  const int site = Site();
  // Stays -1 when no row matches, which leaves the list without a selection; OnOK then returns
  // without a message until the user picks a group.
  int select = -1;
  if ((site == 74 || site == 94) && TheSettings().LaunchMode == 1) {
    select = 0;
  } else {
    const int count = static_cast<int>(::SendMessage(groups, CB_GETCOUNT, 0, 0));
    // The scan stops at the first row with the wanted value.
    for (int i = 0; i < count && select < 0; ++i)
      if (static_cast<int>(::SendMessage(groups, CB_GETITEMDATA, i, 0)) == groupValue_) select = i;
  }
  ::SendMessage(groups, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
  UpdateControls();
  return TRUE;
}

// Derives the state of the controls from the check marks, the site and the edition, so it can run
// again after any click.
void CDlgCreateRoom::UpdateControls() {
  const bool privateRoom = IsDlgButtonChecked(IDC_ROOM_PRIVATE) == BST_CHECKED;
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ROOM_PASSWORD1), privateRoom);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ROOM_PASSWORD2), privateRoom);
  // Hidden but still read by OnOK: the rate list keeps its default row, and the disabled talk box
  // stays unchecked.
  for (UINT id : {IDC_ROOM_TALK, IDC_ROOM_RATE_LABEL, IDC_ROOM_RATE}) ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ROOM_TALK), FALSE);
  const int site = Site();
  // Sites 67 and 99 keep the fixed position box and the full layout. Elsewhere Compact may run
  // many times; its markers never move, so each run gives the same places.
  if (site != 67 && site != 99) {
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_ROOM_FIXED), SW_HIDE);
    Compact();
  }
  // For a new room in edition 135 the last branch below sets the size list again and so has the
  // final word.
  if (site == 81 || site == 105 || site == 113 || site == 114) ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ROOM_SIZE), FALSE);
  if (Edition() != 135) {
    for (UINT id : {IDC_ROOM_TYPE_SEPARATOR, IDC_ROOM_TYPE_LABEL, IDC_ROOM_TYPE_FIRST, IDC_ROOM_TYPE_SECOND}) {
      ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
      ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    }
  } else if (!editing_) {
    // The second type is a room of one size.
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ROOM_SIZE), !SecondRoomType());
  }
}

bool CDlgCreateRoom::Refuse(const char* text, UINT focus, UINT icon) {
  ::MessageBox(nullptr, text, TheSettings().GetProgramTitle().c_str(), MB_OK | icon | MB_TOPMOST);
  // A focus of 0 leaves the focus where it is.
  if (focus) ::SetFocus(::GetDlgItem(m_hWnd, focus));
  return false;
}

// Each refusal returns without EndDialog, so the dialog stays open with its input. The members
// group_, groupValue_ and listIndex_ are set only after the server has accepted the room.
void CDlgCreateRoom::OnOK() {
  // Step 1.
  HWND groups = ::GetDlgItem(m_hWnd, IDC_ROOM_GROUP);
  const int index = static_cast<int>(::SendMessage(groups, CB_GETCURSEL, 0, 0));
  // No selection and a row with value 0 both end as 0, which means no group.
  const int value = index < 0 ? 0 : static_cast<int>(::SendMessage(groups, CB_GETITEMDATA, index, 0));
  if (value == 0) return;
  RoomFields fields;
  fields.group = EffectiveGroup(value);
  // Kind 9 needs extra groups and a value above 1000: 1001 gives 9, while 1000 gives 0.
  fields.kind = HasExtraGroups() && value > 1000 ? 9 : 0;
  // Steps 2 and 3.
  if (!editing_ && !RoomCountAllows(fields.group)) return;
  if (!RoomNameGiven(m_hWnd, fields.name)) return;
  // Step 4: the confirmation must match exactly.
  const bool privateRoom = IsDlgButtonChecked(IDC_ROOM_PRIVATE) == BST_CHECKED;
  const bool fixed = IsDlgButtonChecked(IDC_ROOM_FIXED) == BST_CHECKED;
  std::string password;
  if (privateRoom && !RoomPasswordGiven(m_hWnd, password)) return;
  // A private room with fixed positions gives 1 + 2 = 3, which OnInitDialog reads back as
  // lockKind.
  fields.flags = (privateRoom ? 1 : 0) + (fixed ? 2 : 0);
  // Step 5.
  HWND sizeList = ::GetDlgItem(m_hWnd, IDC_ROOM_SIZE);
  const int sizeIndex = static_cast<int>(::SendMessage(sizeList, CB_GETCURSEL, 0, 0));
  // Without a selected row the site's default size is used.
  fields.size = sizeIndex < 0 ? TheSettings().Site.DefaultRoomSize
                              : static_cast<int>(::SendMessage(sizeList, CB_GETITEMDATA, sizeIndex, 0));
  // Overrides the list, which is disabled for a new room of this type but still has a selected
  // row.
  if (SecondRoomType()) fields.size = kSecondRoomTypeSize;
  // Step 6.
  if (!RoomNameClean(fields.name)) return;
  // The password: an unchanged stored one goes back as it is, a new one as its digest where asked.
  if (privateRoom && !(editing_ && password == storedPassword_) && TheServerOptions().Md5RoomPassword())
    password = ComputeMd5OfBuffer(password.data(), password.size()).GetString();
  // Hashing a stored digest again would change the room's password, so the comparison with
  // storedPassword_ keeps an untouched one out of ComputeMd5OfBuffer.
  fields.password = privateRoom ? password : std::string();
  // Step 7: the meeting's date and time.
  const bool schedule = Edition() == 135;
  const std::string date = schedule ? PickerText(IDC_ROOM_DATE) : std::string();
  const std::string time = schedule ? PickerText(IDC_ROOM_TIME) : std::string();
  if (editing_) {
    fields.room = room_;
    // The schedule row is written first, and a failure here stops before the room request is sent.
    if (schedule && !TheSubRoomDataList().Update(room_, {date, time, "0", "", ""})) {
      Refuse("Room info update failed.", 0, MB_ICONERROR);
      return;
    }
    if (!TheServerLink().SendRoomUpdateRequest(fields)) {
      Refuse("Room info update failed.", 0, MB_ICONERROR);
      return;
    }
  } else {
    const GlobalSettings& s = TheSettings();
    fields.ownerId = s.id;
    fields.secondId = Edition() == 164 ? s.CompanyCode : s.id;
    fields.number = Edition() == 133 ? 1 : 0;
    // The result is the new room's number, with 0 for failure.
    const int created = TheServerLink().SendRoomCreateRequest(fields);
    if (!created) {
      Refuse("Room creation failed.", 0, MB_ICONERROR);
      return;
    }
    room_ = created;
    // A room whose schedule row cannot be written is taken back.
    if (schedule && !TheSubRoomDataList().Add(room_, {date, time, "", "", ""})) {
      TheServerLink().SendRoomDeleteRequest(fields.group, room_);
      // Clears the number of the deleted room. The dialog is still in create mode, so another OK
      // asks for a new room.
      room_ = 0;
      Refuse("Room creation failed.", 0, MB_ICONERROR);
      return;
    }
    // Rows count from 0 and rates from 1: the default row 4 is sent as rate 5.
    const int rate = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_ROOM_RATE, CB_GETCURSEL, 0, 0)) + 1;
    TheServerLink().SendCommand72Request(room_, rate, IsDlgButtonChecked(IDC_ROOM_TALK) == BST_CHECKED ? 1 : 0);
  }
  group_ = fields.group;
  groupValue_ = value;
  listIndex_ = index;
  EndDialog(IDOK);
}

// Moves the buttons onto their markers and shortens the window to fit. In edition 135 the markers
// share the buttons' row, so there the buttons stay and only the height is fitted.
void CDlgCreateRoom::Compact() {
  for (UINT id : {IDC_ROOM_TYPE_SEPARATOR, IDC_ROOM_BUTTON_SEPARATOR}) ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
  // GetWindowRect answers in screen coordinates, but MoveWindow takes a child's place relative to
  // its parent. Mapping the rectangle as 2 points converts both corners.
  auto placeOf = [this](UINT id) {
    RECT r{};
    ::GetWindowRect(::GetDlgItem(m_hWnd, id), &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const RECT ok = placeOf(IDC_ROOM_COMPACT_OK), cancel = placeOf(IDC_ROOM_COMPACT_CANCEL);
  ::MoveWindow(::GetDlgItem(m_hWnd, IDOK), ok.left, ok.top, ok.right - ok.left, ok.bottom - ok.top, TRUE);
  ::MoveWindow(::GetDlgItem(m_hWnd, IDCANCEL), cancel.left, cancel.top, cancel.right - cancel.left,
               cancel.bottom - cancel.top, TRUE);
  // The talk box keeps its column and size and takes only the row of the buttons.
  const RECT talk = placeOf(IDC_ROOM_TALK);
  ::MoveWindow(::GetDlgItem(m_hWnd, IDC_ROOM_TALK), talk.left, ok.top, talk.right - talk.left, talk.bottom - talk.top,
               TRUE);
  // The window ends 10 pixels below the buttons.
  RECT window{}, client{};
  ::GetWindowRect(m_hWnd, &window);
  ::GetClientRect(m_hWnd, &client);
  // The height of caption and borders. With a window of 300, a client area of 270 and OK ending at
  // 200, the frame is 30 and the new height is 200 + 10 + 30 = 240.
  const int frame = (window.bottom - window.top) - client.bottom;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left, ok.bottom + 10 + frame,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CDlgCreateRoom::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT answered = 0;
  if (RoomDialogDragMessage(m_hWnd, message, &answered)) return answered;
  if (message == WM_COMMAND) {
    if (LOWORD(wParam) == IDC_ROOM_NAME && HIWORD(wParam) == EN_CHANGE) {
      name_.OnChange();
      return 0;
    }
    // An automatic check box has already changed its state when this message arrives, so
    // UpdateControls reads the new one. The message still goes on to the base class.
    if (LOWORD(wParam) == IDC_ROOM_PRIVATE) UpdateControls();
    if (LOWORD(wParam) == IDC_ROOM_FIXED || LOWORD(wParam) == IDC_ROOM_TYPE_FIRST ||
        LOWORD(wParam) == IDC_ROOM_TYPE_SECOND)
      OnRoomTypeClicked(LOWORD(wParam));
  }
  return CTkDialog::WindowProc(message, wParam, lParam);
}

// ===== CDlgCreateSupportRoom

CDlgCreateSupportRoom::CDlgCreateSupportRoom(int group, int room, CWnd* parent)
    : CDialog(IDD_CREATE_SUPPORT_ROOM, parent), group_(group), room_(room), editing_(group != 0 && room != 0) {}

BOOL CDlgCreateSupportRoom::OnInitDialog() {
  CDialog::OnInitDialog();
  name_.Attach(::GetDlgItem(m_hWnd, IDC_ROOM_NAME));
  if (editing_) {
    RoomRecord room{};
    // The group is used as given here, without the EffectiveGroup step of the larger dialog.
    if (!TheRoomList().GetRoom(group_, room_, room)) {
      EndDialog(IDCANCEL);
      return TRUE;
    }
    SetDlgItemText(IDC_ROOM_NAME, room.roomName);
    name_.OnChange();
  }
  return TRUE;
}

// Asks only for a name and takes the rest from the settings and constants. A refusal or a failed
// request leaves the dialog open.
void CDlgCreateSupportRoom::OnOK() {
  const GlobalSettings& s = TheSettings();
  RoomFields fields;
  // The room goes to the group in the settings; the constructor's group served only to find the
  // room and choose the mode.
  fields.group = s.GroupNo;
  if (fields.group == 0) return;
  if (!editing_ && !RoomCountAllows(fields.group)) return;
  // The second check runs only when a name was given, so the user sees one message at a time.
  if (!RoomNameGiven(m_hWnd, fields.name) || !RoomNameClean(fields.name)) return;
  fields.size = kSupportRoomSize;
  if (TheServerOptions().Md5RoomPassword()) fields.password = ComputeMd5OfBuffer("", 0).GetString();
  if (editing_) {
    fields.room = room_;
    if (!TheServerLink().SendRoomUpdateRequest(fields)) {
      Box("Room info update failed.", MB_ICONERROR);
      return;
    }
  } else {
    fields.ownerId = s.id;
    fields.secondId = s.id;
    room_ = TheServerLink().SendRoomCreateRequest(fields);
    // 0 means failure and also leaves room_ without a room number.
    if (!room_) {
      Box("Room creation failed.", MB_ICONERROR);
      return;
    }
  }
  group_ = fields.group;
  EndDialog(IDOK);
}

// Handles only name changes, to keep the limit; the rest, including OK and Cancel, goes to the
// base class.
LRESULT CDlgCreateSupportRoom::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_ROOM_NAME && HIWORD(wParam) == EN_CHANGE) {
    name_.OnChange();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
