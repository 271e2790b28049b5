/*
 * Two dialogs whose results go to the server. The first shows who asks to enter the room and sends
 * an approval, or merely hides when dismissed. The second creates a room group, or changes an
 * existing one if it was given a group number other than 0, and closes with IDOK only after the
 * server request succeeded.
 */
#include "GroupDialogs.h"

#include <cstdio>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "RoomRecords.h"
#include "ServerLink.h"
#include "plat/resource.h"

namespace {

constexpr const char* kEntryQuestion = "%s님께서 강의실 입장 승인 요청을 하였습니다.\n승인 하시겠습니까?";
constexpr const char* kPaid = "유료";
constexpr const char* kFree = "무료";

PLAT_RESOURCES(GroupDialogResources) {
  plat::DialogResource entry;
  entry.id = IDD_ENTRY_REQUEST;
  entry.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
  entry.cx = 220;
  entry.cy = 100;
  entry.caption = "회의실 입장 요청";
  entry.items = {
      {"BUTTON", 1027, WS_VISIBLE | BS_GROUPBOX, 0, 7, 4, 206, 66, ""},
      {"STATIC", IDC_ENTRY_REQUEST_TEXT, 0, 0, 12, 14, 196, 52, ""},
      {"BUTTON", IDC_ENTRY_APPROVE, WS_VISIBLE | WS_TABSTOP, 0, 50, 78, 50, 14, "승인"},
      {"BUTTON", IDC_ENTRY_DISMISS, WS_VISIBLE | WS_TABSTOP, 0, 120, 78, 50, 14, "취소"},
  };
  plat::RegisterDialog(std::move(entry));

  plat::DialogResource group;
  group.id = IDD_ROOM_GROUP;
  group.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  group.cx = 220;
  group.cy = 110;
  group.caption = "강의실 그룹";
  group.items = {
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 7, 7, 206, 10, "개설할 강의실 그룹 이름을 입력하십시오."},
      {"EDIT", IDC_GROUP_NAME, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 7, 20, 206, 14, ""},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 7, 42, 206, 10, "강의실 그룹 타입을 선택하세요."},
      {"COMBOBOX", IDC_GROUP_KIND, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 7, 55, 100, 60, ""},
      {"BUTTON", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 100, 88, 50, 14, "OK"},
      {"BUTTON", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 160, 88, 50, 14, "Cancel"},
  };
  plat::RegisterDialog(std::move(group));
}

// The box has no owner window, so MB_TOPMOST is what keeps it above the dialog that raised it.
void Box(const char* text, UINT icon) {
  ::MessageBox(nullptr, text, TheSettings().GetProgramTitle().c_str(), MB_OK | icon | MB_TOPMOST);
}

}  // namespace

// ===== CDlgEntryRequest

CDlgEntryRequest::CDlgEntryRequest(const std::string& requesterId, CWnd* parent)
    : CDialog(IDD_ENTRY_REQUEST, parent), requesterId_(requesterId), displayName_(requesterId) {}

BOOL CDlgEntryRequest::OnInitDialog() {
  CDialog::OnInitDialog();
  CenterWindow();
  std::string alias;
  // displayName_ starts as the requester's id and is replaced only if the server delivers an
  // alias, so the question always has a name to show.
  if (TheServerLink().SendUserAliasRequest(requesterId_.c_str(), alias)) displayName_ = alias;
  return TRUE;
}

// Puts the name into the question when painting asks for it. The buffer holds 511 bytes and the
// closing zero; anything longer is cut.
std::string CDlgEntryRequest::GetText() const {
  char text[512];
  std::snprintf(text, sizeof text, kEntryQuestion, displayName_.c_str());
  return text;
}

