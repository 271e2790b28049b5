#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <udt/udt.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Footprint.h"
#include "relayserver/RelayPeer.h"
#include "relayserver/RelayServer.h"

namespace {

// One UDT link to the server. Every link of a test leaves from one local UDP
// port, so the client side of the library keeps one socket and its two
// threads however many links come and go.
class Link {
 public:
  Link(int serverPort, int localPort) {
    socket_ = UDT::socket(AF_INET, SOCK_STREAM, 0);
    const bool reuse = true;
    UDT::setsockopt(socket_, 0, UDT_REUSEADDR, &reuse, sizeof reuse);
    const linger noLinger{0, 0};
    UDT::setsockopt(socket_, 0, UDT_LINGER, &noLinger, sizeof noLinger);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(localPort));
    inet_pton(AF_INET, "127.0.0.1", &local.sin_addr);
    UDT::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in sa = local;
    sa.sin_port = htons(static_cast<std::uint16_t>(serverPort));
    connected_ = UDT::connect(socket_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != UDT::ERROR;
    if (!connected_) error_ = UDT::getlasterror().getErrorMessage();
  }
  ~Link() { UDT::close(socket_); }
  bool connected() const { return connected_; }
  // "127.0.0.1:<local port>", as the server names the link.
  std::string peer() const {
    sockaddr_in local{};
    int length = sizeof local;
    UDT::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
    return "127.0.0.1:" + std::to_string(ntohs(local.sin_port));
  }
  const std::string& error() const { return error_; }

 private:
  UDTSOCKET socket_;
  bool connected_ = false;
  std::string error_;
};

int FreeUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  close(fd);
  return ntohs(sa.sin_port);
}

class RelayServerLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    UseFewAllocatorArenas();
    UDT::startup();
    ASSERT_NE(server_.Start(), 0);
    // The first link binds the shared local port; later links reuse it.
    first_ = std::make_unique<Link>(server_.Port(), 0);
  }
  void TearDown() override {
    first_.reset();
    server_.Stop();
    UDT::cleanup();
  }
  bool WaitForLinks(std::size_t count) {
    // The safety net is long: a link closed by the client is seen when its
    // notice arrives, or (should the datagram be lost) when the link times out.
    return server_.WaitFor([&](const std::vector<relayserver::MemberInfo>& m) { return m.size() == count; }, 60000);
  }

  relayserver::RelayServer server_;
  std::unique_ptr<Link> first_;
};

TEST_F(RelayServerLinks, ThreadsAndMemoryReturnToTheStartLevelAfterManyLinks) {
  ASSERT_TRUE(first_->connected());
  const int localPort = FreeUdpPort();
  auto cycle = [&](int count) {
    for (int i = 0; i < count; ++i) {
      // A handshake datagram may be lost on a loaded machine: the link is tried again.
      bool connected = false;
      std::string error;
      for (int attempt = 0; attempt < 5 && !connected; ++attempt) {
        Link link(server_.Port(), localPort);
        connected = link.connected();
        error = link.error();
      }
      ASSERT_TRUE(connected) << "link " << i << ": " << error;
    }
    ASSERT_TRUE(WaitForLinks(1));
  };
  cycle(50);
  const Footprint start = Footprint::Now();
  cycle(5000);
  // Ended link threads are joined, and the memory of closed links goes back to
  // the system within a few seconds (the library frees it late).
  ASSERT_TRUE(WaitUntil([&] {
    const Footprint now = Footprint::Now();
    return now.threads <= start.threads + 1 &&
           (!kResidentMemoryIsMeasured || now.residentKb <= start.residentKb + 32 * 1024);
  }, std::chrono::seconds(30)));
  const Footprint end = Footprint::Now();
  // Not one mapping per link: an ended thread that is never joined keeps its stack mapped.
  EXPECT_LE(end.mappings, start.mappings + 200);
  if (kResidentMemoryIsMeasured) {
    EXPECT_LE(end.residentKb, start.residentKb + 32 * 1024);
  }
}

TEST_F(RelayServerLinks, LinksBeyondTheLimitAreRefusedAndToldToTheProgram) {
  std::mutex mutex;
  std::vector<std::string> refused;
  server_.SetLinkLimit(3, [&](const std::string& peer) {
    std::lock_guard<std::mutex> lock(mutex);
    refused.push_back(peer);
  });
  // Members that logged in, so the server can close them itself (a close from
  // the client side is seen only when its notice arrives).
  RelayPeer kim("kim"), lee("lee");
  ASSERT_TRUE(kim.Connect(server_.Port()) && kim.LoginAndJoin(1));
  ASSERT_TRUE(lee.Connect(server_.Port()) && lee.LoginAndJoin(1));
  ASSERT_TRUE(WaitForLinks(3));
  // A loaded machine may lose the handshake (the link is tried again), and a
  // client that repeats its handshake before the answer comes reaches the
  // server twice as the same address and port: refused twice, one link still.
  std::set<std::string> beyondPeers;
  auto refusedPeers = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return std::set<std::string>(refused.begin(), refused.end());
  };
  for (int attempt = 0; attempt < 5 && refusedPeers().empty(); ++attempt) {
    Link beyond(server_.Port(), 0);
    beyondPeers.insert(beyond.peer());
    WaitUntil([&] { return !refusedPeers().empty(); }, std::chrono::seconds(beyond.connected() ? 10 : 1));
  }
  ASSERT_FALSE(refusedPeers().empty());
  for (const std::string& peer : refusedPeers()) EXPECT_EQ(beyondPeers.count(peer), 1u) << peer;
  EXPECT_EQ(server_.Members().size(), 3u);

  // A place freed by a closed link is taken by the next one.
  server_.DropMember("lee");
  ASSERT_TRUE(WaitForLinks(2));
  RelayPeer park("park");
  ASSERT_TRUE(park.Connect(server_.Port()) && park.LoginAndJoin(1));
  EXPECT_TRUE(WaitForLinks(3));
  for (const std::string& peer : refusedPeers())
    EXPECT_EQ(beyondPeers.count(peer), 1u) << peer << " refused; park is " << park.address << ":" << park.port;
}

}  // namespace
