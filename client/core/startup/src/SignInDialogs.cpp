/*
 * Registers two dialog templates and runs the sign-in dialogs built from them, along with the text
 * helpers that turn typed names into ids. A shared base draws the skin, makes up to three skin
 * buttons and routes a notification message to OnOK or OnCancel, while each dialog arranges its
 * fields by site code. Values travel through the global settings, which fill the edits at start
 * and take back what the OK handlers store. The plain dialog and the job fair path sign in first
 * and stay open on failure; the buyer meeting path just fills the settings and closes.
 */
#include "SignInDialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "url_text.h"
#include "GlobalSettings.h"
#include "LinkLabel.h"
#include "SignIn.h"
#include "SkinButtonInfo.h"
#include "SkinLayout.h"
#include "plat/clock.h"
#include "plat/resource.h"

namespace {

PLAT_RESOURCES(SignInDialogResources) {
  constexpr DWORD kEdit = WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  plat::DialogResource signIn;
  signIn.id = IDD_SIGN_IN;
  signIn.style = WS_POPUP | WS_CLIPCHILDREN;
  signIn.exStyle = WS_EX_APPWINDOW;
  signIn.cx = 220;
  signIn.cy = 140;
  // Positions here are all 0,0 because CDlgSignIn::OnInitDialog moves the fields it uses. The
  // alias edit, both check boxes and the link lack WS_VISIBLE, so they stay hidden until a site's
  // branch shows them.
  signIn.items = {
      {"EDIT", IDC_SIGN_IN_ID, kEdit, 0, 0, 0, 60, 12, ""},
      {"EDIT", IDC_SIGN_IN_PASSWORD, kEdit | ES_PASSWORD, 0, 0, 0, 60, 12, ""},
      {"EDIT", IDC_SIGN_IN_ALIAS, kEdit & ~WS_VISIBLE, 0, 0, 0, 60, 12, ""},
      {"BUTTON", IDC_SAVE_PASSWORD, BS_AUTOCHECKBOX, 0, 0, 0, 60, 12, "Save password"},
      {"BUTTON", IDC_SAVE_ID, BS_AUTOCHECKBOX, 0, 0, 0, 60, 12, "Save ID"},
      {"STATIC", IDC_SIGN_UP_LINK, SS_NOTIFY, 0, 0, 0, 40, 12, "Sign up"},
  };
  plat::RegisterDialog(std::move(signIn));

  plat::DialogResource role;
  role.id = IDD_ROLE_SIGN_IN;
  role.style = WS_POPUP | WS_CLIPCHILDREN;
  role.exStyle = WS_EX_APPWINDOW;
  role.cx = 220;
  role.cy = 140;
  // These coordinates are final: CDlgRoleSignIn shows and hides fields but moves none. The combo
  // height of 60 includes its drop-down list, so a smaller value would shorten the list.
  role.items = {
      {"EDIT", IDC_SIGN_IN_ID, kEdit, 0, 90, 40, 80, 12, ""},
      {"EDIT", IDC_SIGN_IN_ALIAS, kEdit, 0, 90, 58, 80, 12, ""},
      {"COMBOBOX", IDC_ROLE_COMBO, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 90, 76, 80, 60, ""},
  };
  plat::RegisterDialog(std::move(role));
}

// UserType numbers of the roles this window sets.
constexpr int kRoleStudentNumber = 0;
constexpr int kRoleLecturerNumber = 1;
constexpr int kRoleInterpreterNumber = 6;

// The order is part of the stored data: the combo index, this array index and orvekusertype are
// the same number. The bounds 0 to 4 in CDlgRoleSignIn must follow the length of this array.
constexpr const char* kJobTitles[] = {"President", "Director", "Manager", "Clerk", "Job Seeker"};

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  // The last search cannot fail here, since a non-blank character was already found. For "  ab "
  // first is 2 and last is 3, so the length is 3 - 2 + 1 = 2.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Upper(std::string text) {
  // The lambda takes unsigned char because toupper has undefined behaviour for negative values,
  // which a plain char above 127 could give.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

int SiteCode() { return TheSettings().GetSiteCode(); }

// Decides both whether the prefix is taken off the shown id and whether OnOK puts it back. The two
// uses must share one condition, or ids would gain or lose a prefix.
bool PrefixedCompanyIds() {
  const GlobalSettings& s = TheSettings();
  return s.Site.UseUserIdPrefix && s.GetCompanyEdition();
}

}  // namespace

