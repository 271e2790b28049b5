// TMainForm: the pages, title bar, status line, lamps, tray icon and
// priority of the remote-support programs' main form.
#include "remote/DeskMainForm.h"

#include <sys/resource.h>

#include <cstring>

#include "plat/controls.h"
#include "plat/gdi.h"

namespace remote {

// Builds the main window of the host, control and viewer programs and handles its messages. Create
// makes a popup window, Build fills it with child controls filed by name, and from then on the
// controls are reached through those names. Controls filed with a page are switched by ShowPage,
// while the title bar and status line stay. Messages go to the onMessage hook first, then to the
// form's own handling, which passes control notifications on to onControl by name. SetLamp and
// ResetLamps only store colours and ask for a repaint; Paint draws them, along with the bar and
// frames that no control supplies.
const char kControlKeysHelp[] =
    "Keys in Desktop Control ...\r\nFull Screen View (Scaled) On/Off = [Win+S]\r\nFull Screen View (100%) On/Off = "
    "[Win+W]\r\nHide Wallpaper = [Ctrl+Win]\r\nShow Wallpaper = [Shift+Ctrl+Win]\r\nSend <Ctrl+Alt+Del> = "
    "[Ctrl+Alt+Ins]\r\nSend <Win> = [Shift+Win]\r\nSend <Alt+TAB> = [Alt+Win]\r\nSend <Shift+Alt+TAB> = "
    "[Shift+Alt+Win]\r\nGet selected File/Folder = [Ctrl+Alt+C]";
const char kViewerKeysHelp[] =
    "Keys in Desktop View ...\r\nFull Screen View (Scaled) On/Off = [Win+S]\r\nFull Screen View (100%) On/Off = "
    "[Win+W]";

namespace {

namespace desk = plat::desk;

constexpr char kClassName[] = "TMainForm";
// Shared by Paint, which fills the bar, and by the hit test, which lets the user drag it, so the
// painted and the draggable heights agree.
constexpr int kTitleHeight = 24;
constexpr int kLampSize = 14;
// The tray finds an icon by window handle and this id together, so adding and removing must use
// the same pair.
constexpr UINT kTrayIconId = 1;
constexpr COLORREF kTitleColour = RGB(0, 0, 128);
constexpr COLORREF kGrey = RGB(128, 128, 128), kSilver = RGB(192, 192, 192), kWhite = RGB(255, 255, 255),
                   kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0), kMaroon = RGB(128, 0, 0), kNavy = RGB(0, 0, 128),
                   kGreen = RGB(0, 128, 0), kLime = RGB(0, 255, 0), kFuchsia = RGB(255, 0, 255);
// The rim goes from black up to white and back, so one full pulse takes six Sending reports.
constexpr COLORREF kSendingRims[] = {kBlack, kGrey, kSilver, kWhite, kSilver, kGrey};
// Nice values of "HIGH", "NORMAL" and "LOW".
constexpr int kPriorityNice[] = {-10, 0, 19};

// The viewer is served by the default branch, so a kind added later would show the viewer's title
// until it gets its own case. The text is used for both the title label and the tray tip.
const char* ProgramTitle(MainFormKind kind) {
  switch (kind) {
    case MainFormKind::Host: return "DeskHost";
    case MainFormKind::Control: return "DeskControl";
    default: return "DeskViewer";
  }
}

}  // namespace

// A pure mapping from state to fill and rim. The link matters just for NotConnected, where the
// receiving lamp is red and the sending one grey; cycle matters just for Sending. A state outside
// the four cases falls through to fuchsia with a red rim, which stands out on the form.
LampLook LampColours(desk::ConnectionState state, desk::Link link, int cycle) {
  switch (state) {
    case desk::ConnectionState::NotConnected:
      return link == desk::Link::Receiving ? LampLook{kRed, kMaroon} : LampLook{kGrey, kGrey};
    case desk::ConnectionState::Open: return {kNavy, kNavy};
    case desk::ConnectionState::Sending: {
      const int count = static_cast<int>(sizeof kSendingRims / sizeof *kSendingRims);
      // The double remainder keeps the index in 0 to 5 for a negative count too: cycle 7 gives 1,
      // and cycle -1 gives -1, then 5, then 5.
      return {kGreen, kSendingRims[((cycle % count) + count) % count]};
    }
    case desk::ConnectionState::Receiving: return {kLime, kLime};
  }
  return {kFuchsia, kRed};
}

// The index is the position in the "cPriority" list, so kPriorityNice must keep the order of its
// entries. The range test also drops -1, which a combo box returns when nothing is selected.
void ApplyProcessPriority(int index) {
  if (index < 0 || index > 2) return;
  setpriority(PRIO_PROCESS, 0, kPriorityNice[index]);  // refused (a raise without the right): ignored
}

