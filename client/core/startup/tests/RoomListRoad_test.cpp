#include <functional>
#include <vector>

#include "InterfaceManager.h"
#include "Md5.h"
#include "PasswordDialogs.h"
#include "RoomRecords.h"
#include "StartupServicesFixture.h"

namespace {

// The lecture wait answers as scripted (IDCANCEL by default) and counts its runs.
class WaitingStartup : public TestStartupWindow {
 public:
  using TestStartupWindow::TestStartupWindow;
  int WaitForTeacher(int& roomNumber) override {
    ++waits;
    roomNumber = waitRoom;
    return waitResult;
  }
  // The conference controller's room entry, as a fake (refused unless admitted).
  int EnterRoom(int groupNumber, int roomNumber) override {
    entries.emplace_back(groupNumber, roomNumber);
    return admit ? 1 : 0;
  }
  int waits = 0;
  int waitRoom = 0;
  int waitResult = IDCANCEL;
  bool admit = false;
  std::vector<std::pair<int, int>> entries;
};

}  // namespace

class RoomListRoadTest : public StartupServicesTest {
 protected:
  void SetUp() override {
    StartupServicesTest::SetUp();
    AddRoadUser();
    model_.With([](confserver::Model& m) {
      m.directory.rooms.push_back({11, 1, "open room", "teacher", 10, 2, "", 0});
      m.directory.rooms.push_back({12, 1, "locked room", "teacher", 10, 3, ComputeMd5OfBuffer("abc", 3).GetString(), 0});
      m.directory.rooms.push_back({951, 1, "fixed room", "teacher", 10, 0, "", 0});
      return 0;
    });
    GlobalSettings& s = TheSettings();
    s.Site.LoginMode = 2;
    s.GroupNo = 1;
    s.RoomNo = 0;
    s.RoomKey = "teacher";
    s.MaxUsers = 4;
    s.OriginalSiteCode = 99;
  }
  WaitingStartup road_{window_};
};

TEST_F(RoomListRoadTest, EditionsWithoutARoomListRow) {
  TheSettings().SetSiteCode(45);
  EXPECT_EQ(road_.SignInAndEnter(), 0);
  TheSettings().SetSiteCode(50);
  EXPECT_EQ(road_.SignInAndEnter(), 1);
  EXPECT_TRUE(server_.Requests().empty()) << "nothing connects";
  EXPECT_FALSE(SessionEndPosted());
}

TEST_F(RoomListRoadTest, Edition123NeverSignsInAndAsksForRoom951) {
  ConnectLink();
  TheSettings().SetSiteCode(123);
  server_.ClearRequests();
  plat::test::MessageBoxScript boxes;
  boxes.Expect("Failed to get room list info.", IDOK);  // no conference controller here to enter the room
  EXPECT_EQ(road_.SignInAndEnter(), 0);
  EXPECT_TRUE(server_.RequestsFor(9).empty());
  EXPECT_TRUE(server_.RequestsFor(14).empty());
  ASSERT_EQ(server_.RequestsFor(38).size(), 1u);
  EXPECT_EQ(server_.RequestsFor(38)[0].body, std::string("951") + '\x02');
  EXPECT_EQ(TheSettings().GetSiteCode(), 56);
  EXPECT_EQ(TheSettings().OriginalSiteCode, 123);
  EXPECT_EQ(TheSettings().LaunchMode, 2);
  EXPECT_EQ(TheRoomList().GetRoomName(951), "fixed room");
  EXPECT_TRUE(SessionEndPosted());
}

TEST_F(RoomListRoadTest, Edition123EntersRoom951WhenTheControllerAdmits) {
  ConnectLink();
  TheSettings().SetSiteCode(123);
  road_.admit = true;
  plat::test::MessageBoxScript boxes;  // no box
  EXPECT_EQ(road_.SignInAndEnter(), 1);
  ASSERT_EQ(road_.entries.size(), 1u);
  EXPECT_EQ(road_.entries[0].second, 951);
  EXPECT_FALSE(SessionEndPosted());
}

TEST_F(RoomListRoadTest, AStudentWhoseTeacherAnswersEntersTheTeachersRoom) {
  TheSettings().SetSiteCode(132);
  TheSettings().MaxUsers = 6;
  road_.waitResult = IDOK;
  road_.waitRoom = 11;
  road_.admit = true;
  plat::test::MessageBoxScript boxes;
  EXPECT_EQ(road_.SignInAndEnter(), 1);
  EXPECT_EQ(road_.waits, 1);
  EXPECT_EQ(road_.entries, (std::vector<std::pair<int, int>>{{1, 11}}));
  EXPECT_FALSE(SessionEndPosted());
}

