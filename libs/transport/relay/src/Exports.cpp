// The exported functions of the relay client.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "RelayClient.h"

namespace relay {
namespace {
// Sole owner of the client. Client() lends a plain pointer that is null before PLMTRUDProxy_Init
// succeeds and after PLMTRUDProxy_Release, and that must not be kept past the latter.
std::unique_ptr<CRelayClient> g_client;
}  // namespace

CRelayClient* Client() { return g_client.get(); }

}  // namespace relay

using relay::Client;
using relay::Globals;

extern "C" {

// Returns 0 and leaves the running client alone when one exists. The UDT library is started before
// the client is built, and g_client is set last, so the other exports find no client until its
// window and the shared settings are in place.
int PLMTRUDProxy_Init(HWND owner, const char* logFolder, int relayPort) {
  if (relay::g_client) return 0;
  UDT::startup();
  auto client = std::make_unique<relay::CRelayClient>(relayPort);
  if (!client->CreateWindowFor(owner)) {
    // Destroyed by hand because the local pointer would otherwise free the client on return, after
    // UDT::cleanup had run.
    client.reset();
    UDT::cleanup();
    return 0;
  }
  client->members().ClearAll();
  {
    std::lock_guard<std::mutex> lock(Globals().mutex);
    Globals().owner = owner;
    Globals().logFolder = logFolder ? logFolder : "";
  }
  relay::g_client = std::move(client);
  return 1;
}

// The client goes first and the UDT library after it, the reverse of PLMTRUDProxy_Init. The early
// return keeps one cleanup for one startup when it is called twice.
void PLMTRUDProxy_Release() {
  if (!relay::g_client) return;
  relay::g_client.reset();
  UDT::cleanup();
}

void PLMTRUDProxy_UseRTPHeader(int flag) { Globals().useRtpHeader = flag; }

// An invalid channel stores nothing, yet the number comes back in both cases, so the result does
// not tell whether the callback was taken.
int PLMTRUDProxy_SetCallback(int channel, RelayReceiveCallback callback) {
  if (IsRelayChannel(channel)) Globals().callbacks[channel] = callback;
  return channel;
}

void PLMTRUDProxy_SetSelfInfo(const char* userId, int exchangeType) {
  Globals().SetOwnId(userId);
  Globals().exchangeType = exchangeType;
}

// The argument is ignored and the type becomes 1; PLMTRUDProxy_SetSelfInfo is the call that stores
// a type chosen by the caller.
void PLMTRUDProxy_SetExchangeType(int) { Globals().exchangeType = 1; }
int PLMTRUDProxy_GetExchangeType() { return Globals().exchangeType; }
void PLMTRUDProxy_SetEXSWExUser(const char*) {}
void PLMTRUDProxy_RemoveRmtFromConfAudio(const char*) {}

// Without a client the answer is 0 and neither output is written.
int PLMTRUDProxy_GetNATInfo(const char* server, char* publicAddress, int* publicPort) {
  return Client() ? Client()->Login(server, publicAddress, publicPort) : 0;
}
int PLMTRUDProxy_GetNATInfoAudio(const char*, char*, int*) { return 0; }

int PLMTRUDProxy_ConfJoin(int conferenceId) { return Client() ? Client()->Join(conferenceId) : 0; }
int PLMTRUDProxy_ConfJoinAudio(int) { return 0; }
int PLMTRUDProxy_ConfExit() { return Client() ? Client()->Exit() : 0; }
int PLMTRUDProxy_ConfExitAudio() { return 0; }

// The three send calls differ in how the target is named: the joined conference, an address with
// port, or a user ID. Without a client they return 0.
int PLMTRUDProxy_SendUDPPacket(int channel, const void* data, int length) {
  return Client() ? Client()->SendToConference(channel, data, length) : 0;
}

int PLMTRUDProxy_SendUDPPacketDx(int channel, const char* address, int port, const void* data, int length) {
  return Client() ? Client()->SendToAddress(channel, address, port, data, length) : 0;
}

int PLMTRUDProxy_SendUDPPacketByID(int channel, const char* userId, const void* data, int length) {
  return Client() ? Client()->SendToUser(channel, userId, data, length) : 0;
}

// Works without PLMTRUDProxy_Init, since it asks the system's resolver for the host's own name and
// leaves the pick to ChooseLocalAddress.
int PLMTRUDProxy_GetLocalIP(char* address) {
  char name[256] = {};
  // One byte less than the zeroed buffer is offered, so the name stays terminated even if it is
  // cut.
  if (gethostname(name, sizeof name - 1) != 0) return 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &list) != 0) return 0;
  std::vector<std::string> addresses;
  for (addrinfo* a = list; a; a = a->ai_next) {
    char text[INET_ADDRSTRLEN];
    // The cast relies on the AF_INET hint, which limits the list to IPv4 entries.
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text);
    addresses.emplace_back(text);
  }
  freeaddrinfo(list);
  const std::string chosen = relay::ChooseLocalAddress(addresses);
  if (chosen.empty()) return 0;
  if (address) std::memcpy(address, chosen.c_str(), chosen.size() + 1);
  return 1;
}