// Without a controller the request goes out with an empty owner and room 0. The window is hidden,
// not destroyed, so its owner still has to dispose of it.
void CDlgEntryRequest::Approve() {
  ConferenceController* controller = GetConferenceController();
  const std::string owner = controller ? controller->GetCurrentOwnerId() : std::string();
  const int room = controller ? controller->GetRoomKey() : 0;
  TheServerLink().SendCommand761Request(owner.c_str(), requesterId_.c_str(), room);
  ShowWindow(SW_HIDE);
}

LRESULT CDlgEntryRequest::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_ENTRY_APPROVE) {
    Approve();
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_ENTRY_DISMISS) {
    ShowWindow(SW_HIDE);
    return 0;
  }
  if (message == WM_PAINT) {
    // The base class paints first, since its background would otherwise cover the text. The update
    // region is used up by then, so the drawing below takes its own device context.
    const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
    // The text control has no WS_VISIBLE and only marks the place. Its rectangle comes in screen
    // coordinates and is converted to the dialog's as two points, the top left and bottom right
    // corners.
    RECT area{};
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_ENTRY_REQUEST_TEXT), &area);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    HDC dc = ::GetDC(m_hWnd);
    // Ten points turned into pixels: at 96 dots per inch, 10 * 96 / 72 rounds to 13. The minus
    // sign asks for that character height rather than a line height.
    HFONT font = ::CreateFont(-::MulDiv(10, ::GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_BOLD, 0, 0, 0,
                              DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    // The former font is kept because it must be selected again before the new one can be deleted.
    HGDIOBJ old = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 255));
    ::DrawText(dc, GetText().c_str(), -1, &area, DT_CENTER | DT_VCENTER);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    ::ReleaseDC(m_hWnd, dc);
    return result;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ===== CDlgRoomGroup

CDlgRoomGroup::CDlgRoomGroup(int group, CWnd* parent) : CDialog(IDD_ROOM_GROUP, parent), group_(group) {}

BOOL CDlgRoomGroup::OnInitDialog() {
  CDialog::OnInitDialog();
  // The order of the two entries matters: OnOK takes index 0 as paid and sends "private", while
  // index 1 is free and becomes "public".
  HWND kind = ::GetDlgItem(m_hWnd, IDC_GROUP_KIND);
  ::SendMessage(kind, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPaid));
  ::SendMessage(kind, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kFree));
  ::SendMessage(kind, CB_SETCURSEL, 0, 0);
  if (group_ != 0) {
    const GroupRecord* record = TheRoomList().FindGroup(group_);
    // The group may be missing from the room list; there is then nothing to edit, and the dialog
    // ends as if cancelled.
    if (!record) {
      EndDialog(IDCANCEL);
      return TRUE;
    }
    // An existing group shows its present name and kind. The kind is locked, so only the name can
    // be changed, yet OnOK still sends both.
    SetDlgItemText(IDC_GROUP_NAME, record->name);
    ::SendMessage(kind, CB_SETCURSEL, record->IsPrivate() ? 0 : 1, 0);
    ::EnableWindow(kind, FALSE);
  }
  return TRUE;
}

// An empty name or a failed request shows a message and returns without EndDialog, so the input
// stays and the user can try again.
void CDlgRoomGroup::OnOK() {
  CString name;
  GetDlgItemText(IDC_GROUP_NAME, name);
  if (name.IsEmpty()) {
    Box("Please enter group name", MB_ICONINFORMATION);
    return;
  }
  const bool paid = ::SendDlgItemMessage(m_hWnd, IDC_GROUP_KIND, CB_GETCURSEL, 0, 0) == 0;
  const char* kind = paid ? "private" : "public";
  // Group 0 means a new group, which has no number to send; any other value names the group to
  // update.
  if (group_ == 0) {
    if (!TheServerLink().SendGroupCreateRequest(name.GetString(), kind)) {
      Box("Room creation failed.", MB_ICONERROR);
      return;
    }
  } else if (!TheServerLink().SendGroupUpdateRequest(group_, name.GetString(), kind)) {
    Box("Room info update failed.", MB_ICONERROR);
    return;
  }
  EndDialog(IDOK);
}
