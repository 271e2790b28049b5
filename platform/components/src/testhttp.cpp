/*
 * Runs a small HTTP server on the loopback address for tests. One thread accepts connections, and
 * each connection gets a worker that reads a request, logs its path, answers from the routes given
 * to Set and closes; an unknown path gets a 404. Routes, log, client descriptors and workers are
 * guarded by one mutex. The destructor stops and joins the acceptor before the workers, so the
 * worker list no longer grows while it is walked.
 */
#include "plat/testhttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace plat {

namespace {

bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a hung-up client
    // into an error return instead of a SIGPIPE.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
  }
}

}  // namespace

TestHttpServer::TestHttpServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname reads back below. If a step fails,
  // no acceptor thread is started.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
  stopping_ = true;
  // Shutting the listener down wakes the blocked accept4. The descriptor is closed only at the
  // end, when no thread uses it.
  if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int client : clients_) ::shutdown(client, SHUT_RDWR);
  }
  // Joined without holding the mutex, since Serve needs it to finish.
  for (auto& worker : workers_) worker.join();
  if (listener_ >= 0) ::close(listener_);
}

void TestHttpServer::Set(const std::string& path, Response response) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(response);
}

std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> TestHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void TestHttpServer::AcceptLoop() {
  for (;;) {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0 || stopping_) {
      if (client >= 0) ::close(client);
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    clients_.push_back(client);
    workers_.emplace_back([this, client] { Serve(client); });
  }
}

void TestHttpServer::Serve(int client) {
  std::string request;
  char buffer[2048];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, std::size_t(n));
  }
  std::string path = "/";
  const auto firstSpace = request.find(' ');
  if (firstSpace != std::string::npos) {
    // "GET /a?b=1 HTTP/1.1" gives "/a?b=1": the query stays in, so a route must be set with it to
    // match.
    path = request.substr(firstSpace + 1, request.find(' ', firstSpace + 1) - firstSpace - 1);
  }
  Response response{404, "text/html", "<html><title>Not Found</title><body>missing</body></html>"};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(path);
    const auto route = routes_.find(path);
    if (route != routes_.end()) response = route->second;
  }
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) +
                     "\r\nContent-Type: " + response.contentType + "\r\nConnection: close\r\n";
  if (response.sendLength) head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  for (const auto& line : response.headers) head += line + "\r\n";
  head += "\r\n";
  // With a 1000-byte body and stallAfter 300, 300 bytes go out and the rest is never sent. A
  // stallAfter of at least the body size sends it whole.
  const std::size_t first = std::min(response.stallAfter, response.body.size());
  if (SendAll(client, head.data(), head.size()) && SendAll(client, response.body.data(), first) &&
      first < response.body.size()) {
    // Hold the rest back until the client hangs up or the server stops.
    while (!stopping_) {
      // The 20 ms timeout lets the loop notice stopping_. Extra bytes from the client are read and
      // dropped; a recv of 0 means it hung up.
      pollfd fd{client, POLLIN, 0};
      if (::poll(&fd, 1, 20) > 0 && ::recv(client, buffer, sizeof buffer, 0) <= 0) break;
    }
  }
  ::shutdown(client, SHUT_RDWR);
  std::lock_guard<std::mutex> lock(mutex_);
  // Closed under the lock so that the destructor never shuts a reused descriptor.
  ::close(client);
  for (auto& c : clients_)
    if (c == client) c = -1;
}

}  // namespace plat
