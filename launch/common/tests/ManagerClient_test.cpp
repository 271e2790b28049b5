// The manager-server message format and client, against the manager server
// of tools/ on a loopback address of its own (port 7084 as the callers use).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "launch/ManagerMessage.h"
#include "launch/MngrClient.h"
#include "launch/MngrCommands.h"
#include "mngrserver/MngrServer.h"
#include "plat/clock.h"

namespace launch {
namespace {

using namespace std::string_literals;

// Checks the manager protocol at three levels: encoded bytes and the stream reader alone, the
// commands against a server started inside the test process, and a CMngrPacket against a bare
// socket. Protocol form and clock are process-wide, so the fixture puts both back after each of
// its tests. Timeouts run on a manual clock: the request blocks on a second thread, the test
// yields until a timed wait is registered, and then it advances the clock.
TEST(ManagerMessage, RequestBytesInBothForms) {
  const std::string body = *BuildManagerRequestBody({"12", "15", "3"});
  // The literals are split because a hex escape swallows every hex digit after it: "\x0115" would
  // be a single escape, not a separator followed by 15.
  EXPECT_EQ(body, "12\x01" "15\x01" "3\x02"s);
  // Four header bytes: command 72 (0x48), status 1, and the body length 8 with its low byte first.
  // The s suffix keeps the zero byte, at which a plain C string would end. The long form below
  // needs eight bytes.
  EXPECT_EQ(*EncodeManagerMessage(ManagerForm::Short, {kMngrRoomConfig, 1, body}),
            "\x48\x01\x08\x00"s + body);
  EXPECT_EQ(*EncodeManagerMessage(ManagerForm::Long, {kMngrRoomConfig, 1, body}),
            "\x48\x00\x01\x00\x00\x00\x08\x00"s + body);
  EXPECT_EQ(*BuildManagerRequestBody({"id"}), "id\x02"s);
  // One empty text still makes a body: the closing \x02 by itself.
  EXPECT_EQ(*BuildManagerRequestBody({""}), "\x02"s);
  // Only commands below 256 travel in the short form.
  EXPECT_FALSE(EncodeManagerMessage(ManagerForm::Short, {kMngrQuery, 1, ""}));
  EXPECT_TRUE(EncodeManagerMessage(ManagerForm::Long, {kMngrQuery, 1, ""}));
}

TEST(ManagerMessage, BodyTextsThatWouldAddFieldsAreRefusedAndLongBodiesCut) {
  // \x01 separates texts and \x02 ends the body, so a text containing either would be read as more
  // fields or an early end.
  EXPECT_FALSE(BuildManagerRequestBody({"a\x01" "b"}));
  EXPECT_FALSE(BuildManagerRequestBody({"ok", "a\x02"}));
  const std::string longText(40000, 'x');
  // The cut body stays one byte below the 38,400 that the stream reader still accepts.
  EXPECT_EQ(BuildManagerRequestBody({longText})->size(), 38399u);
}

TEST(ManagerStream, CutsMessagesFedInPiecesAndBreaksOnOversizeHeaders) {
  const std::string first = *EncodeManagerMessage(ManagerForm::Long, {2, 2, "1.0\x01" "f.zip\x01" "x\x02"});
  const std::string second = *EncodeManagerMessage(ManagerForm::Long, {143, 3, ""});
  const std::string stream = first + second;
  // The stream is 20 + 8 bytes long. Pieces of 1 and 3 split the headers, the third piece of 8
  // holds the end of one message and the start of the next, and 100 delivers both in one call.
  for (std::size_t piece : {1u, 3u, 8u, 100u}) {
    ManagerStream reader(ManagerForm::Long);
    std::vector<ManagerMessage> seen;
    for (std::size_t at = 0; at < stream.size(); at += piece)
      ASSERT_TRUE(reader.Feed(stream.data() + at, std::min(piece, stream.size() - at),
                              [&](const ManagerMessage& m, std::string_view) { seen.push_back(m); }));
    ASSERT_EQ(seen.size(), 2u) << "piece " << piece;
    EXPECT_EQ(seen[0].body, "1.0\x01" "f.zip\x01" "x\x02"s);
    // This message has no body, so it must be reported as soon as its header is complete.
    EXPECT_EQ(seen[1].command, 143);
    EXPECT_EQ(seen[1].status, 3);
  }
  ManagerStream reader(ManagerForm::Short);
  // The length is 0x81 + 0x96 * 256 = 129 + 38,400. The header alone is enough for the refusal; no
  // body byte is fed.
  const std::string oversize = "\x48\x02\x81\x96"s;  // 38,529 body bytes announced
  EXPECT_FALSE(reader.Feed(oversize.data(), oversize.size(), [](const ManagerMessage&, std::string_view) {}));
  EXPECT_TRUE(reader.Broken());
  const std::string exact = "\x48\x02\x00\x96"s;  // 38,400: still a message
  ManagerStream fits(ManagerForm::Short);
  EXPECT_TRUE(fits.Feed(exact.data(), exact.size(), [](const ManagerMessage&, std::string_view) {}));
}

// Runs a manager server for each test. The Send commands take an address but no port, so the
// server has to listen on kManagerPort, and tests reach it through Address().
class ManagerClient : public ::testing::Test {
 protected:
  void SetUp() override {
    SetManagerProtocol(0);
    server_ = std::make_unique<mngrserver::MngrServer>(mngrserver::Options{.address = "", .port = kManagerPort});
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
  }
  void TearDown() override {
    server_->Stop();
    plat::SetClock(nullptr);
    SetManagerProtocol(0);
  }
  void UseForm(ManagerForm form) {
    // Client and server must change form together, since their headers differ in length and one
    // side would misread the other.
    SetManagerProtocol(static_cast<int>(form));
    server_->SetForm(form);
  }
  const std::string& Address() const { return server_->Address(); }
  std::unique_ptr<mngrserver::MngrServer> server_;
};

TEST_F(ManagerClient, CommandsReachTheServerInBothForms) {
  for (ManagerForm form : {ManagerForm::Short, ManagerForm::Long}) {
    UseForm(form);
    server_->AllowUser("alice");
    EXPECT_TRUE(SendRoomConfigCommand(Address(), 12, 15, 3));
    EXPECT_TRUE(SendTalkMethodCommand(Address(), "bob", 2));
    EXPECT_TRUE(SendLoginCheckCommand(Address(), "alice"));
    EXPECT_FALSE(SendLoginCheckCommand(Address(), "mallory"));
    EXPECT_FALSE(SendLoginCheckCommand(Address(), ""));
  }
  // Read after both rounds, so these values were written once in each form. The log entries below
  // come from the first round, whose five requests have indexes 0 to 4.
  EXPECT_EQ(server_->Rooms().at(12).frameRate, 15);
  EXPECT_EQ(server_->Rooms().at(12).resolution, 3);
  EXPECT_EQ(server_->TalkMethods().at("bob"), 2);
  EXPECT_EQ(server_->RequestLog()[0], "72 12,15,3");
  // The empty name did travel to the server: it is logged as command 196 with no text, so the
  // refusal came from there.
  EXPECT_EQ(server_->RequestLog()[4], "196 ");
}

TEST_F(ManagerClient, AnyStatusButTwoIsFailure) {
  server_->ScriptStatus(kMngrRoomConfig, 3);
  EXPECT_FALSE(SendRoomConfigCommand(Address(), 1, 2, 3));
  // Scripting 0 takes the scripted answer away. Were 0 itself sent as the status, the next command
  // would fail.
  server_->ScriptStatus(kMngrRoomConfig, 0);
  EXPECT_TRUE(SendRoomConfigCommand(Address(), 1, 2, 3));
}

TEST_F(ManagerClient, ATextThatWouldAddFieldsSendsNothing) {
  EXPECT_FALSE(SendTalkMethodCommand(Address(), "bob\x01" "7", 1));
  EXPECT_FALSE(SendLoginCheckCommand(Address(), "bob\x02"));
  // No connection at all shows that the texts were refused before the client tried to connect.
  EXPECT_EQ(server_->ConnectionCount(), 0);
}

TEST_F(ManagerClient, ASilentServerFailsTheRequestAfterFiveSeconds) {
  plat::ManualClock clock;
  plat::SetClock(&clock);
  // Command 0 stands for whatever is requested, here the login check.
  server_->SetMisbehaviour(0, mngrserver::Misbehaviour::Silent);
  auto result = std::async(std::launch::async, [&] { return SendLoginCheckCommand(Address(), "alice"); });
  while (plat::ManualTimedWaitCount() == 0) std::this_thread::yield();
  // The wait has to be registered before the clock moves; otherwise it would start from the later
  // time and 5000 ms would not end it. At 4999 ms the request must still be pending, which the
  // next line gives 50 real milliseconds to disprove.
  clock.Advance(4999);
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  clock.Advance(1);
  EXPECT_FALSE(result.get());
}

TEST_F(ManagerClient, BrokenRepliesFail) {
  server_->AllowUser("alice");
  for (auto misbehaviour : {mngrserver::Misbehaviour::OversizeHeader, mngrserver::Misbehaviour::CloseMidReply}) {
    plat::ManualClock clock;
    plat::SetClock(&clock);
    server_->SetMisbehaviour(kMngrVersionCheck, misbehaviour);
    // With a version on record a normal reply would succeed, so the failure can be put down to the
    // misbehaviour.
    server_->SetVersion("app", {"1.0", "setup.zip", "x"});
    UseForm(ManagerForm::Long);
    ManagerReply reply;
    auto result = std::async(std::launch::async, [&] {
      return RequestManagerReply(Address(), kManagerPort, kMngrVersionCheck, {"app"}, kProgramConnectWaitMs, &reply);
    });
    while (plat::ManualTimedWaitCount() == 0) std::this_thread::yield();
    clock.Advance(5000);
    EXPECT_FALSE(result.get());
    // The clock lives for one turn of the loop and must be unhooked before it is destroyed.
    plat::SetClock(nullptr);
  }
}

TEST_F(ManagerClient, UserChecksShareOneConnection) {
  UseForm(ManagerForm::Long);
  server_->AllowUser("a");
  // Unlike the commands that take an address, these checks use a connection the caller opens and
  // closes. The log shows that both requests arrived, the refused one included.
  CMngrPacket packet(kWebConnectWaitMs);
  ASSERT_TRUE(packet.Startup());
  ASSERT_TRUE(packet.Open(Address(), kManagerPort));
  EXPECT_TRUE(SendUserCheckCommand(packet, "a"));
  EXPECT_FALSE(SendUserCheckCommand(packet, "b"));
  packet.Close();
  EXPECT_EQ(server_->ConnectionCount(), 1);
  EXPECT_EQ(server_->RequestLog(), (std::vector<std::string>{"143 a", "143 b"}));
}

TEST_F(ManagerClient, ReplyBodiesOfVersionAndQuery) {
  server_->SetVersion("PLMT", {"1.0.2A", "setup.zip", "z"});
  server_->SetCompany("co'1\\", {"10.0.0.5", "2.0", "PLMTWUdr.exe"});
  ManagerReply reply;
  // The short form cannot carry command 620: nothing is sent.
  EXPECT_FALSE(RequestManagerReply(Address(), kManagerPort, kMngrQuery, {"x", "3"}, kProgramConnectWaitMs, &reply));
  EXPECT_EQ(server_->ConnectionCount(), 0);
  UseForm(ManagerForm::Long);
  ASSERT_TRUE(RequestManagerReply(Address(), kManagerPort, kMngrVersionCheck, {"PLMT"}, kProgramConnectWaitMs, &reply));
  EXPECT_EQ(reply.status, 2);
  EXPECT_EQ(reply.fields, (std::vector<std::string>{"1.0.2A", "setup.zip", "z"}));
  const std::string query =
      "SELECT serverip, checkerversion, checkername FROM companyserverinfo WHERE companycode = 'co''1\\\\'";
  ASSERT_TRUE(RequestManagerReply(Address(), kManagerPort, kMngrQuery, {query, "3"}, kProgramConnectWaitMs, &reply));
  EXPECT_EQ(reply.fields, (std::vector<std::string>{"10.0.0.5", "2.0", "PLMTWUdr.exe"}));
  // Anything but the company query is refused, never run.
  ASSERT_TRUE(RequestManagerReply(Address(), kManagerPort, kMngrQuery, {"DROP TABLE companyserverinfo", "3"},
                                  kProgramConnectWaitMs, &reply));
  // The request itself returns true, because a complete reply arrived. The refusal shows in the
  // status, which callers of RequestManagerReply must check themselves.
  EXPECT_EQ(reply.status, 3);
}

TEST(ManagerConnect, NamesAreResolvedAndUnresolvableNamesFailAtOnce) {
  mngrserver::MngrServer server(mngrserver::Options{.address = "127.0.0.1", .port = kManagerPort});
  // This test needs the real loopback address, to which localhost resolves, so it is skipped when
  // another program holds the port.
  if (!server.Start()) GTEST_SKIP() << "127.0.0.1:7084 is in use on this machine";
  server.AllowUser("alice");
  EXPECT_TRUE(SendLoginCheckCommand("localhost", "alice"));
  EXPECT_FALSE(SendLoginCheckCommand("no-such-host.invalid", "alice"));
  // The one connection is from localhost. The .invalid domain is reserved and does not resolve, so
  // the second name got no connection.
  EXPECT_EQ(server.ConnectionCount(), 1);
}

// A late reply is never copied into the buffer of a request whose wait ended.
TEST(ManagerPacket, AReplyAfterTheWaitIsNotCopied) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  // The port was left at zero, so the system picked one on bind; getsockname reads it back for the
  // packet to connect to.
  socklen_t length = sizeof local;
  getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);

