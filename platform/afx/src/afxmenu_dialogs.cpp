// CFileDialog, CFontDialog and CColorDialog.
#include <cstring>

#include "plat/afxdlgs.h"

// Wraps the common dialogs for files, fonts and colours in objects that are filled by the
// constructor, run by DoModal and then asked for the result. Each object keeps the API's parameter
// struct, whose pointers lead to the object's own members or, for the custom colours, to a shared
// table. Without a parent, DoModal takes the active window as owner. The file dialog also splits
// the returned buffer into m_chosen, which its getters read, so they give empty results until
// DoModal has returned IDOK.
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CDialog)

namespace {

HWND OwnerOf(CWnd* parent) {
  if (parent && parent->m_hWnd) return parent->m_hWnd;
  return GetActiveWindow();
}

// Splits at the last slash: "/docs/a.txt" gives "/docs" here and "a.txt" from NameOf. Without a
// slash the folder is empty and the name is the whole path.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defaultExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                         CWnd* parent)
    : m_open(openFileDialog) {
  if (filter) {
    // "a|b|c|d||" -> "a\0b\0c\0d\0\0"
    m_filter = filter;
    for (char& c : m_filter)
      if (c == '|') c = '\0';
    // The API wants two terminators at the end of the list. This one and the string's own provide
    // them even if the filter lacks the closing "||".
    m_filter.push_back('\0');
  }
  if (defaultExt) m_defaultExt = defaultExt;
  m_file.assign(MAX_PATH, '\0');
  // Copies at most one byte less than the buffer holds, so the zero at the end survives a name
  // that is too long.
  if (fileName) std::strncpy(m_file.data(), fileName, m_file.size() - 1);
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
  m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
  // The index is 1-based, so this preselects the first filter pair.
  m_ofn.nFilterIndex = 1;
  m_ofn.lpstrFile = m_file.data();
  m_ofn.nMaxFile = static_cast<DWORD>(m_file.size());
  m_ofn.lpstrDefExt = m_defaultExt.empty() ? nullptr : m_defaultExt.c_str();
  // The Explorer style makes a multiple selection come back separated by zero bytes, the layout
  // that DoModal takes apart.
  m_ofn.Flags = flags | OFN_EXPLORER;
}

INT_PTR CFileDialog::DoModal() {
  if (!m_ofn.hwndOwner) m_ofn.hwndOwner = OwnerOf(nullptr);
  // Drops an earlier result, so the getters return nothing after a cancelled run.
  m_chosen.clear();
  const BOOL ok = m_open ? GetOpenFileName(&m_ofn) : GetSaveFileName(&m_ofn);
  if (!ok) return IDCANCEL;
  // "path\0" or "folder\0name\0name\0\0"
  std::vector<std::string> parts;
  for (const char* p = m_ofn.lpstrFile; *p && p < m_ofn.lpstrFile + m_ofn.nMaxFile; p += std::strlen(p) + 1)
    parts.push_back(p);
  // One string is already a full path. Several are a folder followed by names: "/docs", "a.txt",
  // "b.txt" becomes "/docs/a.txt" and "/docs/b.txt".
  if (parts.size() <= 1) {
    m_chosen = parts;
  } else {
    for (std::size_t i = 1; i < parts.size(); ++i) m_chosen.push_back(parts[0] + "/" + parts[i]);
  }
  return IDOK;
}

CString CFileDialog::GetPathName() const { return m_chosen.empty() ? CString() : CString(m_chosen[0].c_str()); }
CString CFileDialog::GetFileName() const {
  return m_chosen.empty() ? CString() : CString(NameOf(m_chosen[0]).c_str());
}
// Takes the text after the last dot, without the dot: "a.tar.gz" gives "gz".
CString CFileDialog::GetFileExt() const {
  const std::string name = m_chosen.empty() ? std::string() : NameOf(m_chosen[0]);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? CString() : CString(name.substr(dot + 1).c_str());
}
CString CFileDialog::GetFileTitle() const {
  const std::string name = m_chosen.empty() ? std::string() : NameOf(m_chosen[0]);
  // If there is no dot, find_last_of returns npos and substr keeps the whole name.
  return CString(name.substr(0, name.find_last_of('.')).c_str());
}
CString CFileDialog::GetFolderPath() const {
  return m_chosen.empty() ? CString() : CString(FolderOf(m_chosen[0]).c_str());
}
POSITION CFileDialog::GetStartPosition() const {
  // A position is the index plus one, which leaves null free to mean the end.
  return m_chosen.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<ULONG_PTR>(1));
}
CString CFileDialog::GetNextPathName(POSITION& position) const {
  const auto index = reinterpret_cast<ULONG_PTR>(position);
  if (index == 0 || index > m_chosen.size()) {
    position = nullptr;
    return CString();
  }
  // With two files, position 1 returns the first and becomes 2; position 2 returns the second and
  // becomes null, ending the caller's loop.
  position = index < m_chosen.size() ? reinterpret_cast<POSITION>(index + 1) : nullptr;
  return CString(m_chosen[index - 1].c_str());
}

CFontDialog::CFontDialog(LPLOGFONT initial, DWORD flags, CDC* printer, CWnd* parent) {
  m_cf.lStructSize = sizeof m_cf;
  m_cf.hwndOwner = parent ? parent->m_hWnd : nullptr;
  m_cf.hDC = printer ? printer->m_hDC : nullptr;
  m_cf.lpLogFont = &m_lf;
  m_cf.Flags = flags;
  if (initial) {
    // Works on a copy, so the caller's struct does not receive the user's choice.
    m_lf = *initial;
    m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
  }
}

INT_PTR CFontDialog::DoModal() {
  if (!m_cf.hwndOwner) m_cf.hwndOwner = OwnerOf(nullptr);
  m_cf.lpLogFont = &m_lf;
  return ChooseFont(&m_cf) ? IDOK : IDCANCEL;
}

CString CFontDialog::GetFaceName() const {
  // A name may fill the field without a terminator, so the scan stops at the field's size.
  return CString(std::string(m_lf.lfFaceName, strnlen(m_lf.lfFaceName, sizeof m_lf.lfFaceName)).c_str());
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) {
  m_cc.lStructSize = sizeof m_cc;
  m_cc.hwndOwner = parent ? parent->m_hWnd : nullptr;
  m_cc.rgbResult = initial;
  m_cc.lpCustColors = GetSavedCustomColors();
  // Black is 0 and therefore sets no flag, which does no harm because the dialog starts at black
  // without CC_RGBINIT.
  m_cc.Flags = flags | (initial ? CC_RGBINIT : 0);
}

INT_PTR CColorDialog::DoModal() {
  if (!m_cc.hwndOwner) m_cc.hwndOwner = OwnerOf(nullptr);
  return ChooseColor(&m_cc) ? IDOK : IDCANCEL;
}

// The table is static, so colours the user defines in one dialog appear in the next until the
// program ends. The dialog requires exactly 16 entries.
COLORREF* CColorDialog::GetSavedCustomColors() {
  static COLORREF custom[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
  return custom;
}
