/*
 * Runs the file offers of the program from one hidden child window: it opens the send and receive
 * dialogs, routes relay packets to them, answers offers that have no dialog, and deletes dialogs
 * once they are done. Packets come in through a static callback that holds the instance lock while
 * it routes, whereas timers, done messages and deletion run on the window thread. A dialog is
 * listed in the router while it is live, and must be taken out before it is deleted. If one of its
 * message boxes is still open then, it waits in a retired list. Memo windows are passed on to
 * their own holder.
 */
#include "FileOfferWnd.h"

#include <algorithm>
#include <cstdio>

#include "ConferenceController.h"
#include "FileTransferDialogs.h"
#include "GlobalSettings.h"
#include "Log.h"
#include "SessionEngines.h"
#include "plat/clock.h"
#include "plat/files.h"
#include "plat/kernel.h"
#include "plat/text.h"

namespace {

constexpr UINT_PTR kReplyTimer = 1;
constexpr UINT_PTR kRetireTimer = 2;
constexpr UINT kRetireCheckMs = 100;
constexpr UINT kReplyAgainMs = 200;
constexpr UINT kMsgReplyQueued = WM_USER + 0x322;

// The one window and the lock that the relay callback holds while it routes:
// destruction takes it to know that no callback still uses the window.
std::mutex g_instanceMutex;
CFileOfferWnd* g_instance = nullptr;

// Opened with the desktop's handler, these would run rather than show.
bool IsProgramOrLauncher(const std::string& path) {
  static const char* const kRunnable[] = {".desktop", ".sh", ".bash", ".run", ".bin", ".appimage", ".exe",
                                          ".bat", ".cmd", ".com", ".jar", ".py", ".pl", ".deb", ".rpm"};
  const std::string name = plat::PlainFileName(path);
  for (const char* extension : kRunnable) {
    const std::string ext = extension;
    // The comparison ignores case: for "setup.EXE" the last four characters ".EXE" match ".exe".
    if (name.size() > ext.size() && plat::EqualsNoCase(name.substr(name.size() - ext.size()), ext)) return true;
  }
  return false;
}

std::string FolderOf(const std::string& path) {
  // Either separator counts: "in/a.txt" gives "in", and a bare name gives an empty folder.
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

// The two settings act independently. A program is never opened itself; its folder is opened in
// its place, unless the first setting has already done so.
void OpenReceivedFile(const std::string& path) {
  const GlobalSettings& settings = TheSettings();
  const std::string folder = plat::ResolvePath(FolderOf(path));
  if (settings.opendownloadfolder) plat::ShellOpen(folder);
  if (!settings.opendownloadfile) return;
  if (IsProgramOrLauncher(path)) {
    WriteLog("Received file %s is a program: its folder is opened instead", path.c_str());
    if (!settings.opendownloadfolder) plat::ShellOpen(folder);
    return;
  }
  plat::ShellOpen(plat::ResolvePath(path));
}

CFileOfferWnd::CFileOfferWnd() = default;

CFileOfferWnd::~CFileOfferWnd() {
  // Destroying the window already runs DestroyEverything through WM_DESTROY. The second call
  // covers a window that was never created or is already gone, and finds nothing left otherwise.
  if (GetSafeHwnd()) DestroyWindow();
  DestroyEverything();
}

CFileOfferWnd* CFileOfferWnd::Instance() {
  std::lock_guard lock(g_instanceMutex);
  return g_instance;
}

bool CFileOfferWnd::Create(HWND parent) {
  if (!parent) return false;
  if (!CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(parent),
                kFileOfferWindowId))
    return false;
  {
    // The instance is set before the callback is registered, so the first packet already finds its
    // window.
    std::lock_guard lock(g_instanceMutex);
    g_instance = this;
  }
  SetMemoHost(this);
  TheSessionEngines().PLMTRUDProxy_SetCallback(kRelayChannelFileOffer, &CFileOfferWnd::OnRelayPacket);
  return true;
}

int CFileOfferWnd::OnRelayPacket(const char* senderId, const void* data, int length) {
  // Held for the whole routing, so DestroyEverything cannot pass while a packet is in work. The
  // mutex is not recursive: nothing called from here may use Instance().
  std::lock_guard lock(g_instanceMutex);
  if (!g_instance) return 0;
  CFileOfferWnd* window = g_instance;
  window->router_.Route(senderId, data, length,
                        [window](std::uint32_t offerId, int code) { window->SendReply(offerId, code); });
  return 0;
}

void CFileOfferWnd::SendPacket(int code, std::uint32_t offerId, const void* payload, std::uint32_t length) {
  const auto packet = BuildFileOfferPacket(TheSettings().id, code, offerId, payload, length);
  if (packet.empty()) return;
  TheSessionEngines().PLMTRUDProxy_SendUDPPacket(kRelayChannelFileOffer, packet.data(),
                                                 static_cast<int>(packet.size()));
}

// Sends the reply at once and queues one repeat for 200 ms later. It may run on the relay thread,
// so the queue has its own lock and the timer is left to the window thread, which is told by a
// posted message.
void CFileOfferWnd::SendReply(std::uint32_t offerId, int code) {
  SendPacket(code, offerId, nullptr, 0);
  // The copy goes later from the window thread: this may be the relay's
  // receive thread, which carries voice and video too.
  {
    std::lock_guard lock(repliesMutex_);
    replies_.push_back({offerId, code, plat::GetClock().NowMs() + kReplyAgainMs});
  }
  if (m_hWnd) PostMessage(kMsgReplyQueued);
}

void CFileOfferWnd::SendDueReplies() {
  const std::uint64_t now = plat::GetClock().NowMs();
  // Due replies are moved out under the lock and sent after it is released, so a thread queuing a
  // new reply does not wait for the network.
  std::vector<PendingReply> due;
  bool waiting = false;
  {
    std::lock_guard lock(repliesMutex_);
    for (auto it = replies_.begin(); it != replies_.end();) {
      if (it->dueMs <= now) {
        due.push_back(*it);
        it = replies_.erase(it);
      } else {
        waiting = true;
        ++it;
      }
    }
  }
  for (const PendingReply& reply : due) SendPacket(reply.code, reply.offerId, nullptr, 0);
  // Killing the timer loses nothing: a reply queued after the scan posts its own message, which
  // arms the timer again.
  if (waiting) ArmReplyTimer();
  else KillTimer(kReplyTimer);
}

void CFileOfferWnd::ArmReplyTimer() {
  std::uint64_t next = UINT64_MAX;
  {
    std::lock_guard lock(repliesMutex_);
    for (const PendingReply& reply : replies_) next = std::min(next, reply.dueMs);
  }
  if (next == UINT64_MAX) return;
  const std::uint64_t now = plat::GetClock().NowMs();
  // Setting the same timer id replaces the earlier wait, so one timer serves the earliest reply.
  // Due at 1200 with the clock at 1050 waits 150 ms; an overdue one waits 1 ms.
  SetTimer(kReplyTimer, next > now ? static_cast<UINT>(next - now) : 1, nullptr);
}

// ----- memos

void CFileOfferWnd::OpenMemoWindow(const char* userId, HWND owner) { memos_.OpenForSend(userId, owner); }

void CFileOfferWnd::OpenReceivedMemo(const char* senderId, const void* text, int length) {
  memos_.OpenReceived(senderId, text, length);
}

void CFileOfferWnd::ShowReceivedMemo(const char*, const void* data, int length) {
  ReceivedMemo memo;
  // The sender shown comes from the payload, not from the first argument; a payload that cannot be
  // read opens nothing.
  if (!ReadMemoPayload(data, length, &memo)) return;
  memos_.OpenReceived(memo.senderId.c_str(), memo.text.data(), static_cast<int>(memo.text.size()));
}

// ----- offers

CDlgFileSend* CFileOfferWnd::OpenSendDialog(const char* targetId, const std::string& path, HWND owner) {
  if (!m_hWnd || !targetId || !*targetId) return nullptr;
  // Offers are told apart by their id alone: two opened in one tick differ by one.
  std::uint32_t offerId = ::GetTickCount();
  // Each pass compares the id with every open send dialog and starts over after a step: with 1000
  // and 1001 in use, 1000 becomes 1001, then 1002, and the third pass ends the loop.
  for (bool taken = true; taken;) {
    taken = false;
    for (CDlgFileSend* open : SendDialogs())
      if (open->OfferId() == offerId) taken = true;
    if (taken) ++offerId;
  }
  auto* dialog = new CDlgFileSend(*this, TheSettings().id, targetId, path, owner);
  if (!dialog->Open(offerId)) {
    delete dialog;
    return nullptr;
  }
  // Listed only after Open, when the offer id that packets are matched by is set. A done message
  // posted during Open is handled later on this same thread, so it finds the dialog listed.
  router_.Add(FileOfferRouter::Side::kSend, dialog);
  return dialog;
}

void CFileOfferWnd::OpenReceiveDialog(const char* senderId, const void* packet, int length) {
  if (!m_hWnd || !senderId || length < 0) return;
  const auto offer = ReadFileOfferPacket(packet, static_cast<size_t>(length));
  // Only an offer request may open a dialog; any other code is ignored here.
  if (!offer || offer->code != kOfferRequest) return;
  ConferenceController* controller = GetConferenceController();
  CWnd* room = controller ? controller->GetRoomWindow() : nullptr;
  auto* dialog = new CDlgFileReceive(*this, senderId, room ? room->GetSafeHwnd() : nullptr);
  if (!dialog->Open(*offer)) {
    delete dialog;
    return;
  }
  router_.Add(FileOfferRouter::Side::kReceive, dialog);
}

void CFileOfferWnd::AskToAccept(const char* senderId, const char* fileName) {
  char text[600];
  std::snprintf(text, sizeof text, "User (%s) is trying to send a file [%s] to you. Do you want to accept?",
                senderId ? senderId : "", fileName ? fileName : "");
  ::MessageBox(m_hWnd, text, TheSettings().GetProgramTitle().c_str(), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
}

// Returns a copy, so callers can remove dialogs while they walk it. The cast relies on this side
// holding nothing but CDlgFileSend.
std::vector<CDlgFileSend*> CFileOfferWnd::SendDialogs() const {
  std::vector<CDlgFileSend*> dialogs;
  for (FileOfferEndpoint* e : router_.Endpoints(FileOfferRouter::Side::kSend))
    dialogs.push_back(static_cast<CDlgFileSend*>(e));
  return dialogs;
}

std::vector<CDlgFileReceive*> CFileOfferWnd::ReceiveDialogs() const {
  std::vector<CDlgFileReceive*> dialogs;
  for (FileOfferEndpoint* e : router_.Endpoints(FileOfferRouter::Side::kReceive))
    dialogs.push_back(static_cast<CDlgFileReceive*>(e));
  return dialogs;
}

void CFileOfferWnd::OnSendDone(CDlgFileSend* dialog) {
  // Out of the list first: after Remove no packet reaches it.
  if (router_.Remove(FileOfferRouter::Side::kSend, dialog)) Retire(dialog);
}

void CFileOfferWnd::OnReceiveDone(CDlgFileReceive* dialog) {
  // The pointer comes from a posted message and may belong to a dialog already closed and deleted.
  // Remove merely compares it, so it must succeed before the dialog is touched.
  if (!router_.Remove(FileOfferRouter::Side::kReceive, dialog)) return;
  const bool received = dialog->Flow().received();
  // Copied first, because Retire may delete the dialog.
  const std::string path = dialog->Flow().targetPath();
  Retire(dialog);
  if (received) OpenReceivedFile(path);
}

void CFileOfferWnd::CloseWindowsOf(HWND owner) {
  memos_.CloseByOwner(owner);
  for (CDlgFileSend* dialog : SendDialogs())
    if (dialog->Owner() == owner && router_.Remove(FileOfferRouter::Side::kSend, dialog)) Retire(dialog);
  for (CDlgFileReceive* dialog : ReceiveDialogs())
    if (router_.Remove(FileOfferRouter::Side::kReceive, dialog)) Retire(dialog);
}

// Expects a dialog already out of the router. While a message box is open, its call still has to
// return into the dialog's code, so deleting now would leave that code running on a freed object;
// the dialog is hidden and checked again every 100 ms.
void CFileOfferWnd::Retire(CFileTransferDialog* dialog) {
  if (!dialog->InBox()) {
    delete dialog;
    return;
  }
  if (dialog->GetSafeHwnd()) dialog->ShowWindow(SW_HIDE);
  retired_.push_back(dialog);
  if (m_hWnd) SetTimer(kRetireTimer, kRetireCheckMs, nullptr);
}

void CFileOfferWnd::DeleteRetired() {
  std::erase_if(retired_, [](CFileTransferDialog* dialog) {
    if (dialog->InBox()) return false;
    delete dialog;
    return true;
  });
  if (retired_.empty() && m_hWnd) KillTimer(kRetireTimer);
}

void CFileOfferWnd::DestroyEverything() {
  {
    std::lock_guard lock(g_instanceMutex);  // waits for a callback that is routing
    // False on a second run, so the callback is unhooked once. Clearing the instance under the
    // lock makes a callback that comes later return without routing.
    if (g_instance == this) {
      g_instance = nullptr;
      TheSessionEngines().PLMTRUDProxy_SetCallback(kRelayChannelFileOffer, nullptr);
    }
  }
  if (TheMemoHost() == this) SetMemoHost(nullptr);
  memos_.DestroyAll();
  for (CDlgFileSend* dialog : SendDialogs())
    if (router_.Remove(FileOfferRouter::Side::kSend, dialog)) delete dialog;
  for (CDlgFileReceive* dialog : ReceiveDialogs())
    if (router_.Remove(FileOfferRouter::Side::kReceive, dialog)) delete dialog;
  // At the end nothing is left waiting: a box still open belongs to a loop
  // that ends with the program.
  for (CFileTransferDialog* dialog : retired_) delete dialog;
  retired_.clear();
}

LRESULT CFileOfferWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MEMO_CLOSED: memos_.Remove(reinterpret_cast<HWND>(lParam)); return 0;
    case WM_FILE_SEND_DONE: OnSendDone(reinterpret_cast<CDlgFileSend*>(lParam)); return 0;
    case WM_FILE_RECEIVE_DONE: OnReceiveDone(reinterpret_cast<CDlgFileReceive*>(lParam)); return 0;
    case kMsgReplyQueued: ArmReplyTimer(); return 0;
    case WM_TIMER:
      if (wParam == kReplyTimer) SendDueReplies();
      if (wParam == kRetireTimer) DeleteRetired();
      return 0;
    // Cleans up while the window handle still exists, then lets the base class finish the message.
    case WM_DESTROY: DestroyEverything(); break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
