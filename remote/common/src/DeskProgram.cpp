// Start-up pieces of the remote-support programs.
#include "remote/DeskProgram.h"

#include "plat/display.h"
#include "plat/files.h"
#include "plat/kernel.h"
#include "plat/controls.h"
#include "plat/ini.h"
#include "remote/ClientSettings.h"

namespace remote {

// Takes a remote-support program from its command line through start-up, login and log-out to its
// end. Main loads the settings, creates the form, wires the form, the client and the commander to
// this object, and then runs the message loop until Quit posts the end. Logins come from the
// button or from a command and share PrepareLogin; their outcome arrives later through the
// client's callbacks, which switch pages and send events. settings_ is the common state: the
// controls and the Login command write it, Save stores it, and ApplyConnection copies its
// connection part to the client.
std::string InstallSetting(const char* key, const char* fallback) {
  const std::string file = plat::GetProgramFolder() + "/" + kInstallFile;
  char value[256] = {};
  GetPrivateProfileString("RemoteSupport", key, fallback, value, sizeof value, file.c_str());
  return value;
}

// Two files beside the program, named after it: .inf holds the settings record and .ini the form's
// place.
std::string SettingsPath(const std::string& program) { return plat::GetProgramFolder() + "/" + program + ".inf"; }
std::string PositionPath(const std::string& program) { return plat::GetProgramFolder() + "/" + program + ".ini"; }

// A settings file that is missing or can't be read isn't an error: the defaults of DeskSettings
// stay in force. The client is set up here but not connected.
DeskSettings StartSettings(const std::string& program, SettingsProgram kind, const std::string& settingsKey,
                           const DeskCommandLine& line, plat::desk::DeskPortalClient& client) {
  DeskSettings settings;
  if (auto loaded = LoadDeskSettings(SettingsPath(program), kind, settingsKey)) settings = *loaded;
  // The command line wins over the file for the address and port, even where the file held others.
  settings.address = line.address;
  settings.port = line.port;
  client.logFolder = plat::GetProgramFolder() + "/LOG";
  client.logName = program;
  ApplyConnection(settings, client);
  client.secureKey = InstallSetting("SecureKey", kDefaultSecureKey);
  return settings;
}

// Copies the connection part only. User name, password and secure key are set elsewhere, so
// calling this after a change in the dialog leaves them as they are. It opens no connection
// itself.
void ApplyConnection(const DeskSettings& settings, plat::desk::DeskPortalClient& client) {
  client.gateAddr = settings.address;
  client.gatePort = settings.port;
  client.ssl = settings.ssl;
  client.proxy = settings.proxy;
  client.winHttp = settings.winHttp;
  client.proxyAddr = settings.proxyAddr;
  client.proxyUsername = settings.proxyUsername;
  client.proxyPassword = settings.proxyPassword;
  client.dllPath = settings.dll;
  client.compression = settings.compress;
}

namespace {

// WM_TIMER tells the two timers apart by these ids, so they must differ.
constexpr UINT_PTR kAliveTimer = 1, kAckWaitTimer = 2;
constexpr UINT kCloseMessage = 1026;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// Returns 1 when the form can't be created, otherwise 0. The order of the steps matters: each
// callback uses objects made before it, and the modules start once all callbacks are in place.
int DeskProgram::Main(int argc, char** argv) {
  arguments_.assign(argv + 1, argv + argc);
  plat::StartDisplay();
  const std::optional<DeskCommandLine> line = ParseDeskCommandLine(arguments_);
  if (!line) return 0;  // a wrong command line closes at once, without an event
  // Needed before StartSettings, which opens the settings file under this key.
  settingsKey_ = InstallSetting(identity_.settingsKeyName, identity_.defaultSettingsKey);
  settings_ = StartSettings(identity_.name, identity_.kind, settingsKey_, *line, client_);
  main_ = DeskMainForm::Create(identity_.form, identity_.caption, identity_.width, identity_.height);
  if (!main_) return 1;
  form_ = main_->Handle();
  // The hooks are set after Create, so messages sent while the window is being made get the form's
  // own handling alone.
  main_->onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    return OnMessage(message, wParam, lParam, handled);
  };
  main_->onControl = [this](const std::string& name, UINT code) { OnControl(name, code); };
  FillSetup();
  // The form keeps its place from the last run ("Top" and "Left").
  if (const std::optional<FormPosition> position = LoadFormPosition(PositionPath(identity_.name)))
    SetWindowPos(form_, nullptr, position->left, position->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // The single-instance test: the semaphore is made and closed; it always
  // answers "not running".
  if (HANDLE semaphore = CreateSemaphore(nullptr, 1, 1, "RTC Semaphore 2009-01-00")) CloseHandle(semaphore);
  commander_ = std::make_unique<DeskCommander>(form_, *line);
  commander_->run = [this](DeskCommand code, const std::vector<std::string>& fields) { return Run(code, fields); };
  commander_->log = [this](const std::string& text) { client_.WriteLog(text); };
  client_.onLogIn = [this] {
    CloseDialogs();
    EnableWindow(main_->Control("btnLogout"), TRUE);
    main_->SetStatus("Logged in as " + Quoted(client_.loginUserName) + ".");
    OnLoggedIn();
  };
  client_.onConnectionState = [this](plat::desk::Link link, plat::desk::ConnectionState state) {
    main_->SetLamp(link, state);
  };
  client_.onLogOut = [this] {
    CloseDialogs();
    ShowSetup("Logged out. Click " + Quoted(main_->Text("btnLogin")) + " to connect again.");
    OnLoggedOut();
    // At a count of 8 the event is held back: that is the case where Quit runs because the other
    // side has gone silent.
    if (commander_->Alive() < 8) commander_->SendEvent(DeskEvent::LoggedOut, "0");
  };
  // An error (the pack logs in again after it with Auto Re-Login) and a fatal error.
  client_.onError = client_.onFatalError = [this](const std::string& text) {
    CloseDialogs();
    client_.Disconnect();
    ShowSetup(text);
    commander_->SendEvent(DeskEvent::Error, text);
  };
  StartModules();
  // Stores the settings at once, so the address and port from the command line are in the file
  // even if the user changes nothing.
  Save();
  // The count starts from zero before the timer can tick.
  commander_->ResetAlive();
  SetTimer(form_, kAliveTimer, kAliveTimerMs, nullptr);
  // Event 5 leaves from the message loop, after what start-up has posted.
  PostMessage(form_, identity_.readyMessage, 0, 0);
  MSG message;
  // GetMessage gives 0 for the quit message and -1 for an error; testing for more than 0 ends the
  // loop on both.
  while (GetMessage(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  plat::StopDisplay();
  return 0;
}

void DeskProgram::Save() { SaveDeskSettings(SettingsPath(identity_.name), settings_, identity_.kind, settingsKey_); }

// Starting it again while it runs restarts the wait, because SetTimer replaces a timer with the
// same window and id.
void DeskProgram::StartAckWait() { SetTimer(form_, kAckWaitTimer, kAckWaitTimerMs, nullptr); }
void DeskProgram::StopAckWait() { KillTimer(form_, kAckWaitTimer); }

// Answers a command with a code as text. "0" means that the login has been started, not that it
// succeeded; that is told later by an event. An active client is refused before anything is
// stored, so a running session keeps its name and password. The new values are saved before the
// empty name is refused.
std::string DeskProgram::Login(const std::vector<std::string>& fields) {
  if (fields.size() != 2) return std::to_string(kDeskWrongFieldCount);
  if (client_.Active()) return std::to_string(kDeskAlreadyActive);
  settings_.userName = fields[0];
  settings_.password = fields[1];
  Save();
  if (settings_.userName.empty()) return std::to_string(kDeskNameEmptyOrNotLoggedIn);
  client_.loginUserName = settings_.userName;
  client_.loginPassword = settings_.password;
  PrepareLogin();
  BeginLogin();
  OnLoginStarted();
  return "0";
}

// Both logins: the login button off, the client deactivated, the lamps
// reset and the retries set by "Auto Re-Login".
void DeskProgram::PrepareLogin() {
  // Stays off until ShowSetup enables it again after a log-out or an error, so a login under way
  // can't be started twice from the form.
  EnableWindow(main_->Control("btnLogin"), FALSE);
  client_.Deactivate();
  main_->ResetLamps();
  client_.retryOtherCalls = settings_.autoConnect ? 10 : 3;
  client_.autoRelogin = settings_.autoConnect;
}

// Setting the text of an edit box makes it report EN_CHANGE. OnControl is already connected by
// then, so the trimmed name and password flow back into settings_ and on to the client.
void DeskProgram::FillSetup() {
  SetWindowText(main_->Control("btnGateway"), GatewayButtonText(settings_).c_str());
  SetWindowText(main_->Control("eUserName"), settings_.userName.c_str());
  SetWindowText(main_->Control("ePassword"), settings_.password.c_str());
  main_->SetChecked("xSavePassword", settings_.savePassword);
  main_->SetChecked("xAutoConnect", settings_.autoConnect);
  main_->SetStatus(identity_.idleStatus);
}

// Tests address, port and user name in that order and names just the first one missing. An empty
// password isn't tested.
void DeskProgram::StartButton() {
  Save();
  const char* missing = settings_.address.empty() ? "Please, enter your Gateway's Address."
                        : settings_.port.empty()  ? "Please, enter your Gateway's Port."
                        : settings_.userName.empty() ? "Please, enter your Username and Password."
                                                     : nullptr;
  if (missing) {
    MessageBox(form_, missing, identity_.caption, MB_OK | MB_ICONINFORMATION);
    // The focus goes to the user name only when the gateway data is complete. With both address
    // and name empty the message is about the address, so the gateway button gets it.
    SetFocus(main_->Control(settings_.userName.empty() && !settings_.address.empty() && !settings_.port.empty()
                                ? "eUserName"
                                : "btnGateway"));
    return;
  }
  main_->SetStatus("Preparing the connection ...");
  PrepareLogin();
  main_->SetStatus("Logging on to the Gateway ...");
  client_.loginUserName = settings_.userName;
  client_.loginPassword = settings_.password;
  BeginLogin();
}

void DeskProgram::LogoutButton() {
  CloseDialogs();
  EnableWindow(main_->Control("btnLogout"), FALSE);
  // An active client reports its log-out, and that callback shows the Setup page. An inactive one
  // reports nothing, so the page is changed here and the present status text is kept, such as an
  // error the user should still read.
  if (client_.Active()) {
    client_.Deactivate();  // the log-out event follows
  } else {
    ShowSetup(main_->Status());
  }
  client_.Disconnect();
}

void DeskProgram::ShowConnected(const std::string& status) {
  main_->ShowPage(DeskMainForm::Work);
  EnableWindow(main_->Control("btnLogout"), TRUE);
  main_->SetStatus(status);
}

void DeskProgram::ShowSetup(const std::string& status) {
  main_->ShowPage(DeskMainForm::Setup);
  EnableWindow(main_->Control("btnLogin"), TRUE);
  main_->SetStatus(status);
}

// The tests run from special to general. Edit boxes come first, as they report changes and not
// clicks; other notifications that aren't clicks go to OnFormControl, and so do clicks on buttons
// not named here.
void DeskProgram::OnControl(const std::string& name, UINT code) {
  if (name == "eUserName" || name == "ePassword") {
    if (code != EN_CHANGE) return;
    (name == "eUserName" ? settings_.userName : settings_.password) = TrimmedText(main_->Text(name));
    client_.loginUserName = settings_.userName;
    client_.loginPassword = settings_.password;
  } else if (code != BN_CLICKED) {
    OnFormControl(name, code);
  } else if (name == "xSavePassword") {
    settings_.savePassword = main_->Checked(name);
  } else if (name == "xAutoConnect") {
    settings_.autoConnect = main_->Checked(name);
  } else if (name == "btnGateway") {
    CloseDialogs();
    // The connection is dropped before the dialog opens, since its settings may change there.
    // Cancelling leaves the settings alone but doesn't connect again.
    client_.Disconnect();
    if (TrdClientSettings::Show(form_, settings_)) {
      SetWindowText(main_->Control("btnGateway"), GatewayButtonText(settings_).c_str());
      ApplyConnection(settings_, client_);
      // An empty key in the dialog keeps the one the client already has, taken at start from the
      // install file or the default.
      if (!settings_.secureKey.empty()) client_.secureKey = settings_.secureKey;
      Save();
    }
  } else if (name == "btnLogin") {
    StartButton();
  } else if (name == "btnLogout") {
    LogoutButton();
  } else {
    OnFormControl(name, code);
  }
}

// The returned text is the answer to the command. Logout answers "0" even when nobody was logged
// in, and codes not listed go to Command.
std::string DeskProgram::Run(DeskCommand code, const std::vector<std::string>& fields) {
  switch (code) {
    case DeskCommand::Login: return Login(fields);
    case DeskCommand::Logout:
      client_.Deactivate();
      client_.Disconnect();
      return "0";
    case DeskCommand::Status: return std::string(identity_.statusWord) + DeskBooleanText(client_.Active());
    case DeskCommand::Close:
      // Posted so that the answer to the command is returned before the program starts to quit.
      PostMessage(form_, kCloseMessage, 0, 0);
      return "0";
    default: return Command(code, fields);
  }
}

// Ends the program in a fixed order: the place is read while the window exists, the timers stop
// before the client is shut down, and the quit message then ends the loop in Main. The tray icon
// is removed here because WM_CLOSE is answered without destroying the window.
void DeskProgram::Quit() {
  RECT place;
  GetWindowRect(form_, &place);
  SaveFormPosition(PositionPath(identity_.name),
                   {.top = place.top, .left = place.left, .width = place.right - place.left, .height = place.bottom - place.top});
  KillTimer(form_, kAliveTimer);
  StopAckWait();
  client_.Deactivate();
  client_.Disconnect();
  main_->RemoveTrayIcon();
  PostQuitMessage(0);
}

// OnProgramMessage is asked first and may take any message. After that handled is set to true and
// the default case takes it back, which passes the message on to the form.
LRESULT DeskProgram::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  const LRESULT own = OnProgramMessage(message, wParam, lParam, handled);
  if (handled) return own;
  handled = true;
  // An if and not a case, because the number comes from identity_ and isn't a constant.
  if (message == identity_.readyMessage) {
    commander_->SendEvent(DeskEvent::Ready, "0");
    return 0;
  }
  switch (message) {
    // The hook is set before the commander is made, so a message arriving in between finds none
    // and gets 0.
    case WM_COPYDATA: return commander_ ? commander_->OnCopyData(wParam, lParam) : 0;
    case WM_TIMER:
      if (wParam == kAliveTimer && commander_->Tick()) {
        Quit();  // the eighth silent tick: log out (no event 11) and close
      } else if (wParam == kAckWaitTimer) {
        // Windows timers repeat; stopping this one first makes it a single wait and lets OnAckWait
        // start a new one.
        StopAckWait();
        OnAckWait();
      }
      return 0;
    case kCloseMessage: Quit(); return 0;
    case WM_CLOSE:  // by the user: log out, then close
      LogoutButton();
      Quit();
      return 0;
    default: handled = false; return 0;
  }
}

}  // namespace remote
