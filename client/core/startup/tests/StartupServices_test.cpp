#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "DeskHostManager.h"
#include "DlgLobby.h"
#include "InterfaceManager.h"
#include "NetStatusDialog.h"
#include "RoomRecords.h"
#include "StartupServicesFixture.h"

using session_test::Record;

namespace {

struct LookupCase {
  const char* name;
  int siteCode;
  std::string code;
  std::string rowCode;  // the company server table's row ("" : none)
  std::string rowAddress;
  std::string rowPorts;
  BOOL result;
  bool stored;  // the edition data took the row's address and ports
};

}  // namespace

TEST_F(StartupServicesTest, CompanyServerLookupStoresOnlyAFoundServerWithBothPorts) {
  const LookupCase cases[] = {
      {"other edition: true without a request", 50, "C1", "C1", "10.0.0.9", "7100|7101", TRUE, false},
      {"found and stored", 128, "C1", "C1", "10.0.0.9", "7100|7101", TRUE, true},
      {"found by 129", 129, "C1", "C1", "10.0.0.9", "7100|7101|9", TRUE, true},
      {"conference port 0", 128, "C1", "C1", "10.0.0.9", "0|7101", FALSE, false},
      {"relay port missing", 128, "C1", "C1", "10.0.0.9", "7100", FALSE, false},
      {"same server: true, nothing written", 128, "C1", "C1", "127.0.0.1", "", TRUE, false},
      {"no row", 128, "C2", "C1", "10.0.0.9", "7100|7101", FALSE, false},
      {"quote doubled, no row", 128, "a'b", "ab", "10.0.0.9", "7100|7101", FALSE, false},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalSettings& s = TheSettings();
    s.SetSiteCode(c.siteCode);
    s.ServerAddress = "127.0.0.1";
    s.Site.ServerPort = server_.Port();
    s.Site.RelayServerPort = relay_.Port();
    const std::string ports =
        c.rowPorts.empty() ? std::to_string(server_.Port()) + "|" + std::to_string(relay_.Port()) : c.rowPorts;
    model_.With([&](confserver::Model& m) {
      m.tables.companyServers.clear();
      m.tables.companyServers[c.rowCode] = {c.rowAddress, ports};
      return 0;
    });
    server_.ClearRequests();
    std::string sitePath = s.GetLocalSiteFilePath(s.GetAppFolderName());
    std::replace(sitePath.begin(), sitePath.end(), '\\', '/');
    const std::filesystem::path siteFile = sitePath;
    std::filesystem::create_directories(siteFile.parent_path());
    std::ofstream(siteFile, std::ios::binary | std::ios::trunc) << std::string(65536, '\0');

    EXPECT_EQ(startup_.CompanyServerLookup(c.code, "127.0.0.1", server_.Port()), c.result);

    const auto queries = BodiesOf(620);
    if (c.siteCode != 128 && c.siteCode != 129) {
      EXPECT_TRUE(queries.empty());
    } else {
      ASSERT_EQ(queries.size(), 1u);
      const std::string literal = c.code == "a'b" ? "'a''b'" : "'" + c.code + "'";
      EXPECT_NE(queries[0].find("FROM companyserverinfo WHERE companycode = " + literal), std::string::npos);
    }
    EXPECT_EQ(s.ServerAddress, c.stored ? c.rowAddress : "127.0.0.1");
    EXPECT_EQ(s.Site.ServerPort, c.stored ? 7100 : server_.Port());
    EXPECT_EQ(s.Site.RelayServerPort, c.stored ? 7101 : relay_.Port());
    std::ifstream written(siteFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find_first_not_of('\0') != std::string::npos, c.stored) << "edition data file written";
    EXPECT_FALSE(TheServerLink().IsConnected()) << "the lookup's own link is closed";
  }
}

