// The senders' server road through the session's link against the test
// server: reply status 2 gives 1, status 3 (a body naming another sender)
// gives 0, and a silent server gives 0 after 20,000 ms of clock time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "BRXServer.h"
#include "DocumentSender.h"
#include "DocumentTestSupport.h"
#include "FieldList.h"
#include "LinkRequest.h"
#include "ServerLink.h"
#include "confserver/ConfServer.h"
#include "confserver/Model.h"
#include "plat/clock.h"

namespace {

using namespace std::chrono_literals;

// Runs the real link against a server inside the test process. The link, the transport and the
// clock are reached through global functions, so whatever SetUp or a test changes there has to be
// undone in TearDown.
class DocumentServerRoad : public ::testing::Test {
 protected:
  // The order matters: the model is attached before the server starts, the port is asked for after
  // that, and the user and room 301 must be in the model before requests 14 and 50 name them.
  void SetUp() override {
    // The process id keeps the log folders of test processes running at the same time apart.
    logs_ = std::filesystem::temp_directory_path() / ("docroad-" + std::to_string(getpid()));
    model_.Attach(server_);
    ASSERT_NE(server_.Start(), 0);
    model_.With([](confserver::Model& m) {
      m.directory.users.push_back({"me", "pw", "me", "Lecturer", 0});
      m.directory.rooms.push_back({301, 1, "Room", "me", 5, 0, "", 0});
      return 0;
    });
    BRXServer_Init(nullptr, logs_.c_str());
    ASSERT_EQ(BRXServer_ConnectToServer("127.0.0.1", server_.Port()), 1);
    TheServerLink().SetConnected(true);
    ASSERT_EQ(docs_test::LinkRequest(14, BuildFieldList({"me", "pw"})), kServerStatusSuccess);
    ASSERT_EQ(docs_test::LinkRequest(50, BuildFieldList({"301", "x", "", "", "0"})), kServerStatusSuccess);
  }
  void TearDown() override {
    TheServerLink().SetConnected(false);
    BRXServer_DisconnectFromServer();
    // Repeated here because a failed ASSERT leaves a test early, and the global clock would then
    // still point to a ManualClock that has gone out of scope.
    plat::SetClock(nullptr);
    server_.Stop();
    std::filesystem::remove_all(logs_);
  }
  // The session belongs to "me", so the sender given here decides whether the server sees a
  // matching or a foreign body.
  static std::string Body(const std::string& sender) {
    return docs_test::RelayBody(sender, docs_test::Packet("Whiteboard", kDocZoom,
                                                          docs_test::Bytes(std::int32_t{50}).data(), 4));
  }

  std::filesystem::path logs_;
  confserver::ConfServer server_;
  confserver::Model model_;
};

TEST_F(DocumentServerRoad, RepliesTwoAndThree) {
  const std::string mine = Body("me"), foreign = Body("ann");
  EXPECT_EQ(TheDocumentTransport().SendViaServer(mine.data(), static_cast<int>(mine.size())), 1);
  EXPECT_EQ(TheDocumentTransport().SendViaServer(foreign.data(), static_cast<int>(foreign.size())), 0);
}

TEST_F(DocumentServerRoad, ASilentServerGivesZeroAfter20000MsOfClockTime) {
  plat::ManualClock clock;
  plat::SetClock(&clock);
  server_.SetSilent(224);
  const std::string mine = Body("me");
  // Taken before the call starts, so that the loop below can notice the new timed wait.
  const std::size_t waitsBefore = plat::ManualTimedWaitCount();
  // The call blocks until the clock has moved, and this thread moves the clock, so it must run on
  // a thread of its own.
  auto result = std::async(std::launch::async, [&] {
    return TheDocumentTransport().SendViaServer(mine.data(), static_cast<int>(mine.size()));
  });
  ASSERT_TRUE(server_.WaitForRequests(224, 1, 5000));
  // The request may reach the server before the caller has begun its timed wait. Advancing the
  // clock too early could place the deadline after the jump, and the call would not end at 20,000
  // ms. The loop gives up after 500 rounds of 2 ms.
  for (int i = 0; i < 500 && plat::ManualTimedWaitCount() <= waitsBefore; ++i) std::this_thread::sleep_for(2ms);
  clock.Advance(19999);
  // These 50 ms are real time, given to the other thread to return wrongly; the manual clock
  // stands still meanwhile.
  EXPECT_EQ(result.wait_for(50ms), std::future_status::timeout) << "still waiting at 19,999 ms";
  clock.Advance(1);
  ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(result.get(), 0);
  plat::SetClock(nullptr);
}

}  // namespace