  plat::ManualClock clock;
  plat::SetClock(&clock);
  SetManagerProtocol(0);
  CMngrPacket packet(kWebConnectWaitMs);
  ASSERT_TRUE(packet.Open("127.0.0.1", ntohs(local.sin_port)));
  const int peer = accept(listener, nullptr, nullptr);
  // Zero-filled, so that a single copied byte would show up in the count at the end.
  std::vector<char> reply(BufferSize(ManagerForm::Short), 0);
  const std::string request = *EncodeManagerMessage(ManagerForm::Short, {196, 1, "\x02"});
  auto result = std::async(std::launch::async, [&] { return packet.Request(request, reply.data(), true, 5000); });
  while (plat::ManualTimedWaitCount() == 0) std::this_thread::yield();
  // The peer has accepted but sent nothing, so the full 5000 ms end the wait. The reply is sent
  // after that, with the buffer still alive.
  clock.Advance(5000);
  EXPECT_FALSE(result.get());
  // Its header carries the nonzero bytes 196 and 2, which would be visible if they were copied.
  const std::string late = *EncodeManagerMessage(ManagerForm::Short, {196, 2, ""});
  ASSERT_EQ(send(peer, late.data(), late.size(), 0), static_cast<ssize_t>(late.size()));
  packet.Close();  // joins the reader, which has read the late reply by now or never will
  EXPECT_EQ(std::count(reply.begin(), reply.end(), 0), static_cast<long>(reply.size()));
  // Unhooked here, as the clock is a local of this test.
  plat::SetClock(nullptr);
  close(peer);
  close(listener);
}

}  // namespace
}  // namespace launch
