// TrdFileTransfer: pages, gauges and texts of the file-transfer window.
#include "remote/FileTransferForm.h"

#include <vector>

#include "plat/controls.h"
#include "plat/kernel.h"

namespace remote {

namespace {

// Shows the progress of sent and received files on two tab pages and sends files dropped on the
// window. Both pages are sets of sibling controls on the form, kept in PageControls, and ShowPage
// shows one set and hides the other. OpenAs resets everything for a session, Progress fills in
// each report, and EndLink marks the end. All gauge changes go through SetGauge, which also
// remembers the colour. A page's started flag marks a running transfer, so the first report of
// each one can bring its page to the front.
constexpr char kClassName[] = "TrdFileTransfer";
constexpr int kWidth = 330, kHeight = 250;
// Gauges run from 0 to this fixed range, so byte counts beyond 32 bits never reach the progress
// control.
constexpr int kGaugeMax = 10000;
constexpr COLORREF kNavy = RGB(0, 0, 128), kTeal = RGB(0, 128, 128), kGreen = RGB(0, 128, 0);
constexpr COLORREF kSilver = RGB(192, 192, 192), kMaroon = RGB(128, 0, 0);

HWND Label(HWND parent, int x, int y, int width) {
  return CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE | SS_LEFT, x, y, width, 16, parent, nullptr, nullptr,
                        nullptr);
}

HWND GaugeWindow(HWND parent, int x, int y, int width) {
  HWND gauge = CreateWindowEx(0, PROGRESS_CLASS, "", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, x, y, width, 12, parent,
                              nullptr, nullptr, nullptr);
  SendMessage(gauge, PBM_SETRANGE32, 0, kGaugeMax);
  return gauge;
}

// Scales bytes to the gauge range: 512 of 2048 gives 512 * 10000 / 2048 = 2500. A total of 0 gives
// 0 instead of a division by zero, and done is capped at total, so the result stays within the
// range. The product fits 64 bits up to about 1.8e15 bytes.
int Ratio(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 0;
  return static_cast<int>(std::min<std::uint64_t>(done, total) * kGaugeMax / total);
}

}  // namespace

std::string GroupedNumber(std::uint64_t value) {
  std::string digits = std::to_string(value);
  // Works from the right, so inserted commas do not shift the places still to come: 1234567
  // becomes 1234,567 and then 1,234,567. Stopping at 0 keeps 123 from getting a leading comma.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

std::string KilobytesText(std::uint64_t done, std::uint64_t total) {
  // Adding 512 rounds to the nearest kilobyte: 511 bytes show as 0, 512 as 1 and 1536 as 2.
  return GroupedNumber((done + 512) / 1024) + " / " + GroupedNumber((total + 512) / 1024) + " KB";
}

TrdFileTransfer* TrdFileTransfer::Create() {
  RegisterForm(kClassName, GetSysColorBrush(COLOR_BTNFACE));
  auto* form = new TrdFileTransfer;
  // A replaceable function, called by ClickInbox and at the end of a received transfer; both test
  // it, so it may also be empty.
  form->openFolder = [](const std::string& folder) { plat::ShellOpen(folder); };
  if (!form->CreateForm(WS_EX_APPWINDOW | WS_EX_ACCEPTFILES, kClassName, "(NOT READY)",
                        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, kWidth, kHeight)) {
    delete form;
    return nullptr;
  }
  form->title_ = "(NOT READY)";
  form->userLabel_ = Label(form->hwnd_, 8, 6, 220);
  form->inbox_ = CreateWindowEx(0, WC_BUTTON, "INBOX", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, kWidth - 84, 4, 70, 20,
                                form->hwnd_, nullptr, nullptr, nullptr);
  form->tabs_ = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE, 4, 28, kWidth - 16, 150, form->hwnd_,
                               nullptr, nullptr, nullptr);
  for (const char* name : {"Sending", "Receiving"}) {
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(name);
    // Sending has to be tab 0 and Receiving tab 1, because ShowPage and the TCN_SELCHANGE handler
    // translate between index and page by these numbers.
    SendMessage(form->tabs_, TCM_INSERTITEM, static_cast<WPARAM>(name[0] == 'S' ? 0 : 1), reinterpret_cast<LPARAM>(&item));
  }
  form->MakePage(Page::Sending);
  form->MakePage(Page::Receiving);
  form->hint_ = CreateWindowEx(0, WC_STATIC, "Drag Files from Windows Explorer here to send them.",
                               WS_CHILD | WS_VISIBLE | SS_CENTER, 4, 184, kWidth - 16, 16, form->hwnd_, nullptr,
                               nullptr, nullptr);
  DragAcceptFiles(form->hwnd_, TRUE);
  // Both pages occupy the same area and were created visible, so one has to be hidden before the
  // window is shown.
  form->ShowPage(Page::Sending);
  form->TopRight();
  return form;
}