void PLMTRUDProxy_UseSendQueue(int flag) {
  Globals().useSendQueue = flag;
  relay::WriteRelayLog("[SendQueue : %d]", flag);
}

void PLMTRUDProxy_Logout() {
  if (Client()) Client()->Logout();
}

// `userId` is required, while null addresses become empty text. The unnamed port is ignored and
// `serverRelay` is only logged; PLMTRUDProxy_SetUseExchangeServer is the call that marks a member
// for it. When Add refuses, 0 is returned before the log or the status changes.
int PLMTRUDProxy_AddRmtInConf(const char* userId, const char* localAddress, int, const char* natAddress,
                              int natPort, int sameNat, int serverRelay) {
  relay::CRelayClient* client = Client();
  if (!client || !userId) return 0;
  const std::string id = userId;
  const std::string local = localAddress ? localAddress : "";
  const std::string nat = natAddress ? natAddress : "";
  if (!client->members().Add(id, local, nat, static_cast<std::uint32_t>(natPort),
                             static_cast<std::uint32_t>(sameNat)))
    return 0;
  relay::WriteRelayLog("[Connect User Info]======================================================");
  relay::WriteRelayLog("[User ID : %s]", id.c_str());
  relay::WriteRelayLog("[Local IP : %s]", local.c_str());
  relay::WriteRelayLog("[NAT IP : %s]", nat.c_str());
  relay::WriteRelayLog("[NAT Port : %d]", natPort);
  relay::WriteRelayLog("[Same NAT : %d]", sameNat);
  relay::WriteRelayLog("[Server Relay : %d]", serverRelay);
  relay::WriteRelayLog("[Type : %d]", Globals().exchangeType.load());
  {
    // The lock covers the status change alone and is released before ShowStatusRows runs.
    std::lock_guard<std::mutex> lock(client->statusMutex());
    client->status().AddMember(id);
  }
  client->ShowStatusRows();
  return 1;
}

int PLMTRUDProxy_AddRmtInConfAudio(const char*, const char*, int, const char*, int, int, int) { return 0; }

// Undoes PLMTRUDProxy_AddRmtInConf in the same order, members first and then status. The status
// row is removed without asking whether the member list knew the user.
void PLMTRUDProxy_RemoveRmtFromConf(const char* userId) {
  relay::CRelayClient* client = Client();
  if (!client || !userId) return;
  client->members().Remove(userId);
  {
    std::lock_guard<std::mutex> lock(client->statusMutex());
    client->status().RemoveMember(userId);
  }
  client->ShowStatusRows();
}

void PLMTRUDProxy_SetUseExchangeServer(const char* userId) {
  if (Client() && userId) Client()->members().SetServerRelay(userId);
}

// No client, a null ID and a user without received packets all give 0, so the answer does not tell
// them apart.
int PLMTRUDProxy_IsReceivedPacket(const char* userId) {
  return Client() && userId && Client()->members().IsReceived(userId) ? 1 : 0;
}

// Hands back the callback just stored, not the one it replaced, so a caller who wants to restore
// the old one must remember it.
RelayTrafficCallback PLMTRUDProxy_SCBNetworkStatus(RelayTrafficCallback callback) {
  Globals().traffic = callback;
  return callback;
}

void PLMTRUDProxy_ShowDebug() {
  if (relay::CRelayClient* client = Client()) client->ShowStatus();
}

}  // extern "C"
