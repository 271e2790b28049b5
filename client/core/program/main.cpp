// PLMTMAIN <launch line>: the main client. The command line is the launch
// line only; its layout depends on the edition file "Config\PLMT.dat" beside
// the program.
#include <cstdlib>
#include <string>
#include <vector>

#include "LaunchArgs.h"
#include "Log.h"
#include "PLMTMAINApp.h"
#include "plat/afx.h"
#include "plat/display.h"
#include "plat/userfiles.h"

CPLMTMAINApp theApp;

int main(int argc, char** argv) {
  // The platform's own problems (unsafe folders, fallbacks) go to the daily log.
  plat::SetPlatformLog([](const std::string& line) { WriteLog("%s", line.c_str()); });
  // Every box the program shows is written to the daily log too (no box
  // carries a password).
  plat::SetMessageBoxObserver([](const plat::MessageBoxInfo& box) { WriteLog("%s", box.text.c_str()); });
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
