// The lobby's edition tables, row by row.
#include <gtest/gtest.h>

#include <cstring>

#include "LobbyRules.h"
#include "LobbyTestSupport.h"
#include "PushRoadSupport.h"
#include "ServerSql.h"

using namespace lobby_rules;
using lobby_test::LobbyScope;
using lobby_test::MakeRoom;
using lobby_test::RoomRow;
using lobby_test::Who;
using lobby_test::Apply;

// What follows the first bar is the name, and later bars stay in it. With nothing after the bar,
// as in "ACME|", the whole text is kept, so a group does not end up without a name.
TEST(LobbyRulesTest, GroupPrefixIsCutAtTheFirstBar) {
  EXPECT_EQ(StripGroupPrefix("ACME|Sales"), "Sales");
  EXPECT_EQ(StripGroupPrefix("ACME|Sales|East"), "Sales|East");
  EXPECT_EQ(StripGroupPrefix("Sales"), "Sales");
  EXPECT_EQ(StripGroupPrefix("ACME|"), "ACME|");
  EXPECT_EQ(StripGroupPrefix(""), "");
}

TEST(LobbyRulesTest, GroupFilterRows) {
  LobbyScope scope;
  // The scope starts with group 1; 300 keeps the own group apart from the fixed limits in the
  // table and gives the "own - 50" and "own + 50" rows 250 and 350. Apply leaves GroupNo alone, so
  // it holds for all rows.
  TheSettings().GroupNo = 300;
  struct Row {
    const char* name;
    Who edition;
    int group;
    bool shown;
  };
  // Fields left out of a row take the defaults of Who: site 56, no edition, student, launch mode
  // 0, no company. The limits are tested on both sides, such as 849 shown and 850 hidden. The two
  // edition rows keep site 56, which shows that the edition code decides there.
  const Row rows[] = {
      {"45 own group", {.site = 45}, 300, true},
      {"45 other group", {.site = 45}, 301, false},
      {"114 own group", {.site = 114}, 300, true},
      {"63 any group", {.site = 63}, 5, true},
      {"63 company: own only", {.site = 63, .company = true}, 5, false},
      {"63 company: own", {.site = 63, .company = true}, 300, true},
      {"66 any", {.site = 66}, 999, true},
      {"74 learning: 999", {.site = 74, .launchMode = 1}, 999, true},
      {"74 learning: other", {.site = 74, .launchMode = 1}, 5, false},
      {"74 seminar: none", {.site = 74, .launchMode = 2}, 999, false},
      {"74 conference: 849", {.site = 74}, 849, true},
      {"74 conference: 850", {.site = 74}, 850, false},
      {"78 no company: 999", {.site = 78}, 999, true},
      {"78 company: own", {.site = 78, .company = true}, 300, true},
      {"78 company: 999", {.site = 78, .company = true}, 999, false},
      {"81 850", {.site = 81}, 850, true},
      {"81 851", {.site = 81}, 851, false},
      {"87 own - 50", {.site = 87}, 250, true},
      {"87 own + 50", {.site = 87}, 350, false},
      {"94 supportor own + 50", {.site = 94, .role = kSupportor}, 350, true},
      {"94 student own + 50", {.site = 94}, 350, false},
      {"edition 112 as 63", {.site = 56, .edition = 112}, 900, true},
      {"edition 163 own only", {.site = 56, .edition = 163}, 5, false},
      {"others learning 950", {.launchMode = 1}, 950, true},
      {"others learning 949", {.launchMode = 1}, 949, false},
      {"others seminar 850", {.launchMode = 2}, 850, true},
      {"others seminar 900", {.launchMode = 2}, 900, false},
      {"others seminar company: own", {.launchMode = 2, .company = true}, 300, true},
      {"others company: own", {.company = true}, 300, true},
      {"others company: other", {.company = true}, 5, false},
      {"others 849", {}, 849, true},
      {"others 850", {}, 850, false},
  };
  // Apply writes every field of Who, defaults included, so nothing from one row leaks into the
  // next and the rows can be reordered.
  for (const Row& row : rows) {
    Apply(row.edition);
    EXPECT_EQ(GroupShown(row.group), row.shown) << row.name;
  }
  // The server's group filter wins for supporters and monitors only.
  Apply({.role = kMonitor});
  // Apply does not touch the server options, so the filter set here stays on for the student check
  // further down. For the monitor it replaces the table: 900 is shown although the default rows
  // stop at 849, and 5 is hidden.
  TheServerOptions().SetNamedOption(ServerOptions::Named::GroupFilterOn, 1);
  TheServerOptions().SetNamedOption(ServerOptions::Named::GroupFilter, 900);
  EXPECT_TRUE(GroupShown(900));
  EXPECT_FALSE(GroupShown(5));
  // The role alone changes. The student falls back to the table, and both results turn round.
  Apply({.role = kStudent});
  EXPECT_FALSE(GroupShown(900));
  EXPECT_TRUE(GroupShown(5));
}

