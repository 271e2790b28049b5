/*
 * Builds and parses the memo payload, and runs the windows in which memos are written, read and
 * answered. The window list creates the dialogs, owns them and deletes them. A finished dialog
 * only posts its window handle to the registered host, and that handle is the key by which the
 * list finds the dialog to remove. A received memo becomes an outgoing one in the same window when
 * the user replies, so the received_ flag decides the picture, the captions and what the OK button
 * does.
 */
#include "Memo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "GlobalSettings.h"
#include "Log.h"
#include "ServerLink.h"
#include "UserRecords.h"
#include "plat/resource.h"

namespace {

constexpr UINT kCaretTimer = 1;
constexpr UINT kCaretDelayMs = 100;
constexpr RECT kBodyRect{7, 62, 7 + 398, 62 + 141};
constexpr RECT kOkRect{243, 213, 323, 244};
constexpr RECT kCancelRect{325, 213, 405, 244};
constexpr RECT kHeaderRect{0, 32, 405, 62};
constexpr COLORREF kHeaderColour = RGB(0, 0, 30);
constexpr DWORD kBodyStyle =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
constexpr const char* kQuoteLine = "----- Original Message ----- ";

PLAT_RESOURCES(MemoResources) {
  plat::DialogResource d;
  d.id = IDD_MEMO;
  d.style = WS_POPUP | WS_CLIPCHILDREN | DS_SETFONT;
  d.exStyle = WS_EX_APPWINDOW;
  d.cx = 270;
  d.cy = 170;
  d.caption = "Send Message";
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  d.items = {
      {"BUTTON", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 162, 142, 53, 20, "Send"},
      {"BUTTON", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 216, 142, 53, 20, "Cancel"},
  };
  plat::RegisterDialog(std::move(d));
}

// The memo body takes its text as UTF-16 bytes, so a UTF-8 literal has to pass through here before
// it is inserted.
std::string Utf16(const std::string& utf8) { return ChatTextBytes(plat::Utf8ToUtf16(utf8)); }

std::recursive_mutex& HostMutex() {
  // Allocated once and not freed, so code that runs during static destruction can still lock it.
  static auto* m = new std::recursive_mutex;
  return *m;
}
MemoHost* g_host = nullptr;

void Warn(HWND owner, const std::string& text, UINT icon) {
  ::MessageBox(owner, text.c_str(), TheSettings().GetProgramTitle().c_str(), MB_OK | MB_TOPMOST | icon);
}

}  // namespace

std::string BuildMemoPayload(const std::string& senderId, const std::string& text) {
  // The header starts as zeros and at most kMemoSenderIdBytes - 1 bytes of the id are copied, so
  // the id field keeps a terminating zero even when a long id is cut.
  std::string payload(kMemoHeaderBytes, '\0');
  std::memcpy(payload.data(), senderId.data(), std::min<size_t>(senderId.size(), kMemoSenderIdBytes - 1));
  const auto length = static_cast<std::uint32_t>(text.size());
  // The length goes out low byte first whatever the machine's byte order: 300 bytes of text
  // (0x12C) become 2C 01 00 00.
  for (int i = 0; i < 4; ++i) payload[kMemoSenderIdBytes + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  payload += text;
  return payload;
}

// Reverses BuildMemoPayload. Every check comes before the first write, so a false return leaves
// the output as it was.
bool ReadMemoPayload(const void* bytes, int length, ReceivedMemo* out) {
  if (!bytes || length < kMemoHeaderBytes) return false;
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::uint32_t textLength = 0;
  for (int i = 0; i < 4; ++i) textLength |= static_cast<std::uint32_t>(p[kMemoSenderIdBytes + i]) << (8 * i);
  // The check above keeps the subtraction from going below zero. Comparing unsigned values also
  // rejects a huge length, which would look negative as an int.
  if (textLength > static_cast<std::uint32_t>(length - kMemoHeaderBytes)) return false;
  // The bounded search stops at the end of the field when the id has no terminating zero.
  out->senderId.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), kMemoSenderIdBytes - 1));
  // UTF-16 text: whole characters only, at most what a received memo keeps.
  const std::uint32_t kept = std::min<std::uint32_t>(textLength, kMemoReceivedTextBytes) & ~1u;
  // Clearing the lowest bit drops half a character: 7 bytes become 6.
  out->text.assign(reinterpret_cast<const char*>(p + kMemoHeaderBytes), kept);
  return true;
}