TEST_F(StartupServicesTest, QueryUserTypeKeepsZeroToThree) {
  ConnectLink();
  TheSettings().id = "u1";
  const struct {
    const char* reply;
    int type;
  } cases[] = {{"2", 2}, {"3", 3}, {"4", 0}, {"-1", 0}, {"abc", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    server_.SetReply(125, 2, std::string(c.reply) + '\x02');
    TheSettings().UserType = -1;
    EXPECT_TRUE(startup_.QueryUserType());
    EXPECT_EQ(TheSettings().UserType, c.type);
  }
  server_.SetReply(125, 3, "");
  TheSettings().UserType = 2;
  EXPECT_FALSE(startup_.QueryUserType());
  EXPECT_EQ(TheSettings().UserType, 2) << "a refused request changes nothing";
  EXPECT_EQ(BodiesOf(125).back(), std::string("u1") + '\x02');
}

TEST_F(StartupServicesTest, CompanyGroupAndValueNeedFourFields) {
  ConnectLink();
  server_.SetReply(235, 2, Record({"a", "17", "c", "d"}));
  TheSettings().GroupNo = 0;
  EXPECT_TRUE(startup_.LookupCompanyGroup("CO"));
  EXPECT_EQ(TheSettings().GroupNo, 17);
  EXPECT_EQ(startup_.LookupCompanyValue("CO"), 17);
  server_.SetReply(235, 2, Record({"a", "18", "c"}));
  EXPECT_FALSE(startup_.LookupCompanyGroup("CO"));
  EXPECT_EQ(TheSettings().GroupNo, 17);
  EXPECT_EQ(startup_.LookupCompanyValue("CO"), 0);

  server_.SetReply(740, 2, Record({"room text", "x", "y"}));
  std::string text;
  EXPECT_TRUE(startup_.QueryRoomText("k", text));
  EXPECT_EQ(text, "room text");
  server_.SetReply(740, 2, Record({"other", "x"}));
  EXPECT_FALSE(startup_.QueryRoomText("k", text)) << "two fields are not enough";
  EXPECT_EQ(text, "room text");

  server_.SetReply(62, 2, Record({"u"}));
  EXPECT_TRUE(startup_.ProbeUser("u"));
  server_.SetReply(62, 3, "");
  EXPECT_FALSE(startup_.ProbeUser("u"));
}

TEST_F(StartupServicesTest, StudentSeatCountsOtherStudentsAgainstMaxUsersMinusOne) {
  ConnectLink();
  GlobalSettings& s = TheSettings();
  s.id = "me";
  s.MaxUsers = 2;
  s.IsLecturer = 0;
  auto participant = [](const char* id, const char* role) {
    return Record({id, "", id, "", "", "", "", "", "", "", role});
  };
  const struct {
    const char* name;
    std::string body;
    bool seat;
  } cases[] = {
      {"alone", participant("me", "Student"), true},
      {"a lecturer is no student", participant("me", "Student") + participant("t", "Lecturer"), true},
      {"another student fills the room", participant("me", "Student") + participant("s", "Student"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.SetReply(175, 2, c.body);
    EXPECT_EQ(startup_.HasStudentSeat(12), c.seat);
  }
  server_.SetReply(175, 3, "");
  EXPECT_FALSE(startup_.HasStudentSeat(12)) << "a failed request";
  server_.ClearRequests();
  s.IsLecturer = 1;
  EXPECT_TRUE(startup_.HasStudentSeat(12));
  EXPECT_TRUE(server_.RequestsFor(175).empty()) << "a lecturer needs no list";
}

TEST_F(StartupServicesTest, EnsureOwnRoomCreatesTheRoomOnlyWhenMissing) {
  ConnectLink();
  GlobalSettings& s = TheSettings();
  s.pw = "secret";
  s.IsLecturer = 0;
  TheRoomList().Clear();
  const std::string groups = Record({"5", "group", "open"});
  TheRoomList().SetGroups(groups.data(), static_cast<int>(groups.size()));

  EXPECT_TRUE(startup_.EnsureOwnRoom(5, "tutor", "Title")) << "option A 33 off";
  EXPECT_TRUE(server_.Requests().empty());

  TheServerOptions().A[33] = 1;
  TheServerOptions().SetNamedOption(ServerOptions::Named::Md5RoomPassword, 1);
  server_.SetReply(62, 3, "");
  server_.SetReply(10, 2, "");
  server_.SetReply(36, 2, std::string("77") + '\x02');
  const std::string room = Record({"77", "tutor", "tutor", "", "Title", "0", "", "0", "7"});
  server_.SetReply(38, 2, room);
  EXPECT_TRUE(startup_.EnsureOwnRoom(5, "tutor", "Title"));
  EXPECT_EQ(server_.RequestsFor(10).size(), 1u) << "the unknown name is registered";
  const auto creations = BodiesOf(36);
  ASSERT_EQ(creations.size(), 1u);
  EXPECT_NE(creations[0].find("d41d8cd98f00b204e9800998ecf8427e"), std::string::npos)
      << "hashed empty password";
  EXPECT_EQ(TheRoomList().GetRoomCount(5), 1);

  server_.ClearRequests();
  RoomRecord listed{};
  ASSERT_TRUE(TheRoomList().GetRoomAtInGroup(5, 0, listed));
  EXPECT_TRUE(startup_.EnsureOwnRoom(5, listed.roomName, "Title"));
  EXPECT_TRUE(server_.RequestsFor(36).empty()) << "a listed room of kind 7 is enough";
  TheRoomList().Clear();
}

TEST_F(StartupServicesTest, RoomPictureDownloadsOnlyWebAddressesUnderAPlainName) {
  const struct {
    const char* address;
    const char* name;
  } names[] = {
      {"http://h/a/b.png?x=1", "b.png"},   {"http://h/a/..", "download.dat"},
      {"http://h/x\\..\\..\\evil", "evil"}, {"http://h/", "download.dat"},
      {"C:evil.png", "evil.png"},           {"..", "download.dat"},
  };
  for (const auto& n : names) EXPECT_EQ(DownloadFileName(n.address), n.name) << n.address;

  GlobalSettings& s = TheSettings();
  s.UserTypeText = "abc";
  startup_.DownloadRoomPicture();
  EXPECT_EQ(s.UserTypeText, "abc") << "3 characters are no address";
  s.UserTypeText = "file:///etc/passwd";
  startup_.DownloadRoomPicture();
  EXPECT_EQ(s.UserTypeText, "") << "only http and https";
}

TEST_F(StartupServicesTest, UserInfoTextOnlyFor66) {
  ConnectLink();
  GlobalSettings& s = TheSettings();
  s.id = "u1";
  server_.SetReply(506, 2, Record({"info", "x"}));
  s.UserInfoText = "kept";
  startup_.LoadUserInfoText();
  EXPECT_EQ(s.UserInfoText, "kept");
  s.SetSiteCode(66);
  startup_.LoadUserInfoText();
  EXPECT_EQ(s.UserInfoText, "info");
  server_.SetReply(506, 3, "");
  startup_.LoadUserInfoText();
  EXPECT_EQ(s.UserInfoText, "");
}

TEST_F(StartupServicesTest, TransferStatusFollowsTheOptionAndKeepsOneRowPerUser) {
  startup_.ShowTransferStatus(1);
  startup_.AddTransferUser("a");
  EXPECT_EQ(startup_.GetTransferStatusDialog(), nullptr) << "switch off";

  TheServerOptions().Top6Switch[1] = true;
  startup_.ShowTransferStatus(1);
  ASSERT_NE(startup_.GetTransferStatusDialog(), nullptr);
  EXPECT_TRUE(startup_.GetTransferStatusDialog()->IsShown());
  startup_.AddTransferUser("Ann");
  startup_.AddTransferUser("Ann");
  startup_.AddTransferUser("Bob");
  auto rows = startup_.GetTransferStatusDialog()->Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].values[4], "0");
  startup_.RemoveTransferUser("ANN");
  rows = startup_.GetTransferStatusDialog()->Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].userId, "Bob");
  startup_.ShowTransferStatus(0);
  EXPECT_FALSE(startup_.GetTransferStatusDialog()->IsShown());
}