TEST_F(RoomListRoadTest, Edition132ContinuesBySizeAndACancelledWaitEnds) {
  const struct {
    int site;
    int maxUsers;
    int siteAfter;
  } cases[] = {{132, 5, 63}, {132, 6, 56}, {161, 5, 78}, {161, 6, 78}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.site) + " with " + std::to_string(c.maxUsers));
    GlobalSettings& s = TheSettings();
    s.SetSiteCode(c.site);
    s.MaxUsers = c.maxUsers;
    s.OriginalSiteCode = 99;
    s.LaunchMode = 0;
    road_.waits = 0;
    plat::test::MessageBoxScript boxes;
    EXPECT_EQ(road_.SignInAndEnter(), 0);
    EXPECT_EQ(road_.waits, 1) << "a student waits for the teacher";
    EXPECT_TRUE(SessionEndPosted()) << "a cancelled wait ends the session";
    EXPECT_EQ(s.GetSiteCode(), c.siteAfter);
    EXPECT_EQ(s.OriginalSiteCode, c.site);
    if (c.site == 161) {
      EXPECT_EQ(s.LaunchMode, 1);
    }
    TheServerLink().Disconnect();
  }
}

TEST_F(RoomListRoadTest, Edition71WithAFailedLectureStartStopsWithoutEnding) {
  TheSettings().SetSiteCode(71);
  server_.SetReply(510, 3, "");
  plat::test::MessageBoxScript boxes;
  boxes.Expect("강의정보 설정실패.", IDOK);
  EXPECT_EQ(road_.SignInAndEnter(), 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].type & (MB_ICONMASK | MB_TOPMOST), static_cast<UINT>(MB_ICONERROR | MB_TOPMOST));
  EXPECT_TRUE(TheServerLink().IsConnected());
  EXPECT_FALSE(SessionEndPosted());
  EXPECT_EQ(road_.waits, 0);
}

TEST_F(RoomListRoadTest, Edition108RefusesAStudentInAFullRoomButAdmitsTheOwner) {
  auto participant = [](const char* id, const char* role) {
    return session_test::Record({id, "", id, "", "", "", "", "", "", "", role});
  };
  server_.SetReply(236, 2, std::string("11") + '\x02');
  server_.SetReply(175, 2, participant("s1", "Student") + participant("s2", "Student") + participant("s3", "Student"));
  server_.SetReply(137, 2, "");
  GlobalSettings& s = TheSettings();
  {
    s.SetSiteCode(108);
    plat::test::MessageBoxScript boxes;
    boxes.Expect("E-learning room is full, you can not enter as student", IDOK);
    EXPECT_EQ(road_.SignInAndEnter(), 0);
    EXPECT_TRUE(SessionEndPosted());
    EXPECT_EQ(s.GetSiteCode(), 108);
    TheServerLink().Disconnect();
  }
  s.SetSiteCode(108);
  s.IsLecturer = 1;
  s.UserType = 1;
  server_.ClearRequests();
  plat::test::MessageBoxScript boxes;
  boxes.Expect("Failed to get room list info.", IDOK);  // no conference controller here to enter the room
  EXPECT_EQ(road_.SignInAndEnter(), 0);
  EXPECT_TRUE(server_.RequestsFor(175).empty()) << "the owner needs no seat";
  EXPECT_EQ(server_.RequestsFor(137).size(), 1u) << "the owner registers the lecture";
  EXPECT_EQ(s.RoomNo, 11);
  EXPECT_EQ(s.GetSiteCode(), 63);
  EXPECT_EQ(s.OriginalSiteCode, 108);
  EXPECT_EQ(server_.RequestsFor(38).size(), 1u);
}

TEST_F(RoomListRoadTest, Edition59AsksThePasswordOfALockedRoomOnly) {
  const struct {
    const char* name;
    int room;
    bool digest;
    const char* typed;  // null: no prompt expected
    bool refused;
  } cases[] = {
      {"kind 2 enters without asking", 11, true, nullptr, false},
      {"kind 3, digest of the typed text matches", 12, true, "abc", false},
      {"kind 3, wrong text", 12, true, "abd", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalSettings& s = TheSettings();
    s.SetSiteCode(59);
    s.RoomNo = c.room;
    model_.With([&](confserver::Model& m) { return m.options.Set('C', 1, c.digest ? "1" : "0"); });
    plat::test::ModalScript prompts;
    if (c.typed) {
      prompts.Expect("Password", [&](HWND hwnd) {
        ::SetDlgItemText(hwnd, IDC_ROOM_PASSWORD, c.typed);
        ::SendMessage(hwnd, WM_COMMAND, IDC_ROOM_PASSWORD_OK, 0);
      });
    }
    plat::test::MessageBoxScript boxes;
    if (c.refused) boxes.Expect("Please check the Password.", IDOK);
    EXPECT_EQ(road_.SignInAndEnter(), 0) << "no conference controller here to enter the room";
    EXPECT_EQ(prompts.Captions().size(), c.typed ? 1u : 0u);
    EXPECT_EQ(boxes.Boxes().size(), c.refused ? 1u : 0u);
    EXPECT_TRUE(SessionEndPosted());
    TheServerLink().Disconnect();
  }
}
