// The update windows (see UpdateWindows.h).
#include "launch/UpdateWindows.h"

#include <cstdio>
#include <cstring>

#include "launch/UpdateFiles.h"
#include "plat/controls.h"
#include "plat/resource.h"

namespace launch {

namespace {

// Registers three in-memory dialog templates and runs the windows built on them: a download on a
// worker thread, an unpacking on the dialog's own thread, and a modeless progress box whose owner
// pumps its messages. RegisterUpdateWindows has to come first, because the constructors take their
// template number from the shared g_ids. Both modal dialogs start their work from a timer set in
// OnInitDialog, which lets the window appear before the work begins, and report the result through
// EndDialog as IDOK or IDCANCEL. The title is shared state too, read when the unpack dialog opens
// and when it asks to retry.
UpdateWindowIds g_ids;
std::string g_title = "Palomet";
// Not owned: the CUnpackDlg constructor sets it and the destructor clears it, so it is null while
// no unpack dialog exists.
CUnpackDlg* g_currentUnpack = nullptr;

constexpr char kTextProgressClass[] = "PLMTTextProgress";
constexpr UINT_PTR kStartTimer = 1;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// Centres on the desktop, whatever owns the window (PLMTRun's owner is never seen).
void CenterOnDesktop(CWnd& window) { window.CenterWindow(CWnd::FromHandle(GetDesktopWindow())); }

// The pattern must consume exactly one string argument. Results longer than 511 characters are
// cut, since snprintf keeps the last byte for the terminator.
std::string Format(const char* pattern, const std::string& value) {
  char text[512];
  std::snprintf(text, sizeof text, pattern, value.c_str());
  return text;
}

}  // namespace

UpdateWindowIds CheckerWindowIds() {
  UpdateWindowIds ids;
  // 201 appears twice without a clash: here it picks a dialog template, below it is the id of a
  // child control inside that dialog. The unpack ids are not set and keep the struct's defaults.
  ids.downloadDialog = 201;
  ids.downloadText = 1027;
  ids.downloadBar = 201;
  ids.downloadEnd = WM_USER + 3;
  ids.progressDialog = 307;
  ids.progressText = 1027;
  return ids;
}

void RegisterUpdateWindows(const UpdateWindowIds& ids) {
  g_ids = ids;
  WNDCLASS wc{};
  // The class itself does nothing beyond the default; drawing and text handling arrive when
  // CUnpackDlg subclasses the control. It must be registered before the unpack dialog is created,
  // because the template names it.
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = kTextProgressClass;
  RegisterClass(&wc);

  plat::DialogResource download;
  download.id = ids.downloadDialog;
  download.style = kDialogStyle;
  download.cx = 220;
  download.cy = 60;
  download.caption = "Download";
  // The items keep a margin of 7 on both sides: 220 - 2 * 7 = 206 wide.
  download.items = {{"STATIC", ids.downloadText, WS_CHILD | WS_VISIBLE, 0, 7, 7, 206, 24, ""},
                    {PROGRESS_CLASS, ids.downloadBar, WS_CHILD | WS_VISIBLE, 0, 7, 38, 206, 12, ""}};
  plat::RegisterDialog(std::move(download));

  plat::DialogResource unpack;
  unpack.id = ids.unpackDialog;
  unpack.style = kDialogStyle;
  unpack.cx = 220;
  unpack.cy = 60;
  // The bar lacks WS_VISIBLE on purpose of the flow in Unpack: it stays hidden until ShowWithRange
  // shows it for an archive that has entries.
  unpack.items = {{"STATIC", ids.unpackText, WS_CHILD | WS_VISIBLE, 0, 7, 7, 206, 24, ""},
                  {kTextProgressClass, ids.unpackBar, WS_CHILD, 0, 7, 38, 206, 12, ""}};
  plat::RegisterDialog(std::move(unpack));

  plat::DialogResource progress;
  progress.id = ids.progressDialog;
  progress.style = kDialogStyle;
  progress.cx = 223;
  progress.cy = 40;
  progress.items = {{"STATIC", ids.progressText, WS_CHILD | WS_VISIBLE, 0, 7, 7, 209, 26, ""}};
  plat::RegisterDialog(std::move(progress));
}

const UpdateWindowIds& UpdateIds() { return g_ids; }
void SetUpdateTitle(const std::string& title) { g_title = title; }
const std::string& UpdateTitle() { return g_title; }

// ---------------------------------------------------------------------------
// Text progress

std::string TextProgressModel::PercentText() const {
  // The share is taken of maximum alone; minimum plays no part. Position 1 of 3 gives "33.33 %",
  // and a maximum of zero gives "0.00 %" instead of a division by zero.
  const double percent = maximum > 0 ? position * 100.0 / maximum : 0.0;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %%", percent);
  return text;
}

int TextProgressModel::BarWidth(int clientWidth) const {
  if (maximum <= minimum) return 0;
  // Widened before multiplying, so that a large position times the width does not overflow int.
  // The division rounds down: position 1 in 0..3 on 200 pixels gives 66.
  return static_cast<int>(static_cast<long long>(position - minimum) * clientWidth / (maximum - minimum));
}

CTextProgressCtrl::CTextProgressCtrl()
    : barColour(GetSysColor(COLOR_HIGHLIGHT)), backgroundColour(GetSysColor(COLOR_WINDOW)) {}

void CTextProgressCtrl::SetRange(int minimum, int maximum) {
  model_.minimum = minimum;
  model_.maximum = maximum;
  if (m_hWnd) Invalidate();
}

// Returns the previous position, or -1 with nothing changed when no window is attached. The text
// goes through WM_SETTEXT, which invalidates the control by itself when the percentage differs.
int CTextProgressCtrl::SetPos(int position) {
  if (!m_hWnd) return -1;
  const int previous = model_.position;
  model_.position = position;
  SetWindowText(model_.PercentText().c_str());
  RECT client;
  GetClientRect(&client);
  const int width = model_.BarWidth(client.right - client.left);
  // Painting at once is limited to steps that move the bar by a pixel: 1000 entries on 200 pixels
  // repaint every fifth time. UpdateWindow is needed because the loop in Unpack dispatches no
  // messages, so a mere Invalidate would stay pending.
  if (width != lastWidth_) {
    lastWidth_ = width;
    Invalidate();
    UpdateWindow();
  }
  return previous;
}

void CTextProgressCtrl::ShowWithRange(int count) {
  if (count == 0) return;
  ShowWindow(SW_SHOW);
  // The range goes first, as SetPos computes its percentage and width from it. A count of zero has
  // already returned, leaving the bar hidden.
  SetRange(0, count);
  SetPos(0);
}

LRESULT CTextProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The text is kept in text_ and not passed to the default procedure. An equal text causes no
    // repaint, and a null pointer counts as empty.
    case WM_SETTEXT: {
      const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (text != text_) {
        text_ = text;
        Invalidate();
      }
      return TRUE;
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(text_.size());
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      // One byte of the caller's buffer is reserved for the terminator: "50.00 %" read into 5
      // bytes yields "50.0" and returns 4.
      const std::size_t count = std::min<std::size_t>(text_.size(), wParam - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), text_.data(), count);
      reinterpret_cast<char*>(lParam)[count] = 0;
      return static_cast<LRESULT>(count);
    }
    // Reporting the background as erased avoids flicker, since Paint covers the whole client area
    // from its bitmap.
    case WM_ERASEBKGND: return TRUE;
    // No position within the range gives a width of -1, so the next SetPos repaints even if the
    // new width equals the old one.
    case WM_SIZE: lastWidth_ = -1; break;
    case WM_PAINT: Paint(); return 0;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CTextProgressCtrl::Paint() {
  PAINTSTRUCT paint;
  // BeginPaint and EndPaint run even for an empty range, where nothing is drawn; without them the
  // area would stay invalid and WM_PAINT would keep coming.
  const HDC target = BeginPaint(m_hWnd, &paint);
  RECT client;
  GetClientRect(&client);
  if (model_.minimum < model_.maximum) {
    const HDC dc = CreateCompatibleDC(target);
    const HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const bool vertical = (GetStyle() & PBS_VERTICAL) != 0;
    RECT bar = client, rest = client;
    if (vertical) {
      const int height = model_.BarWidth(client.bottom);
      // A vertical bar grows upwards: half of a height of 100 puts its top at 50, and the rest
      // covers 0 to 50.
      bar.top = client.bottom - height;
      rest.bottom = bar.top;
    } else {
      bar.right = model_.BarWidth(client.right);
      rest.left = bar.right;
    }
    const HBRUSH barBrush = CreateSolidBrush(barColour), restBrush = CreateSolidBrush(backgroundColour);
    FillRect(dc, &bar, barBrush);
    FillRect(dc, &rest, restBrush);
    DeleteObject(barBrush);
    DeleteObject(restBrush);
    if (showText && !vertical) {
      std::string text = text_;
      if (text.empty()) {
        char percent[16];
        std::snprintf(percent, sizeof percent, "%d%%", model_.maximum > 0 ? model_.position * 100 / model_.maximum : 0);
        text = percent;
      }
      SetBkMode(dc, TRANSPARENT);
      const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      // Over the bar the text takes the background colour, over the rest the bar colour.
      for (const auto& [area, colour] : {std::pair{bar, backgroundColour}, std::pair{rest, barColour}}) {
        const HRGN clip = CreateRectRgnIndirect(&area);
        SelectClipRgn(dc, clip);
        SetTextColor(dc, colour);
        // Both passes lay the text out in the full client box, so the letters coincide and the
        // clip region alone decides which part of them gets which colour.
        RECT box = client;
        DrawText(dc, text.c_str(), -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
      }
      SelectObject(dc, oldFont);
    }
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  EndPaint(m_hWnd, &paint);
}

// ---------------------------------------------------------------------------
// Download

CDownloadDlg::CDownloadDlg(std::string url, std::string target, std::string text, std::string caption,
                           CWnd* parent)
    : CDialog(g_ids.downloadDialog, parent),
      url_(std::move(url)),
      target_(std::move(target)),
      text_(std::move(text)),
      caption_(std::move(caption)) {}

CDownloadDlg::~CDownloadDlg() {
  // Work uses this object's members, and destroying a joinable std::thread ends the program. A
  // dialog cancelled midway therefore waits here until the download returns.
  if (worker_.joinable()) worker_.join();
}

BOOL CDownloadDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CenterOnDesktop(*this);
  // With an empty caption the template's "Download" stays.
  if (!caption_.empty()) SetWindowText(caption_.c_str());
  SetDlgItemText(static_cast<int>(g_ids.downloadText), text_.c_str());
  SetTimer(kStartTimer, 500);
  return TRUE;
}

void CDownloadDlg::Work() {
  // Runs on the worker thread. It posts and does not send, because the dialog's thread may be
  // blocked in join, and a sent message would then leave both waiting for each other.
  const HWND dialog = m_hWnd;
  const HWND bar = ::GetDlgItem(dialog, static_cast<int>(g_ids.downloadBar));
  const bool ok = DownloadToFile(
      url_, target_, [bar](long range) { ::PostMessage(bar, PBM_SETRANGE32, 0, range); },
      [bar](long blocks) { ::PostMessage(bar, PBM_SETPOS, static_cast<WPARAM>(blocks), 0); });
  ::PostMessage(dialog, g_ids.downloadEnd, 0, ok ? 1 : 0);
}

LRESULT CDownloadDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kStartTimer) {
    // A window timer repeats until killed. The joinable test below also matters: assigning to a
    // thread that is still joinable terminates the program.
    KillTimer(kStartTimer);
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
    return 0;
  }
  if (message == g_ids.downloadEnd) {
    // Posting this message is the last thing Work does, so the join is short.
    if (worker_.joinable()) worker_.join();
    EndDialog(lParam == 1 ? IDOK : IDCANCEL);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Unpack

CUnpackDlg::CUnpackDlg(std::string archive, std::string destination, std::string, bool visible, CWnd* parent)
    : CDialog(g_ids.unpackDialog, parent),
      archive_(std::move(archive)),
      destination_(std::move(destination)),
      visible_(visible) {
  g_currentUnpack = this;
}

CUnpackDlg::~CUnpackDlg() {
  // If a newer dialog has replaced this one as current, its pointer must survive this destructor.
  if (g_currentUnpack == this) g_currentUnpack = nullptr;
}

CUnpackDlg* CUnpackDlg::Current() { return g_currentUnpack; }

BOOL CUnpackDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Until the control is attached, progress_ has no window and SetPos returns -1 without effect.
  progress_.SubclassDlgItem(g_ids.unpackBar, this);
  SetWindowText(g_title.c_str());
  SetDlgItemText(static_cast<int>(g_ids.unpackText), Format("Installing %s. \nPlease wait...", g_title).c_str());
  SetTimer(kStartTimer, 1000);
  if (!visible_) {
    // The dialog still exists without being seen, so its timer fires and the unpacking runs as
    // usual.
    MoveWindow(0, 0, 0, 0);
    ShowWindow(SW_HIDE);
  }
  return TRUE;
}

