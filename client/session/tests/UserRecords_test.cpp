/*
 * Checks how directory users and room participants are parsed from separated text and kept in
 * their lists. Both lists ignore the case of ids but treat repeats and reloads differently: the
 * user list starts afresh on Load and keeps the newest record of an id, while the participant list
 * adds to what it has and keeps the first. Participant tests set the own id through SettingsScope
 * before using the list, because counts and admission depend on who the user is.
 */
#include "UserRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SessionTestSupport.h"

namespace {

using session_test::FakeController;
using session_test::Length;
using session_test::Record;
using session_test::SettingsScope;

// Builds a ten-field directory record. The four flags have different letters, so a parser that
// swaps two of them is caught.
std::string User(const std::string& id, const std::string& alias, const std::string& type = "Student",
                 const std::string& room = "0") {
  return Record({id, alias, "A", "B", "C", "D", room, type, "2026-01-01 09:00:00", "note"});
}

// Builds a 17-field participant record with alias third, video flag fifth and role eleventh. The
// flags and texts are mostly distinct, which makes a shifted field visible in the parse test.
std::string Participant(const std::string& id, const std::string& role, const std::string& video = "Y") {
  return Record({id, "b", "alias-" + id, "a", video, "d", "c", "Y", "t1", "t2", role, "t3", "12", "t4", "t5", "15", "q-" + id});
}

// Returns the ids in list order and in their stored spelling, so comparisons also check position
// and which of two duplicates survived.
std::vector<std::string> Ids(const CUserList& list) {
  std::vector<std::string> ids;
  for (int i = 0; i < list.GetCount(); ++i) ids.emplace_back(list.GetAt(i)->userId);
  return ids;
}

std::vector<std::string> Ids(const CParticipantList& list) {
  std::vector<std::string> ids;
  for (int i = 0; i < list.GetCount(); ++i) ids.emplace_back(list.GetAt(i)->userId);
  return ids;
}

TEST(UserList, FieldsFillTheirMembers) {
  const std::string body = User("kim", "Kim K", "Lecturer", "42");
  const UserRecord r = UserRecord::Parse(body.data(), Length(body));
  EXPECT_STREQ(r.userId, "kim");
  EXPECT_STREQ(r.alias, "Kim K");
  EXPECT_EQ(std::string({r.flag1, r.flag2, r.flag3, r.flag4}), "ABCD");
  EXPECT_EQ(r.roomNumber, 42);
  EXPECT_STREQ(r.userType, "Lecturer");
  EXPECT_STREQ(r.loginTime, "2026-01-01 09:00:00");
  EXPECT_STREQ(r.text, "note");
}

TEST(UserList, NewestRecordOfAnIdWinsAndSitsLast) {
  CUserList list;
  const std::string body = User("kim", "first") + User("lee", "Lee") + User("KIM", "second");
  EXPECT_FALSE(list.Load(body.data(), Length(body)));
  // "KIM" replaces "kim" by removing the old record and adding the new one at the end, which moves
  // it behind "lee".
  EXPECT_EQ(Ids(list), (std::vector<std::string>{"lee", "KIM"}));
  EXPECT_EQ(list.GetAlias("Kim"), "second");

  // Load empties first; trailing bytes after the last 0x02 are no record.
  const std::string next = User("park", "Park") + "c\x01";
  list.Load(next.data(), Length(next));
  EXPECT_EQ(Ids(list), std::vector<std::string>{"park"});
}

TEST(UserList, LongIdIsCutAndLeavesTheAliasIntact) {
  CUserList list;
  const std::string id(60, 'u');
  const std::string body = User(id, "alias");
  list.Load(body.data(), Length(body));
  ASSERT_EQ(list.GetCount(), 1);
  // The id keeps 49 of its 60 characters. An unbounded copy would run into the members after it,
  // which is why the alias is checked too.
  EXPECT_EQ(std::string(list.GetAt(0)->userId), id.substr(0, 49));
  EXPECT_STREQ(list.GetAt(0)->alias, "alias");
}

TEST(UserList, OperationsOnKnownAndUnknownIds) {
  CUserList list;
  const std::string body = User("kim", "Kim") + User("lee", "Lee", "tarvSupportor") + User("ABx1", "L", "Lecturer") +
                           User("abx2", "L2", "Lecturer") + User("abx3", "S", "Student") + User("abz", "Z", "lecturer");
  list.Load(body.data(), Length(body));

  EXPECT_EQ(list.GetAlias("nobody"), "");
  EXPECT_FALSE(list.SetAlias("nobody", "x"));
  EXPECT_FALSE(list.SetRoom("nobody", 3));
  EXPECT_EQ(list.Find("nobody"), nullptr);

  EXPECT_TRUE(list.SetAlias("KIM", std::string(60, 'a').c_str()));
  // An alias set later is cut as well, here from 60 characters to 51.
  EXPECT_EQ(list.GetAlias("kim"), std::string(51, 'a'));
  EXPECT_TRUE(list.SetRoom("Kim", 7));
  EXPECT_EQ(list.Find("kim")->roomNumber, 7);

  // The prefix ignores case but the type does not: "ABx1" and "abx2" count, "abx3" is a student,
  // and "abz" has the type in lower case.
  EXPECT_EQ(list.CountLecturersWithPrefix("ab"), 2);  // "lecturer" in lower case is no lecturer
  EXPECT_EQ(list.CountStudentsWithPrefix("AB"), 1);
  std::vector<std::string> supporters{"kept"};
  list.CollectSupportors(supporters);
  // Ids are appended to the caller's vector and earlier entries stay. A caller that wants a fresh
  // list must clear it first.
  EXPECT_EQ(supporters, (std::vector<std::string>{"kept", "lee"}));

  list.Remove("LEE");
  EXPECT_FALSE(list.Contains("lee"));
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(ParticipantList, FieldMapAndRuntimeWords) {
  const std::string body = Participant("kim", "Lecturer", "N");
  const ParticipantRecord r = ParticipantRecord::Parse(body.data(), Length(body));
  EXPECT_STREQ(r.userId, "kim");
  EXPECT_EQ(r.flagB, 'b');
  EXPECT_STREQ(r.alias, "alias-kim");
  EXPECT_EQ(r.flagA, 'a');
  EXPECT_EQ(r.videoFlag, 'N');
  EXPECT_EQ(r.flagD, 'd');
  EXPECT_EQ(r.flagC, 'c');
  EXPECT_EQ(r.secondDeviceFlag, 'Y');
  EXPECT_STREQ(r.text1, "t1");
  EXPECT_STREQ(r.text2, "t2");
  EXPECT_STREQ(r.role, "Lecturer");
  EXPECT_STREQ(r.text3, "t3");
  EXPECT_EQ(r.number1, 12);
  EXPECT_STREQ(r.text4, "t4");
  EXPECT_STREQ(r.text5, "t5");
  EXPECT_EQ(r.number2, 15);
  EXPECT_STREQ(r.queueText, "q-kim");
  // These words are not part of the record text but are set while the room runs. The OR is 0 only
  // if each of them is 0 after parsing.
  EXPECT_EQ(r.grantWord | r.talkRequest | r.infoWord | r.screenWidth | r.screenHeight, 0u);
}

TEST(ParticipantList, FirstRecordOfAnIdStays) {
  SettingsScope scope("me");
  CParticipantList list;
  const std::string body = Participant("kim", "Lecturer") + Participant("lee", "Student") + Participant("KIM", "Guest");
  EXPECT_FALSE(list.Load(body.data(), Length(body)));
  EXPECT_EQ(Ids(list), (std::vector<std::string>{"kim", "lee"}));
  // Shows that the whole first record was kept: had the later "KIM" replaced it, the role would be
  // Guest.
  EXPECT_TRUE(list.IsLecturer("Kim"));

  // Load adds to what is listed; an empty body changes nothing.
  const std::string more = Participant("park", "Student");
  // Unlike the user list, a second Load keeps the earlier participants. A caller that wants only
  // the new ones has to empty the list beforehand.
  list.Load(more.data(), Length(more));
  EXPECT_FALSE(list.Load(more.data(), 0));
  EXPECT_EQ(Ids(list), (std::vector<std::string>{"kim", "lee", "park"}));
}

TEST(ParticipantList, RemoveComparesIdsLikeEveryOtherOperation) {
  SettingsScope scope("me");
  CParticipantList list;
  const std::string body = Participant("Kim", "Student") + Participant("lee", "Student");
  list.Load(body.data(), Length(body));
  list.Remove("KIM");
  EXPECT_FALSE(list.Contains("kim"));
  EXPECT_EQ(list.CountStudents(), 1);
  list.Remove("nobody");
  EXPECT_EQ(list.GetCount(), 1);
}

TEST(ParticipantList, RoleQuestionsCompareRoleTextsExactly) {
  SettingsScope scope("me");
  CParticipantList list;
  const std::string body = Participant("a", "lecturer") + Participant("b", "Lecturer2") + Participant("c", "Lecturer3") +
                           Participant("d", "Student") + Participant("e", "Guest") + Participant("f", "Monitor") +
                           Participant("g", "Supportor") + Participant("h", "Interpreter");
  // Role texts must match in full and in case, so "lecturer" and "Lecturer2" both fail IsLecturer.
  // The ids are still matched in any case, as "D" for "d" shows, and an unknown id answers false.
  list.Load(body.data(), Length(body));
  const struct {
    const char* id;
    bool (CParticipantList::*question)(const char*) const;
    bool expected;
  } cases[] = {
      {"a", &CParticipantList::IsLecturer, false},  {"b", &CParticipantList::IsLecturer, false},
      {"b", &CParticipantList::IsLecturer2, true},  {"c", &CParticipantList::IsLecturer3, true},
      {"D", &CParticipantList::IsStudent, true},    {"e", &CParticipantList::IsGuest, true},
      {"f", &CParticipantList::IsMonitor, true},    {"g", &CParticipantList::IsSupportor, true},
      {"h", &CParticipantList::IsInterpreter, true}, {"zz", &CParticipantList::IsStudent, false},
  };
  for (const auto& c : cases) EXPECT_EQ((list.*c.question)(c.id), c.expected) << c.id;
}

TEST(ParticipantList, CountsLeaveMyOwnRecordOut) {
  SettingsScope scope("Me");
  CParticipantList list;
  std::string body = Participant("me", "Monitor");
  list.Load(body.data(), Length(body));
  // The settings hold "Me" and the record "me"; it is still recognised as the user's own, so the
  // only monitor in the list is not counted.
  EXPECT_EQ(list.CountOtherMonitors(), 0);

  body = Participant("m2", "Monitor") + Participant("g1", "Guest") + Participant("g2", "Guest") + Participant("s1", "Student");
  list.Load(body.data(), Length(body));
  EXPECT_EQ(list.CountOtherMonitors(), 1);
  EXPECT_EQ(list.CountOtherGuests(), 2);
  EXPECT_EQ(list.CountStudents(), 1);
  std::vector<std::string> others;
  // The id to leave out is a parameter here and is not taken from the settings. The rest are
  // returned in list order.
  list.CollectOtherIds("ME", others);
  EXPECT_EQ(others, (std::vector<std::string>{"m2", "g1", "g2", "s1"}));
}

TEST(ParticipantList, LecturersOnlyEditionAdmitsLecturersAndMe) {
  const struct {
    int siteCode;
    const char* id;
    bool admitted;
  } cases[] = {
      {114, "teacher", true},   // a lecturer by the controller's rule
      {114, "ME", true},        // the user himself
      {114, "pupil", false},
      {50, "pupil", true},
  };
  // Each case gets its own settings, controller and list, so nothing admitted before can affect
  // the next. The records all have the role Student: under 114 "teacher" gets in through the
  // controller's lecturer list, not through its record.
  for (const auto& c : cases) {
    SettingsScope scope("me", c.siteCode);
    FakeController controller;
    controller.lecturers = {"Teacher"};
    CParticipantList list;
    const std::string record = Participant(c.id, "Student");
    EXPECT_EQ(list.AddRecord(record.data(), Length(record)), c.admitted) << c.siteCode << " " << c.id;
  }
}

TEST(ParticipantList, PerParticipantState) {
  SettingsScope scope("me");
  CParticipantList list;
  const std::string body = Participant("kim", "Student", "N") + Participant("lee", "Student", "Y");
  list.Load(body.data(), Length(body));

  EXPECT_FALSE(list.HasVideo("kim"));
  EXPECT_TRUE(list.HasVideo("LEE"));
  EXPECT_FALSE(list.HasVideo("nobody"));
  EXPECT_TRUE(list.HasSecondDevice("kim"));
  EXPECT_TRUE(list.SetSecondDeviceFlag("KIM", 'N'));
  EXPECT_FALSE(list.HasSecondDevice("kim"));
  EXPECT_FALSE(list.SetSecondDeviceFlag("nobody", 'Y'));

  EXPECT_TRUE(list.ToggleTalkRequest("kim"));
  EXPECT_EQ(list.GetTalkRequest("kim"), 1u);
  list.ToggleTalkRequest("kim");
  EXPECT_EQ(list.GetTalkRequest("kim"), 0u);
  // Sets the request again, so that the clear below has something to undo; a further toggle would
  // give the same result only from this state.
  list.ToggleTalkRequest("kim");
  list.ClearTalkRequest("kim");
  EXPECT_EQ(list.GetTalkRequest("kim"), 0u);
  EXPECT_TRUE(list.SetGrantWord("kim", 9));
  EXPECT_EQ(list.GetGrantWord("KIM"), 9u);
  // An unknown id reads as 0, just like a listed participant without a grant. Use Contains to tell
  // the two apart.
  EXPECT_EQ(list.GetGrantWord("nobody"), 0u);
  EXPECT_TRUE(list.SetInfoWord("lee", 4));
  EXPECT_EQ(list.GetInfoWord("lee"), 4u);
  EXPECT_TRUE(list.SetScreenSize("lee", 1920, 1080));
  EXPECT_FALSE(list.SetScreenSize("nobody", 1, 1));

  ParticipantRecord copy{};
  // The copy includes the values set at run time, here the screen size from SetScreenSize, and not
  // just the parsed fields.
  EXPECT_TRUE(list.CopyById("LEE", copy));
  EXPECT_EQ(copy.screenWidth, 1920u);
  EXPECT_EQ(copy.screenHeight, 1080u);
  EXPECT_TRUE(list.CopyAt(0, copy));
  EXPECT_STREQ(copy.userId, "kim");
  // With two records the valid indexes are 0 and 1. CopyAt reports a bad index with false, GetAt
  // with a null pointer, so callers of GetAt must check for it.
  EXPECT_FALSE(list.CopyAt(2, copy));
  EXPECT_FALSE(list.CopyById("nobody", copy));
  EXPECT_EQ(list.GetAt(-1), nullptr);
}

}  // namespace
