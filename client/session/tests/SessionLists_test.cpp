/*
 * Feeds byte records to the session's list classes and checks what they do with repeated ids,
 * short records and empty input. Most bodies come from Record and go to Parse, Load or AddRecord
 * with an explicit length. The main difference between the lists is the repeated user id: the talk
 * right list moves it to the later place, the position list keeps both records, the assignment
 * list keeps the newest and the room user list the oldest. Lookups by user id ignore letter case.
 * Some tests also touch global lists, which have to be left empty.
 */
#include "SessionLists.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GlobalSettings.h"
#include "ServerOptions.h"
#include "SessionOptionsContext.h"
#include "SessionTestSupport.h"
#include "plat/win.h"

namespace {

using session_test::Length;
using session_test::Record;

// Copies the ids in list order, so that one comparison covers order, count and spelling.
std::vector<std::string> Ids(const CTalkRightList& list) {
  std::vector<std::string> ids;
  for (int i = 0; i < list.GetCount(); ++i) ids.emplace_back(list.GetAt(i)->userId);
  return ids;
}

TEST(TalkRightList, AnIdIsNeverListedTwice) {
  CTalkRightList list;
  EXPECT_TRUE(list.Add("kim"));
  // A copy, so that the comparison below is with the text from before the second Add and not with
  // the same memory.
  const std::string firstTime = list.GetAt(0)->grantTime;
  EXPECT_FALSE(list.Add("KIM"));
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetAt(0)->grantTime, firstTime);
  EXPECT_TRUE(list.Contains("Kim"));
  EXPECT_EQ(list.GetAt(1), nullptr);

