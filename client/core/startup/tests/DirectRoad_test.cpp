/*
 * Runs SignInAndEnter against a fake server, mostly from tables in which a row gives the login
 * mode, site code and server state and then the expected outcome. RoadStartup replaces the lobby
 * and the room entry with recorders, so the road itself runs but its destinations do not. Settings
 * and the server link are shared by the whole process, so RunCase sets the site values and clears
 * the request log before a row and drops the connection after it. Rows of one test run in order,
 * and some closing checks rely on what the last rows left behind.
 */
#include <ctime>
#include <functional>
#include <vector>

#include "InterfaceManager.h"
#include "PasswordDialogs.h"
#include "ServerSql.h"
#include "StartupServicesFixture.h"

namespace {

class RoadStartup : public TestStartupWindow {
 public:
  using TestStartupWindow::TestStartupWindow;
  int ShowLobby() override {
    ++lobbies;
    return 1;
  }
  // The room entry of the conference controller, as a fake: recorded, and
  // admitted or refused as the test says.
  int EnterRoom(int groupNumber, int roomNumber) override {
    entries.emplace_back(groupNumber, roomNumber);
    return admit ? 1 : 0;
  }
  int lobbies = 0;
  // Refuses by default, so a test must opt in to being admitted.
  bool admit = false;
  std::vector<std::pair<int, int>> entries;
};

// One row of a table: the starting state, then what the road must do. `posted` separates ending
// the program from merely returning 0, and `sent` and `notSent` list request numbers that must or
// must not reach the server. Requests in neither list are not checked.
struct RoadCase {
  const char* name;
  int loginMode;
  int siteCode;
  std::function<void(confserver::ConfServer&, confserver::Model&, GlobalSettings&)> setUp;
  std::vector<std::pair<const char*, int>> boxes;  // text part, answer
  int result;
  bool posted;
  bool lobby;
  // The site code the road continues under; originalAfter is the code it was started with, or
  // still 99 when the road stored none.
  int siteAfter;
  int originalAfter;
  std::vector<uint16_t> sent;
  std::vector<uint16_t> notSent;
  bool signedInBefore = false;  // a sign-in window connected and signed in
};

}  // namespace

class DirectRoadTest : public StartupServicesTest {
 protected:
  void SetUp() override {
    StartupServicesTest::SetUp();
    AddRoadUserWithOwnRoom();
    GlobalSettings& s = TheSettings();
    // Starts with the prefix flag clear, so a case that needs it sets it in its setUp.
    s.Site.UseUserIdPrefix = 0;
  }


  void RunCase(const RoadCase& c) {
    SCOPED_TRACE(c.name);
    GlobalSettings& s = TheSettings();
    s.Site.LoginMode = c.loginMode;
    s.SetSiteCode(c.siteCode);
    // A marker that no row uses as its site code: finding 99 afterwards proves the road did not
    // write the field.
    s.OriginalSiteCode = 99;
    if (c.setUp) {
      // setUp comes after the site values, so it can override them. The 0 is there only because
      // the lambda has to return a value.
      model_.With([&](confserver::Model& m) {
        c.setUp(server_, m, s);
        return 0;
      });
    }
    // Connecting comes before ClearRequests; otherwise the requests of this earlier sign-in would
    // count as sent by the road.
    if (c.signedInBefore) ConnectLink();
    server_.ClearRequests();
    // Called for its effect: it uses up an end posted earlier, so the check below sees only this
    // row's.
    SessionEndPosted();
    plat::test::MessageBoxScript boxes;
    for (const auto& [text, answer] : c.boxes) boxes.Expect(text, answer);
    RoadStartup road(window_);
    EXPECT_EQ(road.SignInAndEnter(), c.result);
    // Catches a scripted box that never appeared.
    EXPECT_EQ(boxes.Boxes().size(), c.boxes.size());
    EXPECT_EQ(SessionEndPosted(), c.posted);
    EXPECT_EQ(road.lobbies, c.lobby ? 1 : 0);
    EXPECT_EQ(s.GetSiteCode(), c.siteAfter);
    EXPECT_EQ(s.OriginalSiteCode, c.originalAfter);
    for (uint16_t command : c.sent) EXPECT_FALSE(server_.RequestsFor(command).empty()) << "sent " << command;
    for (uint16_t command : c.notSent) EXPECT_TRUE(server_.RequestsFor(command).empty()) << "not sent " << command;
    // The next row must start without a connection.
    TheServerLink().Disconnect();
    TheServerLink().SetConnected(false);
  }
};

