/*
 * Provides the two windows of a peer file transfer, one for sending and one for receiving, on a
 * shared base. The decisions lie in each dialog's flow_, which calls back into the base for
 * message boxes, the progress bar, packets, file server access and encryption. Packets from the
 * relay thread are queued and handled on the window thread, where button clicks and the retry
 * timer arrive too. When a flow is over, End posts the dialog's done message to the host once.
 */
#include "FileTransferDialogs.h"

#include <cstdio>

#include "ClientDrawing.h"
#include "DocFolders.h"
#include "FileOfferWnd.h"
#include "GlobalSettings.h"
#include "PLMTCrypt.h"
#include "UserMessageChannel.h"
#include "UserRecords.h"
#include "plat/controls.h"
#include "plat/files.h"
#include "plat/resource.h"

namespace {

// The size in pixels that SetUpWindow gives the window; it replaces the template's 235 by 103,
// which are dialog units.
constexpr int kClientWidth = 352, kClientHeight = 158;
constexpr UINT_PTR kRetryTimer = 1;
// While an acceptance is unanswered, the receiver repeats it every five seconds.
constexpr UINT kRetryMs = 5000;
// Queued packets from the relay thread wait for the window thread.
constexpr UINT kMsgOfferPacket = WM_USER + 0x321;
constexpr COLORREF kBlue = RGB(0, 0, 255), kDarkBlue = RGB(0, 0, 30);
// File names and aliases are drawn as they are: DT_NOPREFIX keeps an "&" visible, and
// DT_END_ELLIPSIS shortens a text too long for its field.
constexpr UINT kTextFlags = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;

// Both dialogs have the same layout and differ in their ids and button captions. Positions here
// are in dialog units.
void RegisterDialog(UINT id, UINT actionId, const char* action, const char* cancel) {
  plat::DialogResource d;
  d.id = id;
  d.style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT;
  d.exStyle = WS_EX_APPWINDOW;
  d.cx = 235;
  d.cy = 103;
  d.fontFace = "Arial";
  d.fontPointSize = 9;
  d.items = {{"BUTTON", actionId, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 120, 84, 50, 14, action},
             {"BUTTON", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 176, 84, 50, 14, cancel},
             {PROGRESS_CLASS, IDC_FILE_PROGRESS, WS_CHILD | WS_VISIBLE, 0, 10, 70, 215, 9, ""}};
  plat::RegisterDialog(std::move(d));
}

PLAT_RESOURCES(FileTransferDialogResources) {
  RegisterDialog(IDD_FILE_SEND, IDC_FILE_SEND, "Send", "Cancel");
  RegisterDialog(IDD_FILE_RECEIVE, IDC_FILE_ACCEPT, "Accept", "Reject");
}

}  // namespace

// ----- shared

CFileTransferDialog::CFileTransferDialog(UINT templateId, CFileOfferWnd& host, HWND owner, UINT doneMessage,
                                         int ownerKind)
    : CDlgSkin(templateId, nullptr), host_(host), owner_(owner), control_(ownerKind, this), doneMessage_(doneMessage) {}

// The control is unbound first, while the window it was set up with still exists.
CFileTransferDialog::~CFileTransferDialog() {
  control_.Unbind();
  if (GetSafeHwnd()) DestroyWindow();
}

// Needs the created window. A false result means that the control could not be bound, and Open
// then ends the dialog without showing it.
bool CFileTransferDialog::SetUpWindow(const char* picture) {
  const std::string path = plat::GetProgramFolder() + "\\Skins\\" + picture;
  SetBackgroundPicture(path.c_str(), kAtOrigin, RGB(255, 255, 255), FALSE);
  SetWindowPos(nullptr, 0, 0, kClientWidth, kClientHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow(CWnd::FromHandle(::GetDesktopWindow()));
  // One bar covers both halves of a transfer: upload fills 0 to 50 and download 50 to 100, as
  // computed by UploadPosition and DownloadPosition.
  SendDlgItemMessage(IDC_FILE_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  return control_.Bind();
}

// Called from the relay thread. The packet is only a view with a pointer to its payload, so it is
// rebuilt into a buffer that the queue owns before the window thread is woken.
void CFileTransferDialog::DeliverOfferPacket(const FileOfferView& packet) {
  std::vector<unsigned char> bytes = BuildFileOfferPacket(packet.senderId, packet.code, packet.offerId,
                                                          packet.payload, packet.length);
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(bytes));
  }
  PostMessage(kMsgOfferPacket);
}

