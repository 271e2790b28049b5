// DeskControl and DeskViewer (one source, built twice; DESK_VIEWER picks the
// build): a portal user of the gateway that lists the logged-in hosts and
// opens a host's desktop, driven by the main client's commands.
//
// Started by the main client with three arguments (gateway address, port,
// report window); anything else ends the program at once without an event.
// The main form stays hidden: the main client drives it with
// CopyDataCommand messages and reads its replies and events.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "plat/deskportal.h"
#include "plat/display.h"
#include "plat/files.h"
#include "plat/ini.h"
#include "remote/ChatForm.h"
#include "remote/DeskCommander.h"
#include "remote/DeskSettings.h"
#include "remote/DesktopViewer.h"
#include "remote/FileTransferForm.h"

namespace {

#if DESK_VIEWER
constexpr bool kViewer = true;
constexpr char kProgram[] = "DeskViewer";
constexpr char kStatusWord[] = "VIEWER,";
#else
constexpr bool kViewer = false;
constexpr char kProgram[] = "DeskControl";
constexpr char kStatusWord[] = "CONTORL,";
#endif

constexpr char kFormClass[] = "TMainForm";
constexpr UINT_PTR kAliveTimer = 1, kAckWaitTimer = 2;
constexpr UINT kCloseMessage = 1026;
// The installation's settings beside the programs: the remote-support secure
// key and the programs' settings key.
constexpr char kInstallFile[] = "RemoteSupport.ini";
constexpr char kDefaultSecureKey[] = "PalometRemote";  // 13 characters

namespace desk = plat::desk;

class ControlProgram {
 public:
  bool Start(const remote::DeskCommandLine& line);
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  std::string Run(DeskCommand code, const std::vector<std::string>& fields);
  std::string SetOption(long index, const std::string& value);
  std::string GetOption(long index) const;
  void Save();
  void Log(const std::string& line);
  void OpenViewer(const std::string& host);
  void HostIn(const std::string& host);
  void HostOut(const std::string& host);
  void Quit();

