/*
 * Makes one HTTP/1.1 request per connection over a plain blocking socket. Connect finds a
 * reachable address, then HttpRequest sends the head, reads until the server closes and cuts the
 * reply into status, length and body. Any failure on the way returns the answer as it was
 * constructed, and callers take status 0 as no connection.
 */
#include "httpclient.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace plat::movies {
namespace {

int Connect(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* at = found; at && fd < 0; at = at->ai_next) {
    fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) continue;
    // Set before connect, so a silent server ends each blocking send or receive after five
    // seconds.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, at->ai_addr, at->ai_addrlen) != 0) {
      ::close(fd);
      // Back to -1, or the loop would end here and return a closed descriptor.
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

}  // namespace

HttpAnswer HttpRequest(const std::string& host, int port, const std::string& method, const std::string& path,
                       const std::string& range) {
  HttpAnswer answer;
  const int fd = Connect(host, port);
  if (fd < 0) return answer;
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n";
  if (!range.empty()) request += "Range: bytes=" + range + "\r\n";
  request += "\r\n";
  std::string bytes;
  // MSG_NOSIGNAL turns a broken connection into an error instead of a SIGPIPE that would end the
  // process.
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    // A small answer only: the probe and ranges of a few bytes.
    for (ssize_t n; bytes.size() < (1u << 20) && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
      bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  const std::size_t headEnd = bytes.find("\r\n\r\n");
  if (headEnd == std::string::npos || bytes.compare(0, 9, "HTTP/1.1 ") != 0) return answer;
  answer.status = std::atoi(bytes.c_str() + 9);
  const std::string head = bytes.substr(0, headEnd);
  const std::size_t length = head.find("\r\nContent-Length: ");
  // 18 is the length of the searched text, line break included.
  if (length != std::string::npos) answer.contentLength = std::strtoull(head.c_str() + length + 18, nullptr, 10);
  answer.body = bytes.substr(headEnd + 4);
  return answer;
}

}  // namespace plat::movies
