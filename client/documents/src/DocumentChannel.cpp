// The document channel: callbacks, queue, worker and the window-thread steps.
#include "DocumentChannel.h"

#include <unistd.h>

#include <cstring>
#include <mutex>

#include "BRXServer.h"
#include "DocFolders.h"
#include "DocumentRules.h"
#include "Log.h"
#include "PLMTRUDPorxy.h"
#include "RelayChannel.h"
#include "plat/clock.h"
#include "plat/files.h"
#include "plat/kernel.h"

namespace {

// Takes document packets from the server and relay callbacks and applies them on the thread of a
// hidden window. The callbacks Push into a queue; Worker sends the window one WM_DOCCHANNEL_PACKET
// per queued packet, and ProcessDocumentPacket pops it, checks it and drives the host. Worker also
// posts a web tick about every 200 ms. Start the channel on a thread that pumps messages, because
// the window belongs to it, and stop it there too, since DestroyWindow works only on the owning
// thread.
constexpr const char* kWindowClass = "PLMTDocumentChannel";
constexpr DWORD kWebTickMs = 200;
constexpr int kSenderIdSlotBytes = 32;

// The running channel, and the lock its callbacks and its stop share.
std::mutex& ChannelLock() {
  static std::mutex lock;
  return lock;
}
// The callbacks get no context argument, so they find the object through this pointer. It is read
// and written only under ChannelLock.
DocumentChannel* g_channel = nullptr;


bool IsValidZoom(int zoom) { return zoom == kDocZoomFit || (zoom >= 1 && zoom <= 300); }

}  // namespace

DocumentChannel::DocumentChannel(DocumentRoom& room, DocumentChannelHost& host, PageList& pages)
    : room_(room), host_(host), pages_(pages), queue_(kQueueSlotBytes), packet_(std::make_unique<DocumentPacket>()) {}

DocumentChannel::~DocumentChannel() { StopDocumentChannel(); }

LRESULT CALLBACK DocumentChannel::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until StartDocumentChannel stores it, so messages sent during window creation go to
  // DefWindowProc.
  auto* channel = reinterpret_cast<DocumentChannel*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (channel && message >= WM_USER) return channel->OnMessage(message, wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Returns 1 when running, 0 when a step fails or a channel already runs. Window, events and
// g_channel have to be in place before the callbacks are set and the worker starts, because both
// may use them at once.
int DocumentChannel::StartDocumentChannel() {
  {
    std::lock_guard<std::mutex> lock(ChannelLock());
    if (g_channel) return 0;
  }
  // Registered once per process with the result kept, so a failure here also fails later starts.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = kWindowClass;
    const bool ok = RegisterClassA(&wc) != 0;
    plat::KeepClassPrivate(kWindowClass);
    return ok;
  }();
  if (!registered) return 0;
  window_ = CreateWindowExA(0, kWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!window_) return 0;
  SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Manual reset, so a stop stays visible both to the worker's main wait and to its check between
  // packets. packetReady_ resets itself, and one signal may stand for several packets.
  stop_ = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  packetReady_ = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  {
    std::lock_guard<std::mutex> lock(ChannelLock());
    g_channel = this;
  }
  BRXServer_SetCallbackFuncDoc(ServerDocCallback);
  PLMTRUDProxy_SetCallback(kRelayChannelDocument, RelayDocCallback);
  thread_ = plat::StartThread([this] { return Worker(); });
  if (!thread_) {
    StopDocumentChannel();
    return 0;
  }
  return 1;
}

