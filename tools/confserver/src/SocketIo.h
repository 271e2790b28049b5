// Blocking reads and writes of whole buffers on a socket, shared by the
// server's connections and the test client.
#pragma once

#include <sys/socket.h>

#include <cerrno>
#include <cstddef>

namespace confserver {

// False when the peer closed or the read failed before `size` bytes arrived.
inline bool RecvAll(int fd, void* data, size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = recv(fd, bytes, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace confserver