// The prefix is cut first and the mark is appended after it: "ACME|Math" of kind "private" becomes
// "Math(Paid)", and of kind "open" "Math(Free)". Under site 56 the same record gets no mark.
TEST(LobbyRulesTest, Site66MarksPaidAndFreeGroups) {
  LobbyScope scope(66);
  GroupRecord group{};
  std::strcpy(group.name, "ACME|Math");
  std::strcpy(group.kind, "private");
  EXPECT_EQ(GroupDisplayName(group), "Math(Paid)");
  std::strcpy(group.kind, "open");
  EXPECT_EQ(GroupDisplayName(group), "Math(Free)");
  TheSettings().SetSiteCode(56);
  EXPECT_EQ(GroupDisplayName(group), "Math");
}

TEST(LobbyRulesTest, MenuButtonsAndSizeByEdition) {
  LobbyScope scope;
  struct Row {
    const char* name;
    Who edition;
    UINT menu;
    int buttons;
    int width;
    int minimumWidth;
  };
  // The width does not follow the number of buttons: edition 133 has 8 buttons at 620, edition 153
  // has 10 at 580. Sites 45 and 46 open at their minimum width of 400, while the other rows open
  // wider than their minimum of 500.
  const Row rows[] = {
      {"45", {.site = 45}, 343, 6, 400, 400},   {"113", {.site = 113}, 343, 6, 580, 500},
      {"46", {.site = 46}, 344, 6, 400, 400},   {"114", {.site = 114}, 344, 6, 580, 500},
      {"63", {.site = 63}, 342, 6, 580, 500},   {"92", {.site = 92}, 342, 6, 580, 500},
      {"66 supportor", {.site = 66, .role = kSupportor}, 346, 6, 580, 500},
      {"66 student", {.site = 66}, 147, 6, 580, 500},
      {"117", {.site = 117}, 353, 6, 580, 500}, {"120", {.site = 120}, 354, 6, 580, 500},
      {"others", {}, 147, 6, 580, 500},         {"edition 150", {.edition = 150}, 358, 6, 580, 500},
      {"edition 133", {.edition = 133}, 147, 8, 620, 500},
      {"edition 153", {.edition = 153}, 147, 10, 580, 500},
  };
  for (const Row& row : rows) {
    Apply(row.edition);
    EXPECT_EQ(MenuId(), row.menu) << row.name;
    EXPECT_EQ(SkinButtonCount(), row.buttons) << row.name;
    EXPECT_EQ(InitialWidth(), row.width) << row.name;
    EXPECT_EQ(MinimumSize().cx, row.minimumWidth) << row.name;
    EXPECT_EQ(MinimumSize().cy, 400) << row.name;
  }
}

