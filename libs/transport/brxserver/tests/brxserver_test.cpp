/*
 * Runs the exported functions against a scripted server on loopback and checks replies, pushes,
 * time-outs, broken links and the alive check. The link, its settings and its callbacks are shared
 * by the whole process, so the fixture sets them up before its tests and disconnects afterwards.
 * Packets arrive on the reader thread, which is why the received lists sit behind a mutex and the
 * tests wait for conditions. Long waits are driven by a manual clock: a test either makes sure
 * that a thread is already waiting, or advances in small steps until the call returns.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BRXServer.h"
#include "ServerConnection.h"
#include "confserver/ConfServer.h"
#include "plat/clock.h"
#include "plat/win.h"

namespace {

using namespace std::chrono_literals;

// The owner window; counts the WM_SERVER_DISCONNECTED posted to it.
class OwnerWindow {
 public:
  OwnerWindow() {
    static const ATOM registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "BrxTestOwner";
      return RegisterClassA(&wc);
    }();
    (void)registered;
    hwnd_ = CreateWindowExA(0, "BrxTestOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  ~OwnerWindow() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  // Takes the posted notices from the queue; returns how many arrived so far.
  int Posts() {
    MSG msg;
    // The filter takes this one message and leaves others in the queue; the total is kept, so a
    // caller can compare it with an earlier count.
    while (PeekMessage(&msg, hwnd_, WM_SERVER_DISCONNECTED, WM_SERVER_DISCONNECTED, PM_REMOVE)) {
      ++posts_;
      EXPECT_EQ(msg.wParam, 0u);
      EXPECT_EQ(msg.lParam, 0);
    }
    return posts_;
  }

 private:
  HWND hwnd_ = nullptr;
  int posts_ = 0;
};

struct Received {
  std::uint16_t command;
  int size;
  std::string body;
};
std::mutex g_receivedMutex;
std::vector<Received> g_pushed;
std::vector<Received> g_documents;

int OnPush(const ServerPacket* packet, int size) {
  std::lock_guard<std::mutex> lock(g_receivedMutex);
  // The packet is lent for the call, so the body is copied. `size` counts the 8 header bytes too,
  // hence a size of 12 gives 4 body bytes.
  g_pushed.push_back({packet->header.command, size, std::string(packet->body, size - 8)});
  return 0;
}
int OnDocument(const ServerPacket* packet, int size) {
  std::lock_guard<std::mutex> lock(g_receivedMutex);
  g_documents.push_back({packet->header.command, size, std::string(packet->body, size - 8)});
  return 0;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
  // Real time, not the clock of plat: the limit must also run while a test holds a manual clock
  // still.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

std::unique_ptr<ServerPacket> MakeRequest(std::uint16_t command, const std::string& body = {}) {
  auto packet = std::make_unique<ServerPacket>();
  packet->header = {command, kServerStatusRequest, 0, static_cast<std::uint16_t>(body.size())};
  std::memcpy(packet->body, body.data(), body.size());
  return packet;
}

std::string BodyOf(const ServerPacket& packet) { return std::string(packet.body, packet.header.length); }

// A TCP port on loopback on which nothing listens.
int RefusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one; listen is never called, so a connect to it is refused.
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  close(fd);
  return ntohs(sa.sin_port);
}

class ServerLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logFolder_ = std::filesystem::temp_directory_path() /
                 ("brx-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The log writer does not create this folder, so without it no line would be written.
    std::filesystem::create_directories(logFolder_ / "Log");
    g_pushed.clear();
    g_documents.clear();
    BRXServer_Init(owner_.hwnd(), logFolder_.c_str());
    BRXServer_SetInfo("tester");
    BRXServer_SetConnectWaitTime(10);
    BRXServer_SetCallbackFunc(OnPush);
    BRXServer_SetCallbackFuncDoc(OnDocument);
    ASSERT_NE(server_.Start(), 0);
  }
  void TearDown() override {
    // Disconnecting first joins the reader and alive threads, so no callback runs and neither
    // thread waits on the manual clock when these are taken away below.
    BRXServer_DisconnectFromServer();
    BRXServer_SetCallbackFunc(nullptr);
    BRXServer_SetCallbackFuncDoc(nullptr);
    plat::SetClock(nullptr);
    clock_.reset();
    server_.Stop();
    std::filesystem::remove_all(logFolder_);
  }

  // Returns the server's number for the client. It takes the first entry, so an earlier client
  // must be gone before this is called again in one test.
  int ConnectClient() {
    EXPECT_EQ(BRXServer_ConnectToServer("127.0.0.1", server_.Port()), 1);
    EXPECT_TRUE(server_.WaitForClients(1, 5000));
    return server_.Clients().at(0);
  }

  // Pushes a marker and waits for it, so that everything pushed before it has been read.
  void Settle(int client) {
    const std::size_t before = [] {
      std::lock_guard<std::mutex> lock(g_receivedMutex);
      return g_pushed.size();
    }();
    // Command 3 is a push and packets are dispatched in the order of arrival, so once the marker
    // shows, the packets before it have been handled.
    ASSERT_TRUE(server_.Push(client, 3, 2, "marker"));
    ASSERT_TRUE(WaitUntil([&] {
      std::lock_guard<std::mutex> lock(g_receivedMutex);
      return g_pushed.size() > before;
    }));
  }

  // A manual clock for the test; it outlives every thread the test leaves running.
  plat::ManualClock& UseManualClock() {
    // To be called before the connect, so that the threads started later wait on this clock from
    // the beginning.
    clock_ = std::make_unique<plat::ManualClock>();
    plat::SetClock(clock_.get());
    return *clock_;
  }

  std::unique_ptr<plat::ManualClock> clock_;
  std::filesystem::path logFolder_;
  OwnerWindow owner_;
  confserver::ConfServer server_;
};

TEST_F(ServerLinkTest, RequestGetsTheScriptedReply) {
  server_.SetReply(315, 2, "a\x01" "b\x02");
  ConnectClient();
  auto request = MakeRequest(315, "user\x02");
  ServerPacket reply{};
  ASSERT_EQ(BRXServer_SendPacket(request.get(), &reply, 1, 20000), 1);
  EXPECT_EQ(reply.header.command, 315);
  EXPECT_EQ(reply.header.status, 2);
  EXPECT_EQ(BodyOf(reply), "a\x01" "b\x02");
  const auto recorded = server_.RequestsFor(315);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].header.status, 1);
  EXPECT_EQ(recorded[0].body, "user\x02");

  // Without waiting nothing stays registered: the reply that follows is dropped.
  ASSERT_EQ(BRXServer_SendPacket(request.get(), nullptr, 0, 20000), 1);
  ASSERT_TRUE(server_.WaitForRequests(315, 2, 5000));
}

TEST_F(ServerLinkTest, PushedAndDocumentCommandsGoToTheirCallbacks) {
  const int client = ConnectClient();
  for (std::uint16_t command : {246, 461, 671}) ASSERT_TRUE(server_.Push(client, command, 2, "push"));
  ASSERT_TRUE(server_.Push(client, 208, 2, "page"));
  ASSERT_TRUE(server_.Push(client, 55, 2, ""));  // empty body: size 8
  ASSERT_TRUE(WaitUntil([] {
    std::lock_guard<std::mutex> lock(g_receivedMutex);
    return g_pushed.size() == 4 && g_documents.size() == 1;
  }));
  std::lock_guard<std::mutex> lock(g_receivedMutex);
  EXPECT_EQ(g_pushed[0].command, 246);
  EXPECT_EQ(g_pushed[1].command, 461);
  EXPECT_EQ(g_pushed[2].command, 671);
  EXPECT_EQ(g_pushed[0].size, 12);
  EXPECT_EQ(g_pushed[0].body, "push");
  EXPECT_EQ(g_pushed[3].command, 55);
  EXPECT_EQ(g_pushed[3].size, 8);
  EXPECT_EQ(g_documents[0].command, 208);
  EXPECT_EQ(g_documents[0].body, "page");
}

TEST_F(ServerLinkTest, OtherCommandsAreRepliesToTheWaitingRequest) {
  // The server records 500 without answering, so the only possible answer is what the test pushes.
  server_.SetSilent(500);
  const int client = ConnectClient();
  for (std::uint16_t command : {97, 0, 1, 2, 799}) {
    SCOPED_TRACE(command);
    const std::size_t sent = server_.RequestsFor(500).size();
    auto request = MakeRequest(500);
    ServerPacket reply{};
    auto result = std::async(std::launch::async, [&] { return BRXServer_SendPacket(request.get(), &reply, 1, 20000); });
    // The reply slot is registered before the send, so once the server has the request, a pushed
    // packet finds the slot ready.
    ASSERT_TRUE(server_.WaitForRequests(500, sent + 1, 5000));
    ASSERT_TRUE(server_.Push(client, command, 2, "answer"));
    ASSERT_EQ(result.get(), 1);
    EXPECT_EQ(reply.header.command, command);
    EXPECT_EQ(BodyOf(reply), "answer");
  }
  std::lock_guard<std::mutex> lock(g_receivedMutex);
  EXPECT_TRUE(g_pushed.empty());
}

TEST_F(ServerLinkTest, LateAndUnexpectedRepliesAreDropped) {
  plat::ManualClock& clock = UseManualClock();
  server_.SetSilent(300);
  server_.SetSilent(301);
  const int client = ConnectClient();

  // A reply with nobody waiting is dropped.
  ASSERT_TRUE(server_.Push(client, 555, 2, "stray"));
  // The stray must have been read before the next request registers, or it would be taken as that
  // request's reply.
  Settle(client);

  auto first = MakeRequest(300);
  ServerPacket firstReply{};
  auto timedOut = std::async(std::launch::async, [&] { return BRXServer_SendPacket(first.get(), &firstReply, 1, 20000); });
  ASSERT_TRUE(server_.WaitForRequests(300, 1, 5000));
  // Clock time moved before the wait began only adds to the total.
  int advanced = 0;
  // Each round gives the call 10 ms of real time to end, then moves the clock by 1 s; the limit of
  // 60 s keeps a call that does not time out from looping forever.
  while (timedOut.wait_for(10ms) != std::future_status::ready && advanced < 60000) {
    clock.Advance(1000);
    advanced += 1000;
  }
  // The total may be more than the 20000 ms asked for, since steps made before the wait began do
  // not count for it.
  EXPECT_GE(advanced, 20000);
  ASSERT_EQ(timedOut.get(), 0);

  auto second = MakeRequest(301);
  ServerPacket secondReply{};
  auto waiting = std::async(std::launch::async, [&] { return BRXServer_SendPacket(second.get(), &secondReply, 1, 20000); });
  ASSERT_TRUE(server_.WaitForRequests(301, 1, 5000));
  // 300 is on the list of abandoned commands and differs from the waiting 301, so it is dropped
  // and the slot stays free for the packet that follows.
  ASSERT_TRUE(server_.Push(client, 300, 2, "late"));  // the timed-out request's reply
  ASSERT_TRUE(server_.Push(client, 301, 2, "mine"));
  ASSERT_EQ(waiting.get(), 1);
  EXPECT_EQ(secondReply.header.command, 301);
  EXPECT_EQ(BodyOf(secondReply), "mine");
  EXPECT_EQ(firstReply.header.command, 0) << "nothing is written to a buffer after its request gave up";
}

TEST_F(ServerLinkTest, ConcurrentRequestsTakeTurns) {
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  // The handler holds the first reply back until the gate opens, so the first call stays inside
  // SendPacket and keeps requestLock_.
  server_.SetHandler(400, [open](const confserver::Request&) {
    open.wait();
    return std::optional<confserver::Reply>(confserver::Reply{2, "first"});
  });
  server_.SetReply(401, 2, "second");
  ConnectClient();

  auto a = MakeRequest(400);
  auto b = MakeRequest(401);
  ServerPacket replyA{}, replyB{};
  auto first = std::async(std::launch::async, [&] { return BRXServer_SendPacket(a.get(), &replyA, 1, 20000); });
  ASSERT_TRUE(server_.WaitForRequests(400, 1, 5000));
  auto second = std::async(std::launch::async, [&] { return BRXServer_SendPacket(b.get(), &replyB, 1, 20000); });
  EXPECT_FALSE(server_.WaitForRequests(401, 1, 100)) << "the second request waits for the first reply";
  gate.set_value();
  ASSERT_EQ(first.get(), 1);
  ASSERT_EQ(second.get(), 1);
  EXPECT_EQ(BodyOf(replyA), "first");
  EXPECT_EQ(BodyOf(replyB), "second");
}

TEST(ServerLinkSettings, ConnectWaitStoringRules) {
  struct Case {
    int given;
    int stored;
  };
  // 2 and 31 lie just outside the accepted range, 3 and 30 on its edges; the function returns its
  // argument even when it stores 10.
  for (const Case& c : {Case{2, 10}, Case{3, 3}, Case{5, 5}, Case{30, 30}, Case{31, 10}, Case{-1, 10}}) {
    EXPECT_EQ(BRXServer_SetConnectWaitTime(c.given), c.given);
    std::lock_guard<std::mutex> lock(brx::Settings().mutex);
    EXPECT_EQ(brx::Settings().connectWaitSeconds, c.stored) << c.given;
  }
}

// Connects from a thread of its own in a fresh network namespace: there even
// the loopback interface is down, so no network has a route, whatever the
// machine's own routes are, and the connect fails at once as unreachable.
std::future<int> ConnectWithoutRoutes(int port) {
  // unshare changes the namespace of the calling thread alone, so the rest of the process keeps
  // its network; the detached thread reports through the promise.
  std::promise<int> result;
  std::future<int> future = result.get_future();
  std::thread([port, result = std::move(result)]() mutable {
    if (unshare(CLONE_NEWNET) != 0) {
      result.set_value(-errno);
      return;
    }
    result.set_value(BRXServer_ConnectToServer("127.0.0.1", port));
  }).detach();
  return future;
}

TEST(ServerLinkSettings, UnreachableServerFailsOnlyAfterTheConnectWait) {
  struct Case {
    const char* name;
    std::function<std::future<int>(int port)> connect;
  };
  // A refusal is found when poll wakes and SO_ERROR is read, a missing route already by connect
  // itself; both must then wait out the deadline.
  const Case cases[] = {
      {"refused", [](int port) { return std::async(std::launch::async, BRXServer_ConnectToServer, "127.0.0.1", port); }},
      {"no route", ConnectWithoutRoutes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::ManualClock clock;
    plat::SetClock(&clock);
    BRXServer_SetConnectWaitTime(3);  // stored, but a connect waits 10 s and stores 10
    std::future<int> result = c.connect(RefusedPort());
    // Clock time moved before the connect began only adds to the total.
    int advanced = 0;
    while (result.wait_for(10ms) != std::future_status::ready && advanced < 40000) {
      clock.Advance(500);
      advanced += 500;
    }
    const int connected = result.get();
    // The clock is a local of this round, so it is taken out before a failed assertion can leave
    // the function.
    plat::SetClock(nullptr);
    ASSERT_NE(connected, -EPERM) << "creating a network namespace needs root";
    EXPECT_EQ(connected, 0);
    EXPECT_GE(advanced, 10000);
    EXPECT_LT(advanced, 20000);
    {
      std::lock_guard<std::mutex> lock(brx::Settings().mutex);
      EXPECT_EQ(brx::Settings().connectWaitSeconds, 10);
    }
    auto request = MakeRequest(1);
    ServerPacket reply{};
    EXPECT_EQ(BRXServer_SendPacket(request.get(), &reply, 1, 20000), 0) << "no link";
  }
}

TEST(ServerLinkSettings, UserIdInTheLogFileNameIsAPlainFileName) {
  struct Case {
    const char* given;
    const char* stored;
  };
  // What follows the last slash, backslash or colon is kept, and a bare dot or double dot becomes
  // empty, while dots inside a name stay.
  const Case cases[] = {
      {"tester", "tester"},           {"../../etc/passwd", "passwd"}, {"a\\b\\c", "c"}, {"C:evil", "evil"},
      {"..", ""},                     {".", ""},                      {"dir/", ""},     {"a..b", "a..b"},
  };
  for (const Case& c : cases) {
    BRXServer_SetInfo(c.given);
    std::lock_guard<std::mutex> lock(brx::Settings().mutex);
    EXPECT_EQ(brx::Settings().info, c.stored) << c.given;
  }
}

TEST_F(ServerLinkTest, BrokenLinksAreReportedOnceAndLogged) {
  struct Case {
    const char* name;
    std::function<void(confserver::ConfServer&, int)> breakIt;
  };
  // The reader sees the first as the end of the stream and the second as a header that cannot be
  // framed; both lead to OnSocketError.
  const Case cases[] = {
      {"server closes", [](confserver::ConfServer& s, int c) { s.DropClient(c); }},
      {"oversized body length",
       [](confserver::ConfServer& s, int c) {
         const ServerPacketHeader header{246, 2, 0, kServerPacketMaxBody + 1};
         s.SendRaw(c, std::string(reinterpret_cast<const char*>(&header), sizeof header));
       }},
  };
  server_.SetSilent(600);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = owner_.Posts();
    const int client = ConnectClient();
    auto request = MakeRequest(600);
    ServerPacket reply{};
    auto waiting = std::async(std::launch::async, [&] { return BRXServer_SendPacket(request.get(), &reply, 1, 20000); });
    ASSERT_TRUE(server_.WaitForRequests(600, 1, 5000));
    c.breakIt(server_, client);
    EXPECT_EQ(waiting.get(), 0) << "a waiting request ends with the link";
    // The waiting request is released before the notice is posted, so the notice may come a little
    // after the result.
    ASSERT_TRUE(WaitUntil([&] { return owner_.Posts() == before + 1; }));
    EXPECT_EQ(BRXServer_SendPacket(request.get(), &reply, 0, 0), 0);
    EXPECT_EQ(BRXServer_DisconnectFromServer(), 0);
    EXPECT_EQ(owner_.Posts(), before + 1);
    // Otherwise the next round would find the recorded 600 of this one and not wait for its own.
    server_.ClearRequests();
    // ConnectClient takes the first client, so the old one must be gone.
    ASSERT_TRUE(WaitUntil([&] { return server_.Clients().empty(); }));
  }
  {
    std::lock_guard<std::mutex> lock(g_receivedMutex);
    EXPECT_TRUE(g_pushed.empty()) << "nothing of the oversized packet is dispatched";
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::snprintf(name, sizeof name, "tester-PLMTServer_%04d%02d%02d.log", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  // The line is written before the notice is posted, so after the waits above it is already in the
  // file.
  std::ifstream log(logFolder_ / "Log" / name);
  std::string line;
  ASSERT_TRUE(std::getline(log, line));
  EXPECT_NE(line.find("] [PLMTServer] Socket Error Code : "), std::string::npos) << line;
}

TEST_F(ServerLinkTest, AliveCheckSendsEveryTenSecondsWithoutReply) {
  plat::ManualClock& clock = UseManualClock();
  ConnectClient();
  brx::CServerConnection& link = brx::Connection();
  const int waits = link.AliveWaitsForTests();
  BRXServer_StartAliveCheck();
  // From this point the due time is set; a clock moved earlier would only shift it by the same
  // amount.
  ASSERT_TRUE(WaitUntil([&] { return link.AliveWaitsForTests() == waits + 1; }));
  clock.Advance(10000);
  ASSERT_TRUE(server_.WaitForRequests(97, 1, 5000));
  ASSERT_TRUE(WaitUntil([&] { return link.AliveWaitsForTests() == waits + 2; }));
  // One millisecond short of the period: 9999 sends nothing, and the next 1 makes it 10000 and
  // sends.
  clock.Advance(9999);
  EXPECT_FALSE(server_.WaitForRequests(97, 2, 50));
  clock.Advance(1);
  ASSERT_TRUE(server_.WaitForRequests(97, 2, 5000));
  const auto alive = server_.RequestsFor(97);
  EXPECT_EQ(alive[0].header.status, 1);
  EXPECT_EQ(alive[0].header.length, 0);
  EXPECT_EQ(owner_.Posts(), 0);
}

// A peer that accepts and then neither reads nor closes.
class SilentPeer {
 public:
  SilentPeer() {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    // The system completes a connect from the backlog, so the client can connect before Accept is
    // called on the same thread.
    listen(listen_, 1);
    socklen_t len = sizeof sa;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
  }
  ~SilentPeer() {
    if (accepted_ >= 0) close(accepted_);
    close(listen_);
  }
  void Accept() { accepted_ = accept(listen_, nullptr, nullptr); }
  int port() const { return port_; }

 private:
  int listen_ = -1;
  int accepted_ = -1;
  int port_ = 0;
};

TEST_F(ServerLinkTest, SeventhFailedAliveSendReportsTheLinkOnce) {
  plat::ManualClock& clock = UseManualClock();
  SilentPeer peer;
  ASSERT_EQ(BRXServer_ConnectToServer("127.0.0.1", peer.port()), 1);
  peer.Accept();
  brx::CServerConnection& link = brx::Connection();
  // The peer stays open and silent, so the reader notices nothing and the failures come from the
  // alive sends alone.
  ASSERT_EQ(shutdown(link.SocketForTests(), SHUT_WR), 0);  // every send fails from now on

  int waits = link.AliveWaitsForTests();
  // Moves the clock one alive period once the alive thread waits for it.
  auto nextPeriod = [&] {
    // Each call needs a wait begun since the last one, so no advance is spent before the next due
    // time is set.
    ASSERT_TRUE(WaitUntil([&] { return link.AliveWaitsForTests() > waits; }));
    waits = link.AliveWaitsForTests();
    clock.Advance(10000);
  };
  BRXServer_StartAliveCheck();
  nextPeriod();
  ASSERT_TRUE(WaitUntil([&] { return link.AliveFailuresForTests() == 1; }));
  BRXServer_StartAliveCheck();  // no second thread; the count starts again
  EXPECT_EQ(link.AliveFailuresForTests(), 0);
  // The limit of 6 must be passed, not just reached, so six failures after the reset report
  // nothing.
  for (int failures = 1; failures <= 6; ++failures) {
    nextPeriod();
    ASSERT_TRUE(WaitUntil([&] { return link.AliveFailuresForTests() == failures; })) << failures;
  }
  EXPECT_EQ(owner_.Posts(), 0) << "six failures leave the link open";
  nextPeriod();
  ASSERT_TRUE(WaitUntil([&] { return link.AliveFailuresForTests() == 7; }));
  ASSERT_TRUE(WaitUntil([&] { return owner_.Posts() == 1; }));
  // Later failures reach OnSocketError again, as does the reader once the socket is shut down;
  // neither posts a second notice.
  for (int more = 8; more <= 9; ++more) {
    nextPeriod();
    ASSERT_TRUE(WaitUntil([&] { return link.AliveFailuresForTests() == more; }));
  }
  EXPECT_EQ(owner_.Posts(), 1);
}

TEST(ServerLinkLocalAddress, CopiedWithoutTerminatingZero) {
  char buffer[32];
  // The filler shows whether anything is written behind the address.
  std::memset(buffer, 'x', sizeof buffer);
  const int n = BRXServer_GetLocalhostIP(buffer);
  ASSERT_GE(n, 0);
  ASSERT_LT(n, 16);
  EXPECT_EQ(buffer[n], 'x');
  // The length is 0 when no IPv4 address is found for the host's own name; then there is nothing
  // to parse.
  if (n > 0) {
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, std::string(buffer, n).c_str(), &parsed), 1);
  }
}

}  // namespace