// ----- CDlgMemo

CDlgMemo::CDlgMemo(bool received, HWND owner)
    : CDlgSkin(IDD_MEMO, nullptr), received_(received), owner_(owner), body_(CChatRichEdit::kInput) {}

// Destroys the window while the derived object is still whole, so messages sent during destruction
// reach this class's WindowProc with its members alive.
CDlgMemo::~CDlgMemo() {
  if (m_hWnd) DestroyWindow();
}

// Leaves exactly one entry, empty for a null id. For a received memo this is the sender, which is
// why a reply needs no new recipient.
void CDlgMemo::SetRecipient(const char* userId) {
  recipientMode_ = 0;
  recipients_.assign(1, userId ? userId : "");
}

void CDlgMemo::SetReceivedText(const void* bytes, int length) {
  // A negative length counts as 0 and a long one is cut to the limit.
  const int kept = std::clamp(length, 0, kMemoReceivedTextBytes);
  receivedText_.assign(bytes ? static_cast<const char*>(bytes) : "", bytes ? static_cast<size_t>(kept) : 0);
}

// Chooses the picture by received_, so that flag must be right before the call. The window takes
// the picture's size only if it loads.
void CDlgMemo::LoadBackground() {
  const std::string picture =
      TheSettings().ProgramFolder + (received_ ? "\\Skins\\message1.gif" : "\\Skins\\message2.gif");
  if (SetBackgroundPicture(picture.c_str(), kCentred, RGB(255, 255, 255), TRUE)) FitWindowToBackground();
}

