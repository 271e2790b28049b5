/*
 * Runs the dialog as the program's whole life: failed set-up steps show a message box, and
 * InitInstance returns FALSE on every path, so the application's own message loop never starts.
 */
#include "FileSharingApp.h"

#include "FileSharingDlg.h"
#include "plat/afxole.h"
#include "plat/fileclientevents.h"

CFileSharingApp::CFileSharingApp() : CWinApp("PLMTFSharing") {}

BOOL CFileSharingApp::InitInstance() {
  AfxEnableControlContainer();
  if (!AfxOleInit()) {
    AfxMessageBox("AfxOleInit");
    return FALSE;
  }
  const auto options = ParseFileSharingCommandLine(m_lpCmdLine ? m_lpCmdLine : "");
  if (!options) {
    AfxMessageBox("GetCommandLineInfo");
    return FALSE;
  }
  COleDispatchDriver component;
  if (!component.CreateDispatch(plat::kFileClientProgId)) {
    AfxMessageBox("Can't connect to the COM library!");
    return FALSE;
  }
  {
    // The dialog only borrows the component, so this scope destroys it before the release below.
    CFileSharingDlg dialog(*options, component.m_lpDispatch);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
  }
  component.ReleaseDispatch();
  return FALSE;  // the program ends when the dialog has ended
}
