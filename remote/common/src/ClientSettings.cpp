// TrdClientSettings: the connection settings dialog and the rules of its fields.
#include "remote/ClientSettings.h"

#include "plat/controls.h"
#include "remote/DeskCommander.h"

namespace remote {

namespace {

// Shows the connection settings in a modal window and converts between its controls and
// DeskSettings. FieldsOf fills the controls, and on OK the values return through Fields and
// StoreConnection, which drops the ones whose checkbox is off. Show drives the sequence: create
// the window, set target_, run the modal loop, read the result, delete the dialog. Clicks reach
// OnCommand through the window procedure, which finds the object in the window's user data.
constexpr char kClassName[] = "TrdClientSettings";
constexpr char kNoGateway[] = "< Click to set up connection >";

std::string TextOf(HWND control) {
  const int length = GetWindowTextLength(control);
  // GetWindowText also writes a terminating zero, so the buffer has room for one more character,
  // and the resize removes it again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetWindowText(control, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

bool Checked(HWND control) { return SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }

}  // namespace

ConnectionFields FieldsOf(const DeskSettings& s) {
  ConnectionFields f;
  f.address = s.address;
  f.port = s.port;
  // No separate ISAPI flag is read from the settings: a DLL name that isn't empty means the option
  // is on.
  f.isapi = !s.dll.empty();
  f.dll = s.dll;
  f.ssl = s.ssl;
  f.proxy = s.proxy;
  f.winHttp = s.winHttp;
  // The proxy texts are taken over if either proxy option is on; otherwise the fields stay empty.
  if (s.proxy || s.winHttp) {
    f.proxyAddr = s.proxyAddr;
    f.proxyUsername = s.proxyUsername;
    f.proxyPassword = s.proxyPassword;
  }
  f.secureKey = s.secureKey;
  f.compression = s.compress;
  return f;
}

// Swaps the default port when SSL is switched and leaves a custom one alone: "80" becomes "443"
// with SSL on, while "8080" stays. The comparison is on the exact text, so a blank around the
// number prevents the swap.
std::string PortForSsl(const std::string& port, bool ssl) {
  if (ssl && port == "80") return "443";
  if (!ssl && port == "443") return "80";
  return port;
}

void StoreConnection(const ConnectionFields& f, DeskSettings& s) {
  s.address = TrimmedText(f.address);
  s.port = TrimmedText(f.port);
  s.proxy = f.proxy;
  s.winHttp = f.winHttp;
  s.ssl = f.ssl;
  const bool viaProxy = f.proxy || f.winHttp;
  s.proxyAddr = viaProxy ? f.proxyAddr : "";
  s.proxyUsername = viaProxy ? f.proxyUsername : "";
  s.proxyPassword = viaProxy ? f.proxyPassword : "";
  // Clearing the name is how an unticked ISAPI box is remembered. A ticked box with a blank name
  // therefore comes back unticked from FieldsOf.
  s.dll = f.isapi ? TrimmedText(f.dll) : "";
  s.secureKey = TrimmedText(f.secureKey);
  s.compress = f.compression;
}

std::string GatewayButtonText(const DeskSettings& s) {
  // Both parts are needed for a usable target; if one is empty, the button shows the invitation to
  // set up a connection.
  if (s.address.empty() || s.port.empty()) return kNoGateway;
  return s.address + ":" + s.port;
}

// Builds the window hidden and fills it from the settings. The caller owns the returned object,
// and deleting it destroys the window. target_ is not set here, so until Show sets it, OK records
// acceptance without storing anything.
TrdClientSettings* TrdClientSettings::Create(HWND owner, const DeskSettings& settings) {
  plat::RegisterStandardControls();
  WNDCLASS wc{};
  wc.lpfnWndProc = &TrdClientSettings::Proc;
  wc.lpszClassName = kClassName;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  RegisterClass(&wc);  // a second registration fails harmlessly
  auto* dialog = new TrdClientSettings;
  // The object travels as the creation parameter, which Proc stores on WM_NCCREATE so that later
  // messages can find it.
  dialog->hwnd_ = CreateWindowEx(WS_EX_DLGMODALFRAME, kClassName, "Connection Settings",
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 340, 330, owner, nullptr, nullptr, dialog);
  HWND h = dialog->hwnd_;
  auto label = [h](const char* text, int x, int y, int w) {
    return CreateWindowEx(0, WC_STATIC, text, WS_CHILD | WS_VISIBLE, x, y, w, 18, h, nullptr, nullptr, nullptr);
  };
  auto check = [dialog, h](const char* text, int x, int y, int w) {
    HWND box = CreateWindowEx(0, WC_BUTTON, text, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, x, y, w, 18, h, nullptr,
                              nullptr, nullptr);
    // The visible text doubles as the lookup key, so changing a caption means changing the
    // matching Control calls as well.
    dialog->controls_[text] = box;
    return box;
  };
  auto edit = [dialog, h](const char* name, int x, int y, int w, DWORD style = 0) {
    HWND e = CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | style, x, y, w, 20, h,
                            nullptr, nullptr, nullptr);
    // Edits have a map of their own because "ISAPI" names both a checkbox and an edit.
    dialog->edits_[name] = e;
    return e;
  };
  const ConnectionFields f = FieldsOf(settings);
  label("Gateway information (where to connect) ...", 8, 6, 320);
  label("Address", 8, 30, 60);
  SetWindowText(edit("Address", 70, 28, 250), f.address.c_str());
  SendMessage(check("ISAPI", 8, 56, 60), BM_SETCHECK, f.isapi ? BST_CHECKED : BST_UNCHECKED, 0);
  SetWindowText(edit("ISAPI", 70, 54, 250), f.dll.c_str());
  SendMessage(check("SSL", 8, 82, 50), BM_SETCHECK, f.ssl ? BST_CHECKED : BST_UNCHECKED, 0);
  SendMessage(check("Proxy", 62, 82, 60), BM_SETCHECK, f.proxy ? BST_CHECKED : BST_UNCHECKED, 0);
  SendMessage(check("WinHTTP", 126, 82, 80), BM_SETCHECK, f.winHttp ? BST_CHECKED : BST_UNCHECKED, 0);
  label("Port", 210, 84, 40);
  SetWindowText(edit("Port", 250, 80, 70), f.port.c_str());
  CreateWindowEx(0, WC_BUTTON, "Proxy Settings (leave empty for default)", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 4, 106,
                 326, 90, h, nullptr, nullptr, nullptr);
  label("Proxy URL", 12, 126, 70);
  SetWindowText(edit("Proxy URL", 90, 122, 230), f.proxyAddr.c_str());
  label("Username", 12, 150, 70);
  SetWindowText(edit("Username", 90, 146, 230), f.proxyUsername.c_str());
  label("Password", 12, 174, 70);
  SetWindowText(edit("Password", 90, 170, 230, ES_PASSWORD), f.proxyPassword.c_str());
  label("Secure Key", 8, 206, 80);
  SetWindowText(edit("Secure Key", 90, 202, 230, ES_PASSWORD), f.secureKey.c_str());
  label("Compression", 8, 232, 80);
  HWND compression = CreateWindowEx(0, WC_COMBOBOX, "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 90, 228, 100, 100, h,
                                    nullptr, nullptr, nullptr);
  // The stored compression value is the position in this list: 0 is Normal, 1 Maximum and 2
  // Minimum. Reordering the entries would change the meaning of saved settings.
  for (const char* entry : {"Normal", "Maximum", "Minimum"}) SendMessage(compression, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  SendMessage(compression, CB_SETCURSEL, static_cast<WPARAM>(f.compression), 0);
  // The combo box is filed with the edits, so Edit("Compression") finds it too.
  dialog->edits_["Compression"] = compression;
  label("More Compression = less Traffic but more CPU usage", 8, 256, 320);
  dialog->controls_["Cancel"] = CreateWindowEx(0, WC_BUTTON, "Cancel", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 170, 276,
                                               75, 24, h, nullptr, nullptr, nullptr);
  dialog->controls_["OK"] = CreateWindowEx(0, WC_BUTTON, "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 250, 276, 75,
                                           24, h, nullptr, nullptr, nullptr);
  // This looks the checkboxes and edits up by name, so it has to run after they have been created.
  dialog->FollowChecks();
  // Centred on the screen.
  SetWindowPos(h, nullptr, (GetSystemMetrics(SM_CXSCREEN) - 340) / 2, (GetSystemMetrics(SM_CYSCREEN) - 330) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  return dialog;
}

TrdClientSettings::~TrdClientSettings() {
  if (hwnd_) {
    // The back pointer is cleared first, so messages sent while the window is being destroyed go
    // to DefWindowProc instead of an object that is going away.
    SetWindowLongPtr(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

HWND TrdClientSettings::Control(const char* text) const {
  auto found = controls_.find(text);
  return found == controls_.end() ? nullptr : found->second;
}

HWND TrdClientSettings::Edit(const char* label) const {
  auto found = edits_.find(label);
  return found == edits_.end() ? nullptr : found->second;
}

// Reads the controls as they stand, including disabled edits; StoreConnection later discards what
// the checkboxes rule out.
ConnectionFields TrdClientSettings::Fields() const {
  ConnectionFields f;
  f.address = TextOf(Edit("Address"));
  f.port = TextOf(Edit("Port"));
  f.isapi = Checked(Control("ISAPI"));
  f.dll = TextOf(Edit("ISAPI"));
  f.ssl = Checked(Control("SSL"));
  f.proxy = Checked(Control("Proxy"));
  f.winHttp = Checked(Control("WinHTTP"));
  f.proxyAddr = TextOf(Edit("Proxy URL"));
  f.proxyUsername = TextOf(Edit("Username"));
  f.proxyPassword = TextOf(Edit("Password"));
  f.secureKey = TextOf(Edit("Secure Key"));
  f.compression = static_cast<int>(SendMessage(Edit("Compression"), CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL returns -1 when nothing is selected, which falls back to 0, the Normal entry.
  if (f.compression < 0 || f.compression > 2) f.compression = 0;
  return f;
}

// ISAPI enables its edit; Proxy and WinHTTP enable the proxy group.
void TrdClientSettings::FollowChecks() {
  EnableWindow(Edit("ISAPI"), Checked(Control("ISAPI")));
  const bool viaProxy = Checked(Control("Proxy")) || Checked(Control("WinHTTP"));
  for (const char* name : {"Proxy URL", "Username", "Password"}) EnableWindow(Edit(name), viaProxy);
}

// Writes the settings and sets the flags, but does not end the modal loop; OnCommand does that
// afterwards.
void TrdClientSettings::Ok(DeskSettings& settings) {
  StoreConnection(Fields(), settings);
  accepted_ = true;
  closed_ = true;
}

void TrdClientSettings::Cancel() { closed_ = true; }

LRESULT TrdClientSettings::OnCommand(HWND control, UINT code) {
  // Menu and accelerator commands carry no control handle, and edits send other notification
  // codes, so both are dropped here.
  if (code != BN_CLICKED || !control) return 0;
  if (control == Control("SSL")) {
    // An automatic checkbox has already changed its state when the click arrives, so Checked gives
    // the new value.
    SetWindowText(Edit("Port"), PortForSsl(TextOf(Edit("Port")), Checked(control)).c_str());
  } else if (control == Control("OK")) {
    if (target_) Ok(*target_);
    else closed_ = accepted_ = true;
  } else if (control == Control("Cancel")) {
    Cancel();
  }
  FollowChecks();
  // Ending the loop leaves the object alive, because Show still has to read accepted_ from it.
  if (closed_ && plat::IsInModalLoop(hwnd_)) plat::EndModalLoop(hwnd_, accepted_ ? IDOK : IDCANCEL);
  return 0;
}

LRESULT CALLBACK TrdClientSettings::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE)
    SetWindowLongPtr(hwnd, GWLP_USERDATA,
                     reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams));
  // Messages can arrive before WM_NCCREATE has stored the pointer, so it may be null here and they
  // take the default path.
  auto* dialog = reinterpret_cast<TrdClientSettings*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (dialog && message == WM_COMMAND) return dialog->OnCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
  if (dialog && message == WM_CLOSE) {
    dialog->Cancel();
    if (plat::IsInModalLoop(hwnd)) plat::EndModalLoop(hwnd, IDCANCEL);
    // Returning without DefWindowProc keeps WM_CLOSE from destroying the window; the destructor
    // does that.
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Returns true if the user confirmed with OK. The settings are written just in that case, so
// cancelling or closing leaves them unchanged.
bool TrdClientSettings::Show(HWND owner, DeskSettings& settings) {
  TrdClientSettings* dialog = Create(owner, settings);
  dialog->target_ = &settings;
  ShowWindow(dialog->hwnd_, SW_SHOW);
  plat::RunModalLoop(dialog->hwnd_, owner);
  // The result is copied out before the object that holds it is deleted.
  const bool accepted = dialog->accepted_;
  delete dialog;
  return accepted;
}

}  // namespace remote
