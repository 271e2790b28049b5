/*
 * Registers the templates of three modal dialogs, for a new password, a room password and the
 * choice of student or listener, and implements their behaviour. InstallStartupDialogs hands out
 * one runner per dialog, which runs it on the stack and turns its result into a plain value for
 * the caller. Input is read from the controls in OnOK and kept in a member or the settings,
 * because the controls are gone once DoModal returns. The room and entry dialogs paint their own
 * sentences over the areas of hidden static controls.
 */
#include "PasswordDialogs.h"

#include "ChangePasswordDialog.h"
#include "EntryModeDialog.h"
#include "GlobalSettings.h"
#include "RoomPasswordDialog.h"
#include "ServerLink.h"
#include "plat/resource.h"

namespace {

constexpr UINT kProgramIconId = 128;
constexpr const char* kEntryTopFree = "입장 방식을 선택해 주세요.";
constexpr const char* kEntryTopStudent = "수강생(Student)으로 입장 가능합니다.";
constexpr const char* kEntryTopListener = "청강생(Listener)으로 입장 가능합니다.";
constexpr const char* kEntryAsStudent = "수강생(Student)으로 입장합니다.";
constexpr const char* kEntryAsListener = "청강생(Listener)으로 입장합니다.";

PLAT_RESOURCES(PasswordDialogResources) {
  plat::DialogResource change;
  change.id = IDD_CHANGE_PASSWORD;
  change.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  change.cx = 190;
  change.cy = 80;
  change.caption = "Change Password";
  change.items = {
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 8, 10, 70, 10, "New password"},
      {"EDIT", IDC_NEW_PASSWORD, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 0, 82, 8, 100, 13, ""},
      {"STATIC", 0xFFFF, WS_VISIBLE, 0, 8, 30, 70, 10, "Confirm password"},
      {"EDIT", IDC_CONFIRM_PASSWORD, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 0, 82, 28, 100, 13, ""},
      {"BUTTON", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 46, 56, 44, 15, "OK"},
      {"BUTTON", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 100, 56, 44, 15, "Cancel"},
  };
  plat::RegisterDialog(std::move(change));

  plat::DialogResource room;
  room.id = IDD_ROOM_PASSWORD;
  // There is no DS_CENTER here, unlike in the other two templates, because OnInitDialog centres
  // this dialog itself.
  room.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  room.cx = 170;
  room.cy = 74;
  room.caption = "Room Password";
  // The static has no WS_VISIBLE: it only marks the rectangle into which WindowProc draws the
  // prompt. The same holds for both empty statics of the entry dialog.
  room.items = {
      {"STATIC", IDC_TOP_TEXT, 0, 0, 8, 8, 154, 12, ""},
      {"EDIT", IDC_ROOM_PASSWORD, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 0, 8, 26, 154, 13, ""},
      {"BUTTON", IDC_ROOM_PASSWORD_OK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 38, 50, 44, 15, "OK"},
      {"BUTTON", IDC_ROOM_PASSWORD_CANCEL, WS_VISIBLE | WS_TABSTOP, 0, 88, 50, 44, 15, "Cancel"},
  };
  plat::RegisterDialog(std::move(room));

  plat::DialogResource entry;
  entry.id = IDD_ENTRY_MODE;
  entry.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  entry.cx = 200;
  entry.cy = 110;
  entry.caption = "입장방식 선택";
  // WS_GROUP on the first radio button opens the group and the second one joins it by lacking that
  // style, which lets a click on one clear the other.
  entry.items = {
      {"STATIC", IDC_TOP_TEXT, 0, 0, 8, 6, 184, 12, ""},
      {"BUTTON", IDC_ENTER_AS_STUDENT, WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | WS_GROUP, 0, 20, 24, 170, 12,
       "수강생(Student)으로 입장"},
      {"BUTTON", IDC_ENTER_AS_LISTENER, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 20, 40, 170, 12, "청강생(Listener)으로 입장"},
      {"STATIC", IDC_ENTRY_CHOICE_TEXT, 0, 0, 8, 60, 184, 12, ""},
      {"BUTTON", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 50, 86, 44, 15, "입장"},
      {"BUTTON", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 106, 86, 44, 15, "취소"},
  };
  plat::RegisterDialog(std::move(entry));
}

// Trims a copy, so the caller's text stays as it was.
std::string Trimmed(const CString& text) {
  CString copy = text;
  copy.Trim();
  return copy.GetString();
}

void InformationBox(HWND owner, const std::string& text) {
  ::MessageBox(owner, text.c_str(), TheSettings().GetProgramTitle().c_str(), MB_OK | MB_ICONINFORMATION);
}