// Empties the whole queue, so a later message may find nothing left to do. The lock is released
// before OnPacket, which can open a message box; that box runs its own message loop, in which new
// packets may enter this method again.
void CFileTransferDialog::HandleQueuedPackets() {
  for (;;) {
    std::vector<unsigned char> bytes;
    {
      std::lock_guard lock(queueMutex_);
      if (queue_.empty()) return;
      bytes = std::move(queue_.front());
      queue_.pop_front();
    }
    // The parsed packet is read from bytes, which therefore has to live until OnPacket returns.
    if (const auto packet = ReadFileOfferPacket(bytes.data(), bytes.size())) OnPacket(*packet);
  }
}

void CFileTransferDialog::SendPacket(int code, std::uint32_t offerId, const void* payload, std::uint32_t length) {
  host_.SendPacket(code, offerId, payload, length);
}

// The first offer goes through the user message channel, addressed by user id, whereas later
// packets go through the host.
bool CFileTransferDialog::SendOffer(const std::string& targetId, const void* packet, int length) {
  return TheUserMessageChannel().SendUserMessage14Data(targetId.c_str(), packet, length);
}

// MessageBox keeps dispatching messages, so packets and timers are handled while it is open, and
// the flow may have ended by the time it returns. boxDepth_ is above zero for that time, and as a
// counter it also copes with nested boxes.
int CFileTransferDialog::Box(const std::string& text, unsigned type) {
  ++boxDepth_;
  const int answer = ::MessageBox(m_hWnd, text.c_str(), TheSettings().GetProgramTitle().c_str(), type);
  --boxDepth_;
  return answer;
}

void CFileTransferDialog::SetBar(int position) { SendDlgItemMessage(IDC_FILE_PROGRESS, PBM_SETPOS, position, 0); }

// Paint draws the text later in square brackets; before the window exists it is merely stored.
void CFileTransferDialog::SetStatus(const std::string& text) {
  status_ = text;
  if (m_hWnd) Invalidate();
}

// Switching it on again restarts the same timer, since the id is fixed, and does not add a second
// one.
void CFileTransferDialog::SetRetryTimer(bool on) {
  if (!m_hWnd) return;
  if (on) SetTimer(kRetryTimer, kRetryMs, nullptr);
  else KillTimer(kRetryTimer);
}

// Further calls do nothing, so the host gets one done message. It is posted, not sent, so the flow
// method that led here can return first. The message carries the dialog's address, so the dialog
// must still exist when the host uses it.
void CFileTransferDialog::End() {
  if (ended_) return;
  ended_ = true;
  if (m_hWnd) SetRetryTimer(false);
  host_.PostMessage(doneMessage_, 0, reinterpret_cast<LPARAM>(this));
}

// True says only that the session was requested. The flow continues in its OnSessionOpen or
// OnSessionRejected.
bool CFileTransferDialog::OpenSession() {
  control_.OpenFileServerSession();
  return true;
}

bool CFileTransferDialog::Upload(const std::string& localFile, const std::string& remoteFolder) {
  return control_.Upload(localFile, remoteFolder);
}

bool CFileTransferDialog::Download(const std::string& remoteFile, const std::string& localFolder) {
  return control_.Download(remoteFile, localFolder);
}

bool CFileTransferDialog::EncryptionOn() { return TheSettings().DocumentEncryption != 0; }

bool CFileTransferDialog::EncryptFile(const std::string& plain, const std::string& encrypted) {
  return PLMTCrypt_EncryptFile(plain.c_str(), encrypted.c_str()) != 0;
}

bool CFileTransferDialog::DecryptFile(const std::string& encrypted, const std::string& plain) {
  return PLMTCrypt_DecryptFile(encrypted.c_str(), plain.c_str()) != 0;
}

// Uses 0 where the sharing bridge passes its room number. Sender and receiver both build the path
// from this folder, so the two sides have to agree on it.
std::string CFileTransferDialog::RemoteFolder() { return GetServerDocFolder(4, 0); }
std::string CFileTransferDialog::SenderTempFolder() { return GetDocTempFolder(0, 0); }
std::string CFileTransferDialog::DownloadFolder() { return TheSettings().downloadfolder; }

