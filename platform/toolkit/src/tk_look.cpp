// Look settings the toolkit accepts without effect, and the folder browser.
#include <cstring>

#include "plat/commdlg.h"
#include "plat/toolkit.h"

// Runs the shell's folder picker and returns the choice as a file system path, beside a single
// shared visual manager and look calls with empty bodies.
IMPLEMENT_DYNCREATE(CTkVisualManager, CObject)

void CTkVisualManager::SetDefaultManager(CRuntimeClass*) {}

CTkVisualManager* CTkVisualManager::GetInstance() {
  static CTkVisualManager manager;
  return &manager;
}

void TkSetToolTipParams(const CTkToolTipParams*) {}
void TkInitWorkspace(LPCTSTR) {}
void TkCleanUp() {}

namespace {
int CALLBACK StartIn(HWND dialog, UINT msg, LPARAM, LPARAM data) {
  // TRUE makes the shell read data as a path string rather than an item list.
  if (msg == BFFM_INITIALIZED && data) SendMessage(dialog, BFFM_SETSELECTION, TRUE, data);
  return 0;
}
}  // namespace

BOOL TkBrowseForFolder(CString& folder, CWnd* parent, LPCTSTR initialFolder, LPCTSTR title) {
  char name[MAX_PATH] = {};
  BROWSEINFO info{};
  info.hwndOwner = parent ? parent->m_hWnd : nullptr;
  info.pszDisplayName = name;
  info.lpszTitle = title;
  // The new dialog style needs COM initialised on the calling thread.
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  if (initialFolder && *initialFolder) {
    info.lpfn = &StartIn;
    info.lParam = reinterpret_cast<LPARAM>(initialFolder);
  }
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolder(&info);
  // Cancelling ends here, so folder keeps its old value unless a path was obtained.
  if (!chosen) return FALSE;
  char path[MAX_PATH] = {};
  const BOOL ok = SHGetPathFromIDList(chosen, path);
  // The item list belongs to the caller and is freed whether or not it had a path.
  ILFree(chosen);
  if (ok) folder = path;
  return ok;
}
