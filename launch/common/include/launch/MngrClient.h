// The manager-server client of the four launch programs: a TCP socket
// (CMngrSocket) and a packet object with a reader thread (CMngrPacket).
// One CMngrPacket lives for one request, or for the plug-in's user-list
// check (several requests over one connection).
//
// Rules:
//  - The header form follows the process-wide protocol setting
//    (SetManagerProtocol), read when a packet object is made.
//  - The reply buffer of a request is written only by the reader thread, and
//    only while that request waits: once its wait ended (time-out), a late
//    reply is never copied into it.
//  - The reader ends on a closed or reset connection, on any read error but
//    an interruption, and on a header announcing more than 38,400 body bytes.
//  - Waits for a reply use the platform clock (tests drive it by hand).
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "launch/ManagerMessage.h"
#include "plat/types.h"

namespace launch {

// The protocol setting of this program: 0 short headers, 1 long headers.
void SetManagerProtocol(int protocol);
int GetManagerProtocol();
ManagerForm CurrentManagerForm();

// How long Connect waits for the connection: the web launchers wait 3 s,
// PLMTRun and PLMTChecker 5 s.
constexpr DWORD kWebConnectWaitMs = 3000;
constexpr DWORD kProgramConnectWaitMs = 5000;

class CMngrSocket {
 public:
  explicit CMngrSocket(DWORD connectWaitMs) : connectWaitMs_(connectWaitMs) {}
  virtual ~CMngrSocket();
  CMngrSocket(const CMngrSocket&) = delete;
  CMngrSocket& operator=(const CMngrSocket&) = delete;

  // Sockets need no start-up here; kept so callers read as the protocol's steps.
  bool Startup();
  // A dotted IPv4 address, or a host name resolved to its first IPv4
  // address; an unresolvable name fails without a connection attempt.
  bool Connect(const std::string& address, int port);
  virtual void Close();
  bool IsOpen() const { return socket_.load() >= 0; }

 protected:
  std::atomic<int> socket_{-1};
  DWORD connectWaitMs_;
  bool started_ = false;
};

class CMngrPacket : public CMngrSocket {
 public:
  explicit CMngrPacket(DWORD connectWaitMs);
  ~CMngrPacket() override;

  ManagerForm Form() const { return form_; }
  // Connect, then start the reader.
  bool Open(const std::string& address, int port);
  // Sends `request` (header and body) and, when `wait`, waits up to
  // `timeoutMs` for the reply, which lands in `reply` (BufferSize bytes,
  // header first). True when sent and, if waiting, answered in time.
  bool Request(const std::string& request, char* reply, bool wait, DWORD timeoutMs);
  // Stops the reader thread, then closes the socket (the reader never sees
  // its descriptor closed under it).
  void Close() override;
  // Stops the reader thread and closes the socket.
  void Shutdown();

 private:
  void ReadLoop();

  ManagerForm form_;
  HANDLE replyReady_ = nullptr;
  int stopPipe_[2] = {-1, -1};
  std::thread reader_;
  std::mutex replyLock_;
  char* replyBuffer_ = nullptr;  // the waiting request's buffer, under replyLock_
};

}  // namespace launch
