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
#include "confserver/OptionTable.h"
#include "confserver/SqlTables.h"

namespace confserver {

// What the server knows of one connection.
struct Connection {
  std::string userId;  // the signed-in user, empty before sign-in
};

class Model {
 public:
  using CommandHandler = std::function<std::optional<Reply>(Model& model, const Request& request)>;
  static constexpr std::size_t kLogLines = 1000;

  Model();
  // Makes the model answer every command that `server` has no script for.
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
  OptionTable options;
  SqlTables tables;
  // The server's clock as now() writes it: "YYYY-MM-DD HH:MM:SS" local time.
  std::function<std::string()> clock;
  std::string Now() const;

  void Log(std::string line);
  std::vector<std::string> LogLines() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::uint16_t, CommandHandler> handlers_;
  std::map<int, Connection> connections_;
  mutable std::mutex logMutex_;  // apart: handlers log while they hold the model's lock
  std::deque<std::string> log_;
};

}  // namespace confserver