  // The grant time is the local time, "%04d/%02d/%02d %02d:%02d:%02d".
  int year, month, day, hour, minute, second;
  // Catches trailing text: sscanf returns 6 only if nothing follows the seconds, since one more
  // character would fill this and make it 7.
  char rest;
  EXPECT_EQ(std::sscanf(firstTime.c_str(), "%4d/%2d/%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &rest), 6)
      << firstTime;
  // %2d also accepts a single digit, so the length is what proves the zero padding: 10 characters
  // of date, a space and 8 of time.
  EXPECT_EQ(firstTime.size(), 19u);

  list.Remove("KIM");
  EXPECT_FALSE(list.Contains("kim"));
}

TEST(TalkRightList, ParseMovesARepeatedIdToItsSecondPlace) {
  CTalkRightList list;
  list.Add("old");
  // "old" is missing from the result, so Parse replaces the earlier contents. "kim" is listed
  // first and gives way when "KIM" arrives, which leaves lee, KIM, park, with the later spelling.
  const std::string body = Record({"kim"}) + Record({"lee", "x"}) + Record({"KIM"}) + Record({"park"});
  list.Parse(body.data(), Length(body));
  EXPECT_EQ(Ids(list), (std::vector<std::string>{"lee", "KIM", "park"}));
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(TalkRightList, TwoGlobalLists) {
  EXPECT_NE(&TheTalkRightList(), &TheSecondTalkRightList());
}

TEST(UserPositionList, KeepsEveryRecordAndAnswersWithTheFirst) {
  CUserPositionList list;
  // Two passes over three records give six entries. The lookup takes the first match, so "Kim"
  // gives 3 and not the 8 of the later record.
  const std::string body = Record({"kim", "3"}) + Record({"KIM", "8"}) + Record({"lee", "x"});
  list.Parse(body.data(), Length(body));
  list.Parse(body.data(), Length(body));  // appends
  EXPECT_EQ(list.GetCount(), 6);
  EXPECT_EQ(list.GetPosition("Kim"), 3);
  // The text "x" is no number and reads as 0, which stays distinct from the -1 of an id that is
  // not listed.
  EXPECT_EQ(list.GetPosition("lee"), 0);
  EXPECT_EQ(list.GetPosition("nobody"), -1);
  list.RemoveAll();
  EXPECT_EQ(list.GetPosition("kim"), -1);
}

TEST(UserAssignmentList, NewestRecordOfAnIdWins) {
  CUserAssignmentList list;
  // The third record replaces the first, so two entries remain and kim has 9 and "c". AddRecord
  // keeps to the same rule below: "Lee" with 2 takes the place of "lee" with -1 and the count
  // stays 2.
  const std::string body = Record({"kim", "4", "a"}) + Record({"lee", "-1", "b"}) + Record({"KIM", "9", "c"});
  list.Parse(body.data(), Length(body));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.Find("kim")->assignedNumber, 9);
  EXPECT_STREQ(list.Find("kim")->text, "c");
  const std::string record = Record({"Lee", "2", "d"});
  list.AddRecord(record.data(), Length(record));
  EXPECT_EQ(list.Find("lee")->assignedNumber, 2);
  EXPECT_EQ(list.GetCount(), 2);
  list.Remove("LEE");
  EXPECT_EQ(list.Find("lee"), nullptr);
  list.Parse(body.data(), 0);  // empties
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(RoomUserList, OldestRecordStaysAndOnlyItsNumbersChange) {
  CRoomUserList list;
  std::vector<std::string> fields{"kim"};
  // Thirteen numbers after the id reach the last index checked: field i lands in numbers[i - 1],
  // so 13 is numbers[12].
  for (int i = 1; i <= 13; ++i) fields.push_back(std::to_string(i));
  std::string first;
  for (const std::string& f : fields) first += f + '\x01';
  // Turns the last field separator into the record end, the layout Record makes. It is built by
  // hand because Record takes an initializer list and these fields are in a vector.
  first.back() = '\x02';
  list.Load(first.data(), Length(first));
  const std::string again = Record({"KIM", "100"});
  // The id is already listed in other letter case, so the record is refused and its 100 does not
  // reach numbers[0].
  EXPECT_FALSE(list.AddRecord(again.data(), Length(again)));
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_STREQ(list.Find("Kim")->userId, "kim");
  EXPECT_EQ(list.Find("kim")->numbers[0], 1);
  EXPECT_EQ(list.Find("kim")->numbers[12], 13);

  // The user is found by the first argument; the id inside the record only holds its place, so
  // that 50 is numbers[0]. An update replaces the numbers and does not merge them: numbers[2] was
  // 3 and becomes 0.
  const std::string pushed = Record({"ignored", "50", "51"});
  EXPECT_TRUE(list.UpdateNumbers("KIM", pushed.data(), Length(pushed)));
  EXPECT_EQ(list.Find("kim")->numbers[0], 50);
  EXPECT_EQ(list.Find("kim")->numbers[1], 51);
  EXPECT_EQ(list.Find("kim")->numbers[2], 0);  // missing fields give 0
  EXPECT_FALSE(list.UpdateNumbers("nobody", pushed.data(), Length(pushed)));
  EXPECT_TRUE(list.Contains("KIM"));
  list.RemoveAll();
  EXPECT_FALSE(list.Contains("kim"));
}

TEST(IdNameList, RecordsEndAtTheRecordSeparator) {
  // The first separator splits id from name and the second ends a record; a record without its end
  // is dropped. In 7^a|b^c| the bar ends the first record after "a", and the rest is read as a
  // record of its own, whose id "b" gives 0.
  const struct {
    const char* name;
    std::string text;
    std::vector<std::pair<int, std::string>> expected;
  } cases[] = {
      {"two groups", "7^Science|8^Arts|", {{7, "Science"}, {8, "Arts"}}},
      {"second without its bar", "7^Science|8^Arts", {{7, "Science"}}},
      {"a name with a bar inside", "7^a|b^c|", {{7, "a"}, {0, "c"}}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    CIdNameList list;
    list.ParseWith('^', '|', c.text.data(), Length(c.text));
    std::vector<std::pair<int, std::string>> got;
    for (int i = 0; i < list.GetCount(); ++i) got.emplace_back(list.GetAt(i)->id, list.GetAt(i)->name);
    EXPECT_EQ(got, c.expected) << c.name;
  }
  // The same parser with the control characters that Record writes, to show that both separators
  // come from the arguments.
  CIdNameList plain;
  const std::string body = Record({"3", "three"});
  plain.ParseWith('\x01', '\x02', body.data(), Length(body));
  ASSERT_NE(plain.GetAt(0), nullptr);
  EXPECT_STREQ(plain.GetAt(0)->name, "three");
  EXPECT_EQ(plain.GetAt(1), nullptr);
}

TEST(IdNameList, ServerOptionsListBFillsTheExtraGroups) {
  GlobalSettings settings;
  SessionOptionsContext session;
  ServerOptions options(settings, &session);
  // Ten top fields; list B (top 9) is the session's option table.
  std::string reply;
  // Fields 0 to 7 are plain zeros and field 8 is a bar list, so that the group text lands at index
  // 9, where the options parser hands it to extraGroups.
  for (int i = 0; i < 8; ++i) reply += "0\x01";
  reply += "1|2|3|4|5|\x01";
  reply += "11^Extra one|12^Extra two|\x02";
  ASSERT_EQ(options.Parse(reply.data(), reply.size()), 1);
  ASSERT_EQ(extraGroups.GetCount(), 2);
  EXPECT_EQ(extraGroups.GetAt(1)->id, 12);
  EXPECT_STREQ(extraGroups.GetAt(1)->name, "Extra two");
  // extraGroups is global and outlives this test; a parse of zero bytes empties it.
  extraGroups.ParseWith('^', '|', "", 0);
}

TEST(FakeRoomList, ParseAndLookups) {
  CFakeRoomList list;
  const std::string body = Record({"5", "12", "x"}) + Record({"6", "3", "y"});
  list.Parse(body.data(), Length(body));
  EXPECT_TRUE(list.Contains(5));
  // Looks up the first field and returns the second. An unlisted number gives 0 as well, so
  // Contains is what tells it from a listed one with a count of 0.
  EXPECT_EQ(list.GetCount(5), 12);
  EXPECT_EQ(list.GetCount(7), 0);
  EXPECT_FALSE(list.Contains(7));
  EXPECT_EQ(list.GetRoomCount(), 2);
}

TEST(ShareStateList, ParseNeedsIdWidthAndHeight) {
  const struct {
    const char* name;
    std::string body;
    bool ok;
    const char* user;
    int width, height;
    const char* state;
  } cases[] = {
      {"full", Record({"u1|1920|1080|", "Sharing"}), true, "u1", 1920, 1080, "Sharing"},
      {"id and width only", Record({"u1|1920|", "Sharing"}), false, "", 1024, 768, "None"},
      {"one field", Record({"u1|1920|1080|"}), false, "", 1024, 768, "None"},
      {"empty", "", false, "", 1024, 768, "None"},
  };
  for (const auto& c : cases) {
    CShareStateList list;
    // An earlier state makes a failed Parse visible: the old user is not kept, but replaced by an
    // empty id, 1024 by 768 and "None".
    list.SetState("old", "Sharing");
    EXPECT_EQ(list.Parse(c.body.data(), Length(c.body)), c.ok) << c.name;
    EXPECT_EQ(list.userId, c.user) << c.name;
    EXPECT_EQ(list.width, c.width) << c.name;
    EXPECT_EQ(list.height, c.height) << c.name;
    EXPECT_EQ(list.state, c.state) << c.name;
  }
}

TEST(ShareStateList, StatesAndUsers) {
  CShareStateList list;
  EXPECT_FALSE(list.IsSharing());
  // An empty id matches nobody, even before a user is set.
  EXPECT_FALSE(list.IsUser(""));
  list.SetState("Kim", "sharing");
  EXPECT_TRUE(list.IsSharing());
  EXPECT_TRUE(list.IsUser("KIM"));
  // SetState is given no size, so the list takes that of this machine's screen.
  EXPECT_EQ(list.width, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(list.height, GetSystemMetrics(SM_CYSCREEN));

  // The height is missing. Unlike a failed Parse, a failed ParseText leaves the earlier user in
  // place.
  EXPECT_FALSE(list.ParseText("lee|800|", "None"));
  EXPECT_TRUE(list.IsUser("kim"));
  EXPECT_TRUE(list.ParseText("lee|800|600|", "None"));
  EXPECT_TRUE(list.IsUser("lee"));
  EXPECT_EQ(list.width, 800);
  EXPECT_EQ(list.height, 600);
  EXPECT_FALSE(list.IsSharing());
}

}  // namespace
