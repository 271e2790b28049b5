// The catalogue read against the live settings, server options and session.

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "RoomState.h"
#include "ServerOptions.h"
#include "SkinLayoutTestSupport.h"

namespace {

// The free seat count set here reaches the catalogue as the layout type: 5 seats give the picture
// of type 5.
class FakeConferenceController : public ConferenceController {
 public:
  int freeSeats = 0;
  int GetFreeSeatCount() override { return freeSeats; }
};

class FakeRoomState : public CRoomState {
 public:
  bool multiVideo = false;
  bool IsMultiVideoMode() const override { return multiVideo; }
};

// The settings and server options are process-wide, so each test starts from fixed values and puts
// the settings back afterwards. The server options are not saved, only reset before and after.
class SkinLayoutLive : public ::testing::Test {
 protected:
  void SetUp() override {
    GlobalSettings& settings = TheSettings();
    // Saved is filled by position, so this list must keep the order of the struct's members. Two
    // swapped integers would compile and restore the wrong settings.
    saved_ = {settings.ProgramFolder, settings.GetSiteCode(), settings.OriginalSiteCode, settings.LaunchMode,
              settings.EditionFlagA,  settings.ExtendedOption, settings.UserType,        settings.CompanyContents};
    settings.ProgramFolder = kFolder;
    // Site code 60 is an ordinary Skin edition. Tests that need an edition exception or another
    // launch mode set it themselves.
    settings.SetSiteCode(60);
    settings.OriginalSiteCode = -1;
    settings.LaunchMode = 0;
    settings.EditionFlagA = 0;
    settings.ExtendedOption = 0;
    settings.UserType = -1;
    settings.CompanyContents.clear();
    TheServerOptions().Reset();
  }

  void TearDown() override {
    // The tests register addresses of fixture members, so both pointers are withdrawn here, before
    // those members are destroyed.
    SetConferenceController(nullptr);
    SetCurrentRoomState(nullptr);
    TheServerOptions().Reset();
    GlobalSettings& settings = TheSettings();
    settings.ProgramFolder = saved_.folder;
    settings.SetSiteCode(saved_.site);
    settings.OriginalSiteCode = saved_.originalSite;
    settings.LaunchMode = saved_.launchMode;
    settings.EditionFlagA = saved_.flagA;
    settings.ExtendedOption = saved_.extended;
    settings.UserType = saved_.userType;
    settings.CompanyContents = saved_.contents;
  }

  FakeConferenceController controller_;
  FakeRoomState room_;

