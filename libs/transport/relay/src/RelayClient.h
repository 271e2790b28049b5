// The relay client: one UDT link to the relay server, its receive thread and
// reassembly, the hidden window whose timer keeps the link alive, and the
// dispatch of received packets to the channel callbacks.
#pragma once

#include <udt/udt.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PLMTRUDPorxy.h"
#include "RelayMembers.h"
#include "RelayStream.h"

namespace relay {

// Library-wide values that exist before and beside the client object.
struct RelayGlobals {
  std::mutex mutex;  // guards the texts below
  HWND owner = nullptr;
  std::string logFolder;
  char ownId[kRelayIdSize] = {};  // zero padded, at most 23 bytes of text
  std::string serverAddress;
  std::atomic<std::uint32_t> conferenceId{0};
  std::atomic<int> exchangeType{1};
  std::atomic<int> useRtpHeader{0};
  std::atomic<int> useSendQueue{0};
  std::array<std::atomic<RelayReceiveCallback>, kRelayChannelCount> callbacks{};
  std::atomic<RelayTrafficCallback> traffic{nullptr};
  std::array<std::atomic<std::uint32_t>, kRelayChannelCount> sendCounters{};

  std::string OwnId();
  void SetOwnId(const char* id);
};
RelayGlobals& Globals();

void WriteRelayLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Of a host's addresses (dotted texts in order), the first longer than seven
// characters; empty when there is none.
std::string ChooseLocalAddress(const std::vector<std::string>& addresses);

class CRelayClient;

class CRelayLink {
 public:
  explicit CRelayLink(CRelayClient& client);
  ~CRelayLink();

  bool IsOpen() const { return socket_.load() != UDT::INVALID_SOCK; }
  // True while the receive thread runs; an open link whose thread has ended is dead.
  bool IsAlive() const { return receiving_.load(); }
  bool Connect(const std::string& address, int port);
  void Close();
  // From now on a dying link is not reported (the close is on its way).
  void MarkClosing() { closing_ = true; }

  // Sends one packet (header + `length` bytes of payload) whole; 1 sent, 0 not.
  int SendPacket(std::uint8_t type, const void* payload, int length);
  // Feeds received stream bytes (from the receive thread, or a test).
  void OnStreamData(const char* data, int size);

  HANDLE loginEvent() const { return loginEvent_; }
  HANDLE joinEvent() const { return joinEvent_; }
  HANDLE exitEvent() const { return exitEvent_; }
  std::string PublicAddress();
  int PublicPort() const { return publicPort_.load(); }

 private:
  void ReceiveThread(UDTSOCKET socket);
  void HandlePacket(const char* packet, int size);

  CRelayClient& client_;
  std::atomic<UDTSOCKET> socket_{UDT::INVALID_SOCK};
  std::mutex sendLock_;  // packets of different threads never interleave on the stream
  std::thread receiver_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> closing_{false};
  std::atomic<bool> receiving_{false};
  RelayStreamBuffer stream_;
  HANDLE loginEvent_ = nullptr;
  HANDLE joinEvent_ = nullptr;
  HANDLE exitEvent_ = nullptr;
  std::mutex publicMutex_;
  std::string publicAddress_;
  std::atomic<int> publicPort_{0};
};

class CRelayClient {
 public:
  static constexpr int kWindowId = 4101;
  static constexpr DWORD kReplyWaitMs = 5000;
  static constexpr UINT kKeepAliveMs = 5000;

  CRelayClient(int relayPort);
  ~CRelayClient();
  bool CreateWindowFor(HWND owner);

  int Login(const char* server, char* publicAddress, int* publicPort);
  int Join(int conferenceId);
  int Exit();
  void Logout();
  int SendToConference(int channel, const void* data, int length);
  int SendToAddress(int channel, const char* address, int port, const void* data, int length);
  int SendToUser(int channel, const char* userId, const void* data, int length);
  void OnKeepAliveTimer();

  // From the receive thread: a data packet or member notice.
  void DispatchReceived(const char* packet, int size);

  CRelayLink& link() { return link_; }
  CRelayMemberTable& members() { return members_; }
  CRelayStatusModel& status() { return status_; }
  std::mutex& statusMutex() { return statusMutex_; }
  HWND hwnd() const { return hwnd_; }
  HWND statusWindow() const { return statusWindow_; }
  // The status window's refresh: the model's rows from the counters.
  void RefreshStatus();
  void ShowStatus();
  // Puts the model's rows into the status window's lists (after every change of the model).
  void ShowStatusRows();

 private:
  int relayPort_;
  HWND hwnd_ = nullptr;
  HWND statusWindow_ = nullptr;
  CRelayMemberTable members_;
  std::mutex statusMutex_;
  CRelayStatusModel status_;
  CRelayLink link_;  // last: closed before the table goes
};

// The started client, or nullptr before Init / after Release.
CRelayClient* Client();
void ReportTraffic(int direction, int type, int payloadBytes);

}  // namespace relay
