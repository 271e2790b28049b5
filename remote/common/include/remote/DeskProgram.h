// What DeskHost, DeskControl and DeskViewer share when they start: the
// installation's settings beside the programs ("RemoteSupport.ini", section
// "RemoteSupport": "SecureKey", the remote-support secure key shared with the
// gateway, and the programs' settings keys), the settings file, the portal
// client's connection settings, the hidden main form and the message loop.
#pragma once

#include <string>

#include "plat/deskportal.h"
#include "remote/DeskCommander.h"
#include "remote/DeskMainForm.h"
#include "remote/DeskSettings.h"

namespace remote {

constexpr char kInstallFile[] = "RemoteSupport.ini";
constexpr char kDefaultSecureKey[] = "PalometRemote";  // 13 characters

std::string InstallSetting(const char* key, const char* fallback);

// "<program folder>/<program>.inf" read (defaults when unreadable), the
// command line's gateway taken, and the portal client set from them; with a
// command line the installation's secure key replaces the stored one. The
// client logs to "LOG/<program>.yyyy_mm_dd.log".
// The portal client's connection settings from the settings (the secure key
// aside: it comes from the installation).
void ApplyConnection(const DeskSettings& settings, plat::desk::DeskPortalClient& client);
DeskSettings StartSettings(const std::string& program, SettingsProgram kind, const std::string& settingsKey,
                           const DeskCommandLine& line, plat::desk::DeskPortalClient& client);
std::string SettingsPath(const std::string& program);
std::string PositionPath(const std::string& program);  // "<program folder>/<program>.ini"

// The frame of the three programs: the command line, the hidden main form,
// the portal client, the commands every program answers alike (login, logout,
// status, close), the events of logging out and of errors, and the alive and
// wait timers. A program adds its modules and its own commands.
class DeskProgram {
 public:
  struct Identity {
    const char* name;        // "DeskHost": the settings, log and position files
    const char* caption;     // of the hidden main form
    int width, height;
    SettingsProgram kind;
    const char* settingsKeyName;  // in the installation's settings
    const char* defaultSettingsKey;
    const char* statusWord;  // "HOST,", "CONTORL,", "VIEWER,"
    MainFormKind form;
    const char* idleStatus;  // the status line before the first login
    UINT readyMessage;       // posted when start-up is done; it sends event 5
  };
  explicit DeskProgram(const Identity& identity) : identity_(identity) {}
  virtual ~DeskProgram() = default;
  // Reads the command line (a wrong one ends at once, without an event),
  // starts, and runs until the program closes. The exit code.
  int Main(int argc, char** argv);

 protected:
  // Modules and their events; the form, the commander and the client exist.
  virtual void StartModules() = 0;
  // The program's own commands (login, logout, status and close are done).
  virtual std::string Command(DeskCommand code, const std::vector<std::string>& fields) = 0;
  virtual void OnLoginStarted() {}  // a command login has started
  virtual void OnAckWait() = 0;     // the wait timer's tick (it is off again)
  virtual void OnLoggedIn() {}
  virtual void OnLoggedOut() {}
  // START / LOG IN and command login: log in (DeskHost may load its
  // parameters instead).
  virtual void BeginLogin() { client_.Activate(); }
  // Dialogs of the program to close before logging out or reconnecting.
  virtual void CloseDialogs() {}
  // A named control of the main form the frame does not handle.
  virtual void OnFormControl(const std::string& /*name*/, UINT /*code*/) {}
  // Messages of the program's own (before the frame's).
  virtual LRESULT OnProgramMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, bool& /*handled*/) {
    return 0;
  }

  void Save();
  // The pages after a portal event: the work page with "Connected as ..." or
  // the Setup page alone with the login button enabled.
  void ShowConnected(const std::string& status);
  void ShowSetup(const std::string& status);
  void StartButton();   // START or LOG IN
  void LogoutButton();  // LOG OUT, and closing the form
  void StartAckWait();
  void StopAckWait();

  std::vector<std::string> arguments_;  // of the command line, as given
  HWND form_ = nullptr;
  DeskMainForm* main_ = nullptr;
  std::unique_ptr<DeskCommander> commander_;
  plat::desk::DeskPortalClient client_;
  DeskSettings settings_;

 private:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  void OnControl(const std::string& name, UINT code);
  void PrepareLogin();
  void FillSetup();
  std::string Run(DeskCommand code, const std::vector<std::string>& fields);
  std::string Login(const std::vector<std::string>& fields);
  void Quit();

  Identity identity_;
  std::string settingsKey_;
};

}  // namespace remote
