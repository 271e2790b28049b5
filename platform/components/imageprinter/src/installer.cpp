// vprinst: installs the image printer. The driver is "vpdriver" in the
// program folder above this one; the output folder is "ActMask\Output" of
// the user's local application data. The switches ("/VERYSILENT",
// "/DISABLEPOPS", "/PASSWORD=...") are taken and not used. Exit 0 on
// success, 1 when the driver is missing or a setting cannot be written.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "plat/files.h"
#include "printer_settings.h"

int main() {
  const std::string folder = plat::GetProgramFolder();
  const std::size_t slash = folder.find_last_of('/');
  const std::string driver = (slash == std::string::npos ? folder : folder.substr(0, slash)) + "/vpdriver";
  if (::access(driver.c_str(), X_OK) != 0) return 1;
  const std::string output = plat::GetKnownFolder(CSIDL_LOCAL_APPDATA) + "/ActMask/Output";
  std::error_code error;
  std::filesystem::create_directories(output, error);
  if (error) return 1;
  return imageprinter::Install(driver, output) ? 0 : 1;
}