std::string SignUpAddress(const std::string& serverAddress, bool companyEdition, const std::string& userIdPrefix) {
  // The prefix is typed data inside a query string, so it is percent-encoded; a raw '&' or space
  // in it would break the ccode parameter.
  if (companyEdition)
    return "http://" + serverAddress + "/admintool/html/aspregister.htm?Lng=eng&ccode=" + PercentEncode(userIdPrefix);
  return "http://" + serverAddress + "/admintool/html/register.htm?Lng=eng";
}

std::string IdWithoutPrefix(const std::string& id, const std::string& prefix) {
  // The match is case-sensitive and covers the start of the id alone. An id equal to the prefix
  // comes back empty.
  if (prefix.empty() || id.compare(0, prefix.size(), prefix) != 0) return id;
  return id.substr(prefix.size());
}

// Undoes the shape GuestUserId gives: with code "AB", "ABGUEST+0042" becomes "GUEST". The last '+'
// wins, and '_' is tried just when there is no '+', so "a_b+1" becomes "a_b".
std::string OfferedBuyerId(const std::string& buyerId, const std::string& companyCode) {
  std::string id = IdWithoutPrefix(buyerId, companyCode);
  size_t cut = id.rfind('+');
  if (cut == std::string::npos) cut = id.rfind('_');
  return cut == std::string::npos ? id : id.substr(0, cut);
}

std::string GuestUserId(const std::string& companyCode, const std::string& nickname, unsigned long tick) {
  char digits[16];
  // Both branches give at most four digits and %04lu pads the rest: 57 becomes "0057", and 123456
  // % 9999 = 3468 becomes "3468". The tick makes guests with the same nickname likely, though not
  // certain, to get different ids.
  std::snprintf(digits, sizeof digits, "%04lu", tick < 10000 ? tick : tick % 9999);
  return Upper(Trim(companyCode + nickname + "+" + digits));
}

// ----- shared

CSignInDialogBase::CSignInDialogBase(UINT templateId, CWnd* parent) : CDlgSkin(templateId, parent) {}

CSignInDialogBase::~CSignInDialogBase() = default;

BOOL CSignInDialogBase::OnInitDialog() {
  CDlgSkin::OnInitDialog();
  const GlobalSettings& s = TheSettings();
  SetWindowText(s.GetProgramTitle().c_str());
  ModifyStyleEx(WS_EX_APPWINDOW, 0);
  CSkinLayout layout;
  SetBackgroundPicture(layout.GetLoginBackgroundPath().c_str(), kCentred, RGB(227, 227, 227), TRUE);
  EnableToolTips(TRUE);
  // A row the skin does not define, or whose button cannot be created, leaves its slot empty and
  // the loop goes on, so a dialog may have fewer than three buttons.
  for (int row = 0; row < 3; ++row) {
    SkinButtonInfo info{};
    if (!layout.GetLoginButton(row, info, 0)) continue;
    buttons_[row] = std::make_unique<CSkinCommandButton>(row, 0);
    if (!buttons_[row]->CreateFromInfo(info, this, kFirstLoginButtonId + row)) {
      buttons_[row].reset();
      continue;
    }
    if (info.tip[0]) AddToolTip(kFirstLoginButtonId + row, info.tip);
  }
  CenterWindow();
  return TRUE;
}

LRESULT CSignInDialogBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DIALOG_NOTIFY:
      // lParam carries the choice: 0 confirms, 1 cancels, and other values are swallowed.
      // CDlgSignIn looks at the same message before it gets here.
      if (lParam == 0) OnOK();
      else if (lParam == 1) OnCancel();
      return 0;
    // The derived dialogs post this from OnInitDialog. It is handled after that call has returned
    // TRUE and the dialog manager has set its default focus, so the focus chosen here stays.
    case WM_SELECT_FIRST_EDIT: {
      HWND edit = ::GetDlgItem(m_hWnd, FirstEditId());
      ::SendMessage(edit, EM_SETSEL, 0, -1);
      ::SetFocus(edit);
      return 0;
    }
    // The dialogs are popups without a caption. Passing the click on as a caption hit lets the
    // user drag the window by its background; the capture must be released first for the move to
    // start.
    case WM_LBUTTONDOWN:
      ::ReleaseCapture();
      ::SendMessage(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, lParam);
      return 0;
    default:
      return CDlgSkin::WindowProc(message, wParam, lParam);
  }
}

