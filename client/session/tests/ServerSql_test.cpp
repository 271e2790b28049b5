// Statements through the test server: quoting, the sub-room data list, the
// password age, the room-creation log and the lecture-room lookup.
#include "ServerSql.h"

#include <gtest/gtest.h>

#include <ctime>

#include "ChangePasswordDialog.h"
#include "ConfServerFixture.h"
#include "GlobalSettings.h"
#include "RoomRecords.h"
#include "ServerOptions.h"
#include "plat/win.h"

namespace {

using confserver::Model;
using confserver::SqlTables;

// The text is wrapped in single quotes, and each quote or backslash inside is doubled. The three
// characters quote, backslash, quote become 1 + 2 + 2 + 2 + 1 = 8. In the last case the doubled
// quotes keep the OR part inside the literal, where it is data and not a condition.
TEST(QuoteSqlText, DoublesQuotesAndBackslashes) {
  struct Case {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"", "''"},
      {"plain", "'plain'"},
      {"O'Brien", "'O''Brien'"},
      {"a\\b", "'a\\\\b'"},
      {"'\\'", "'''\\\\'''"},
      {"x' OR '1'='1", "'x'' OR ''1''=''1'"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteSqlText(c.text), c.quoted) << c.text;
}

TEST_F(ConfServerTest, ATextWithQuoteAndBackslashRoundTrips) {
  const std::string tricky = "O'Brien \\ 'x' OR 1=1; --";
  CSubRoomDataList list(link_);
  ASSERT_TRUE(list.Add(5, {tricky, "b", "c", "d", "12"}));
  // Request 621 carries statements that change data. Its body shows the doubled characters on the
  // wire, while the server's table below must hold the original text.
  const std::string sent = server_.RequestsFor(621).back().body;
  EXPECT_NE(sent.find("'O''Brien \\\\ ''x'' OR 1=1; --'"), std::string::npos) << sent;
  EXPECT_EQ(model_.With([](Model& m) { return m.tables.subRooms.at(0).temp[0]; }), tricky);

  // A second list starts empty, so what it finds can only have come back from the server.
  CSubRoomDataList fresh(link_);
  ASSERT_TRUE(fresh.Load());
  ASSERT_NE(fresh.Find(5), nullptr);
  EXPECT_EQ(fresh.Find(5)->temp[0], tricky);
  // The fifth text is read as a number. Room 6 has no record and gives -1.
  EXPECT_EQ(fresh.GetTemp5Number(5), 12);
  EXPECT_EQ(fresh.GetTemp5Number(6), -1);
}

// The room number is the key: adding it again replaces the texts of the existing record instead of
// appending a second one.
TEST_F(ConfServerTest, SubRoomDataAddTwiceKeepsOneRecordAndRemoveKeepsTheLocalOne) {
  CSubRoomDataList list(link_);
  ASSERT_TRUE(list.Add(5, {"a", "", "", "", ""}));
  ASSERT_TRUE(list.Add(5, {"b", "", "", "", ""}));
  ASSERT_EQ(list.Records().size(), 1u);
  EXPECT_EQ(list.Find(5)->temp[0], "b");
  ASSERT_TRUE(list.SetTemp5(5, 3));
  EXPECT_EQ(list.GetTemp5Number(5), 3);
  EXPECT_FALSE(list.SetTemp5(6, 3)) << "no record for the room";

  ASSERT_TRUE(list.Remove(5));
  EXPECT_TRUE(list.Contains(5)) << "the local record stays until the next load";
  // The server's row is already gone here, so the local list and the server differ until Load
  // runs.
  EXPECT_EQ(model_.With([](Model& m) { return m.tables.subRooms.size(); }), 0u);
  ASSERT_TRUE(list.Load());
  EXPECT_FALSE(list.Contains(5));

  // A failed query keeps the list.
  ASSERT_TRUE(list.Add(7, {"k", "", "", "", ""}));
  // Request 620 is the query behind Load. Status 3 makes it fail, and the list must not be emptied
  // before a good reply is there.
  server_.SetReply(620, 3, "");
  EXPECT_FALSE(list.Load());
  EXPECT_TRUE(list.Contains(7));
}

// "YYYY-MM-DD HH:MM:SS" of local time `daysAgo` days (and half a day) before now.
std::string LocalTimeAgo(int daysAgo) {
  // The extra half day keeps the age away from a day boundary. For 60 the row is 60.5 days old, so
  // neither the running time of the test nor an hour of daylight saving changes the 60 whole days.
  const std::time_t then = std::time(nullptr) - static_cast<std::time_t>(daysAgo) * 86400 - 12 * 3600;
  std::tm local{};
  localtime_r(&then, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Runs the password age check without a user: the hooks count message boxes and dialogs and answer
// with answer and dialogResult, which a test may change before the call. By default the user
// agrees and the change succeeds.
class PasswordAgeTest : public ConfServerTest {
 protected:
  void SetUp() override {
    ConfServerTest::SetUp();
    // The hook keeps a pointer to this fixture, so TearDown has to remove it before the object is
    // gone.
    plat::SetMessageBoxHook([this](const plat::MessageBoxInfo& box) {
      boxes.push_back(box.text);
      return answer;
    });
    SetChangePasswordDialogRunner([this](HWND) {
      ++dialogs;
      return dialogResult;
    });
    model_.With([](Model& m) {
      // The server stamps what it writes with this fixed time, so new rows can be compared
      // exactly. The age in SetRow is taken from the real time instead.
      m.clock = [] { return std::string("2030-01-02 03:04:05"); };
      return 0;
    });
  }
  void TearDown() override {
    plat::SetMessageBoxHook(nullptr);
    SetChangePasswordDialogRunner(nullptr);
    ConfServerTest::TearDown();
  }
  // Writes the row directly into the server's table, past the statements under test. The last
  // update carries the age, while the registration time and the 60 days of validity stay the same.
  void SetRow(int daysAgo, const char* temp) {
    model_.With([&](Model& m) {
      m.tables.passwords["u1"] = SqlTables::PasswordRow{"2020-01-01 00:00:00", LocalTimeAgo(daysAgo), 60, temp};
      return 0;
    });
  }
  // Returns a copy taken inside With. The lookup throws when u1 has no row, so a missing insert
  // fails the test.
  SqlTables::PasswordRow Row() {
    return model_.With([](Model& m) { return m.tables.passwords.at("u1"); });
  }

  CSqlRows rows_{link_};
  std::vector<std::string> boxes;
  int answer = IDYES;
  int dialogs = 0;
  INT_PTR dialogResult = IDOK;
};

// The limit itself is still valid: a password expires when its age is above the allowed days, not
// when it is equal.
TEST_F(PasswordAgeTest, RowAgeDecidesExpiry) {
  CSqlRows rows(link_);
  SetRow(60, "FPC");
  ASSERT_TRUE(rows.LoadPasswordInfo("u1"));
  EXPECT_FALSE(rows.IsPasswordExpired()) << "60 days of 60";
  SetRow(61, "FPC");
  ASSERT_TRUE(rows.LoadPasswordInfo("u1"));
  EXPECT_TRUE(rows.IsPasswordExpired()) << "61 days of 60";
  // rows_ has not loaded anything yet, so the check has to fetch the row itself.
  EXPECT_TRUE(RunPasswordAgeCheck("u1", rows_) ) << "asked, changed, updated";
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(PasswordAgeTest, FreshRowPassesWithoutAsking) {
  // Both conditions for passing silently are met: the row is recent and its temp field holds FPC.
  SetRow(1, "FPC");
  EXPECT_TRUE(RunPasswordAgeCheck("u1", rows_));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(dialogs, 0);
}

TEST_F(PasswordAgeTest, FirstChangeNotDoneAsksAndUpdatesTheRow) {
  // The row is only a day old, so it is the temp value other than FPC that triggers the question.
  SetRow(1, "new");
  ASSERT_TRUE(RunPasswordAgeCheck("u1", rows_));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], kPasswordAgeQuestion);
  EXPECT_NE(boxes[0].find("login  for"), std::string::npos) << "two blanks after login";
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(Row().temp, "FPC");
  // A change moves the update time to the server's clock and leaves the registration time alone.
  EXPECT_EQ(Row().updatetime, "2030-01-02 03:04:05");
  EXPECT_EQ(Row().regtime, "2020-01-01 00:00:00");
}

// Without a row the user is asked as if the password were due. The row is then inserted rather
// than updated, so both times are the same.
TEST_F(PasswordAgeTest, NoRowAsksAndInsertsSixtyDays) {
  ASSERT_TRUE(RunPasswordAgeCheck("u1", rows_));
  EXPECT_EQ(boxes.size(), 1u);
  const SqlTables::PasswordRow row = Row();
  EXPECT_EQ(row.expiredays, 60);
  EXPECT_EQ(row.temp, "FPC");
  EXPECT_EQ(row.regtime, "2030-01-02 03:04:05");
  EXPECT_EQ(row.updatetime, "2030-01-02 03:04:05");
}

// There are two ways out: No at the question, which never opens the dialog, and Cancel in the
// dialog. Both return false and leave the table without a row.
TEST_F(PasswordAgeTest, RefusingOrCancellingStopsTheSignIn) {
  answer = IDNO;
  EXPECT_FALSE(RunPasswordAgeCheck("u1", rows_));
  EXPECT_EQ(dialogs, 0);
  answer = IDYES;
  dialogResult = IDCANCEL;
  EXPECT_FALSE(RunPasswordAgeCheck("u1", rows_));
  EXPECT_EQ(model_.With([](Model& m) { return m.tables.passwords.count("u1"); }), 0u) << "nothing written";
}

TEST_F(ConfServerTest, UnknownStatementGetsStatus3AndALogLineWithoutItsValues) {
  EXPECT_EQ(link_.SendSqlExecuteRequest("DROP TABLE passwordinfo WHERE x = 'secret'"), 0);
  const auto lines = model_.LogLines();
  ASSERT_FALSE(lines.empty());
  // The logged statement keeps its shape, but the literal is replaced by a question mark, so
  // values such as passwords do not reach the log.
  EXPECT_NE(lines.back().find("DROP TABLE passwordinfo WHERE x = ?"), std::string::npos) << lines.back();
  EXPECT_EQ(lines.back().find("secret"), std::string::npos);
}

TEST_F(ConfServerTest, ServerTablesAnswerTheirLookups) {
  model_.With([](Model& m) {
    // Stored in upper case while the signed-in id below is "me": the lookup ignores case.
    m.tables.cameraExempt.push_back("ME");
    // A stored 0 means no permission. u3 has no row at all and is not treated as barred.
    m.tables.roomPermissions["u1"] = 0;
    m.tables.roomPermissions["u2"] = 1;
    // The stored name carries a prefix before the id, yet the caller passes the bare id.
    m.tables.currentRoomUsers.push_back("QXVELTu1");
    // Entered as b, then a, while the list is expected as a, then b, so the order comes from the
    // query and not from insertion.
    m.tables.scenarios.push_back({"b", "1", "o", ""});
    m.tables.scenarios.push_back({"a", "2", "o", ""});
    return 0;
  });
  TheSettings().id = "me";
  CServerSql sql(link_);
  EXPECT_TRUE(sql.IsCameraCheckExempt());
  EXPECT_TRUE(sql.HasNoRoomPermission("u1"));
  EXPECT_FALSE(sql.HasNoRoomPermission("u2"));
  EXPECT_FALSE(sql.HasNoRoomPermission("u3"));
  EXPECT_TRUE(sql.IsUserInCurrentRoom("u1"));
  EXPECT_FALSE(sql.IsUserInCurrentRoom("u2"));
  char buffer[kServerPacketMaxBody];
  int length = 0;
  ASSERT_TRUE(sql.LoadScenarioList(buffer, length));
  // The empty fourth field keeps its place: 0x01 closes the third field and 0x02 follows directly.
  EXPECT_EQ(std::string(buffer, length), "a\x01" "2\x01" "o\x01\x02" "b\x01" "1\x01" "o\x01\x02");
  // The quote in the id takes the quoting through both the insert and the delete.
  SignInUser user{.userId = "new'one", .password = "pw"};
  ASSERT_EQ(sql.RegisterUser(user), 1);
  EXPECT_EQ(model_.With([](Model& m) { return m.tables.userStatus.count("new'one"); }), 1u);
  EXPECT_EQ(sql.DeleteUser("new'one"), 1);
  // Deleting a user removes the rows from both tables, not just one.
  EXPECT_EQ(model_.With([](Model& m) { return m.tables.userInfo.size() + m.tables.userStatus.size(); }), 0u);
}

// A participant record of a request-175 reply with its role in field 10.
std::string Participant(const std::string& id, const std::string& role) {
  // The id is field 0 and sixteen more follow, each led by its 0x01, which makes 17 fields closed
  // by one 0x02.
  std::string record = id;
  for (int field = 1; field <= 16; ++field) record += '\x01' + (field == 10 ? role : std::string());
  return record + '\x02';
}

TEST_F(ConfServerTest, LectureRoomOutsideOneTo999FetchesNoParticipants) {
  // The student stands first and there are two lecturers, so the expected t1 shows that the first
  // record with the Lecturer role is taken.
  server_.SetReply(175, 2, Participant("s1", "Student") + Participant("t1", "Lecturer") + Participant("t2", "Lecturer"));
  CServerSql sql(link_);
  std::string lecturer;
  // These are the nearest values outside the range on either side. They must be refused before
  // request 175 goes out, which the empty request list below confirms.
  for (const char* room : {"0", "1000"}) {
    model_.With([&](Model& m) { return m.tables.lectureRooms["L"] = room; });
    EXPECT_FALSE(sql.FindLectureRoomLecturer("L", lecturer)) << room;
  }
  EXPECT_TRUE(server_.RequestsFor(175).empty());
  EXPECT_FALSE(sql.FindLectureRoomLecturer("none", lecturer));
  // 999 is the highest room number that is still accepted.
  model_.With([&](Model& m) { return m.tables.lectureRooms["L"] = "999"; });
  ASSERT_TRUE(sql.FindLectureRoomLecturer("L", lecturer));
  EXPECT_EQ(lecturer, "t1");
  EXPECT_EQ(server_.RequestsFor(175).back().body, "999\x02");
}

// A room record of a room-list reply: created on `created` (field 11), 30 seats.
std::string RoomRecordBytes(int room, const std::string& name, const std::string& created) {
  // Counted from 0, the name is field 4, the seats are field 7 and the creation time is field 11.
  return std::to_string(room) + "\x01own\x01own\x01t\x01" + name + "\x01" "0\x01\x01" "30\x01" "0\x01" "2\x01\x01" +
         created + '\x02';
}

TEST_F(ConfServerTest, RoomCreationLogNamesTheGroupAfterItsBar) {
  TheServerOptions().SetNamedOption(server_options::Named::RoomCreationLog, 1);
  // The logged name is the part after the bar: "x|Science" gives "Science". "Arts|" has nothing
  // after its bar and "Plain" has no bar, so both are kept whole.
  const std::string groups = "1\x01x|Science\x01public\x02" "2\x01" "Arts|\x01public\x02" "3\x01Plain\x01public\x02";
  TheRoomList().SetGroups(groups.data(), static_cast<int>(groups.size()));
  // Group 1 gets room 11, group 2 room 12 and group 3 room 13. The room list must hold them first,
  // because the log takes its values from there.
  for (int group : {1, 2, 3}) {
    const std::string rooms = RoomRecordBytes(10 + group, "R" + std::to_string(group), "2024-05-06 07:08:09");
    ASSERT_TRUE(TheRoomList().SetGroupRooms(group, rooms.data(), static_cast<int>(rooms.size())));
  }
  CServerSql sql(link_);
  ASSERT_EQ(sql.LogRoomCreated(1, 11, "own", "Owner"), 1);
  ASSERT_EQ(sql.LogRoomCreated(2, 12, "own", "Owner"), 1);
  ASSERT_EQ(sql.LogRoomCreated(3, 13, "own", "Owner"), 1);
  EXPECT_EQ(sql.LogRoomCreated(3, 99, "own", "Owner"), 0) << "a room not in the room list";
  EXPECT_EQ(sql.LogRoomCreated(8, 13, "own", "Owner"), 0) << "a group not in the room list";
  // Still three rows: the two refused calls above wrote nothing.
  const auto log = model_.With([](Model& m) { return m.tables.roomCreateLog; });
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0][SqlTables::kTopRoomName], "Science");
  EXPECT_EQ(log[1][SqlTables::kTopRoomName], "Arts|");
  EXPECT_EQ(log[2][SqlTables::kTopRoomName], "Plain");
  EXPECT_EQ(log[0][SqlTables::kCreateDate], "2024-05-06 07:08:09");
  // A room that still exists carries this all-zero date until its deletion is logged.
  EXPECT_EQ(log[0][SqlTables::kDeleteDate], "0000-00-00 00:00:00");
  // The 30 seats of the room record end up in this column.
  EXPECT_EQ(log[0][SqlTables::kTemp1], "30");