void LimitEdit(HWND dialog, UINT id, int limit) { ::SendDlgItemMessage(dialog, id, EM_LIMITTEXT, limit, 0); }

}  // namespace

// Has to run before one of these dialogs is asked for through its runner.
void InstallStartupDialogs() {
  SetChangePasswordDialogRunner([](HWND parent) {
    CDlgChangePassword dialog(CWnd::FromHandle(parent));
    return dialog.DoModal();
  });
  SetEntryModeDialogRunner([](HWND parent, bool guestOnly) {
    // With guestOnly the mode is 1, which locks the choice to listener; -1 leaves both choices
    // open. Mode 0, student only, is not used by this runner.
    CDlgEntryMode dialog(guestOnly ? 1 : -1, CWnd::FromHandle(parent));
    if (dialog.DoModal() != IDOK) return EntryModeChoice::Cancelled;
    return dialog.GetChoice() == 1 ? EntryModeChoice::Guest : EntryModeChoice::Student;
  });
  SetRoomPasswordDialogRunner([](HWND parent) -> std::optional<std::string> {
    CDlgRoomPassword dialog(CWnd::FromHandle(parent));
    // Cancelling gives nullopt, while OK on an empty field gives an empty string, so callers can
    // tell the two apart.
    if (dialog.DoModal() != IDOK) return std::nullopt;
    return dialog.GetPasswordText();
  });
}

// ----- CDlgChangePassword

CDlgChangePassword::CDlgChangePassword(CWnd* parent) : CDialog(IDD_CHANGE_PASSWORD, parent) {}

BOOL CDlgChangePassword::OnInitDialog() {
  CDialog::OnInitDialog();
  LimitEdit(m_hWnd, IDC_NEW_PASSWORD, kChangePasswordLimit);
  LimitEdit(m_hWnd, IDC_CONFIRM_PASSWORD, kChangePasswordLimit);
  return TRUE;
}

// The two texts must be equal as typed: a password is only set when its
// confirmation matches letter for letter.
void CDlgChangePassword::OnOK() {
  CString typed, confirmed;
  GetDlgItemText(IDC_NEW_PASSWORD, typed);
  GetDlgItemText(IDC_CONFIRM_PASSWORD, confirmed);
  // Blanks at both ends are dropped before the comparison: " abc" and "abc " match, and "abc" is
  // what gets sent. Letter case still counts.
  const std::string password = Trimmed(typed);
  const std::string confirmation = Trimmed(confirmed);
  // Each refusal returns before EndDialog, so the dialog stays open and the user can correct the
  // input.
  if (password.empty() || confirmation.empty()) return InformationBox(m_hWnd, "Please enter room password.");
  if (password != confirmation) return InformationBox(m_hWnd, "Password does not match.");
  CServerLink& link = TheServerLink();
  if (!link.SendPasswordChangeRequest(TheSettings().id.c_str(), password.c_str()))
    return InformationBox(m_hWnd, link.GetLastError());
  // The settings take the new password only after the request succeeded; after a failure they
  // still hold the old one.
  TheSettings().pw = password;
  EndDialog(IDOK);
}

// ----- CDlgRoomPassword

CDlgRoomPassword::CDlgRoomPassword(CWnd* parent) : CTkDialog(IDD_ROOM_PASSWORD, parent) {}

BOOL CDlgRoomPassword::OnInitDialog() {
  CTkDialog::OnInitDialog();
  SetBackgroundColor(RGB(255, 255, 255));
  // The program's icon (resource 128) as the big icon, when the program has one.
  if (HICON icon = static_cast<HICON>(::LoadImage(nullptr, MAKEINTRESOURCE(kProgramIconId), IMAGE_ICON, 0, 0,
                                                  LR_DEFAULTSIZE)))
    ::SendMessage(m_hWnd, WM_SETICON, 1 /* big */, reinterpret_cast<LPARAM>(icon));
  LimitEdit(m_hWnd, IDC_ROOM_PASSWORD, kRoomPasswordLimit);
  SetWindowText("Insert Room Password");
  CenterWindow();  // no owner: on the desktop
  return TRUE;
}

void CDlgRoomPassword::OnOK() {
  CString text;
  GetDlgItemText(IDC_ROOM_PASSWORD, text);
  // Taken as typed, with blanks at the ends kept, unlike in the change dialog.
  password_ = text.GetString();
  EndDialog(IDOK);
}