TEST_F(StartupServicesTest, RemoteSupportWindowIsChild5633AndTheOneLinersWork) {
  ASSERT_TRUE(startup_.CreateRemoteSupportWindow());
  HWND child = startup_.GetRemoteSupportWindow()->GetSafeHwnd();
  EXPECT_EQ(::GetParent(child), window_.GetSafeHwnd());
  EXPECT_EQ(::GetDlgCtrlID(child), 5633);
  EXPECT_FALSE(::IsWindowVisible(child));
  startup_.DestroyRemoteSupportWindow();
  EXPECT_EQ(startup_.GetRemoteSupportWindow(), nullptr);
  EXPECT_FALSE(::IsWindow(child));

  EXPECT_TRUE(startup_.HeldText().empty());
  startup_.HeldText() = "Room";
  EXPECT_TRUE(startup_.HeldTextEquals("rOOM"));
  EXPECT_FALSE(startup_.HeldTextEquals("Rooms"));
  EXPECT_EQ(StartupWindowBase::AlwaysSucceeds(), 1);

  startup_.PostSessionEnd();
  MSG msg{};
  ASSERT_TRUE(::PeekMessage(&msg, window_.GetSafeHwnd(), WM_SESSION_END, WM_SESSION_END, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_EQ(msg.lParam, 0);
}

TEST_F(StartupServicesTest, ShowLobbyShowsTheOneLobbyWindow) {
  EXPECT_EQ(startup_.ShowLobby(), 1);
  CDlgLobby* lobby = GetLobbyWindow();
  ASSERT_NE(lobby, nullptr);
  EXPECT_TRUE(plat::test::Visible(lobby->GetSafeHwnd()));
  EXPECT_EQ(startup_.ShowLobby(), 1);
  EXPECT_EQ(GetLobbyWindow(), lobby);
  DestroyLobbyWindow();
}