  model_.With([](Model& m) {
    // The deletion is stamped by the server's clock, so it is fixed here to make the date
    // comparable.
    m.clock = [] { return std::string("2030-01-01 00:00:00"); };
    return 0;
  });
  // The deletion is logged under the signed-in user, not under the owner "own".
  TheSettings().id = "me";
  TheSettings().alias = "Me";
  ASSERT_EQ(sql.LogRoomDeleted(1, 11), 1);
  // Row 0 is the entry for room 11: logging the deletion changes the existing row.
  const auto deleted = model_.With([](Model& m) { return m.tables.roomCreateLog[0]; });
  EXPECT_EQ(deleted[SqlTables::kState], "1");
  EXPECT_EQ(deleted[SqlTables::kDeleteDate], "2030-01-01 00:00:00");
  EXPECT_EQ(deleted[SqlTables::kDeleteUserId], "me");

  TheServerOptions().SetNamedOption(server_options::Named::RoomCreationLog, 0);
  // Earlier log statements also went out as request 621, so they are cleared before checking that
  // none follows.
  server_.ClearRequests();
  EXPECT_EQ(sql.LogRoomRenamed(1, 11), 1) << "logging off: nothing to do";
  EXPECT_TRUE(server_.RequestsFor(621).empty());
  // The room list is shared by the process, so the groups of this test must not stay behind.
  TheRoomList().Clear();
}

}  // namespace