// Lays out one page from top to bottom: file name, then a text line and bar for each gauge, then
// speed and time side by side. On the sending page the gauge rows start at y = 74, 106 and 138 and
// the last line at 170; the receiving page has one gauge fewer, so its last line is at 138.
void TrdFileTransfer::MakePage(Page page) {
  PageControls& controls = Controls(page);
  const int x = 12, width = kWidth - 40;
  int y = 56;
  controls.fields[kFileName] = Label(hwnd_, x, y, width);
  y += 18;
  for (Gauge gauge : {kCurrentGauge, kTotalGauge, kCompletedGauge}) {
    // The receiving page has no completed gauge. Its field and gauge handles stay null, which is
    // why the other methods test for null.
    if (page == Page::Receiving && gauge == kCompletedGauge) break;
    const Field field = gauge == kCurrentGauge ? kCurrent : gauge == kTotalGauge ? kTotal : kCompleted;
    controls.fields[field] = Label(hwnd_, x, y, width);
    controls.gauges[gauge] = GaugeWindow(hwnd_, x, y + 16, width);
    y += 32;
  }
  controls.fields[kSpeed] = Label(hwnd_, x, y, width / 2);
  controls.fields[kTime] = Label(hwnd_, x + width / 2, y, width / 2);
  RestoreColours(page);
}

// Setting the tab by message sends no TCN_SELCHANGE, so this does not call itself again through
// OnMessage.
void TrdFileTransfer::ShowPage(Page page) {
  page_ = page;
  SendMessage(tabs_, TCM_SETCURSEL, page == Page::Sending ? 0 : 1, 0);
  for (Page each : {Page::Sending, Page::Receiving}) {
    const int show = each == page ? SW_SHOW : SW_HIDE;
    for (HWND field : Controls(each).fields)
      if (field) ShowWindow(field, show);
    for (HWND gauge : Controls(each).gauges)
      if (gauge) ShowWindow(gauge, show);
  }
}

// Returns at most 255 characters, and an empty text for a field the page does not have.
std::string TrdFileTransfer::Text(Page page, Field field) const {
  HWND control = Controls(page).fields[field];
  if (!control) return "";
  char text[256] = {};
  GetWindowText(control, text, sizeof text);
  return text;
}

int TrdFileTransfer::GaugePos(Page page, Gauge gauge) const {
  HWND control = Controls(page).gauges[gauge];
  return control ? static_cast<int>(SendMessage(control, PBM_GETPOS, 0, 0)) : 0;
}

COLORREF TrdFileTransfer::GaugeColour(Page page, Gauge gauge) const { return Controls(page).colours[gauge]; }

