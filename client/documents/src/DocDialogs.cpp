// The document appearance and folder name dialogs.
#include "DocDialogs.h"

#include "plat/resource.h"

namespace {

constexpr const char* kExplanations[] = {
    "(In this case the document convertion time will be higher.)",
    "This sertting will apply only for single document  that is opened right after changing these setting.",
    "This setting will not superceed the deafult settings.\nPlease use these settings when you feel these are necessary",
};

// Builds the same template for either dialog id. The landscape box has no WS_VISIBLE, and the
// first explanation takes its place on the row at y 24.
plat::DialogResource AppearanceDialog(UINT id) {
  plat::DialogResource d;
  d.id = id;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME;
  d.cx = 250;
  d.cy = 130;
  d.caption = "Document Appearance";
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  d.items = {
      {"BUTTON", kAppearanceClearer, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 10, 230, 12,
       "View document more clearly."},
      {"BUTTON", kAppearanceLandscape, WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 24, 230, 12,
       "View document in landscape mode."},
      {"STATIC", static_cast<UINT>(-1), WS_CHILD | WS_VISIBLE, 0, 22, 24, 220, 10, kExplanations[0]},
      {"STATIC", static_cast<UINT>(-1), WS_CHILD | WS_VISIBLE, 0, 10, 40, 230, 20, kExplanations[1]},
      {"STATIC", static_cast<UINT>(-1), WS_CHILD | WS_VISIBLE, 0, 10, 64, 230, 30, kExplanations[2]},
      {"BUTTON", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 136, 108, 50, 14, "OK"},
      {"BUTTON", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 192, 108, 50, 14, "Cancel"},
  };
  return d;
}

// Both ids chosen between in the CDlgDocAppearance constructor must be registered here, as must
// the one CDlgFolderName uses.
PLAT_RESOURCES(DocDialogResources) {
  plat::RegisterDialog(AppearanceDialog(kAppearanceDialog));
  plat::RegisterDialog(AppearanceDialog(kAppearanceDialogKorean));
  plat::DialogResource d;
  d.id = kFolderNameDialog;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME;
  d.cx = 200;
  d.cy = 54;
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  d.items = {
      {"EDIT", kFolderNameEdit, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 8, 8, 184, 14, ""},
      {"BUTTON", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 86, 32, 50, 14, "OK"},
      {"BUTTON", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 142, 32, 50, 14, "Cancel"},
  };
  plat::RegisterDialog(std::move(d));
}

// Removes spaces and tabs at both ends and keeps those inside. For two spaces, "My docs" and a
// tab, the first kept position is 2 and the last is 8, so 7 characters are copied.
std::string TrimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // Text of blanks only has no first position, and substr would throw on npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

CDlgDocAppearance::CDlgDocAppearance()
    : CDialog(plat::GetResourceLanguage() == plat::ResourceLanguage::Korean ? kAppearanceDialogKorean
                                                                             : kAppearanceDialog) {}

// The boxes are read before the base class closes the dialog. Cancel does not come through here,
// so it leaves both values as they were.
void CDlgDocAppearance::OnOK() {
  clearerView_ = IsDlgButtonChecked(kAppearanceClearer) == BST_CHECKED ? 1 : 0;
  landscape_ = IsDlgButtonChecked(kAppearanceLandscape) == BST_CHECKED ? 1 : 0;
  CDialog::OnOK();
}

CDlgFolderName::CDlgFolderName(const std::string& caption, const std::string& initialName, CWnd* parent)
    : CTkDialog(kFolderNameDialog, parent), caption_(caption), name_(initialName) {}

BOOL CDlgFolderName::OnInitDialog() {
  CTkDialog::OnInitDialog();
  SetBackgroundColor(RGB(227, 227, 227), FALSE);
  SetWindowText(caption_.c_str());
  // The limit applies to what the user types; an initial name set by the next call is not
  // shortened by it.
  SendDlgItemMessage(kFolderNameEdit, EM_LIMITTEXT, kFolderNameChars, 0);
  SetDlgItemText(kFolderNameEdit, name_.c_str());
  return TRUE;
}

// Only a name with something besides blanks closes the dialog. Otherwise the user is asked again
// and name_ keeps its earlier value.
void CDlgFolderName::OnOK() {
  CString text;
  GetDlgItemText(kFolderNameEdit, text);
  const std::string name = TrimBlanks(static_cast<LPCTSTR>(text));
  if (name.empty()) {
    ::MessageBox(GetSafeHwnd(), "Please enter a folder name.", programTitle_.c_str(), MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
    return;
  }
  // Callers get the trimmed name, not the text as typed.
  name_ = name;
  CDialog::OnOK();
}
