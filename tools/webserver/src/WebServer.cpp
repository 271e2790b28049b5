// The web server for update files (see WebServer.h).
#include "webserver/WebServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace webserver {

namespace {

// One send may take only part of the data, so the loop goes on from the first unsent byte.
// MSG_NOSIGNAL turns a client that hung up into a false result instead of a SIGPIPE that would end
// the process.
bool SendAll(int fd, const char* data, std::size_t size) {
  std::size_t sent = 0;
  while (sent < size) {
    const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char kNotFoundPage[] =
    "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1>"
    "<p>The requested URL was not found on this server.</p></body></html>\n";

}  // namespace

// Decoding comes before splitting, so "%2e%2e" is refused like ".." and "%2F" separates components
// like a plain slash. It happens once: "%252e" becomes the literal text "%2e".
std::string FileForRequestPath(const std::string& root, const std::string& path) {
  std::string decoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // A '%' without two hex digits after it is kept as it stands.
    if (path[i] == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 && HexValue(path[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
      i += 2;
    } else if (path[i] == '?') {
      // The query is no part of the file name. An encoded "%3F" has been handled above and stays
      // in the name as '?'.
      break;
    } else {
      decoded += path[i];
    }
  }
  if (decoded.empty() || decoded[0] != '/') return {};
  std::string file = root;
  std::stringstream parts(decoded.substr(1));
  for (std::string part; std::getline(parts, part, '/');) {
    // A zero byte would cut the name short when it reaches the system as a C string. A single
    // trailing slash passes, since getline yields no empty last part: "/a/" gives the same file as
    // "/a".
    if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos ||
        part.find('\0') != std::string::npos)
      return {};
    file += "/" + part;
  }
  return file;
}

// Owned by links_ from accept until Stop, which joins the thread before it closes fd.
struct WebServer::Link {
  int fd = -1;
  std::thread thread;
};

WebServer::WebServer(Options options) : options_(std::move(options)) {}

WebServer::~WebServer() { Stop(); }

bool WebServer::Start(std::string* error) {
  in_addr address{};
  if (inet_pton(AF_INET, options_.address.c_str(), &address) != 1 || (ntohl(address.s_addr) >> 24) != 127) {
    if (error) *error = "only loopback addresses (127.x.y.z) are served: " + options_.address;
    return false;
  }
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(options_.port));
  local.sin_addr = address;
  socklen_t length = sizeof local;
  // getsockname replaces a requested port 0 with the one the kernel chose, which Port() then
  // reports.
  if (bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    if (error) *error = options_.address + ":" + std::to_string(options_.port) + ": " + std::strerror(errno);
    close(listener_);
    listener_ = -1;
    return false;
  }
  port_ = ntohs(local.sin_port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void WebServer::Stop() {
  if (listener_ < 0) return;
  // Set before ReleaseStall, so that a stalled answer sees it on waking and gives up instead of
  // sending the rest.
  stopping_ = true;
  ReleaseStall();
  // Wakes the accept loop from accept4. Once its thread is joined no new link can appear, so the
  // swap below takes them all.
  shutdown(listener_, SHUT_RDWR);
  if (acceptThread_.joinable()) acceptThread_.join();
  close(listener_);
  listener_ = -1;
  std::vector<std::unique_ptr<Link>> links;
  {
    std::lock_guard<std::mutex> hold(lock_);
    links.swap(links_);
  }
  // Ends any recv or send the link threads are blocked in. The joins run without lock_, because
  // Serve takes it to write the log and would otherwise deadlock with Stop.
  for (auto& link : links) shutdown(link->fd, SHUT_RDWR);
  for (auto& link : links) {
    if (link->thread.joinable()) link->thread.join();
    close(link->fd);
  }
}

void WebServer::StallAfter(std::int64_t bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  stallAfter_ = bytes;
}

void WebServer::ReleaseStall() {
  std::lock_guard<std::mutex> hold(lock_);
  // Turns the stall off for later answers too, until StallAfter is called again.
  stallAfter_ = -1;
  released_.notify_all();
}

std::vector<std::string> WebServer::RequestLog() const {
  std::lock_guard<std::mutex> hold(lock_);
  return log_;
}

void WebServer::AcceptLoop() {
  while (!stopping_) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    // Held until the thread is stored in its Link. The reference given to the thread stays valid
    // when links_ grows, because the vector moves only the pointers.
    std::lock_guard<std::mutex> hold(lock_);
    auto link = std::make_unique<Link>();
    link->fd = fd;
    Link& added = *link;
    links_.push_back(std::move(link));
    added.thread = std::thread([this, &added] { Serve(added); });
  }
}

bool WebServer::SendBody(int fd, const std::string& body) {
  std::int64_t stall;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stall = stallAfter_;
  }
  const std::int64_t abort = abortAfter_;
  std::size_t first = body.size();
  // With a body of 100 bytes and a stall at 40, first is 40: those bytes go out, then the wait
  // begins. A limit at or beyond the body size changes nothing.
  if (stall >= 0) first = std::min<std::size_t>(first, static_cast<std::size_t>(stall));
  if (abort >= 0) first = std::min<std::size_t>(first, static_cast<std::size_t>(abort));
  if (!SendAll(fd, body.data(), first)) return false;
  if (abort >= 0 && static_cast<std::size_t>(abort) <= first && first < body.size()) return false;
  if (first < body.size() && stall >= 0) {
    std::unique_lock<std::mutex> hold(lock_);
    // The condition reads the current stallAfter_, so a release that came after the copy above is
    // not missed.
    released_.wait(hold, [&] { return stallAfter_ < 0 || stopping_; });
    if (stopping_) return false;
  }
  return SendAll(fd, body.data() + first, body.size() - first);
}

void WebServer::Serve(Link& link) {
  std::string request;
  char chunk[4096];
  // Reads to the blank line that ends the headers, or until 16384 bytes have come without one. A
  // client that hangs up earlier gets no answer and no log entry.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
    const ssize_t n = recv(link.fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    request.append(chunk, static_cast<std::size_t>(n));
  }
  std::istringstream head(request);
  std::string method, path;
  head >> method >> path;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Logged before the file is looked up, so refused and missing paths appear as well.
    log_.push_back(path);
  }
  // A request for "http://host/path" comes from a client that uses this
  // server as its proxy: the host is logged, the path served.
  std::string served = path;
  if (served.rfind("http://", 0) == 0) {
    const auto slash = served.find('/', 7);
    served = slash == std::string::npos ? "/" : served.substr(slash);
  }
  const std::string file = FileForRequestPath(options_.root, served);
  std::ifstream in(file, std::ios::binary);
  std::string body;
  std::string status = "200 OK";
  if (method != "GET" || file.empty() || !in) {
    status = "404 Not Found";
    body = kNotFoundPage;
  } else {
    std::ostringstream content;
    content << in.rdbuf();
    body = content.str();
  }
  // The length is that of the whole body even when a hook cuts it short, so the client can tell
  // that bytes are missing.
  const std::string header = "HTTP/1.1 " + status + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  if (SendAll(link.fd, header.data(), header.size())) SendBody(link.fd, body);
  // Tells the client that the answer is over. The descriptor is left to Stop: closed here, its
  // number could be reused and Stop would shut down an unrelated one.
  shutdown(link.fd, SHUT_WR);
}

}  // namespace webserver
