// Leaving the room: the follow-up of each reason and edition, and the
// temporary document folder's removal, which never leaves the folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ConferenceController.h"
#include "InterfaceManager.h"
#include "PushRoadSupport.h"
#include "ServerOptions.h"
#include "SessionTestSupport.h"
#include "UserMessageServices.h"
#include "plat/files.h"
#include "plat/testdriver.h"

namespace {

namespace fs = std::filesystem;

TEST(DeleteFolderTree, EmptiesReadOnlyPartsAndRemovesLinksWithoutFollowingThem) {
  const fs::path base = fs::temp_directory_path() / ("plmt_doctemp_" + std::to_string(::getpid()));
  const fs::path doc = base / "DocTemp";
  const fs::path outside = base / "outside";
  fs::create_directories(doc / "sub" / "deeper");
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "mine";
  std::ofstream(doc / "a.txt") << "a";
  // This file becomes read-only and the folder beside it loses its write permission; neither may
  // stop the removal.
  std::ofstream(doc / "sub" / "locked.txt") << "b";
  ::chmod((doc / "sub" / "locked.txt").c_str(), 0444);
  ::chmod((doc / "sub" / "deeper").c_str(), 0555);
  // One link leads to a folder and the other to a file. Both reach keep.txt, so following either
  // one while deleting would show as its loss.
  fs::create_directory_symlink(outside, doc / "link-to-outside");
  fs::create_symlink(outside / "keep.txt", doc / "sub" / "link-to-file");

  EXPECT_TRUE(ConferenceController::DeleteFolderTree(doc.string()));
  // symlink_status looks at the entry itself. A plain exists follows links, so it would report a
  // leftover dangling link as gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(doc)));
  EXPECT_TRUE(fs::exists(outside / "keep.txt")) << "the folder a link pointed at is intact";
  EXPECT_TRUE(ConferenceController::DeleteFolderTree(doc.string())) << "nothing to delete is no failure";

  // The folder itself given as a link: the link goes, the target stays.
  fs::create_directory_symlink(outside, doc);
  EXPECT_TRUE(ConferenceController::DeleteFolderTree(doc.string()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(doc)));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  fs::remove_all(base);
}

class LeaveServices : public UserMessageServices {
 public:
  LeaveServices() { SetUserMessageServices(this); }
  ~LeaveServices() override { SetUserMessageServices(nullptr); }
  void LobbyReloadAndShow(bool maximised) override { calls.push_back(maximised ? "lobby maximised" : "lobby"); }
  HWND LobbyWindow() override { return lobby; }
  std::vector<std::string> calls;
  HWND lobby = nullptr;
};

class RoomLeaveTest : public ::testing::Test {
 protected:
  RoomLeaveTest() : settings_("me", 52) {
    // The leave empties the program's DocTemp folder: a data folder of the test's own.
    const char* saved = std::getenv("XDG_DATA_HOME");
    if (saved) savedDataHome_ = saved;
    // Kept apart from the saved text because a variable set to an empty value must come back as
    // empty, not as unset.
    hadDataHome_ = saved != nullptr;
    dataHome_ = fs::temp_directory_path() / ("plmt_leave_" + std::to_string(::getpid()));
    fs::create_directories(dataHome_);
    ::setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
    // Both calls come after the data folder has been redirected, and both take startup_, which is
    // why it is declared ahead of the manager and the controller.
    manager_.Create(&startup_);
    controller_.CreateHidden(&startup_);
  }
  ~RoomLeaveTest() override {
    // The window is destroyed here, while its parent startup_ and the services still exist; the
    // members go only after this body.
    controller_.DestroyWindow();
    if (hadDataHome_) ::setenv("XDG_DATA_HOME", savedDataHome_.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(dataHome_);
  }
  // What the leave asked for: "end" (a session end posted), the services' calls.
  std::vector<std::string> Leave(int reason) {
    // Both records are emptied first, so one test can call Leave repeatedly and see just the
    // latest leave.
    startup_.posted.clear();
    services_.calls.clear();
    controller_.OnLeaveConference(reason);
    plat::test::Pump();
    // The services' calls are listed first and "end" is appended, so the order in the result is
    // not the order in time.
    std::vector<std::string> seen = services_.calls;
    for (const auto& [message, lParam] : startup_.posted)
      if (message == WM_SESSION_END) seen.push_back("end");
    return seen;
  }

  fs::path dataHome_;
  std::string savedDataHome_;
  bool hadDataHome_ = false;
  session_test::SettingsScope settings_;
  push_test::OptionsScope options_;
  push_test::RecordingEngines engines_;
  push_test::StartupStandIn startup_;
  InterfaceManager manager_;
  session_test::FakeController controller_;
  LeaveServices services_;
  push_test::ScriptedLink link_;
};

TEST_F(RoomLeaveTest, ReasonsChooseTheFollowUp) {
  using V = std::vector<std::string>;
  TheSettings().SetSiteCode(66);
  EXPECT_EQ(Leave(0), V{"lobby"});
  EXPECT_EQ(Leave(3), V{"lobby"}) << "reason 3 outside SiteCode 114 acts as 0";
  EXPECT_EQ(Leave(6668), V{"lobby"});
  EXPECT_EQ(TheSettings().TimeoutRelogin, 1);
  // Cleared by hand so that the leaves below start without the flag that was found set after
  // reason 6668.
  TheSettings().TimeoutRelogin = 0;
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("You have been forced out by room owner.", IDOK);
    EXPECT_EQ(Leave(2), V{"lobby"});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].icon, static_cast<UINT>(MB_ICONERROR));
  }
  {
    plat::test::MessageBoxScript boxes;
    boxes.Expect("Disconnected from server. Please check your network.", IDOK);
    EXPECT_EQ(Leave(1), V{"end"});
  }
  {
    plat::test::MessageBoxScript boxes;  // no box expected
    // The same reason 1 showed a box above. Both values are set together here, so the case covers
    // the pair and does not tell which of them silences the box.
    TheServerOptions().Top[1] = 6669;
    TheSettings().ServerDisconnected = 1;
    EXPECT_EQ(Leave(1), V{"end"}) << "no box, but the session ends";
    TheSettings().ServerDisconnected = 0;
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}

