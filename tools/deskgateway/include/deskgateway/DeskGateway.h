// The remote-desktop gateway for tests and for trying the suite: portal
// clients (plat/deskportal.h) log in to it and it carries their module
// messages between them. Loopback by default; state in memory.
//
// Protocol: HTTP/1.1, one request per call, connections kept alive. Every
// call is "POST <prefix>/desk/<call>" (the prefix is the client's ISAPI path,
// ignored here) with an application/octet-stream body; bodies are records of
// plat/deskwire.h. Every body except hello's is sealed under the secure key
// (plat/deskwire.h, "Sealing"); a body that does not open is answered
// "403 Forbidden" with an empty body, so a client with another key sees a
// reply it cannot open either way.
//
//   call    request (sealed unless said)               reply (sealed unless said)
//   hello   empty (plain)                              16-byte nonce (plain)
//   login   blob nonce, blob proof, text name,         u8 code, text session token
//           text password, u8 host, u8 visible
//   recv    text token                                 u8 code, u32 count, envelopes
//   send    text token, u32 count, envelopes           u8 code
//   logout  text token                                 u8 code
//   params  text token, u8 op (0 load, 1 save), blob   u8 code, blob (the stored one)
//
// Codes: 0 done; 1 wrong name or password; 2 login refused; 3 bad proof or
// nonce (a nonce is good for one login); 4 no such session (ended: logged
// out, replaced by a newer login under its name, unpolled for 30 s, or
// dropped).
//
// recv waits until an envelope is queued for the session or 10 s passed (a
// long poll); a newer recv of the same session ends an older waiting one.
// send stamps every envelope's `from` with the sender's name and queues it
// for the session named `to` (dropped when nobody has that name). Each login
// and logout of a visible user queues a gateway notice (Module::Gateway,
// Notice::LoggedIn/LoggedOut, u8 host) for every other session, and a new
// session first gets a LoggedIn notice for everyone already there. Host
// parameters are kept per user name across sessions.
//
// Every wait reads plat::GetClock(), so a test with a manual clock decides
// when polls and sessions time out. The request log holds the call and the
// user name, never a password or the key.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace deskgateway {

constexpr std::uint32_t kPollWaitMs = 10000;
constexpr std::uint32_t kSessionIdleMs = 30000;

struct Options {
  std::string address = "127.0.0.1";
  int port = 0;  // 0: any free port (see Port())
  std::string secureKey;
  // Either one password for every name, or name -> password (--users FILE,
  // lines "name:password").
  std::string password;
  std::map<std::string, std::string> users;
};

// Reads a users file; false when it cannot be read.
bool LoadUsersFile(const std::string& path, std::map<std::string, std::string>* users);

class DeskGateway {
 public:
  explicit DeskGateway(Options options);
  ~DeskGateway();
  DeskGateway(const DeskGateway&) = delete;
  DeskGateway& operator=(const DeskGateway&) = delete;

  bool Start(std::string* error = nullptr);
  void Stop();
  int Port() const { return port_; }

  // Hooks.
  void RefuseLogins(bool refuse) { refuseLogins_ = refuse; }
  // Ends the session of that user at once (its next call gets code 4).
  void DropSession(const std::string& name);
  // Every reply waits this long (clock time) before it leaves.
  void DelayReplies(std::uint32_t ms) { delayMs_ = ms; }
  // "login host1", "recv host1", "send ctl -> host1", ... in order.
  std::vector<std::string> RequestLog() const;
  // Receive calls of that user's session waiting now.
  int PollsWaiting(const std::string& name) const;
  // Names of the live sessions, sorted.
  std::vector<std::string> Sessions() const;

  struct Session;
  struct Connection;

 private:
  void AcceptLoop();
  void SweepLoop();
  void Serve(Connection& connection);
  std::vector<std::uint8_t> Call(const std::string& call, const std::vector<std::uint8_t>& body, int* status);
  void Log(std::string line);
  void EndSessionLocked(std::shared_ptr<Session> session);  // a copy: the maps may hold the last reference
  void SweepLocked();

  Options options_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> refuseLogins_{false};
  std::atomic<std::uint32_t> delayMs_{0};
  std::thread acceptThread_;
  std::thread sweepThread_;

  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> log_;
  std::map<std::string, std::shared_ptr<Session>> byToken_;
  std::map<std::string, std::shared_ptr<Session>> byName_;
  std::map<std::string, std::vector<std::uint8_t>> params_;
  std::map<std::string, std::uint64_t> nonces_;  // issued, not used yet -> issue time
  std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace deskgateway
