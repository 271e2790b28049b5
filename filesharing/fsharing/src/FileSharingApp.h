// CFileSharingApp: starts the component core, reads the command line, creates
// the file-transfer component and runs CFileSharingDlg until it ends.
#pragma once

#include "plat/afx.h"

class CFileSharingApp : public CWinApp {
 public:
  CFileSharingApp();
  BOOL InitInstance() override;
};
