// The sign-in against the test conference server and relay server.
#include <chrono>
#include <future>

#include "FieldList.h"
#include "RelayPacket.h"
#include "SignInFixture.h"
#include "RoomRecords.h"
#include "confserver/TestClient.h"

namespace {

using plat::test::MessageBoxScript;

// The body of request 14, for clients that sign in at the server directly and not through Login.
std::string SignInBody(const std::string& id, const std::string& password) {
  return BuildFieldList({id, password});
}

// The first field of each recorded request of a command.
std::vector<std::string> FirstFields(const confserver::ConfServer& server, std::uint16_t command) {
  std::vector<std::string> fields;
  for (const confserver::Request& request : server.RequestsFor(command)) {
    const std::vector<std::string> split = SplitFieldList(request.body);
    // A request with an empty body still adds an entry, so the size of the result is the number of
    // requests.
    fields.push_back(split.empty() ? "" : split[0]);
  }
  return fields;
}

TEST_F(SignInTest, ANeverSeenUserSignsInAndTheDirectoryAndRoomsLoad) {
  OpenSignIn();
  // A second user, signed in without Login, who sees what the server tells others about the
  // newcomer.
  confserver::TestClient other;
  ASSERT_TRUE(other.Connect(server_.Port()));
  AddUser("anna", "pw");
  ASSERT_EQ(other.Request(14, SignInBody("anna", "pw"))->status, kServerStatusSuccess);

  MessageBoxScript boxes;  // no box may open
  // The fifth argument is the role text, the sixth asks for the password to be sent as a digest
  // and the last is the company number; the tests below vary them.
  ASSERT_EQ(Login(&window_, "newcomer", "secret", "", nullptr, 0, 0), 1);
  EXPECT_TRUE(TheServerLink().IsConnected());
  const GlobalSettings& s = TheSettings();
  EXPECT_EQ(s.id, "newcomer");
  EXPECT_EQ(s.pw, "secret");
  EXPECT_EQ(s.alias, "newcomer");
  EXPECT_STREQ(s.NatAddress, "127.0.0.1");
  EXPECT_EQ(g_recorded.audioSelfId, "newcomer");
  EXPECT_EQ(g_recorded.fileServerPort, TheServerOptions().GetFileServerPort());
  ASSERT_EQ(FirstFields(server_, 15).size(), 1u);
  EXPECT_EQ(FirstFields(server_, 15)[0], "Y") << "the recording video library reports a camera";
  // Push 30 tells users who are already signed in about the new one, with the new id as its body.
  EXPECT_EQ(other.WaitForPush(30)->body, BuildFieldList({"newcomer"}));

  ASSERT_EQ(LoadUserDirectory(), 1);
  EXPECT_TRUE(TheUserDirectory().Contains("newcomer"));
  EXPECT_TRUE(TheUserDirectory().Contains("anna"));
  ASSERT_TRUE(TheRoomList().Load());
  // This test adds no rooms, so these numbers are those the model starts with: two groups, and in
  // group 1 two rooms, of which 101 takes 9 users.
  EXPECT_EQ(TheRoomList().GetGroupCount(), 2);
  EXPECT_EQ(TheRoomList().GetRoomCount(1), 2);
  EXPECT_EQ(TheRoomList().GetMaxUsers(1, 101), 9);

  // One client left at the server is the session's own link. Waiting for that count makes sure the
  // close has been handled before the test ends.
  other.Close();
  // Its link closing signs anna out: the session's link is told with push 31.
  ASSERT_TRUE(plat::test::PumpUntil([&] { return server_.Clients().size() == 1; }));
}

TEST_F(SignInTest, RefusedSignInsShowTheServersTextAndLeaveTheLinkClosed) {
  AddUser("anna", "right");
  struct Case {
    const char* id;
    const char* password;
    const char* text;
  };
  // An unknown id and a wrong password are told apart by the text, but end alike: result 0, one
  // information box and a closed link.
  for (const Case& c : {Case{"ghost", "x", "Please check the User ID."}, Case{"anna", "wrong", "Please check the Password."}}) {
    SCOPED_TRACE(c.id);
    MessageBoxScript boxes;
    boxes.Expect(c.text, IDOK, kTitle);
    EXPECT_EQ(Login(&window_, c.id, c.password, "", nullptr, 0, 0), 0);
    EXPECT_FALSE(TheServerLink().IsConnected());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_TRUE(TheSettings().id.empty() || TheSettings().id != c.id) << "a refused id is not stored";
  }
}

TEST_F(SignInTest, HashedPasswordsAreComparedAsDigests) {
  AddUser("anna", "right");
  SetOption('C', 1, "1");  // md5RoomPassword
  MessageBoxScript boxes;
  // The sixth argument is 1 here, so the password is hashed before it is sent.
  ASSERT_EQ(Login(&window_, "anna", "right", "", nullptr, 1, 0), 1);
  const std::vector<std::string> fields = SplitFieldList(server_.RequestsFor(14)[0].body);
  ASSERT_EQ(fields.size(), 2u);
  // 32 characters are the length of an MD5 digest in hexadecimal.
  EXPECT_EQ(fields[1].size(), 32u) << "the digest travels, not the password";
  server_.ClearRequests();
  // The second sign-in has to start from a closed link. The option is still on at the server, so
  // the plain password is compared with a digest and refused.
  TheServerLink().Disconnect();
  boxes.Expect("Please check the Password.", IDOK, kTitle);
  EXPECT_EQ(Login(&window_, "anna", "right", "", nullptr, 0, 0), 0) << "the plain password is no digest";
}

TEST_F(SignInTest, ASilentRelayShowsThePortsMessageAndLeavesTheLinkClosed) {
  AddUser("anna", "pw");
  // The relay receives the login but does not answer it, so the sign-in can only run into its time
  // limit.
  relay_.SetSilent(kRelayLogin, true);
  plat::ManualClock clock;
  plat::SetClock(&clock);
  // Written by the test and read by the ticker thread, hence atomic.
  std::atomic<bool> done{false};
  // The relay login waits on the clock; time passes once the options were answered.
  std::thread ticker([&] {
    server_.WaitForRequests(315, 1, 10000);
    while (!done) {
      // 250 ms of clock time for at least 5 ms of real time: the wait passes at up to fifty times
      // its normal speed.
      clock.Advance(250);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  MessageBoxScript boxes;
  // Only a part of the text is expected here; a later part is looked for in the recorded box
  // below.
  boxes.Expect("Failed to connect to the ports(TCP or UDP) of the conference server.\nWe are sorry", IDOK, kTitle);
  boxes.Expect("No response from server.", IDOK, kTitle);
  const int result = Login(&window_, "anna", "pw", "", nullptr, 0, 0);
  // The ticker has to be stopped and joined before the clock is taken out of use, as it still
  // advances it; a thread that is destroyed without a join would end the program.
  done = true;
  ticker.join();
  plat::SetClock(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(TheServerLink().IsConnected());
  const std::vector<plat::test::BoxRecord> shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 2u);
  // The two blanks after "that" belong to the text searched for.
  EXPECT_NE(shown[0].text.find("if that  does not solve"), std::string::npos);
  EXPECT_EQ(shown[0].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_NE(shown[0].type & MB_TOPMOST, 0u);
  // The link to the conference server opens before the relay login, so the relay's failure has to
  // close it again.
  EXPECT_TRUE(plat::test::PumpUntil([&] { return server_.Clients().empty(); })) << "the TCP link was closed";
  // The relay login comes before request 14, so no id or password has been sent.
  EXPECT_TRUE(server_.RequestsFor(14).empty());
}

TEST_F(SignInTest, AnAliasShorterThanTwoCharactersBecomesTheUserId) {
  struct Case {
    int site;
    const char* settingsAlias;
    const char* serverAlias;
    bool reported;  // sent with request 22
  };
  // Both cases meet an alias of one character, for site 114 in the settings and for site 50 at the
  // server. Both end with the id "anna" as alias, but only site 114 reports it to the server.
  for (const Case& c : {Case{114, "x", "anna", true}, Case{50, "", "y", false}}) {
    SCOPED_TRACE(c.site);
    server_.ClearRequests();
    model_.With([&](confserver::Model& m) {
      // Replaces the whole user list, so that the second case does not find the account of the
      // first.
      m.directory.users = {{"anna", "pw", c.serverAlias, "", 0}};
      return 0;
    });
    TheSettings().SetSiteCode(c.site);
    TheSettings().alias = c.settingsAlias;
    MessageBoxScript boxes;
    ASSERT_EQ(Login(&window_, "anna", "pw", "", nullptr, 0, 0), 1);
    EXPECT_EQ(TheSettings().alias, "anna");
    EXPECT_EQ(FirstFields(server_, 22), c.reported ? std::vector<std::string>{"anna"} : std::vector<std::string>{});
    TheServerLink().Disconnect();
  }
}

int g_adapterCalls = 0;
// Succeeds, but with addresses that are not set. The fallback has to be chosen by the text, as the
// result 1 gives no hint.
int UnsetAdapter(char* address, char* gateway) {
  ++g_adapterCalls;
  std::strcpy(address, "0.0.0.0");
  std::strcpy(gateway, "0.0.0.0");
  return 1;
}

TEST_F(SignInTest, AnUnsetAdapterAddressFallsBackToTheRelayClientsAddress) {
  AddUser("anna", "pw");
  SetPrimaryAdapterReader(UnsetAdapter);
  char relayAddress[64] = {};
  // Read before the sign-in, to have the address that the fallback should produce.
  ASSERT_EQ(PLMTRUDProxy_GetLocalIP(relayAddress), 1);
  MessageBoxScript boxes;
  ASSERT_EQ(Login(&window_, "anna", "pw", "", nullptr, 0, 0), 1);
  EXPECT_EQ(g_adapterCalls, 1);
  EXPECT_STREQ(TheSettings().LocalAddress, relayAddress);
  // Request 15 carries four fields: camera, audio, one not looked at here, and the local address.
  // Request 173 below carries five, with the address the server sees first and the local one at
  // index 3.
  const std::vector<std::string> report = SplitFieldList(server_.RequestsFor(15)[0].body);
  ASSERT_EQ(report.size(), 4u);
  EXPECT_EQ(report[3], relayAddress);
  const std::vector<std::string> network = SplitFieldList(server_.RequestsFor(173)[0].body);
  ASSERT_EQ(network.size(), 5u);
  EXPECT_EQ(network[0], "127.0.0.1");
  EXPECT_EQ(network[3], relayAddress);
  EXPECT_GT(TheSettings().GatewayAddress[0], 0) << "a gateway text or 0.0.0.0";
}

TEST_F(SignInTest, RoleCodesByEdition) {
  struct Case {
    int site;
    int edition;
    int lecturerFlag;
    int code;
    const char* role;  // null: the code has no row
  };
  // Site 50 has roles for codes 0 to 6. Site 88 has its own table, where 2 and 3 are lecturers, 4
  // is the student and 0 has no row. A negative code leaves the choice to the lecturer flag. With
  // 142 as site or as edition the flag decides for other codes too: code 7 gives "Lecturer" with
  // the flag set, and code 3 gives "Student" without it.
  const Case cases[] = {
      {50, -1, 0, 0, "Student"},      {50, -1, 0, 1, "Lecturer"},    {50, -1, 0, 2, "Guest"},
      {50, -1, 0, 3, "Supportor"},    {50, -1, 0, 4, "Monitor"},     {50, -1, 0, 5, "Lecturer2"},
      {50, -1, 0, 6, "Interpreter"},  {50, -1, 0, 7, nullptr},       {50, -1, 1, -1, "Lecturer"},
      {50, -1, 0, -1, "Student"},     {88, -1, 0, 0, nullptr},       {88, -1, 0, 2, "Lecturer2"},
      {88, -1, 0, 3, "Lecturer3"},    {88, -1, 0, 4, "Student"},     {88, -1, 0, 5, nullptr},
      {88, -1, 0, 6, "Interpreter"},  {88, -1, 0, 9, nullptr},       {88, -1, 1, -3, "Lecturer"},
      {60, 142, 1, 7, "Lecturer"},    {142, -1, 0, 3, "Student"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.site << "/" << c.edition << " code " << c.code);
    TheSettings().SetSiteCode(c.site);
    TheSettings().OriginalSiteCode = c.edition;
    TheSettings().IsLecturer = c.lecturerFlag;
    const char* role = RoleTextForCode(c.code);
    // EXPECT_STREQ takes two null pointers as equal, so codes without a row need no branch of
    // their own.
    EXPECT_STREQ(role, c.role);
  }
}

TEST_F(SignInTest, ARoleCodeWithoutARowEndsSilentlyAndStaysConnected) {
  AddUser("anna", "pw");
  // LoginWithRole is given no id or password; it takes both from the settings.
  TheSettings().id = "anna";
  TheSettings().pw = "pw";
  MessageBoxScript boxes;  // no box
  // At site 50 code 7 has no role. The result is 0 as for a refusal, but the link stays open, so a
  // caller cannot take 0 to mean disconnected.
  EXPECT_EQ(LoginWithRole(&window_, 1, 7), 0);
  EXPECT_TRUE(TheServerLink().IsConnected());
  EXPECT_TRUE(server_.RequestsFor(124).empty());
  // Request 9 has gone out by then, while request 124 with the role has not.
  ASSERT_EQ(server_.RequestsFor(9).size(), 1u);
}

TEST_F(SignInTest, LoginWithRoleSendsTheRoleAndReportsTheAlias) {
  AddUser("anna", "pw");
  TheSettings().id = "anna";
  TheSettings().pw = "pw";
  // One character is too short for an alias, so request 22 reports the id in its place.
  TheSettings().alias = "A";
  // Opposite values, so that swapped fields in the report would show. They come from the settings
  // here: the camera is reported as "N" although the bound video library answers 1.
  TheSettings().CameraPresent = 0;
  TheSettings().AudioPresent = 1;
  MessageBoxScript boxes;
  // The last argument is the role code; 2 is "Guest" at site 50.
  ASSERT_EQ(LoginWithRole(&window_, 1, 2), 1);
  EXPECT_EQ(FirstFields(server_, 124), std::vector<std::string>{"Guest"});
  EXPECT_EQ(FirstFields(server_, 22), std::vector<std::string>{"anna"});
  const std::vector<std::string> report = SplitFieldList(server_.RequestsFor(15)[0].body);
  EXPECT_EQ(report[0], "N");
  EXPECT_EQ(report[1], "Y");
}

TEST_F(SignInTest, TheDirectoryLoadsInPagesOf500) {
  AddUser("anna", "pw");
  MessageBoxScript boxes;
  ASSERT_EQ(Login(&window_, "anna", "pw", "", nullptr, 0, 0), 1);
  struct Case {
    int users;
    size_t pages;
  };
  // 1000 users fill two pages exactly and no third is asked for, so the load does not depend on an
  // empty page to find its end. User 1001 needs a third page.
  for (const Case& c : {Case{1000, 2}, Case{1001, 3}}) {
    SCOPED_TRACE(c.users);
    model_.With([&](confserver::Model& m) {
      // This removes anna's account as well; the link that is already signed in goes on working.
      m.directory.users.clear();
      for (int i = 0; i < c.users; ++i) m.directory.users.push_back({"u" + std::to_string(i), "p", "a", "", 0});
      return 0;
    });
    server_.ClearRequests();
    ASSERT_EQ(LoadUserDirectory(), 1);
    EXPECT_EQ(server_.RequestsFor(227).size(), c.pages);
    EXPECT_EQ(TheUserDirectory().GetCount(), c.users);
  }
}

TEST_F(SignInTest, AFailedDirectoryPageReportsThePartialDirectory) {
  AddUser("anna", "pw");
  MessageBoxScript boxes;
  ASSERT_EQ(Login(&window_, "anna", "pw", "", nullptr, 0, 0), 1);
  model_.With([&](confserver::Model& m) {
    // 701 users with anna, so that a second page is needed.
    for (int i = 0; i < 700; ++i) m.directory.users.push_back({"u" + std::to_string(i), "p", "a", "", 0});
    return 0;
  });
  int pages = 0;
  // Takes the place of the model for request 227: the first page is passed on to the model, the
  // second is answered with status 3 and no data.
  server_.SetHandler(227, [&](const confserver::Request& request) -> std::optional<confserver::Reply> {
    if (++pages == 2) return confserver::Reply{3, {}};
    return model_.Answer(request);
  });
  EXPECT_EQ(LoadUserDirectory(), 0);
  EXPECT_EQ(TheUserDirectory().GetCount(), 500) << "the loaded page stays";
}

TEST_F(SignInTest, DoubleLoginWithAndWithoutTakeOver) {
  AddUser("anna", "pw");
  // C 5 makes the server notice a second sign-in of the same user; C 6, set for each case, allows
  // the new one to take over.
  SetOption('C', 5, "1");
  struct Case {
    bool takeOver;
    int answer;  // of the question; 0 when none is asked
    int result;
    bool connected;
  };
  // Without take-over the user is only informed, and the link stays open although the result is 0.
  // With take-over the answer decides: No closes the link, Yes signs in and the earlier client is
  // told with push 85.
  for (const Case& c : {Case{false, 0, 0, true}, Case{true, IDNO, 0, false}, Case{true, IDYES, 1, true}}) {
    SCOPED_TRACE(testing::Message() << c.takeOver << " " << c.answer);
    SetOption('C', 6, c.takeOver ? "1" : "0");
    confserver::TestClient elsewhere;
    // The same user signs in from another client first, since the check needs an existing sign-in.
    ASSERT_TRUE(elsewhere.Connect(server_.Port()));
    ASSERT_EQ(elsewhere.Request(14, SignInBody("anna", "pw"))->status, kServerStatusSuccess);
    MessageBoxScript boxes;
    if (c.takeOver) boxes.Expect("This user is already logged in on other PC.\nDo you want to login from here?.", c.answer, kTitle);
    else boxes.Expect("This user is already logged in on other PC.", IDOK, kTitle);
    EXPECT_EQ(Login(&window_, "anna", "pw", "", nullptr, 0, 0), c.result);
    EXPECT_EQ(TheServerLink().IsConnected(), c.connected);
    if (c.result) {
      EXPECT_TRUE(elsewhere.WaitForPush(85).has_value()) << "the old link is told";
    }
    // Two of the cases leave the link open, and the next pass has to start without one.
    TheServerLink().Disconnect();
  }
}

}  // namespace

namespace {

TEST_F(SignInTest, FinishSignInReportsTheAliasAndSetsTheFilePort) {
  AddUser("anna", "pw");
  MessageBoxScript boxes;
  ASSERT_EQ(Login(&window_, "anna", "pw", "", nullptr, 0, 0), 1);
  // Login has already done these steps once. Clearing the requests and the recorded port makes
  // sure that what is checked comes from FinishSignIn alone.
  server_.ClearRequests();
  g_recorded.fileServerPort = 0;
  TheSettings().alias = "Annie";
  EXPECT_EQ(FinishSignIn(&window_), 1);
  EXPECT_EQ(FirstFields(server_, 22), std::vector<std::string>{"Annie"});
  EXPECT_EQ(g_recorded.fileServerPort, TheServerOptions().GetFileServerPort());
  // SendOwnAlias sends the alias by itself, which brings the count of request 22 to two.
  EXPECT_EQ(SendOwnAlias(&window_), 1);
  EXPECT_EQ(server_.RequestsFor(22).size(), 2u);
}

TEST_F(SignInTest, ThePlainLinkConnectsWithoutOptionsOrRelay) {
  // A link of its own, apart from the one TheServerLink returns, for a connection without a
  // sign-in.
  CServerLink lookup;
  ASSERT_EQ(lookup.Connect("127.0.0.1", server_.Port()), 1);
  EXPECT_TRUE(lookup.IsConnected());
  // The server can register the client later than Connect returns, so the test waits before it
  // looks at the requests.
  ASSERT_TRUE(server_.WaitForClients(1, 5000));
  EXPECT_TRUE(server_.RequestsFor(315).empty());
  lookup.DisconnectLink();
  EXPECT_FALSE(lookup.IsConnected());
  EXPECT_TRUE(plat::test::PumpUntil([&] { return server_.Clients().empty(); }));
  lookup.DisconnectLink();  // a second time does nothing
  EXPECT_FALSE(lookup.IsConnected());
}

}  // namespace

namespace {

TEST_F(SignInTest, CompanySignInFormsByTheEditionsFlags) {
  model_.With([](confserver::Model& m) {
    // The last field is the company number: anna belongs to company 3, which is why the case with
    // 4 is refused.
    m.directory.users.push_back({"anna", "pw", "Anna", "", 3});
    return 0;
  });
  SetOption('C', 27, "1");  // the company code is refreshed at sign-in
  struct Case {
    const char* name;
    int companyLogin;
    int companyNumber;
    std::uint16_t loginCommand;
    const char* refusal;  // null: signed in
  };
  // CompanyLogin picks the request: 0 sends 140 with the company number given by the caller, 1
  // sends 231. The extended case passes number 0 and still ends with group 3, so there the number
  // comes from the server.
  const Case cases[] = {
      {"company login", 0, 3, 140, nullptr},
      {"company login, another company", 0, 4, 140,
       "Company code is not registered. Please contact system administrator."},
      {"extended login", 1, 0, 231, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.ClearRequests();
    GlobalSettings& s = TheSettings();
    s.Site.CompanyEdition = 1;
    s.CompanyLogin = c.companyLogin;
    s.CompanyCode = "ACME";
    // Cleared, so that the 3 expected below can only come from this sign-in.
    s.GroupNo = 0;
    MessageBoxScript boxes;
    if (c.refusal) boxes.Expect(c.refusal, IDOK, kTitle);
    EXPECT_EQ(Login(&window_, "anna", "pw", "extra", "Student", 0, c.companyNumber), c.refusal ? 0 : 1);
    EXPECT_EQ(server_.RequestsFor(c.loginCommand).size(), 1u);
    EXPECT_EQ(server_.RequestsFor(722).size(), 1u);
    // In this form request 124 begins with the user id, where LoginWithRole begins it with the
    // role. It is sent in the refused case too.
    EXPECT_EQ(FirstFields(server_, 124), std::vector<std::string>{"anna"}) << "the user type of the role text";
    if (c.refusal) {
      EXPECT_FALSE(TheServerLink().IsConnected());
      continue;
    }
    EXPECT_EQ(s.GroupNo, 3) << "the company's number";
    // Only the form with request 140 is checked for the new code, "C3" in place of "ACME".
    if (c.loginCommand == 140) {
      EXPECT_EQ(s.CompanyCode, "C3") << "the company information replaces the code";
    }
    EXPECT_EQ(s.alias, "Anna");
    TheServerLink().Disconnect();
  }
}

TEST_F(SignInTest, AfterATimeOutLeaveTheSignInIsKeptWithoutConnecting) {
  // These three values together select the case: login mode 2, 6668 in Top[1] and the relogin flag
  // left by a time-out.
  TheSettings().Site.LoginMode = 2;
  TheServerOptions().Top[1] = 6668;
  TheSettings().TimeoutRelogin = 1;
  MessageBoxScript boxes;
  // The result is 1 without a connection, so a caller that needs the link has to ask IsConnected.
  // No request reaches the server, not even the one for the options.
  EXPECT_EQ(Login(&window_, "anna", "pw", "", nullptr, 0, 0), 1);
  EXPECT_FALSE(TheServerLink().IsConnected());
  EXPECT_TRUE(server_.Requests().empty());
}

}  // namespace
