// DeskHost as a service ("Rtc_HostService", shown as "DeskHost"): a systemd
// user unit stands in for the service manager. "/INSTALL" writes the unit
// under $XDG_CONFIG_HOME/systemd/user (else ~/.config/systemd/user),
// "/UNINSTALL" removes it; the unit starts the program with
// PLMT_RTC_HOST_SERVICE=1, by which the program knows it runs as the service.
// The service logs in on its own with the stored settings and writes what
// happens to its daily log; SIGTERM (systemctl --user stop) stops it.
#include "HostService.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "plat/deskportal.h"
#include "plat/display.h"
#include "plat/files.h"
#include "plat/signals.h"
#include "plat/text.h"
#include "remote/DeskProgram.h"

namespace hostservice {

namespace {

namespace desk = plat::desk;
namespace fs = std::filesystem;

// Picks how the program was started, writes or removes the user unit, or runs the host until it is
// told to stop. ModeOf turns the arguments and the environment into a Mode, and Main acts on it
// after writing a first log line. For the service, Main builds one Service object whose Run wires
// the modules to a single client, loads the settings, activates the client and then waits in a
// message loop. From there the work happens in the callbacks set by Run, and a close message ends
// the loop and leads to the disconnect.
constexpr char kUnitFile[] = "Rtc_HostService.service";

// An empty XDG_CONFIG_HOME counts as unset. With neither variable set the path is relative,
// "./.config/systemd/user", so it depends on the working directory.
fs::path UnitFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return fs::path(config) / "systemd" / "user";
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : ".") / ".config" / "systemd" / "user";
}

// The service: the host modules and the log of what happens.
class Service {
 public:
  int Run();

 private:
  void Log(const std::string& line) { client_.WriteLog(line); }
  void LoadSettings();

  // Declared before the modules because they are given its address in Run: members are destroyed
  // in reverse order, so the client outlives them.
  desk::DeskPortalClient client_;
  desk::DeskHostModule desktop_;
  desk::ChatModule chat_;
  desk::FileTransferModule files_;
};

// Runs before the first login and again after each error, so a settings file changed in the
// meantime takes effect at the next attempt.
void Service::LoadSettings() {
  files_.inbox = plat::GetProgramFolder() + "/INBOX";
  Log("Set INBOX Path = " + files_.inbox);
  const std::string path = remote::SettingsPath("DeskHost");
  Log("Loading Settings from file \"" + path + "\" ...");
  const std::string key = remote::InstallSetting("HostSettingsKey", remote::kHostSettingsKey);
  remote::DeskSettings s;
  // When the file can't be loaded, s keeps its default values and the login goes on with those.
  if (auto loaded = remote::LoadDeskSettings(path, remote::SettingsProgram::Host, key)) s = *loaded;
  Log("Gateway Address = " + s.address);
  Log("Gateway Port = " + s.port);
  if (s.proxy || s.winHttp) {
    // WinInet is named only when proxy is set, winHttp is not and the address is empty; a proxy
    // with an address is logged as WinHTTP even if winHttp is false.
    Log(s.winHttp || !s.proxyAddr.empty() ? "Using WinHTTP to work with Proxy" : "Using WinInet to work with Proxy");
    Log("Proxy URL = " + s.proxyAddr);
    Log("Proxy Username = " + s.proxyUsername);
    // The log tells only whether a password is set, never its text; the same holds for the secure
    // key and the login password below.
    Log(s.proxyPassword.empty() ? "Proxy Password =" : "Proxy Password = *****");
  }
  if (s.ssl) Log("Using SSL");
  if (!s.dll.empty()) Log("DLL Path = " + s.dll);
  if (!s.secureKey.empty()) Log("Using Secure Key");
  Log("Username = " + s.userName);
  Log(s.password.empty() ? "No Password" : "Using Password");
  Log("... end of Host Settings.");
  client_.gateAddr = s.address;
  client_.gatePort = s.port;
  client_.ssl = s.ssl;
  client_.proxy = s.proxy;
  client_.winHttp = s.winHttp;
  client_.proxyAddr = s.proxyAddr;
  client_.proxyUsername = s.proxyUsername;
  client_.proxyPassword = s.proxyPassword;
  client_.dllPath = s.dll;
  client_.secureKey = s.secureKey;  // the stored key: a service has no command line
  // Without a key the stored compress value is not applied, and the client keeps the compression
  // it had.
  if (!s.secureKey.empty()) client_.compression = s.compress;
  client_.loginUserName = s.userName;
  client_.loginPassword = s.password;
}

