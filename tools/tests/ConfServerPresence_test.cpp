// The test server's rooms as their members see them: entry refusals, the
// pushes of entries and leaves, participant and room-user records, screen
// sizes, talk rights, room states pushed to the room, and user messages
// relayed only from their true sender.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FieldList.h"
#include "confserver/ConfServer.h"
#include "confserver/Model.h"
#include "confserver/TestClient.h"

namespace {

constexpr std::size_t kTargetBytes = 2000;

// The four bytes are in the machine's own order.
std::string U32(std::uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

// The message part of request 60: code, three zeros, text length, text.
std::string UserMessage(int code, const std::string& text) {
  // The code is cut to one byte. For "ben\x01" "3,\x02" the text is 7 bytes long and the whole
  // message 4 + 4 + 7 = 15.
  return std::string(1, static_cast<char>(code)) + std::string(3, '\0') + U32(static_cast<std::uint32_t>(text.size())) + text;
}
// Request 60's body: target list length, 2,000 bytes of ids, message length, message.
std::string Request60(const std::vector<std::string>& targets, const std::string& message) {
  std::string list;
  for (const std::string& id : targets) list += id + '\x01';
  // The ids {"anna", "nobody"} take 5 + 7 = 12 bytes with their separators, so 1988 zeros fill the
  // area. The list must not exceed kTargetBytes: the unsigned subtraction would wrap round to a
  // huge length.
  return U32(static_cast<std::uint32_t>(list.size())) + list + std::string(kTargetBytes - list.size(), '\0') +
         U32(static_cast<std::uint32_t>(message.size())) + message;
}

// Three signed-in users share one server. Room 301 has two seats, which makes it easy to fill,
// while the tests that need no limit use the demo room 101. Pushes queue up per client, and
// WaitForPush takes one out.
class ConfServerPresence : public ::testing::Test {
 protected:
  void SetUp() override {
    model_.Attach(server_);
    ASSERT_NE(server_.Start(), 0);
    model_.With([](confserver::Model& m) {
      m.directory.users.push_back({"anna", "pw", "Anna", "Lecturer", 0});
      m.directory.users.push_back({"ben", "pw", "Ben", "Student", 0});
      m.directory.users.push_back({"cy", "pw", "Cy", "Student", 0});
      m.directory.rooms.push_back({301, 1, "Pair room", "anna", 2, 0, "", 0});
      int tick = 0;
      // The clock is a counter kept inside the lambda: each call is one second later than the
      // last, so arrival times differ without waiting. With a single digit, text order is time
      // order for ticks 0 to 9.
      m.clock = [tick]() mutable { return "2026-12-17 10:00:0" + std::to_string(tick++); };
      return 0;
    });
    // They sign in one after another in this order, and each must have succeeded before the next
    // connects.
    for (auto [client, id] : {std::pair{&anna_, "anna"}, {&ben_, "ben"}, {&cy_, "cy"}}) {
      ASSERT_TRUE(client->Connect(server_.Port()));
      ASSERT_EQ(client->Request(14, BuildFieldList({id, "pw"}))->status, kServerStatusSuccess);
    }
  }
  void TearDown() override {
    anna_.Close();
    ben_.Close();
    cy_.Close();
    server_.Stop();
  }
  // Returns the bare status, so that a test can expect a refusal as easily as a success.
  int Enter(confserver::TestClient& client, int room) {
    return client.Request(50, BuildFieldList({std::to_string(room), "x", "", "", "0"}))->status;
  }

  confserver::ConfServer server_;
  confserver::Model model_;
  confserver::TestClient anna_, ben_, cy_;
};

TEST_F(ConfServerPresence, EntriesAreRefusedForUnknownOrFullRoomsAndPushedToTheOthers) {
  // An unknown room gives 3, a full one 42 below.
  EXPECT_EQ(Enter(anna_, 999), 3);
  EXPECT_EQ(Enter(anna_, 301), kServerStatusSuccess);
  EXPECT_EQ(ben_.WaitForPush(55)->body, BuildFieldList({"anna", "301"}));
  EXPECT_EQ(Enter(ben_, 301), kServerStatusSuccess);
  EXPECT_EQ(Enter(cy_, 301), 42) << "two seats, both taken";
  ASSERT_EQ(ben_.Request(51, BuildFieldList({"301", "ben"}))->status, kServerStatusSuccess);
  // Cy is not in the room and still hears of the leave: pushes 55 and 56 go to signed-in users
  // outside it too.
  EXPECT_EQ(cy_.WaitForPush(56)->body, BuildFieldList({"ben", "301"}));
  EXPECT_EQ(anna_.WaitForPush(56)->body, BuildFieldList({"ben", "301"}));
  // The same request that got 42 now succeeds, so Ben's leaving really freed the seat.
  EXPECT_EQ(Enter(cy_, 301), kServerStatusSuccess);
  cy_.Close();
  // Anna's earlier push about Ben was taken above, so this one must be about Cy, whose link closed
  // without a leave request.
  EXPECT_EQ(anna_.WaitForPush(56)->body, BuildFieldList({"cy", "301"})) << "a dropped link leaves its room";
}

TEST_F(ConfServerPresence, ParticipantRecordsCarryTheRoleAndTheArrivalTime) {
  // Ben's directory role is Student; the role set here, before he enters, has to replace it in the
  // record.
  ASSERT_EQ(ben_.Request(124, BuildFieldList({"Guest"}))->status, kServerStatusSuccess);
  ASSERT_EQ(Enter(anna_, 101), kServerStatusSuccess);
  ASSERT_EQ(Enter(ben_, 101), kServerStatusSuccess);
  const auto listed = anna_.Request(175, BuildFieldList({"101"}));
  ASSERT_EQ(listed->status, kServerStatusSuccess);
  const std::vector<std::string> f = SplitFieldList(listed->body);
  // Anna entered first, so her record fills fields 0 to 16 and Ben's 17 to 33. His role is
  // therefore at 17 + 10 = 27 and his queue key at 17 + 16 = 33.
  ASSERT_EQ(f.size(), 34u) << "two records of seventeen fields";
  EXPECT_EQ(f[0], "anna");
  EXPECT_EQ(f[2], "Anna");
  EXPECT_EQ(f[10], "Lecturer");
  EXPECT_EQ(f[17], "ben");
  EXPECT_EQ(f[27], "Guest") << "the role of request 124 wins";
  EXPECT_LT(f[16], f[33]) << "the queue key is the arrival time";
  // Request 176 looks up one user, ignoring case, and Cy may ask without being in the room.
  const auto one = cy_.Request(176, BuildFieldList({"BEN"}));
  EXPECT_EQ(SplitFieldList(one->body).at(0), "ben");
  EXPECT_EQ(cy_.Request(176, BuildFieldList({"nobody"}))->status, 100);
}

TEST_F(ConfServerPresence, MediaNumbersAndScreenSizesAreStoredAndListed) {
  ASSERT_EQ(Enter(ben_, 101), kServerStatusSuccess);
  // The record is the user's id followed by the numbers 1 to 13, fourteen fields in all.
  std::vector<std::string> media{"ben"};
  for (int i = 1; i <= 13; ++i) media.push_back(std::to_string(i));
  ASSERT_EQ(ben_.Request(410, BuildFieldList(media))->status, kServerStatusSuccess);
  // Ben is alone in the room, so the list for the room equals his one record.
  EXPECT_EQ(anna_.Request(412, BuildFieldList({"101"}))->body, BuildFieldList(media));
  EXPECT_EQ(ben_.Request(410, BuildFieldList({"ben", "1"}))->status, 3) << "thirteen numbers or nothing";
  // No id is sent: the sizes are filed under the user signed in on this link, and Anna then asks
  // for them by the id ben.
  ASSERT_EQ(ben_.Request(751, BuildFieldList({"1920", "1080", "0", "0", "0", "", "", "", "", ""}))->status,
            kServerStatusSuccess);
  const std::vector<std::string> screen = SplitFieldList(anna_.Request(750, BuildFieldList({"ben"}))->body);
  ASSERT_GE(screen.size(), 10u);
  EXPECT_EQ(screen[0], "1920");
  EXPECT_EQ(screen[1], "1080");
}

TEST_F(ConfServerPresence, TalkRightsArePushedToTheRoom) {
  ASSERT_EQ(Enter(anna_, 101), kServerStatusSuccess);
  ASSERT_EQ(Enter(ben_, 101), kServerStatusSuccess);
  // A talk list has its own number. The room's number names its first list, and 5101 is the second
  // list of room 101.
  ASSERT_EQ(anna_.Request(320, BuildFieldList({"101", "ben"}))->status, kServerStatusSuccess);
  // The push carries the room, the list and the user, so a client can tell the two lists apart.
  EXPECT_EQ(ben_.WaitForPush(323)->body, BuildFieldList({"101", "101", "ben"}));
  // Cy gets the right without being in the room.
  ASSERT_EQ(anna_.Request(320, BuildFieldList({"5101", "cy"}))->status, kServerStatusSuccess);
  EXPECT_EQ(ben_.WaitForPush(323)->body, BuildFieldList({"101", "5101", "cy"})) << "the second list";
  // Cy's entry in 5101 does not show up here, as the lists are kept apart.
  EXPECT_EQ(anna_.Request(319, BuildFieldList({"101"}))->body, BuildFieldList({"ben"}));
  // Request 542 makes Anna the only speaker: Ben is taken off, which the room hears as push 324,
  // and the list then holds her alone.
  ASSERT_EQ(anna_.Request(542, BuildFieldList({"anna"}))->status, kServerStatusSuccess);
  EXPECT_EQ(ben_.WaitForPush(324)->body, BuildFieldList({"101", "101", "ben"}));
  EXPECT_EQ(anna_.Request(319, BuildFieldList({"101"}))->body, BuildFieldList({"anna"}));
  // Taking a right away also matches the id without regard to case.
  ASSERT_EQ(anna_.Request(321, BuildFieldList({"101", "ANNA"}))->status, kServerStatusSuccess);
  EXPECT_EQ(anna_.Request(319, BuildFieldList({"101"}))->body, "");
  // Request 322 empties a whole list at once, so its push names the room and the list but no user.
  ASSERT_EQ(anna_.Request(322, BuildFieldList({"5101"}))->status, kServerStatusSuccess);
  EXPECT_EQ(ben_.WaitForPush(325)->body, BuildFieldList({"101", "5101"}));
  EXPECT_EQ(anna_.Request(319, BuildFieldList({"5101"}))->body, "");
}

TEST_F(ConfServerPresence, ARoomStateIsPushedToTheOtherMembers) {
  ASSERT_EQ(Enter(anna_, 101), kServerStatusSuccess);
  ASSERT_EQ(Enter(ben_, 101), kServerStatusSuccess);
  // No NUL inside: the text's own length is its length (a count past it reads outside the literal).
  const std::string state("101\x01" "anna\x01\x01\x01\x01" "0\x01" "1\x01\x01" "a|b|\x02");
  ASSERT_EQ(anna_.Request(114, state)->status, kServerStatusSuccess);
  const auto pushed = ben_.WaitForPush(128);
  ASSERT_TRUE(pushed);
  // The sender's id and the room are put in front, and the state follows unchanged, with its own
  // room number still in it.
  EXPECT_EQ(pushed->body, "anna\x01" "101\x01" + state);
  // The state has nine fields, counting the empty ones between neighbouring separators; the two in
  // front make eleven.
  EXPECT_EQ(SplitFieldList(pushed->body).size(), 11u);
  EXPECT_FALSE(cy_.WaitForPush(128, 200)) << "not in the room";
}

TEST_F(ConfServerPresence, UserMessagesAreRelayedOnlyFromTheirTrueSender) {
  const std::string honest = UserMessage(64, "ben\x01" "3,\x02");
  // An unknown target does not fail the request, and the known one still gets the message.
  ASSERT_EQ(ben_.Request(60, Request60({"anna", "nobody"}, honest))->status, kServerStatusSuccess);
  const auto relayed = anna_.WaitForPush(61);
  ASSERT_TRUE(relayed);
  // The receiver gets the message part alone, without the target list and the two lengths around
  // it.
  EXPECT_EQ(relayed->body, honest);

  // Ben's link names cy as the sender, so the claimed id is compared with the user signed in on
  // that link.
  EXPECT_EQ(ben_.Request(60, Request60({"anna"}, UserMessage(64, "cy\x01" "3,\x02")))->status, 3);
  EXPECT_EQ(ben_.Request(60, Request60({"anna"}, UserMessage(64, "3,\x02")))->status, 3) << "no sender id";
  // Code 12 has no separators: the sender's id stands at the very start of the block, filled up
  // with zeros.
  std::string memo(60, '\0');
  std::memcpy(memo.data(), "cy", 2);
  EXPECT_EQ(ben_.Request(60, Request60({"anna"}, UserMessage(12, memo)))->status, 3)
      << "the raw form's sender field is checked too";
  // The case of the sender's id does not matter.
  ASSERT_EQ(ben_.Request(60, Request60({"anna"}, UserMessage(64, "BEN\x01" "3,\x02")))->status,
            kServerStatusSuccess);
  // This takes the push of the accepted message. A relayed message from a refused request would
  // have come before it and left one more in the queue, which the next line rules out.
  ASSERT_TRUE(anna_.WaitForPush(61));
  EXPECT_FALSE(anna_.WaitForPush(61, 200)) << "nothing of the refused ones arrived";
}

}  // namespace

namespace {

TEST_F(ConfServerPresence, MalformedUserMessagesAreRefusedAndRelayedOnesLogged) {
  const std::string honest = UserMessage(2, "ben\x01" "4,\x02");
  // A target list longer than its 2,000 bytes, and a message length that is not the rest.
  std::string tooLong = Request60({"anna"}, honest);
  const std::uint32_t huge = kTargetBytes + 1;
  // Overwrites the leading list length with 2001, one more than the area holds, and leaves the
  // bytes behind it as they were.
  std::memcpy(tooLong.data(), &huge, 4);
  EXPECT_EQ(ben_.Request(60, tooLong)->status, 3);
  // The message length must equal what remains of the body: here one byte too many remains, and in
  // the shortened request one too few.
  EXPECT_EQ(ben_.Request(60, Request60({"anna"}, honest) + "x")->status, 3) << "a byte after the message";
  std::string shortened = Request60({"anna"}, honest);
  shortened.pop_back();
  EXPECT_EQ(ben_.Request(60, shortened)->status, 3);
  // A short wait after three refusals shows that none of them was relayed in spite of its status.
  EXPECT_FALSE(anna_.WaitForPush(61, 100));

  ASSERT_EQ(ben_.Request(60, Request60({"anna"}, honest))->status, kServerStatusSuccess);
  EXPECT_EQ(anna_.WaitForPush(61)->body, honest);
  const std::vector<std::string> log = model_.LogLines();
  // The log line names the code, the sender and the target; the text follows without the sender's
  // field, so just "4,\x02" is left.
  EXPECT_NE(std::find(log.begin(), log.end(), "user message 2 from ben to anna: 4,\x02"), log.end());
}

TEST_F(ConfServerPresence, RoomOwnersAndTheTileOrderOfAGroup) {
  // A fourth room joins group 1, owned by Ben and asked about by Anna.
  model_.With([](confserver::Model& m) {
    m.directory.rooms.push_back({302, 1, "Second", "ben", 4, 0, "", 0});
    return 0;
  });
  auto reply = anna_.Request(540, BuildFieldList({"302"}));
  ASSERT_EQ(reply->status, kServerStatusSuccess);
  EXPECT_EQ(SplitFieldList(reply->body), std::vector<std::string>{"ben"});
  EXPECT_EQ(anna_.Request(540, BuildFieldList({"999"}))->status, 3);

  // Group 1 holds the demo rooms 101 and 102, then 301 and 302.
  reply = anna_.Request(796, BuildFieldList({"1"}));
  ASSERT_EQ(reply->status, kServerStatusSuccess);
  // Each record is a room and its place counted from 0. With no stored order the rooms come in
  // directory order.
  EXPECT_EQ(reply->body, BuildFieldList({"101", "0"}) + BuildFieldList({"102", "1"}) + BuildFieldList({"301", "2"}) +
                             BuildFieldList({"302", "3"}));
  // The order is one field with separators of its own: \x03 between room and place, \x04 after
  // each pair. It names just 302 and 101; the rooms left out, 102 and 301, follow in their
  // previous order.
  ASSERT_EQ(anna_.Request(797, BuildFieldList({"1", "302\x03" "0\x04" "101\x03" "1\x04"}))->status,
            kServerStatusSuccess);
  reply = anna_.Request(796, BuildFieldList({"1"}));
  EXPECT_EQ(reply->body, BuildFieldList({"302", "0"}) + BuildFieldList({"101", "1"}) + BuildFieldList({"102", "2"}) +
                             BuildFieldList({"301", "3"}));
  // An unknown group is answered with 100, while a broken order gets 3.
  EXPECT_EQ(anna_.Request(796, BuildFieldList({"77"}))->status, 100);
  EXPECT_EQ(anna_.Request(797, BuildFieldList({"1", "302\x03" "0"}))->status, 3) << "a piece without its end";
  EXPECT_EQ(anna_.Request(797, BuildFieldList({"1", "x\x03" "0\x04"}))->status, 3) << "a room that is no number";
  // The first six characters cover the record of 302 at place 0, enough to show that the two
  // refused orders changed nothing.
  EXPECT_EQ(anna_.Request(796, BuildFieldList({"1"}))->body.substr(0, 6), BuildFieldList({"302", "0"}).substr(0, 6))
      << "the stored order stays";
  EXPECT_EQ(anna_.Request(761, BuildFieldList({"anna", "ben", "302", "Y"}))->status, kServerStatusSuccess);
}

}  // namespace

// Application sharing (431 stores, 430 answers, push 433 to the others).
class ConfServerSharing : public ConfServerPresence {
 protected:
  // The base SetUp signs the users in first, as entering needs that. Anna and Ben then fill room
  // 301, which leaves Cy as the user outside it.
  void SetUp() override {
    ConfServerPresence::SetUp();
    ASSERT_EQ(Enter(anna_, 301), kServerStatusSuccess);
    ASSERT_EQ(Enter(ben_, 301), kServerStatusSuccess);
  }
  static std::uint16_t Tell(confserver::TestClient& client, int room, const std::string& screen,
                            const std::string& state) {
    // The screen text begins with the sharer's id, as in "anna|1280|1024|", and the server checks
    // that id against the sender.
    return client.Request(431, BuildFieldList({std::to_string(room), screen, state}))->status;
  }
  // Request 430's fields: the sharer's screen and the state.
  static std::vector<std::string> Ask(confserver::TestClient& client, int room) {
    // The status is not looked at; an empty body splits into no fields.
    return SplitFieldList(client.Request(430, BuildFieldList({std::to_string(room)}))->body);
  }
  using Fields = std::vector<std::string>;
};

TEST_F(ConfServerSharing, ASharerIsAnsweredToTheRoomAndPushedToTheOthers) {
  EXPECT_EQ(Ask(ben_, 301), Fields{}) << "no sharer yet: an empty body";
  ASSERT_EQ(Tell(anna_, 301, "anna|1280|1024|", "Sharing"), kServerStatusSuccess);
  EXPECT_EQ(Ask(ben_, 301), (Fields{"anna|1280|1024|", "Sharing"}));
  const auto pushed = ben_.WaitForPush(433);
  ASSERT_TRUE(pushed);
  // The push puts the sharer's id, an empty field and the room before the two fields that request
  // 430 answers.
  EXPECT_EQ(SplitFieldList(pushed->body), (Fields{"anna", "", "301", "anna|1280|1024|", "Sharing"}));
  EXPECT_FALSE(anna_.WaitForPush(433, 200)) << "not back to the sharer";
  EXPECT_FALSE(cy_.WaitForPush(433, 200)) << "not outside the room";
  ASSERT_EQ(Tell(anna_, 301, "anna|1280|1024|", "None"), kServerStatusSuccess);
  // Ending a sharing keeps the last screen and changes the state to "None", which differs from the
  // empty body of a room that never had a sharer.
  EXPECT_EQ(Ask(ben_, 301), (Fields{"anna|1280|1024|", "None"}));
}

TEST_F(ConfServerSharing, OnlyAMemberTellsHisOwnStateAndCannotEndAnothersSharing) {
  struct Row {
    const char* name;
    confserver::TestClient* client;
    int room;
    const char* screen;
    const char* state;
  };
  // Each row breaks a single condition and is otherwise acceptable, so a status of 3 points to
  // that condition.
  const Row refused[] = {
      {"another user's id", &ben_, 301, "anna|800|600|", "Sharing"},
      {"a room the sender is not in", &cy_, 301, "cy|800|600|", "Sharing"},
      {"an unknown state", &anna_, 301, "anna|800|600|", "Maybe"},
      {"no room", &anna_, 0, "anna|800|600|", "Sharing"},
  };
  for (const Row& row : refused) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Tell(*row.client, row.room, row.screen, row.state), 3);
  }
  // The refused requests stored nothing: the room still answers as if nobody had ever shared.
  EXPECT_EQ(Ask(ben_, 301), Fields{});

  ASSERT_EQ(Tell(anna_, 301, "anna|800|600|", "Sharing"), kServerStatusSuccess);
  // Ben's stale "None" leaves Anna sharing; his own "Sharing" takes over.
  ASSERT_EQ(Tell(ben_, 301, "ben|800|600|", "None"), kServerStatusSuccess);
  // Ben's request was answered with success and still changed nothing. Cy can ask from outside the
  // room, although she cannot tell.
  EXPECT_EQ(Ask(cy_, 301), (Fields{"anna|800|600|", "Sharing"}));
  // No "None" from Anna is needed first: a member's own "Sharing" replaces the current sharer.
  ASSERT_EQ(Tell(ben_, 301, "ben|640|480|", "Sharing"), kServerStatusSuccess);
  EXPECT_EQ(Ask(anna_, 301), (Fields{"ben|640|480|", "Sharing"}));
}

TEST_F(ConfServerSharing, ASharerWhoLeftIsAnsweredAsNone) {
  ASSERT_EQ(Tell(anna_, 301, "anna|800|600|", "Sharing"), kServerStatusSuccess);
  anna_.Close();
  // Push 56 is sent when the server has taken Anna out of the room; asking earlier could still
  // find her sharing.
  ASSERT_TRUE(ben_.WaitForPush(56)) << "the server saw the link go";
  // Anna never said "None". Her leaving alone turns the answer to it, while her screen text
  // remains.
  EXPECT_EQ(Ask(ben_, 301), (Fields{"anna|800|600|", "None"}));
}
