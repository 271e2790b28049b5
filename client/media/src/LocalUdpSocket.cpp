/*
 * Wraps one IPv4 UDP socket: Create opens and binds it, SendTo sends datagrams through it, and
 * Close gives it back. All methods share one descriptor, where a negative value means closed, so
 * Create has to succeed before anything can be sent.
 */
#include "LocalUdpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int kBufferBytes = 65000;
}

CLocalUdpSocket::~CLocalUdpSocket() { Close(); }

// Returns 1, or 0 on failure. An earlier socket is closed first, so a failure leaves none open.
// With port 0 the system picks a free port, which GetLocalPort then reports.
int CLocalUdpSocket::Create(unsigned short port) {
  Close();
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  const int size = kBufferBytes;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
    ::close(fd);
    return 0;
  }
  socket_ = fd;
  return 1;
}

int CLocalUdpSocket::SendTo(const char* address, unsigned short port, const void* data, std::size_t length) {
  if (socket_ < 0 || !address) return -1;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  // Accepts numeric IPv4 addresses only; a host name gives -1.
  if (::inet_pton(AF_INET, address, &target.sin_addr) != 1) return -1;
  const ssize_t sent =
      ::sendto(socket_, data, length, 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target));
  return sent < 0 ? -1 : static_cast<int>(sent);
}

int CLocalUdpSocket::Close() {
  if (socket_ < 0) return 0;
  const int result = ::close(socket_);
  socket_ = -1;
  return result;
}

unsigned short CLocalUdpSocket::GetLocalPort() const {
  if (socket_ < 0) return 0;
  sockaddr_in local{};
  socklen_t size = sizeof(local);
  if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size) != 0) return 0;
  return ntohs(local.sin_port);
}