// Does nothing without a window, so the destructor may follow an explicit stop. The callbacks are
// detached first, under the lock: once it is released, none is still inside Push and none finds
// this channel, so the events can be closed after the worker has ended.
void DocumentChannel::StopDocumentChannel() {
  if (!window_) return;
  {
    std::lock_guard<std::mutex> lock(ChannelLock());
    if (g_channel == this) {
      BRXServer_SetCallbackFuncDoc(nullptr);
      PLMTRUDProxy_SetCallback(kRelayChannelDocument, nullptr);
      g_channel = nullptr;
    }
  }
  if (thread_) {
    SetEvent(stop_);
    WaitForSingleObject(thread_, INFINITE);  // a pending hand-off fails at once
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  CloseHandle(stop_);
  CloseHandle(packetReady_);
  stop_ = packetReady_ = nullptr;
  DestroyWindow(window_);
  window_ = nullptr;
}

// Both callbacks call this with ChannelLock held. The id must leave room for its terminator: 31
// bytes pass, 32 are dropped. False means the packet was not queued.
bool DocumentChannel::Push(std::string_view senderId, const void* data, int length) {
  if (senderId.size() >= static_cast<std::size_t>(kSenderIdSlotBytes) || length < 0 || length > kDocQueueSlotBytes) {
    WriteLog("Document packet dropped => sender id of %zu bytes, Size : %d", senderId.size(), length);
    return false;
  }
  // A string_view need not end in a zero, while PushWithSender is given a C string, hence the
  // copy.
  const std::string sender(senderId);
  if (!queue_.PushWithSender(sender.c_str(), data, length)) return false;
  SetEvent(packetReady_);
  return true;
}

const char* ReadPushedDocumentBody(const ServerPacket* packet, int size, DocumentRelayBodyView& out) {
  if (!packet || size < kServerPacketHeaderSize) return "shorter than a server packet header";
  int bodyLength = size - kServerPacketHeaderSize;
  // The length claimed in the header can only shorten the body. With 100 bytes received, a claim
  // of 500 still gives 100 and a claim of 40 gives 40.
  if (bodyLength > packet->header.length) bodyLength = packet->header.length;
  if (bodyLength > kServerPacketMaxBody) bodyLength = kServerPacketMaxBody;
  return ReadDocumentRelayBody(packet->body, static_cast<std::size_t>(bodyLength), out);
}

// Returns 0 only when no channel is running; a dropped or ignored packet still counts as taken and
// returns 1.
int DocumentChannel::ServerDocCallback(const ServerPacket* packet, int size) {
  std::lock_guard<std::mutex> lock(ChannelLock());
  if (!g_channel) return 0;
  DocumentRelayBodyView body;
  if (const char* refusal = ReadPushedDocumentBody(packet, size, body)) {
    // A body of another kind is not ours to read: ignored without a word.
    if (body.kind == static_cast<int>(kDocRelayBodyKind))
      WriteLog("Document packet dropped => Command : %d, %s", packet ? packet->header.command : 0, refusal);
    return 1;
  }
  g_channel->Push(body.senderId, body.packet, body.packetSize);
  return 1;
}

int DocumentChannel::RelayDocCallback(const char* senderId, const void* data, int length) {
  std::lock_guard<std::mutex> lock(ChannelLock());
  if (!g_channel) return 0;
  // A null id becomes an empty one, which Push accepts; refusing it is left to
  // CheckDocumentSender.
  const std::string_view sender = senderId ? std::string_view(senderId) : std::string_view();
  g_channel->Push(sender, data, length);
  return 1;
}

DWORD DocumentChannel::Worker() {
  DWORD last = GetTickCount();
  const HANDLE handles[2] = {stop_, packetReady_};
  for (;;) {
    // Unsigned subtraction stays right when the tick count wraps. After 150 ms the wait is 50 ms,
    // so a stream of packets does not push the web tick back by a full period each time.
    const DWORD elapsed = GetTickCount() - last;
    const DWORD wait = elapsed >= kWebTickMs ? 0 : kWebTickMs - elapsed;
    const DWORD result = WaitForMultipleObjects(2, handles, FALSE, wait);
    // When both events are set the lowest index is reported, so a stop wins over waiting packets.
    if (result == WAIT_OBJECT_0) break;
    if (result == WAIT_OBJECT_0 + 1) {
      // Every queued packet, one send each; a send that fails (the window
      // thread is stopping us) ends the round.
      while (queue_.HasPacket() && WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0)
        if (!SendMessage(window_, WM_DOCCHANNEL_PACKET, 0, 0)) break;
    }
    if (GetTickCount() - last >= kWebTickMs) {
      last = GetTickCount();
      // Posted, so the tick does not hold the worker up; packets are sent instead, so that one is
      // finished before the next begins.
      PostMessage(window_, WM_DOCCHANNEL_WEB_TICK, 0, 0);
    }
  }
  ResetEvent(stop_);
  return 1;
}

LRESULT DocumentChannel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that carry addresses come only from this program.
  const bool carriesAddress = message == WM_DOCSHARE_SHOW_PAGE || message == WM_DOCSHARE_WEB_ADDRESS ||
                              message == WM_DOCSHARE_WEB_SCROLL || message == WM_DOCCHANNEL_PACKET;
  if (carriesAddress && plat::GetSendingProcessId() != GetCurrentProcessId()) {
    WriteLog("Document channel message %u refused: not sent by this program", message);
    return 0;
  }
  switch (message) {
    case WM_DOCCHANNEL_PACKET:
      ProcessDocumentPacket();
      // Always 1, whatever the packet's fate: Worker reads 0 as a failed send and ends the round,
      // which would leave the packets behind it waiting.
      return 1;
    case WM_DOCCHANNEL_WEB_TICK:
      if (room_.ConferenceMode() == 102 && WebSyncRuleAllows(room_, JudgedUser::Own(room_)))
        PostMessage(window_, WM_DOCSHARE_WEB_SYNC, 0, 0);
      return 0;
    case WM_DOCSHARE_SHOW_PAGE: {
      const auto* packet = reinterpret_cast<const DocumentPacketView*>(lParam);
      return host_.ShowPageByName(std::string(packet->pageName)) ? 1 : 0;
    }
    case WM_DOCSHARE_WEB_ADDRESS: {
      const std::string* address = reinterpret_cast<const std::string*>(lParam);
      if (address->size() > 2) host_.OpenWebAddress(*address);
      return 1;
    }
    case WM_DOCSHARE_WEB_SCROLL: {
      const auto* point = reinterpret_cast<const DocPoint*>(lParam);
      host_.ScrollWebPage(point->x, point->y);
      return 1;
    }
    case WM_DOCSHARE_WEB_SYNC:
      // The mode is tested again because it may have changed while the posted message was waiting.
      if (room_.ConferenceMode() == 102) host_.SyncWebScroll();
      return 0;
    default:
      (void)wParam;
      return DefWindowProc(window_, message, wParam, lParam);
  }
}