TEST_F(RoomLeaveTest, EveryLeaveRemovesTheTemporaryDocumentFolder) {
  const std::string doc = plat::ResolvePath(ConferenceController::GetDocTempFolder());
  // A prefix test: rfind from position 0 can match only at the start. It is an ASSERT so that the
  // test stops before the leave if the folder to be deleted lies outside the test's own data
  // folder.
  ASSERT_EQ(doc.rfind(dataHome_.string(), 0), 0u);
  fs::create_directories(fs::path(doc) / "sub");
  std::ofstream(fs::path(doc) / "sub" / "page.png") << "x";
  TheSettings().SetSiteCode(66);
  Leave(0);
  EXPECT_FALSE(fs::exists(doc));
}

TEST_F(RoomLeaveTest, AMoveUnderSiteCode114GoesToTheInvitedRoom) {
  push_test::StartupStandIn lobby;
  services_.lobby = lobby.GetSafeHwnd();
  TheSettings().SetSiteCode(114);
  controller_.SetPendingInvitation(205);
  // Neither a lobby call nor a session end follows. Compare reason 3 under site code 66 above,
  // which reloads the lobby.
  EXPECT_TRUE(Leave(3).empty());
  ASSERT_EQ(lobby.posted.size(), 1u);
  // The lobby window gets the message instead, with the invited room 205 as its lParam.
  EXPECT_EQ(lobby.posted[0], (std::pair<UINT, LPARAM>{1225, 205}));
}

TEST_F(RoomLeaveTest, AfterLeaveByEdition) {
  struct Case {
    int site;
    int edition;
    int userRole;
    const char* expected;  // "" for nothing
  };
  // An edition of -1 stands for no special edition, and the edition can turn the result either
  // way. With site 63 and role 0 the session ends, but edition 125 brings the lobby; with site 74
  // and role 4 the lobby comes, but edition 110 ends the session.
  const Case cases[] = {
      {45, -1, 0, "end"},       {52, -1, 0, "end"},     {63, -1, 3, "lobby"},   {63, -1, 0, "end"},
      {63, 125, 0, "lobby"},    {69, -1, 0, "end"},     {69, 112, 0, "lobby"},  {74, -1, 4, "lobby"},
      {74, 110, 4, "end"},      {75, -1, 0, "end"},     {75, -1, 2, "lobby"},   {78, -1, 1, "end"},
      {78, -1, 2, "lobby"},     {113, -1, 0, "lobby"},  {50, 116, 0, "end"},    {50, 135, 0, "lobby maximised"},
      {50, -1, 0, "lobby"},     {44, -1, 0, ""},        {121, -1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.site) + "/" + std::to_string(c.edition) + "/" + std::to_string(c.userRole));
    TheSettings().SetSiteCode(c.site);
    TheSettings().OriginalSiteCode = c.edition;
    TheSettings().UserType = c.userRole;
    services_.calls.clear();
    startup_.posted.clear();
    // Called directly, so the table depends on the settings alone and not on a leave reason.
    controller_.AfterLeave();
    plat::test::Pump();
    std::string seen = services_.calls.empty() ? "" : services_.calls[0];
    // A session end wins over any lobby call in the text compared. With neither, seen stays empty,
    // as the rows for 44 and 121 expect.
    if (!startup_.posted.empty() && startup_.posted[0].first == WM_SESSION_END) seen = "end";
    EXPECT_EQ(seen, c.expected);
  }
}

}  // namespace
