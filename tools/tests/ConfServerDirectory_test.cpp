// The test server's users, groups and rooms: the data file, the room
// commands with their pushes, stored room states and the sign-in pushes.
#include <gtest/gtest.h>

#include <string>

#include "FieldList.h"
#include "confserver/ConfServer.h"
#include "confserver/Model.h"
#include "confserver/TestClient.h"

namespace {

// The rows pair an accepted line of each kind with broken ones: an empty user name, a word where a
// number belongs, group 0, a room with too few fields, a negative limit and an unknown kind.
TEST(ConfServerData, DataFileLinesAreReadOrRefusedWithTheirReason) {
  struct Row {
    const char* line;
    bool ok;
  };
  const Row rows[] = {
      {"user|anna|pw|Anna|Lecturer|3", true},
      {"group|7|Seminars|private", true},
      {"room|701|7|Seminar room|anna|12|2|secret|0", true},
      {"# a comment", true},
      {"", true},
      {"user||pw|Anna|Lecturer|3", false},
      {"user|anna|pw|Anna|Lecturer|x", false},
      {"group|0|None|public", false},
      {"room|701|7|Seminar room|anna|twelve|2|secret|0", false},
      {"room|701|7|Seminar room", false},
      {"limit|2", true},
      {"limit|-1", false},
      {"door|1", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // A fresh directory for each row keeps the rows independent; room 701 is accepted although the
    // group row was loaded into another directory.
    confserver::Directory directory;
    std::string error;
    EXPECT_EQ(directory.LoadLine(row.line, error), row.ok);
    // The reason is present exactly when the line is refused, and stays empty for comments and
    // blank lines too.
    EXPECT_EQ(error.empty(), row.ok);
  }
  confserver::Directory directory;
  std::string error;
  ASSERT_TRUE(directory.LoadLine("room|701|7|Seminar room|anna|12|2|secret|0", error));
  const confserver::RoomEntry* room = directory.FindRoom(701);
  // A fatal check, because the lines below read through the pointer.
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->group, 7);
  EXPECT_EQ(room->capacity, 12);
  EXPECT_EQ(room->lockKind, 2);
  EXPECT_EQ(room->password, "secret");
}

class ConfServerModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The model is attached before the server starts, so its handlers are in place for the first
    // link.
    model_.Attach(server_);
    ASSERT_NE(server_.Start(), 0);
    // Users are added inside With, as the server is already running by now; the callback's return
    // value is not used here.
    model_.With([](confserver::Model& m) {
      m.directory.users.push_back({"anna", "pw", "Anna", "", 0});
      m.directory.users.push_back({"ben", "pw", "Ben", "", 0});
      return 0;
    });
    ASSERT_TRUE(anna_.Connect(server_.Port()));
    ASSERT_TRUE(ben_.Connect(server_.Port()));
    // Anna signs in before Ben, and the first test relies on it: she is the one who is told of the
    // other's arrival.
    ASSERT_EQ(anna_.Request(14, BuildFieldList({"anna", "pw"}))->status, kServerStatusSuccess);
    ASSERT_EQ(ben_.Request(14, BuildFieldList({"ben", "pw"}))->status, kServerStatusSuccess);
  }
  void TearDown() override {
    anna_.Close();
    ben_.Close();
    server_.Stop();
  }

  confserver::ConfServer server_;
  confserver::Model model_;
  confserver::TestClient anna_, ben_;
};

TEST_F(ConfServerModel, SignInsAndClosedLinksAreToldToTheOthers) {
  // This push stems from Ben's sign-in in SetUp and was waiting for Anna when the test began.
  EXPECT_EQ(anna_.WaitForPush(30)->body, BuildFieldList({"ben"}));
  ASSERT_EQ(ben_.Request(22, BuildFieldList({"Benny"}))->status, kServerStatusSuccess);
  EXPECT_EQ(anna_.WaitForPush(33)->body, BuildFieldList({"ben", "Benny"}));
  // The id is matched without regard to case, and the answer already carries the changed name.
  EXPECT_EQ(SplitFieldList(anna_.Request(34, BuildFieldList({"BEN"}))->body), std::vector<std::string>{"Benny"});
  ben_.Close();
  EXPECT_EQ(anna_.WaitForPush(31)->body, BuildFieldList({"ben"}));
}