// Sets colour and position of one gauge. A negative position leaves the bar where it is, which
// RestoreColours, EndLink and the end of Progress use to recolour only. A gauge the page lacks is
// skipped, so callers can loop over all three.
void TrdFileTransfer::SetGauge(Page page, Gauge gauge, int position, COLORREF colour) {
  PageControls& controls = Controls(page);
  if (!controls.gauges[gauge]) return;
  controls.colours[gauge] = colour;
  SendMessage(controls.gauges[gauge], PBM_SETBARCOLOR, 0, static_cast<LPARAM>(colour));
  if (position >= 0) SendMessage(controls.gauges[gauge], PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void TrdFileTransfer::RestoreColours(Page page) {
  SetGauge(page, kCurrentGauge, -1, kNavy);
  SetGauge(page, kTotalGauge, -1, page == Page::Sending ? kTeal : kGreen);
  SetGauge(page, kCompletedGauge, -1, kGreen);
}

void TrdFileTransfer::TopRight() {
  RECT window;
  GetWindowRect(hwnd_, &window);
  // Places the right edge at the screen's edge: a 330-pixel window on a 1920-pixel screen goes to
  // x = 1590. SWP_NOSIZE makes the two zero sizes irrelevant.
  SetWindowPos(hwnd_, nullptr, GetSystemMetrics(SM_CXSCREEN) - (window.right - window.left), 0, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
}

// Puts both pages back to their empty state, so nothing of an earlier session stays visible. The
// caption carries the user name while title_ leaves it out.
void TrdFileTransfer::OpenAs(const std::string& prefix) {
  SetWindowText(hwnd_, (prefix + User() + " - Files").c_str());
  SetWindowText(userLabel_, User().c_str());
  title_ = prefix + "Files";
  for (Page page : {Page::Sending, Page::Receiving}) {
    PageControls& controls = Controls(page);
    // Clearing this lets the next report bring its page to the front, even if the last transfer
    // broke off without a done report.
    controls.started = false;
    SetWindowText(controls.fields[kFileName], "----");
    for (Field field : {kCurrent, kTotal, kCompleted})
      if (controls.fields[field]) SetWindowText(controls.fields[field], "-- / --");
    SetWindowText(controls.fields[kSpeed], "-");
    SetWindowText(controls.fields[kTime], "---");
    for (Gauge gauge : {kCurrentGauge, kTotalGauge, kCompletedGauge}) SetGauge(page, gauge, 0, controls.colours[gauge]);
    // Also takes away the maroon that EndLink leaves on the gauges.
    RestoreColours(page);
  }
  // A minimised window is left minimised and does not take the focus.
  if (!IsIconic(hwnd_)) SetForegroundWindow(hwnd_);
  TopRight();
}

void TrdFileTransfer::Init() { OpenAs("(Init) "); }
void TrdFileTransfer::Open() { OpenAs(""); }

void TrdFileTransfer::Progress(Page page, const plat::desk::TransferProgress& progress) {
  PageControls& controls = Controls(page);
  // Only the first report switches pages, so the user can change tabs during a transfer without
  // being pulled back. The colours are restored because the last finished transfer left them
  // silver.
  if (!controls.started) {
    controls.started = true;
    ShowPage(page);
    RestoreColours(page);
  }
  std::string name = progress.fileName;
  // With three files a name reads "[3] report.txt"; a single file shows the name alone.
  if (progress.fileCount > 1) name = "[" + std::to_string(progress.fileCount) + "] " + name;
  SetWindowText(controls.fields[kFileName], name.c_str());
  SetWindowText(controls.fields[kCurrent], KilobytesText(progress.fileDone, progress.fileBytes).c_str());
  SetWindowText(controls.fields[kTotal], KilobytesText(progress.totalDone, progress.totalBytes).c_str());
  if (controls.fields[kCompleted])
    SetWindowText(controls.fields[kCompleted], KilobytesText(progress.completedBytes, progress.totalBytes).c_str());
  SetGauge(page, kCurrentGauge, Ratio(progress.fileDone, progress.fileBytes), controls.colours[kCurrentGauge]);
  SetGauge(page, kTotalGauge, Ratio(progress.totalDone, progress.totalBytes), controls.colours[kTotalGauge]);
  SetGauge(page, kCompletedGauge, Ratio(progress.completedBytes, progress.totalBytes), controls.colours[kCompletedGauge]);
  // Adding 0.5 before the cast rounds to the nearest whole number, 99.6 to 100. Until some bytes
  // have moved the field stays empty.
  const std::string speed = progress.totalDone == 0 ? "" : "Speed: " + GroupedNumber(static_cast<std::uint64_t>(progress.speedKbps + 0.5)) + " Kbps";
  SetWindowText(controls.fields[kSpeed], speed.c_str());
  if (!progress.done) {
    const std::string time = progress.estimate.empty() ? "" : "Estimated completion in " + progress.estimate;
    SetWindowText(controls.fields[kTime], time.c_str());
    return;
  }
  for (Gauge gauge : {kCurrentGauge, kTotalGauge, kCompletedGauge}) SetGauge(page, gauge, -1, kSilver);
  SetWindowText(controls.fields[kTime], "DONE");
  // The transfer is over, so the next report counts as the start of a new one.
  controls.started = false;
  // Received files are shown at once by opening the inbox folder; this needs a bound module, as
  // the path comes from it.
  if (page == Page::Receiving && BoundModule() && openFolder) openFolder(BoundModule()->inbox);
}

void TrdFileTransfer::SendProgress(const plat::desk::TransferProgress& progress) { Progress(Page::Sending, progress); }

void TrdFileTransfer::ReceiveProgress(const plat::desk::TransferProgress& progress) {
  Progress(Page::Receiving, progress);
}

// Shared ending for Close and Error. The bars keep their positions and turn maroon, so the user
// can see how far the transfer got.
void TrdFileTransfer::EndLink(const std::string& title) {
  title_ = title;
  SetWindowText(hwnd_, title.c_str());
  for (Page page : {Page::Sending, Page::Receiving}) {
    for (Gauge gauge : {kCurrentGauge, kTotalGauge, kCompletedGauge}) SetGauge(page, gauge, -1, kMaroon);
    // The wording depends on the exact title passed by Close; changing that string there alone
    // would make a normal close read DISCONNECTED.
    SetWindowText(Controls(page).fields[kSpeed], title == "(Closed)" ? "Closed" : "DISCONNECTED");
    SetWindowText(Controls(page).fields[kTime], "---");
  }
  // A minimised form closes itself, an open one stays so that the text can be read. The message is
  // posted because closing deletes the form, which must not happen while its caller is still using
  // it.
  if (IsIconic(hwnd_)) PostMessage(hwnd_, WM_CLOSE, 0, 0);
}

void TrdFileTransfer::Close() { EndLink("(Closed)"); }

void TrdFileTransfer::Error() {
  EndLink("(DISCONNECTED)");
  Unbind();
}

void TrdFileTransfer::LogOut() { PostMessage(hwnd_, WM_CLOSE, 0, 0); }

void TrdFileTransfer::ClickInbox() {
  if (BoundModule() && openFolder) openFolder(BoundModule()->inbox);
}

LRESULT TrdFileTransfer::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // The button is known by its handle in lParam, as it was created without an id.
      if (reinterpret_cast<HWND>(lParam) == inbox_) ClickInbox();
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->hwndFrom == tabs_ && header->code == TCN_SELCHANGE)
        ShowPage(SendMessage(tabs_, TCM_GETCURSEL, 0, 0) == 0 ? Page::Sending : Page::Receiving);
      return 0;
    }
    case WM_DROPFILES: {
      // Each path is sent on its own; one that Send refuses gives a beep and the rest still go.
      for (const std::string& path : DroppedPaths(reinterpret_cast<HDROP>(wParam)))
        if (!Send(path)) MessageBeep(MB_OK);
      return 0;
    }
    case WM_CLOSE:
      CloseLink();
      // Deletes this object by way of WM_NCDESTROY, so it has to stay the last use of it.
      DestroyWindow(hwnd_);
      return 0;
    default: return DefWindowProc(hwnd_, message, wParam, lParam);
  }
}

}  // namespace remote
