#include "confserver/Model.h"

#include <cstdio>
#include <ctime>

#include "Families.h"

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
}

void Model::Attach(ConfServer& server) {
  server.SetDefaultHandler([this](const Request& request) { return Answer(request); });
}

void Model::Register(std::uint16_t command, CommandHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[command] = std::move(handler);
}

std::optional<Reply> Model::Answer(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handlers_.find(request.header.command);
  if (it == handlers_.end()) return Reply{};
  return it->second(*this, request);
}

std::string Model::Now() const { return clock ? clock() : LocalNow(); }

void Model::Log(std::string line) {
  std::fprintf(stderr, "confserver: %s\n", line.c_str());
  std::lock_guard<std::mutex> lock(logMutex_);
  if (log_.size() >= kLogLines) log_.pop_front();
  log_.push_back(std::move(line));
}

std::vector<std::string> Model::LogLines() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return {log_.begin(), log_.end()};
}

}  // namespace confserver