// Takes edges, while MoveWindow wants a size: 132, 107, 245, 125 gives a field 113 wide and 18
// high.
void CSignInDialogBase::Place(UINT id, int left, int top, int right, int bottom) {
  ::MoveWindow(::GetDlgItem(m_hWnd, id), left, top, right - left, bottom - top, TRUE);
}

void CSignInDialogBase::Show(UINT id, bool shown) { ::ShowWindow(::GetDlgItem(m_hWnd, id), shown ? SW_SHOW : SW_HIDE); }

std::string CSignInDialogBase::EditText(UINT id) const {
  CString text;
  GetDlgItemText(id, text);
  return text.GetString();
}

// Shows the reason, then selects the whole text of the faulty field for retyping. The dialog stays
// open because callers return straight after it.
void CSignInDialogBase::Refuse(const char* text, UINT focusId) {
  ::MessageBox(m_hWnd, text, TheSettings().GetProgramTitle().c_str(), MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
  HWND edit = ::GetDlgItem(m_hWnd, focusId);
  ::SendMessage(edit, EM_SETSEL, 0, -1);
  ::SetFocus(edit);
}

// ----- CDlgSignIn

CDlgSignIn::CDlgSignIn(CWnd* parent) : CSignInDialogBase(IDD_SIGN_IN, parent) {}

CDlgSignIn::~CDlgSignIn() = default;

BOOL CDlgSignIn::OnInitDialog() {
  CSignInDialogBase::OnInitDialog();
  const GlobalSettings& s = TheSettings();
  const int site = SiteCode();
  ::SendDlgItemMessage(m_hWnd, IDC_SIGN_IN_ID, EM_LIMITTEXT, 20, 0);
  ::SendDlgItemMessage(m_hWnd, IDC_SIGN_IN_PASSWORD, EM_LIMITTEXT, 40, 0);
  ::SendDlgItemMessage(m_hWnd, IDC_SIGN_IN_ALIAS, EM_LIMITTEXT, 40, 0);
  Place(IDC_SIGN_IN_PASSWORD, 132, 107, 245, 125);
  // Site 140 signs in with ID and alias, so these two take the visible rows. Elsewhere the ID sits
  // above the password, with the alias row below them.
  if (site == 140) {
    Place(IDC_SIGN_IN_ID, 140, 98, 253, 119);
    Place(IDC_SIGN_IN_ALIAS, 140, 130, 253, 152);
  } else {
    Place(IDC_SIGN_IN_ID, 132, 80, 245, 98);
    Place(IDC_SIGN_IN_ALIAS, 132, 132, 280, 151);
  }
  Show(IDC_SAVE_PASSWORD, false);
  Show(IDC_SAVE_ID, false);
  if (site == 133) {
    Place(IDC_SAVE_ID, 82, 180, 180, 200);
    Show(IDC_SAVE_ID, true);
  }

  if (s.Site.UseUserIdPrefix) {
    signUpAddress_ = SignUpAddress(s.ServerAddress, s.GetCompanyEdition() != 0, s.GetUserIdPrefix());
    signUp_ = std::make_unique<CLinkLabel>();
    signUp_->SubclassDlgItem(IDC_SIGN_UP_LINK, this);
    signUp_->SetTextColor(RGB(255, 255, 255));
    signUp_->SetLink(TRUE, FALSE);
    signUp_->SetLinkAddress(signUpAddress_.c_str());
    CRect area;
    ::GetWindowRect(signUp_->GetSafeHwnd(), &area);
    ::MoveWindow(signUp_->GetSafeHwnd(), 57, 180, area.Width(), area.Height(), TRUE);
    Show(IDC_SIGN_UP_LINK, true);
  }

  // Shows the id as the user types it, without the company prefix; OnOK adds the prefix again
  // under the same condition.
  const std::string id = PrefixedCompanyIds() ? IdWithoutPrefix(s.id, s.GetUserIdPrefix()) : s.id;
  SetDlgItemText(IDC_SIGN_IN_ID, id.c_str());
  switch (site) {
    case 114:
      SetDlgItemText(IDC_SIGN_IN_PASSWORD, s.pw.c_str());
      SetDlgItemText(IDC_SIGN_IN_ALIAS, s.alias.c_str());
      Show(IDC_SIGN_IN_ALIAS, true);
      break;
    case 140:
      Show(IDC_SIGN_IN_PASSWORD, false);
      SetDlgItemText(IDC_SIGN_IN_ALIAS, s.alias.c_str());
      Show(IDC_SIGN_IN_ALIAS, true);
      break;
    case 133:
      CheckDlgButton(IDC_SAVE_ID, s.saveuserid ? BST_CHECKED : BST_UNCHECKED);
      // The id was already filled in above, so it has to be cleared when the user chose not to
      // keep it.
      if (!s.saveuserid) SetDlgItemText(IDC_SIGN_IN_ID, "");
      break;
    default:
      SetDlgItemText(IDC_SIGN_IN_PASSWORD, s.pw.c_str());
      break;
  }
  PostMessage(WM_SELECT_FIRST_EDIT);
  return TRUE;
}

LRESULT CDlgSignIn::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Reads the check box before the base class runs OnOK, so the choice is kept even when the
  // sign-in then fails.
  if (message == WM_DIALOG_NOTIFY && lParam == 0)
    TheSettings().saveuserid = IsDlgButtonChecked(IDC_SAVE_ID) == BST_CHECKED ? 1 : 0;
  return CSignInDialogBase::WindowProc(message, wParam, lParam);
}

