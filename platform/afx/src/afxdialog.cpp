// CDialog and dialog data exchange.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plat/afx.h"

#ifndef CB_GETCURSEL
// The guard tests this name alone, so both messages are supplied together when the headers lack
// them. DDX_CBIndex uses them.
#define CB_GETCURSEL 0x0147
#define CB_SETCURSEL 0x014E
#endif

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
  ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

// Stores the id and parent only. The template is looked up when the dialog is opened, so a bad id
// shows up there.
CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDHelp(templateId), m_lpszTemplateName(MAKEINTRESOURCE(templateId)), m_pParentWnd(parent) {}

CDialog::CDialog(LPCTSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

const plat::DialogResource* CDialog::FindTemplate() const {
  // Only integer ids are looked up. Null for anything else makes DoModal return -1 and Create
  // return FALSE.
  if (!m_lpszTemplateName || !IS_INTRESOURCE(m_lpszTemplateName)) return nullptr;
  const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(m_lpszTemplateName));
  return plat::FindDialogResource(id, AfxGetResourceHandle());
}

// Runs while the dialog is being created. Both callers pass a CDialog pointer as self, which the
// cast from void* relies on.
void CDialog::AttachOnCreate(HWND hwnd, void* self) { static_cast<CDialog*>(self)->SubclassWindow(hwnd); }

HWND CDialog::OwnerForModal() const {
  if (m_pParentWnd && m_pParentWnd->m_hWnd) return m_pParentWnd->m_hWnd;
  CWnd* main = AfxGetMainWnd();
  // The main window is the fallback owner, except when it is this very dialog, which cannot own
  // itself.
  if (main && main != this && main->m_hWnd && IsWindow(main->m_hWnd)) return main->m_hWnd;
  return nullptr;
}

INT_PTR CDialog::DoModal() {
  const plat::DialogResource* dialog = FindTemplate();
  // An object that already has a window cannot be opened again.
  if (!dialog || m_hWnd) return -1;
  plat::ModalLoopHooks hooks;
  // The modal loop replaces the application's own, so without this hook PreTranslateMessage
  // overrides would not run while the dialog is open.
  hooks.preTranslate = [](MSG& msg) { return AfxPreTranslateMessage(&msg) != FALSE; };
  plat::SetNextDialogCreateHook(&CDialog::AttachOnCreate, this);
  const INT_PTR result = plat::RunDialogBox(AfxGetResourceHandle(), dialog, OwnerForModal(), nullptr, 0, &hooks);
  // Cleared at once, so that the next dialog created does not attach itself to this object.
  plat::SetNextDialogCreateHook(nullptr, nullptr);
  // Letting go of the handle allows a later DoModal on the same object to pass the check above.
  if (m_hWnd) Detach();
  return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  // Must come before FindTemplate, which reads this member.
  m_lpszTemplateName = MAKEINTRESOURCE(templateId);
  m_nIDHelp = templateId;
  return CreateIndirect(FindTemplate(), parent);
}

BOOL CDialog::Create(LPCTSTR templateName, CWnd* parent) {
  m_lpszTemplateName = templateName;
  return CreateIndirect(FindTemplate(), parent);
}

BOOL CDialog::CreateIndirect(const plat::DialogResource* dialog, CWnd* parent) {
  if (!dialog || m_hWnd) return FALSE;
  if (parent) m_pParentWnd = parent;
  plat::SetNextDialogCreateHook(&CDialog::AttachOnCreate, this);
  HWND hwnd = CreateDialogIndirectParam(AfxGetResourceHandle(), dialog, parent ? parent->m_hWnd : nullptr, nullptr, 0);
  plat::SetNextDialogCreateHook(nullptr, nullptr);
  if (!hwnd) {
    // The hook may have attached the window before creation failed; a leftover handle would block
    // the next attempt.
    if (m_hWnd) Detach();
    return FALSE;
  }
  // TRUE only if the hook attached this object to the window that was returned.
  return m_hWnd == hwnd;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() {
  // Copies the member values into the controls. An override that skips this base version starts
  // with unfilled controls.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // Failed validation leaves the dialog open for the user to correct the entry.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Handles keys such as Tab, Enter and Escape for the dialog and its children. TRUE means the
// message is used up and must not be dispatched again.
BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (!m_hWnd || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  return ::IsDialogMessage(m_hWnd, pMsg);
}

void CDialog::MapDialogRect(LPRECT rect) const { ::MapDialogRect(m_hWnd, rect); }

void CDialog::NextDlgCtrl() const {
  if (HWND next = GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE)) ::SetFocus(next);
}

void CDialog::PrevDlgCtrl() const {
  if (HWND prev = GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE)) ::SetFocus(prev);
}

