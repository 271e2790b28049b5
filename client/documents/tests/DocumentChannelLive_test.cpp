// The document channel on the real roads: a relay member sends on channel 3
// through the relay server, another user's request 224 comes back from the
// test server as push 208, and the server pushes 158; each reaches the host
// through the callbacks the channel registered with the two libraries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "BRXServer.h"
#include "DocumentChannel.h"
#include "DocumentTestSupport.h"
#include "FakeDocumentRoom.h"
#include "LinkRequest.h"
#include "FieldList.h"
#include "PLMTRUDPorxy.h"
#include "confserver/ConfServer.h"
#include "confserver/Model.h"
#include "confserver/TestClient.h"
#include "plat/testdriver.h"
#include "relayserver/RelayPeer.h"
#include "relayserver/RelayServer.h"

namespace {

// Records just the two results this test looks for, in the order they come; the other calls of the
// channel are answered and forgotten.
class RecordingHost : public DocumentChannelHost {
 public:
  std::vector<std::string> applied;
  // A result of 1 says the page is shown. With 0 the channel would drop the packet and nothing
  // would be recorded.
  int ShowPageByName(const std::string&) override { return 1; }
  void ApplyReceivedZoom(int) override {}
  bool GetViewScroll(int&, int&) override { return false; }
  void ScrollView(int, int) override {}
  void RemoveContent(const std::string& name, int) override { applied.push_back("remove " + name); }
  void ApplyDocumentPacket(const DocumentPacketView& packet) override {
    applied.push_back("apply " + std::to_string(packet.command));
  }
  void ChangeConferenceMode(int) override {}
  void OpenWebAddress(const std::string&) override {}
  void ScrollWebPage(int, int) override {}
  void SyncWebScroll() override {}
};

TEST(DocumentChannelLive, RelayAndServerPacketsReachTheHost) {
  // The process id keeps test programs running side by side out of each other's log folder.
  const std::filesystem::path logs = std::filesystem::temp_directory_path() / ("docchannel-" + std::to_string(getpid()));
  confserver::ConfServer server;
  confserver::Model model;
  model.Attach(server);
  ASSERT_NE(server.Start(), 0);
  model.With([](confserver::Model& m) {
    // Both users must be in the directory before the logins below; "ann" also owns room 301, which
    // both enter.
    for (const char* id : {"me", "ann"}) m.directory.users.push_back({id, "pw", id, "Lecturer", 0});
    m.directory.rooms.push_back({301, 1, "Room", "ann", 5, 0, "", 0});
    return 0;
  });
  relayserver::RelayServer relay;
  ASSERT_NE(relay.Start(), 0);

  BRXServer_Init(nullptr, logs.c_str());
  ASSERT_EQ(BRXServer_ConnectToServer("127.0.0.1", server.Port()), 1);
  // Request 14 carries the id and password, request 50 the room number; the test sends them in
  // this order for each user.
  ASSERT_EQ(docs_test::LinkRequest(14, BuildFieldList({"me", "pw"})), kServerStatusSuccess);
  ASSERT_EQ(docs_test::LinkRequest(50, BuildFieldList({"301", "x", "", "", "0"})), kServerStatusSuccess);
  ASSERT_EQ(PLMTRUDProxy_Init(nullptr, logs.c_str(), relay.Port()), 1);
  PLMTRUDProxy_SetSelfInfo("me", 1);
  char address[32] = {};
  int port = 0;
  ASSERT_EQ(PLMTRUDProxy_GetNATInfo("127.0.0.1", address, &port), 1);
  ASSERT_EQ(PLMTRUDProxy_ConfJoin(301), 1);

  docs_test::FakeDocumentRoom room;
  room.participants.Add("ann");
  // The fake room is separate from the server's model, so "ann" has to be entered here again. The
  // channel asks this one whether a sender may do what the packet says.
  room.lecturers.Add("ann");
  RecordingHost host;
  PageList pages;
  DocumentChannel channel(room, host, pages);
  // Started only after both libraries are initialised, since it registers its callbacks with them.
  ASSERT_EQ(channel.StartDocumentChannel(), 1);

  RelayPeer peer("ann");
  ASSERT_TRUE(peer.Connect(relay.Port()));
  ASSERT_TRUE(peer.LoginAndJoin(301));
  const std::vector<unsigned char> line =
      docs_test::Packet("Whiteboard", kDocLine, docs_test::Bytes(DocShapeRecord{}).data(), 24);
  // Built from the two iterators because the packet holds zero bytes, at which a C string would
  // end.
  peer.Send(kRelayChannelTypes[kRelayChannelDocument].toConference, std::string(line.begin(), line.end()));
  // Each packet is awaited before the next is sent. They travel on different roads, so the order
  // compared at the end would otherwise be left to chance.
  EXPECT_TRUE(plat::test::PumpUntil([&] { return host.applied.size() == 1; }));

  confserver::TestClient ann;
  ASSERT_TRUE(ann.Connect(server.Port()));
  ASSERT_EQ(ann.Request(14, BuildFieldList({"ann", "pw"}))->status, kServerStatusSuccess);
  ASSERT_EQ(ann.Request(50, BuildFieldList({"301", "x", "", "", "0"}))->status, kServerStatusSuccess);
  const std::vector<unsigned char> eraser =
      docs_test::Packet("Whiteboard", kDocEraser, docs_test::Bytes(DocEraserRecord{5, 5, 9}).data(), 12);
  // The status checked here is the server's answer to "ann"; the packet itself reaches "me"
  // separately, as a push.
  ASSERT_EQ(ann.Request(224, docs_test::RelayBody("ann", eraser))->status, kServerStatusSuccess);
  EXPECT_TRUE(plat::test::PumpUntil([&] { return host.applied.size() == 2; }));

  // The size 10 is made of four bytes before the name and the six letters of "Report", without a
  // terminating zero.
  const std::vector<unsigned char> removal = docs_test::Packet(
      "Whiteboard", kDocContentRemoved, docs_test::Removal(1, "Report").data(), 10);
  model.With([&](confserver::Model& m) {
    for (int link : m.LinksOf("me", -1)) m.Push(link, 158, docs_test::RelayBody("ann", removal));
    return 0;
  });
  EXPECT_TRUE(plat::test::PumpUntil([&] { return host.applied.size() == 3; }));
  // 12 is the line from the relay, 17 the eraser from the request, and the removal came with the
  // push.
  EXPECT_EQ(host.applied, (std::vector<std::string>{"apply 12", "apply 17", "remove Report"}));

  // The channel stops first, while the libraries that hold its callbacks are still alive; then the
  // connections close, and the servers go last.
  channel.StopDocumentChannel();
  ann.Close();
  PLMTRUDProxy_Release();
  BRXServer_DisconnectFromServer();
  relay.Stop();
  server.Stop();
  std::filesystem::remove_all(logs);
}

}  // namespace
