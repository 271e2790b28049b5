// PLMTMAIN <launch line>: the main client. The command line is the launch
// line only; its layout depends on the edition file "Config\PLMT.dat" beside
// the program.
#include <cstdlib>
#include <string>
#include <vector>

#include "LaunchArgs.h"
#include "PLMTMAINApp.h"
#include "plat/afx.h"
#include "plat/display.h"

CPLMTMAINApp theApp;

int main(int argc, char** argv) {
  SetLaunchArguments(std::vector<std::string>(argv, argv + argc));
  CPLMTMAINApp::SetMainArguments(argc, argv);
  plat::StartDisplay();
  if (std::getenv("PLMT_SCREENSHOT")) {
    plat::SaveScreenshotWhenIdle(GetCurrentThreadId());
  } else {
    plat::SayWhenHeadless("PLMTMAIN");
  }
  return AfxWinMain(argc, argv);
}
