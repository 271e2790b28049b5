/*
 * Keeps the program's settings in one shared object and builds the titles, ports, page addresses
 * and paths that derive from them. The site block comes in two copies, one in the program folder
 * and one in the user's local application data. LoadSiteBlock reads the folder name from the
 * installed copy, brings the user's copy up to date and fills Site from that one; SaveSiteBlock
 * writes back to the user's copy alone. ServerAddress repeats the address in Site, and both
 * methods set the two together.
 */
#include "GlobalSettings.h"

#include <cstring>

#include "folder_setup.h"
#include "plat/files.h"
#include "plat/kernel.h"
#include "plat/text.h"

#include "url_text.h"

namespace {

const char kDefaultVideoCodecName[] = "DivX ;-) MPEG-4 Fast-Motion";

}  // namespace

GlobalSettings::GlobalSettings()
    : codecvideocr(kDefaultVideoCodecName), codecaudiocr("GSM 6.10"), RecordCodecName(kDefaultVideoCodecName) {}

GlobalSettings::~GlobalSettings() {
  // Without a load before it, a save would write the constructor's defaults over the user's file.
  if (iniLoaded_) SaveIni();
}

GlobalSettings& TheSettings() {
  // Built at the first call and destroyed at exit, which runs the save in the destructor.
  static GlobalSettings settings;
  return settings;
}

void GlobalSettings::SetProgramTitle(const std::string& title) {
  // A title outside 3 to 60 bytes leaves the old one in place; the length is in bytes, not
  // letters.
  if (title.size() < 3 || title.size() > 60) return;
  std::memset(Site.ProgramTitle, 0, sizeof(Site.ProgramTitle));
  std::memcpy(Site.ProgramTitle, title.data(), title.size());
}

std::string GlobalSettings::GetProgramTitle() const {
  return SiteBlock::FieldText(Site.ProgramTitle, sizeof(Site.ProgramTitle));
}

std::string GlobalSettings::GetAppFolderName() const {
  return SiteBlock::FieldText(Site.AppFolderName, sizeof(Site.AppFolderName));
}

std::string GlobalSettings::GetUserIdPrefix() const {
  return SiteBlock::FieldText(Site.UserIdPrefix, sizeof(Site.UserIdPrefix));
}

// Zero or a negative number in the block stands for the default port.
int GlobalSettings::GetServerPort() const { return Site.ServerPort > 0 ? Site.ServerPort : kDefaultServerPort; }

int GlobalSettings::GetRelayPort() const {
  return Site.RelayServerPort > 0 ? Site.RelayServerPort : kDefaultRelayPort;
}

std::string GlobalSettings::GetRegisterPageAddress() const {
  return "http://" + ServerAddress + "/admintool/html/register.htm?Lng=eng";
}

std::string GlobalSettings::GetCompanyRegisterPageAddress() const {
  // Encoded so that a character such as & in the code cannot start a new parameter.
  return "http://" + ServerAddress + "/admintool/html/aspregister.htm?Lng=eng&ccode=" + PercentEncode(CompanyCode);
}

std::string GlobalSettings::GetEditProfilePageAddress() const {
  return "http://" + ServerAddress + "/admintool/html/register.htm?mode=edit&Lng=eng&id=" + PercentEncode(id);
}

std::string GlobalSettings::GetCompanyEditProfilePageAddress() const {
  return "http://" + ServerAddress + "/admintool/html/aspregister.htm?mode=edit&Lng=eng&id=" + PercentEncode(id);
}

std::string GlobalSettings::GetAppDataFolder() const {
  return plat::GetKnownFolder(CSIDL_LOCAL_APPDATA) + "\\" + GetAppFolderName();
}

std::string GlobalSettings::GetInstallSiteFilePath() const { return ProgramFolder + "\\Config\\PLMT.dat"; }

std::string GlobalSettings::GetLocalSiteFilePath(const std::string& folderName) const {
  return plat::GetKnownFolder(CSIDL_LOCAL_APPDATA) + "\\" + folderName + "\\Config\\PLMT.dat";
}

bool GlobalSettings::ReadInstallSiteBlock(std::string& folderName) {
  // Read into a block of its own, so Site stays as it was when this read fails.
  SiteBlock install;
  if (!install.Read(GetInstallSiteFilePath())) return false;
  folderName = SiteBlock::FieldText(install.AppFolderName, sizeof(install.AppFolderName));
  return true;
}

bool GlobalSettings::RefreshLocalSiteFile(const std::string& folderName) {
  const std::string installPath = GetInstallSiteFilePath();
  const std::string localPath = GetLocalSiteFilePath(folderName);
  const std::string configFolder = plat::GetKnownFolder(CSIDL_LOCAL_APPDATA) + "\\" + folderName + "\\Config";

  HANDLE install = CreateFile(installPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (install == INVALID_HANDLE_VALUE) return false;
  RemovePlainFileAndCreateFolder(configFolder);

  HANDLE local = CreateFile(localPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (local == INVALID_HANDLE_VALUE) {
    CloseHandle(install);
    CopyFile(installPath.c_str(), localPath.c_str(), FALSE);
    return true;
  }
  FILETIME installTime{};
  FILETIME localTime{};
  const bool timesRead = GetFileTime(install, nullptr, nullptr, &installTime) &&
                         GetFileTime(local, nullptr, nullptr, &localTime);
  // Both files are closed before the copy, as the local one was opened for shared reading only.
  CloseHandle(install);
  CloseHandle(local);
  if (!timesRead) return false;
  // Whole seconds: a copy keeps its source's time only to the second on some file systems.
  if (plat::FileTimeToUnixSeconds(localTime) < plat::FileTimeToUnixSeconds(installTime)) {
    // Only a newer installed file replaces the user's copy; with equal seconds the user's saved
    // changes stay.
    CopyFile(installPath.c_str(), localPath.c_str(), FALSE);
  }
  return true;
}

bool GlobalSettings::LoadSiteBlock() {
  std::string folderName;
  // The order is fixed: the folder name read here gives the path for the next two steps.
  if (!ReadInstallSiteBlock(folderName)) return false;
  if (!RefreshLocalSiteFile(folderName)) return false;
  if (!Site.Read(GetLocalSiteFilePath(folderName))) return false;
  ServerAddress = SiteBlock::FieldText(Site.ServerAddress, sizeof(Site.ServerAddress));
  return true;
}

bool GlobalSettings::SaveSiteBlock(const std::string& address, int serverPort, int relayPort) {
  std::memset(Site.ServerAddress, 0, sizeof(Site.ServerAddress));
  plat::Utf8CopyTruncated(Site.ServerAddress, sizeof(Site.ServerAddress), address);
  ServerAddress = address;
  Site.ServerPort = serverPort;
  Site.RelayServerPort = relayPort;
  return Site.Write(GetLocalSiteFilePath(GetAppFolderName()));
}
