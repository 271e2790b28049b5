// The lists that load themselves, against the test conference server over the
// real link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "BRXServer.h"
#include "ConferenceRoomState.h"
#include "RoomRecords.h"
#include "ServerLink.h"
#include "ServerOptions.h"
#include "SessionLists.h"
#include "SessionOptionsContext.h"
#include "SessionTestSupport.h"
#include "confserver/ConfServer.h"
#include "confserver/Model.h"

namespace {

using session_test::Record;
using session_test::SettingsScope;

// Ten fields: the number comes first, the name fifth and the user count last. The others are
// fillers that the tests here do not look at.
std::string Room(int number, const std::string& name, int users = 0) {
  return Record({std::to_string(number), "owner", "owner", "", name, "0", "", "10", "0", std::to_string(users)});
}

std::string Group(int number, const std::string& name) { return Record({std::to_string(number), name, "public"}); }

// The group number of a request 92 body ("<group>\x02").
int GroupOf(const confserver::Request& request) { return std::stoi(request.body); }

class RecordLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name make the folder unique, so test processes running side by
    // side do not share or delete each other's logs.
    logFolder_ = std::filesystem::temp_directory_path() /
                 ("records-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(logFolder_ / "Log");
    BRXServer_Init(nullptr, logFolder_.c_str());
    // The port is known only once the server has started, so the start has to succeed before the
    // client connects.
    ASSERT_NE(server_.Start(), 0);
    ASSERT_EQ(BRXServer_ConnectToServer("127.0.0.1", server_.Port()), 1);
    TheServerLink().SetConnected(true);
  }
  void TearDown() override {
    // Undone in the opposite order of SetUp: the link is marked as down, the client disconnects,
    // the server stops, and the folder goes last, when the connection is closed.
    TheServerLink().SetConnected(false);
    BRXServer_DisconnectFromServer();
    server_.Stop();
    std::filesystem::remove_all(logFolder_);
  }

  // Request 92 answers each group with its own reply; `failing` gets status 3.
  void ScriptRooms(int failing) {
    // The handler outlives this call, so the failing group is captured by value. Group 3 is
    // answered with rooms 31 "R3" and 32 "S3"; passing 0 makes no group fail, as the tests number
    // theirs from 1.
    server_.SetHandler(92, [failing](const confserver::Request& request) -> std::optional<confserver::Reply> {
      const int group = GroupOf(request);
      if (group == failing) return confserver::Reply{3, ""};
      return confserver::Reply{2, Room(group * 10 + 1, "R" + std::to_string(group)) +
                                      Room(group * 10 + 2, "S" + std::to_string(group))};
    });
  }

  std::filesystem::path logFolder_;
  confserver::ConfServer server_;
  SettingsScope settings_;
};

TEST_F(RecordLoading, FailedRoomRequestLeavesItsGroupEmpty) {
  server_.SetReply(91, 2, Group(1, "A") + Group(2, "B") + Group(3, "C"));
  ScriptRooms(2);
  CRoomList list;
  ASSERT_TRUE(list.Load());
  ASSERT_EQ(list.GetGroupCount(), 3);
  EXPECT_EQ(list.GetRoomCount(1), 2);
  EXPECT_EQ(list.GetRoomCount(2), 0);
  EXPECT_EQ(list.GetRoomCount(3), 2);
  EXPECT_EQ(list.GetRoomName(32), "S3");
  // Three requests show that the failure of group 2 did not keep group 3 from being asked for.
  EXPECT_EQ(server_.RequestsFor(92).size(), 3u);
}

TEST_F(RecordLoading, FailedGroupRequestFailsTheLoad) {
  server_.SetReply(91, 3, "");
  CRoomList list;
  EXPECT_FALSE(list.Load());
  EXPECT_FALSE(list.LoadGroupsOnly());
  // Rooms are asked for group by group, so without a group list no request 92 goes out.
  EXPECT_TRUE(server_.RequestsFor(92).empty());
}

TEST_F(RecordLoading, GroupsOnlyThenReloadOneGroup) {
  server_.SetReply(91, 2, Group(1, "A") + Group(2, "B"));
  ScriptRooms(0);
  CRoomList list;
  ASSERT_TRUE(list.LoadGroupsOnly());
  EXPECT_EQ(list.GetGroupCount(), 2);
  // The group is listed but its rooms have not been requested yet, so the count is 0 and not an
  // error.
  EXPECT_EQ(list.GetRoomCount(1), 0);
  EXPECT_TRUE(server_.RequestsFor(92).empty());

  EXPECT_TRUE(list.ReloadGroup(2));
  EXPECT_EQ(list.GetRoomCount(2), 2);
  EXPECT_FALSE(list.ReloadGroup(9));  // not listed

  // A reply without a body empties the group and still answers true; so does a failure.
  server_.SetReply(92, 2, "");
  EXPECT_TRUE(list.ReloadGroup(2));
  EXPECT_EQ(list.GetRoomCount(2), 0);
  ScriptRooms(0);
  // Fills the group with two rooms again; otherwise the 0 after the failed reload would only be
  // left over from the empty reply before.
  list.ReloadGroup(2);
  server_.SetReply(92, 3, "");
  EXPECT_TRUE(list.ReloadGroup(2));
  EXPECT_EQ(list.GetRoomCount(2), 0);
}

