// The model core of the test server: per-connection state, the option table,
// the SQL tables and the handlers of each command family. A family lives in
// a file of its own under src/model/ and registers its commands when the
// model is built. Handlers run under the model's lock, one request at a time;
// a command the test scripted on the server wins over the model.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "confserver/ConfServer.h"
#include "confserver/Directory.h"
#include "confserver/OptionTable.h"
#include "confserver/SqlTables.h"

namespace confserver {

// What the server knows of one connection.
struct Connection {
  std::string userId;  // the signed-in user, empty before sign-in
  std::string alias;
  std::string role;    // the user type of this link (request 124)
  int room = 0;        // the room entered (request 50), 0 when none
  std::string enteredAt;            // when the room was entered (the talk queue's key)
  std::vector<std::string> media;   // the thirteen media numbers of request 410
  int screenWidth = 0;              // request 751
  int screenHeight = 0;
};

class Model {
 public:
  using CommandHandler = std::function<std::optional<Reply>(Model& model, const Request& request)>;
  static constexpr std::size_t kLogLines = 1000;

  Model();
  // Detaches from the server (which must outlive the model or be stopped first).
  ~Model();
  // Makes the model answer every command that `server` has no script for,
  // and tells it when a link closes.
  void Attach(ConfServer& server);

  void Register(std::uint16_t command, CommandHandler handler);
  // Answers a request; a command without a family gets status 2 and an empty body.
  std::optional<Reply> Answer(const Request& request);

  // Runs `f(model)` under the model's lock (tests change tables this way).
  template <class F>
  auto With(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(*this);
  }

  // State; read and written under the lock (inside handlers or With).
  Connection& ConnectionOf(int client) { return connections_[client]; }
  // The links signed in as `userId` other than `except`.
  std::vector<int> LinksOf(const std::string& userId, int except) const;
  // Every signed-in link but `except`.
  std::vector<int> SignedInLinks(int except) const;
  // Pushes a packet to a link (nothing before Attach).
  void Push(int client, std::uint16_t command, const std::string& body);
  // The talk-right holders by talk number (room, or room plus 5000).
  std::map<int, std::vector<std::string>> talkRights;
  // The application sharing of each room (431 stores it, 430 answers it):
  // the sharer, his screen as "id|width|height|" and "Sharing" or "None".
  struct SharingState {
    std::string userId;
    std::string screen;
    std::string state;
  };
  std::map<int, SharingState> sharing;
  Directory directory;
  OptionTable options;
  SqlTables tables;
  // The server's clock as now() writes it: "YYYY-MM-DD HH:MM:SS" local time.
  std::function<std::string()> clock;
  std::string Now() const;

  void Log(std::string line);
  std::vector<std::string> LogLines() const;

 private:
  void OnLinkClosed(int client);

  mutable std::mutex mutex_;
  ConfServer* server_ = nullptr;
  std::map<std::uint16_t, CommandHandler> handlers_;
  std::map<int, Connection> connections_;
  mutable std::mutex logMutex_;  // apart: handlers log while they hold the model's lock
  std::deque<std::string> log_;
};

}  // namespace confserver