void CDialog::GotoDlgCtrl(CWnd* control) {
  if (control && control->m_hWnd) ::SetFocus(control->m_hWnd);
}

void CDialog::SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }

// The id is in the low word; the high word tells whether there is a default button.
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID)); }

// ---- data exchange ------------------------------------------------------------

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  // TRUE copies from controls to members, FALSE the other way. A failure part-way leaves the
  // members already copied with their new values.
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

HWND CDataExchange::PrepareCtrl(int id) {
  HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  if (!control) throw CUserException{};
  // Remembered so that Fail can put the focus on the control being exchanged.
  m_hWndLastControl = control;
  return control;
}

// Never returns normally: the exception ends the whole exchange and UpdateData turns it into
// FALSE.
void CDataExchange::Fail() {
  if (m_hWndLastControl && IsWindow(m_hWndLastControl)) ::SetFocus(m_hWndLastControl);
  throw CUserException{};
}

namespace {

std::string controlText(HWND control) {
  CString text;
  CWnd(control).GetWindowText(text);
  return text.str();
}

// A whole number in range, allowing surrounding spaces; false otherwise.
bool parseNumber(const std::string& text, long long minValue, long long maxValue, long long& out) {
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  // Blank text is rejected here, since strtoll would report it as 0.
  if (!*begin) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would look
  // like an error.
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  while (*end == ' ' || *end == '\t') ++end;
  // " 42 " passes as 42, while "12x" fails on the leftover x. On failure out keeps its value.
  if (*end || errno == ERANGE || value < minValue || value > maxValue) return false;
  out = value;
  return true;
}

void failWithMessage(CDataExchange* pDX, const char* text) {
  // Shown before Fail, so the focus goes to the control after the box has closed.
  AfxMessageBox(text, MB_ICONEXCLAMATION);
  pDX->Fail();
}

template <class T>
void exchangeNumber(CDataExchange* pDX, int id, T& value, long long minValue, long long maxValue, const char* format) {
  HWND control = pDX->PrepareEditCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    long long parsed = 0;
    // The failure throws, so value is untouched by bad input.
    if (!parseNumber(controlText(control), minValue, maxValue, parsed)) failWithMessage(pDX, "Enter a number.");
    value = static_cast<T>(parsed);
  } else {
    char buf[32];
    // The format must match T. The longest result, a 64-bit minimum, takes 20 characters and fits.
    std::snprintf(buf, sizeof(buf), format, value);
    ::SetWindowText(control, buf);
  }
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
  HWND control = pDX->PrepareEditCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    value = CString(controlText(control));
  } else {
    ::SetWindowText(control, value);
  }
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
  exchangeNumber(pDX, id, value, INT32_MIN, INT32_MAX, "%d");
}

void DDX_Text(CDataExchange* pDX, int id, UINT& value) { exchangeNumber(pDX, id, value, 0, UINT32_MAX, "%u"); }

void DDX_Text(CDataExchange* pDX, int id, long& value) {
  // These limits span all of long long, so overflow is caught by the ERANGE test alone.
  exchangeNumber(pDX, id, value, INT64_MIN, INT64_MAX, "%ld");
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
  HWND control = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    value = static_cast<int>(::SendMessage(control, BM_GETCHECK, 0, 0));
  } else {
    ::SendMessage(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

// id names the first button of the group, and value is the zero-based place of the checked one:
// the second of three gives 1, none gives -1.
void DDX_Radio(CDataExchange* pDX, int id, int& value) {
  HWND first = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (HWND button = first; button; button = ::GetWindow(button, GW_HWNDNEXT), ++index) {
    // WS_GROUP marks the start of the next group. The first button is exempt because it normally
    // carries the style itself.
    if (button != first && (::GetWindowLong(button, GWL_STYLE) & WS_GROUP)) break;
    if (pDX->m_bSaveAndValidate) {
      if (::SendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED && value < 0) value = index;
    } else {
      ::SendMessage(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  // UpdateData runs many times, but a control is attached only once.
  if (control.m_hWnd) return;
  if (!control.SubclassWindow(pDX->PrepareCtrl(id))) pDX->Fail();
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
  HWND control = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    // -1 stands for no selection in both directions.
    index = static_cast<int>(::SendMessage(control, CB_GETCURSEL, 0, 0));
  } else {
    ::SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
}