  HWND form_ = nullptr;
  std::unique_ptr<remote::DeskCommander> commander_;
  desk::DeskPortalClient client_;
  desk::DeskControlModule desktop_;
  desk::ChatModule chat_;
  desk::FileTransferModule files_;
  remote::DeskSettings settings_;
  std::string settingsPath_, settingsKey_;
  std::set<std::string> hosts_;  // sorted, as the host list
  std::string awaited_;
  std::vector<HWND> viewers_;
};

ControlProgram* g_program = nullptr;

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_program) return g_program->OnMessage(hwnd, message, wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

std::string InstallSetting(const char* key, const char* fallback) {
  const std::string file = plat::GetProgramFolder() + "/" + kInstallFile;
  char value[256] = {};
  GetPrivateProfileString("RemoteSupport", key, fallback, value, sizeof value, file.c_str());
  return value;
}

void ControlProgram::Log(const std::string& line) { client_.WriteLog(line); }

void ControlProgram::Save() { remote::SaveDeskSettings(settingsPath_, settings_, remote::SettingsProgram::Control, settingsKey_); }

bool ControlProgram::Start(const remote::DeskCommandLine& line) {
  const std::string programPath = plat::GetProgramFolder() + "/" + kProgram;
  settingsPath_ = programPath + ".inf";
  settingsKey_ = InstallSetting("ControlSettingsKey", remote::kControlSettingsKey);
  if (auto loaded = remote::LoadDeskSettings(settingsPath_, remote::SettingsProgram::Control, settingsKey_))
    settings_ = *loaded;
  settings_.address = line.address;
  settings_.port = line.port;
  client_.logFolder = plat::GetProgramFolder() + "/LOG";
  client_.logName = kProgram;
  client_.gateAddr = settings_.address;
  client_.gatePort = settings_.port;
  // With a command line the installation's secure key replaces the typed one.
  client_.secureKey = InstallSetting("SecureKey", kDefaultSecureKey);
  client_.ssl = settings_.ssl;
  client_.proxy = settings_.proxy;
  client_.winHttp = settings_.winHttp;
  client_.proxyAddr = settings_.proxyAddr;
  client_.proxyUsername = settings_.proxyUsername;
  client_.proxyPassword = settings_.proxyPassword;
  client_.dllPath = settings_.dll;
  client_.compression = settings_.compress;

  WNDCLASS wc{};
  wc.lpfnWndProc = FormProc;
  wc.lpszClassName = kFormClass;
  RegisterClass(&wc);
  form_ = CreateWindowEx(0, kFormClass, kViewer ? "DeskViewer 3.0" : "DeskControl 3.0", WS_POPUP, 0, 0, 274, 375,
                         nullptr, nullptr, nullptr, nullptr);
  if (!form_) return false;
  commander_ = std::make_unique<remote::DeskCommander>(form_, line);
  commander_->run = [this](DeskCommand code, const std::vector<std::string>& fields) { return Run(code, fields); };
  commander_->log = [this](const std::string& text) { Log(text); };

  desktop_.SetClient(&client_);
  chat_.SetClient(&client_);
  if (!kViewer) files_.SetClient(&client_);
  files_.inbox = plat::GetProgramFolder() + "/INBOX";
  desktop_.onNewUI = [this](const std::string& host) { OpenViewer(host); };
  chat_.onNewUI = [this](const std::string& user) {
    remote::TrdChatForm* form = remote::TrdChatForm::Create();
    if (!form) return;
    form->SetDesktopControl(&desktop_);
    if (!kViewer) form->SetFileTransfer(&files_);
    form->Bind(&chat_, user);
    ShowWindow(form->Handle(), SW_SHOW);
  };
  if (!kViewer) {
    files_.onNewUI = [this](const std::string& user) {
      remote::TrdFileTransfer* form = remote::TrdFileTransfer::Create();
      if (!form) return;
      form->Bind(&files_, user);
      ShowWindow(form->Handle(), SW_SHOWNORMAL);
    };
  }
  client_.onStart = [this] { commander_->SendEvent(DeskEvent::LoggedIn, "0"); };
  client_.onLogOut = [this] {
    hosts_.clear();
    if (commander_->Alive() < 8) commander_->SendEvent(DeskEvent::LoggedOut, "0");
  };
  client_.onError = [this](const std::string& text) { commander_->SendEvent(DeskEvent::Error, text); };
  client_.onFatalError = [this](const std::string& text) {
    client_.Disconnect();
    commander_->SendEvent(DeskEvent::Error, text);
  };
  client_.onUserLoggedIn = [this](const std::string& user) {
    if (client_.UserIsHost(user)) HostIn(user);
  };
  client_.onUserLoggedOut = [this](const std::string& user) { HostOut(user); };

  Save();
  commander_->ResetAlive();
  SetTimer(form_, kAliveTimer, remote::kAliveTimerMs, nullptr);
  commander_->SendEvent(DeskEvent::Ready, "0");
  return true;
}

void ControlProgram::HostIn(const std::string& host) {
  hosts_.insert(host);
  if (awaited_.empty()) return;
  // While a wait is on, the next host to log in ends it.
  KillTimer(form_, kAckWaitTimer);
  if (host == awaited_) commander_->SendEvent(DeskEvent::Desktop, "0," + host);
  awaited_.clear();
}

void ControlProgram::HostOut(const std::string& host) {
  if (!hosts_.erase(host)) return;
  commander_->SendEvent(DeskEvent::HostLeft, "30," + host);
}

void ControlProgram::OpenViewer(const std::string& host) {
  remote::TrdDesktopViewer* viewer = remote::TrdDesktopViewer::Create(kViewer);
  if (!viewer) {
    commander_->SendEvent(DeskEvent::Desktop, "31");
    return;
  }
  if (!kViewer) {
    viewer->SetFileTransfer(&files_);
    viewer->controlMode = settings_.controlMode;
  }
  viewer->mapKeys = settings_.mapKeys;
  viewer->smoothScale = settings_.smoothView;
  viewer->exactCursor = settings_.exactCursor;
  viewer->Bind(&desktop_, host);
  viewers_.push_back(viewer->Handle());
  commander_->SendEvent(DeskEvent::Desktop, "0");
}

std::string ControlProgram::GetOption(long index) const {
  switch (index) {
    case 0: return std::to_string(settings_.controlMode);
    case 1: return DeskBooleanText(settings_.mapKeys);
    case 2: return DeskBooleanText(settings_.exactCursor);
    case 3: return DeskBooleanText(settings_.smoothView);
    default: return std::to_string(kDeskNoSuchOption);
  }
}

std::string ControlProgram::SetOption(long index, const std::string& value) {
  if (index < 0 || index > 3) return std::to_string(kDeskNoSuchOption);
  // DeskViewer accepts the control mode and the key mapping and ignores them.
  if (kViewer && index <= 1) return "0";
  if (index == 0) {
    const long mode = remote::DeskNumberField(value);
    if (mode >= 0 && mode <= 3) settings_.controlMode = static_cast<int>(mode);
  } else {
    const bool on = remote::DeskBooleanField(value);
    (index == 1 ? settings_.mapKeys : index == 2 ? settings_.exactCursor : settings_.smoothView) = on;
  }
  Save();
  std::vector<HWND> alive;
  for (HWND window : viewers_) {
    if (!IsWindow(window)) continue;
    alive.push_back(window);
    auto* viewer = dynamic_cast<remote::TrdDesktopViewer*>(
        reinterpret_cast<remote::FormWindow*>(GetWindowLongPtr(window, GWLP_USERDATA)));
    if (!viewer) continue;
    viewer->controlMode = settings_.controlMode;
    viewer->mapKeys = settings_.mapKeys;
    viewer->exactCursor = settings_.exactCursor;
    viewer->smoothScale = settings_.smoothView;
    InvalidateRect(window, nullptr, FALSE);
  }
  viewers_ = alive;
  return "0";
}

std::string ControlProgram::Run(DeskCommand code, const std::vector<std::string>& fields) {
  const std::string wrongCount = std::to_string(kDeskWrongFieldCount);
  switch (code) {
    case DeskCommand::Login: {
      if (fields.size() != 2) return wrongCount;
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
      return "0";
    }
    case DeskCommand::Logout:
      client_.Deactivate();
      client_.Disconnect();
      return "0";
    case DeskCommand::OpenDesktop: {
      if (fields.size() != 1) return wrongCount;
      if (!client_.Active()) return std::to_string(kDeskNameEmptyOrNotLoggedIn);
      if (hosts_.count(fields[0])) {
        desktop_.Open(fields[0]);
        return "0";
      }
      awaited_ = fields[0];
      SetTimer(form_, kAckWaitTimer, remote::kAckWaitTimerMs, nullptr);
      return std::to_string(kDeskHostAwaited);
    }
    case DeskCommand::SetOption:
      if (fields.size() != 2) return wrongCount;
      return SetOption(remote::DeskNumberField(fields[0]), fields[1]);
    case DeskCommand::GetOption:
      if (fields.size() != 1) return wrongCount;
      return GetOption(remote::DeskNumberField(fields[0]));
    case DeskCommand::Status: return std::string(kStatusWord) + DeskBooleanText(client_.Active());
    case DeskCommand::List: {
      std::string list;
      for (const std::string& host : hosts_) list += "," + host;
      return list;
    }
    case DeskCommand::Close:
      PostMessage(form_, kCloseMessage, 0, 0);
      return "0";
    default: return "0";  // 22 and unknown codes change nothing
  }
}

void ControlProgram::Quit() {
  KillTimer(form_, kAliveTimer);
  KillTimer(form_, kAckWaitTimer);
  client_.Deactivate();
  client_.Disconnect();
  PostQuitMessage(0);
}

LRESULT ControlProgram::OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COPYDATA: return commander_ ? commander_->OnCopyData(wParam, lParam) : 0;
    case WM_TIMER:
      if (wParam == kAliveTimer && commander_->Tick()) {
        // The eighth silent tick: log out (no event 11) and close.
        Quit();
      } else if (wParam == kAckWaitTimer) {
        KillTimer(hwnd, kAckWaitTimer);
        commander_->SendEvent(DeskEvent::Desktop, "20");
      }
      return 0;
    case kCloseMessage: Quit(); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  plat::StartDisplay();
  const std::optional<remote::DeskCommandLine> line = remote::ParseDeskCommandLine(arguments);
  if (!line) return 0;  // a wrong command line closes at once, without an event
  ControlProgram program;
  g_program = &program;
  if (!program.Start(*line)) return 1;
  MSG message;
  while (GetMessage(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  g_program = nullptr;
  plat::StopDisplay();
  return 0;
}