// Returns a form on the heap, or null when the window can't be made. The class has to be
// registered before CreateForm uses its name.
DeskMainForm* DeskMainForm::Create(MainFormKind kind, const char* caption, int width, int height) {
  RegisterForm(kClassName, GetSysColorBrush(COLOR_BTNFACE));
  auto* form = new DeskMainForm(kind);
  if (!form->CreateForm(0, kClassName, caption, WS_POPUP, width, height)) {
    delete form;
    return nullptr;
  }
  // Build comes first because ShowPage walks the maps that it fills, and because the lamps are
  // placed by the width that it stores.
  form->Build(width, height);
  form->ResetLamps();
  form->ShowPage(Setup);
  // Centred on the screen.
  SetWindowPos(form->hwnd_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  return form;
}

// Files a control in both maps: controls_ for lookup by name, pages_ for ShowPage. A name used
// twice would replace the earlier handle, which could then no longer be hidden or shown.
HWND DeskMainForm::Add(Page page, const std::string& name, HWND control) {
  controls_[name] = control;
  pages_[name] = page;
  return control;
}

// Lays out the controls once for the given size. The size is kept because LampRect, Paint and the
// hit test compute from it later. Names such as "xAdvanced" or "eHosts" exist for some kinds only,
// so a lookup may give null.
void DeskMainForm::Build(int w, int h) {
  width_ = w;
  height_ = h;
  HWND form = hwnd_;
  auto make = [form](const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy, DWORD ex = 0) {
    return CreateWindowEx(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, form, nullptr, nullptr, nullptr);
  };
  // Leaves pages_ alone, so ShowPage doesn't touch these controls and they stay visible on both
  // pages.
  auto always = [this](const std::string& name, HWND control) { controls_[name] = control; };
  // Title bar.
  always("lblTitle", make(WC_STATIC, ProgramTitle(kind_), 0, 8, 4, 120, 18));
  always("lblVersion", make(WC_STATIC, "v3.12", 0, w - 96, 5, 40, 16));
  always("btnMinimize", make(WC_BUTTON, "_", BS_PUSHBUTTON, w - 52, 2, 24, 20));
  always("btnClose", make(WC_BUTTON, "X", BS_PUSHBUTTON, w - 26, 2, 24, 20));
  // Starts 46 above the bottom and is 40 high, which leaves a margin of 6.
  always("lblStatus", make(WC_STATIC, "", 0, 6, h - 46, w - 12, 40));

  // Setup page.
  const bool host = kind_ == MainFormKind::Host;
  Add(Setup, "btnGateway", make(WC_BUTTON, "", BS_PUSHBUTTON, 8, 34, w - 16, 26));
  Add(Setup, "lblUserName", make(WC_STATIC, "Username", 0, 8, 72, 80, 18));
  Add(Setup, "eUserName", make(WC_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 90, 70, w - 98, 22, WS_EX_CLIENTEDGE));
  Add(Setup, "lblPassword", make(WC_STATIC, "Password", 0, 8, 100, 80, 18));
  Add(Setup, "ePassword",
      make(WC_EDIT, "", ES_AUTOHSCROLL | ES_PASSWORD | WS_TABSTOP, 90, 98, w - 98, 22, WS_EX_CLIENTEDGE));
  Add(Setup, "xSavePassword", make(WC_BUTTON, "Save", BS_AUTOCHECKBOX | WS_TABSTOP, 90, 124, 70, 20));
  if (host) Add(Setup, "xAdvanced", make(WC_BUTTON, "Change Settings", BS_AUTOCHECKBOX | WS_TABSTOP, 8, 150, 130, 20));
  // On the host it moves right to 144, since "Change Settings" takes 8 to 138 of the same row.
  Add(Setup, "xAutoConnect",
      make(WC_BUTTON, "Auto Re-Login", BS_AUTOCHECKBOX | WS_TABSTOP, host ? 144 : 8, host ? 150 : 150, 120, 20));
  Add(Setup, "btnLogin", make(WC_BUTTON, host ? "START" : "LOG IN", BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 180, w - 16, 34));
  if (host) {
    Add(Setup, "pService",
        make(WC_STATIC, "DeskHost can also run as a Windows Service ...", 0, 8, 228, w - 16, 18));
    const char* names[][2] = {{"btnInstall", "Install"}, {"btnRun", "Run"}, {"btnStop", "Stop"},
                              {"btnUninstall", "Uninstall"}};
    // Four buttons share the width left by two margins of 8 and three gaps of 4. For w = 300 each
    // is 68 wide, they start at 8, 80, 152 and 224, and the last ends at 292, the right margin.
    const int bw = (w - 16 - 12) / 4;
    for (int i = 0; i < 4; ++i)
      Add(Setup, names[i][0], make(WC_BUTTON, names[i][1], BS_PUSHBUTTON | WS_TABSTOP, 8 + i * (bw + 4), 250, bw, 26));
  }

  // Hosting or Control page (the lamps are painted at the top right).
  auto priority = [&](int y) {
    Add(Work, "lblPriority", make(WC_STATIC, "Priority:", 0, 8, y + 4, 60, 18));
    HWND box = Add(Work, "cPriority", make(WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_TABSTOP, 70, y, 100, 100));
    // The order must match kPriorityNice, because the selected index goes straight to
    // ApplyProcessPriority.
    for (const char* entry : {"HIGH", "NORMAL", "LOW"}) SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    // Entry 1 is NORMAL, nice value 0.
    SendMessage(box, CB_SETCURSEL, 1, 0);
  };
  if (host) {
    Add(Work, "lblConnected", make(WC_STATIC, "Users connected to this Host:", 0, 8, 34, w - 60, 18));
    // Made without a border style; Paint draws the frame one pixel outside it, which is why the
    // list starts at 9 and not at the usual margin of 8.
    Add(Work, "eConnected", make(WC_LISTBOX, "", WS_VSCROLL, 9, 57, w - 18, 148));
    priority(214);
    Add(Work, "btnSettings", make(WC_BUTTON, "Change Settings", BS_PUSHBUTTON | WS_TABSTOP, 8, 246, 124, 30));
    Add(Work, "btnLogout", make(WC_BUTTON, "LOG OUT", BS_PUSHBUTTON | WS_TABSTOP, w - 132, 246, 124, 30));
    // Filed with the page so that it is hidden along with it, but ShowPage leaves it out when it
    // shows the page.
    Add(Work, "pDrop", make(WC_STATIC, "To download Files or Folders, drag them here from Windows Explorer.",
                            SS_CENTER, 8, 284, w - 16, 60, WS_EX_CLIENTEDGE));
  } else {
    Add(Work, "lblHosts", make(WC_STATIC, "Available Hosts:", 0, 8, 34, w - 60, 18));
    // LBS_NOTIFY makes the list report selections and double clicks, which WM_COMMAND then hands
    // to onControl. LBS_SORT keeps the entries in alphabetical order, so an index doesn't tell
    // when an entry was added.
    Add(Work, "eHosts", make(WC_LISTBOX, "", WS_VSCROLL | LBS_NOTIFY | LBS_SORT | WS_TABSTOP, 9, 57, w - 18, 102));
    Add(Work, "btnChat", make(WC_BUTTON, "Chat", BS_PUSHBUTTON | WS_TABSTOP, 8, 164, 70, 26));
    Add(Work, "btnFile", make(WC_BUTTON, "File Transfer", BS_PUSHBUTTON | WS_TABSTOP, 82, 164, 100, 26));
    Add(Work, "btnDesktop", make(WC_BUTTON, "Desktop", BS_PUSHBUTTON | WS_TABSTOP, 186, 164, w - 194, 26));
    Add(Work, "pRole", make(WC_BUTTON, "Role on the Host:", BS_GROUPBOX, 4, 194, w - 8, 74));
    HWND role = Add(Work, "cControlMode", make(WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_TABSTOP, 12, 212, 92, 100));
    for (const char* entry : {"Viewer", "Teacher", "Supporter", "Admin"})
      SendMessage(role, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    // Index 2 preselects "Supporter"; the four entries run from 0 to 3.
    SendMessage(role, CB_SETCURSEL, 2, 0);
    Add(Work, "xMapKeys", make(WC_BUTTON, "Map Keys", BS_AUTOCHECKBOX | WS_TABSTOP, 110, 214, 100, 20));
    Add(Work, "xExactCursor", make(WC_BUTTON, "Exact Cursor", BS_AUTOCHECKBOX | WS_TABSTOP, 12, 240, 110, 20));
    Add(Work, "xSmoothView", make(WC_BUTTON, "Smooth View", BS_AUTOCHECKBOX | WS_TABSTOP, 110, 240, 100, 20));
    Add(Work, "btnHelp", make(WC_BUTTON, "HELP", BS_PUSHBUTTON | WS_TABSTOP, w - 58, 224, 48, 30));
    priority(276);
    Add(Work, "btnLogout", make(WC_BUTTON, "LOG OUT", BS_PUSHBUTTON | WS_TABSTOP, w - 100, 272, 92, 30));
  }
}

// Uses find so that asking for an unknown name gives null and adds no empty entry to the map.
HWND DeskMainForm::Control(const std::string& name) const {
  auto found = controls_.find(name);
  return found == controls_.end() ? nullptr : found->second;
}

void DeskMainForm::ShowPage(Page page) {
  // Set before the repaint is asked for, since Paint reads it to decide whether to draw the lamps
  // and the list frame.
  page_ = page;
  // The other page goes first, so that nothing of it stays under the controls shown.
  for (const auto& [name, where] : pages_)
    if (where != page) ShowWindow(controls_[name], SW_HIDE);
  for (const auto& [name, where] : pages_)
    if (where == page && name != "pDrop") ShowWindow(controls_[name], SW_SHOW);  // pDrop: while a viewer is on
  // The background is erased too. Lamps and list frame are drawn straight on the form, so hiding
  // the page's controls would not remove them.
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void DeskMainForm::SetStatus(const std::string& text) { SetWindowText(Control("lblStatus"), text.c_str()); }
std::string DeskMainForm::Status() const { return Text("lblStatus"); }

// Reads the text from the control itself, so it is what the user sees now. An unknown name gives
// an empty string.
std::string DeskMainForm::Text(const std::string& name) const {
  HWND control = Control(name);
  if (!control) return "";
  const int length = GetWindowTextLength(control);
  // One character more than the length, because GetWindowText also writes a closing null; the
  // resize below cuts it off again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetWindowText(control, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

bool DeskMainForm::Checked(const std::string& name) const {
  return SendMessage(Control(name), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void DeskMainForm::SetChecked(const std::string& name, bool on) {
  SendMessage(Control(name), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void DeskMainForm::SetLamp(desk::Link link, desk::ConnectionState state) {
  // No timer drives the pulse: it moves one step for each Sending report, so its speed follows the
  // traffic. Both links share the counter.
  if (state == desk::ConnectionState::Sending) ++cycle_;
  lamps_[link == desk::Link::Sending ? 0 : 1] = LampColours(state, link, cycle_);
  // No erase here, as the lamps are painted over in place and clearing the form for each report
  // would make it flicker.
  InvalidateRect(hwnd_, nullptr, FALSE);
}

// Also restarts the pulse, so the next Sending report uses cycle 1, a grey rim.
void DeskMainForm::ResetLamps() {
  cycle_ = 0;
  lamps_[0] = LampColours(desk::ConnectionState::NotConnected, desk::Link::Sending, 0);
  lamps_[1] = LampColours(desk::ConnectionState::NotConnected, desk::Link::Receiving, 0);
  InvalidateRect(hwnd_, nullptr, FALSE);
}

// Each lamp takes 14 pixels plus a gap of 6, counted back from the right edge. With a width of 300
// the lamps start at 256 and 276, and the second ends at 290. Index 0 is sending and 1 receiving,
// as in lamps_.
RECT DeskMainForm::LampRect(int index) const {
  const int left = width_ - 2 * (kLampSize + 6) - 4 + index * (kLampSize + 6);
  return RECT{left, 36, left + kLampSize, 36 + kLampSize};
}

void DeskMainForm::ToTray() {
  NOTIFYICONDATA icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = hwnd_;
  icon.uID = kTrayIconId;
  icon.uFlags = NIF_MESSAGE | NIF_TIP;
  icon.uCallbackMessage = kTrayMessage;
  // The structure was zeroed, so copying one byte less than the field holds leaves the closing
  // null in place.
  std::strncpy(icon.szTip, ProgramTitle(kind_), sizeof icon.szTip - 1);
  // The flag follows the result of the call, so a second ToTray doesn't add the icon twice and
  // RemoveTrayIcon doesn't delete one that was never added.
  if (!inTray_) inTray_ = Shell_NotifyIcon(NIM_ADD, &icon) != FALSE;
  ShowWindow(hwnd_, SW_HIDE);
}

// May be called more than once, and is: on return from the tray, on quitting and on WM_DESTROY. It
// has to run while hwnd_ is valid, since the handle identifies the icon.
void DeskMainForm::RemoveTrayIcon() {
  if (!inTray_) return;
  NOTIFYICONDATA icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = hwnd_;
  icon.uID = kTrayIconId;
  Shell_NotifyIcon(NIM_DELETE, &icon);
  inTray_ = false;
}

void DeskMainForm::FromTray() {
  RemoveTrayIcon();
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
}

void DeskMainForm::Paint() {
  PAINTSTRUCT paint;
  // BeginPaint and EndPaint must stay paired around the drawing. BeginPaint marks the area as
  // painted; without it Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(hwnd_, &paint);
  RECT title{0, 0, width_, kTitleHeight};
  HBRUSH bar = CreateSolidBrush(kTitleColour);
  FillRect(dc, &title, bar);
  DeleteObject(bar);
  RECT frame{0, 0, width_, height_};
  FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (page_ == Work) {
    // The list's frame, drawn here around the frameless list.
    if (HWND list = Control(kind_ == MainFormKind::Host ? "eConnected" : "eHosts")) {
      RECT r;
      GetWindowRect(list, &r);
      // GetWindowRect answers in screen coordinates, but drawing needs the form's own. The
      // rectangle is converted as two points, its top left and bottom right corners.
      MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
      // One pixel outwards puts the frame on the form and not under the list: a left edge of 9
      // becomes 8.
      InflateRect(&r, 1, 1);
      FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    }
    for (int i = 0; i < 2; ++i) {
      const RECT r = LampRect(i);
      HBRUSH fill = CreateSolidBrush(lamps_[i].fill);
      HPEN rim = CreatePen(PS_SOLID, 2, lamps_[i].rim);
      HGDIOBJ oldBrush = SelectObject(dc, fill);
      HGDIOBJ oldPen = SelectObject(dc, rim);
      Ellipse(dc, r.left, r.top, r.right, r.bottom);
      // The old brush and pen go back first, because a GDI object must not be deleted while it is
      // selected in a device context.
      SelectObject(dc, oldBrush);
      SelectObject(dc, oldPen);
      DeleteObject(fill);
      DeleteObject(rim);
    }
  }
  EndPaint(hwnd_, &paint);
}

// The hook sees each message before the form does, and its result is final once it sets handled.
// Cases that break, and messages not listed, end in DefWindowProc.
LRESULT DeskMainForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (onMessage) {
    bool handled = false;
    const LRESULT result = onMessage(message, wParam, lParam, handled);
    if (handled) return result;
  }
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_CTLCOLORSTATIC: {
      // The title bar's labels: white on the bar's colour.
      HWND label = reinterpret_cast<HWND>(lParam);
      if (label != Control("lblTitle") && label != Control("lblVersion")) break;
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, RGB(255, 255, 255));
      SetBkColor(dc, kTitleColour);
      // Windows paints the label's background with the returned brush after this call, so it can't
      // be a temporary. It is made once, kept for later calls and deleted on WM_DESTROY.
      if (!titleBrush_) titleBrush_ = CreateSolidBrush(kTitleColour);
      return reinterpret_cast<LRESULT>(titleBrush_);
    }
    case WM_NCHITTEST: {
      // The title bar (outside its buttons) moves the form.
      POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ScreenToClient(hwnd_, &point);
      // Answering HTCAPTION lets Windows do the dragging. The limit of width - 56 lies 4 pixels
      // left of the minimize button, which starts at width - 52, so both buttons stay clickable.
      if (point.y >= 0 && point.y < kTitleHeight && point.x < width_ - 56) return HTCAPTION;
      return DefWindowProc(hwnd_, message, wParam, lParam);
    }
    // For this message lParam carries the mouse event; releasing either the left or the right
    // button brings the form back.
    case kTrayMessage:
      if (lParam == WM_LBUTTONUP || lParam == WM_RBUTTONUP) FromTray();
      return 0;
    case WM_COMMAND: {
      HWND control = reinterpret_cast<HWND>(lParam);
      const UINT code = HIWORD(wParam);
      if (control == Control("btnMinimize") && code == BN_CLICKED) {
        ToTray();
        return 0;
      }
      if (control == Control("btnClose") && code == BN_CLICKED) {
        // Posted, so closing runs after this click has been handled and takes the same way as any
        // other WM_CLOSE, through the hook.
        PostMessage(hwnd_, WM_CLOSE, 0, 0);
        return 0;
      }
      // Doesn't return, so the change of priority is reported to onControl as well.
      if (control == Control("cPriority") && code == CBN_SELCHANGE)
        ApplyProcessPriority(static_cast<int>(SendMessage(control, CB_GETCURSEL, 0, 0)));
      // Turns the handle back into its name by searching the map. The minimize and close buttons
      // have already returned above when clicked, so onControl doesn't hear of those clicks.
      for (const auto& [name, window] : controls_)
        if (window == control && onControl) onControl(name, code);
      return 0;
    }
    case WM_DESTROY:
      RemoveTrayIcon();
      if (titleBrush_) DeleteObject(titleBrush_);
      titleBrush_ = nullptr;
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd_, message, wParam, lParam);
}

}  // namespace remote
