// DeskControl and DeskViewer (one source, built twice; DESK_VIEWER picks the
// build): a portal user of the gateway that lists the logged-in hosts and
// opens a host's desktop, driven by the main client's commands.
//
// Started by the main client with three arguments (gateway address, port,
// report window); anything else ends the program at once without an event.
// The main form stays hidden (in the tray) while the main client drives the
// program with CopyDataCommand messages; a user who brings it up sees its
// Setup and Control pages.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "plat/controls.h"
#include "plat/deskportal.h"
#include "plat/display.h"
#include "plat/files.h"
#include "remote/ChatForm.h"
#include "remote/DeskProgram.h"
#include "remote/DesktopViewer.h"
#include "remote/FileTransferForm.h"

namespace {

#if DESK_VIEWER
// A constant instead of further #if blocks: both builds compile every branch, so a change made for
// one program must still compile in the other.
constexpr bool kViewer = true;
#else
constexpr bool kViewer = false;
#endif

namespace desk = plat::desk;

// Both numbers arrive at the same form, so they must differ from each other and from the other
// messages it handles.
constexpr UINT kToTrayMessage = 1027, kRunCompleteMessage = 1028;

// hosts_ is the source for the list box, for the List reply and for deciding whether a desktop can
// be opened at once. The form's buttons and the OpenDesktop command both end in desktop_.Open();
// the window itself is made later, when the module calls onNewUI.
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
                     .statusWord = kViewer ? "VIEWER," : "CONTORL,",
                     .form = kViewer ? remote::MainFormKind::Viewer : remote::MainFormKind::Control,
                     .idleStatus = "Click \"LOG IN\" to connect to the Gateway.",
                     .readyMessage = kRunCompleteMessage}) {}

 protected:
  void StartModules() override;
  std::string Command(DeskCommand code, const std::vector<std::string>& fields) override;
  // The wait for a host goes on until the next host logs in.
  void OnAckWait() override { commander_->SendEvent(DeskEvent::Desktop, "20"); }
  void OnLoggedIn() override { ClearHosts(); }
  void OnLoggedOut() override { hosts_.clear(); }
  void OnFormControl(const std::string& name, UINT code) override;
  LRESULT OnProgramMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

 private:
  std::string SetOption(long index, const std::string& value);
  std::string GetOption(long index) const;
  void OpenViewer(const std::string& host);
  void HostIn(const std::string& host);
  void HostOut(const std::string& host);
  void ClearHosts();
  void ShowHosts();
  std::string SelectedHost() const;
  void EnableHostButtons();
  void ShowOptions();

  desk::DeskControlModule desktop_;
  desk::ChatModule chat_;
  desk::FileTransferModule files_;
  std::set<std::string> hosts_;  // sorted, as the host list
  // The unlisted host named by the last OpenDesktop command; empty means that no wait is on.
  std::string awaited_;
  // Handles, not pointers: a viewer can be closed at any time, and IsWindow() then tells that it
  // is gone. SetOption() drops the dead ones.
  std::vector<HWND> viewers_;
};

// Connects the modules to the client and sets what happens when they need a window. In DeskViewer
// files_ gets neither a client nor an onNewUI, which is why the other uses of it are guarded by
// kViewer too.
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
  ShowOptions();
  // The list starts empty at each login and is then filled by onUserLoggedIn. The event goes out
  // last, after the list and the status line are up to date.
  client_.onStart = [this] {
    ClearHosts();
    ShowConnected(std::string("Connected as ") + (kViewer ? "Viewer" : "Control") + " \"" + client_.loginUserName +
                  "\".");
    commander_->SendEvent(DeskEvent::LoggedIn, "0");
  };
  // Posted, not sent, so the form goes to the tray from the message loop and not in the middle of
  // this set-up.
  PostMessage(form_, kToTrayMessage, 0, 0);
  client_.onUserLoggedIn = [this](const std::string& user) {
    if (client_.UserIsHost(user)) HostIn(user);
  };
  // No test for a host here: HostOut() ignores names that are not in hosts_.
  client_.onUserLoggedOut = [this](const std::string& user) { HostOut(user); };
}

void ControlProgram::HostIn(const std::string& host) {
  hosts_.insert(host);
  ShowHosts();
  if (awaited_.empty()) return;
  // While a wait is on, the next host to log in ends it.
  StopAckWait();
  // With "later" awaited, the login of "later" sends "0,later". With "second" awaited, the login
  // of "other" sends nothing and still clears the wait, so "second" coming afterwards gets no
  // event. No window opens in either case; the main client has to send OpenDesktop again.
  if (host == awaited_) commander_->SendEvent(DeskEvent::Desktop, "0," + host);
  awaited_.clear();
}

void ControlProgram::HostOut(const std::string& host) {
  // erase() returns 0 for a user who was never listed, such as another controller, and then no
  // event is sent.
  if (!hosts_.erase(host)) return;
  ShowHosts();
  commander_->SendEvent(DeskEvent::HostLeft, "30," + host);
}

void ControlProgram::ClearHosts() {
  hosts_.clear();
  ShowHosts();
}

// The host list keeps its selection; with exactly one host it selects it.
// An empty list is greyed.
void ControlProgram::ShowHosts() {
  HWND list = main_->Control("eHosts");
  // Read before the reset, which empties the list and loses the selection with it.
  const std::string selected = SelectedHost();
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& host : hosts_) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(host.c_str()));
  EnableWindow(list, hosts_.empty() ? FALSE : TRUE);
  // A single host is selected even if another one, now gone, was selected before.
  if (hosts_.size() == 1) {
    SendMessage(list, LB_SETCURSEL, 0, 0);
  } else if (!selected.empty() && hosts_.count(selected)) {
    SendMessage(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(selected.c_str()));
  }
  // Last, because it reads the selection that the lines above have settled.
  EnableHostButtons();
}

