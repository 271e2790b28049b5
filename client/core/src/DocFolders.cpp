/*
 * Builds the folder names for documents of a given kind, on this machine and on the server. A kind
 * outside the known range gives an empty string, which callers have to test.
 */
#include "DocFolders.h"

#include "GlobalSettings.h"
#include "ServerOptions.h"

namespace {

const char* TempName(int kind) {
  static const char* const names[] = {"Temp1", "Temp2", "Temp3"};
  // Kinds start at 1 and the array at 0; both callers test for 1 to 3 first.
  return names[kind - 1];
}

// The number company editions file their documents under.
int CompanyNumber() {
  const GlobalSettings& settings = TheSettings();
  return TheServerOptions().D[10] != 0 ? settings.CompanyIndex : settings.GroupNo;
}

}  // namespace

std::string GetDocTempFolder(int kind, int number) {
  const std::string base = TheSettings().GetAppDataFolder() + "\\DocTemp\\";
  if (kind == 0) return base + "contents";
  if (kind >= 1 && kind <= 3) return base + std::to_string(number) + "\\" + TempName(kind);
  return {};
}

std::string GetServerDocFolder(int kind, int roomNo) {
  std::string folder;
  if (kind == 0) folder = "\\DocFiles\\contents\\";
  else if (kind >= 1 && kind <= 3) folder = "\\DocFiles\\sharedata\\" + std::to_string(roomNo) + "\\" + TempName(kind) + "\\";
  else if (kind == 4) folder = "\\UserFiles\\files\\";
  else if (kind == 5) folder = "\\DocFiles\\recordfiles\\";
  else return {};
  // With company number 12, kind 4 gives \UserFiles\files\12\.
  if (TheSettings().GetCompanyEdition() != 0) folder += std::to_string(CompanyNumber()) + "\\";
  return folder;
}
