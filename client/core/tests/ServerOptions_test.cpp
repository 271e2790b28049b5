/*
 * Tests how ServerOptions parses a server reply and how its getters combine the parsed items with
 * settings and session state. A reply is eight top fields followed by lists A to F, built by the
 * helpers below and passed to Parse as raw bytes. The fixture shares one settings object and one
 * fake session with the options, so a test can parse once and then change the edition, the seats
 * or the room between getter calls. Much of the checking sits at borders: the smallest reply or
 * list that is taken, the limits of an item, and the seat count where a right starts or ends.
 */
#include "ServerOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GlobalSettings.h"

namespace {

// A sub-list: every item followed by the separator.
std::string List(const std::vector<std::string>& items, char separator = '|') {
  std::string text;
  // The separator also follows the last item, so a and b give "a|b|" and the text has as many
  // separators as items.
  for (const auto& item : items) text += item + separator;
  return text;
}

std::vector<std::string> Items(int count, const std::string& value = "0") { return std::vector<std::string>(count, value); }

// A reply body: fields ended by 0x01, the last by 0x02.
std::string Reply(const std::vector<std::string>& fields) {
  std::string body;
  // Only the last field gets the 0x02 that ends the reply. With two fields x and y the body is x,
  // 0x01, y, 0x02.
  for (std::size_t i = 0; i < fields.size(); ++i) body += fields[i] + (i + 1 == fields.size() ? '\x02' : '\x01');
  return body;
}

// Top fields 0 to 7 with the defaults' values, then the given lists.
std::vector<std::string> TopFields(const std::vector<std::string>& lists) {
  // Eight top fields come first, so list A becomes field 8, B field 9, and F field 13 when all six
  // are given.
  std::vector<std::string> fields = {"1", "768", "0", "3000", "0", "0", "0", ""};
  fields.insert(fields.end(), lists.begin(), lists.end());
  return fields;
}

// Builds the body and returns Parse's own result: 1 for a reply that was taken, 0 for one refused.
int ParseFields(ServerOptions& options, const std::vector<std::string>& fields) {
  const std::string body = Reply(fields);
  return options.Parse(body.data(), body.size());
}

// Answers the session queries of ServerOptions from public fields. The options object works on
// this same instance, so a field changed by a test counts from the next getter call on. Texts
// passed to LoadOptionTable are collected, which lets a test check both their content and how many
// came.
class FakeSession : public ServerOptionsContext {
 public:
  bool controller = true;
  bool roomWindow = true;
  int seats = 0;
  bool sharedScreen = false;
  bool largeRoom = false;
  bool controlSite = false;
  bool policySite = false;
  std::string roomName;
  std::vector<std::string> optionTables;

