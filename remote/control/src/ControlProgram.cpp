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
#include "remote/ChatForm.h"
#include "remote/DeskProgram.h"
#include "remote/DesktopViewer.h"
#include "remote/FileTransferForm.h"

namespace {

#if DESK_VIEWER
constexpr bool kViewer = true;
#else
constexpr bool kViewer = false;
#endif

namespace desk = plat::desk;

class ControlProgram : public remote::DeskProgram {
 public:
  ControlProgram()
      : DeskProgram({.name = kViewer ? "DeskViewer" : "DeskControl",
                     .caption = kViewer ? "DeskViewer 3.0" : "DeskControl 3.0",
                     .width = 274,
                     .height = 375,
                     .kind = remote::SettingsProgram::Control,
                     .settingsKeyName = "ControlSettingsKey",
                     .defaultSettingsKey = remote::kControlSettingsKey,
                     .statusWord = kViewer ? "VIEWER," : "CONTORL,"}) {}

 protected:
  void StartModules() override;
  std::string Command(DeskCommand code, const std::vector<std::string>& fields) override;
  // The wait for a host goes on until the next host logs in.
  void OnAckWait() override { commander_->SendEvent(DeskEvent::Desktop, "20"); }
  void OnLoggedOut() override { hosts_.clear(); }

 private:
  std::string SetOption(long index, const std::string& value);
  std::string GetOption(long index) const;
  void OpenViewer(const std::string& host);
  void HostIn(const std::string& host);
  void HostOut(const std::string& host);

  desk::DeskControlModule desktop_;
  desk::ChatModule chat_;
  desk::FileTransferModule files_;
  std::set<std::string> hosts_;  // sorted, as the host list
  std::string awaited_;
  std::vector<HWND> viewers_;
};

void ControlProgram::StartModules() {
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
  client_.onUserLoggedIn = [this](const std::string& user) {
    if (client_.UserIsHost(user)) HostIn(user);
  };
  client_.onUserLoggedOut = [this](const std::string& user) { HostOut(user); };
}

void ControlProgram::HostIn(const std::string& host) {
  hosts_.insert(host);
  if (awaited_.empty()) return;
  // While a wait is on, the next host to log in ends it.
  StopAckWait();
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

std::string ControlProgram::Command(DeskCommand code, const std::vector<std::string>& fields) {
  const std::string wrongCount = std::to_string(kDeskWrongFieldCount);
  switch (code) {
    case DeskCommand::OpenDesktop: {
      if (fields.size() != 1) return wrongCount;
      if (!client_.Active()) return std::to_string(kDeskNameEmptyOrNotLoggedIn);
      if (hosts_.count(fields[0])) {
        desktop_.Open(fields[0]);
        return "0";
      }
      awaited_ = fields[0];
      StartAckWait();
      return std::to_string(kDeskHostAwaited);
    }
    case DeskCommand::SetOption:
      if (fields.size() != 2) return wrongCount;
      return SetOption(remote::DeskNumberField(fields[0]), fields[1]);
    case DeskCommand::GetOption:
      if (fields.size() != 1) return wrongCount;
      return GetOption(remote::DeskNumberField(fields[0]));
    case DeskCommand::List: {
      std::string list;
      for (const std::string& host : hosts_) list += "," + host;
      return list;
    }
    default: return "0";  // 22 and unknown codes change nothing
  }
}

}  // namespace

int main(int argc, char** argv) {
  ControlProgram program;
  return program.Main(argc, argv);
}