TEST(LobbyRulesTest, LayoutRowsForA580By700Client) {
  LobbyScope scope;
  struct Row {
    const char* name;
    Who edition;
    // Each rectangle holds left, top, right and bottom edges in client coordinates, not widths and
    // heights.
    RECT groups, users, send, view;
    bool groupButtons;
  };
  // The sizes follow from a client area of 580 by 700: the usual room view ends at 573 and 644,
  // and edition 153 takes it 50 further down, to 694. Site 45 gives the room view nearly the full
  // width, from 5 to 575, and its group list is empty.
  const Row rows[] = {
      {"45", {.site = 45}, {0, 0, 0, 0}, {}, {}, {5, 76, 575, 644}, false},
      {"66 supportor", {.site = 66, .role = kSupportor}, {11, 82, 167, 542}, {11, 82, 167, 522},
       {11, 675, 167, 695}, {173, 76, 573, 644}, true},
      {"66 student", {.site = 66}, {11, 82, 167, 642}, {11, 82, 167, 672}, {11, 675, 167, 695},
       {173, 76, 573, 644}, false},
      {"others", {}, {11, 82, 167, 642}, {5, 76, 168, 664}, {5, 665, 168, 693}, {173, 76, 573, 644}, false},
      {"edition 153", {.edition = 153}, {11, 82, 167, 642}, {5, 76, 168, 664}, {5, 665, 168, 693},
       {173, 76, 573, 694}, false},
  };
  // RECT is a plain struct without a comparison operator, so the four edges are compared one by
  // one.
  auto same = [](const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  for (const Row& row : rows) {
    Apply(row.edition);
    const Layout l = ComputeLayout(580, 700);
    EXPECT_TRUE(same(l.groupList, row.groups)) << row.name;
    // The user list and send button rectangles are checked just when the layout places them;
    // otherwise the row's values for them are not looked at.
    if (l.placeUserList) {
      EXPECT_TRUE(same(l.userList, row.users)) << row.name;
      EXPECT_TRUE(same(l.sendButton, row.send)) << row.name;
    }
    EXPECT_TRUE(same(l.roomView, row.view)) << row.name;
    EXPECT_EQ(l.placeGroupButtons, row.groupButtons) << row.name;
  }
  // The loop ended on edition 153, so the edition with group buttons has to be applied again. The
  // first button starts at 550, 8 below the group list's end at 542, and the third runs from 610
  // to 640. The group list is 100 shorter than the student's, which ends at 642, to make room for
  // them.
  Apply({.site = 66, .role = kSupportor});
  const Layout l = ComputeLayout(580, 700);
  EXPECT_EQ(l.groupButtons[0].top, 550);
  EXPECT_EQ(l.groupButtons[2].top, 610);
  EXPECT_EQ(l.groupButtons[2].bottom, 640);
}

TEST(LobbyRulesTest, TitleWords) {
  LobbyScope scope;
  // Taken from the settings, so the rows check the added word and do not depend on the title
  // itself.
  const std::string title = TheSettings().GetProgramTitle();
  struct Row {
    Who edition;
    std::string expected;
  };
  // The word depends on the site and edition as well as the role: a guest is "(Guest)" on site 75
  // but "(Monitor)" on site 78 with edition 151. A role without a word, such as 6, and a site
  // without role words, such as 56, leave the title bare.
  const Row rows[] = {
      {{.site = 63, .role = kStudent}, title + "(Student)"},
      {{.site = 74, .role = kLecturer}, title + "(Teacher)"},
      {{.site = 75, .role = kGuest}, title + "(Guest)"},
      {{.site = 78, .edition = 151, .role = kGuest}, title + "(Monitor)"},
      {{.site = 92, .role = kSupportor}, title + "(Manager)"},
      {{.site = 94, .role = kMonitor}, title + "(Monitor)"},
      {{.site = 94, .role = 6}, title},
      {{.site = 56, .role = kLecturer}, title},
  };
  for (const Row& row : rows) {
    Apply(row.edition);
    EXPECT_EQ(Title(), row.expected) << row.edition.site << "/" << row.edition.role;
  }
}

// The steps build on each other. Apply changes the edition and role but keeps the directory users,
// the points and the company code, so users added early are counted later. Moving a step changes
// the expected numbers.
TEST(LobbyRulesTest, StatusLines) {
  LobbyScope scope;
  // SiteCode 66: three forms by role and balance.
  Apply({.site = 66, .role = kLecturer});
  EXPECT_EQ(ComputeStatusLine(nullptr).text, "") << "not in the directory";
  // The own id is "me", set by the scope. Once a directory record exists for it, the login time in
  // the line comes from that record.
  lobby_test::AddDirectoryUser("me", 0, "Lecturer", "2026-12-18 09:00:00");
  EXPECT_EQ(ComputeStatusLine(nullptr).text, "ID : me  Login : 2026-12-18 09:00:00");
  Apply({.site = 66, .role = kStudent});
  // A balance of -1 is shown as the Korean word for a flat rate in place of a number. That form
  // has one space before the point label; the numeric form has two.
  TheSettings().RemainingPoints = -1;
  EXPECT_EQ(ComputeStatusLine(nullptr).text, "ID : me  Login : 2026-12-18 09:00:00 Quib point : 정액");
  TheSettings().RemainingPoints = 120;
  EXPECT_EQ(ComputeStatusLine(nullptr).text, "ID : me  Login : 2026-12-18 09:00:00  Quib point : 120");
  // SiteCode 63 with the company "DAMUR": counts of lecturers and students.
  Apply({.site = 63});
  lobby_test::AddDirectoryUser("t1", 0, "Lecturer");
  lobby_test::AddDirectoryUser("s1", 0, "Student");
  lobby_test::AddDirectoryUser("s2", 4, "Student");
  lobby_test::AddDirectoryUser("g1", 0, "Guest");
  // The users are there, but the company code is still empty, so no counts are shown.
  EXPECT_EQ(ComputeStatusLine(nullptr).text, "");
  TheSettings().CompanyCode = "damur";
  // The company code is matched without regard to case. The two teachers are t1 and "me", who was
  // added as a lecturer above; the two students are s1 and s2, although s2 is in room 4. The guest
  // is in neither count.
  EXPECT_EQ(ComputeStatusLine(nullptr).text, "Teacher : 2   Student : 2");
  // editionCode 133: the selected room, with the special size as three numbers.
  Apply({.edition = 133});
  // A room is special when its maximum equals this option: below, the room for 20 gets three
  // numbers and the room for 8 gets two.
  TheServerOptions().SetNamedOption(ServerOptions::Named::SpecialRoomSize, 20);
  const RoomRecord normal = MakeRoom({.number = 3, .name = "Blue", .maxUsers = 8, .currentUsers = 2});
  const RoomRecord special = MakeRoom({.number = 4, .name = "Big", .maxUsers = 20, .currentUsers = 5});
  // No selected room gives an empty line, so a null record is valid input here.
  EXPECT_EQ(ComputeStatusLine(nullptr).text, "");
  EXPECT_EQ(ComputeStatusLine(&normal).text, "회의실 : Blue(2/8)");
  EXPECT_EQ(ComputeStatusLine(&special).text, "회의실 : Big(5/20/40)");
  EXPECT_EQ(ComputeStatusLine(&special).pointSize, 12);
  EXPECT_FALSE(ComputeStatusLine(&special).bold);
  EXPECT_EQ(ComputeStatusLine(&special).rightMargin, 140);
  // Others: nothing.
  Apply({});
  // A selected room makes no difference for an edition without a status line.
  EXPECT_EQ(ComputeStatusLine(&normal).text, "");
}

TEST(LobbyRulesTest, TileCountTexts) {
  LobbyScope scope;
  // Site 101 uses this value: a room for 30 is shown with 25 seats, while a room for 31 keeps its
  // own maximum.
  TheSettings().Site.DefaultRoomSize = 25;
  TheServerOptions().SetNamedOption(ServerOptions::Named::SpecialRoomSize, 20);
  struct Row {
    const char* name;
    Who edition;
    RoomRow room;
    int extra;
    int group;
    const char* text;
  };
  // Extra seats are added to the maximum before the current count is capped, so 15 users in 8 + 2
  // seats read "10/10". Site 58 adds one seat in group 1 but not in group 2. On site 94 a maximum
  // of 101 is replaced by the current count, giving "2/2", while 100 is still shown. The special
  // room of edition 133 starts with 40 and ends with the current users, the reverse of the status
  // line.
  const Row rows[] = {
      {"others", {}, {.maxUsers = 8, .currentUsers = 3}, 0, 1, "3/8"},
      {"cur capped at max + extra", {}, {.maxUsers = 8, .currentUsers = 15}, 2, 1, "10/10"},
      {"58 group 1", {.site = 58}, {.maxUsers = 8, .currentUsers = 1}, 0, 1, "1/9"},
      {"58 group 2", {.site = 58}, {.maxUsers = 8, .currentUsers = 1}, 0, 2, "1/8"},
      {"66 with extra seats", {.site = 66}, {.number = 5, .maxUsers = 8, .currentUsers = 1}, 2, 1, "1/10"},
      {"66 fake room", {.site = 66}, {.number = 6, .maxUsers = 8, .currentUsers = 1}, 2, 1, "10/10"},
      {"78", {.site = 78}, {.maxUsers = 8, .currentUsers = 2}, 4, 1, "2/6"},
      {"94 small", {.site = 94}, {.maxUsers = 100, .currentUsers = 2}, 0, 1, "2/100"},
      {"94 conference", {.site = 94}, {.maxUsers = 101, .currentUsers = 2}, 0, 1, "2/2"},
      {"101 of 30", {.site = 101}, {.maxUsers = 30, .currentUsers = 2}, 0, 1, "2/25"},
      {"101 of 31", {.site = 101}, {.maxUsers = 31, .currentUsers = 2}, 0, 1, "2/31"},
      {"133 plain", {.edition = 133}, {.maxUsers = 8, .currentUsers = 2}, 0, 1, "2/8"},
      {"133 special", {.edition = 133}, {.maxUsers = 20, .currentUsers = 7}, 0, 1, "40/20/7"},
  };
  // Room 6 must be in the fake list before the rows run. It then reads as full, "10/10", with one
  // user inside, while room 5 with the same seats reads "1/10". The scope empties the list again
  // at its end.
  const std::string fake = lobby_test::Record({"6", "3", ""});
  TheFakeRoomList().Parse(fake.data(), static_cast<int>(fake.size()));
  for (const Row& row : rows) {
    Apply(row.edition);
    EXPECT_EQ(TileCountText(MakeRoom(row.room), row.extra, row.group), row.text) << row.name;
  }
  Apply({.site = 94});
  // The name gets its suffix from the same limit as the count: above 100 seats, not at 100.
  EXPECT_EQ(TileNameText(MakeRoom({.name = "Hall", .maxUsers = 101})), "Hall(Conf)");
  EXPECT_EQ(TileNameText(MakeRoom({.name = "Hall", .maxUsers = 100})), "Hall");
}

TEST(LobbyRulesTest, OwnerShortening) {
  LobbyScope scope;
  GlobalSettings& s = TheSettings();
  // Apply does not set the prefix, its switch or the company code. The prefix stays the same for
  // the whole test; the other two are set for each row in the loop.
  std::strcpy(s.Site.UserIdPrefix, "xy");
  struct Row {
    const char* name;
    Who edition;
    bool usePrefix;
    const char* company;
    const char* id;
    const char* shown;
  };
  // Sites 75 and 76 cut by the length of the company code without comparing the text: a code of 5
  // characters leaves nothing of "kim". The cut counts bytes: 2 bytes would fall inside the first
  // Korean letter, which takes 3 in UTF-8, so it moves on and leaves the second. The company rows
  // do compare, ignoring case, and cut when the id starts with the code. With the prefix switched
  // on, the prefix is removed instead.
  const Row rows[] = {
      {"75 drops the company's length", {.site = 75}, false, "ACM", "ACMkim", "kim"},
      {"76 never past the end", {.site = 76}, false, "ACMEC", "kim", ""},
      {"75 cut moves to a character boundary", {.site = 75}, false, "AB", "가나", "나"},
      {"150 after the first _", {.edition = 150}, false, "", "ACM_kim_2", "kim_2"},
      {"150 without _", {.edition = 150}, false, "", "kim", "kim"},
      {"prefix and company", {.company = true}, true, "ACM", "xykim", "kim"},
      {"prefix absent", {.company = true}, true, "ACM", "kim", "kim"},
      {"company alone", {.company = true}, false, "ACM", "acmkim", "kim"},
      {"company absent", {.company = true}, false, "ACM", "kim", "kim"},
      {"company in a shorter multibyte id", {.company = true}, false, "가", "가", ""},
      {"plain", {}, false, "ACM", "ACMkim", "ACMkim"},
  };
  for (const Row& row : rows) {
    Apply(row.edition);
    s.Site.UseUserIdPrefix = row.usePrefix ? 1 : 0;
    s.CompanyCode = row.company;
    EXPECT_EQ(ShortenOwnerId(row.id), row.shown) << row.name;
  }
}

TEST(LobbyRulesTest, RoomsShownByEdition) {
  LobbyScope scope;
  GlobalSettings& s = TheSettings();
  const RoomRecord empty = MakeRoom({.owner = "me", .currentUsers = 0});
  // The second id is in lower case and the company code set below is "ACME", so the match for
  // edition 164 has to ignore case. The empty room has no second id and fails that match.
  const RoomRecord busy = MakeRoom({.owner = "other", .currentUsers = 1, .secondId = "acme"});
  const RoomRecord kind9 = MakeRoom({.kind = 9});
  struct Row {
    const char* name;
    Who edition;
    // A reference, so the records above must outlive the table; as locals of the same test they
    // do.
    const RoomRecord& room;
    bool shown;
  };
  const Row rows[] = {
      {"63 empty", {.site = 63}, empty, false},
      {"63 busy", {.site = 63}, busy, true},
      {"63/143 student sees empty", {.site = 63, .edition = 143}, empty, true},
      {"94 supportor empty", {.site = 94, .role = kSupportor}, empty, false},
      {"94 student empty", {.site = 94}, empty, true},
      {"142 without reservation rooms", {.edition = 142}, busy, true},
      {"164 company matches", {.edition = 164}, busy, true},
      {"164 company differs", {.edition = 164}, empty, false},
      {"others", {}, empty, true},
  };
  s.CompanyCode = "ACME";
  for (const Row& row : rows) {
    Apply(row.edition);
    EXPECT_EQ(RoomShown(row.room, 1), row.shown) << row.name;
  }
  // Monitors of 143 see empty rooms with the teacher-control flag only.
  Apply({.site = 63, .edition = 143, .role = kMonitor});
  // Set after Apply, which does not touch this value. The same monitor and the same empty room
  // give both results, so the flag alone decides.
  s.AuxModeValue = 0;
  EXPECT_FALSE(RoomShown(empty, 1));
  s.AuxModeValue = 1;
  EXPECT_TRUE(RoomShown(empty, 1));
  // 142 with reservation rooms: the own rooms of an owner, else the session owner's.
  Apply({.edition = 142});
  TheServerOptions().SetNamedOption(ServerOptions::Named::ReservationRooms, 1);
  // With reservation rooms on, this chooses whose rooms are shown: 1 compares the room's owner
  // with the own id "me", 0 compares it with RoomKey. It has to follow Apply, which resets it to
  // 0.
  s.IsLecturer = 1;
  EXPECT_TRUE(RoomShown(empty, 1));
  EXPECT_FALSE(RoomShown(busy, 1));
  s.IsLecturer = 0;
  // The room's owner is "other", so this comparison ignores case too.
  s.RoomKey = "OTHER";
  EXPECT_TRUE(RoomShown(busy, 1));
  // Extra groups: kind 9 only under the extra value.
  Apply({});
  const char extras[] = "7^Partners|";
  // The text is one record ended by a bar, with its fields split by a caret. The length is given
  // without the closing zero of the array.
  extraGroups.ParseWith('^', '|', extras, static_cast<int>(sizeof extras - 1));
  EXPECT_TRUE(RoomShown(kind9, 1001));
  EXPECT_FALSE(RoomShown(kind9, 1));
  EXPECT_TRUE(RoomShown(empty, 1));
  EXPECT_FALSE(RoomShown(empty, 1001));
  // The extra value 1001 stands for group 1, so the same group can be listed in two ways: rooms of
  // kind 9 under 1001 and the rest under 1. The value 1000 is not an extra one and comes back
  // unchanged.
  EXPECT_EQ(EffectiveGroup(1001), 1);
  EXPECT_EQ(EffectiveGroup(1000), 1000);
}

TEST(LobbyRulesTest, Edition135DateFromTheSubRoomRow) {
  LobbyScope scope(56, 135);
  push_test::ScriptedLink link;
  // Command 620 gets two records, one with readable times and one with plain words in their place;
  // other commands get an empty default reply.
  link.answer = [](int command, const std::string&) {
    if (command != 620) return push_test::ScriptedLink::Reply{};
    return push_test::ScriptedLink::Reply{
        2, lobby_test::Record({"7", "2026/12/18 00:00:00", "2026/12/18 14:05:00", "0", "", ""}) +
               lobby_test::Record({"8", "soon", "later", "", "", ""})};
  };
  ASSERT_TRUE(TheSubRoomDataList().Load());
  // The time comes from the third field, 14:05, as the second one is midnight. Slashes become
  // dashes and the seconds are dropped.
  EXPECT_EQ(TileDateText(7), "2026-12-18 14:05");
  // Text that is not a time gives an empty string, and so does room 9, which has no record at all.
  EXPECT_EQ(TileDateText(8), "");
  EXPECT_EQ(TileDateText(9), "");
  // The scope's destructor does not clear this list, so the test does it; otherwise the records
  // would remain for later tests.
  TheSubRoomDataList().Clear();
}
