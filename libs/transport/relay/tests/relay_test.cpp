/*
 * Runs the relay client library against a relay server started by the test, and checks its member
 * table, status model, traffic table and address choice on their own. The RelayTest fixture starts
 * the server, then the library on the server's port; tests call the exported functions and look at
 * the server's member list, the status window or the deliveries and traffic reports that callbacks
 * store in globals. RelayStreamTest hands bytes straight to the link instead. Notices and timers
 * arrive as window messages, so a test waiting for them has to pump its queue, and a manual clock
 * replaces real waiting for timeouts.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <tuple>

#include "PLMTRUDPorxy.h"
#include "RelayClient.h"
#include "relayserver/RelayPeer.h"
#include "plat/clock.h"
#include "plat/listview.h"
#include "plat/testdriver.h"
#include "plat/win.h"
#include "relayserver/RelayServer.h"

namespace {

using namespace std::chrono_literals;

struct Delivery {
  int channel;
  std::string sender;
  std::string data;
};
// Held while a callback appends and while Deliveries copies, so that a callback on another thread
// cannot change a vector that is being copied.
std::mutex g_mutex;
std::vector<Delivery> g_deliveries;
// Direction, channel and bytes as reported: direction 0 is a send and 1 a receipt.
std::vector<std::tuple<int, int, int>> g_traffic;

// The callback is told the sender and the data but not the channel, so each channel gets its own
// instantiation with the number built in. The payload is copied by its length, so it may hold zero
// bytes and need not outlive the call.
template <int Channel>
int Deliver(const char* sender, const void* payload, int length) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_deliveries.push_back({Channel, sender, std::string(static_cast<const char*>(payload), length)});
  return 0;
}
const RelayReceiveCallback kCallbacks[kRelayChannelCount] = {Deliver<0>, Deliver<1>, Deliver<2>, Deliver<3>, Deliver<4>,
                                                            Deliver<5>, Deliver<6>, Deliver<7>, Deliver<8>};

void OnTraffic(int direction, int channel, int bytes) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_traffic.emplace_back(direction, channel, bytes);
}

// Gives a copy, so the checks that follow run without the lock and cannot hold up a callback.
std::vector<Delivery> Deliveries() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_deliveries;
}

// Polls the condition about every millisecond and dispatches the calling thread's window messages
// in between; without that, a timer tick or a disconnect notice would stay in the queue and the
// condition might never come true. The limit runs on the real steady clock, so a manual clock does
// not shorten it.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Builds one packet as it travels in the stream: the header, then the payload. The header's length
// field has 16 bits and counts the payload alone, so "voice" gives 5. The id is cut to
// kRelayIdSize - 1 characters and so keeps its ending zero.
std::string Packet(std::uint8_t type, const char* sender, const std::string& payload, std::uint8_t flag = 1) {
  std::string bytes(kRelayHeaderSize, '\0');
  RelayPacketHeader header{};
  header.type = type;
  header.flag = flag;
  std::strncpy(header.senderId, sender, kRelayIdSize - 1);
  header.length = static_cast<std::uint16_t>(payload.size());
  std::memcpy(bytes.data(), &header, sizeof header);
  return bytes + payload;
}

// Puts the target prefix in front of the data. A negative announced writes the true size; another
// value is written as it stands, so "short" with 6 announces one byte more than follows.
std::string MemberPayload(const char* target, const std::string& data, int announced = -1) {
  RelayTargetPrefix prefix{};
  std::strncpy(prefix.targetId, target, kRelayIdSize - 1);
  prefix.length = static_cast<std::uint16_t>(announced < 0 ? data.size() : announced);
  return std::string(reinterpret_cast<const char*>(&prefix), sizeof prefix) + data;
}

using Rows = std::vector<std::vector<std::string>>;

// What a list view shows: every row's texts, `columns` per row.
Rows ListRows(HWND list, int columns) {
  Rows rows;
  const int count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    std::vector<std::string>& texts = rows.emplace_back();
    for (int column = 0; column < columns; ++column) {
      // Texts of 64 characters or more would come back cut, so the expected texts have to be
      // shorter.
      char text[64] = {};
      LVITEM item{};
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
      texts.emplace_back(text);
    }
  }
  return rows;
}

std::vector<std::pair<std::string, int>> ListColumns(HWND list) {
  std::vector<std::pair<std::string, int>> columns;
  // The number of columns is not asked for: the first index without a column makes the message
  // fail and ends the loop.
  for (int index = 0;; ++index) {
    char title[32] = {};
    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = title;
    column.cchTextMax = sizeof title;
    if (!SendMessage(list, LVM_GETCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column))) break;
    columns.emplace_back(title, column.cx);
  }
  return columns;
}

// Counts the disconnect notices in its window procedure, so that a notice is
// counted whichever loop dispatches it (WaitUntil dispatches all it finds).
class OwnerWindow {
 public:
  OwnerWindow() {
    // A class name can be registered once per process, while the tests make many windows; the
    // static runs the registration at the first construction only.
    static const ATOM registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = &OwnerWindow::Proc;
      wc.lpszClassName = "RelayTestOwner";
      return RegisterClassA(&wc);
    }();
    (void)registered;
    hwnd_ = CreateWindowExA(0, "RelayTestOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The pointer is stored after creation, so messages sent while the window is being created
    // find none; Proc checks for null before it counts.
    SetWindowLongPtr(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~OwnerWindow() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  // Dispatches the notices still queued for this window before reading the count, so one that was
  // posted but not yet pumped is included. The count is a running total and is not reset.
  int Disconnects() {
    MSG msg;
    while (PeekMessage(&msg, hwnd_, WM_RELAY_DISCONNECTED, WM_RELAY_DISCONNECTED, PM_REMOVE)) DispatchMessage(&msg);
    return count_;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_RELAY_DISCONNECTED) return DefWindowProc(hwnd, message, wParam, lParam);
    if (auto* self = reinterpret_cast<OwnerWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA))) ++self->count_;
    return 0;
  }

  HWND hwnd_ = nullptr;
  int count_ = 0;
};

// Gives each test its own server, owner window and log folder, and keeps the library started from
// SetUp to TearDown with alice as the local user.
class RelayTest : public ::testing::Test {
 protected:
  // The server comes first because Init needs the port it listens on. The process id and test name
  // keep the log folders of parallel runs apart. The globals are cleared because they still hold
  // the previous test's data.
  void SetUp() override {
    logFolder_ = std::filesystem::temp_directory_path() /
                 ("relay-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    g_deliveries.clear();
    g_traffic.clear();
    ASSERT_NE(server_.Start(), 0);
    ASSERT_EQ(PLMTRUDProxy_Init(owner_.hwnd(), logFolder_.c_str(), server_.Port()), 1);
    PLMTRUDProxy_SetSelfInfo("alice", 1);
    for (int channel = 0; channel < kRelayChannelCount; ++channel) PLMTRUDProxy_SetCallback(channel, kCallbacks[channel]);
  }
  // The order matters: the library is released while its clock, the server and the owner window
  // still exist. The clock is then unset before it is destroyed, and the log folder is removed
  // last.
  void TearDown() override {
    PLMTRUDProxy_Release();
    for (int channel = 0; channel < kRelayChannelCount; ++channel) PLMTRUDProxy_SetCallback(channel, nullptr);
    PLMTRUDProxy_SCBNetworkStatus(nullptr);
    plat::SetClock(nullptr);
    clock_.reset();
    server_.Stop();
    std::filesystem::remove_all(logFolder_);
  }

  // Logs in and checks that the library was given the address and port the server sees. The server
  // must hold alice alone, so other peers have to connect afterwards. A failed ASSERT leaves this
  // helper, not the calling test.
  void Login() {
    char address[32] = {};
    int port = 0;
    ASSERT_EQ(PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &port), 1);
    EXPECT_STREQ(address, "127.0.0.1");
    ASSERT_TRUE(server_.WaitFor([](const auto& m) { return m.size() == 1 && m[0].userId == "alice"; }, 5000));
    EXPECT_EQ(port, server_.Members()[0].port);
  }

  // Joins the files of the Log folder in whatever order the directory gives them, so tests search
  // for single texts and not for a sequence across files.
  std::string LogText() {
    std::ostringstream all;
    for (const auto& entry : std::filesystem::directory_iterator(logFolder_ / "Log")) {
      std::ifstream file(entry.path());
      all << file.rdbuf();
    }
    return all.str();
  }

  // A manual clock for the test; it outlives every thread the test leaves running.
  plat::ManualClock& UseManualClock() {
    clock_ = std::make_unique<plat::ManualClock>();
    plat::SetClock(clock_.get());
    return *clock_;
  }

  std::unique_ptr<plat::ManualClock> clock_;
  std::filesystem::path logFolder_;
  OwnerWindow owner_;
  relayserver::RelayServer server_;
};

TEST_F(RelayTest, LoginJoinAndExitThroughTheRelayServer) {
  Login();
  ASSERT_EQ(PLMTRUDProxy_ConfJoin(77), 1);
  ASSERT_TRUE(server_.WaitFor([](const auto& m) { return m[0].joined && m[0].conferenceId == 77; }, 5000));
  // Bob is added so that the exit has a record to clear and the log a user id to show.
  ASSERT_EQ(PLMTRUDProxy_AddRmtInConf("bob", "10.0.0.2", 7085, "1.2.3.4", 4000, 0, 1), 1);
  ASSERT_EQ(PLMTRUDProxy_ConfExit(), 1);
  EXPECT_FALSE(relay::Client()->members().Find("bob")) << "a successful exit empties the member table";
  ASSERT_TRUE(server_.WaitFor([](const auto& m) { return !m[0].joined; }, 5000));

  PLMTRUDProxy_Logout();
  ASSERT_TRUE(server_.WaitFor([](const auto& m) { return m.empty(); }, 5000)) << "logout drops the member";
  EXPECT_EQ(owner_.Disconnects(), 0) << "logout posts nothing";
  EXPECT_EQ(PLMTRUDProxy_SendUDPPacket(1, "x", 1), 0) << "no link";

  const std::string log = LogText();
  EXPECT_NE(log.find("] [ProxyServer] [Server IP : 127.0.0.1]"), std::string::npos) << log;
  EXPECT_NE(log.find("[ProxyServer] [User ID : bob]"), std::string::npos);
}

// Silences one request type at a time and checks that its call fails, and not before five seconds
// have passed on the library's clock. The calls block, so each runs on another thread while this
// one moves the clock.
TEST_F(RelayTest, UnansweredRequestsGiveUpAfterFiveSeconds) {
  Login();
  plat::ManualClock& clock = UseManualClock();
  ASSERT_EQ(PLMTRUDProxy_AddRmtInConf("bob", "10.0.0.2", 7085, "1.2.3.4", 4000, 0, 1), 1);
  struct Case {
    std::uint8_t type;
    std::function<int()> call;
  };
  const Case cases[] = {{kRelayJoin, [] { return PLMTRUDProxy_ConfJoin(5); }},
                        {kRelayExit, [] { return PLMTRUDProxy_ConfExit(); }},
                        {kRelayLogin, [] {
                           char address[32];
                           int port;
                           return PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &port);
                         }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    server_.SetSilent(c.type, true);
    auto result = std::async(std::launch::async, c.call);
    int advanced = 0;
    // Each round gives the call 10 ms of real time and then adds 250 ms, so 5000 is reached after
    // 20 rounds. The cap of 20000 ends the loop after 80 rounds if the call does not give up.
    while (result.wait_for(10ms) != std::future_status::ready && advanced < 20000) {
      clock.Advance(250);
      advanced += 250;
    }
    EXPECT_GE(advanced, 5000);
    EXPECT_EQ(result.get(), 0);
    // Answers are restored so that the next case meets only its own silence.
    server_.SetSilent(c.type, false);
  }
  EXPECT_TRUE(relay::Client()->members().Find("bob")) << "a failed exit keeps the members";
  EXPECT_NE(LogText().find("[Failed to login to server]"), std::string::npos);
}

TEST_F(RelayTest, KeepAliveEveryFiveSecondsFromTheWindowTimer) {
  // Set before the login, so that the keep-alive period is measured on this clock from its start.
  plat::ManualClock& clock = UseManualClock();
  Login();
  clock.Advance(5000);
  // The count must be exactly 1, so a surplus keep-alive fails here too. WaitUntil also dispatches
  // the window timer that sends it.
  ASSERT_TRUE(WaitUntil([&] { return server_.Members()[0].keepAlives == 1; }));
  clock.Advance(5000);
  ASSERT_TRUE(WaitUntil([&] { return server_.Members()[0].keepAlives == 2; }));
}

// Sends along three routes in both directions on each channel: to the conference, to an address
// and to a member by id. kRelayChannelTypes gives the packet type that a route uses on a channel.
TEST_F(RelayTest, MembersExchangeDataOnAllNineChannels) {
  Login();
  ASSERT_EQ(PLMTRUDProxy_ConfJoin(9), 1);
  RelayPeer bob("bob");
  ASSERT_TRUE(bob.Connect(server_.Port()));
  ASSERT_TRUE(bob.LoginAndJoin(9));
  ASSERT_TRUE(server_.WaitFor([](const auto& m) { return m.size() == 2; }, 5000));
  const auto members = server_.Members();
  // Either member may come first in the server's list.
  const auto& alice = members[0].userId == "alice" ? members[0] : members[1];

  for (int channel = 0; channel < kRelayChannelCount; ++channel) {
    SCOPED_TRACE(channel);
    const RelayChannelTypes types = kRelayChannelTypes[channel];
    const std::string data = "data on " + std::to_string(channel);

    // Mine to the conference, to bob's address and to bob by id.
    ASSERT_EQ(PLMTRUDProxy_SendUDPPacket(channel, data.data(), static_cast<int>(data.size())), 1);
    auto got = bob.WaitFor([&](const PeerPacket& p) { return p.header.type == types.toConference; });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->payload, data);
    EXPECT_STREQ(got->header.senderId, "alice");
    EXPECT_EQ(got->header.conferenceId, 9u);
    ASSERT_EQ(PLMTRUDProxy_SendUDPPacketDx(channel, bob.address.c_str(), bob.port, data.data(),
                                           static_cast<int>(data.size())),
              1);
    got = bob.WaitFor([&](const PeerPacket& p) { return p.header.type == types.toAddress; });
    ASSERT_TRUE(got);
    // The address prefix takes 9 bytes and the data follows it.
    EXPECT_EQ(got->payload.substr(9), data);
    // The id is written in another letter case: it must still reach bob, and the prefix must carry
    // it as the caller wrote it.
    ASSERT_EQ(PLMTRUDProxy_SendUDPPacketByID(channel, "BOB", data.data(), static_cast<int>(data.size())), 1);
    got = bob.WaitFor([&](const PeerPacket& p) { return p.header.type == types.toMember; });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->payload, MemberPayload("BOB", data));

    // Bob's three kinds reach my callback of the channel.
    g_deliveries.clear();
    bob.Send(types.toConference, data);
    bob.Send(types.toMember, MemberPayload("alice", data));
    // The port goes in network byte order, as does the address that inet_pton fills in; together
    // they name alice as the server sees her.
    RelayAddressPrefix prefix{1, 0, htons(static_cast<std::uint16_t>(alice.port)), 0};
    inet_pton(AF_INET, alice.address.c_str(), &prefix.address);
    const std::string addressed = std::string(reinterpret_cast<const char*>(&prefix), sizeof prefix) + data;
    bob.Send(types.toAddress, addressed);
    ASSERT_TRUE(WaitUntil([] { return Deliveries().size() == 3; }));
    const auto deliveries = Deliveries();
    for (const Delivery& d : deliveries) {
      EXPECT_EQ(d.channel, channel);
      EXPECT_EQ(d.sender, "bob");
    }
    EXPECT_EQ(deliveries[0].data, data);
    // The header takes 34 bytes and the member prefix 26, which gives 60. Address data keeps its
    // 9-byte prefix in front, so the next check compares with the prefixed text.
    EXPECT_EQ(deliveries[1].data, data) << "member data is read at offset 60";
    EXPECT_EQ(deliveries[2].data, addressed) << "address data is handed over from offset 34";
  }
}

// The lost link gives one notice, and the next GetNATInfo opens a new link on which a join works.
// The count must still be 1 at the end, because Disconnects would pick up a notice posted by
// Release.
TEST_F(RelayTest, DeadLinkIsReportedAndReopenedAtTheNextLogin) {
  Login();
  server_.DropMember("alice");
  ASSERT_TRUE(WaitUntil([&] { return owner_.Disconnects() == 1; }, 10s));
  char address[32];
  int port = 0;
  ASSERT_EQ(PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &port), 1);
  ASSERT_EQ(PLMTRUDProxy_ConfJoin(3), 1);
  PLMTRUDProxy_Release();
  EXPECT_EQ(owner_.Disconnects(), 1) << "release posts nothing";
}

// A logout sent just before its link closes could be lost now and then, so twenty rounds are run.
// The server is new in each test, so its total of logouts must equal the round number.
TEST_F(RelayTest, LogoutReachesTheServerOnEveryFreshLink) {
  for (int round = 1; round <= 20; ++round) {
    SCOPED_TRACE(round);
    Login();
    PLMTRUDProxy_Logout();
    // The member goes with its logout or, had the logout been lost, with the link.
    ASSERT_TRUE(server_.WaitFor([](const auto& m) { return m.empty(); }, 5000));
    ASSERT_EQ(server_.Logouts(), round);
  }
  EXPECT_EQ(owner_.Disconnects(), 0);
}

// A UDP hop between the client and the relay server that forwards datagrams
// both ways until it is told to go silent: then the server seems to vanish,
// with no word to the client, and the link stays up without answers.
class UdpHop {
 public:
  explicit UdpHop(int serverPort) {
    front_ = Bound();
    back_ = Bound();
    server_.sin_family = AF_INET;
    server_.sin_port = htons(static_cast<std::uint16_t>(serverPort));
    server_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Started last, because Forward uses both sockets and the server address at once.
    thread_ = std::thread([this] { Forward(); });
  }
  // The thread is joined before the sockets are closed, so it cannot poll a closed descriptor. An
  // idle thread sees stop_ within about 10 ms, the poll timeout.
  ~UdpHop() {
    stop_ = true;
    thread_.join();
    close(front_);
    close(back_);
  }
  // The system picked the port, so it is read back from the socket. This is the port to give to
  // the client.
  int Port() const {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(front_, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
  }
  void GoSilent() { silent_ = true; }

 private:
  // The port is left at 0, which lets the system choose a free one, so a hop does not collide with
  // the server or another hop.
  static int Bound() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    return fd;
  }
  // Carries datagrams between one client and the server. The client's address is taken from its
  // latest datagram and answers go back there. The server sees back_ as its peer, not the client's
  // own port.
  void Forward() {
    std::vector<char> datagram(65536);
    sockaddr_in client{};
    while (!stop_) {
      pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
      // A timeout or an error goes back to the stop_ check.
      if (poll(fds, 2, 10) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        socklen_t len = sizeof client;
        // The datagram is read even when the hop is silent and is then dropped, so it does not
        // pile up in the socket and the sender is told nothing.
        const ssize_t n = recvfrom(front_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&client), &len);
        if (n > 0 && !silent_) sendto(back_, datagram.data(), n, 0, reinterpret_cast<sockaddr*>(&server_), sizeof server_);
      }
      if (fds[1].revents & POLLIN) {
        const ssize_t n = recv(back_, datagram.data(), datagram.size(), 0);
        if (n > 0 && !silent_) sendto(front_, datagram.data(), n, 0, reinterpret_cast<sockaddr*>(&client), sizeof client);
      }
    }
  }

  int front_ = -1;  // faces the client
  int back_ = -1;   // faces the server
  sockaddr_in server_{};
  std::atomic<bool> stop_{false};
  std::atomic<bool> silent_{false};
  std::thread thread_;
};

// Unacknowledged data holds a close back, but for one second at the most. Logout and Release are
// each tried behind a hop that went silent, on a manual clock, so the bound can be checked to the
// millisecond.
TEST_F(RelayTest, CloseWaitsAtMostOneSecondForAServerThatVanished) {
  struct Case {
    const char* name;
    void (*close)();
  };
  const Case cases[] = {{"logout", PLMTRUDProxy_Logout}, {"release", PLMTRUDProxy_Release}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, because a hop that went silent does not forward again.
    UdpHop hop(server_.Port());
    PLMTRUDProxy_Release();  // the relay port is fixed at the start: start again towards the hop
    ASSERT_EQ(PLMTRUDProxy_Init(owner_.hwnd(), logFolder_.c_str(), hop.Port()), 1);
    char address[32];
    int port = 0;
    ASSERT_EQ(PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &port), 1);
    // The login above runs on real time; only the close is measured on the manual clock.
    plat::ManualClock& clock = UseManualClock();
    // Silence comes before the send, so no acknowledgement for these ten bytes can arrive. The
    // send itself still gives 1.
    hop.GoSilent();
    ASSERT_EQ(PLMTRUDProxy_SendUDPPacket(4, "unanswered", 10), 1);
    auto closed = std::async(std::launch::async, c.close);
    EXPECT_EQ(closed.wait_for(100ms), std::future_status::timeout) << "waits for the unacknowledged data";
    // At 999 ms the close must still be waiting; the next millisecond makes 1000 and must end it.
    // The 100 ms waits are real time, in which a close that ended early would be noticed.
    clock.Advance(999);
    EXPECT_EQ(closed.wait_for(100ms), std::future_status::timeout);
    clock.Advance(1);
    EXPECT_EQ(closed.wait_for(5s), std::future_status::ready) << "the bound is one second";
    EXPECT_EQ(owner_.Disconnects(), 0);
    // After the logout case the library is still started. It has to be released before its clock
    // is taken away and before the hop is destroyed.
    PLMTRUDProxy_Release();
    plat::SetClock(nullptr);
    clock_.reset();
  }
}

// Follows the window through creation, show, hide, join, refresh and exit by reading its list
// controls. The manual clock keeps the refresh from coming due until the test advances it, so the
// rows in between are exact.
TEST_F(RelayTest, StatusWindowShowsHidesAndRefreshes) {
  plat::ManualClock& clock = UseManualClock();
  Login();
  const HWND status = relay::Client()->statusWindow();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(plat::test::Text(status), "Network Status");
  const HWND sendList = plat::test::FindControl(status, 25000);
  const HWND receiveList = plat::test::FindControl(status, 25001);
  ASSERT_NE(sendList, nullptr);
  ASSERT_NE(receiveList, nullptr);
  const std::vector<std::pair<std::string, int>> counterColumns = {
      {"UserID", 200}, {"Control", 60}, {"Audio", 60}, {"Video", 60}, {"Doc", 60}, {"Text", 60}};
  std::vector<std::pair<std::string, int>> receiveColumns = counterColumns;
  receiveColumns.insert(receiveColumns.end(), {{"IPAddress", 100}, {"Port", 60}, {"Status", 100}});
  EXPECT_EQ(ListColumns(sendList), counterColumns);
  EXPECT_EQ(ListColumns(receiveList), receiveColumns);
  for (HWND list : {sendList, receiveList}) {
    const auto look = static_cast<DWORD>(SendMessage(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    EXPECT_EQ(look & (LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES), DWORD{LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES});
  }

  EXPECT_FALSE(plat::test::Visible(status)) << "created hidden";
  PLMTRUDProxy_ShowDebug();
  EXPECT_TRUE(plat::test::Visible(status));
  plat::test::Click(plat::test::FindControlByText(status, "Close"));
  EXPECT_FALSE(plat::test::Visible(status)) << "Close only hides";

  // Added before the join, so its row shows that a join also takes in members already present.
  ASSERT_EQ(PLMTRUDProxy_AddRmtInConf("early", "10.0.0.9", 7085, "9.9.9.9", 9000, 0, 0), 1);
  ASSERT_EQ(PLMTRUDProxy_ConfJoin(4), 1);
  EXPECT_EQ(ListRows(sendList, 6), (Rows{{"alice", "0", "0", "0", "0", "0"}}));
  ASSERT_EQ(PLMTRUDProxy_AddRmtInConf("bob", "10.0.0.2", 7085, "1.2.3.4", 4000, 0, 1), 1);
  ASSERT_EQ(PLMTRUDProxy_AddRmtInConf("BOB", "10.0.0.2", 7085, "1.2.3.4", 4000, 0, 1), 1);
  ASSERT_EQ(PLMTRUDProxy_AddRmtInConf("carol", "10.0.0.3", 7085, "5.6.7.8", 5000, 1, 0), 1);
  EXPECT_EQ(ListRows(receiveList, 9), (Rows{{"early", "0", "0", "0", "0", "0", "0.0.0.0", "0", "Unknown"},
                                           {"bob", "0", "0", "0", "0", "0", "0.0.0.0", "0", "Unknown"},
                                           {"carol", "0", "0", "0", "0", "0", "0.0.0.0", "0", "Unknown"}}))
      << "a re-added id keeps its one row";
  // Removed by another spelling of its id; its row must be gone when the list is read again.
  PLMTRUDProxy_RemoveRmtFromConf("EARLY");
  // Channel n is counted in column n + 1: two sends on channel 3 make "2" in column 4, Doc, and
  // one on channel 0 makes "1" under Control.
  PLMTRUDProxy_SendUDPPacket(3, "page", 4);
  PLMTRUDProxy_SendUDPPacket(3, "page", 4);
  PLMTRUDProxy_SendUDPPacket(0, "ctl", 3);

  // One refresh period. The tick is a window message, so the queue is pumped until the new count
  // shows.
  clock.Advance(500);
  ASSERT_TRUE(plat::test::PumpUntil([&] { return ListRows(sendList, 6).at(0)[4] == "2"; }, 5000));
  EXPECT_EQ(ListRows(sendList, 6), (Rows{{"alice", "1", "0", "0", "2", "0"}}));
  // Every member counts as relayed through the server from the moment it is added.
  EXPECT_EQ(ListRows(receiveList, 9), (Rows{{"bob", "0", "0", "0", "0", "0", "1.2.3.4", "4000", "Server Relay"},
                                           {"carol", "0", "0", "0", "0", "0", "5.6.7.8", "5000", "Server Relay"}}));

  // Shown again, so that the exit has a visible window to hide.
  PLMTRUDProxy_ShowDebug();
  ASSERT_EQ(PLMTRUDProxy_ConfExit(), 1);
  EXPECT_FALSE(plat::test::Visible(status));
  EXPECT_TRUE(ListRows(sendList, 6).empty());
  EXPECT_TRUE(ListRows(receiveList, 9).empty());
  // Timer 1 is the refresh timer; sending its message by hand stands for a tick that arrives after
  // the timer was stopped.
  SendMessage(status, WM_TIMER, 1, 0);
  EXPECT_TRUE(ListRows(sendList, 6).empty()) << "nothing comes back after the exit";
}

// Received streams, fed straight into the link.
class RelayStreamTest : public RelayTest {
 protected:
  // Runs the parser on the test's own thread, so deliveries are there when the call returns and no
  // waiting is needed.
  void Feed(const std::string& bytes) { relay::Client()->link().OnStreamData(bytes.data(), static_cast<int>(bytes.size())); }
};

// Packet boundaries must come from the lengths in the headers, not from how the bytes were split
// on the way.
TEST_F(RelayStreamTest, PacketsAreCutFromAnyChunking) {
  const std::string a = Packet(12, "bob", "voice");
  const std::string b = Packet(15, "bob", "chat text");
  Feed(a + b);
  const std::string big = Packet(13, "bob", std::string(5000, 'v'));
  // Twenty bytes are less than the 34-byte header, so the header itself is split. The second piece
  // ends at byte 3020 of 5034, so the packet may not be delivered until the rest comes.
  Feed(big.substr(0, 20));
  Feed(big.substr(20, 3000));
  EXPECT_EQ(Deliveries().size(), 2u);
  Feed(big.substr(3020));
  auto d = Deliveries();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].channel, 1);
  EXPECT_EQ(d[0].data, "voice");
  EXPECT_EQ(d[1].channel, 4);
  EXPECT_EQ(d[2].channel, 2);
  EXPECT_EQ(d[2].data.size(), 5000u);

  // A corrupt length empties the buffer; the next chunk is read afresh.
  std::string corrupt = Packet(12, "bob", "");
  // One more than the longest payload allowed, written over the length field at offset 32.
  const std::uint16_t tooLong = kRelayMaxPayload + 1;
  std::memcpy(corrupt.data() + 32, &tooLong, 2);
  // The second packet is in the same chunk and goes with the buffer, so only "after" raises the
  // count, from 3 to 4.
  Feed(corrupt + Packet(12, "bob", "lost with it"));
  Feed(Packet(12, "bob", "after"));
  d = Deliveries();
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[3].data, "after");

  // Chunks larger than the room left are taken in pieces, never dropped.
  std::string many;
  // Four packets of 30034 bytes make one chunk of 120136. Each has its own letter, so the last of
  // the eight deliveries can be recognised as the d packet.
  for (int i = 0; i < 4; ++i) many += Packet(14, "bob", std::string(30000, static_cast<char>('a' + i)));
  Feed(many);
  d = Deliveries();
  ASSERT_EQ(d.size(), 8u);
  EXPECT_EQ(d[7].data, std::string(30000, 'd'));
}

// Checks first that the three types of each channel reach that channel's callback, then that a set
// of packets which must be ignored reaches none.
TEST_F(RelayStreamTest, DispatchByTypeSenderAndMemberLength) {
  ASSERT_EQ(PLMTRUDProxy_AddRmtInConf("bob", "10.0.0.2", 7085, "1.2.3.4", 4000, 0, 1), 1);
  for (int channel = 0; channel < kRelayChannelCount; ++channel) {
    const RelayChannelTypes types = kRelayChannelTypes[channel];
    g_deliveries.clear();
    Feed(Packet(types.toConference, "bob", "c"));
    // The payload needs no real address prefix here, since address data is handed over as it came.
    Feed(Packet(types.toAddress, "bob", "a"));
    Feed(Packet(types.toMember, "bob", MemberPayload("alice", "m")));
    const auto d = Deliveries();
    ASSERT_EQ(d.size(), 3u) << channel;
    for (const Delivery& x : d) EXPECT_EQ(x.channel, channel);
    EXPECT_EQ(d[2].data, "m");
  }
  g_deliveries.clear();
  Feed(Packet(12, "ALICE", "mine"));  // my own packet, in another letter case
  Feed(Packet(12, "Alice", "mine"));
  Feed(Packet(71, "bob", MemberPayload("alice", "short", 6)));  // announces more than arrived
  Feed(Packet(71, "bob", "tiny"));                              // no room for the prefix
  Feed(Packet(3, "bob", ""));                                   // member notice
  Feed(Packet(50, "bob", ""));                                  // not a data type
  // Feed delivers before it returns, so an empty list means that the packets were passed over, not
  // that they are late.
  EXPECT_TRUE(Deliveries().empty());
}

// Three tallies follow different rules: the received mark leaves out channels 5 to 8, traffic
// reports leave out channels 5 and 6, and the send counters rise even without a link.
TEST_F(RelayStreamTest, ReceivedCountsAndTrafficReports) {
  PLMTRUDProxy_SCBNetworkStatus(OnTraffic);
  ASSERT_EQ(PLMTRUDProxy_AddRmtInConf("bob", "10.0.0.2", 7085, "1.2.3.4", 4000, 0, 1), 1);
  Feed(Packet(16, "bob", "heartbeat"));  // channel 5
  Feed(Packet(89, "bob", "drawing"));    // channel 8
  EXPECT_EQ(PLMTRUDProxy_IsReceivedPacket("bob"), 0) << "channels 5 to 8 do not count";
  Feed(Packet(31, "", "", 2));  // join reply without payload
  Feed(Packet(43, "bob", "doc"));
  EXPECT_EQ(PLMTRUDProxy_IsReceivedPacket("BOB"), 1);
  EXPECT_EQ(PLMTRUDProxy_IsReceivedPacket("carol"), 0);
  // The counters belong to the library and outlive a test.
  const auto sentOn6 = relay::Globals().sendCounters[6].load(), sentOn7 = relay::Globals().sendCounters[7].load();
  PLMTRUDProxy_SendUDPPacket(6, "offer", 5);  // not reported (and no link)
  PLMTRUDProxy_SendUDPPacket(7, "studio", 6);
  EXPECT_EQ(PLMTRUDProxy_SendUDPPacket(9, "x", 1), 0);
  // In call order: "drawing" on channel 8, the empty join reply on channel 0, "doc" on channel 3
  // and the send of "studio" on channel 7. The heartbeat and the sends on channels 6 and 9 leave
  // no report.
  const std::vector<std::tuple<int, int, int>> expected = {
      {1, 8, 7}, {1, 0, 0}, {1, 3, 3}, {0, 7, 6}};
  std::lock_guard<std::mutex> lock(g_mutex);
  EXPECT_EQ(g_traffic, expected);
  EXPECT_EQ(relay::Globals().sendCounters[6].load() - sentOn6, 1u);
  EXPECT_EQ(relay::Globals().sendCounters[7].load() - sentOn7, 1u);
}

// A refused send gives 0 and still reports its channel, with 0 bytes. The prefix counts towards
// the limit: 9 bytes for an address and 26 for a member, so the maximum minus 8 or minus 25 is one
// byte too long.
TEST_F(RelayStreamTest, RefusedSendsAreReportedToo) {
  Login();
  PLMTRUDProxy_SCBNetworkStatus(OnTraffic);
  const std::string big(kRelayMaxPayload + 1, 'b');
  struct Case {
    const char* name;
    std::function<int()> send;
    int reportedChannel;  // -1: not reported
  };
  const Case cases[] = {
      {"no data", [] { return PLMTRUDProxy_SendUDPPacket(1, nullptr, 5); }, 1},
      {"negative length", [] { return PLMTRUDProxy_SendUDPPacket(2, "x", -1); }, 2},
      {"too long", [&] { return PLMTRUDProxy_SendUDPPacket(3, big.data(), kRelayMaxPayload + 1); }, 3},
      {"address: no data", [] { return PLMTRUDProxy_SendUDPPacketDx(4, "127.0.0.1", 9, nullptr, 5); }, 4},
      {"address: no address", [] { return PLMTRUDProxy_SendUDPPacketDx(1, nullptr, 9, "x", 1); }, 1},
      {"address: too long with its prefix",
       [&] { return PLMTRUDProxy_SendUDPPacketDx(2, "127.0.0.1", 9, big.data(), kRelayMaxPayload - 8); }, 2},
      {"member: negative length", [] { return PLMTRUDProxy_SendUDPPacketByID(3, "bob", "x", -7); }, 3},
      {"member: no target", [] { return PLMTRUDProxy_SendUDPPacketByID(4, nullptr, "x", 1); }, 4},
      {"member: too long with its prefix",
       [&] { return PLMTRUDProxy_SendUDPPacketByID(7, "bob", big.data(), kRelayMaxPayload - 25); }, 7},
      {"channel 6 is never reported", [] { return PLMTRUDProxy_SendUDPPacket(6, nullptr, 5); }, -1},
      {"no channel", [] { return PLMTRUDProxy_SendUDPPacket(9, "x", 1); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Held only for the clearing: OnTraffic takes the same mutex during the send below, and
      // holding it over that call would deadlock.
      std::lock_guard<std::mutex> lock(g_mutex);
      g_traffic.clear();
    }
    EXPECT_EQ(c.send(), 0);
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<std::tuple<int, int, int>> expected;
    if (c.reportedChannel >= 0) expected.emplace_back(0, c.reportedChannel, 0);
    EXPECT_EQ(g_traffic, expected);
  }
  // The longest payloads that fit are sent.
  EXPECT_EQ(PLMTRUDProxy_SendUDPPacketDx(2, "127.0.0.1", 9, big.data(), kRelayMaxPayload - 9), 1);
  EXPECT_EQ(PLMTRUDProxy_SendUDPPacketByID(7, "bob", big.data(), kRelayMaxPayload - 26), 1);
}

// A type whose traffic is not reported gives -1. Type 16 is one of them, although it carries data
// of channel 5.
TEST(RelayTrafficTable, ChannelOfEachType) {
  const std::vector<std::pair<std::vector<int>, int>> table = {
      {{1, 2, 3, 4, 5, 11, 30, 31, 32, 40, 45, 70}, 0},
      {{12, 41, 71}, 1},
      {{13, 42, 72}, 2},
      {{14, 43, 73}, 3},
      {{15, 44, 74}, 4},
      {{77, 88, 98}, 7},
      {{78, 89, 99}, 8},
      {{16, 17, 46, 48, 75, 76, 50, 0, 255}, -1}};
  for (const auto& [types, channel] : table)
    for (int type : types) EXPECT_EQ(relay::TrafficChannelOfType(type), channel) << type;
}

// user0 to user41 fill the table, so a new id fits only after a Remove. Ids match in any letter
// case, which lets USER7 free the slot of user7 and User3 replace user3.
TEST(RelayMemberTable, FortyTwoSlotsReplaceAndReuse) {
  relay::CRelayMemberTable table;
  for (int i = 0; i < 42; ++i) ASSERT_TRUE(table.Add("user" + std::to_string(i), "", "", 0, 0));
  EXPECT_FALSE(table.Add("user42", "", "", 0, 0));
  table.Remove("USER7");
  EXPECT_TRUE(table.Add("user42", "", "", 0, 0));
  table.CountReceived("user3", 2);
  EXPECT_TRUE(table.IsReceived("user3"));
  // Frees one slot. Were User3 to take it instead of its old one, user43 would be refused; user44
  // is refused because user43 has filled it.
  table.Remove("user0");
  EXPECT_TRUE(table.Add("User3", "192.168.0.3", "5.6.7.8", 9, 1)) << "replaces the present record";
  EXPECT_FALSE(table.IsReceived("user3")) << "counters start again";
  EXPECT_EQ(table.Find("user3")->localAddress, "192.168.0.3");
  EXPECT_TRUE(table.Add("user43", "", "", 0, 0)) << "User3 kept one slot: one is still free";
  EXPECT_FALSE(table.Add("user44", "", "", 0, 0));
}

// Drives the model without a window or a client. A new row starts with zeros and "Unknown" even if
// the table knows the member; Refresh then copies in what the table holds.
TEST(RelayStatusModel, RowsFollowJoinMembersAndRefresh) {
  relay::CRelayMemberTable table;
  relay::CRelayStatusModel model;
  model.OnJoin("alice");
  ASSERT_EQ(model.sendRows.size(), 1u);
  EXPECT_EQ(model.sendRows[0], (std::vector<std::string>{"alice", "0", "0", "0", "0", "0"}));
  EXPECT_TRUE(model.timerRunning);

  table.Add("relayed", "10.0.0.1", "1.1.1.1", 100, 0);  // server relay from the moment it is added
  table.Add("direct", "10.0.0.2", "2.2.2.2", 200, 1);
  table.Add("far", "10.0.0.3", "3.3.3.3", 300, 0);
  // "gone" is not in the table, so it stays "Unknown" after the refresh. "RELAYED" repeats a
  // member in another letter case and must add no row, which leaves four.
  for (const char* id : {"relayed", "direct", "far", "gone", "RELAYED"}) model.AddMember(id);
  ASSERT_EQ(model.receiveRows.size(), 4u) << "no second row for an id";
  EXPECT_EQ(model.receiveRows[3], (std::vector<std::string>{"gone", "0", "0", "0", "0", "0", "0.0.0.0", "0", "Unknown"}));

  table.CountReceived("far", 1);
  // Nine counters go in, but the Send row shows the first five, 3 to 7.
  std::array<std::uint32_t, kRelayChannelCount> sent{3, 4, 5, 6, 7, 8, 9, 10, 11};
  model.Refresh(sent, table);
  EXPECT_EQ(model.sendRows[0], (std::vector<std::string>{"alice", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(model.receiveRows[0][8], "Server Relay");
  EXPECT_EQ(model.receiveRows[0][6], "1.1.1.1");
  EXPECT_EQ(model.receiveRows[0][7], "100");
  // "far" is row 2, and channel 1 is shown in column 2 because the id takes column 0.
  EXPECT_EQ(model.receiveRows[2][2], "1");
  EXPECT_EQ(model.receiveRows[3][8], "Unknown");

  model.RemoveMember("FAR");
  EXPECT_EQ(model.receiveRows.size(), 3u);
  model.OnExit();
  EXPECT_TRUE(model.sendRows.empty());
  EXPECT_TRUE(model.receiveRows.empty());
  EXPECT_FALSE(model.timerRunning);
  EXPECT_FALSE(model.visible);
}

// Without the fixture there is no client at first: values that are only stored can be set and
// read, while calls that need a client give 0. SetCallback hands back a channel number that is out
// of range.
TEST(RelayExports, StoringCallsAndCallsBeforeStart) {
  PLMTRUDProxy_SetExchangeType(0);
  EXPECT_EQ(PLMTRUDProxy_GetExchangeType(), 1);
  PLMTRUDProxy_SetSelfInfo("me", 0);
  EXPECT_EQ(PLMTRUDProxy_GetExchangeType(), 0);
  EXPECT_EQ(PLMTRUDProxy_SetCallback(9, kCallbacks[0]), 9);
  EXPECT_EQ(PLMTRUDProxy_SetCallback(-1, kCallbacks[0]), -1);
  char address[32];
  int port;
  EXPECT_EQ(PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &port), 0);
  EXPECT_EQ(PLMTRUDProxy_ConfJoin(1), 0);
  EXPECT_EQ(PLMTRUDProxy_SendUDPPacket(1, "x", 1), 0);
  EXPECT_EQ(PLMTRUDProxy_AddRmtInConf("a", "", 0, "", 0, 0, 0), 0);
  EXPECT_EQ(PLMTRUDProxy_AddRmtInConfAudio("a", "", 0, "", 0, 0, 0), 0);
  EXPECT_EQ(PLMTRUDProxy_ConfJoinAudio(1), 0);

  OwnerWindow owner;
  ASSERT_EQ(PLMTRUDProxy_Init(owner.hwnd(), "", 7085), 1);
  // One client at a time: a second Init gives 0 even when it names another port.
  EXPECT_EQ(PLMTRUDProxy_Init(owner.hwnd(), "", 7086), 0) << "already started";
  PLMTRUDProxy_Release();
}

TEST(RelayLocalAddress, SevenCharacterAddressesArePassedOver) {
  EXPECT_EQ(relay::ChooseLocalAddress({"1.2.3.4", "10.0.0.12"}), "10.0.0.12");
  EXPECT_EQ(relay::ChooseLocalAddress({"0.0.0.0"}), "");
  EXPECT_EQ(relay::ChooseLocalAddress({}), "");
}

}  // namespace