void CDlgSignIn::OnOK() {
  GlobalSettings& s = TheSettings();
  const int site = SiteCode();
  std::string id = Trim(EditText(IDC_SIGN_IN_ID));
  std::string password = Trim(EditText(IDC_SIGN_IN_PASSWORD));
  std::string alias = s.alias;
  // An empty alias edit keeps the stored alias. The new one goes into the settings as well,
  // because the Login call for site 114 below reads s.alias.
  if (site == 114 && !EditText(IDC_SIGN_IN_ALIAS).empty()) alias = s.alias = EditText(IDC_SIGN_IN_ALIAS);
  if (site == 140) {
    // The password edit is hidden on this site, so the company password from the settings stands
    // in for it.
    password = s.CompanyLoginPassword;
    alias = EditText(IDC_SIGN_IN_ALIAS);
  }
  if (id.empty()) return Refuse("Please enter user ID.", IDC_SIGN_IN_ID);
  if (password.empty()) return Refuse("Please enter room password.", IDC_SIGN_IN_PASSWORD);
  // Added after the empty check; otherwise a prefix alone would pass as a user ID.
  if (PrefixedCompanyIds()) id = s.GetUserIdPrefix() + id;

  int signedIn = 0;
  switch (site) {
    case 45:
    case 113:
      signedIn = Login(this, id.c_str(), password.c_str(), id.c_str(), "tarvSupportor", 1, 1);
      break;
    case 46:
    case 114:
      signedIn = Login(this, id.c_str(), password.c_str(), s.alias.c_str(), "tarvumpc", 1, 1);
      break;
    case 140:
      // LoginWithRole takes no id, password or alias arguments, so they must be in the settings
      // before the call.
      s.id = id;
      s.pw = password;
      s.alias = alias;
      signedIn = LoginWithRole(this, 1, -1);
      break;
    default:
      signedIn = Login(this, id.c_str(), password.c_str(), id.c_str(), nullptr, 1, 1);
      break;
  }
  if (signedIn) EndDialog(IDOK);
}

// ----- CDlgRoleSignIn

CDlgRoleSignIn::CDlgRoleSignIn(CWnd* parent) : CSignInDialogBase(IDD_ROLE_SIGN_IN, parent) {}

// Site 153 hides the ID edit, so the focus has to go to the alias edit.
UINT CDlgRoleSignIn::FirstEditId() const { return SiteCode() == 153 ? IDC_SIGN_IN_ALIAS : IDC_SIGN_IN_ID; }

