/*
 * Sends real datagrams over the loopback address to check the UDP socket class, with a plain
 * system socket as the receiving end. Listener binds first and reports its port, which the test
 * then uses as the target. Failures are expected to show in return values alone: Create gives 1 or
 * 0, and SendTo the byte count or -1.
 */
#include "LocalUdpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A datagram listener on 127.0.0.1, on a port the system picks.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // The port was left at 0 for the bind, so the one the system picked has to be read back.
    socklen_t size = sizeof(address);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd_); }
  unsigned short port() const { return port_; }
  // Bytes of the next datagram, or -1 when none arrives in time.
  int Receive(unsigned char* buffer, std::size_t size) {
    // Waiting at most 5 seconds turns a lost datagram into a failed test instead of a hang.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 5000) != 1) return -1;
    return static_cast<int>(::recv(fd_, buffer, size, 0));
  }

 private:
  int fd_ = -1;
  unsigned short port_ = 0;
};

TEST(LocalUdpSocket, SendsOneDatagramFromASystemChosenPort) {
  Listener listener;
  CLocalUdpSocket socket;
  ASSERT_EQ(socket.Create(0), 1);
  EXPECT_NE(socket.GetLocalPort(), 0);
  const char payload[] = "hello";
  // Five bytes leave out the closing zero of "hello".
  EXPECT_EQ(socket.SendTo("127.0.0.1", listener.port(), payload, 5), 5);
  unsigned char received[16] = {};
  ASSERT_EQ(listener.Receive(received, sizeof(received)), 5);
  EXPECT_EQ(std::memcmp(received, payload, 5), 0);
  EXPECT_EQ(socket.Close(), 0);
  EXPECT_FALSE(socket.IsOpen());
}

TEST(LocalUdpSocket, FailuresAreReportedByTheResultOnly) {
  CLocalUdpSocket never;
  EXPECT_EQ(never.Close(), 0);  // nothing open: nothing done
  EXPECT_EQ(never.SendTo("127.0.0.1", 9, "x", 1), -1);

  CLocalUdpSocket first;
  ASSERT_EQ(first.Create(0), 1);
  CLocalUdpSocket second;
  // `first` must still be open here, as it is what keeps the port taken.
  EXPECT_EQ(second.Create(first.GetLocalPort()), 0);  // port taken: bind refused
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(first.SendTo("not an address", 9, "x", 1), -1);
}

}  // namespace
