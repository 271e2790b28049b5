// The launch line of the main client and the parsers of every edition.
//
// Web pages and launchers start the client with one comma-separated line
// whose layout depends on the edition (SiteCode). SelectLaunchParser sets the
// edition switches and runs the parser of the edition; each parser reads the
// line into GlobalSettings or refuses it with a message box.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "plat/types.h"

class GlobalSettings;

// The process arguments as the program received them (argv[0] first). The
// program hands them over at start; until then /proc/self/cmdline is read.
void SetLaunchArguments(std::vector<std::string> argv);
// One Windows-style command line: the program path in quotes, then the
// arguments as given, separated by blanks.
std::string BuildCommandLine(const std::vector<std::string>& argv);
std::string GetLaunchCommandLine();

// The parsers are operations of the startup window, which derives from this
// class and supplies the owner of the message boxes and the company server
// lookup.
class LaunchArgs {
 public:
  explicit LaunchArgs(GlobalSettings& settings);
  virtual ~LaunchArgs() = default;

  // Nonzero to go on with the start-up, 0 to stop it.
  int SelectLaunchParser();
  // Writes "Parameter : <command line>" to the log, the password left out.
  void LogLaunchParameters();

  int CommonLaunchParser();
  int LaunchParser50();
  int LaunchParser52();
  int LaunchParser59();
  int LaunchParser63();
  int LaunchParser65();
  int LaunchParser66();
  int LaunchParser69();
  int LaunchParser71();
  int LaunchParser72();
  int LaunchParser74();
  int LaunchParser75();
  int LaunchParser76();
  int LaunchParser78();
  int LaunchParser79();
  int LaunchParser85();
  int LaunchParser86();
  int LaunchParser87();
  int LaunchParser88();
  int LaunchParser90();
  int LaunchParser92();
  int LaunchParser96();
  int LaunchParser97();
  int LaunchParser98();
  int LaunchParser104();
  int LaunchParser105();
  int LaunchParser106();
  int LaunchParser107();
  int LaunchParser108();
  int LaunchParser109();
  int LaunchParser110();
  int LaunchParser111();
  int LaunchParser112();
  int LaunchParser118();
  int LaunchParser122();
  int LaunchParser132();
  int LaunchParser136();
  int LaunchParser137();
  int LaunchParser138();
  int LaunchParser142();
  int LaunchParser143();
  int LaunchParser144();
  int LaunchParser146();
  int LaunchParser149();
  int LaunchParser150();
  int LaunchParser152();
  int LaunchParser157();
  int LaunchParser160();
  int LaunchParser163();
  int LaunchParser164();
  int LaunchParser166();

 protected:
  // Owner of the parsers' message boxes (the startup window).
  virtual HWND GetLaunchOwner() const { return nullptr; }
  // Finds the company's conference server and stores it in the edition data;
  // nonzero when found and stored.
  virtual BOOL CompanyServerLookup(const std::string& companyCode, const std::string& serverAddress, int port) = 0;

 private:
  // Company server configuration of the company-code editions.
  int SelectCompanyServer();
  // Single-line parsers and the class-layout steps they share.
  int ClassLayout74Or98(bool wide);
  int RoleLayout78(const std::vector<int>& roles, int fixedMaxUsers);
  int ClassLayout160Or163(bool layout163);

  // Reads and splits the command line once per parser run.
  void Load();
  std::string Token(int index) const;
  int Number(int index) const;
  int TokenCount() const { return static_cast<int>(tokens_.size()); }

  // Shows the error box and returns false.
  bool Fail(const std::string& text);
  bool FailMissing(const std::string& item);

  // The shared steps; a false result means the parser stops with 0.
  bool Count(int minimum);
  void Server();
  void Id();
  void IdUpper();
  void Alias(int token = 4);
  void Mode(int token);
  void Letter();
  void Password();
  bool IdCheck();
  bool Special(std::initializer_list<const std::string*> texts);
  void Company(int token, bool setPassword = true);
  bool Teacher(int token, bool upper);
  void Lecturer();
  bool MaxUser(int token, std::initializer_list<int> allowed);
  bool MaxUserIn(std::initializer_list<int> allowed);
  void Monitor(int token);
  void Record(int token);
  // Items 1 to 4 of the class layout and the variants the layouts name.
  struct ClassSteps {
    int count = 11;
    bool idUpper = true;
    bool password = true;
    bool teacherUpper = true;
    bool lecturer = true;
    bool aliasFromId = false;  // an empty alias becomes the id
    bool classTexts = false;   // ClassIdText and ClassNoText from tokens 3 and 5
  };
  bool ClassStep1(const ClassSteps& steps);
  bool ClassStep2(const ClassSteps& steps);
  bool ClassSteps1And2(const ClassSteps& steps);
  static ClassSteps RoomLayoutSteps(int count);
  bool ClassSteps3And4(std::initializer_list<int> allowed);
  void LectureTime(int startToken, int durationToken);

  GlobalSettings& settings_;
  std::string line_;
  std::vector<std::string> tokens_;
  // Token that carried a password, left out of the log; -1 when none did.
  int passwordToken_ = -1;
};
