// A small IPv4 datagram socket for local notices.
#pragma once

#include <cstddef>

class CLocalUdpSocket {
 public:
  CLocalUdpSocket() = default;
  ~CLocalUdpSocket();
  CLocalUdpSocket(const CLocalUdpSocket&) = delete;
  CLocalUdpSocket& operator=(const CLocalUdpSocket&) = delete;

  // Opens the socket with 65,000-byte buffers and binds it to `port` on any
  // local address (0 lets the system choose); 1 on success, 0 on failure.
  int Create(unsigned short port);
  // Sends one datagram to a dotted IPv4 address; the bytes sent, or -1.
  int SendTo(const char* address, unsigned short port, const void* data, std::size_t length);
  // Closes an open socket; the close result, or 0 when nothing was open.
  int Close();

  bool IsOpen() const { return socket_ >= 0; }
  // The bound port (host order), 0 while closed.
  unsigned short GetLocalPort() const;

 private:
  int socket_ = -1;
};