// A user without an alias is shown by id.
std::string CFileTransferDialog::AliasOf(const std::string& userId) {
  const std::string alias = TheUserDirectory().GetAlias(userId.c_str());
  return alias.empty() ? userId : alias;
}

// Draws four texts: peer, file name, size and status, for example "2048 Byte" and "[]" for an
// empty status. painted_ and places are matched by index, so a new text needs its rectangle at the
// same position.
void CFileTransferDialog::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  char size[32];
  std::snprintf(size, sizeof size, "%u Byte", FileSize());
  painted_ = {PeerAlias(), FileName(), size, "[" + status_ + "]"};
  const struct {
    RECT rect;
    COLORREF colour;
  } places[] = {{{130, 39, 319, 59}, kBlue}, {{130, 66, 319, 86}, kBlue}, {{130, 93, 319, 113}, kBlue},
                {{85, 4, 347, 25}, kDarkBlue}};
  for (size_t i = 0; i < painted_.size(); ++i) {
    RECT rect = places[i].rect;
    DrawTextArial(dc, painted_[i].c_str(), &rect, places[i].colour, kTextFlags, 9, FALSE);
  }
  ::EndPaint(m_hWnd, &ps);
}

LRESULT CFileTransferDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgOfferPacket: HandleQueuedPackets(); return 0;
    case WM_TIMER:
      // Timers with other ids end here as well and do not reach CDlgSkin.
      if (wParam == kRetryTimer) OnRetry();
      return 0;
    case WM_PAINT: Paint(); return 0;
    default: return CDlgSkin::WindowProc(message, wParam, lParam);
  }
}

// ----- sender

CDlgFileSend::CDlgFileSend(CFileOfferWnd& host, const std::string& myId, const std::string& targetId,
                           const std::string& path, HWND owner)
    : CFileTransferDialog(IDD_FILE_SEND, host, owner, WM_FILE_SEND_DONE, kFileClientSendFile),
      flow_(*this, myId, targetId, path) {}

// False means that no window was created. After a failed set-up or a failed Init the result is
// still true, because End has then posted the done message and the host learns of it that way. The
// window stays hidden in those cases.
bool CDlgFileSend::Open(std::uint32_t offerId) {
  if (!Create(IDD_FILE_SEND, nullptr)) return false;
  if (!SetUpWindow("filesend1.gif")) {
    End();
    return true;
  }
  if (flow_.Init(offerId)) ShowWindow(SW_SHOW);
  return true;
}

void CDlgFileSend::EnableAction(bool enabled) {
  if (CWnd* send = GetDlgItem(IDC_FILE_SEND)) send->EnableWindow(enabled);
}

// Commands other than the send button go on to the base class.
BOOL CDlgFileSend::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_FILE_SEND) {
    flow_.OnSend();
    return TRUE;
  }
  return CFileTransferDialog::OnCommand(wParam, lParam);
}

// ----- receiver

CDlgFileReceive::CDlgFileReceive(CFileOfferWnd& host, const std::string& senderId, HWND owner)
    : CFileTransferDialog(IDD_FILE_RECEIVE, host, owner, WM_FILE_RECEIVE_DONE, kFileClientReceiveFile),
      flow_(*this, senderId) {}

// Follows the same contract as CDlgFileSend::Open, but the window is created under the owner if
// there is one.
bool CDlgFileReceive::Open(const FileOfferView& offer) {
  if (!Create(IDD_FILE_RECEIVE, owner_ ? CWnd::FromHandle(owner_) : nullptr)) return false;
  if (!SetUpWindow("filesend2.gif")) {
    End();
    return true;
  }
  if (flow_.Init(offer)) ShowWindow(SW_SHOW);
  return true;
}

void CDlgFileReceive::EnableAction(bool enabled) {
  if (CWnd* accept = GetDlgItem(IDC_FILE_ACCEPT)) accept->EnableWindow(enabled);
}

// The button starts as "Reject". Once the transfer runs there is no offer left to reject, so the
// flow has it renamed.
void CDlgFileReceive::ShowCancel() { SetDlgItemText(IDCANCEL, "Cancel"); }

BOOL CDlgFileReceive::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_FILE_ACCEPT) {
    flow_.OnAccept();
    return TRUE;
  }
  return CFileTransferDialog::OnCommand(wParam, lParam);
}
