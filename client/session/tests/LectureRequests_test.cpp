// The values that lecture and attendance replies carry back to the caller.
#include <gtest/gtest.h>

#include <string>

#include "ServerLink.h"
#include "ServerLinkFake.h"

namespace {

// This starting text differs from the times the scripted replies carry, so finding it unchanged
// shows that the request left its argument alone.
constexpr const char* kNoLectureTime = "0000-00-00 00:00:00";

TEST(LectureRequests, InOutValuesChangeOnlyOnSuccess) {
  FakeServerLink fake;
  std::string time = kNoLectureTime;

  fake.Script(2, "");
  EXPECT_EQ(fake.link.SendCommand98Request("L", "u1", time), 0);
  EXPECT_EQ(time, kNoLectureTime) << "a reply without fields keeps the time text";
  fake.Script(2, "2024-01-02 10:00:00\x02");
  EXPECT_EQ(fake.link.SendCommand98Request("L", "u1", time), 1);
  EXPECT_EQ(time, "2024-01-02 10:00:00");

  fake.Script(2, "2024-01-02 11:00:00\x02");
  EXPECT_EQ(fake.link.SendCommand543Request(time, "CO", "a", "b", "c", "Al", "d"), 1);
  // The time has 19 characters and the separator \x01 is the twentieth, so 20 bytes cover the
  // whole first field. Finding 10:00:00 there shows that the body was built before the reply
  // overwrote the same string.
  EXPECT_EQ(fake.Sent().back().body.substr(0, 20), "2024-01-02 10:00:00\x01") << "the old time travels first";
  EXPECT_EQ(time, "2024-01-02 11:00:00");
  fake.Script(2, "");
  EXPECT_EQ(fake.link.SendCommand543Request(time, "CO", "a", "b", "c", "Al", "d"), 0);
  EXPECT_EQ(time, "2024-01-02 11:00:00");

  fake.Script(2, "T7\x02");
  EXPECT_EQ(fake.link.SendCommand757Request("CO", "a", "b", "u1", "c", 1, "d", "e", time), 1);
  EXPECT_EQ(time, "T7");

  int record = 44;
  fake.Script(2, "45\x02");
  EXPECT_EQ(fake.link.SendCommand762Request("CO", "a", "b", 1, "c", "d", "e", 2, record), 1);
  EXPECT_EQ(record, 45);
  // The body is well formed, so the status alone makes this request fail: 46 is not taken over and
  // the record keeps 45.
  fake.Script(3, "46\x02");
  EXPECT_EQ(fake.link.SendCommand762Request("CO", "a", "b", 1, "c", "d", "e", 2, record), 0);
  EXPECT_EQ(record, 45);

  std::string text = "in";
  // Unlike the field replies above, this body has no closing \x02. The whole of it becomes the new
  // text.
  fake.Script(2, "out");
  EXPECT_EQ(fake.link.SendCommand702Request("u1", "Al", 9, "a", text), 1);
  EXPECT_EQ(text, "out");
  fake.Script(2, "");
  EXPECT_EQ(fake.link.SendCommand702Request("u1", "Al", 9, "a", text), 0);
  EXPECT_EQ(text, "out");
}

TEST(LectureRequests, RoomUseRecordCloseNeedsAnIdAndAttendanceStateMovesOnSuccess) {
  FakeServerLink fake;
  fake.Script(2, "");
  // The id -1 is turned down before sending, while 0 counts as a usable id. The accepted request
  // also shows that an empty reply body is enough here.
  EXPECT_EQ(fake.link.SendCommand165Request(-1), 0);
  EXPECT_TRUE(fake.Sent().empty()) << "no 165 for id -1";
  EXPECT_EQ(fake.link.SendCommand165Request(0), 1);
  EXPECT_EQ(fake.Sent().size(), 1u);

  struct Case {
    int status;
    std::string body;
    char before;
    char after;
  } cases[] = {
      {2, "1\x02", 'S', 'U'},
      {2, "1\x02", 'E', 'E'},
      {2, "", 'S', 'S'},    // the body must not be empty
      {3, "1\x02", 'S', 'S'},
  };
  for (const Case& c : cases) {
    fake.Script(c.status, c.body);
    char state = c.before;
    // The state goes in and comes back through the same argument. With status 2 and a non-empty
    // body 'S' becomes 'U', but 'E' stays 'E'.
    fake.link.SendCommand504Request(9, "u1", "t", state);
    EXPECT_EQ(state, c.after) << c.status << " " << c.before;
  }
}

}  // namespace
