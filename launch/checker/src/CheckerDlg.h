// CPLMTCheckerDlg: the hidden main dialog of PLMTChecker; it parses the launch
// line, prepares the working folder and runs one check from a 500 ms timer.
#pragma once

#include <string>

#include "Checker.h"
#include "plat/afx.h"

namespace checker {

// Dialog templates of PLMTChecker and its update windows.
void RegisterCheckerResources();
// The automation class's registration entries ("PLMTChecker.Application").
bool RegisterAutomationClass(const std::string& programPath);

class CPLMTCheckerDlg : public CDialog {
 public:
  explicit CPLMTCheckerDlg(std::string commandLine);
  BOOL OnInitDialog() override;
  Checker& Check() { return checker_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::string commandLine_;
  Checker checker_;
};

}  // namespace checker