  bool HasController() const override { return controller; }
  bool HasRoomWindow() const override { return roomWindow; }
  int GetFreeSeatCount() const override { return seats; }
  std::string GetRoomName() const override { return roomName; }
  bool IsSharedScreenRoom() const override { return sharedScreen; }
  bool IsLargeRoomMode() const override { return largeRoom; }
  bool IsControlSite() const override { return controlSite; }
  bool IsRoomPolicySite() const override { return policySite; }
  void LoadOptionTable(const std::string& text) override { optionTables.push_back(text); }
};

class ServerOptionsTest : public ::testing::Test {
 protected:
  GlobalSettings settings;
  FakeSession session;
  // Members are built in the order of their declaration, so settings and session must stay above
  // the options that are constructed from them.
  ServerOptions options{settings, &session};
};

TEST_F(ServerOptionsTest, ReplyOfNineFieldsIsRefusedAndDefaultsStay) {
  // Eight top fields and one list make nine, one short of the ten that other tests here get
  // accepted. The refusal covers the whole reply: the changed field 1 and the nines in list A must
  // leave no trace.
  auto fields = TopFields({List(Items(34, "9"))});
  ASSERT_EQ(fields.size(), 9u);
  fields[1] = "6669";
  EXPECT_EQ(ParseFields(options, fields), 0);
  EXPECT_FALSE(options.IsParsed());
  EXPECT_EQ(options.Top[1], 768);
  EXPECT_EQ(options.A[6], 4);
  EXPECT_EQ(options.GetVirtualCameraName(), "e2eSoft VCam (WDM)");
  EXPECT_EQ(options.GetFileServerPort(), 7085);
  EXPECT_EQ(options.E[4], 50);
  EXPECT_EQ(options.Parse(nullptr, 0), 0);
}

TEST_F(ServerOptionsTest, IntervalIsClampedTo3000Through10000) {
  const struct {
    const char* text;
    // Numbers outside the range move to the nearer limit, 500 to 3000 and 20000 to 10000. Text
    // that is no number also ends at 3000.
    int expected;
  } cases[] = {{"500", 3000}, {"20000", 10000}, {"4500", 4500}, {"abc", 3000}};
  for (const auto& c : cases) {
    // Two empty lists bring the reply to ten fields, enough for it to be accepted.
    auto fields = TopFields({"", ""});
    fields[3] = c.text;
    ASSERT_EQ(ParseFields(options, fields), 1) << c.text;
    EXPECT_EQ(options.Top[3], c.expected) << c.text;
  }
}

TEST_F(ServerOptionsTest, ThirteenFieldReplyTakesListsAAndBOnly) {
  settings.SetSiteCode(133);
  // Five lists make 13 fields. C, D and E are sent full of sevens but must be ignored, so their
  // defaults 60, 7085 and 50 show up below.
  auto fields = TopFields({List(Items(34, "7")), List({"Room1", "Room2"}), List(Items(38, "7")),
                           List(Items(34, "7")), List(Items(32, "7"))});
  ASSERT_EQ(fields.size(), 13u);
  ASSERT_EQ(ParseFields(options, fields), 1);
  EXPECT_EQ(options.A[0], 7);
  EXPECT_EQ(options.RoomNames, (std::vector<std::string>{"Room1", "Room2"}));
  EXPECT_EQ(options.C[0], 0);
  EXPECT_EQ(options.C[12], 60);
  EXPECT_EQ(options.D[17], 7085);
  EXPECT_EQ(options.E[4], 50);

  // List F as the 14th field makes the difference: now C, D, E and F are all read.
  fields.push_back(List(Items(29, "7")));
  ASSERT_EQ(ParseFields(options, fields), 1);
  EXPECT_EQ(options.C[0], 7);
  // The item keeps the 7 that was sent. Replacing a port that is too low is left to
  // GetFileServerPort, which a later test checks.
  EXPECT_EQ(options.D[17], 7);
  EXPECT_EQ(options.E[4], 7);
  EXPECT_EQ(options.F[0], 7);
}

TEST_F(ServerOptionsTest, SubListShorterThanItsMinimumKeepsItsDefaults) {
  // List index (A=0 .. F=5) and the smallest item count that is read.
  const struct {
    int list;
    int minimum;
  } cases[] = {{0, 5}, {2, 2}, {3, 7}, {4, 5}, {5, 8}};
  for (const auto& c : cases) {
    // Each list is sent one item short and then with just enough. For D, six items leave item 0 at
    // its default 0, and seven set it to 2.
    for (int count : {c.minimum - 1, c.minimum}) {
      // A new object for each round keeps values read in an earlier round from hiding a list that
      // was not taken.
      ServerOptions fresh(settings, &session);
      std::vector<std::string> lists(6, "");
      lists[c.list] = List(Items(count, "2"));
      ASSERT_EQ(ParseFields(fresh, TopFields(lists)), 1);
      // List B holds text and has no number array. Its null entry only keeps the indexes aligned,
      // and no case uses index 1.
      const int* values[] = {fresh.A, nullptr, fresh.C, fresh.D, fresh.E, fresh.F};
      const bool taken = count >= c.minimum;
      EXPECT_EQ(values[c.list][0], taken ? 2 : 0) << "list " << c.list << " with " << count << " items";
    }
  }
}

TEST_F(ServerOptionsTest, ItemRulesAndClamps) {
  auto a = Items(34);
  a[6] = "3";
  auto d = Items(34);
  d[1] = "31";
  d[4] = "4";
  d[6] = "0";
  d[8] = "31";
  d[17] = "10";
  auto f = Items(29);
  f[1] = "4";
  f[2] = "0";
  f[3] = "0";
  f[19] = "1";
  ASSERT_EQ(ParseFields(options, TopFields({List(a), "", List(Items(38)), List(d), List(Items(32)), List(f)})), 1);
  // An unwanted value is replaced in different ways. A 6 and D 4 move up by one here, from 3 to 4
  // and from 4 to 5; D 1 is cut from 31 to its limit 30; D 8 drops from 31 all the way to its
  // default 15.
  EXPECT_EQ(options.A[6], 4);
  EXPECT_EQ(options.D[1], 30);
  EXPECT_EQ(options.D[4], 5);
  EXPECT_EQ(options.D[6], 3);
  EXPECT_EQ(options.D[8], 15);
  EXPECT_EQ(options.GetFileServerPort(), 7085);
  EXPECT_EQ(options.F[1], 1);
  EXPECT_EQ(options.F[2], 1);
  EXPECT_EQ(options.F[3], 300);
  EXPECT_EQ(options.GetIntervalMs(), 5000);
  EXPECT_EQ(options.GetSnapshotOption(), 1);

  // The second reply sends neighbouring values: 6 in A 6 also moves up by one, while 3 in D 4 is
  // taken as it is. For the file server port 10 was still replaced by 7085, and 11 is the first
  // value used.
  a[6] = "6";
  d[17] = "11";
  d[4] = "3";
  ASSERT_EQ(ParseFields(options, TopFields({List(a), "", "", List(d), "", ""})), 1);
  EXPECT_EQ(options.A[6], 7);
  EXPECT_EQ(options.GetFileServerPort(), 11);
  EXPECT_EQ(options.D[4], 3);
}

TEST_F(ServerOptionsTest, ShortListDKeepsDefaultsOfItemsItDoesNotCarry) {
  // Seven items: D 0 to D 6 are read, D 8 and D 17 keep their defaults.
  ASSERT_EQ(ParseFields(options, TopFields({"", "", "", List(Items(7, "2")), "", ""})), 1);
  EXPECT_EQ(options.D[6], 2);
  EXPECT_EQ(options.D[8], 15);
  EXPECT_EQ(options.D[17], 7085);
}

TEST_F(ServerOptionsTest, LevelSetsTheThreeSwitches) {
  const struct {
    const char* level;
    bool first, second, third;
  } steps[] = {{"2", true, true, false}, {"7", true, true, false}, {"3", true, true, true}, {"0", false, false, false},
               {"1", true, false, false}};
  for (const auto& s : steps) {
    auto fields = TopFields({"", ""});
    fields[6] = s.level;
    ASSERT_EQ(ParseFields(options, fields), 1);
    EXPECT_EQ(options.Top6Switch[0], s.first) << s.level;
    EXPECT_EQ(options.Top6Switch[1], s.second) << s.level;
    EXPECT_EQ(options.Top6Switch[2], s.third) << s.level;
  }
}

TEST_F(ServerOptionsTest, ListBIsRoomNamesForOneEditionAndTheOptionTableForOthers) {
  settings.SetSiteCode(60);
  ASSERT_EQ(ParseFields(options, TopFields({"", "ab|c"})), 1);  // four characters: unused
  EXPECT_TRUE(session.optionTables.empty());
  // In this edition the list goes to the session as one unsplit text, and no room names are taken
  // from it.
  ASSERT_EQ(ParseFields(options, TopFields({"", "a|1^b|2^"})), 1);
  EXPECT_EQ(session.optionTables, (std::vector<std::string>{"a|1^b|2^"}));
  EXPECT_TRUE(options.RoomNames.empty());

  // The site code is still 60, so the original site code alone turns the list into room names. The
  // count of option tables therefore stays at 1.
  settings.OriginalSiteCode = 133;
  ASSERT_EQ(ParseFields(options, TopFields({"", "Alpha|beta|Gamma|"})), 1);
  EXPECT_EQ(session.optionTables.size(), 1u);
  // Positions count from 1 and case is ignored, so BETA is 2 among Alpha, beta and Gamma. A name
  // not in the list gives -1.
  EXPECT_EQ(options.FindName("BETA"), 2);
  EXPECT_EQ(options.FindName("delta"), -1);
  session.roomName = "alpha";
  // The current room is one of the three names, again regardless of case, which leaves two others.
  EXPECT_EQ(options.CountOtherRoomNames(), 2);
  // True needs a name that is in the list and is not the current room: gamma qualifies, ALPHA is
  // the current room and delta is not listed.
  EXPECT_FALSE(options.HasChangedUserValue("ALPHA"));
  EXPECT_TRUE(options.HasChangedUserValue("gamma"));
  EXPECT_FALSE(options.HasChangedUserValue("delta"));
}

TEST_F(ServerOptionsTest, NumberAndNameListsAreRefilledAtEachParse) {
  auto d = Items(34);
  d[12] = "9";
  d[13] = "3^14^15";
  d[28] = "Kim^lee";
  ASSERT_EQ(ParseFields(options, TopFields({"", "", "", List(d), "", ""})), 1);
  // Parsing the same reply twice shows that the lists are emptied first. If they were appended to,
  // 3 and 14 would appear twice and ListedNames would hold two entries.
  ASSERT_EQ(ParseFields(options, TopFields({"", "", "", List(d), "", ""})), 1);
  std::vector<int> numbers;
  options.CopyListedNumbers(numbers);
  EXPECT_EQ(numbers, (std::vector<int>{3, 14}));  // the text after the last '^' is no item
  EXPECT_TRUE(options.IsListedNumber(14));
  EXPECT_FALSE(options.IsListedNumber(15));
  EXPECT_TRUE(options.IsNameListed("KIM"));
  // The names follow the same rule as the numbers: in "Kim^lee" only Kim is closed by '^', so lee
  // is dropped.
  EXPECT_FALSE(options.IsNameListed("lee"));
  EXPECT_EQ(options.ListedNames.size(), 1u);

  settings.UserType = 0;
  EXPECT_EQ(options.GetSupporterOption(), 0);
  settings.UserType = 4;
  EXPECT_EQ(options.GetSupporterOption(), 9);
}

TEST_F(ServerOptionsTest, GettersCombiningOptionsWithEditionAndUser) {
  auto c = Items(38);
  c[20] = "3";
  c[21] = "8";
  c[22] = "1";
  c[28] = "6";
  c[29] = "4";
  auto d = Items(34);
  d[3] = "1";
  d[4] = "3";
  d[16] = "10.0.0.99";
  d[33] = "5";
  auto e = Items(32);
  e[4] = "12";
  e[18] = "1";
  e[30] = "0";
  auto fields = TopFields({"", "", List(c), List(d), List(e), ""});
  fields[1] = "6668";
  fields[7] = "gw.example";
  settings.ServerAddress = "conf.example";
  ASSERT_EQ(ParseFields(options, fields), 1);

  // Field 1 says 6668, but that alone is not enough: the login mode of the site block must be 2 as
  // well.
  EXPECT_FALSE(options.IsLoginKind6668());
  settings.Site.LoginMode = 2;
  EXPECT_TRUE(options.IsLoginKind6668());
  EXPECT_FALSE(options.IsLoginKind6669());

  EXPECT_TRUE(options.IsRemoteSupportEnabled());
  // The gateway is normally top field 7. For site code 78 it is the server address from the
  // settings instead.
  EXPECT_EQ(options.GetRemoteSupportGateway(), "gw.example");
  settings.SetSiteCode(78);
  EXPECT_EQ(options.GetRemoteSupportGateway(), "conf.example");
  EXPECT_EQ(options.GetFileServerAddress(), "10.0.0.99");

  // Both ends belong to the range: with 3 and 8 sent in C 20 and C 21, 3 and 8 pass while 2 and 9
  // do not.
  EXPECT_FALSE(options.IsInAllowedRange(2));
  EXPECT_TRUE(options.IsInAllowedRange(3));
  EXPECT_TRUE(options.IsInAllowedRange(8));
  EXPECT_FALSE(options.IsInAllowedRange(9));

  EXPECT_EQ(options.GetCameraControlOption(), 6);
  // A 0 in the local setting overrides the 6 sent by the server.
  settings.usecamcontrol = 0;
  EXPECT_EQ(options.GetCameraControlOption(), 0);

  // Talk-right holders: E 4, or D 4 minus one in lecture video mode.
  EXPECT_EQ(options.GetMaxTalkers(), 12);
  // From here on lecture video mode applies: D 4 was sent as 3, less one gives 2. The original
  // site code 135 and the room policy set next must not change that.
  settings.LaunchMode = 2;
  EXPECT_EQ(options.GetLectureVideoOption(), 1);
  EXPECT_EQ(options.GetMaxTalkers(), 2);
  settings.OriginalSiteCode = 135;
  session.policySite = true;
  EXPECT_EQ(options.GetMaxTalkers(), 2);

  // Web sharing: fixed for two editions, else only in small rooms of control editions.
  session.seats = 2;
  // Two seats are few enough, but without a control site the answer is 0. As a control site it
  // becomes the 4 sent in C 29, and a third seat takes it away again.
  EXPECT_EQ(options.CanGrantWebSharing(), 0);
  session.controlSite = true;
  EXPECT_EQ(options.CanGrantWebSharing(), 4);
  session.seats = 3;
  EXPECT_EQ(options.CanGrantWebSharing(), 0);
  // Original site code 129 grants it at the same three seats that were just refused.
  settings.OriginalSiteCode = 129;
  EXPECT_EQ(options.CanGrantWebSharing(), 4);

  // A/V check from D 33 users on.
  session.seats = 4;
  EXPECT_FALSE(options.NeedsAvCheck());
  session.seats = 5;
  EXPECT_TRUE(options.NeedsAvCheck());
  EXPECT_EQ(options.GetVideoSlotCount(), 4);
}

TEST_F(ServerOptionsTest, PushToTalkByEditionAndSeatCount) {
  auto e = Items(32);
  // The two options get different values, so a result of 2 or 3 also shows which of them was used.
  e[0] = "2";
  e[1] = "3";
  ASSERT_EQ(ParseFields(options, TopFields({"", "", "", "", List(e), ""})), 1);

  const struct {
    int site;
    int original;
    int seats;
    int talk;
    // The rows come in pairs around a limit. Site 60 opens at 9 seats and 77 already at 8, while
    // 59 closes at 40, as does 60 with original code 135. Original codes 133 and 137 lose only the
    // second right at 40 seats.
    int talkAlt;
  } cases[] = {
      {60, -1, 8, 0, 0},   {60, -1, 9, 2, 3},   {60, -1, 40, 2, 3},  {77, -1, 7, 0, 0},   {77, -1, 8, 2, 0},
      {99, -1, 9, 2, 3},   {109, -1, 40, 0, 3}, {59, -1, 9, 2, 3},   {59, -1, 39, 2, 3},  {59, -1, 40, 0, 0},
      {101, -1, 8, 0, 3},  {60, 135, 40, 0, 0}, {60, 135, 39, 2, 3}, {60, 133, 40, 2, 0}, {60, 137, 40, 2, 0},
  };
  for (const auto& c : cases) {
    settings.SetSiteCode(c.site);
    // The original code is written after SetSiteCode, so the getters see the value of this row
    // whatever SetSiteCode does to it.
    settings.OriginalSiteCode = c.original;
    session.seats = c.seats;
    EXPECT_EQ(options.CanPushToTalk(), c.talk) << c.site << "/" << c.original << " n=" << c.seats;
    EXPECT_EQ(options.CanPushToTalkAlt(), c.talkAlt) << c.site << "/" << c.original << " n=" << c.seats;
  }
}

TEST_F(ServerOptionsTest, PushToTalkOutsideTheSeatRules) {
  auto e = Items(32);
  e[0] = "2";
  e[1] = "3";
  ASSERT_EQ(ParseFields(options, TopFields({"", "", "", "", List(e), ""})), 1);
  // One seat is below the limits the seat table checks, so a value other than 0 has to come from
  // the special conditions set below.
  settings.SetSiteCode(109);
  session.seats = 1;

  session.roomWindow = false;  // no in-conference window: the option itself
  EXPECT_EQ(options.CanPushToTalk(), 2);
  EXPECT_EQ(options.CanPushToTalkAlt(), 3);
  session.roomWindow = true;
  session.policySite = true;  // room policy: the option itself for the first only
  EXPECT_EQ(options.CanPushToTalk(), 2);
  EXPECT_EQ(options.CanPushToTalkAlt(), 0);
  session.largeRoom = true;
  session.policySite = false;
  // With 20 seats site 60 would get 2 and 3 by the seat rule, so the zeros come from the large
  // room, and after that from the shared screen.
  session.seats = 20;
  settings.SetSiteCode(60);
  EXPECT_EQ(options.CanPushToTalk(), 0);
  EXPECT_EQ(options.CanPushToTalkAlt(), 0);
  session.largeRoom = false;
  session.sharedScreen = true;
  EXPECT_EQ(options.CanPushToTalk(), 0);
  EXPECT_EQ(options.CanPushToTalkAlt(), 0);
  session.controller = false;  // without a controller nothing is a shared-screen room
  EXPECT_EQ(options.CanPushToTalk(), 2);
  EXPECT_EQ(options.CanPushToTalkAlt(), 3);

  // With no session the getter must still answer, and the answer is 0.
  ServerOptions none(settings);  // no session at all
  EXPECT_EQ(none.CanPushToTalk(), 0);
}

}  // namespace