// Runs during Create, so the recipient and the received text must be set before the window is
// created.
BOOL CDlgMemo::OnInitDialog() {
  CDlgSkin::OnInitDialog();
  LoadBackground();
  // Without a picture the window still needs room for the fixed pixel layout, whose buttons reach
  // x = 405 and y = 244.
  if (!IsBackgroundLoaded()) SetWindowPos(nullptr, 0, 0, 412, 252, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow(CWnd::FromHandle(::GetDesktopWindow()));
  if (body_.Create(kBodyStyle, kBodyRect, this, IDC_MEMO_BODY)) {
    body_.SetEnterSends(false);
    body_.LimitText(kMemoBodyCharacters);
  }
  ::MoveWindow(::GetDlgItem(m_hWnd, IDOK), kOkRect.left, kOkRect.top, kOkRect.right - kOkRect.left,
               kOkRect.bottom - kOkRect.top, TRUE);
  ::MoveWindow(::GetDlgItem(m_hWnd, IDCANCEL), kCancelRect.left, kCancelRect.top, kCancelRect.right - kCancelRect.left,
               kCancelRect.bottom - kCancelRect.top, TRUE);
  if (received_) {
    if (!receivedText_.empty()) body_.InsertText(receivedText_.data(), static_cast<int>(receivedText_.size()));
    body_.SetReadOnly(TRUE);
    body_.SetSel(0, 0);
    ::SetDlgItemText(m_hWnd, IDOK, "Reply");
  }
  UpdateHeader();
  // Fires once: the handler stops the timer and puts the caret at the start of the body, after the
  // dialog has finished setting itself up.
  SetTimer(kCaretTimer, kCaretDelayMs, nullptr);
  return TRUE;
}

// Depends on received_ and the first recipient, so it must run again when either changes. An alias
// too long for the buffer is cut, and the text stays terminated.
void CDlgMemo::UpdateHeader() {
  const std::string alias = recipients_.empty() ? std::string() : TheUserDirectory().GetAlias(recipients_[0].c_str());
  char text[256];
  if (received_) {
    SetWindowText("Received Message");
    std::snprintf(text, sizeof text, "You have received a message from %s", alias.c_str());
  } else {
    SetWindowText("Send Message");
    std::snprintf(text, sizeof text, "Send message to %s", alias.c_str());
  }
  header_ = text;
  if (m_hWnd) {
    RECT r = kHeaderRect;
    ::InvalidateRect(m_hWnd, &r, TRUE);
  }
}

void CDlgMemo::PaintHeader(HDC dc) {
  // The negative height asks for character height without internal leading. Ten points at 96 dpi
  // give 10 * 96 / 72, rounded to 13 pixels.
  HFONT font = ::CreateFont(-::MulDiv(10, ::GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_BOLD, 0, 0, 0,
                            DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  // The previous font is kept so that it can be selected back, because a font must not be deleted
  // while a DC still uses it.
  HGDIOBJ old = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, kHeaderColour);
  // DT_NOPREFIX, used with this rectangle, shows an ampersand in an alias as it is instead of
  // underlining the next letter.
  RECT r = kHeaderRect;
  ::DrawText(dc, header_.GetString(), -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::DeleteObject(font);
}

// The same button serves both states: the first press on a received memo only starts the reply,
// and the next one sends it. The base handler is not called, so the window stays open when sending
// fails.
void CDlgMemo::OnOK() {
  if (received_) {
    StartReply();
    return;
  }
  Send();
}

void CDlgMemo::OnCancel() { Done(); }

// The message is posted, not sent, so the current handler can return before the host acts on it
// and the dialog may be deleted. With no host the window is only hidden and stays in the list.
void CDlgMemo::Done() {
  if (MemoHost* host = TheMemoHost()) {
    ::PostMessage(host->MemoHostWindow(), WM_MEMO_CLOSED, 0, reinterpret_cast<LPARAM>(m_hWnd));
  } else {
    ShowWindow(SW_HIDE);
  }
}

bool CDlgMemo::Send() {
  if (received_) return false;
  std::string text;
  body_.GetText(text);
  if (text.empty()) {
    Warn(m_hWnd, "No message body. Please insert message contents", MB_ICONINFORMATION);
    return false;
  }
  // The receiver never shows a memo this long: better to say so than to
  // pretend it went.
  const std::string payload = BuildMemoPayload(TheSettings().id, text);
  // The header counts too, and a payload of exactly kMemoDeliverableBytes is already refused.
  if (static_cast<int>(payload.size()) >= kMemoDeliverableBytes) {
    Warn(m_hWnd, "The message is too long to be delivered.", MB_ICONWARNING);
    return false;
  }
  CServerLink& link = TheServerLink();
  if (!link.SendUserDataMessageRequest(kMemoUserMessageCode, recipients_, payload.data(),
                                       static_cast<int>(payload.size()))) {
    // A memo the server did not take stays open, so the text is not lost.
    const std::string error = link.GetLastError();
    WriteLog("Memo to %s not sent: %s", recipients_.empty() ? "" : recipients_[0].c_str(), error.c_str());
    Warn(m_hWnd, error.empty() ? "Failed to send the message." : error, MB_ICONWARNING);
    return false;
  }
  Done();
  return true;
}

void CDlgMemo::StartReply() {
  // Cleared first, because LoadBackground, UpdateHeader, OnOK and Send all look at this flag.
  received_ = false;
  LoadBackground();
  const std::string start = Utf16("\r\n\r\n" + std::string(kQuoteLine) + "\r\n");
  // The body is rebuilt from nothing: two line breaks for the answer, the quote line, then the
  // received text. Without this the original would appear twice.
  body_.SetWindowText("");
  body_.InsertText(start.data(), static_cast<int>(start.size()));
  if (!receivedText_.empty()) body_.AppendText(receivedText_.data(), static_cast<int>(receivedText_.size()));
  body_.SetReadOnly(FALSE);
  ::SetDlgItemText(m_hWnd, IDOK, "Send");
  UpdateHeader();
  Invalidate();
  body_.SetFocus();
}

LRESULT CDlgMemo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      // The base class paints first, so the header ends up on top of the background and not under
      // it.
      const LRESULT result = CDlgSkin::WindowProc(message, wParam, lParam);
      HDC dc = ::GetDC(m_hWnd);
      PaintHeader(dc);
      ::ReleaseDC(m_hWnd, dc);
      return result;
    }
    case WM_TIMER:
      if (wParam == kCaretTimer) {
        KillTimer(kCaretTimer);
        if (body_.GetSafeHwnd()) body_.SetSel(0, 0);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      // The whole window is a handle to drag it by.
      ::ReleaseCapture();
      // Capture has to be released first, or the move loop could not take the mouse. HTCAPTION
      // makes the default handling treat the click as one on a title bar.
      SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, 0);
      return 0;
    default: break;
  }
  return CDlgSkin::WindowProc(message, wParam, lParam);
}