// The two buttons carry ids of their own, so their clicks are led to OnOK and OnCancel here.
LRESULT CDlgRoomPassword::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_ROOM_PASSWORD_OK) {
    OnOK();
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_ROOM_PASSWORD_CANCEL) {
    OnCancel();
    return 0;
  }
  // The base class paints first. Drawing the prompt before it would let the background cover the
  // text.
  const LRESULT result = CTkDialog::WindowProc(message, wParam, lParam);
  if (message == WM_PAINT) {
    HDC dc = ::GetDC(m_hWnd);
    CRect area;
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_TOP_TEXT), &area);
    // GetWindowRect gives screen coordinates, while the device context draws in client
    // coordinates.
    ScreenToClient(&area);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::DrawText(dc, "Insert room password", -1, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    ::ReleaseDC(m_hWnd, dc);
  }
  return result;
}

// ----- CDlgEntryMode

CDlgEntryMode::CDlgEntryMode(int initialMode, CWnd* parent)
    : CTkDialog(IDD_ENTRY_MODE, parent), initialMode_(initialMode) {}

BOOL CDlgEntryMode::OnInitDialog() {
  CTkDialog::OnInitDialog();
  SetBackgroundColor(RGB(255, 255, 255));
  // CheckDlgButton changes just the button it names, so both buttons are set explicitly to leave
  // exactly one checked.
  CheckDlgButton(IDC_ENTER_AS_STUDENT, BST_CHECKED);
  CheckDlgButton(IDC_ENTER_AS_LISTENER, BST_UNCHECKED);
  // Mode 0 keeps student checked and disables listener; mode 1 moves the check to listener and
  // disables student. Mode -1 matches neither branch, so both stay enabled with student as the
  // default.
  if (initialMode_ == 0) {
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ENTER_AS_LISTENER), FALSE);
  } else if (initialMode_ == 1) {
    CheckDlgButton(IDC_ENTER_AS_STUDENT, BST_UNCHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ENTER_AS_STUDENT), FALSE);
    CheckDlgButton(IDC_ENTER_AS_LISTENER, BST_CHECKED);
  }
  return TRUE;
}

// Reads the live button state, so the painted sentence follows a click before OK is pressed.
// Whenever student is not checked, the choice counts as listener.
bool CDlgEntryMode::StudentChecked() const { return IsDlgButtonChecked(IDC_ENTER_AS_STUDENT) == BST_CHECKED; }

// The top sentence depends on the mode the dialog was opened with and does not change with the
// clicks.
std::string CDlgEntryMode::GetTopText() const {
  switch (initialMode_) {
    case -1: return kEntryTopFree;
    case 0: return kEntryTopStudent;
    case 1: return kEntryTopListener;
    default: return "";
  }
}

std::string CDlgEntryMode::GetChoiceText() const { return StudentChecked() ? kEntryAsStudent : kEntryAsListener; }

void CDlgEntryMode::OnOK() {
  // 0 stands for student and 1 for listener; the runner turns 1 into Guest.
  choice_ = StudentChecked() ? 0 : 1;
  EndDialog(IDOK);
}

// Centres one line in the area of the given static control, whose two corners are converted from
// screen to client coordinates one by one.
void CDlgEntryMode::DrawTextInArea(HDC dc, UINT staticId, const std::string& text) const {
  CRect area;
  ::GetWindowRect(::GetDlgItem(m_hWnd, staticId), &area);
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&area.left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&area.right));
  ::DrawText(dc, text.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

LRESULT CDlgEntryMode::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND &&
      (LOWORD(wParam) == IDC_ENTER_AS_STUDENT || LOWORD(wParam) == IDC_ENTER_AS_LISTENER)) {
    const LRESULT result = CTkDialog::WindowProc(message, wParam, lParam);
    // A click changes the sentence but repaints only the button. Invalidating the sentence's area
    // brings a WM_PAINT that draws the new choice; without it the old sentence would stay.
    CRect area;
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_ENTRY_CHOICE_TEXT), &area);
    ScreenToClient(&area);
    InvalidateRect(&area);
    return result;
  }
  const LRESULT result = CTkDialog::WindowProc(message, wParam, lParam);
  if (message == WM_PAINT) {
    HDC dc = ::GetDC(m_hWnd);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    // Drawn after the base class has painted, so the background does not cover the sentences.
    DrawTextInArea(dc, IDC_TOP_TEXT, GetTopText());
    DrawTextInArea(dc, IDC_ENTRY_CHOICE_TEXT, GetChoiceText());
    ::ReleaseDC(m_hWnd, dc);
  }
  return result;
}
