// The one link of the process to the conference server.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BRXServer.h"

namespace brx {

// Library-wide values that outlive a connection.
struct LinkSettings {
  std::mutex mutex;
  HWND owner = nullptr;
  std::string logFolder;
  std::string info;
  int connectWaitSeconds = 10;
};
LinkSettings& Settings();

// Appends one line to the library's daily log file (the folder is not created).
void WriteServerLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool IsPushCommand(std::uint16_t command);
bool IsDocumentCommand(std::uint16_t command);

class CServerConnection {
 public:
  CServerConnection();
  ~CServerConnection();

  bool Connect(const char* host, int port);
  bool StartReader();
  void Stop();
  int Close();

  int SendPacket(const ServerPacket* request, ServerPacket* reply, int wait, int timeoutMs);
  void StartAliveCheck();

  ServerPushCallback SetPushCallback(ServerPushCallback callback);
  ServerDocCallback SetDocCallback(ServerDocCallback callback);

  // For tests: the socket of the open link (-1 when closed), the alive failure count.
  int SocketForTests() const { return socket_.load(); }
  int AliveFailuresForTests() const { return aliveFailures_.load(); }
  // How many periods the alive thread has begun to wait (its due time is set when this moves).
  int AliveWaitsForTests() const { return aliveWaits_.load(); }
  bool AliveThreadRunningForTests() const;

 private:
  bool Send(const void* data, int size);
  bool SendAlive();
  void ReaderThread();
  void AliveThread();
  bool ReadExact(char* dst, int size);
  void Dispatch(const ServerPacket& packet);
  void OnSocketError(int error);
  void WakeReader();

  std::atomic<int> socket_{-1};  // -1 while closed
  std::atomic<bool> linkOpen_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> brokenReported_{false};
  int wakeFd_ = -1;  // eventfd: the reader's stop signal, waited on with the socket

  std::thread reader_;
  std::mutex aliveMutex_;
  std::condition_variable aliveCv_;
  bool aliveStop_ = false;
  std::thread alive_;
  std::atomic<bool> aliveStarted_{false};
  std::atomic<int> aliveFailures_{0};
  std::atomic<int> aliveWaits_{0};

  std::mutex sendLock_;     // around every send on the socket
  std::mutex requestLock_;  // one request outstanding at a time
  std::mutex replyLock_;    // the pending reply slot
  std::condition_variable replyCv_;
  ServerPacket* pendingReply_ = nullptr;
  std::uint16_t pendingCommand_ = 0;
  bool replyArrived_ = false;
  std::atomic<bool> replyArrivedFlag_{false};  // the same, readable without the lock
  bool linkEnded_ = false;
  // Commands of requests that timed out; a late reply carrying one of them is
  // dropped while another request waits.
  std::vector<std::uint16_t> abandonedCommands_;

  std::mutex callbackLock_;
  ServerPushCallback push_ = nullptr;
  ServerDocCallback doc_ = nullptr;
};

CServerConnection& Connection();

}  // namespace brx