// ----- MemoWindowList

MemoWindowList::~MemoWindowList() { DestroyAll(); }

// Takes ownership of the memo. If the window can't be created the object is deleted here, so
// callers must use the returned pointer and not the one they passed. Both callers hold the mutex.
CDlgMemo* MemoWindowList::Add(CDlgMemo* memo, HWND parent) {
  if (!memo->Create(IDD_MEMO, parent ? CWnd::FromHandle(parent) : nullptr)) {
    delete memo;
    return nullptr;
  }
  memo->ShowWindow(SW_SHOW);
  windows_.push_back(memo);
  return memo;
}

CDlgMemo* MemoWindowList::OpenForSend(const char* userId, HWND owner) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto* memo = new CDlgMemo(false, owner);
  memo->SetRecipient(userId);
  return Add(memo, owner);
}

CDlgMemo* MemoWindowList::OpenReceived(const char* senderId, const void* text, int length) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // With no owner, a received memo stays open when CloseByOwner is called for some other window.
  auto* memo = new CDlgMemo(true, nullptr);
  memo->SetRecipient(senderId);
  memo->SetReceivedText(text, length);
  return Add(memo, nullptr);
}

void MemoWindowList::Remove(HWND memo) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = std::find_if(windows_.begin(), windows_.end(), [memo](CDlgMemo* m) { return m->m_hWnd == memo; });
  if (it == windows_.end()) return;
  CDlgMemo* window = *it;
  // The entry leaves the list before the delete, which destroys the window and may run message
  // handlers. The mutex is recursive, so such a handler can call back into the list on this
  // thread.
  windows_.erase(it);
  delete window;
}

void MemoWindowList::CloseByOwner(HWND owner) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Walking from the end keeps the unvisited indexes valid after an erase. For owners A, B, A,
  // closing A erases index 2, keeps 1 and erases 0. Testing before the decrement also ends the
  // loop correctly for an empty list.
  for (size_t i = windows_.size(); i-- > 0;) {
    if (windows_[i]->Owner() != owner) continue;
    CDlgMemo* window = windows_[i];
    windows_.erase(windows_.begin() + static_cast<std::ptrdiff_t>(i));
    delete window;
  }
}

void MemoWindowList::DestroyAll() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<CDlgMemo*> windows;
  // Emptying the member first means that a Remove called while the windows are being destroyed
  // finds nothing, so no dialog is deleted twice.
  windows.swap(windows_);
  for (CDlgMemo* window : windows) delete window;
}

// Returns a copy that can be walked without the lock, but the list still owns the dialogs, and a
// pointer is dead once its memo is removed.
std::vector<CDlgMemo*> MemoWindowList::Windows() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return windows_;
}

// The host is borrowed and the lock covers only the pointer. Set null before the host goes away;
// Done then just hides its window.
void SetMemoHost(MemoHost* host) {
  std::lock_guard<std::recursive_mutex> lock(HostMutex());
  g_host = host;
}

MemoHost* TheMemoHost() {
  std::lock_guard<std::recursive_mutex> lock(HostMutex());
  return g_host;
}
