// DeskHost: shares this desktop through the gateway, driven by the main
// client's commands (CopyDataCommand.h).
//
// Started by the main client with three arguments (gateway address, port,
// report window); anything else ends the program at once without an event.
// The main form stays hidden then; a user who brings it up (from its tray
// icon) sees its Setup and Hosting pages.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "HostService.h"
#include "plat/controls.h"
#include "plat/deskportal.h"
#include "plat/display.h"
#include "plat/files.h"
#include "remote/ChatForm.h"
#include "remote/DeskProgram.h"
#include "remote/FileTransferForm.h"
#include "remote/HostSettings.h"

extern char** environ;

namespace {

namespace desk = plat::desk;

constexpr long kHostOptionCount = 12;
constexpr char kIdleStatus[] = "Click \"START\" to log in and start Hosting.";
// The user's systemd unit that the Run and Stop buttons start and stop.
constexpr char kServiceName[] = "Rtc_HostService";
// Messages of the main form: start-up done (event 5), the automatic START of
// a command line holding "AUTORUN", and the Minimize that follows its login.
constexpr UINT kRunCompleteMessage = 1027, kAutoStartMessage = 2024, kAutoMinimizeMessage = 2025;

// Runs a program with its arguments (no shell) and waits for it.
void RunProgram(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  // The name is looked up in PATH unless it holds a slash: "systemctl" is searched for, the full
  // path of DeskHost is taken as it is. If the start fails there is no child to wait for, and the
  // caller is not told.
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
  int status = 0;
  // Blocks the calling form until the child ends, and collects its exit status so that no zombie
  // process is left.
  waitpid(child, &status, 0);
}

// The sharing options live in desktop_ itself: commands, the settings dialog and the defaults of a
// command login all work on that one object. A login ends in client_.onStart, which tells a
// command login from a user's START by awaited_.
class HostProgram : public remote::DeskProgram {
 public:
  HostProgram()
      : DeskProgram({.name = "DeskHost",
                     .caption = "Palomet DeskHost",
                     .width = 273,
                     .height = 406,
                     .kind = remote::SettingsProgram::Host,
                     .settingsKeyName = "HostSettingsKey",
                     .defaultSettingsKey = remote::kHostSettingsKey,
                     .statusWord = "HOST,",
                     .form = remote::MainFormKind::Host,
                     .idleStatus = kIdleStatus,
                     .readyMessage = kRunCompleteMessage}) {}

 protected:
  void StartModules() override;
  std::string Command(DeskCommand code, const std::vector<std::string>& fields) override;
  // Leaves the name for onStart to compare with the user who is really logged in, and starts the
  // wait that onStart stops.
  void OnLoginStarted() override {
    awaited_ = settings_.userName;
    StartAckWait();
  }
  void OnAckWait() override { commander_->SendEvent(DeskEvent::LoggedIn, "20"); }  // the login goes on
  void OnLoggedIn() override;
  void OnLoggedOut() override { ClearConnected(); }
  void BeginLogin() override;
  void CloseDialogs() override;
  void OnFormControl(const std::string& name, UINT code) override;
  LRESULT OnProgramMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

 private:
  std::string SetOption(long index, const std::string& value);
  std::string GetOption(long index) const;
  void ApplyDefaultOptions();
  void Connected(const std::string& user);
  void Disconnected(const std::string& user);
  void ClearConnected();
  void ShowConnectedList();
  void ViewersChanged(int change);
  void OpenHostSettings();
  void AdvancedChanged();

