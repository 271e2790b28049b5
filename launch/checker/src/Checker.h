// PLMTChecker's check: read the launch line the web launchers wrote, make
// sure the web updater PLMTWUdr is installed and current (in company mode
// after asking the company servers through the manager server), then start
// it with the line rewritten for it. Downloads run only when the publisher
// signed them.
//
// The launch parameters (fields 6 to 15) are the page's own data: every
// logged copy of a line has them blanked.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plat/types.h"

namespace checker {

// The checker's log: "%s\PalometChecker\Log\PLMTWMNGR_YYYYMMDD.log" in the
// documents folder; lines cut at 4,095 characters.
void WriteLog(const std::string& message);
std::string LogPath();

struct CompanyServer {
  std::string address;
  std::string updaterVersion;
  std::string updaterFile;
};

class Checker {
 public:
  // Opens the installation page (the browser); a hook for tests.
  using PageOpener = std::function<void(const std::string& url)>;

  Checker();
  void SetPageOpener(PageOpener opener) { openPage_ = std::move(opener); }

  // Splits "<program path> <arguments>" at ','. False (after entry 14) for
  // fewer than 19 fields.
  bool ParseLaunchLine(const std::string& commandLine);
  // Creates the working folder and its subfolders.
  void PrepareFolders();
  void RunCheck();

  bool QueryCompanyServer(const std::string& address, const std::string& companyCode, CompanyServer* server);
  bool UpdaterNeedsUpdate(const std::string& expectedVersion);
  bool UpdateUpdater(const CompanyServer& server, std::string* failure);
  bool StartUpdaterFromInstall();
  void StartUpdater(const std::string& program, const std::string& serverAddress);

  const std::vector<std::string>& Fields() const { return fields_; }
  const std::string& Title() const { return title_; }
  int Language() const { return language_; }
  std::string WorkingFolder() const;
  // The line with fields 6 to 15 blanked.
  static std::string BlankLaunchParameters(const std::string& line);

 private:
  std::string Field(std::size_t index) const { return index < fields_.size() ? fields_[index] : std::string(); }
  std::string Message(int entry) const;
  void Fail(const std::string& text, UINT icon);

  std::vector<std::string> fields_;
  std::string title_ = "Palomet";
  int language_ = 0;
  int webPort_ = 80;
  int managerPort_ = 7084;
  int filePort_ = 0;
  PageOpener openPage_;
};

// The updater's places: the system folder and "%s\PLMTChecker" in the common
// application data folder.
std::string SystemUpdaterPath();
std::string CommonUpdaterPath();
std::string UpdaterConfigPath();

}  // namespace checker