TEST_F(DirectRoadTest, LoginModesAndEditionsWithoutARow) {
  // Sites 47 and 107 both return 0, but only 107 posts the session end, which is why result and
  // posted are separate columns.
  const RoadCase cases[] = {
      {"mode 0 does nothing", 0, 50, {}, {}, 1, false, false, 50, 99, {}, {10, 91}},
      {"mode 3 fails silently", 3, 50, {}, {}, 0, false, false, 50, 99, {}, {10, 91}},
      {"47 has no row", 1, 47, {}, {}, 0, false, false, 47, 99, {}, {9, 10, 91}},
      {"107 ends at once", 1, 107, {}, {}, 0, true, false, 107, 99, {}, {9, 10, 91}},
      {"50 signs in and shows the lobby", 1, 50, {}, {}, 1, false, true, 50, 99, {91, 92}, {}},
  };
  for (const RoadCase& c : cases) RunCase(c);
}

TEST_F(DirectRoadTest, ReplacedSiteCodesKeepTheEditionThatWasStarted) {
  // 145 and 161 leave their own code in OriginalSiteCode while the road goes on as 56 and 78. 115
  // also changes, to 63, but the marker 99 survives.
  const RoadCase cases[] = {
      {"145 with the prefix flag: no sign-in, continues as 56", 1, 145,
       [](auto&, auto&, GlobalSettings& s) { s.Site.UseUserIdPrefix = 1; }, {}, 1, false, true, 56, 145, {91},
       {9, 10, 14}, true},
      {"115 continues as 63 without storing", 1, 115, {}, {}, 1, false, true, 63, 99, {9}, {}},
      {"161 ends as 78 in launch mode 1", 1, 161, {}, {}, 1, false, true, 78, 161, {9}, {}},
  };
  for (const RoadCase& c : cases) RunCase(c);
  // Holds because the row for 161 runs last.
  EXPECT_EQ(TheSettings().LaunchMode, 1);

  // A reconnect takes the branch of the replacement and keeps the original.
  GlobalSettings& s = TheSettings();
  // Rebuilds the state the first pass left: already 56, started as 145. The road must not now
  // record 56 as the original.
  s.Site.UseUserIdPrefix = 1;
  s.SetSiteCode(56);
  s.OriginalSiteCode = 145;
  ConnectLink();
  RoadStartup road(window_);
  EXPECT_EQ(road.SignInAndEnter(), 1);
  EXPECT_EQ(s.GetSiteCode(), 56);
  EXPECT_EQ(s.OriginalSiteCode, 145);
}