  desk::DeskHostModule desktop_;
  desk::ChatModule chat_;
  desk::FileTransferModule files_;
  std::string awaited_;                // the login name of a command login
  bool autoStarted_ = false;            // START was clicked by "AUTORUN"
  // A user with both the desktop and a chat open stands here twice, so the number of viewers
  // cannot be read from it and is counted in viewers_.
  std::vector<std::string> connected_;  // one entry per module a user opened
  int viewers_ = 0;                     // remote users with the desktop open
  HWND hostSettings_ = nullptr;         // the open Host Settings dialog
};

void HostProgram::StartModules() {
  // Each argument is copied, so the upper-case form made for the comparison leaves arguments_
  // unchanged. "/autorun" is found as well as "AUTORUN".
  for (std::string argument : arguments_) {
    std::transform(argument.begin(), argument.end(), argument.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Posted, so START runs from the message loop, after the modules below have been connected to
    // the client.
    if (argument.find("AUTORUN") != std::string::npos) PostMessage(form_, kAutoStartMessage, 0, 0);
  }
  desktop_.SetClient(&client_);
  chat_.SetClient(&client_);
  files_.SetClient(&client_);
  // Chat and file transfer take their rights from desktop_, which holds the chat, upload and
  // download flags beside those of the desktop.
  chat_.rights = &desktop_;
  files_.rights = &desktop_;
  desktop_.SetFileTransfer(&files_);
  files_.inbox = plat::GetProgramFolder() + "/INBOX";
  // Opening the desktop changes both the list and the viewer count; chat and file transfer, below,
  // change only the list.
  desktop_.onOpen = [this](const std::string& user) {
    Connected(user);
    ViewersChanged(+1);
  };
  desktop_.onClose = [this](const std::string& user) {
    Disconnected(user);
    ViewersChanged(-1);
  };
  chat_.onUserOpen = files_.onUserOpen = [this](const std::string& user) { Connected(user); };
  chat_.onUserClose = files_.onUserClose = [this](const std::string& user) { Disconnected(user); };
  chat_.onNewUI = [this](const std::string& user) {
    remote::TrdChatForm* form = remote::TrdChatForm::Create();
    if (!form) return;
    form->Bind(&chat_, user);
    ShowWindow(form->Handle(), SW_SHOW);
    if (!IsIconic(form->Handle())) SetForegroundWindow(form->Handle());
  };
  files_.onNewUI = [this](const std::string& user) {
    remote::TrdFileTransfer* form = remote::TrdFileTransfer::Create();
    if (!form) return;
    form->Bind(&files_, user);
    // A file transfer window starts minimized, while a chat comes to the front.
    ShowWindow(form->Handle(), SW_SHOWMINIMIZED);
  };
  // The parameters arrive for one of two reasons. With "Change Settings" ticked they were loaded
  // for the dialog: the box is cleared first, because AdvancedChanged() reads it to bring back the
  // START text, and then the dialog opens. Otherwise a region without width, for instance left 0
  // and right 0, is replaced by the full screen.
  client_.onParamsLoaded = [this] {
    if (main_->Checked("xAdvanced")) {
      main_->SetChecked("xAdvanced", false);
      AdvancedChanged();
      OpenHostSettings();
      // This way leads to the dialog and not to a login, so the button is made usable again here.
      EnableWindow(main_->Control("btnLogin"), TRUE);
    } else if (!desktop_.fullScreen && desktop_.region.left == desktop_.region.right) {
      desktop_.fullScreen = true;
    }
  };
  client_.onStart = [this] {
    ShowConnected("Connected as Host \"" + client_.loginUserName + "\".");
    // No name is awaited when the login did not come from a command, and then neither the options
    // change nor an event is sent.
    if (awaited_.empty()) return;
    StopAckWait();
    if (awaited_ == client_.loginUserName) {
      // Before the event, so that options sent after it are kept. Options set by command before
      // the login are overwritten here: a frame rate of 3 set earlier becomes 0.
      ApplyDefaultOptions();
      commander_->SendEvent(DeskEvent::LoggedIn, "0");
    }
    awaited_.clear();
  };
}

void HostProgram::OnLoggedIn() {
  ClearConnected();
  // autoStarted_ is not cleared, so a later login in the same run minimizes the form too.
  if (autoStarted_) PostMessage(form_, kAutoMinimizeMessage, 0, 0);
}

void HostProgram::Connected(const std::string& user) {
  connected_.push_back(user);
  ShowConnectedList();
}

void HostProgram::Disconnected(const std::string& user) {
  // Removes one entry only: a user listed twice for desktop and chat stays listed once when the
  // chat closes.
  auto found = std::find(connected_.begin(), connected_.end(), user);
  if (found != connected_.end()) connected_.erase(found);
  ShowConnectedList();
}

// Logged in or out: nobody connected, no viewer, no drop panel.
void HostProgram::ClearConnected() {
  connected_.clear();
  ShowConnectedList();
  viewers_ = 0;
  // A change of 0 leaves the count alone but hides the drop panel and stops the form from
  // accepting files.
  ViewersChanged(0);
}

void HostProgram::ShowConnectedList() {
  HWND list = main_->Control("eConnected");
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& user : connected_) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(user.c_str()));
}

// While a remote user has the desktop open, files dropped on the form go to
// the user in control.
void HostProgram::ViewersChanged(int change) {
  // Never below 0: if a close came in after ClearConnected() had reset the count, -1 would remain,
  // and the next viewer would bring it only to 0 and leave dropping off.
  viewers_ = std::max(0, viewers_ + change);
  const bool on = viewers_ > 0;
  // The panel belongs to the Work page, so it is shown only there; the form accepts dropped files
  // on the other pages too.
  ShowWindow(main_->Control("pDrop"), on && main_->CurrentPage() == remote::DeskMainForm::Work ? SW_SHOW : SW_HIDE);
  DragAcceptFiles(form_, on ? TRUE : FALSE);
}

