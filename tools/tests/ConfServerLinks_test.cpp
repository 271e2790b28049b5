/*
 * Raw loopback sockets drive the server here, to check what it keeps for each link: threads,
 * memory, log entries and client places. The helpers open a link, send one framed request and
 * detect a close by the server. Since the server notices links and requests in its own time, the
 * tests wait for a visible state, such as an empty client list or a marker request in the log,
 * before they compare numbers.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "Footprint.h"
#include "confserver/ConfServer.h"

namespace {

// Returns -1 on a failed connect, with the socket already closed; otherwise the caller owns the
// descriptor.
int ConnectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendRequest(int fd, std::uint16_t command, const std::string& body) {
  // The header goes out as its raw bytes in memory, in the machine's own byte order. The size
  // field has 16 bits, so a body must stay within 65535 bytes.
  ServerPacketHeader header{command, kServerStatusRequest, 0, static_cast<std::uint16_t>(body.size())};
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes += body;
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// True when the server closed the link: the read ends without a byte.
bool ClosedByServer(int fd) {
  char byte;
  // Blocks until something happens: 0 means an orderly close, while a received byte or an error
  // gives false.
  return recv(fd, &byte, 1, 0) == 0;
}

TEST(ConfServerLinks, ThreadsAndMemoryReturnToTheStartLevelAfterManyLinks) {
  // Called before the server starts any thread, so that allocator arenas do not blur the memory
  // comparison.
  UseFewAllocatorArenas();
  confserver::ConfServer server;
  const int port = server.Start();
  ASSERT_NE(port, 0);
  auto cycle = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const int fd = ConnectTo(port);
      ASSERT_GE(fd, 0);
      // The reply is never read; the link is closed at once, so the server also meets links that
      // end while it is answering.
      ASSERT_TRUE(SendRequest(fd, kServerCommandAlive, ""));
      close(fd);
    }
    // An ASSERT inside the lambda leaves the lambda and not the test.
    ASSERT_TRUE(WaitUntil([&] { return server.Clients().empty(); }));
  };
  cycle(50);  // the allocator and the accept path reach their working size
  const Footprint start = Footprint::Now();
  cycle(5000);
  // The last link's thread may still be on its way out; one ended thread waits to be joined.
  ASSERT_TRUE(WaitUntil([&] { return Footprint::Now().threads <= start.threads + 1; }));
  const Footprint end = Footprint::Now();
  // Not one mapping per link: an ended thread that is never joined keeps its
  // stack mapped.
  EXPECT_LE(end.mappings, start.mappings + 300);
  if (kResidentMemoryIsMeasured) {
    // The allowance of 16 MiB over 5000 links is a little over 3 KB a link, so a larger lasting
    // loss per link would show.
    EXPECT_LE(end.residentKb, start.residentKb + 16 * 1024);
  }
  EXPECT_LE(server.Requests().size(), confserver::kRequestLogMaxCount);
}

TEST(ConfServerLinks, TheRequestLogKeepsTheNewestRequestsWithinItsBounds) {
  struct Row {
    const char* name;
    int requests;
    std::size_t bodySize;
  };
  const Row rows[] = {
      {"bounded by count", static_cast<int>(confserver::kRequestLogMaxCount) + 10, 4},
      {"bounded by bytes", 400, kServerPacketMaxBody},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    confserver::ConfServer server;
    // The test never reads from its link, so both commands are made silent; unread replies would
    // otherwise pile up in the socket.
    server.SetSilent(1000);
    server.SetSilent(1001);
    ASSERT_NE(server.Start(), 0);
    const int fd = ConnectTo(server.Port());
    ASSERT_GE(fd, 0);
    for (int i = 0; i < row.requests; ++i) {
      std::string body = std::to_string(i);
      // Each body starts with its request's number, padded with dots. Four characters hold numbers
      // up to 9999; a longer one would be cut.
      body.resize(row.bodySize, '.');
      ASSERT_TRUE(SendRequest(fd, 1000, body));
    }
    // This marker travels on the same link after the numbered requests, so once it is logged,
    // those before it have been taken in as well.
    ASSERT_TRUE(SendRequest(fd, 1001, "last"));
    ASSERT_TRUE(server.WaitForRequests(1001, 1, 10000));
    const std::vector<confserver::Request> log = server.Requests();
    std::size_t bytes = 0;
    for (const confserver::Request& r : log) bytes += r.body.size();
    EXPECT_LE(log.size(), confserver::kRequestLogMaxCount);
    EXPECT_LE(bytes, confserver::kRequestLogMaxBytes);
    EXPECT_LT(log.size(), static_cast<std::size_t>(row.requests)) << "older requests leave the log";
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.back().body, "last");
    // Oldest first, and what is kept is the newest run without a gap.
    const int firstKept = row.requests - static_cast<int>(log.size() - 1);
    // One log entry is the marker. With 400 requests and a log of 101, 100 numbered ones remain
    // and the oldest must be number 300.
    EXPECT_EQ(log.front().body.substr(0, std::to_string(firstKept).size()), std::to_string(firstKept));
    close(fd);
  }
}

TEST(ConfServerLinks, LinksBeyondTheLimitAreRefusedAndToldToTheProgram) {
  confserver::ConfServer server;
  std::mutex mutex;
  std::vector<std::string> refused;
  // The callback fills the list from the server's side while the test polls it, hence the mutex in
  // both places.
  server.SetClientLimit(2, [&](const std::string& peer) {
    std::lock_guard<std::mutex> lock(mutex);
    refused.push_back(peer);
  });
  ASSERT_NE(server.Start(), 0);
  const int first = ConnectTo(server.Port());
  const int second = ConnectTo(server.Port());
  // Both places must be taken before the third link is opened, or the server might refuse a
  // different one.
  ASSERT_TRUE(server.WaitForClients(2, 5000));
  const int third = ConnectTo(server.Port());
  // Connecting succeeds even for a refused link, because the system completes the handshake; the
  // refusal shows as a close afterwards.
  ASSERT_GE(third, 0);
  EXPECT_TRUE(ClosedByServer(third));
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return refused.size() == 1;
  }));
  EXPECT_EQ(refused[0].rfind("127.0.0.1:", 0), 0u) << refused[0];
  EXPECT_EQ(server.Clients().size(), 2u);

  // A place freed by a closed link is taken by the next one.
  close(first);
  // The server has to notice the close first, or the fourth link would still find both places
  // taken.
  ASSERT_TRUE(WaitUntil([&] { return server.Clients().size() == 1; }));
  const int fourth = ConnectTo(server.Port());
  ASSERT_TRUE(server.WaitForClients(2, 5000));
  // An answered connect proves little, so a request that reaches the log shows that the fourth
  // link is served.
  ASSERT_TRUE(SendRequest(fourth, 1002, "served"));
  EXPECT_TRUE(server.WaitForRequests(1002, 1, 5000));
  for (int fd : {second, third, fourth}) close(fd);
}

}  // namespace
