/*
 * Runs the dialog that creates a paid room or edits an existing one. A non-zero group and room
 * together select editing: the stored room is then loaded into the controls, and group, size and
 * guests are locked. On OK the entries are checked in turn and gathered into one RoomFields, which
 * goes to the server as an update or a create request. The dialog closes with IDOK only if that
 * request succeeds, and keeps the group, room and list index for its caller.
 */
#include "PaidRoomDialog.h"

#include <algorithm>
#include <vector>

#include "GlobalSettings.h"
#include "LobbyRules.h"
#include "Md5.h"
#include "RoomRecords.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "ServerPacket.h"
#include "SessionLists.h"
#include "plat/resource.h"

using namespace lobby_rules;

namespace {

// The order matters, because a row of the size list is used directly as an index here: rows 0, 1
// and 2 mean 2, 3 and 5. Another size also needs the loop bound and the clamp that assume three
// entries changed.
constexpr int kPaidSizes[] = {2, 3, 5};
// Preselected when editing a room whose extra information can't be loaded.
constexpr int kDefaultGuests = 5;

PLAT_RESOURCES(PaidRoomResources) {
  plat::DialogResource d;
  d.id = IDD_CREATE_PAID_ROOM;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  d.cx = 240;
  d.cy = 200;
  d.caption = "Create Room";
  d.items = RoomDialogItems();
  d.items.insert(d.items.end(), {
      {"COMBOBOX", IDC_ROOM_SIZE, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 7, 94, 105, 80, ""},
      {"COMBOBOX", IDC_PAID_GUESTS, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 125, 94, 105, 120, ""},
      {"STATIC", IDC_PAID_COUNT_LABEL, 0, 0, 7, 112, 60, 10, "Participants"},
      {"COMBOBOX", IDC_PAID_COUNT, WS_TABSTOP | CBS_DROPDOWNLIST, 0, 80, 110, 60, 120, ""},
      {"STATIC", 1051, WS_VISIBLE | SS_ETCHEDHORZ, 0, 7, 128, 223, 1, ""},
      {"STATIC", IDC_PAID_HOST_LABEL, WS_VISIBLE, 0, 7, 134, 60, 10, "Owner ID"},
      {"COMBOBOX", IDC_PAID_HOST, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 80, 132, 150, 120, ""},
      {"BUTTON", IDC_PAID_FAKE, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 152, 200, 10,
       "Fake room 으로 생성합니다."},
      {"BUTTON", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 120, 178, 50, 14, "OK"},
      {"BUTTON", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 180, 178, 50, 14, "Cancel"},
  });
  plat::RegisterDialog(std::move(d));
}

// Both ends are included. The lists here start at 1, so row 0 means one person and the number is
// the row plus one.
void Fill(HWND combo, int from, int to) {
  for (int n = from; n <= to; ++n)
    ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((std::to_string(n) + " Person").c_str()));
}

std::string Text(HWND dialog, UINT id) {
  CString text;
  CWnd::FromHandle(dialog)->GetDlgItemText(id, text);
  return text.GetString();
}

// Gives -1 when nothing is selected, which each caller has to handle.
int Selected(HWND dialog, UINT id) { return static_cast<int>(::SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0)); }

void Refuse(const char* text, UINT icon = MB_ICONINFORMATION) {
  ::MessageBox(nullptr, text, TheSettings().GetProgramTitle().c_str(), MB_OK | icon | MB_TOPMOST);
}

}  // namespace

CDlgCreatePaidRoom::CDlgCreatePaidRoom(int group, int room, CWnd* parent)
    : CTkDialog(IDD_CREATE_PAID_ROOM, parent), group_(group), room_(room), editing_(group != 0 && room != 0) {}

bool CDlgCreatePaidRoom::Manager() const { return Role() == kSupportor; }