// START reads "Settings" while "Change Settings" is ticked: it loads the
// host's parameters from the gateway and opens the Host Settings dialog.
void HostProgram::AdvancedChanged() {
  const bool advanced = main_->Checked("xAdvanced");
  SetWindowText(main_->Control("btnLogin"), advanced ? "Settings" : "START");
  main_->SetStatus(advanced ? "Click \"Settings\" to change Host settings." : kIdleStatus);
}

// Loading ends in onParamsLoaded, which opens the dialog; activating ends in onStart.
void HostProgram::BeginLogin() {
  if (main_->Checked("xAdvanced")) client_.LoadHostParams();
  else client_.Activate();
}

void HostProgram::OpenHostSettings() {
  // Only one dialog at a time. The handle is not cleared when the user closes the dialog, so
  // IsWindow() has to decide whether it is still there.
  if (hostSettings_ && IsWindow(hostSettings_)) {
    SetForegroundWindow(hostSettings_);
    return;
  }
  remote::TrdHostSettings* dialog = remote::TrdHostSettings::Create(form_, desktop_, client_.LoggedIn());
  if (!dialog) return;
  dialog->onApplied = [this] { client_.SaveHostParams(); };
  hostSettings_ = dialog->Handle();
  ShowWindow(hostSettings_, SW_SHOW);
}

void HostProgram::CloseDialogs() {
  if (hostSettings_ && IsWindow(hostSettings_)) DestroyWindow(hostSettings_);
  hostSettings_ = nullptr;
}

void HostProgram::OnFormControl(const std::string& name, UINT code) {
  if (code != BN_CLICKED) return;
  const std::string self = plat::GetProgramFolder() + "/DeskHost";
  if (name == "xAdvanced") {
    AdvancedChanged();
    // Ticking the box acts as a press of the button at once, which leads to BeginLogin() and loads
    // the parameters; unticking it only brings the texts back.
    if (main_->Checked("xAdvanced")) StartButton();
  } else if (name == "btnSettings") {
    OpenHostSettings();
  } else if (name == "btnInstall") {
    // The child is a separate process and cannot see changes that exist only in this form, so they
    // are stored first. The same holds before the service is started.
    Save();
    RunProgram({self, "/INSTALL"});
  } else if (name == "btnUninstall") {
    RunProgram({self, "/UNINSTALL"});
  } else if (name == "btnRun") {
    Save();
    RunProgram({"systemctl", "--user", "start", kServiceName});
  } else if (name == "btnStop") {
    RunProgram({"systemctl", "--user", "stop", kServiceName});
  }
}

LRESULT HostProgram::OnProgramMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/, bool& handled) {
  if (message == kAutoStartMessage) {
    handled = true;
    // Set before START, since OnLoggedIn() reads it when the login comes through.
    autoStarted_ = true;
    StartButton();
    return 0;
  }
  if (message == kAutoMinimizeMessage) {
    handled = true;
    main_->ToTray();
    return 0;
  }
  if (message != WM_DROPFILES) return 0;
  // The drop counts as handled even if nobody can receive it.
  handled = true;
  const std::vector<std::string> paths = remote::DroppedPaths(reinterpret_cast<HDROP>(wParam));
  // The files go to the one user in control, not to each viewer; with nobody in control, or after
  // a logout, they are dropped without a message.
  const std::string controller = desktop_.CurrentController();
  if (!client_.LoggedIn() || controller.empty()) return 0;
  for (const std::string& path : paths) files_.Send(controller, path);
  return 0;
}

// The host options after a command login: access list off; chat and files not
// allowed; view and control allowed for users and super users; blocks; mirror
// driver on; mouse driver, layered windows and all monitors off; 16-bit
// colour; maximum frame rate; full screen.
void HostProgram::ApplyDefaultOptions() {
  desktop_.accessControl = false;
  desktop_.userChat = desktop_.superChat = false;
  desktop_.userUpload = desktop_.superUpload = false;
  desktop_.userDownload = desktop_.superDownload = false;
  desktop_.userViewDesktop = desktop_.userControlDesktop = true;
  desktop_.superViewDesktop = desktop_.superControlDesktop = true;
  desktop_.sendBlocks = true;
  desktop_.mirrorDriver = true;
  desktop_.mouseDriver = desktop_.layeredWindows = desktop_.allMonitors = false;
  // The colour limit and the frame rate are positions in their lists of choices, the same numbers
  // that options 9 and 10 take.
  desktop_.colorLimit = 1;
  desktop_.frameRate = 0;
  // A region set earlier is kept in desktop_.region but has no effect while this is on.
  desktop_.fullScreen = true;
  // Once, after all the values are in place, so that the sharing does not restart for each of
  // them.
  desktop_.Restart();
}

