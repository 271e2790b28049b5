// Request 224 on the test server: a document relay body from one member goes
// byte for byte as push 208 to the others in the room, never back to its
// sender; a body naming another sender, or whose lengths lie, gets status 3.
#include <gtest/gtest.h>

#include <string>

#include "DocumentPacket.h"
#include "DocumentTestSupport.h"
#include "FieldList.h"
#include "confserver/ConfServer.h"
#include "confserver/Model.h"
#include "confserver/TestClient.h"

namespace {

// Runs a conference server with three real client connections and checks where a relayed document
// packet ends up. BodyOf wraps a payload in a packet and then in a relay body under a given
// sender, and the tests send such bodies as request 224 from anna. The fixture puts anna and ben
// in room 301 and cy in 302, so ben shows delivery while anna and cy show silence. Missing pushes
// are counted only after a later request has been answered.
std::string BodyOf(const std::string& sender, int command, const std::vector<unsigned char>& payload) {
  return docs_test::RelayBody(sender, docs_test::Packet("Whiteboard", command, payload.data(),
                                                        static_cast<int>(payload.size())));
}

class ConfServerDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    model_.Attach(server_);
    ASSERT_NE(server_.Start(), 0);
    model_.With([](confserver::Model& m) {
      for (const char* id : {"anna", "ben", "cy"}) m.directory.users.push_back({id, "pw", id, "Student", 0});
      m.directory.rooms.push_back({301, 1, "Room", "anna", 5, 0, "", 0});
      m.directory.rooms.push_back({302, 1, "Other", "anna", 5, 0, "", 0});
      return 0;
    });
    // Request 14 logs the client in and 50 enters its room; both must succeed here, or a missing
    // push later would prove nothing.
    for (auto [client, id, room] : {std::tuple{&anna_, "anna", 301}, {&ben_, "ben", 301}, {&cy_, "cy", 302}}) {
      ASSERT_TRUE(client->Connect(server_.Port()));
      ASSERT_EQ(client->Request(14, BuildFieldList({id, "pw"}))->status, kServerStatusSuccess);
      ASSERT_EQ(client->Request(50, BuildFieldList({std::to_string(room), "x", "", "", "0"}))->status,
                kServerStatusSuccess);
    }
  }
  void TearDown() override {
    anna_.Close();
    ben_.Close();
    cy_.Close();
    server_.Stop();
  }
  static int Pushes208(const confserver::TestClient& client) {
    int count = 0;
    for (const confserver::Packet& p : client.Pushes()) count += p.command == 208;
    return count;
  }

  confserver::ConfServer server_;
  confserver::Model model_;
  confserver::TestClient anna_, ben_, cy_;
};

TEST_F(ConfServerDocuments, ABodyReachesTheOthersInTheRoomUnchanged) {
  // The login was "anna" and the body says "ANNA": the sender is matched without regard to case,
  // yet the body must arrive with its capitals kept.
  const std::string body = BodyOf("ANNA", kDocEraser, docs_test::Bytes(DocEraserRecord{10, 20, 9}));
  ASSERT_EQ(anna_.Request(224, body)->status, kServerStatusSuccess);
  const auto pushed = ben_.WaitForPush(208);
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->body, body);
  ASSERT_TRUE(anna_.Request(46, ""));  // every push of the 224 went out before its reply
  ASSERT_TRUE(cy_.Request(46, ""));
  EXPECT_EQ(Pushes208(anna_), 0) << "never back to the sender";
  EXPECT_EQ(Pushes208(cy_), 0) << "another room";
}

TEST_F(ConfServerDocuments, AForeignSenderOrALyingBodyGetsThreeAndNoPush) {
  const std::string foreign = BodyOf("ben", kDocZoom, docs_test::Bytes(std::int32_t{50}));
  EXPECT_EQ(anna_.Request(224, foreign)->status, 3);
  std::string lying = BodyOf("anna", kDocZoom, docs_test::Bytes(std::int32_t{50}));
  // With the last byte gone, the lengths in the body promise one byte more than there is.
  lying.pop_back();
  EXPECT_EQ(anna_.Request(224, lying)->status, 3);
  EXPECT_EQ(anna_.Request(224, "short")->status, 3);
  ASSERT_TRUE(ben_.Request(46, ""));
  EXPECT_EQ(Pushes208(ben_), 0);
}

}  // namespace