bool CUnpackDlg::Unpack() {
  ZipArchive archive;
  for (;;) {
    const UnzipStatus opened = archive.Open(archive_);
    if (opened == UnzipStatus::Ok) break;
    // A missing central directory is the one failure the user may retry; other failures end the
    // unpacking at once. Close then readies the same object for another Open.
    if (opened != UnzipStatus::NoCentralDirectory) return false;
    const int answer = MessageBox(
        "The central directory was not found. If you're opening a multi-disk archive, make sure you have inserted "
        "the last disk. Retry?",
        g_title.c_str(), MB_YESNO | MB_ICONERROR);
    if (answer != IDYES) return false;
    archive.Close();
  }
  const long count = archive.Count();
  progress_.ShowWithRange(static_cast<int>(count));
  extracted_ = 0;
  for (long index = 0; index < count; ++index) {
    // Stops at the first entry that fails and leaves earlier ones on disk. If the second of three
    // fails, extracted_ stays 1. An empty archive skips the loop and succeeds.
    if (archive.Extract(index, destination_) != UnzipStatus::Ok) return false;
    ++extracted_;
    progress_.SetPos(static_cast<int>(extracted_));
  }
  return true;
}

LRESULT CUnpackDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kStartTimer) {
    // Killed before Unpack, whose message box runs a message loop of its own: a timer still alive
    // could fire there and start a second unpacking inside the first.
    KillTimer(kStartTimer);
    EndDialog(Unpack() ? IDOK : IDCANCEL);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Work progress

CDlgWorkProgress::CDlgWorkProgress(std::atomic<bool>* keepGoing, const char* caption, const char* text)
    : keepGoing_(keepGoing) {
  // After a failed Create there is no window; SetText and Close check for that, so the object can
  // still be used.
  if (!Create(g_ids.progressDialog)) return;
  SetWindowText(caption ? caption : "Working");
  SetDlgItemText(static_cast<int>(g_ids.progressText), text ? text : "Click Cancel to cancel the operation");
  CenterOnDesktop(*this);
  ShowWindow(SW_SHOW);
}

CDlgWorkProgress::~CDlgWorkProgress() { Close(); }

void CDlgWorkProgress::SetText(const std::string& text) {
  if (m_hWnd) SetDlgItemText(static_cast<int>(g_ids.progressText), text.c_str());
}

bool CDlgWorkProgress::PumpMessages() {
  MSG message;
  while (::PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    // The quit message was taken off the queue here, so it is posted again for the outer loop, and
    // false tells the caller to stop.
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    ::TranslateMessage(&message);
    ::DispatchMessage(&message);
  }
  // Idle work goes on for as long as OnIdle asks for more by returning nonzero.
  if (CWinApp* app = AfxGetApp())
    for (LONG count = 0; app->OnIdle(count); ++count) {
    }
  return true;
}

void CDlgWorkProgress::Close() {
  // Enabled before the dialog goes away, because Windows cannot give activation back to a disabled
  // window. The destructor calls this again after a cancel, hence the m_hWnd test.
  if (CWnd* main = AfxGetMainWnd()) main->EnableWindow(TRUE);
  if (m_hWnd) DestroyWindow();
}

void CDlgWorkProgress::OnCancel() {
  // This just signals: the work goes on until its own code reads the flag. The flag belongs to the
  // caller and may be null.
  if (keepGoing_) *keepGoing_ = false;
  Close();
}

}  // namespace launch
