// Start-up pieces of the remote-support programs.
#include "remote/DeskProgram.h"

#include "plat/display.h"
#include "plat/files.h"
#include "plat/kernel.h"
#include "plat/ini.h"

namespace remote {

std::string InstallSetting(const char* key, const char* fallback) {
  const std::string file = plat::GetProgramFolder() + "/" + kInstallFile;
  char value[256] = {};
  GetPrivateProfileString("RemoteSupport", key, fallback, value, sizeof value, file.c_str());
  return value;
}

std::string SettingsPath(const std::string& program) { return plat::GetProgramFolder() + "/" + program + ".inf"; }
std::string PositionPath(const std::string& program) { return plat::GetProgramFolder() + "/" + program + ".ini"; }

DeskSettings StartSettings(const std::string& program, SettingsProgram kind, const std::string& settingsKey,
                           const DeskCommandLine& line, plat::desk::DeskPortalClient& client) {
  DeskSettings settings;
  if (auto loaded = LoadDeskSettings(SettingsPath(program), kind, settingsKey)) settings = *loaded;
  settings.address = line.address;
  settings.port = line.port;
  client.logFolder = plat::GetProgramFolder() + "/LOG";
  client.logName = program;
  client.gateAddr = settings.address;
  client.gatePort = settings.port;
  client.secureKey = InstallSetting("SecureKey", kDefaultSecureKey);
  client.ssl = settings.ssl;
  client.proxy = settings.proxy;
  client.winHttp = settings.winHttp;
  client.proxyAddr = settings.proxyAddr;
  client.proxyUsername = settings.proxyUsername;
  client.proxyPassword = settings.proxyPassword;
  client.dllPath = settings.dll;
  client.compression = settings.compress;
  return settings;
}

namespace {

constexpr UINT_PTR kAliveTimer = 1, kAckWaitTimer = 2;
constexpr UINT kCloseMessage = 1026;
DeskProgram* g_program = nullptr;  // one program per process

}  // namespace

LRESULT CALLBACK DeskProgram::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_program) return g_program->OnMessage(hwnd, message, wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

int DeskProgram::Main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  plat::StartDisplay();
  const std::optional<DeskCommandLine> line = ParseDeskCommandLine(arguments);
  if (!line) return 0;  // a wrong command line closes at once, without an event
  g_program = this;
  settingsKey_ = InstallSetting(identity_.settingsKeyName, identity_.defaultSettingsKey);
  settings_ = StartSettings(identity_.name, identity_.kind, settingsKey_, *line, client_);
  WNDCLASS wc{};
  wc.lpfnWndProc = &DeskProgram::Proc;
  wc.lpszClassName = "TMainForm";
  RegisterClass(&wc);
  form_ = CreateWindowEx(0, "TMainForm", identity_.caption, WS_POPUP, 0, 0, identity_.width, identity_.height, nullptr,
                         nullptr, nullptr, nullptr);
  if (!form_) return 1;
  // The form keeps its place from the last run ("Top" and "Left").
  if (const std::optional<FormPosition> position = LoadFormPosition(PositionPath(identity_.name)))
    SetWindowPos(form_, nullptr, position->left, position->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // The single-instance test: the semaphore is made and closed; it always
  // answers "not running".
  if (HANDLE semaphore = CreateSemaphore(nullptr, 1, 1, "RTC Semaphore 2009-01-00")) CloseHandle(semaphore);
  commander_ = std::make_unique<DeskCommander>(form_, *line);
  commander_->run = [this](DeskCommand code, const std::vector<std::string>& fields) { return Run(code, fields); };
  commander_->log = [this](const std::string& text) { client_.WriteLog(text); };
  client_.onLogOut = [this] {
    OnLoggedOut();
    if (commander_->Alive() < 8) commander_->SendEvent(DeskEvent::LoggedOut, "0");
  };
  client_.onError = [this](const std::string& text) { commander_->SendEvent(DeskEvent::Error, text); };
  client_.onFatalError = [this](const std::string& text) {
    client_.Disconnect();
    commander_->SendEvent(DeskEvent::Error, text);
  };
  StartModules();
  Save();
  commander_->ResetAlive();
  SetTimer(form_, kAliveTimer, kAliveTimerMs, nullptr);
  commander_->SendEvent(DeskEvent::Ready, "0");
  MSG message;
  while (GetMessage(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  g_program = nullptr;
  plat::StopDisplay();
  return 0;
}

void DeskProgram::Save() { SaveDeskSettings(SettingsPath(identity_.name), settings_, identity_.kind, settingsKey_); }

void DeskProgram::StartAckWait() { SetTimer(form_, kAckWaitTimer, kAckWaitTimerMs, nullptr); }
void DeskProgram::StopAckWait() { KillTimer(form_, kAckWaitTimer); }

std::string DeskProgram::Login(const std::vector<std::string>& fields) {
  if (fields.size() != 2) return std::to_string(kDeskWrongFieldCount);
  if (client_.Active()) return std::to_string(kDeskAlreadyActive);
  settings_.userName = fields[0];
  settings_.password = fields[1];
  Save();
  if (settings_.userName.empty()) return std::to_string(kDeskNameEmptyOrNotLoggedIn);
  client_.loginUserName = settings_.userName;
  client_.loginPassword = settings_.password;
  client_.retryOtherCalls = settings_.autoConnect ? 10 : 3;
  client_.autoRelogin = settings_.autoConnect;
  client_.Deactivate();
  client_.Activate();
  OnLoginStarted();
  return "0";
}

std::string DeskProgram::Run(DeskCommand code, const std::vector<std::string>& fields) {
  switch (code) {
    case DeskCommand::Login: return Login(fields);
    case DeskCommand::Logout:
      client_.Deactivate();
      client_.Disconnect();
      return "0";
    case DeskCommand::Status: return std::string(identity_.statusWord) + DeskBooleanText(client_.Active());
    case DeskCommand::Close:
      PostMessage(form_, kCloseMessage, 0, 0);
      return "0";
    default: return Command(code, fields);
  }
}

void DeskProgram::Quit() {
  RECT place;
  GetWindowRect(form_, &place);
  SaveFormPosition(PositionPath(identity_.name),
                   {.top = place.top, .left = place.left, .width = place.right - place.left, .height = place.bottom - place.top});
  KillTimer(form_, kAliveTimer);
  StopAckWait();
  client_.Deactivate();
  client_.Disconnect();
  PostQuitMessage(0);
}

LRESULT DeskProgram::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COPYDATA: return commander_ ? commander_->OnCopyData(wParam, lParam) : 0;
    case WM_TIMER:
      if (wParam == kAliveTimer && commander_->Tick()) {
        Quit();  // the eighth silent tick: log out (no event 11) and close
      } else if (wParam == kAckWaitTimer) {
        StopAckWait();
        OnAckWait();
      }
      return 0;
    case kCloseMessage: Quit(); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace remote