TEST_F(RecordLoading, UserCountIsStoredOnlyWhenTheRequestSucceeds) {
  server_.SetReply(91, 2, Group(1, "A") + Group(2, "B"));
  ScriptRooms(0);
  CRoomList list;
  ASSERT_TRUE(list.Load());
  RoomRecord room{};

  server_.SetReply(113, 2, Record({"7"}));
  // Group 0 leaves the group open, and room 21 is found in group 2, where the next line reads it.
  EXPECT_TRUE(list.RefreshUserCount(0, 21));  // the group is found by the room
  ASSERT_TRUE(list.GetRoom(2, 21, room));
  EXPECT_EQ(room.currentUsers, 7);
  EXPECT_EQ(server_.RequestsFor(113).back().body, "21\x02");

  server_.SetReply(113, 3, "");
  EXPECT_FALSE(list.RefreshUserCount(2, 21));
  list.GetRoom(2, 21, room);
  // The failed request leaves the 7 of the earlier reply in place instead of setting the count to
  // 0.
  EXPECT_EQ(room.currentUsers, 7);
  EXPECT_FALSE(list.RefreshUserCount(0, 99));
}

TEST_F(RecordLoading, RoomExtraInformation) {
  CRoomExtraInfo info;
  // The reply needs six fields, the number and five texts, so "e" is the text at index 4.
  server_.SetReply(500, 2, Record({"3", "a", "b", "c", "d", "e"}));
  EXPECT_TRUE(info.Load(44));
  EXPECT_EQ(info.number, 3);
  EXPECT_EQ(info.texts[4], "e");
  EXPECT_EQ(server_.RequestsFor(500).back().body, "44\x02");

  server_.SetReply(500, 2, Record({"3", "a"}));
  EXPECT_FALSE(info.Load(44));
  // Two fields are too few. The load fails and also drops the earlier number 3, so old values do
  // not survive a bad reply.
  EXPECT_EQ(info.number, 0);
  server_.SetReply(500, 3, "");
  EXPECT_FALSE(info.Load(44));
}

TEST_F(RecordLoading, FakeRoomsLoadOnlyInTheirEdition) {
  server_.SetReply(680, 2, Record({"5", "12", "x"}));
  CFakeRoomList list;
  const std::string before = Record({"9", "1", "old"});
  // Puts an entry for 9 into the list without a request, so the loop can tell a list that was kept
  // from one that was emptied.
  list.Parse(before.data(), static_cast<int>(before.size()));
  for (int site : {50, 65, 67, 114}) {
    TheSettings().SetSiteCode(site);
    EXPECT_FALSE(list.Load()) << site;
    EXPECT_TRUE(list.Contains(9)) << site;
  }
  EXPECT_TRUE(server_.RequestsFor(680).empty());

  TheSettings().SetSiteCode(66);
  // Only with site code 66 does the load send request 680. Its reply replaces the list: 9 is gone
  // and 5 has the count 12.
  EXPECT_TRUE(list.Load());
  EXPECT_FALSE(list.Contains(9));
  EXPECT_EQ(list.GetCount(5), 12);
  EXPECT_EQ(server_.RequestsFor(680).back().body, "0\x02");

  server_.SetReply(680, 3, "");
  EXPECT_FALSE(list.Load());
  // A failed request keeps the list as it was, unlike the room extra information, which is reset.
  EXPECT_EQ(list.GetCount(5), 12);
}

TEST_F(RecordLoading, ServerOptionsReplyFillsTheExtraGroups) {
  // The test server's own 315 reply, built from its option table.
  confserver::Model model;
  model.With([](confserver::Model& m) {
    m.options.AddExtraGroup(21, "Extra one");
    m.options.AddExtraGroup(22, "Extra two");
    return 0;
  });
  // From here on the model answers the server's requests, so the options and both groups set above
  // have to be in place before the request below.
  model.Attach(server_);

  ASSERT_EQ(RequestServerOptions(TheServerLink()), 1);
  ASSERT_EQ(extraGroups.GetCount(), 2);
  EXPECT_EQ(extraGroups.GetAt(0)->id, 21);
  EXPECT_STREQ(extraGroups.GetAt(1)->name, "Extra two");
  // The extra groups are a global list; parsing an empty body clears them for the tests that
  // follow.
  extraGroups.ParseWith('^', '|', "", 0);
  TheServerOptions().Reset();
  // The model is a local variable, while the server runs on until TearDown, so its handler must be
  // removed before the model is destroyed.
  server_.SetDefaultHandler(nullptr);  // the model ends with this test
}

}  // namespace
