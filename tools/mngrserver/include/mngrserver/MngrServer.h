// The manager server for tests and for trying the suite: answers the
// launchers' requests on loopback, with its state in memory.
//
//  72  room number, frame rate, resolution  -> stores the room's settings
//  76  user id, talk method                 -> stores the user's method
//  196 user id                              -> 2 when the user may log in
//  143 user id                              -> 2 when the user may log in
//  2   application folder                   -> version, update file, third field
//  620 query text, column count             -> one record; only the company-server
//      query is understood (matched by its pattern, never run as SQL);
//      anything else gets status 3
//
// Unknown commands, unknown users and folders get status 3. One thread per
// connection; requests on one connection are answered in order.
//
// Hooks for tests: a scripted status per command, silence (requests read,
// never answered), a reply header announcing more than 38,400 body bytes, a
// connection closed in the middle of a reply, and a log of every request.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "launch/ManagerMessage.h"

namespace mngrserver {

struct Options {
  // A loopback address (127.x.y.z). Empty: the first free one of a range
  // that starts at a place chosen by the process id, so tests that all need
  // port 7084 run side by side.
  std::string address = "127.0.0.1";
  int port = launch::kManagerPort;
  launch::ManagerForm form = launch::ManagerForm::Short;
};

struct RoomSettings {
  int frameRate = 0;
  int resolution = 0;
};

struct VersionRecord {
  std::string version;
  std::string updateFile;
  std::string third;
  int fieldCount = 3;  // fewer for a short reply
};

struct CompanyRecord {
  std::string serverIp;
  std::string checkerVersion;
  std::string checkerName;
};

enum class Misbehaviour { None, Silent, OversizeHeader, CloseMidReply };

class MngrServer {
 public:
  explicit MngrServer(Options options);
  ~MngrServer();
  MngrServer(const MngrServer&) = delete;
  MngrServer& operator=(const MngrServer&) = delete;

  // Binds and starts accepting; false with the reason in *error.
  bool Start(std::string* error = nullptr);
  void Stop();
  const std::string& Address() const { return address_; }
  int Port() const { return options_.port; }
  void SetForm(launch::ManagerForm form) { form_ = form; }

  // State.
  void AllowUser(const std::string& userId, bool allowed = true);
  void SetVersion(const std::string& folder, VersionRecord record);
  void SetCompany(const std::string& companyCode, CompanyRecord record);
  std::map<int, RoomSettings> Rooms() const;
  std::map<std::string, int> TalkMethods() const;

  // Hooks. A scripted status answers every later request of the command
  // with it (0 removes the script); a misbehaviour applies to every later
  // request of the command (0: of every command).
  void ScriptStatus(std::uint16_t command, std::uint16_t status);
  void SetMisbehaviour(std::uint16_t command, Misbehaviour misbehaviour);
  // "72 12,15,3", "196 alice", ... (fields joined by commas) in order of arrival.
  std::vector<std::string> RequestLog() const;
  // Connections accepted so far.
  int ConnectionCount() const { return connections_.load(); }

  // The answer to one request, without sockets (status and body).
  launch::ManagerMessage Answer(const launch::ManagerMessage& request);

 private:
  struct Link;
  bool Bind(const std::string& address, std::string* error);
  void AcceptLoop();
  void Serve(Link& link);
  Misbehaviour MisbehaviourFor(std::uint16_t command) const;

  Options options_;
  std::string address_;
  std::atomic<launch::ManagerForm> form_;
  int listener_ = -1;
  std::thread acceptThread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};

  mutable std::mutex lock_;
  std::map<int, RoomSettings> rooms_;
  std::map<std::string, int> talkMethods_;
  std::set<std::string> allowed_;
  std::map<std::string, VersionRecord> versions_;
  std::map<std::string, CompanyRecord> companies_;
  std::map<std::uint16_t, std::uint16_t> scripted_;
  std::map<std::uint16_t, Misbehaviour> misbehaviour_;
  std::vector<std::string> log_;
  std::vector<std::unique_ptr<Link>> links_;
};

// Reads the company code out of the company-server query, or returns false
// for any other text. The code is unquoted: doubled quotes and doubled
// backslashes become one.
bool ParseCompanyQuery(const std::string& query, std::string* companyCode);

}  // namespace mngrserver
