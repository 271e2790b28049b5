#include "GlobalSettings.h"

#include <cstring>

#include "url_text.h"

namespace {

const char kDefaultVideoCodecName[] = "DivX ;-) MPEG-4 Fast-Motion";

}  // namespace

GlobalSettings::GlobalSettings()
    : codecvideocr(kDefaultVideoCodecName), codecaudiocr("GSM 6.10"), RecordCodecName(kDefaultVideoCodecName) {}

GlobalSettings::~GlobalSettings() {
  if (iniLoaded_) SaveIni();
}

GlobalSettings& TheSettings() {
  static GlobalSettings settings;
  return settings;
}

void GlobalSettings::SetProgramTitle(const std::string& title) {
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

int GlobalSettings::GetServerPort() const { return Site.ServerPort > 0 ? Site.ServerPort : kDefaultServerPort; }

int GlobalSettings::GetRelayPort() const {
  return Site.RelayServerPort > 0 ? Site.RelayServerPort : kDefaultRelayPort;
}

std::string GlobalSettings::GetRegisterPageAddress() const {
  return "http://" + ServerAddress + "/admintool/html/register.htm?Lng=eng";
}

std::string GlobalSettings::GetCompanyRegisterPageAddress() const {
  return "http://" + ServerAddress + "/admintool/html/aspregister.htm?Lng=eng&ccode=" + PercentEncode(CompanyCode);
}

std::string GlobalSettings::GetEditProfilePageAddress() const {
  return "http://" + ServerAddress + "/admintool/html/register.htm?mode=edit&Lng=eng&id=" + PercentEncode(id);
}

std::string GlobalSettings::GetCompanyEditProfilePageAddress() const {
  return "http://" + ServerAddress + "/admintool/html/aspregister.htm?mode=edit&Lng=eng&id=" + PercentEncode(id);
}
