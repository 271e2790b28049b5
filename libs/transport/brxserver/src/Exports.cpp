// The exported functions of the conference-server link.
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ServerConnection.h"
#include "plat/files.h"

namespace {

// The address of the host's own name, as dotted text; empty when unknown.
std::string BuildLocalhostAddress() {
  // One byte is held back from gethostname, so a cut-off name still ends in zero.
  char name[128] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* list = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &list) != 0 || !list) return {};
  // s_addr is in network byte order, so its bytes in memory are already the dotted parts from left
  // to right: 127, 0, 0, 1 for loopback.
  const auto* bytes = reinterpret_cast<const unsigned char*>(
      &reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr);
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  freeaddrinfo(list);
  return text;
}

const std::string& LocalhostAddress() {
  static const std::string address = BuildLocalhostAddress();
  return address;
}

// Built when the library is loaded, like the link object itself.
[[maybe_unused]] const bool g_loaded = (LocalhostAddress(), brx::Connection(), true);

}  // namespace

extern "C" {

void BRXServer_Init(HWND owner, const char* logFolder) {
  std::lock_guard<std::mutex> lock(brx::Settings().mutex);
  brx::Settings().owner = owner;
  brx::Settings().logFolder = logFolder ? logFolder : "";
}

void BRXServer_SetInfo(const char* info) {
  std::lock_guard<std::mutex> lock(brx::Settings().mutex);
  brx::Settings().info = plat::PlainFileName(info ? info : "");  // it names the log file
}

// Outside 3 to 30 the stored value becomes 10, so 2 and 31 both store 10. The return value is the
// argument as given, not the stored one.
int BRXServer_SetConnectWaitTime(int seconds) {
  std::lock_guard<std::mutex> lock(brx::Settings().mutex);
  brx::Settings().connectWaitSeconds = (seconds < 3 || seconds > 30) ? 10 : seconds;
  return seconds;
}

int BRXServer_ConnectToServer(const char* host, int port) {
  brx::CServerConnection& link = brx::Connection();
  if (!link.Connect(host, port)) return 0;
  return link.StartReader() ? 1 : 0;
}

// Stop comes before Close so that the reader is told to end while its descriptor is still open.
// The result is that of close, or 0 when no socket was open.
int BRXServer_DisconnectFromServer() {
  brx::Connection().Stop();
  return brx::Connection().Close();
}

ServerPushCallback BRXServer_SetCallbackFunc(ServerPushCallback callback) {
  return brx::Connection().SetPushCallback(callback);
}

ServerDocCallback BRXServer_SetCallbackFuncDoc(ServerDocCallback callback) {
  return brx::Connection().SetDocCallback(callback);
}

void BRXServer_StartAliveCheck() { brx::Connection().StartAliveCheck(); }

int BRXServer_SendPacket(const ServerPacket* request, ServerPacket* reply, int wait, int timeoutMs) {
  return brx::Connection().SendPacket(request, reply, wait, timeoutMs);
}

// Copies the address without a terminating zero, at most 15 bytes, and returns its length; a null
// buffer asks for the length alone.
int BRXServer_GetLocalhostIP(char* buffer) {
  const std::string& address = LocalhostAddress();
  if (buffer) std::memcpy(buffer, address.data(), address.size());
  return static_cast<int>(address.size());
}

}  // extern "C"
