// PLMTRun's windows: the hidden main dialog that runs the start sequence and
// ends with the first WM_QUIT, and the server-address dialog.
#pragma once

#include <string>

#include "Launcher.h"
#include "plat/afx.h"

namespace plmtrun {

// Registers the dialog templates of PLMTRun (and its update windows).
void RegisterLauncherResources();

class CServerAddressDlg : public CDialog {
 public:
  explicit CServerAddressDlg(std::string address, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  const std::string& Address() const { return address_; }

 private:
  std::string address_;
};

class CLauncherDlg : public CDialog {
 public:
  CLauncherDlg();
  BOOL OnInitDialog() override;
  Launcher& Sequence() { return launcher_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  Launcher launcher_;
};

}  // namespace plmtrun