std::string HostProgram::GetOption(long index) const {
  // The order is the option index, 0 to 8, and must match the pointers in SetOption(): a flag
  // moved in one array must move in the other.
  const bool flags[] = {desktop_.userViewDesktop, desktop_.userControlDesktop, desktop_.superViewDesktop,
                        desktop_.superControlDesktop, desktop_.sendBlocks,     desktop_.mirrorDriver,
                        desktop_.mouseDriver,         desktop_.layeredWindows,  desktop_.allMonitors};
  if (index >= 0 && index <= 8) return DeskBooleanText(flags[index]);
  if (index == 9) return std::to_string(desktop_.colorLimit);
  if (index == 10) return std::to_string(desktop_.frameRate);
  if (index == 11) return DeskBooleanText(desktop_.fullScreen);
  return std::to_string(kDeskNoSuchOption);
}

std::string HostProgram::SetOption(long index, const std::string& value) {
  // Keeps the index within 0 to 11, so that below 9 it can be used on the array directly.
  if (index < 0 || index >= kHostOptionCount) return std::to_string(kDeskNoSuchOption);
  bool* flags[] = {&desktop_.userViewDesktop, &desktop_.userControlDesktop, &desktop_.superViewDesktop,
                   &desktop_.superControlDesktop, &desktop_.sendBlocks,     &desktop_.mirrorDriver,
                   &desktop_.mouseDriver,         &desktop_.layeredWindows,  &desktop_.allMonitors};
  if (index <= 8) {
    *flags[index] = remote::DeskBooleanField(value);
  } else if (index == 11) {
    desktop_.fullScreen = remote::DeskBooleanField(value);
  } else {
    const long entry = remote::DeskNumberField(value);
    const long count = index == 9 ? desk::kColourLimitCount : desk::kFrameRateCount;
    // An entry outside the list changes nothing and is still answered with "0". With a count of 5,
    // for instance, 4 is taken and 5 is ignored.
    if (entry >= 0 && entry < count) (index == 9 ? desktop_.colorLimit : desktop_.frameRate) = static_cast<int>(entry);
  }
  if (client_.LoggedIn()) desktop_.Restart();  // applied at once when logged in
  return "0";
}

std::string HostProgram::Command(DeskCommand code, const std::vector<std::string>& fields) {
  const std::string wrongCount = std::to_string(kDeskWrongFieldCount);
  switch (code) {
    case DeskCommand::SetOption:
      if (fields.size() != 2) return wrongCount;
      return SetOption(remote::DeskNumberField(fields[0]), fields[1]);
    case DeskCommand::SetRegion: {
      // Four fields are needed, in the order left, top, right, bottom; with any other number
      // nothing is changed.
      if (fields.size() != 4) return wrongCount;
      RECT region{};
      region.left = remote::DeskNumberField(fields[0]);
      region.top = remote::DeskNumberField(fields[1]);
      region.right = remote::DeskNumberField(fields[2]);
      region.bottom = remote::DeskNumberField(fields[3]);
      desktop_.region = region;
      // The region counts only while full screen is off; option 11 can turn it on again without
      // losing the region.
      desktop_.fullScreen = false;
      if (client_.LoggedIn()) desktop_.Restart();
      return "0";
    }
    case DeskCommand::GetOption:
      if (fields.size() != 1) return wrongCount;
      return GetOption(remote::DeskNumberField(fields[0]));
    case DeskCommand::List: {
      std::string list;
      // One name for each open module: a user "A" with desktop and chat gives ",A,A", nobody
      // connected gives an empty text.
      for (const std::string& user : connected_) list += "," + user;
      return list;
    }
    default: return "0";  // 20 and unknown codes change nothing
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Decided before a HostProgram exists, so a start in any mode other than Desktop makes no main
  // form. The Install and Uninstall buttons start this same program again with an argument of
  // their own.
  const hostservice::Mode mode = hostservice::ModeOf(argc, argv);
  if (mode != hostservice::Mode::Desktop) return hostservice::Main(mode);
  HostProgram program;
  return program.Main(argc, argv);
}