 private:
  struct Saved {
    std::string folder;
    int site, originalSite, launchMode, flagA, extended, userType;
    std::string contents;
  } saved_;
};

// With no controller registered, the pictures that depend on the layout type are not available,
// while the login picture is, since it needs only the edition.
TEST_F(SkinLayoutLive, OutsideAConferenceThereIsNoLayoutType) {
  std::string path;
  EXPECT_FALSE(TheSkinLayout().GetConfRoomBackgroundPath(path));
  EXPECT_EQ(TheSkinLayout().GetVideoLayoutBackgroundPath(), "");
  EXPECT_EQ(TheSkinLayout().GetLoginBackgroundPath(), Pic("Skins\\Skin\\login.gif"));
}

TEST_F(SkinLayoutLive, LayoutTypeComesFromTheSession) {
  controller_.freeSeats = 5;
  SetConferenceController(&controller_);
  std::string path;
  ASSERT_TRUE(TheSkinLayout().GetConfRoomBackgroundPath(path));
  EXPECT_EQ(path, Pic("Skins\\Skin\\Conf_Mode_15.bmp"));

  controller_.freeSeats = 6;
  // Type 6 has no conference picture. The call fails and the path keeps the value of the previous
  // call, so callers must test the result and not the string.
  EXPECT_FALSE(TheSkinLayout().GetConfRoomBackgroundPath(path));
  EXPECT_EQ(path, Pic("Skins\\Skin\\Conf_Mode_15.bmp"));
}

TEST_F(SkinLayoutLive, SeminarRoomTakesItsColumnFromServerOptionD4) {
  GlobalSettings& settings = TheSettings();
  settings.LaunchMode = 2;
  ServerOptions& options = TheServerOptions();
  // Launch mode 2, D[3] and push to talk together make D[4] the type. The 3 therefore selects
  // column L12, although the 12 free seats alone would select no column.
  options.D[3] = 1;
  options.D[4] = 3;
  options.E[0] = 1;  // push to talk, with no session rules to narrow it
  controller_.freeSeats = 12;
  SetConferenceController(&controller_);

  std::string path;
  ASSERT_TRUE(TheSkinLayout().GetConfRoomBackgroundPath(path));
  EXPECT_EQ(path, Pic("Skins\\Skin\\Conf_Mode_L12.bmp"));
  EXPECT_EQ(TheSkinLayout().GetSidePanelRect(), (RECT{6, 386, 218, 728}));

  options.E[0] = 0;  // without push to talk the room's own type (no column) holds
  EXPECT_FALSE(TheSkinLayout().GetConfRoomBackgroundPath(path));
  EXPECT_EQ(TheSkinLayout().GetSidePanelRect(), kNoRect);
}

TEST_F(SkinLayoutLive, SettingsAndOptionsReachTheTables) {
  GlobalSettings& settings = TheSettings();
  ServerOptions& options = TheServerOptions();
  SkinButtonInfo info{};

  // Changes add up through this test: a block sets only what it needs and inherits the rest, so
  // moving a block can change what it checks.
  options.D[9] = 1;
  ASSERT_TRUE(TheSkinLayout().GetVolumePanelButton(0, info, 0));
  EXPECT_EQ(info.x, 5);
  EXPECT_EQ(TheSkinLayout().GetRoomTitleRect(), (RECT{217, 11, 432, 28}));

  options.D[31] = 1;
  ASSERT_TRUE(TheSkinLayout().GetDocToolButton(24, info, 0));
  // In show, 5 means shown and 0 means hidden.
  EXPECT_EQ(info.show, 5);

  settings.LaunchMode = 1;
  options.F[24] = 1;
  ASSERT_TRUE(TheSkinLayout().GetSidePanelTabButton(0, info, 0));
  EXPECT_EQ(info.show, 0);

  settings.CompanyContents = "http://a";
  ASSERT_TRUE(TheSkinLayout().GetWebShareButton(7, info, 0));
  EXPECT_EQ(info.show, 5);

  settings.SetSiteCode(66);
  settings.LaunchMode = 0;
  settings.UserType = 3;
  ASSERT_TRUE(TheSkinLayout().GetLobbyButton(4, info, 0));
  EXPECT_EQ(info.show, 0);

  settings.SetSiteCode(100);
  settings.OriginalSiteCode = 142;
  options.A[32] = 1;
  // Site code 100, original code 142 and A[32] are all set here, and together they turn video2.gif
  // into the L variant.
  EXPECT_EQ(TheSkinLayout().GetVideoBackgroundPath(2, false), Pic("Skins\\Skin\\video2L.gif"));

  settings.SetSiteCode(59);
  settings.ExtendedOption = 1;
  std::string path;
  // No controller is registered in this test, so this picture and the next must come from the
  // edition alone, without a layout type.
  ASSERT_TRUE(TheSkinLayout().GetConfRoomBackgroundPath(path));
  EXPECT_EQ(path, Pic("Skins\\Skin\\Conf_Mode_100.bmp"));

  settings.SetSiteCode(121);
  settings.EditionFlagA = 1;
  ASSERT_TRUE(TheSkinLayout().GetConfRoomBackgroundPath(path));
  EXPECT_EQ(path, Pic("Skins\\Skin\\Conf_Mode.bmp"));
}

TEST_F(SkinLayoutLive, MultiVideoModeComesFromTheRoomState) {
  SetConferenceController(&controller_);
  SetCurrentRoomState(&room_);
  RECT pane, label;
  ASSERT_TRUE(TheSkinLayout().GetVideoPaneRect(0, 10, pane, label, false));
  EXPECT_EQ(pane, (RECT{282, 106, 576, 331}));
  // The mode is read anew at each call: the same arguments gave a 294 x 225 pane above and give
  // 285 x 213 once the flag is set.
  room_.multiVideo = true;
  ASSERT_TRUE(TheSkinLayout().GetVideoPaneRect(0, 10, pane, label, false));
  EXPECT_EQ(pane, (RECT{285, 109, 570, 322}));
}

}  // namespace