int DocumentChannel::ProcessDocumentPacket() {
  char sender[kDocSenderIdBytes] = {};
  int length = 0;
  // Cleared so that a packet too short to hold a command does not show the previous packet's
  // command below.
  std::memset(packet_.get(), 0, sizeof *packet_);
  if (!queue_.PopWithSender(sender, packet_.get(), &length)) return 0;
  // Read before the packet is checked, for the log lines only; decisions use packet.command, which
  // ReadDocumentPacket fills in.
  const int command = LoadWireValue<std::uint16_t>(reinterpret_cast<const unsigned char*>(packet_.get()) + 128);
  if (room_.DetailedLog())
    WriteLog("Received Document Packet => Sender ID : %s, Command : %d, Size : %d", sender, command, length);
  if (room_.SiteCode() == 114 && !room_.HasPresenterRight(room_.OwnUserId())) return 1;
  DocumentPacketView packet;
  if (const char* refusal = ReadDocumentPacket(packet_.get(), static_cast<std::size_t>(length), packet)) {
    WriteLog("Document packet dropped => Sender ID : %s, Command : %d, %s", sender, command, refusal);
    return 1;
  }
  // Has to stand before the branches below, because the web commands return early and would
  // otherwise go unjudged.
  if (const char* refusal = CheckDocumentSender(room_, packet.command, sender)) {
    WriteLog("Document packet refused => Sender ID : %s, Command : %d, %s", sender, packet.command, refusal);
    return 1;
  }
  if (packet.command == kDocWebAddress) return ApplyWebAddress(packet);
  if (packet.command == kDocWebScroll) return ApplyWebScroll(packet);
  // The page comes first, since zoom, scroll and drawing act on the page shown. A zoom that is
  // neither fit nor 1 to 300 is skipped, and the rest of the packet still applies.
  if (!ShowNamedPage(packet)) return 0;
  if (IsValidZoom(packet.zoom)) host_.ApplyReceivedZoom(packet.zoom);
  int x = 0, y = 0;
  if (host_.GetViewScroll(x, y) && (x != packet.scrollX || y != packet.scrollY))
    host_.ScrollView(packet.scrollX, packet.scrollY);
  switch (packet.command) {
    // Their whole effect is in the header values applied above, so nothing is left to do.
    case kDocZoom:
    case kDocScroll:
      break;
    case kDocContentRemoved:
      // The payload is a 32-bit number followed by the name, the layout SendDocumentNamedValue
      // writes.
      host_.RemoveContent(reinterpret_cast<const char*>(packet.payload + 4), LoadWireValue<std::int32_t>(packet.payload));
      break;
    default:
      host_.ApplyDocumentPacket(packet);
  }
  return 1;
}

int DocumentChannel::ApplyWebAddress(const DocumentPacketView& packet) {
  if (room_.ConferenceMode() != 102) host_.ChangeConferenceMode(102);
  // Built from the length, because the sender adds no terminating zero to the address.
  const std::string address(reinterpret_cast<const char*>(packet.payload), static_cast<std::size_t>(packet.length));
  // SendMessage returns only after the window procedure has run, so the address of a local stays
  // good for the whole call. A posted message would outlive it.
  return static_cast<int>(SendMessage(window_, WM_DOCSHARE_WEB_ADDRESS, 0, reinterpret_cast<LPARAM>(&address)));
}

// Unlike ApplyWebAddress, this leaves the conference mode as it is.
int DocumentChannel::ApplyWebScroll(const DocumentPacketView& packet) {
  const DocPoint point{LoadWireValue<std::int32_t>(packet.payload), LoadWireValue<std::int32_t>(packet.payload + 4)};
  return static_cast<int>(SendMessage(window_, WM_DOCSHARE_WEB_SCROLL, 0, reinterpret_cast<LPARAM>(&point)));
}

int DocumentChannel::ShowNamedPage(const DocumentPacketView& packet) {
  const std::string name(packet.pageName);
  // Both roads run here on the window thread; a page that is not local may
  // first be fetched by the window (through the show-page message).
  if (IsPageLocal(name) || room_.PagesOnWorker()) return host_.ShowPageByName(name);
  return static_cast<int>(SendMessage(window_, WM_DOCSHARE_SHOW_PAGE, 0, reinterpret_cast<LPARAM>(&packet)));
}

bool DocumentChannel::IsPageLocal(const std::string& pageName) const {
  if (pageName == "Whiteboard") return true;
  // The page must be in the list and its file on disk; an entry whose file has gone counts as not
  // local, so ShowNamedPage may take the road that can fetch it.
  const std::string path = GetDocTempFolder(1, room_.RoomKey()) + "\\" + pageName;
  return pages_.HasImagePath(path) && GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