BOOL CDlgCreatePaidRoom::OnInitDialog() {
  CTkDialog::OnInitDialog();
  SetBackgroundColor(kRoomDialogFace, FALSE);
  AttachCheckButton(privateCheck_, this, IDC_ROOM_PRIVATE);
  AttachCheckButton(fakeCheck_, this, IDC_PAID_FAKE);
  name_.Attach(::GetDlgItem(m_hWnd, IDC_ROOM_NAME));
  for (UINT id : {IDC_ROOM_PASSWORD1, IDC_ROOM_PASSWORD2}) ::SendDlgItemMessage(m_hWnd, id, EM_LIMITTEXT, kRoomPasswordChars, 0);
  // Groups below 900 (950 with the company flag), selected by the passed group.
  HWND groups = ::GetDlgItem(m_hWnd, IDC_ROOM_GROUP);
  const int limit = TheSettings().GetCompanyEdition() ? 950 : 900;
  const CRoomList& rooms = TheRoomList();
  for (int i = 0; i < rooms.GetGroupCount(); ++i) {
    const int number = rooms.GetGroupNumberAt(i);
    const GroupRecord* group = rooms.FindGroup(number);
    // Skipped groups leave no gap in the list, so a row number does not match the index in the
    // room list.
    if (!group || number >= limit) continue;
    // The returned row is where the text really went, even if the list sorts itself. The group
    // number is stored with that row, and OnOK reads it back from there.
    const LRESULT row = ::SendMessage(groups, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(StripGroupPrefix(group->name).c_str()));
    ::SendMessage(groups, CB_SETITEMDATA, static_cast<WPARAM>(row), number);
    if (number == group_) ::SendMessage(groups, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
  }
  HWND sizes = ::GetDlgItem(m_hWnd, IDC_ROOM_SIZE);
  for (int size : kPaidSizes)
    ::SendMessage(sizes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((std::to_string(size) + " Person").c_str()));
  ::SendMessage(sizes, CB_SETCURSEL, 0, 0);
  Fill(::GetDlgItem(m_hWnd, IDC_PAID_GUESTS), 1, 10);
  Fill(::GetDlgItem(m_hWnd, IDC_PAID_COUNT), 1, 15);
  ::SendDlgItemMessage(m_hWnd, IDC_PAID_GUESTS, CB_SETCURSEL, 0, 0);
  HWND host = ::GetDlgItem(m_hWnd, IDC_PAID_HOST);
  if (Manager()) {
    // Sized for the largest packet body, since the reply is written straight into this buffer.
    std::vector<char> reply(kServerPacketMaxBody);
    int length = 0;
    // If the request fails the owner list stays empty, and OnOK then turns a manager away for want
    // of a selected owner.
    if (TheServerLink().SendCommand681Request(reply.data(), length)) {
      COrganiserList organisers;
      organisers.Parse(reply.data(), length);
      for (int i = 0; i < organisers.GetCount(); ++i)
        ::SendMessage(host, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(organisers.GetAt(i)->userId));
    }
  } else {
    // Others don't choose an owner; OnOK uses their own id.
    for (UINT id : {IDC_PAID_HOST, IDC_PAID_HOST_LABEL, 1051u, IDC_PAID_FAKE}) ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
  }
  if (editing_) {
    RoomRecord room{};
    // The room may be gone from the list by now, in which case the dialog closes as cancelled
    // before anything is shown to edit.
    if (!TheRoomList().GetRoom(group_, room_, room)) {
      EndDialog(IDCANCEL);
      return TRUE;
    }
    SetDlgItemText(IDC_ROOM_NAME, room.roomName);
    name_.OnChange();
    if (room.AsksPassword()) {
      // Kept so that OnOK can tell an untouched password from a newly typed one.
      storedPassword_ = room.password;
      ShowStoredPassword(m_hWnd, storedPassword_);
    }
    // A stored size that is not in the table leaves the first row selected.
    for (int i = 0; i < 3; ++i)
      if (kPaidSizes[i] == room.maxUsers) ::SendMessage(sizes, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    CRoomExtraInfo extra;
    // The number is forced into 1 to 10 and then lowered by one to give the row: 5 selects row 4,
    // 0 selects row 0 and 14 selects row 9.
    const int guests = extra.Load(room_) ? extra.number : kDefaultGuests;
    ::SendDlgItemMessage(m_hWnd, IDC_PAID_GUESTS, CB_SETCURSEL, static_cast<WPARAM>(std::clamp(guests, 1, 10) - 1), 0);
    if (Manager() && TheFakeRoomList().Contains(room_)) {
      // Starting at -1 searches the whole list. An owner who is not in it gives -1 again, which
      // clears the selection.
      const LRESULT owner = ::SendMessage(host, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(room.ownerId));
      ::SendMessage(host, CB_SETCURSEL, static_cast<WPARAM>(owner), 0);
      CheckDlgButton(IDC_PAID_FAKE, BST_CHECKED);
      ::SendDlgItemMessage(m_hWnd, IDC_PAID_COUNT, CB_SETCURSEL, static_cast<WPARAM>(TheFakeRoomList().GetCount(room_) - 1), 0);
    }
    // Disabled lists keep their selection, so OnOK can still read the group and size from them.
    for (UINT id : {IDC_ROOM_GROUP, IDC_ROOM_SIZE, IDC_PAID_GUESTS}) ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    if (Manager())
      for (UINT id : {IDC_PAID_HOST, IDC_PAID_FAKE}) ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    SetWindowText("Edit Room Information");
    SetDlgItemText(IDOK, "Edit");
    SetDlgItemText(1163, "Edit room name.");
  }
  // Comes last so the password boxes follow the final state of the private check box. Passing
  // false leaves the focus alone while the dialog opens.
  UpdatePasswords(false);
  return TRUE;
}

void CDlgCreatePaidRoom::UpdatePasswords(bool focus) {
  const bool on = IsDlgButtonChecked(IDC_ROOM_PRIVATE) == BST_CHECKED;
  for (UINT id : {IDC_ROOM_PASSWORD1, IDC_ROOM_PASSWORD2}) ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
  // Only a user's click moves the focus, and only when the box was ticked; the old text is
  // selected so typing replaces it.
  if (focus && on) {
    HWND edit = ::GetDlgItem(m_hWnd, IDC_ROOM_PASSWORD1);
    ::SetFocus(edit);
    ::SendMessage(edit, EM_SETSEL, 0, -1);
  }
}

// Each failed check returns without closing, so the user can correct the entry and press OK again.
// Nothing is sent until all of them have passed.
void CDlgCreatePaidRoom::OnOK() {
  const int index = Selected(m_hWnd, IDC_ROOM_GROUP);
  // No selection becomes group 0, which ends the attempt silently on the next line.
  const int group = index < 0 ? 0 : static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_ROOM_GROUP, CB_GETITEMDATA, index, 0));
  if (group == 0) return;
  RoomFields fields;
  fields.group = group;
  // The limit concerns new rooms; an edit adds none and must work in a full group.
  if (!editing_ && !RoomCountAllows(group)) return;
  if (!RoomNameGiven(m_hWnd, fields.name)) return;
  const bool privateRoom = IsDlgButtonChecked(IDC_ROOM_PRIVATE) == BST_CHECKED;
  std::string password;
  if (privateRoom && !RoomPasswordGiven(m_hWnd, password)) return;
  fields.flags = privateRoom ? 1 : 0;
  if (!RoomNameClean(fields.name)) return;
  // The clamp turns a missing selection (-1) into row 0, a room for 2.
  fields.size = kPaidSizes[std::clamp(Selected(m_hWnd, IDC_ROOM_SIZE), 0, 2)];
  const int guests = Selected(m_hWnd, IDC_PAID_GUESTS) + 1;
  std::string owner = TheSettings().id;
  if (Manager()) {
    const int host = Selected(m_hWnd, IDC_PAID_HOST);
    if (host < 0) return Refuse("주관자를 선택하십시오.", MB_ICONERROR);
    owner = Text(m_hWnd, IDC_PAID_HOST);
    if (IsDlgButtonChecked(IDC_PAID_FAKE) == BST_CHECKED) {
      fields.fakeFlag = 1;
      // For example, size 3 with guest row 4 gives 3 + 5 = 8.
      fields.fakeCount = fields.size + guests;
    }
  }
  // An unchanged password is sent just as it was stored. If the stored text is already a hash,
  // hashing it again would produce a different password.
  if (privateRoom && !(editing_ && password == storedPassword_) && TheServerOptions().Md5RoomPassword())
    password = ComputeMd5OfBuffer(password.data(), password.size()).GetString();
  fields.password = privateRoom ? password : std::string();
  if (editing_) {
    fields.room = room_;
    if (!TheServerLink().SendRoomUpdateRequest(fields)) return Refuse("Room info update failed.", MB_ICONERROR);
  } else {
    // The owner is filled in only for a new room; an update leaves these fields at their initial
    // values.
    fields.ownerId = owner;
    fields.secondId = owner;
    // Returns the new room number, with 0 meaning failure.
    const int created = TheServerLink().SendRoomCreateRequest(fields);
    if (!created) return Refuse("Room creation failed.", MB_ICONERROR);
    room_ = created;
    // The guest number travels in a request of its own that names the room, so it can only follow
    // a successful creation.
    TheServerLink().SendCommand501Request(room_, guests);
  }
  // Set only after success, so a refused request leaves the caller's group and list index as they
  // were.
  group_ = group;
  listIndex_ = index;
  EndDialog(IDOK);
}

LRESULT CDlgCreatePaidRoom::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT answered = 0;
  if (RoomDialogDragMessage(m_hWnd, message, &answered)) return answered;
  if (message == WM_COMMAND) {
    if (LOWORD(wParam) == IDC_ROOM_NAME && HIWORD(wParam) == EN_CHANGE) {
      name_.OnChange();
      return 0;
    }
    // There is no return here, so the click also gets the base class's normal handling.
    if (LOWORD(wParam) == IDC_ROOM_PRIVATE) UpdatePasswords(true);
  }
  return CTkDialog::WindowProc(message, wParam, lParam);
}
