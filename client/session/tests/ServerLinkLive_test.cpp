// The request frame over BRXServer against the test server: time-outs on the
// platform clock, one request in flight at a time, and the options reply.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "ConfServerFixture.h"
#include "GlobalSettings.h"
#include "ServerOptions.h"
#include "confserver/TestClient.h"

namespace {

using namespace std::chrono_literals;

TEST_F(ConfServerTest, ASilentServerFailsTheRequestAfter20000MsOfClockTime) {
  plat::ManualClock& clock = UseManualClock();
  server_.SetSilent(14);
  // The count is read before the request starts, so the loop below can tell when the request
  // thread has entered its timed wait on the manual clock.
  const std::size_t waitsBefore = plat::ManualTimedWaitCount();
  // The request blocks until a reply or the time-out, so it runs on another thread while this one
  // moves the clock.
  auto result = std::async(std::launch::async, [&] { return link_.SendPasswordLoginRequest("u1", "pw", DigestAsked::No); });
  ASSERT_TRUE(server_.WaitForRequests(14, 1, 5000));
  // The arrival of the request at the server does not prove that the client is waiting yet.
  // Advancing the clock too early could move the deadline, so this polls for about one second of
  // real time at most.
  for (int i = 0; i < 500 && plat::ManualTimedWaitCount() <= waitsBefore; ++i) std::this_thread::sleep_for(2ms);
  clock.Advance(19999);
  EXPECT_EQ(result.wait_for(50ms), std::future_status::timeout) << "still waiting at 19,999 ms";
  // 19,999 + 1 reaches the limit of 20,000 ms exactly.
  clock.Advance(1);
  ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(result.get(), 0);
  EXPECT_EQ(link_.GetLastError(), "No response from server.");
}

TEST_F(ConfServerTest, TwoThreadsEachGetTheirOwnReplyOneAfterTheOther) {
  // The gate holds back the reply to request 113, which keeps the first request in flight for as
  // long as the test needs. A shared future is used because the handler keeps its own copy.
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  server_.SetHandler(113, [open](const confserver::Request&) {
    open.wait();
    return std::optional<confserver::Reply>(confserver::Reply{2, "7\x02"});
  });
  server_.SetReply(226, 2, "41\x02");
  auto first = std::async(std::launch::async, [&] { return link_.SendRoomUserCountRequest(9); });
  ASSERT_TRUE(server_.WaitForRequests(113, 1, 5000));
  auto second = std::async(std::launch::async, [&] { return link_.SendUserCountRequest(); });
  EXPECT_FALSE(server_.WaitForRequests(226, 1, 100)) << "the second request goes out after the first ended";
  // The gate must open before first.get(), which would otherwise wait for a reply that is still
  // held.
  gate.set_value();
  EXPECT_EQ(first.get(), 7);
  EXPECT_EQ(second.get(), 41);
}

TEST_F(ConfServerTest, OptionsReplyComesFromTheTableAndParses) {
  // Items are set in both ways, by name and by letter with index. Values not set here, such as
  // Top[1] and D[17], come from the defaults of the table.
  model_.With([](confserver::Model& m) {
    m.options.SetNamed("md5RoomPassword", "1");
    m.options.SetNamed("monitor limit", "4");
    m.options.Set('E', 4, "12");
    m.options.AddExtraGroup(900, "Extra");
    return 0;
  });
  link_.SetConnected(false);  // the options go out while connecting
  char buffer[kServerPacketMaxBody];
  int length = 0;
  ASSERT_EQ(link_.SendServerOptionsRequest("Palomet", buffer, length), 1);
  GlobalSettings settings;
  ServerOptions options(settings);
  // The parser gets the raw reply body with its length, so the server's table and the client's
  // layout are checked against each other.
  ASSERT_EQ(options.Parse(buffer, static_cast<size_t>(length)), 1);
  EXPECT_EQ(options.Md5RoomPassword(), 1);
  EXPECT_EQ(options.GetMonitorLimit(), 4);
  EXPECT_EQ(options.E[4], 12);
  EXPECT_EQ(options.Top[1], 768) << "defaults travel as the layout gives them";
  EXPECT_EQ(options.D[17], 7085);
  // The extra group arrives as number, caret, name and closing bar in one list text.
  EXPECT_EQ(options.ListText[1], "900^Extra|");
  EXPECT_EQ(options.GetDocumentOption(), 1);
}

TEST_F(ConfServerTest, OptionFileLinesSetItemsAndRefuseUnknownKeys) {
  confserver::OptionTable table;
  std::string error;
  // Comment and empty lines are accepted too. An item key is a letter with an optional index, or a
  // name: the room-creation-log name ends up in F20.
  for (const char* line : {"# comment", "", "T7=gateway.example", "C22=1", "room-creation-log switch=1", "B=1^a|"})
    EXPECT_TRUE(table.LoadLine(line, error)) << line << error;
  EXPECT_EQ(table.Get('T', 7), "gateway.example");
  EXPECT_EQ(table.Get('F', 20), "1");
  // Refused are an unknown letter, an index that A does not take, a line without an equals sign
  // and an unknown name.
  for (const char* line : {"Z1=3", "A34=1", "nonsense", "unknownName=1"}) EXPECT_FALSE(table.LoadLine(line, error)) << line;
}

TEST_F(ConfServerTest, TestClientIsAnotherUserWithRepliesAndPushes) {
  confserver::TestClient other;
  ASSERT_TRUE(other.Connect(server_.Port()));
  // The fixture's own link is the first client. Waiting for the second makes sure that the last id
  // in the list below belongs to other.
  ASSERT_TRUE(server_.WaitForClients(2, 5000));
  const auto reply = other.Request(315, "Palomet\x02");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 2);
  EXPECT_GT(reply->body.size(), 100u);
  const int otherId = server_.Clients().back();
  ASSERT_TRUE(server_.Push(otherId, 55, 2, "u9\x02"));
  const auto push = other.WaitForPush(55);
  ASSERT_TRUE(push);
  EXPECT_EQ(push->body, "u9\x02");
}

}  // namespace

namespace {

TEST_F(ConfServerTest, RequestServerOptionsFillsTheOptionsAndTwoSettings) {
  model_.With([](confserver::Model& m) {
    m.options.Set('T', 7, "gateway.example");
    m.options.Set('C', 22, "1");
    m.options.SetNamed("document option", "0");
    return 0;
  });
  link_.SetConnected(false);
  // Both settings start at the opposite of the expected value, so the checks show that the reply
  // changed them.
  TheSettings().RemoteSupportEnabled = 0;
  TheSettings().DocumentOption = 1;
  ASSERT_EQ(RequestServerOptions(link_), 1);
  EXPECT_EQ(TheSettings().RemoteSupportEnabled, 1);
  EXPECT_EQ(TheSettings().DocumentOption, 0);
  // The last field of the request is closed by its 0x02 as well.
  EXPECT_EQ(server_.RequestsFor(315).back().body.back(), '\x02');

  // The literal is split because the f of "few" is a hex digit and would be read as part of the
  // \x01 escape.
  server_.SetReply(315, 2, "too\x01" "few\x02");
  EXPECT_EQ(RequestServerOptions(link_), 0) << "a reply the parser refuses";
  // The options object is shared by the whole process, so it goes back to its defaults for the
  // tests that follow.
  TheServerOptions().Reset();
}

}  // namespace
