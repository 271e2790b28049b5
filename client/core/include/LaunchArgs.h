// The launch line of the main client.
//
// Web pages and launchers start the client with one comma-separated line
// whose layout depends on the edition (SiteCode). Every layout is a row of
// one table (LaunchLayouts.cpp) run by one interpreter; a layout reads the
// line into GlobalSettings or refuses it, and the refusal goes back to the
// start-up, which shows it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plat/types.h"
#include "plat/win.h"

class GlobalSettings;

// The process arguments as the program received them (argv[0] first). The
// program hands them over at start; until then /proc/self/cmdline is read.
void SetLaunchArguments(std::vector<std::string> argv);
// One Windows-style command line: the program path in quotes, then the
// arguments as given, separated by blanks.
std::string BuildCommandLine(const std::vector<std::string>& argv);
std::string GetLaunchCommandLine();

// Why a launch line was refused: the text and the icon of the message box
// that the start-up shows.
struct LaunchRefusal {
  std::string text;
  UINT icon = MB_ICONERROR;
};

// What reading the launch line gave.
struct LaunchOutcome {
  int result = 1;                        // nonzero: go on with the start-up; 0: stop it
  std::optional<LaunchRefusal> refusal{};  // the message of a refused line; none when refused silently
};

// The launch line is read by the startup window, which derives from this
// class and supplies the owner of the message boxes and the company server
// lookup.
class LaunchArgs {
 public:
  explicit LaunchArgs(GlobalSettings& settings);
  virtual ~LaunchArgs() = default;

  // Sets the edition switches and reads the line by the layout of the
  // edition. The result is 0 to stop the start-up; a refusal is returned,
  // never shown here.
  LaunchOutcome SelectLaunchParser();
  // Shows a refusal: an OK box over the launch owner, captioned with the
  // program title.
  void ShowLaunchRefusal(const LaunchRefusal& refusal) const;
  // Writes "Parameter : <command line>" to the log, the password left out.
  void LogLaunchParameters();

 protected:
  // Owner of the message boxes (the startup window).
  virtual HWND GetLaunchOwner() const { return nullptr; }
  // Finds the company's conference server and stores it in the edition data;
  // nonzero when found and stored.
  virtual BOOL CompanyServerLookup(const std::string& companyCode, const std::string& serverAddress, int port) = 0;

 private:
  GlobalSettings& settings_;
  std::string line_;
  std::vector<std::string> tokens_;
  // Token that carried a password, left out of the log; -1 when none did.
  int passwordToken_ = -1;
};