BOOL CDlgRoleSignIn::OnInitDialog() {
  CSignInDialogBase::OnInitDialog();
  const GlobalSettings& s = TheSettings();
  ::SendDlgItemMessage(m_hWnd, IDC_SIGN_IN_ID, EM_LIMITTEXT, 10, 0);
  ::SendDlgItemMessage(m_hWnd, IDC_SIGN_IN_ALIAS, EM_LIMITTEXT, 10, 0);
  HWND combo = ::GetDlgItem(m_hWnd, IDC_ROLE_COMBO);
  ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
  if (SiteCode() == 153) {
    for (const char* title : kJobTitles) ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title));
    // A stored title outside 0 to 4 falls back to 0, so a selection exists from the start.
    const int remembered = s.orvekusertype >= 0 && s.orvekusertype <= 4 ? s.orvekusertype : 0;
    ::SendMessage(combo, CB_SETCURSEL, remembered, 0);
    Show(IDC_SIGN_IN_ID, false);
  } else {
    for (const char* role : {"Buyer", "Interpreter"})
      ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(role));
    SetDlgItemText(IDC_SIGN_IN_ID, OfferedBuyerId(s.buyerid, s.CompanyCode).c_str());
    SetDlgItemText(IDC_SIGN_IN_ALIAS, s.alias.c_str());
    ::SendMessage(combo, CB_SETCURSEL, 0, 0);
    // Site 128 makes the user the lecturer in OkForBuyerMeeting, so there is no role to choose.
    Show(IDC_ROLE_COMBO, SiteCode() != 128);
  }
  PostMessage(WM_SELECT_FIRST_EDIT);
  return TRUE;
}

void CDlgRoleSignIn::OnOK() {
  if (SiteCode() == 153) OkForJobFair();
  else OkForBuyerMeeting();
}

void CDlgRoleSignIn::OkForJobFair() {
  GlobalSettings& s = TheSettings();
  const std::string nickname = Trim(EditText(IDC_SIGN_IN_ALIAS));
  if (nickname.empty()) return Refuse("Please enter user ID.", IDC_SIGN_IN_ALIAS);
  const int title = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_ROLE_COMBO, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL gives -1 when nothing is selected, and the clamp turns that into 0. Nickname
  // "guest" with index 2 gives "guest[Manager]".
  s.alias = nickname + "[" + kJobTitles[std::clamp(title, 0, 4)] + "]";
  s.id = s.CompanyCode + nickname;
  s.pw = s.CompanyLoginPassword;
  if (!Login(this, s.id.c_str(), s.pw.c_str(), s.alias.c_str(), nullptr, 0, 1)) return;
  // The title is remembered after a successful login, while id, alias and password are already
  // overwritten when the login fails.
  s.orvekusertype = std::clamp(title, 0, 4);
  EndDialog(IDOK);
}

void CDlgRoleSignIn::OkForBuyerMeeting() {
  GlobalSettings& s = TheSettings();
  const std::string id = Trim(EditText(IDC_SIGN_IN_ID));
  const std::string nickname = Trim(EditText(IDC_SIGN_IN_ALIAS));
  if (id.empty()) return Refuse("Please enter user ID.", IDC_SIGN_IN_ID);
  if (nickname.empty()) return Refuse("Please enter your nickname.", IDC_SIGN_IN_ALIAS);
  // The limits apply to the typed id, before the company code is put in front.
  if (id.size() < 4 || id.size() > 10) return Refuse("User ID should be within 4~10 characters.", IDC_SIGN_IN_ID);
  if (SiteCode() == 129 && (nickname.size() < 4 || nickname.size() > 10))
    return Refuse("User Name should be within 4~10 characters.", IDC_SIGN_IN_ALIAS);
  // The typed id names the room's host and becomes the room key: code "ab" and id "room1" give
  // "ABROOM1".
  const std::string teacherId = Upper(Trim(s.CompanyCode + id));
  s.RoomKey = teacherId;
  s.alias = nickname;
  s.pw = s.CompanyLoginPassword;
  s.RoomName = "Buyer Meeting";
  if (SiteCode() == 128) {
    s.id = teacherId;
    s.UserType = kRoleLecturerNumber;
    s.IsLecturer = 1;
  } else {
    // The guest branch keeps the host's id in buyerid, which fills the ID edit next time, and
    // makes a separate id for the user from the nickname.
    s.buyerid = teacherId;
    s.id = GuestUserId(s.CompanyCode, nickname, ::GetTickCount());
    // Index 1 is "Interpreter" by the order in which OnInitDialog adds the strings; any other
    // result, even no selection, counts as a buyer.
    const bool interpreter = ::SendDlgItemMessage(m_hWnd, IDC_ROLE_COMBO, CB_GETCURSEL, 0, 0) == 1;
    s.UserType = interpreter ? kRoleInterpreterNumber : kRoleStudentNumber;
    s.IsLecturer = 0;
  }
  EndDialog(IDOK);
}