TEST_F(ConfServerModel, CompanySignInsCheckTheCompanyAndTheLimit) {
  confserver::TestClient third;
  ASSERT_TRUE(third.Connect(server_.Port()));
  model_.With([](confserver::Model& m) {
    m.directory.users.push_back({"cleo", "pw", "Cleo", "", 5});
    return 0;
  });
  // Cleo's directory entry has company 5, so naming 6 gives status 90 although the password is
  // right.
  EXPECT_EQ(third.Request(140, BuildFieldList({"cleo", "pw", "6"}))->status, 90);
  const auto signedIn = third.Request(140, BuildFieldList({"cleo", "pw", "5"}));
  EXPECT_EQ(signedIn->status, kServerStatusSuccess);
  EXPECT_EQ(SplitFieldList(signedIn->body), std::vector<std::string>{"5"});
  // The assignment's value serves as the callback's result. Three users are signed in at this
  // point, so the lower limit shows its effect at the next sign-in.
  model_.With([](confserver::Model& m) { return m.directory.maxSignedIn = 2; });
  EXPECT_EQ(third.Request(140, BuildFieldList({"cleo", "pw", "5"}))->status, 91) << "anna and ben are signed in elsewhere";
  third.Close();
}

TEST_F(ConfServerModel, RoomChangesArePushedWithTheirGroup) {
  const auto created = anna_.Request(36, BuildFieldList({"1", "anna", "anna", "Talk", "0", "", "6", "0", "0", "0",
                                                          "", "0"}));
  ASSERT_EQ(created->status, kServerStatusSuccess);
  // The server chooses the room number, so later requests take it from the reply; at() throws on
  // an empty reply instead of reading past the end.
  const std::string room = SplitFieldList(created->body).at(0);
  EXPECT_EQ(ben_.WaitForPush(65)->body, BuildFieldList({room, "1", "0"}));
  ASSERT_EQ(anna_.Request(45, BuildFieldList({"1", room, "Talk 2", "0", "", "8", "0", "0", "0", ""}))->status,
            kServerStatusSuccess);
  // The push names just the room, its group and a "0". The changed values have to be fetched with
  // request 38.
  EXPECT_EQ(ben_.WaitForPush(66)->body, BuildFieldList({room, "1", "0"}));
  const auto listed = SplitFieldList(ben_.Request(38, BuildFieldList({room}))->body);
  ASSERT_GE(listed.size(), 8u);
  EXPECT_EQ(listed[4], "Talk 2");
  // Field 7 held "6" at creation and "8" after the change.
  EXPECT_EQ(listed[7], "8");
  ASSERT_EQ(anna_.Request(37, BuildFieldList({"1", room}))->status, kServerStatusSuccess);
  EXPECT_EQ(ben_.WaitForPush(67)->body, BuildFieldList({room, "1", "0"}));
  // Status 3 shows that the removed room is really gone, beyond the push that said so.
  EXPECT_EQ(ben_.Request(38, BuildFieldList({room}))->status, 3);
}

TEST_F(ConfServerModel, ARoomStateIsAbsentUntilStored) {
  EXPECT_EQ(anna_.Request(127, BuildFieldList({"101"}))->status, 100);
  // The literal is split after \x01 because a hexadecimal escape takes in every hexadecimal digit
  // that follows: "\x01a" would be the single character 0x1a.
  ASSERT_EQ(anna_.Request(114, std::string("101\x01" "anna\x01" "x\x02"))->status, kServerStatusSuccess);
  // Ben reads what Anna stored, so the state belongs to the room and not to the link that sent it.
  const auto state = ben_.Request(127, BuildFieldList({"101"}));
  EXPECT_EQ(state->status, kServerStatusSuccess);
  EXPECT_EQ(state->body, std::string("anna\x01" "x\x02")) << "without the room number";
}

}  // namespace
