/*
 * Dresses the about box as it opens: the configured program title replaces the template's caption,
 * and an icon that fails to load is skipped without stopping the box.
 */
#include "AboutDialog.h"

#include "GlobalSettings.h"
#include "plat/resource.h"

HICON LoadProgramIcon() {
  return static_cast<HICON>(
      ::LoadImage(plat::ProgramModule(), MAKEINTRESOURCE(kProgramIconId), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}

CDlgAbout::CDlgAbout(CWnd* parent) : CDialog(kAboutDialogId, parent) {}

BOOL CDlgAbout::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(TheSettings().GetProgramTitle().c_str());
  if (HICON icon = LoadProgramIcon()) {
    SendDlgItemMessage(kAboutIconControlId, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  }
  return TRUE;
}
