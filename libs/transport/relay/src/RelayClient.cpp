/*
 * Exchanges packets with a relay server over a UDT stream on behalf of several threads. Login,
 * Join and Exit send a request and block on an event that the receive thread sets when the
 * matching reply arrives, so they cannot succeed when called on that thread. Outgoing data gets a
 * prefix where its route needs one, then a header in SendPacket, and enters the stream under the
 * send lock. Incoming bytes run from ReceiveThread through the stream buffer to HandlePacket,
 * which consumes those replies and hands notices and channel data to DispatchReceived. Login has
 * to come first, because it opens the link.
 */
#include "RelayClient.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>

#include <chrono>
#include <cstring>

#include "FieldList.h"
#include "RelayStatusWindow.h"
#include "plat/clock.h"
#include "plat/kernel.h"
#include "plat/win.h"

namespace relay {
namespace {

// Set as UDT_MSS before the connect, because UDT does not accept this option on a connected
// socket.
constexpr int kMss = 1472;
// Login copies the stored address plus its terminator to the caller, so this limit means the
// caller's buffer needs at most 24 bytes.
constexpr std::size_t kPublicAddressMax = 23;
// How long a close waits for the server to take what was sent before it.
constexpr std::uint64_t kCloseDrainMs = 1000;

// The dotted address of `server`: itself when dotted, else its first IPv4 address.
bool ResolveDotted(const char* server, std::string* dotted) {
  in_addr address{};
  if (inet_pton(AF_INET, server, &address) != 1) {
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast of the first result to sockaddr_in
    // valid.
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (getaddrinfo(server, nullptr, &hints, &list) != 0 || !list) return false;
    address = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr;
    freeaddrinfo(list);
  }
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &address, text, sizeof text);
  *dotted = text;
  return true;
}

// Whether `length` bytes of `data` fit one packet behind a `Prefix`.
template <class Prefix>
bool IsPayloadFor(const void* data, int length) {
  // The prefix and the data share one payload, so the prefix size is taken off the limit. Null
  // data is accepted only with length 0.
  return length >= 0 && length <= kRelayMaxPayload - static_cast<int>(sizeof(Prefix)) && (length == 0 || data);
}

// Copies at most 23 bytes of `text` into a zero-padded 24-byte id field.
void PutId(char (&field)[kRelayIdSize], const char* text) {
  // Clearing the whole field first matters because ids go out as complete fixed-size fields: no
  // old bytes may remain behind a shorter id. A null text leaves an empty id.
  std::memset(field, 0, sizeof field);
  if (text) std::strncpy(field, text, kRelayIdSize - 1);
}

// A send refused before anything was built: reported with no payload, result 0.
int RefuseSend(std::uint8_t type) {
  ReportTraffic(0, type, 0);
  return 0;
}

// Waits until the server has acknowledged every byte sent on `socket`, for at
// most kCloseDrainMs of clock time. A broken link has nothing left to deliver.
void WaitUntilDelivered(UDTSOCKET socket) {
  const std::uint64_t deadline = plat::GetClock().NowMs() + kCloseDrainMs;
  for (;;) {
    // The state is checked on each pass, so a link that breaks during the wait ends it at once
    // instead of using up the whole time.
    if (UDT::getsockstate(socket) != CONNECTED) return;
    int unacknowledged = 0;
    int size = sizeof unacknowledged;
    if (UDT::getsockopt(socket, 0, UDT_SNDDATA, &unacknowledged, &size) == UDT::ERROR || unacknowledged == 0) return;
    if (plat::GetClock().NowMs() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

std::string RelayGlobals::OwnId() {
  std::lock_guard<std::mutex> lock(mutex);
  // The length is bounded by the field, so the read stays inside it whatever it holds.
  return std::string(ownId, strnlen(ownId, sizeof ownId));
}

void RelayGlobals::SetOwnId(const char* id) {
  std::lock_guard<std::mutex> lock(mutex);
  PutId(ownId, id);
}

RelayGlobals& Globals() {
  // Built on first use, and C++ makes that construction thread-safe, so it does not depend on the
  // order in which other statics are set up.
  static RelayGlobals globals;
  return globals;
}

std::string ChooseLocalAddress(const std::vector<std::string>& addresses) {
  for (std::size_t i = 0; i < addresses.size() && i < 10; ++i)
    if (addresses[i].size() > 7) return addresses[i];
  return {};
}

// Direction is 0 for sent and 1 for received packets. The callback runs on the thread that sent or
// received, and its pointer is loaded once so that the null check and the call see the same value.
void ReportTraffic(int direction, int type, int payloadBytes) {
  RelayTrafficCallback callback = Globals().traffic.load();
  if (!callback) return;
  const int channel = TrafficChannelOfType(type);
  if (channel >= 0) callback(direction, channel, payloadBytes);
}

// ---------------------------------------------------------------------------
// CRelayLink

CRelayLink::CRelayLink(CRelayClient& client) : client_(client) {
  // All three are manual-reset events that start unsignalled. A reply that arrives before the wait
  // begins therefore stays visible, and each request has to reset its event itself.
  loginEvent_ = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  joinEvent_ = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  exitEvent_ = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

CRelayLink::~CRelayLink() {
  // Closing comes first because the receive thread signals these events; their handles must
  // outlive it.
  Close();
  CloseHandle(loginEvent_);
  CloseHandle(joinEvent_);
  CloseHandle(exitEvent_);
}

// Expects a closed link: assigning to receiver_ while it still holds a joinable thread would
// terminate the program. Login therefore closes a dead link before it connects again. The address
// must already be dotted, as no name lookup happens here.
bool CRelayLink::Connect(const std::string& address, int port) {
  const UDTSOCKET socket = UDT::socket(AF_INET, SOCK_STREAM, 0);
  if (socket == UDT::INVALID_SOCK) return false;
  // UDT's own close does not wait: Close waits for delivery itself, on the
  // platform clock and within its bound.
  const linger noLinger{0, 0};
  UDT::setsockopt(socket, 0, UDT_MSS, &kMss, sizeof kMss);
  UDT::setsockopt(socket, 0, UDT_LINGER, &noLinger, sizeof noLinger);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &server.sin_addr);
  if (UDT::connect(socket, reinterpret_cast<sockaddr*>(&server), sizeof server) == UDT::ERROR) {
    UDT::close(socket);
    return false;
  }
  stop_ = false;
  closing_ = false;
  // Drops a partial packet left from an earlier connection, which would otherwise be joined to the
  // first bytes of this one.
  stream_.Clear();
  socket_ = socket;
  // Set before the thread starts rather than inside it, so that IsAlive cannot answer false for a
  // link that has just been opened.
  receiving_ = true;
  receiver_ = std::thread([this, socket] { ReceiveThread(socket); });
  return true;
}

void CRelayLink::Close() {
  // Set before the socket is closed, so the receive error caused by that close is not reported to
  // the owner as a lost connection.
  closing_ = true;
  stop_ = true;
  // What was sent before the close (a logout above all) reaches the server first.
  const UDTSOCKET open = socket_.load();
  if (open != UDT::INVALID_SOCK && IsAlive()) WaitUntilDelivered(open);
  UDTSOCKET socket;
  {
    // Taking the send lock lets a packet in progress finish before the socket is withdrawn. Later
    // senders find INVALID_SOCK and return 0, and the exchange makes sure that only one caller
    // closes the socket.
    std::lock_guard<std::mutex> lock(sendLock_);
    socket = socket_.exchange(UDT::INVALID_SOCK);
  }
  if (socket != UDT::INVALID_SOCK) UDT::close(socket);  // ends a receive in progress
  if (receiver_.joinable()) {
    // A thread cannot join itself. When Close is called on the receive thread, for instance from a
    // channel callback, the thread is let go and ends by itself because stop_ is already set.
    if (receiver_.get_id() == std::this_thread::get_id())
      receiver_.detach();
    else
      receiver_.join();
  }
  closing_ = false;
}

int CRelayLink::SendPacket(std::uint8_t type, const void* payload, int length) {
  if (length < 0 || length > kRelayMaxPayload || (length > 0 && !payload)) return RefuseSend(type);
  char packet[kRelayMaxPacket];
  RelayPacketHeader header{};
  header.type = type;
  header.flag = kRelayFlagClient;
  // The conference id travels in every header, which is why a join request needs no payload.
  header.conferenceId = Globals().conferenceId.load();
  {
    std::lock_guard<std::mutex> lock(Globals().mutex);
    // Copies the full field with its zero padding, under the lock that SetOwnId also takes, so a
    // half-changed id is never sent.
    std::memcpy(header.senderId, Globals().ownId, sizeof header.senderId);
  }
  header.length = static_cast<std::uint16_t>(length);
  std::memcpy(packet, &header, sizeof header);
  if (length > 0) std::memcpy(packet + kRelayHeaderSize, payload, static_cast<size_t>(length));
  const int size = kRelayHeaderSize + length;
  int result = 0;
  {
    std::lock_guard<std::mutex> lock(sendLock_);
    const UDTSOCKET socket = socket_.load();
    if (socket != UDT::INVALID_SOCK) {
      int sent = 0;
      // In stream mode UDT may accept only part of the bytes, so the rest is offered again until
      // all are taken. With a size of 1000 and a first send of 600, the next call passes the
      // remaining 400. The result is 1 only when the sum reaches the full size.
      while (sent < size) {
        const int n = UDT::send(socket, packet + sent, size - sent, 0);
        if (n == UDT::ERROR || n <= 0) break;
        sent += n;
      }
      result = sent == size ? 1 : 0;
    }
  }
  // Reported after the send lock is released, so the traffic callback may itself send. The report
  // is made whether or not the send succeeded.
  ReportTraffic(0, type, length);
  return result;
}

// Works on its own copy of the socket handle, since Close replaces socket_ while a receive may
// still be waiting.
void CRelayLink::ReceiveThread(UDTSOCKET socket) {
  std::unique_ptr<char[]> buffer(new char[kRelayMaxPayload]);
  while (!stop_) {
    const int n = UDT::recv(socket, buffer.get(), kRelayMaxPayload, 0);
    if (n == UDT::ERROR) {
      if (!closing_) {
        HWND owner;
        {
          std::lock_guard<std::mutex> lock(Globals().mutex);
          owner = Globals().owner;
        }
        // Posted rather than called, so the owner handles the loss on its own window thread, and
        // outside the lock on the globals.
        if (owner) PostMessage(owner, WM_RELAY_DISCONNECTED, 0, 0);
      }
      break;
    }
    if (n > 0) OnStreamData(buffer.get(), n);
  }
  // The socket stays set here, so a lost link reads as open but not alive. Login uses exactly that
  // pair to decide on a new connection.
  receiving_ = false;
}

void CRelayLink::OnStreamData(const char* data, int size) {
  // A received block can end in the middle of a packet or hold several, so HandlePacket may run
  // zero, one or many times for one call, each time on the calling thread.
  stream_.Feed(data, size, [this](const char* packet, int packetSize) { HandlePacket(packet, packetSize); });
}

std::string CRelayLink::PublicAddress() {
  std::lock_guard<std::mutex> lock(publicMutex_);
  return publicAddress_;
}

void CRelayLink::HandlePacket(const char* packet, int size) {
  RelayPacketHeader header;
  // Copied instead of cast, because a packet inside the byte stream need not be aligned for the
  // header type.
  std::memcpy(&header, packet, sizeof header);
  ReportTraffic(1, header.type, size - kRelayHeaderSize);
  if (header.flag == kRelayFlagServerReply) {
    switch (header.type) {
      case kRelayLogin: {
        const std::vector<std::string> fields =
            SplitFieldList(std::string_view(packet + kRelayHeaderSize, header.length));
        // A login reply without both address and port sets no event, so the waiting Login runs
        // into its timeout and returns 0.
        if (fields.size() < 2) return;
        {
          std::lock_guard<std::mutex> lock(publicMutex_);
          publicAddress_ = fields[0].substr(0, kPublicAddressMax);
        }
        publicPort_ = std::atoi(fields[1].c_str());
        // Signalled last: Login reads the address and port as soon as it wakes, so both must be
        // stored by then.
        SetEvent(loginEvent_);
        return;
      }
      case kRelayJoin:
        SetEvent(joinEvent_);
        return;
      case kRelayExit:
        SetEvent(exitEvent_);
        return;
      default:
        break;
    }
  }
  const bool notice = header.type >= kRelayMemberNoticeFirst && header.type <= kRelayMemberNoticeLast;
  if (notice || RelayRouteOfType(header.type) != RelayRoute::kNone) client_.DispatchReceived(packet, size);
}

// ---------------------------------------------------------------------------
// CRelayClient

namespace {

// The window procedure gets no object pointer, so the client is found here. Only one client at a
// time can receive the timer.
CRelayClient* g_windowClient = nullptr;

LRESULT CALLBACK RelayWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Timer 0 is the one Login starts on this window.
  if (message == WM_TIMER && wParam == 0 && g_windowClient) {
    g_windowClient->OnKeepAliveTimer();
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

const char* RelayWindowClass() {
  // The static initializer registers the class once, however many windows are created.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RelayWindowProc;
    wc.lpszClassName = "PLMTRelayClient";
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  return "PLMTRelayClient";
}

}  // namespace

CRelayClient::CRelayClient(int relayPort) : relayPort_(relayPort), link_(*this) {}

CRelayClient::~CRelayClient() {
  // Must come first: the receive thread uses the member table and the globals through
  // DispatchReceived, and has to be finished before anything is torn down.
  link_.Close();
  if (statusWindow_) DestroyWindow(statusWindow_);
  if (hwnd_) {
    KillTimer(hwnd_, 0);
    DestroyWindow(hwnd_);
  }
  if (g_windowClient == this) g_windowClient = nullptr;
  members_.ClearAll();
}

bool CRelayClient::CreateWindowFor(HWND owner) {
  // The window has no size and no visible style; it exists to receive timer messages.
  hwnd_ = CreateWindowExA(0, RelayWindowClass(), "", owner ? WS_CHILD : WS_POPUP, 0, 0, 0, 0, owner,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kWindowId)), nullptr, nullptr);
  if (!hwnd_) return false;
  g_windowClient = this;
  statusWindow_ = CreateStatusWindow(owner);
  return true;
}

void CRelayClient::RefreshStatus() {
  std::array<std::uint32_t, kRelayChannelCount> sent{};
  for (int channel = 0; channel < kRelayChannelCount; ++channel) sent[channel] = Globals().sendCounters[channel];
  {
    std::lock_guard<std::mutex> lock(statusMutex_);
    status_.Refresh(sent, members_);
  }
  ShowStatusRows();
}

// Takes statusMutex_ itself, so callers must have released it. The free function of the same name
// needs its relay:: qualifier, because this member would otherwise hide it.
void CRelayClient::ShowStatusRows() {
  if (DeferStatusRows(statusWindow_)) return;
  std::vector<std::vector<std::string>> sendRows;
  std::vector<std::vector<std::string>> receiveRows;
  {
    std::lock_guard<std::mutex> lock(statusMutex_);
    sendRows = status_.sendRows;
    receiveRows = status_.receiveRows;
  }
  // The lists are filled outside the lock: the window's own messages take it too.
  relay::ShowStatusRows(statusWindow_, sendRows, receiveRows);
}

void CRelayClient::ShowStatus() {
  {
    std::lock_guard<std::mutex> lock(statusMutex_);
    status_.visible = true;
  }
  ShowStatusWindow(statusWindow_);
}

// Blocks for up to five seconds for the reply. Returns 1 on success and 0 on failure; both output
// pointers may be null. After a timeout the link stays open, and the next call reuses it if it is
// still alive.
int CRelayClient::Login(const char* server, char* publicAddress, int* publicPort) {
  std::string dotted;
  if (!server || !ResolveDotted(server, &dotted)) {
    WriteRelayLog("hostbyname failed : %s", server ? server : "");
    return 0;
  }
  WriteRelayLog("[Server IP : %s]", dotted.c_str());
  WriteRelayLog("[Server Port : %d]", relayPort_);
  // A link whose receive thread has died cannot log in: open a new one.
  if (link_.IsOpen() && !link_.IsAlive()) link_.Close();
  if (!link_.IsOpen() && !link_.Connect(dotted, relayPort_)) return 0;
  // Clears the signal of an earlier login. The reset has to precede the send, or it could wipe out
  // a fast reply.
  ResetEvent(link_.loginEvent());
  link_.SendPacket(kRelayLogin, nullptr, 0);
  if (WaitForSingleObject(link_.loginEvent(), kReplyWaitMs) != WAIT_OBJECT_0) {
    WriteRelayLog("[Failed to login to server]");
    return 0;
  }
  const std::string address = link_.PublicAddress();
  if (publicAddress) std::memcpy(publicAddress, address.c_str(), address.size() + 1);
  if (publicPort) *publicPort = link_.PublicPort();
  // Starting the same timer id again replaces the running timer, so repeated logins do not add up.
  // The timer runs on after Logout, when SendPacket finds no socket and returns 0.
  if (hwnd_) SetTimer(hwnd_, 0, kKeepAliveMs, nullptr);
  std::lock_guard<std::mutex> lock(Globals().mutex);
  Globals().serverAddress = dotted;
  return 1;
}

int CRelayClient::Join(int conferenceId) {
  for (auto& counter : Globals().sendCounters) counter = 0;
  {
    // OwnId takes the globals' mutex while statusMutex_ is held, so code holding the globals'
    // mutex must not go on to lock statusMutex_.
    std::lock_guard<std::mutex> lock(statusMutex_);
    status_.OnJoin(Globals().OwnId());
  }
  ShowStatusRows();
  StartStatusRefresh(statusWindow_);
  // Has to be stored before the send, because SendPacket reads it into the header that tells the
  // server which conference is meant.
  Globals().conferenceId = static_cast<std::uint32_t>(conferenceId);
  ResetEvent(link_.joinEvent());
  link_.SendPacket(kRelayJoin, nullptr, 0);
  return WaitForSingleObject(link_.joinEvent(), kReplyWaitMs) == WAIT_OBJECT_0 ? 1 : 0;
}

// The status rows and counters are cleared whatever the server answers, but the member table only
// after a confirmed exit; on a timeout it keeps its members.
int CRelayClient::Exit() {
  for (auto& counter : Globals().sendCounters) counter = 0;
  {
    std::lock_guard<std::mutex> lock(statusMutex_);
    status_.OnExit();
  }
  ShowStatusRows();
  StopStatusRefresh(statusWindow_);
  ResetEvent(link_.exitEvent());
  link_.SendPacket(kRelayExit, nullptr, 0);
  if (WaitForSingleObject(link_.exitEvent(), kReplyWaitMs) != WAIT_OBJECT_0) return 0;
  members_.ClearAll();
  return 1;
}

// Waits for no reply. Close gives the packet a bounded time to be delivered before it ends the
// link.
void CRelayClient::Logout() {
  // The server may drop the link as soon as it reads the logout.
  link_.MarkClosing();
  link_.SendPacket(kRelayLogout, nullptr, 0);
  link_.Close();
}

void CRelayClient::OnKeepAliveTimer() { link_.SendPacket(kRelayKeepAlive, nullptr, 0); }

int CRelayClient::SendToConference(int channel, const void* data, int length) {
  if (!IsRelayChannel(channel)) return 0;
  // Counts attempts, including those SendPacket refuses. The sends to an address or a user leave
  // this counter alone.
  ++Globals().sendCounters[channel];
  return link_.SendPacket(kRelayChannelTypes[channel].toConference, data, length);
}

int CRelayClient::SendToAddress(int channel, const char* address, int port, const void* data, int length) {
  if (!IsRelayChannel(channel)) return 0;
  const std::uint8_t type = kRelayChannelTypes[channel].toAddress;
  // This check also guarantees that prefix plus data fit the payload buffer below.
  if (!address || !IsPayloadFor<RelayAddressPrefix>(data, length)) return RefuseSend(type);
  char payload[kRelayMaxPayload];
  RelayAddressPrefix prefix{};
  prefix.one = 1;
  // Port and address are both stored in network byte order: port 5000, hexadecimal 1388, becomes
  // the bytes 13 88.
  prefix.port = htons(static_cast<std::uint16_t>(port));
  in_addr parsed{};
  inet_pton(AF_INET, address, &parsed);
  prefix.address = parsed.s_addr;
  std::memcpy(payload, &prefix, sizeof prefix);
  if (length > 0) std::memcpy(payload + sizeof prefix, data, static_cast<size_t>(length));
  return link_.SendPacket(type, payload, length + static_cast<int>(sizeof prefix));
}

int CRelayClient::SendToUser(int channel, const char* userId, const void* data, int length) {
  if (!IsRelayChannel(channel)) return 0;
  const std::uint8_t type = kRelayChannelTypes[channel].toMember;
  if (!userId || !IsPayloadFor<RelayTargetPrefix>(data, length)) return RefuseSend(type);
  char payload[kRelayMaxPayload];
  RelayTargetPrefix prefix{};
  PutId(prefix.targetId, userId);
  // Counts the data alone, while the header's length also includes the prefix. DispatchReceived
  // compares the two on arrival.
  prefix.length = static_cast<std::uint16_t>(length);
  std::memcpy(payload, &prefix, sizeof prefix);
  if (length > 0) std::memcpy(payload + sizeof prefix, data, static_cast<size_t>(length));
  return link_.SendPacket(type, payload, length + static_cast<int>(sizeof prefix));
}

void CRelayClient::DispatchReceived(const char* packet, int size) {
  RelayPacketHeader header;
  std::memcpy(&header, packet, sizeof header);
  // One byte longer than the id field, so that an id filling all 24 bytes still ends in a zero.
  char sender[kRelayIdSize + 1] = {};
  std::memcpy(sender, header.senderId, kRelayIdSize);
  {
    std::lock_guard<std::mutex> lock(Globals().mutex);
    char own[kRelayIdSize + 1] = {};
    std::memcpy(own, Globals().ownId, kRelayIdSize);
    if (strcasecmp(sender, own) == 0) return;  // my own packet coming back
  }
  if (header.type >= kRelayMemberNoticeFirst && header.type <= kRelayMemberNoticeLast) return;
  const int channel = RelayChannelOfType(header.type);
  if (channel < 0) return;
  const char* data = packet + kRelayHeaderSize;
  int length = header.length;
  if (RelayRouteOfType(header.type) == RelayRoute::kMember) {
    // The data length at offset 58 must fit in what arrived.
    if (length < static_cast<int>(sizeof(RelayTargetPrefix))) return;
    RelayTargetPrefix prefix;
    std::memcpy(&prefix, data, sizeof prefix);
    // Data shorter than the space behind the prefix is accepted, and the surplus is not delivered.
    // With 100 bytes behind the prefix, a stated length of 80 delivers 80, while 101 drops the
    // packet.
    if (prefix.length > length - static_cast<int>(sizeof prefix)) return;
    data = packet + kRelayMemberDataOffset;
    length = prefix.length;
  }
  (void)size;
  // A sender missing from the table is not counted, but its data still reaches the callback. The
  // callback runs on the receive thread and must copy what it keeps, since the sender text lives
  // only for this call.
  members_.CountReceived(sender, channel);
  if (RelayReceiveCallback callback = Globals().callbacks[channel].load()) callback(sender, data, length);
}

}  // namespace relay
