// TrdHostSettings: the host's rights, user lists and capture settings, and
// the question for one user name.
#include "remote/HostSettings.h"

#include "plat/controls.h"
#include "plat/kernel.h"
#include "remote/DeskCommander.h"
#include "remote/SelectRegion.h"

namespace remote {

// Lets the user edit a host's access rights, user lists and capture settings in a three-page
// dialog. Create builds the controls, fills them from the host object and shows the first page.
// OnCommand then handles the clicks, and the host object stays untouched until Ok copies
// everything back. Controls are found by page and label text, so the label constants serve as
// lookup keys too. Two flags steer Ok: changed_ says whether the capture settings are to be
// written, and regionFixed_ whether the stored screen region is kept.
const char* const kColourLimitNames[] = {"8 bit = 256",        "16 bit = 65.536",   "4 bit = 16",
                                         "6 bit = 64",         "9 bit = 512",       "12 bit = 4.096",
                                         "15 bit = 32.768",    "18 bit = 262.144",  "21 bit = 2 Million",
                                         "32 bit = True Color"};
const char* const kFrameRateNames[] = {
    "Maximum",      "50 FPS",       "40 FPS",       "25 FPS",        "20 FPS",        "10 FPS",        "8 FPS",
    "5 FPS",        "4 FPS",        "2 FPS",        "1 FPS",         "10 ms delay",   "20 ms delay",   "40 ms delay",
    "50 ms delay",  "80 ms delay",  "100 ms delay", "200 ms delay",  "250 ms delay",  "400 ms delay",  "500 ms delay"};
// The position of a name in its list is the number stored in colorLimit or frameRate, so entries
// must keep their order. These checks catch a missing or surplus entry, but not a swapped one.
static_assert(sizeof kColourLimitNames / sizeof *kColourLimitNames == plat::desk::kColourLimitCount);
static_assert(sizeof kFrameRateNames / sizeof *kFrameRateNames == plat::desk::kFrameRateCount);

namespace {

constexpr char kClassName[] = "TrdHostSettings";
constexpr char kAskClassName[] = "TrdHostSettingsUser";
constexpr int kWidth = 360, kHeight = 370;
constexpr DWORD kRegionWaitMs = 500;  // the minimised dialog leaves the screen before the screenshot

// These texts are both the visible labels and the keys in controls_, so the same constant has to
// be used for creating and for finding a control.
constexpr char kAccessOnly[] = "Make the Host accessible only to (userlist) ...";
constexpr char kCompleteFrames[] = "Send complete Frames (do not split in blocks)";
constexpr char kMirrorDriver[] = "Use Video Mirror Driver (lower CPU usage)";
constexpr char kMouseDriver[] = "Use Virtual Mouse Driver (Vista UAC support)";
constexpr char kLayered[] = "Capture layered and transparend windows";
constexpr char kAllMonitors[] = "Capture Desktop from all Monitors/Displays";
constexpr char kFullScreen[] = "Send Full Screen (show everything I see)";
// The order has to match the arrays of rights in Fill and Ok, which pair them by index.
constexpr const char* kRights[] = {"View my Desktop", "Control my Desktop", "Enter my Chatroom", "Upload their Files",
                                   "Download my Files"};
// Fill pairs these with its capture array by index, so both need the same order.
constexpr const char* kCaptureChecks[] = {kCompleteFrames, kMirrorDriver, kMouseDriver, kLayered, kAllMonitors,
                                          kFullScreen};
constexpr char kRegionQuestion[] =
    "Limit Visible Screen Region?\r\n\r\nClick \"YES\" and select a region with your mouse, or\r\nClick \"NO\" to show "
    "your FULL SCREEN to remote users.";

bool IsChecked(HWND box) { return SendMessage(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void SetChecked(HWND box, bool on) { SendMessage(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

std::string ItemText(HWND list, LRESULT index) {
  const auto length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  // Covers an empty item and also LB_ERR, which is -1 for an index that does not exist.
  if (length <= 0) return "";
  // One character more than the length, because LB_GETTEXT writes a closing zero; the resize below
  // takes it off again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  const auto count = SendMessage(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) items.push_back(ItemText(list, i));
  return items;
}

RECT PrimaryScreen() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// The default for selectRegion. Sleep blocks this thread, so the dialog handles no messages during
// the wait.
std::optional<RECT> SelectAfterWait(bool /*allMonitors: the desktop's screenshot covers them*/) {
  Sleep(kRegionWaitMs);
  return TdmSelectRegion::Select();
}

HWND Child(HWND parent, const char* className, const char* text, DWORD style, int x, int y, int w, int h,
           DWORD exStyle = 0) {
  return CreateWindowEx(exStyle, className, text, WS_CHILD | style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

// Window procedure of the user-name question. It only ends the modal loop with a result;
// AskUserName reads the edit field and destroys the window afterwards.
LRESULT CALLBACK AskProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    char text[16] = {};
    GetWindowText(reinterpret_cast<HWND>(lParam), text, sizeof text);
    // The buttons have no ids, so the caption decides: OK confirms and every other button cancels.
    // The loop is tested first, as there is nothing to end when it is not running.
    if (plat::IsInModalLoop(hwnd)) plat::EndModalLoop(hwnd, std::string(text) == "OK" ? IDOK : IDCANCEL);
    return 0;
  }
  if (message == WM_CLOSE) {
    if (plat::IsInModalLoop(hwnd)) plat::EndModalLoop(hwnd, IDCANCEL);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

// Asks for one user name and waits for the answer. The result is empty (nullopt) if the window
// could not be made or the user cancelled; OK on a blank field can still give an empty string,
// which AddUser rejects.
std::optional<std::string> AskUserName(HWND owner, const char* caption) {
  plat::RegisterStandardControls();
  WNDCLASS wc{};
  wc.lpfnWndProc = &AskProc;
  wc.lpszClassName = kAskClassName;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  RegisterClass(&wc);  // a second registration fails harmlessly
  HWND h = CreateWindowEx(WS_EX_DLGMODALFRAME, kAskClassName, caption, WS_POPUP | WS_CAPTION | WS_SYSMENU,
                          (GetSystemMetrics(SM_CXSCREEN) - 300) / 2, (GetSystemMetrics(SM_CYSCREEN) - 130) / 2, 300,
                          130, owner, nullptr, nullptr, nullptr);
  if (!h) return std::nullopt;
  Child(h, WC_STATIC, "Username", WS_VISIBLE, 8, 8, 280, 18);
  HWND edit = Child(h, WC_EDIT, "", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 8, 28, 276, 22, WS_EX_CLIENTEDGE);
  Child(h, WC_BUTTON, "OK", WS_VISIBLE | BS_DEFPUSHBUTTON, 128, 60, 75, 24);
  Child(h, WC_BUTTON, "Cancel", WS_VISIBLE | BS_PUSHBUTTON, 210, 60, 75, 24);
  ShowWindow(h, SW_SHOW);
  SetFocus(edit);
  const INT_PTR result = plat::RunModalLoop(h, owner);
  std::optional<std::string> name;
  // The window may have been destroyed while the loop ran, so the field is tested before it is
  // read.
  if (result == IDOK && IsWindow(edit)) {
    const int length = GetWindowTextLength(edit);
    // Room for the closing zero that GetWindowText writes, cut off again by the resize.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowText(edit, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    name = TrimmedText(text);
  }
  if (IsWindow(h)) DestroyWindow(h);
  return name;
}

TrdHostSettings* TrdHostSettings::Create(HWND owner, plat::desk::DeskHostModule& host, bool loggedIn) {
  RegisterForm(kClassName, GetSysColorBrush(COLOR_BTNFACE));
  auto* dialog = new TrdHostSettings(host, loggedIn);
  dialog->selectRegion = &SelectAfterWait;
  // The last argument hands the object to FormWindow::Proc, which needs it on WM_NCCREATE.
  // CreateForm is not used because this window has an owner and a centred position.
  dialog->hwnd_ = CreateWindowEx(WS_EX_DLGMODALFRAME, kClassName, "Host Settings", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                 (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2,
                                 (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2, kWidth, kHeight, owner, nullptr,
                                 nullptr, dialog);
  if (!dialog->hwnd_) {
    delete dialog;
    return nullptr;
  }
  dialog->Build();
  // Needs the controls made by Build. ShowPage follows, since page controls are created hidden.
  dialog->Fill();
  dialog->ShowPage(Users);
  return dialog;
}

// Each key has to be unique within its page, as a second control with the same key would replace
// the first in the map.
HWND TrdHostSettings::Add(Page page, const std::string& key, HWND control) {
  controls_[page][key] = control;
  return control;
}

// Creates the controls of all three pages as children of the dialog itself, so that their
// WM_COMMAND messages arrive in OnMessage. Page controls are entered in controls_, while OK and
// Cancel go into buttons_ and stay visible on every page.
void TrdHostSettings::Build() {
  HWND h = hwnd_;
  tabs_ = Child(h, WC_TABCONTROL, "", WS_VISIBLE, 4, 4, kWidth - 16, 290);
  const char* names[] = {"Users", "Super Users", "Desktop"};
  for (int i = 0; i < 3; ++i) {
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(names[i]);
    SendMessage(tabs_, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  auto check = [&](Page page, const char* text, int y) {
    return Add(page, text, Child(h, WC_BUTTON, text, BS_AUTOCHECKBOX | WS_TABSTOP, 14, y, 320, 20));
  };
  auto lists = [&](Page page, int y, int height) {
    Add(page, "List", Child(h, WC_LISTBOX, "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 14, y, 210, height,
                            WS_EX_CLIENTEDGE));
    Add(page, "Add User", Child(h, WC_BUTTON, "Add User", BS_PUSHBUTTON | WS_TABSTOP, 232, y, 100, 24));
    Add(page, "Remove", Child(h, WC_BUTTON, "Remove", BS_PUSHBUTTON | WS_TABSTOP, 232, y + 30, 100, 24));
  };
  check(Users, kAccessOnly, 34);
  lists(Users, 58, 110);
  lists(SuperUsers, 34, 134);
  for (Page page : {Users, SuperUsers}) {
    // Both user pages carry the same five rights at the same places, y = 176 to 264 in steps of
    // 22.
    int y = 176;
    for (const char* right : kRights) {
      check(page, right, y);
      y += 22;
    }
  }
  int y = 34;
  for (const char* text : kCaptureChecks) {
    check(Desktop, text, y);
    y += 22;
  }
  auto combo = [&](const char* label, const char* const* entries, int count, int top) {
    // The colon keeps the label's key apart from the combo box's: "Color Limit:" is the text and
    // "Color Limit" the box.
    Add(Desktop, std::string(label) + ":", Child(h, WC_STATIC, label, 0, 14, top + 4, 90, 18));
    HWND box = Add(Desktop, label, Child(h, WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 110, top, 180,
                                         200));
    for (int i = 0; i < count; ++i) SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries[i]));
  };
  // Six check boxes from 34 in steps of 22 leave y at 166, so the combo boxes stand at 174 and
  // 204.
  combo("Color Limit", kColourLimitNames, plat::desk::kColourLimitCount, y + 8);
  combo("Frame Rate", kFrameRateNames, plat::desk::kFrameRateCount, y + 38);
  buttons_["Cancel"] = Child(h, WC_BUTTON, "Cancel", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, kWidth - 178, 302, 75, 26);
  buttons_["OK"] = Child(h, WC_BUTTON, "OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, kWidth - 96, 302, 75, 26);
}

// Copies the host's settings into the controls and sets the starting state of both flags. Setting
// checks and selections by message sends no click or change notification, so filling does not look
// like a change by the user.
void TrdHostSettings::Fill() {
  const auto& d = host_;
  SetChecked(Control(Users, kAccessOnly), d.accessControl);
  for (const std::string& user : d.users)
    SendMessage(Control(Users, "List"), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(user.c_str()));
  for (const std::string& user : d.superUsers)
    SendMessage(Control(SuperUsers, "List"), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(user.c_str()));
  const bool userRights[] = {d.userViewDesktop, d.userControlDesktop, d.userChat, d.userUpload, d.userDownload};
  const bool superRights[] = {d.superViewDesktop, d.superControlDesktop, d.superChat, d.superUpload, d.superDownload};
  for (int i = 0; i < 5; ++i) {
    SetChecked(Control(Users, kRights[i]), userRights[i]);
    SetChecked(Control(SuperUsers, kRights[i]), superRights[i]);
  }
  // The first box is the opposite of its setting: "complete Frames" is ticked when sendBlocks is
  // off. Ok turns it round again.
  const bool capture[] = {!d.sendBlocks, d.mirrorDriver, d.mouseDriver, d.layeredWindows, d.allMonitors, d.fullScreen};
  for (int i = 0; i < 6; ++i) SetChecked(Control(Desktop, kCaptureChecks[i]), capture[i]);
  SendMessage(Control(Desktop, "Color Limit"), CB_SETCURSEL, static_cast<WPARAM>(d.colorLimit), 0);
  SendMessage(Control(Desktop, "Frame Rate"), CB_SETCURSEL, static_cast<WPARAM>(d.frameRate), 0);
  // A region counts as set when it has a width. When logged in it is kept as it is, until the user
  // clicks one of the two boxes that OnCommand tests.
  regionFixed_ = loggedIn_ || d.region.left < d.region.right;
  // Without a region, changed_ starts as true, so Ok settles the region even if the user touches
  // nothing. This also keeps a rule that Ok relies on: whenever regionFixed_ is false, changed_ is
  // true.
  changed_ = !regionFixed_;
  if (loggedIn_) {
    // The access list cannot be edited while logged in; the super users and the rights still can.
    for (const char* name : {kAccessOnly, "List", "Add User", "Remove"}) EnableWindow(Control(Users, name), FALSE);
  } else {
    FollowLists();
    EnableWindow(Control(Users, "Remove"), FALSE);
  }
  EnableWindow(Control(SuperUsers, "Remove"), FALSE);
}

// Not logged in: the user list and Add follow the access-list box.
void TrdHostSettings::FollowLists() {
  if (loggedIn_) return;
  const bool on = Checked(Users, kAccessOnly);
  EnableWindow(Control(Users, "List"), on);
  EnableWindow(Control(Users, "Add User"), on);
  // Remove is only switched off here. Switching it on is left to OnCommand, as it needs a selected
  // entry.
  if (!on) EnableWindow(Control(Users, "Remove"), FALSE);
}

// Looks on the given page first and then among the shared buttons, so OK and Cancel are found from
// any page. An unknown text gives a null handle.
HWND TrdHostSettings::Control(Page page, const std::string& text) const {
  auto found = controls_[page].find(text);
  if (found != controls_[page].end()) return found->second;
  auto button = buttons_.find(text);
  return button == buttons_.end() ? nullptr : button->second;
}

bool TrdHostSettings::Checked(Page page, const char* text) const { return IsChecked(Control(page, text)); }

void TrdHostSettings::ShowPage(Page page) {
  // The page value is used as tab index and as index into controls_, so the page values must
  // follow the order of the tab names in Build.
  SendMessage(tabs_, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
  for (int p = 0; p < 3; ++p)
    for (const auto& [key, control] : controls_[p]) ShowWindow(control, p == page ? SW_SHOW : SW_HIDE);
}

void TrdHostSettings::AddUser(Page page) {
  const auto name = AskUserName(hwnd_, page == Users ? "Allow Access for User" : "Add new Super User to the list");
  if (!name || name->empty()) return;
  HWND list = Control(page, "List");
  // The search covers the whole list and ignores case, so "anna" is not added when "Anna" is
  // there.
  if (SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name->c_str())) !=
      LB_ERR)
    return;
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name->c_str()));
}

void TrdHostSettings::RemoveUser(Page page) {
  HWND list = Control(page, "List");
  const auto selected = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (selected != LB_ERR) SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(selected), 0);
  // Deleting the selected entry leaves no selection, so there is nothing more to remove until the
  // user picks another.
  EnableWindow(Control(page, "Remove"), FALSE);
}

// Settles the region first, then copies all controls to the host, restarts it if logged in and
// closes the dialog. Rights and lists are always written, capture settings only if changed_ is
// set.
void TrdHostSettings::Ok() {
  auto& d = host_;
  // Starts from the stored region, so a drag that yields no rectangle leaves it as it was.
  RECT region = d.region;
  if (changed_) {
    // Full screen needs no question. The result is still dropped further down if regionFixed_ is
    // set, for example when only the frame rate was changed.
    if (Checked(Desktop, kFullScreen)) {
      region = PrimaryScreen();
    } else if (!regionFixed_) {
      if (MessageBox(hwnd_, kRegionQuestion, "Host Settings", MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // Takes the dialog out of the way, so that the user can drag over what lies beneath it; it
        // comes back afterwards whether or not a region was chosen.
        ShowWindow(hwnd_, SW_MINIMIZE);
        if (const auto dragged = selectRegion(Checked(Desktop, kAllMonitors))) region = *dragged;
        ShowWindow(hwnd_, SW_RESTORE);
      } else {
        region = PrimaryScreen();
      }
    }
  }
  d.accessControl = Checked(Users, kAccessOnly);
  d.users = ListItems(Control(Users, "List"));
  d.superUsers = ListItems(Control(SuperUsers, "List"));
  // Pointers to the host's fields in the order of kRights, so one loop writes both sets.
  bool* userRights[] = {&d.userViewDesktop, &d.userControlDesktop, &d.userChat, &d.userUpload, &d.userDownload};
  bool* superRights[] = {&d.superViewDesktop, &d.superControlDesktop, &d.superChat, &d.superUpload, &d.superDownload};
  for (int i = 0; i < 5; ++i) {
    *userRights[i] = Checked(Users, kRights[i]);
    *superRights[i] = Checked(SuperUsers, kRights[i]);
  }
  if (changed_) {
    d.sendBlocks = !Checked(Desktop, kCompleteFrames);
    d.mirrorDriver = Checked(Desktop, kMirrorDriver);
    d.mouseDriver = Checked(Desktop, kMouseDriver);
    d.layeredWindows = Checked(Desktop, kLayered);
    d.allMonitors = Checked(Desktop, kAllMonitors);
    d.fullScreen = Checked(Desktop, kFullScreen);
    const auto colour = SendMessage(Control(Desktop, "Color Limit"), CB_GETCURSEL, 0, 0);
    const auto rate = SendMessage(Control(Desktop, "Frame Rate"), CB_GETCURSEL, 0, 0);
    // A combo box without a selection returns -1, and the old value is then kept.
    if (colour >= 0) d.colorLimit = static_cast<int>(colour);
    if (rate >= 0) d.frameRate = static_cast<int>(rate);
  }
  if (!regionFixed_) d.region = region;
  if (loggedIn_) {
    // Comes after all fields are written, so that the restart sees the new values. When not logged
    // in, they are only stored.
    d.Restart();
    if (onApplied) onApplied();
  }
  // Has to stay last, since no member may be used after it.
  DestroyWindow(hwnd_);  // frees the dialog
}

void TrdHostSettings::Cancel() { DestroyWindow(hwnd_); }

void TrdHostSettings::OnCommand(HWND control, UINT code) {
  // Menu and accelerator commands carry no control handle.
  if (!control) return;
  // Returns at once, as Ok and Cancel have deleted this object by then and the lines below would
  // read its members.
  if (control == Control(Users, "OK") && code == BN_CLICKED) return Ok();
  if (control == Control(Users, "Cancel") && code == BN_CLICKED) return Cancel();
  for (Page page : {Users, SuperUsers}) {
    if (control == Control(page, "Add User") && code == BN_CLICKED) return AddUser(page);
    if (control == Control(page, "Remove") && code == BN_CLICKED) return RemoveUser(page);
    if (control == Control(page, "List") && code == LBN_SELCHANGE) {
      // Remove can be used only while an entry is selected.
      EnableWindow(Control(page, "Remove"), SendMessage(control, LB_GETCURSEL, 0, 0) != LB_ERR);
      return;
    }
  }
  if (control == Control(Users, kAccessOnly)) return FollowLists();
  // The remaining case is a control on the Desktop page. The notification code is not tested, so
  // opening a combo box's list also sets changed_.
  for (const auto& [key, capture] : controls_[Desktop]) {
    if (capture != control) continue;
    changed_ = true;
    // These two boxes decide how much of the screen is sent, so clicking either makes Ok settle
    // the region anew, even when logged in.
    if (key == kFullScreen || key == kAllMonitors) regionFixed_ = false;
  }
}

LRESULT TrdHostSettings::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->hwndFrom == tabs_ && header->code == static_cast<UINT>(TCN_SELCHANGE))
        ShowPage(static_cast<Page>(SendMessage(tabs_, TCM_GETCURSEL, 0, 0)));
      return 0;
    }
    case WM_CLOSE:
      // Closing by the title bar discards the edits just like the Cancel button.
      Cancel();
      return 0;
    default: return DefWindowProc(hwnd_, message, wParam, lParam);
  }
}

}  // namespace remote
