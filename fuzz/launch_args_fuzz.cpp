// The launch line of the client read by the parser of each edition: the first
// byte picks the edition's site code, the rest is the comma-separated line.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "GlobalSettings.h"
#include "LaunchArgs.h"
#include "plat/win.h"

namespace {

// The startup window as the parsers see it: a company lookup that finds nothing.
class Startup : public LaunchArgs {
 public:
  using LaunchArgs::LaunchArgs;

 protected:
  BOOL CompanyServerLookup(const std::string&, const std::string&, int) override { return FALSE; }
};

constexpr int kFirstSiteCode = 45;
constexpr int kLastSiteCode = 166;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseHeadlessScreen();
  fuzz::ScratchFolder();
  plat::SetMessageBoxHook([](const plat::MessageBoxInfo&) { return IDOK; });  // refusals show no box
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int site = kFirstSiteCode + fuzz::TakeByte(data, size) % (kLastSiteCode - kFirstSiteCode + 1);
  const std::string line(reinterpret_cast<const char*>(data), size);
  if (line.find('\0') != std::string::npos) return 0;  // a process argument holds no NUL
  GlobalSettings settings;
  settings.SetProgramTitle("Palomet Fuzz");
  std::strcpy(settings.Site.AppFolderName, "PalometFuzz");
  settings.ProgramFolder = fuzz::ScratchFolder();
  settings.SetSiteCode(site);
  SetLaunchArguments({"/opt/palomet/PLMTMAIN", line});
  Startup startup(settings);
  startup.SelectLaunchParser();
  startup.LogLaunchParameters();
  return 0;
}
