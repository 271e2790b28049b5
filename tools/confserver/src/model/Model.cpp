/*
 * Holds the test server's state and routes each request to the handler registered under its
 * command number. Attach links the model to a server, whose requests then reach Answer and whose
 * closed links reach OnLinkClosed. Both hold mutex_ while they work, so handlers use the
 * connections and the directory without locking, and must not call Register, which takes the same
 * mutex. The log has a mutex of its own and can be written from inside a handler.
 */
#include "confserver/Model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "Families.h"
#include "FieldList.h"

namespace confserver {

namespace {

std::string LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

Model::Model() : clock(LocalNow) {
  RegisterOptionsFamily(*this);
  RegisterSqlFamily(*this);
  RegisterSignInFamily(*this);
  RegisterRoomFamily(*this);
  RegisterConferenceFamily(*this);
  RegisterPresenceFamily(*this);
  RegisterDocumentFamily(*this);
  RegisterLobbyFamily(*this);
  RegisterSharingFamily(*this);
  directory.AddDemoSet();
}

// The server's handlers capture this model, so they are removed before it goes away; an attached
// server must still exist at this point.
Model::~Model() {
  if (!server_) return;
  server_->SetCloseHandler({});
  server_->SetDefaultHandler({});
}

void Model::Attach(ConfServer& server) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    server_ = &server;
  }
  // Set after server_ is stored, so the first request can already push, and outside the lock, so
  // mutex_ is not held during calls into the server.
  server.SetDefaultHandler([this](const Request& request) { return Answer(request); });
  server.SetCloseHandler([this](int client) { OnLinkClosed(client); });
}

bool SameUserId(const std::string& a, const std::string& b) {
  // The size test comes first because equal reads b for the full length of a. The casts are needed
  // because tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// An empty id matches no link; otherwise it would equal the empty id of links that have not signed
// in.
std::vector<int> Model::LinksOf(const std::string& userId, int except) const {
  std::vector<int> links;
  for (const auto& [client, connection] : connections_)
    if (client != except && !userId.empty() && SameUserId(connection.userId, userId)) links.push_back(client);
  return links;
}

std::vector<int> Model::SignedInLinks(int except) const {
  std::vector<int> links;
  for (const auto& [client, connection] : connections_)
    if (client != except && !connection.userId.empty()) links.push_back(client);
  return links;
}

void Model::Push(int client, std::uint16_t command, const std::string& body) {
  if (server_) server_->Push(client, command, kServerStatusSuccess, body);
}

// A link that closes signs its user out: the others get push 31.
void Model::OnLinkClosed(int client) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = connections_.find(client);
  if (it == connections_.end()) return;
  // Copied before the erase, which destroys the connection. The others hear of the room leave (56)
  // before the sign-out (31).
  const std::string userId = it->second.userId;
  const int room = it->second.room;
  connections_.erase(it);
  if (userId.empty()) return;
  if (room) PushRoomLeft(*this, client, userId, room);
  for (int other : SignedInLinks(client)) Push(other, 31, BuildFieldList({userId}));
}

void Model::Register(std::uint16_t command, CommandHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[command] = std::move(handler);
}

std::optional<Reply> Model::Answer(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handlers_.find(request.header.command);
  // An unregistered command gets a default Reply, not an empty optional.
  if (it == handlers_.end()) return Reply{};
  return it->second(*this, request);
}

std::string Model::Now() const { return clock ? clock() : LocalNow(); }

void Model::Log(std::string line) {
  std::fprintf(stderr, "confserver: %s\n", line.c_str());
  std::lock_guard<std::mutex> lock(logMutex_);
  // The oldest line goes once kLogLines are held, so the log stays bounded.
  if (log_.size() >= kLogLines) log_.pop_front();
  log_.push_back(std::move(line));
}

std::vector<std::string> Model::LogLines() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return {log_.begin(), log_.end()};
}

}  // namespace confserver
