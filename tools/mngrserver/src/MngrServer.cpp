// The manager server (see MngrServer.h).
#include "mngrserver/MngrServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <regex>

#include "FieldList.h"

namespace mngrserver {

using launch::ManagerForm;
using launch::ManagerMessage;

namespace {

constexpr std::uint16_t kStatusSuccess = 2;
constexpr std::uint16_t kStatusRefused = 3;

// inet_pton takes only dotted numbers, so a host name or an empty text fails. ntohl brings the
// first number of the address into the top eight bits, where 127 is tested.
bool IsLoopback(const std::string& address) {
  in_addr parsed{};
  return inet_pton(AF_INET, address.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
}

std::string JoinFields(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
  return out;
}

// send may take only a part, so the loop goes on from the first unsent byte. MSG_NOSIGNAL makes a
// connection closed by the peer an error here; otherwise SIGPIPE would end the whole process.
bool SendAll(int fd, std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// The whole text has to match, in any letter case. Quotes and backslashes may stand in the code
// only in pairs, so a lone quote ends the literal and further text after it, as in "x' or
// '1'='1'", makes the match fail. On failure *companyCode is left as it was.
bool ParseCompanyQuery(const std::string& query, std::string* companyCode) {
  // Static, so the costly building of the pattern happens once, on the first call.
  static const std::regex pattern(
      R"(^\s*select\s+serverip\s*,\s*checkerversion\s*,\s*checkername\s+from\s+companyserverinfo\s+)"
      R"(where\s+companycode\s*=\s*'((?:[^'\\]|''|\\\\)*)'\s*;?\s*$)",
      std::regex::icase);
  std::smatch match;
  if (!std::regex_match(query, match, pattern)) return false;
  const std::string quoted = match[1];
  companyCode->clear();
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    *companyCode += quoted[i];
    // Skips the second half of a pair: O''Brien gives O'Brien, and four quotes in a row give two.
    if ((quoted[i] == '\'' || quoted[i] == '\\') && i + 1 < quoted.size() && quoted[i + 1] == quoted[i]) ++i;
  }
  return true;
}

// One accepted connection. The descriptor is closed only in Stop, after the thread is joined, so
// its number cannot pass to another socket while Serve still uses it.
struct MngrServer::Link {
  int fd = -1;
  std::thread thread;
};

// form_ is read from the member, since the parameter has been moved from by then; this relies on
// options_ being declared before form_.
MngrServer::MngrServer(Options options) : options_(std::move(options)), form_(options_.form) {}

// Stop joins the threads; destroying a std::thread that is still joinable would terminate the
// process.
MngrServer::~MngrServer() { Stop(); }

// listener_ and address_ are set only on success, so Start can call this again and again with
// other addresses.
bool MngrServer::Bind(const std::string& address, std::string* error) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  const int on = 1;
  // Lets a new server take the port while closed connections of an earlier one are still in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(options_.port));
  inet_pton(AF_INET, address.c_str(), &local.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(fd, 16) != 0) {
    if (error) *error = address + ":" + std::to_string(options_.port) + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  listener_ = fd;
  address_ = address;
  return true;
}

bool MngrServer::Start(std::string* error) {
  // A second Start on a running server changes nothing and counts as success.
  if (listener_ >= 0) return true;
  if (!options_.address.empty()) {
    if (!IsLoopback(options_.address)) {
      if (error) *error = "only loopback addresses (127.x.y.z) are served: " + options_.address;
      return false;
    }
    if (!Bind(options_.address, error)) return false;
  } else {
    // 127.1.0.1 .. 127.1.255.254, starting where the process id points.
    const unsigned start = static_cast<unsigned>(getpid()) % 65000u;
    bool bound = false;
    for (unsigned attempt = 0; attempt < 4096 && !bound; ++attempt) {
      const unsigned slot = (start + attempt * 7u) % 65000u + 1u;
      bound = Bind("127.1." + std::to_string(slot / 254u) + "." + std::to_string(slot % 254u + 1u), error);
    }
    if (!bound) return false;
  }
  // Needed after an earlier Stop, or the new accept loop would end at once.
  stopping_ = false;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

// The accept thread ends first, so that no link can be added once the list has been taken over
// below. Without a listener there is nothing to do, which makes repeated calls harmless.
void MngrServer::Stop() {
  if (listener_ < 0) return;
  stopping_ = true;
  // Wakes the accept thread out of accept4. The descriptor is closed only after the join, because
  // the loop may still use it.
  shutdown(listener_, SHUT_RDWR);
  if (acceptThread_.joinable()) acceptThread_.join();
  close(listener_);
  listener_ = -1;
  std::vector<std::unique_ptr<Link>> links;
  {
    // The links are taken out under the lock but joined without it: a Serve thread needs lock_ in
    // Answer, and joining it while holding the lock would deadlock.
    std::lock_guard<std::mutex> hold(lock_);
    links.swap(links_);
  }
  // All links are shut down before the first join, so their blocked recv calls end together.
  for (auto& link : links) shutdown(link->fd, SHUT_RDWR);
  for (auto& link : links) {
    if (link->thread.joinable()) link->thread.join();
    close(link->fd);
  }
}

void MngrServer::AcceptLoop() {
  while (!stopping_) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // An interrupted call or a client that gave up early is no reason to stop; other errors,
      // such as the one after Stop shuts the listener down, end the loop.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    ++connections_;
    std::lock_guard<std::mutex> hold(lock_);
    // Stop may have begun while accept4 was returning; such a connection has been counted but is
    // not served.
    if (stopping_) {
      close(fd);
      return;
    }
    auto link = std::make_unique<Link>();
    link->fd = fd;
    // The reference stays valid when links_ grows, because the vector moves the pointers and not
    // the Link objects.
    Link& added = *link;
    links_.push_back(std::move(link));
    added.thread = std::thread([this, &added] { Serve(added); });
  }
}

void MngrServer::Serve(Link& link) {
  launch::ManagerStream stream(form_);
  char chunk[16384];
  bool open = true;
  while (open && !stopping_) {
    const ssize_t n = recv(link.fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Read anew for each chunk, so SetForm also changes the replies on connections that are
    // already open.
    const ManagerForm form = form_;
    const bool whole = stream.Feed(chunk, static_cast<std::size_t>(n), [&](const ManagerMessage& request, std::string_view) {
      // One chunk can hold several requests; those behind a closed reply or a failed send are
      // neither answered nor logged.
      if (!open) return;
      // Runs before the misbehaviour is looked up, so even a silenced request is logged and
      // changes the state.
      const ManagerMessage reply = Answer(request);
      switch (MisbehaviourFor(request.command)) {
        case Misbehaviour::Silent: return;
        case Misbehaviour::OversizeHeader: {
          ManagerMessage oversize = reply;
          oversize.body.assign(launch::kManagerMaxBody + 1, 'x');
          const auto bytes = launch::EncodeManagerMessage(form, oversize, 0xFFFF);
          if (bytes) SendAll(link.fd, *bytes);
          return;
        }
        case Misbehaviour::CloseMidReply: {
          const auto bytes = launch::EncodeManagerMessage(form, reply);
          // Sends the full header and half of the body: 5 bytes of 11. With an empty body the
          // whole message goes out and only the close follows.
          if (bytes) SendAll(link.fd, std::string_view(*bytes).substr(0, launch::HeaderSize(form) + reply.body.size() / 2));
          // Only shut down here; Stop closes the descriptor, which still belongs to the link.
          shutdown(link.fd, SHUT_RDWR);
          open = false;
          return;
        }
        case Misbehaviour::None: break;
      }
      const auto bytes = launch::EncodeManagerMessage(form, reply);
      if (!bytes || !SendAll(link.fd, *bytes)) open = false;
    });
    if (!whole) break;
  }
}

Misbehaviour MngrServer::MisbehaviourFor(std::uint16_t command) const {
  std::lock_guard<std::mutex> hold(lock_);
  // The command's own entry comes before the one for every command (0). An entry of None does not
  // shield a command from the general one, since the search goes on past it.
  for (std::uint16_t key : {command, std::uint16_t{0}}) {
    const auto found = misbehaviour_.find(key);
    if (found != misbehaviour_.end() && found->second != Misbehaviour::None) return found->second;
  }
  return Misbehaviour::None;
}

// The lock is held throughout, so requests from different connections are handled one after the
// other. The status starts as refused, and each case has to earn success.
ManagerMessage MngrServer::Answer(const ManagerMessage& request) {
  const std::vector<std::string> fields = SplitFieldList(request.body);
  ManagerMessage reply{request.command, kStatusRefused, {}};
  std::lock_guard<std::mutex> hold(lock_);
  log_.push_back(std::to_string(request.command) + " " + JoinFields(fields));
  const auto field = [&](std::size_t index) { return index < fields.size() ? fields[index] : std::string(); };
  bool ok = false;
  switch (request.command) {
    case launch::kMngrRoomConfig:
      if (fields.size() == 3) {
        // atoi turns text that is no number into 0. A later request for the same room replaces its
        // settings.
        rooms_[std::atoi(fields[0].c_str())] = {std::atoi(fields[1].c_str()), std::atoi(fields[2].c_str())};
        ok = true;
      }
      break;
    case launch::kMngrTalkMethod:
      if (fields.size() == 2) {
        talkMethods_[fields[0]] = std::atoi(fields[1].c_str());
        ok = true;
      }
      break;
    case launch::kMngrLoginCheck:
    case launch::kMngrUserCheck: ok = fields.size() == 1 && allowed_.count(fields[0]) > 0; break;
    case launch::kMngrVersionCheck: {
      const auto found = versions_.find(field(0));
      if (found != versions_.end()) {
        std::vector<std::string> fields = {found->second.version, found->second.updateFile, found->second.third};
        // The clamp means this can only shorten the list: a fieldCount of 2 leaves version and
        // update file, and 7 counts as 3.
        fields.resize(std::clamp(found->second.fieldCount, 0, 3));
        reply.body = BuildFieldList(fields);
        ok = true;
      }
      break;
    }
    case launch::kMngrQuery: {
      std::string code;
      // The column count is compared as text, so "03" is refused.
      if (fields.size() == 2 && fields[1] == "3" && ParseCompanyQuery(fields[0], &code)) {
        const auto found = companies_.find(code);
        if (found != companies_.end()) {
          reply.body = BuildFieldList({found->second.serverIp, found->second.checkerVersion, found->second.checkerName});
          ok = true;
        }
      }
      break;
    }
    default: break;
  }
  reply.status = ok ? kStatusSuccess : kStatusRefused;
  const auto scripted = scripted_.find(request.command);
  // Replaces the status alone, also for unknown commands; the body and any stored change stay as
  // the request made them.
  if (scripted != scripted_.end()) reply.status = scripted->second;
  return reply;
}

void MngrServer::AllowUser(const std::string& userId, bool allowed) {
  std::lock_guard<std::mutex> hold(lock_);
  if (allowed) allowed_.insert(userId);
  else allowed_.erase(userId);
}

void MngrServer::SetVersion(const std::string& folder, VersionRecord record) {
  std::lock_guard<std::mutex> hold(lock_);
  versions_[folder] = std::move(record);
}

void MngrServer::SetCompany(const std::string& companyCode, CompanyRecord record) {
  std::lock_guard<std::mutex> hold(lock_);
  companies_[companyCode] = std::move(record);
}

// Returns a copy, which the caller can read while links go on changing the rooms.
std::map<int, RoomSettings> MngrServer::Rooms() const {
  std::lock_guard<std::mutex> hold(lock_);
  return rooms_;
}

std::map<std::string, int> MngrServer::TalkMethods() const {
  std::lock_guard<std::mutex> hold(lock_);
  return talkMethods_;
}

void MngrServer::ScriptStatus(std::uint16_t command, std::uint16_t status) {
  std::lock_guard<std::mutex> hold(lock_);
  if (status) scripted_[command] = status;
  else scripted_.erase(command);
}

void MngrServer::SetMisbehaviour(std::uint16_t command, Misbehaviour misbehaviour) {
  std::lock_guard<std::mutex> hold(lock_);
  misbehaviour_[command] = misbehaviour;
}

std::vector<std::string> MngrServer::RequestLog() const {
  std::lock_guard<std::mutex> hold(lock_);
  return log_;
}

}  // namespace mngrserver