// Callbacks and modules are set up before Activate, so no event of the login can come before its
// handler is in place. Returns 0 once the loop has ended.
int Service::Run() {
  client_.logFolder = plat::GetProgramFolder() + "/LOG";
  client_.logName = "DeskHost";
  Log("CREATING HOST MODULES ...");
  desktop_.SetClient(&client_);
  chat_.SetClient(&client_);
  files_.SetClient(&client_);
  // Chat and file transfer take their rights from the desktop module, so that object has to live
  // as long as they do.
  chat_.rights = &desktop_;
  files_.rights = &desktop_;
  client_.retryOtherCalls = 10;
  client_.onLogIn = [this] { Log("LOGGED IN."); };
  client_.onParamsLoaded = [this] {
    Log("STARTING HOST ...");
    // A service has no user to choose a region, so the whole screen is shared. Restart is called
    // only if the flag changes, which spares a needless restart on a later login.
    if (!desktop_.fullScreen) {
      desktop_.fullScreen = true;
      desktop_.Restart();
    }
  };
  client_.onStart = [this] { Log("HOST READY."); };
  client_.onLogOut = [this] {
    Log("LOGGED OUT.");
    Log("HOST IS NOT ACCESSIBLE ANYMORE.");
  };
  // Unlike onError, this makes no new attempt: the process stays in its loop until it is stopped.
  client_.onFatalError = [this](const std::string& text) {
    Log("FATAL ERROR: " + text);
    Log("HOST IS NOT CONNECTED ANYMORE.");
  };
  // Drops the link first, then reads the settings again and activates the client, so the new
  // attempt starts from a closed connection with fresh values.
  client_.onError = [this](const std::string& text) {
    Log("ERROR: " + text);
    Log("Disconnecting ...");
    client_.Disconnect();
    LoadSettings();
    Log("MAKING A NEW LOGIN ATTEMPT ...");
    client_.Activate();
  };
  desktop_.onOpen = [this](const std::string& user) { Log("DESKTOP session Open: " + user); };
  desktop_.onClose = [this](const std::string& user) { Log("DESKTOP session Close: " + user); };
  chat_.onUserOpen = [this](const std::string& user) { Log("CHAT session Open: " + user); };
  chat_.onUserClose = [this](const std::string& user) { Log("CHAT session Close: " + user); };
  files_.onUserOpen = [this](const std::string& user) { Log("FILE session Open: " + user); };
  files_.onUserClose = [this](const std::string& user) { Log("FILE session Close: " + user); };
  files_.onFile = [this](const std::string& user, const std::string& file, bool receiving) {
    Log(std::string(receiving ? "Receiving FILE(s) from user " : "Sending FILE(s) to user ") + user + ": " + file);
  };
  LoadSettings();
  Log("MAKING FIRST LOGIN ATTEMPT ...");
  client_.Activate();
  // Stop: the service manager's SIGTERM closes the service's window, which ends the loop.
  WNDCLASS wc{};
  // WM_CLOSE is handled here because DefWindowProc would destroy the window without ending the
  // loop. PostQuitMessage makes GetMessage return 0, and the window stays valid until
  // DestroyWindow below.
  wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_CLOSE) {
      PostQuitMessage(0);
      return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  };
  wc.lpszClassName = "Rtc_HostService";
  RegisterClass(&wc);
  // Created without WS_VISIBLE, so it is not shown; it exists to receive the close message.
  HWND window = CreateWindowEx(0, "Rtc_HostService", "DeskHost", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  plat::CloseMainWindowOnSignals([window] { return window; });
  MSG message;
  while (GetMessage(&message, nullptr, 0, 0) > 0) DispatchMessage(&message);
  client_.Deactivate();
  client_.Disconnect();
  DestroyWindow(window);
  return 0;
}

}  // namespace

// Arguments are checked before the variable, so "/UNINSTALL" works even where the service's
// variable is set. The first match wins, and other arguments are ignored.
Mode ModeOf(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = plat::AsciiUpper(argv[i]);
    if (argument == "/INSTALL" || argument == "-INSTALL") return Mode::Install;
    if (argument == "/UNINSTALL" || argument == "-UNINSTALL") return Mode::Uninstall;
  }
  const char* service = std::getenv(kServiceVariable);
  // Only the exact text "1" selects the service; "0", "true" or an empty value gives Desktop.
  return service && std::string(service) == "1" ? Mode::Service : Mode::Desktop;
}

int Main(Mode mode) {
  // Used only to write to the log, with the same folder and name as the service's own client, so
  // the opening line stands before the service's lines.
  desk::DeskPortalClient logger;
  logger.logFolder = plat::GetProgramFolder() + "/LOG";
  logger.logName = "DeskHost";
  logger.WriteLog("DeskHost Service ...");
  // Passing this makes create_directories and remove report a failure instead of throwing. A
  // folder that couldn't be made shows up as a stream that fails to open.
  std::error_code error;
  const fs::path unit = UnitFolder() / kUnitFile;
  switch (mode) {
    case Mode::Install: {
      fs::create_directories(unit.parent_path(), error);
      std::ofstream out(unit, std::ios::trunc);
      // The quotes around the ExecStart path keep a folder name with spaces in one piece.
      out << "[Unit]\nDescription=DeskHost\n\n[Service]\nType=simple\nEnvironment=" << kServiceVariable
          << "=1\nExecStart=\"" << plat::GetProgramFolder() << "/DeskHost\"\n\n[Install]\nWantedBy=default.target\n";
      return out ? 0 : 1;
    }
    // Removing a unit that isn't there counts as success: remove gives false, exists gives false,
    // and the result is 0. It is 1 only if the file is still there.
    case Mode::Uninstall: return fs::remove(unit, error) || !fs::exists(unit) ? 0 : 1;
    case Mode::Service: {
      // The display has to be up before Run, which creates a window and pumps messages.
      plat::StartDisplay();
      Service service;
      const int code = service.Run();
      plat::StopDisplay();
      return code;
    }
    case Mode::Desktop: break;
  }
  return 0;
}

}  // namespace hostservice