TEST_F(DirectRoadTest, LaunchRoomEditionsEnterTheirRoomOrEnd) {
  // GroupNo is 7 in all rows, so an entry into group 1 proves that 45 and 46 ignore it, while 93
  // uses it. The room is 11 throughout.
  struct Row {
    const char* name;
    int site;
    bool admit;
    int result;
    bool posted;
    std::pair<int, int> entry;  // group, room
  };
  const Row rows[] = {
      {"45 enters group 1", 45, true, 1, false, {1, 11}},
      {"45 refused ends", 45, false, 0, true, {1, 11}},
      {"46 enters group 1", 46, true, 1, false, {1, 11}},
      {"93 enters the launch group", 93, true, 1, false, {7, 11}},
      {"93 refused ends", 93, false, 0, true, {7, 11}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GlobalSettings& s = TheSettings();
    s.Site.LoginMode = 1;
    s.SetSiteCode(row.site);
    s.OriginalSiteCode = 99;
    s.GroupNo = 7;
    s.RoomNo = 11;
    ConnectLink();  // the sign-in window of these editions signed in already
    TheServerLink().SetConnected(true);
    SessionEndPosted();
    RoadStartup road(window_);
    road.admit = row.admit;
    plat::test::MessageBoxScript boxes;
    EXPECT_EQ(road.SignInAndEnter(), row.result);
    EXPECT_EQ(road.entries, (std::vector<std::pair<int, int>>{row.entry}));
    // A refused entry ends the session; it does not fall back to the lobby.
    EXPECT_EQ(road.lobbies, 0);
    EXPECT_EQ(SessionEndPosted(), row.posted);
    TheServerLink().Disconnect();
    TheServerLink().SetConnected(false);
  }
}

TEST_F(DirectRoadTest, TollsPointsAndCompanyChecks) {
  // Builds a setUp that answers request 701 with one field closed by '\x02'. Status 2 marks
  // success and 3 failure. The values are captured by copy because the row runs the lambda later.
  auto tolls = [](const char* balance, uint16_t status) {
    return [=](confserver::ConfServer& server, auto&, GlobalSettings&) {
      server.SetReply(701, status, std::string(balance) + '\x02');
    };
  };
  const char* noTolls = "잔여 톨이 없습니다.";
  // The toll limit lies between -100, which ends, and -99, which passes; a failed balance request
  // does not block the user. For 66 the owner flag decides: owners skip the points request 505,
  // others end when it fails.
  const RoadCase cases[] = {
      {"57, balance -100 ends", 1, 57, tolls("-100", 2), {{noTolls, IDOK}}, 0, true, false, 57, 99, {701}, {}},
      {"57, balance -99 reaches the lobby", 1, 57, tolls("-99", 2), {}, 1, false, true, 57, 99, {701}, {}},
      {"57, failed 701 reaches the lobby", 1, 57, tolls("", 3), {}, 1, false, true, 57, 99, {701}, {}},
      {"66 owner skips 505", 1, 66,
       [](confserver::ConfServer& server, auto&, GlobalSettings& s) {
         s.IsLecturer = 1;
         s.UserTypeText.clear();
         server.SetReply(506, 2, std::string("info") + '\x02');
       },
       {}, 1, false, true, 66, 99, {506, 680}, {505}},
      {"66 without points ends", 1, 66,
       [](confserver::ConfServer& server, auto&, GlobalSettings& s) {
         s.IsLecturer = 0;
         server.SetReply(505, 3, "");
       },
       {{"잔여 포인터 확인실패.", IDOK}}, 0, true, false, 66, 99, {505}, {506, 680}},
      {"87 with a company record of 3 fields ends", 1, 87,
       [](confserver::ConfServer& server, auto&, GlobalSettings& s) {
         s.CompanyCode = "CO";
         // The literals are split because a hex escape takes in every hex digit after it: "\x012"
         // would be read as one character instead of a separator and a 2. The reply has three
         // fields: a, 2 and c.
         server.SetReply(235, 2, std::string("a\x01") + "2\x01" + "c\x02");
       },
       {{"Company code is not registered. Please contact system administrator.", IDOK}}, 0, true, false, 87, 99,
       {235}, {91}},
  };
  for (const RoadCase& c : cases) RunCase(c);
  // The text outlives the later rows because the second row for 66 ends before request 506.
  EXPECT_EQ(TheSettings().UserInfoText, "info") << "the owner of 66 got the reply of 506";
}

namespace {

// The local time `days` whole days and one hour ago, as the server writes times.
std::string LocalTimeDaysAgo(int days) {
  // The extra hour keeps the age safely past the whole day: 60 days gives 5187600 seconds, still
  // 60 whole days however long the test takes.
  const std::time_t then = std::time(nullptr) - static_cast<std::time_t>(days) * 86400 - 3600;
  std::tm local{};
  localtime_r(&then, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Gives anna a password record with both times set to `updated`, a limit of 60 days and the given
// marker text.
auto PasswordRow(std::string updated, const char* temp) {
  return [=](confserver::ConfServer&, confserver::Model& m, GlobalSettings&) {
    m.tables.passwords["anna"] = {updated, updated, 60, temp};
  };
}

}  // namespace

TEST_F(DirectRoadTest, PasswordAgeOf124) {
  const char* question = "You are either login  for the first time";
  // The limit is inclusive: 60 days pass and 61 ask. A missing record, an unreadable time or the
  // marker "NEW" also asks, the last even after one day. No ends the session, though the site has
  // already become 56.
  const RoadCase cases[] = {
      {"60 whole days of 60 pass", 1, 124, PasswordRow(LocalTimeDaysAgo(60), "FPC"), {}, 1, false, true, 56, 124,
       {620}, {621}},
      {"61 days ask; No ends", 1, 124, PasswordRow(LocalTimeDaysAgo(61), "FPC"), {{question, IDNO}}, 0, true, false,
       56, 124, {620}, {621}},
      {"an unreadable time counts as expired", 1, 124, PasswordRow("yesterday", "FPC"), {{question, IDNO}}, 0, true,
       false, 56, 124, {620}, {}},
      {"first change not done", 1, 124, PasswordRow(LocalTimeDaysAgo(1), "NEW"), {{question, IDNO}}, 0, true, false,
       56, 124, {620}, {}},
      {"no record: No ends", 1, 124,
       [](auto&, confserver::Model& m, GlobalSettings&) { m.tables.passwords.clear(); },
       {{question, IDNO}}, 0, true, false, 56, 124, {620}, {621}},
  };
  for (const RoadCase& c : cases) RunCase(c);
}

TEST_F(DirectRoadTest, PasswordChangedAtSignInIsRecordedAndTheLobbyFollows) {
  // Lets the server accept the password change; the dialog script then types the same text twice.
  server_.SetReply(95, 2, "");
  plat::test::ModalScript dialogs;
  dialogs.Expect("Change Password", [](HWND hwnd) {
    ::SetDlgItemText(hwnd, IDC_NEW_PASSWORD, "new1");
    ::SetDlgItemText(hwnd, IDC_CONFIRM_PASSWORD, "new1");
    ::SendMessage(hwnd, WM_COMMAND, IDOK, 0);
  });
  RunCase({"no record: Yes, changed, inserted", 1, 124,
           [](auto&, confserver::Model& m, GlobalSettings&) { m.tables.passwords.clear(); },
           {{"You are either login  for the first time", IDYES}}, 1, false, true, 56, 124, {620, 95, 621}, {}});
  EXPECT_EQ(TheSettings().pw, "new1");
  // setUp emptied the table, so one entry for anna proves the change was inserted.
  EXPECT_EQ(model_.With([](confserver::Model& m) { return m.tables.passwords.count("anna"); }), 1u);
}