// Returns an empty string when nothing is selected; callers use that as their test for "no host".
std::string ControlProgram::SelectedHost() const {
  HWND list = main_->Control("eHosts");
  const LRESULT index = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (index == LB_ERR) return "";
  char text[256] = {};
  // The length leaves out the closing zero: 255 characters just fit the buffer, 256 or more count
  // as no selection.
  if (SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0) >= static_cast<LRESULT>(sizeof text)) return "";
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}

void ControlProgram::EnableHostButtons() {
  const BOOL on = SelectedHost().empty() ? FALSE : TRUE;
  for (const char* name : {"btnChat", "btnFile", "btnDesktop"}) EnableWindow(main_->Control(name), on);
}

// The viewer options as the Control page shows them.
void ControlProgram::ShowOptions() {
  // The position in the combo box is the control mode itself, 0 to 3, so its entries must keep
  // that order.
  SendMessage(main_->Control("cControlMode"), CB_SETCURSEL, static_cast<WPARAM>(settings_.controlMode), 0);
  main_->SetChecked("xMapKeys", settings_.mapKeys);
  main_->SetChecked("xExactCursor", settings_.exactCursor);
  main_->SetChecked("xSmoothView", settings_.smoothView);
}

// The order of the branches matters. The list and the combo box report codes other than
// BN_CLICKED, so they come before that filter; the option boxes and Help come before the test for
// an empty host, so they work with no host selected.
void ControlProgram::OnFormControl(const std::string& name, UINT code) {
  const std::string host = SelectedHost();
  if (name == "eHosts") {
    if (code == LBN_SELCHANGE) EnableHostButtons();
    if (code == LBN_DBLCLK && !host.empty()) desktop_.Open(host);
  } else if (name == "cControlMode" && code == CBN_SELCHANGE) {
    // The form takes the same way as the SetOption command, so a click is also saved and passed on
    // to the open viewers.
    SetOption(0, std::to_string(SendMessage(main_->Control(name), CB_GETCURSEL, 0, 0)));
  } else if (code != BN_CLICKED) {
    return;
  } else if (name == "xMapKeys" || name == "xExactCursor" || name == "xSmoothView") {
    const long index = name == "xMapKeys" ? 1 : name == "xExactCursor" ? 2 : 3;
    SetOption(index, DeskBooleanText(main_->Checked(name)));
  } else if (name == "btnHelp") {
    MessageBox(form_, kViewer ? remote::kViewerKeysHelp : remote::kControlKeysHelp, kViewer ? "DeskViewer" : "DeskControl",
               MB_OK | MB_ICONINFORMATION);
  } else if (host.empty()) {
    return;
  } else if (name == "btnChat") {
    chat_.Open(host);
  } else if (name == "btnFile") {
    if (kViewer) MessageBox(form_, "File Transfer is not available in DeskViewer.", "DeskViewer", MB_OK | MB_ICONINFORMATION);
    else files_.Open(host);
  } else if (name == "btnDesktop") {
    desktop_.Open(host);
  }
}

LRESULT ControlProgram::OnProgramMessage(UINT message, WPARAM, LPARAM, bool& handled) {
  if (message != kToTrayMessage) return 0;
  handled = true;
  main_->ToTray();
  return 0;
}

// Reports the outcome of opening a desktop to the main client: "0" when the window is there, "31"
// when it could not be made. This holds for a desktop opened from the form as well as by command.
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
  // The options are set before Bind() connects the window to the host.
  viewer->mapKeys = settings_.mapKeys;
  viewer->smoothScale = settings_.smoothView;
  viewer->exactCursor = settings_.exactCursor;
  viewer->Bind(&desktop_, host);
  viewers_.push_back(viewer->Handle());
  commander_->SendEvent(DeskEvent::Desktop, "0");
  // A viewer that is minimized does not take the foreground, and the main form then stays where it
  // is.
  if (!IsIconic(viewer->Handle())) {
    SetForegroundWindow(viewer->Handle());
    PostMessage(form_, kToTrayMessage, 0, 0);
  }
}

// The indexes are those of SetOption(). True reads "-1", so after "2,True" option 2 answers "-1".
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
    // A mode outside 0 to 3 leaves the setting as it was, and the reply is still "0".
    const long mode = remote::DeskNumberField(value);
    if (mode >= 0 && mode <= 3) settings_.controlMode = static_cast<int>(mode);
  } else {
    const bool on = remote::DeskBooleanField(value);
    (index == 1 ? settings_.mapKeys : index == 2 ? settings_.exactCursor : settings_.smoothView) = on;
  }
  Save();
  ShowOptions();
  std::vector<HWND> alive;
  for (HWND window : viewers_) {
    if (!IsWindow(window)) continue;
    alive.push_back(window);
    // The user data is read as a FormWindow first, then checked: the cast gives null when there is
    // no form or when it is of another class, and the window is skipped.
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
      // Tested before the list: without a login the answer is 10 even for a name that would
      // otherwise be awaited.
      if (!client_.Active()) return std::to_string(kDeskNameEmptyOrNotLoggedIn);
      if (hosts_.count(fields[0])) {
        desktop_.Open(fields[0]);
        // Says only that opening was asked for; the outcome follows as a Desktop event from
        // OpenViewer().
        return "0";
      }
      // A second command for an unlisted host replaces the name awaited before. OnAckWait() does
      // not clear it, so the host can still come after the event "20".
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
      // A comma precedes each name: "host" and "other" give ",host,other", no hosts give an empty
      // text.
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
