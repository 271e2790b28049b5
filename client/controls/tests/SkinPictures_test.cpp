/*
 * Checks which background picture the catalogue names for each edition, login mode and layout
 * type. The first tests settle the rules that the rest build on: how a site code sorts into a
 * family, and how a type maps to a class column. The later ones run tables of cases, each on a
 * fresh catalogue with a fixed state, and compare full paths. An empty path stands for no picture
 * where a getter returns the path itself; getters that report success separately are also checked
 * for leaving the caller's strings alone on failure.
 */
#include <functional>

#include "SkinLayoutTestSupport.h"

namespace {

// The codes sit at the edges where the family changes. 45 and 46 are Classic between 44 and 47,
// which are None, and 65 is a single None code between the Skin codes 64 and 66.
TEST(SkinFamily, SortsEverySiteCode) {
  struct Case {
    int site;
    SkinFamily family;
  };
  const Case cases[] = {
      {44, SkinFamily::None},    {45, SkinFamily::Classic}, {46, SkinFamily::Classic}, {47, SkinFamily::None},
      {49, SkinFamily::None},    {50, SkinFamily::Skin},    {51, SkinFamily::None},    {52, SkinFamily::Skin},
      {64, SkinFamily::Skin},    {65, SkinFamily::None},    {66, SkinFamily::Skin},    {95, SkinFamily::Skin},
      {96, SkinFamily::None},    {98, SkinFamily::None},    {99, SkinFamily::Skin},    {101, SkinFamily::Skin},
      {102, SkinFamily::None},   {104, SkinFamily::None},   {105, SkinFamily::Skin},   {106, SkinFamily::None},
      {109, SkinFamily::Skin},   {110, SkinFamily::None},   {113, SkinFamily::Skin},   {114, SkinFamily::Skin},
      {115, SkinFamily::None},   {117, SkinFamily::Skin},   {118, SkinFamily::None},   {120, SkinFamily::Skin},
      {121, SkinFamily::None},   {135, SkinFamily::None},   {166, SkinFamily::None},
  };
  for (const Case& c : cases) EXPECT_EQ(SkinFamilyOf(c.site), c.family) << "SiteCode " << c.site;
}

TEST(SkinLayoutState, ClassLayoutTypeComesFromOptionD4OnlyInLoginMode2WithBothRules) {
  struct Case {
    int loginMode;
    bool d3;
    bool pushToTalk;
    int expected;
  };
  // Only the first row meets all three conditions and takes the 3 from option D4. The other rows
  // break exactly one condition each and must fall back to the layout type, 12.
  const Case cases[] = {{2, true, true, 3}, {2, true, false, 12}, {2, false, true, 12}, {1, true, true, 12}, {0, true, true, 12}};
  for (const Case& c : cases) {
    SkinLayoutState s;
    s.siteCode = 60;
    s.layoutType = 12;
    s.loginMode = c.loginMode;
    s.lectureVideoOption = c.d3;
    s.canPushToTalk = c.pushToTalk;
    s.optionD4 = 3;
    EXPECT_EQ(s.ClassLayoutType(), c.expected) << "mode " << c.loginMode << " d3 " << c.d3 << " ptt " << c.pushToTalk;
  }
}

TEST(SkinLayoutState, ClassColumnsAndLectureMode) {
  // Four types share column L11, while L12, L14 and L16 have one each here. Types 4 and 12 are
  // ordinary conference types with no class column, so None is a normal result and not an error.
  const std::pair<int, ClassLayoutColumn> columns[] = {
      {2, ClassLayoutColumn::L11},  {30, ClassLayoutColumn::L11},  {40, ClassLayoutColumn::L11},
      {200, ClassLayoutColumn::L11}, {3, ClassLayoutColumn::L12},   {5, ClassLayoutColumn::L14},
      {7, ClassLayoutColumn::L16},  {4, ClassLayoutColumn::None},  {12, ClassLayoutColumn::None},
      {0, ClassLayoutColumn::None},
  };
  for (const auto& [type, column] : columns) EXPECT_EQ(ClassLayoutColumnOf(type), column) << "type " << type;

  // One state is changed step by step, so earlier values persist. Login mode 2 is needed but not
  // enough: Classic code 46 is in lecture mode and None code 121 is not.
  SkinLayoutState s;
  s.loginMode = 2;
  s.siteCode = 46;
  EXPECT_TRUE(s.IsLectureMode());
  s.siteCode = 121;
  EXPECT_FALSE(s.IsLectureMode());
  s.siteCode = 59;
  EXPECT_TRUE(s.IsLectureMode());
  // With site code and login mode unchanged, the extended option alone takes code 59 out of
  // lecture mode.
  s.extendedOption = true;
  EXPECT_FALSE(s.IsLectureMode());
  s.siteCode = 60;
  s.loginMode = 1;
  EXPECT_FALSE(s.IsLectureMode());
}

// Pictures that depend on the family alone, for a Classic, a Skin and a None edition.
TEST(SkinPictures, FamilyBoundPictures) {
  using Getter = std::function<std::string(const CSkinLayout&)>;
  struct Case {
    const char* name;
    // Holds either a plain member function or a lambda. The lambda fixes the argument for a getter
    // that takes one, such as the highlight flag of the room info picture.
    Getter get;
    const char* classic;  // SiteCode 45
    const char* skin;     // SiteCode 60
    const char* none;     // SiteCode 121
  };
  const Case cases[] = {
      {"login", &CSkinLayout::GetLoginBackgroundPath, "Skins\\login.gif", "Skins\\Skin\\login.gif", "Skins\\Skin\\login.gif"},
      {"room list", &CSkinLayout::GetRoomListBackgroundPath, "Skins\\roomlist.gif", "Skins\\Skin\\roomlist.gif", ""},
      {"room info", [](const CSkinLayout& l) { return l.GetRoomInfoBackgroundPath(false); }, "Skins\\roominfo1.gif",
       "Skins\\Skin\\roominfo1.gif", ""},
      {"room info highlighted", [](const CSkinLayout& l) { return l.GetRoomInfoBackgroundPath(true); },
       "Skins\\roominfo2.gif", "Skins\\Skin\\roominfo2.gif", ""},
      {"chat", &CSkinLayout::GetChatBackgroundPath, "Skins\\text1.gif", "Skins\\Skin\\text1.gif", ""},
      {"record", &CSkinLayout::GetRecordPanelBackgroundPath, "Skins\\rec_back.bmp", "Skins\\Skin\\Recording_Box.gif", ""},
      {"audio", &CSkinLayout::GetAudioBoxBackgroundPath, "", "Skins\\Skin\\Audio_Box.gif", ""},
      {"doc control", &CSkinLayout::GetDocControlPanelBackgroundPath, "Skins\\docctrlpanel.bmp",
       "Skins\\Skin\\docctrlpanel.gif", ""},
      {"web control", &CSkinLayout::GetWebControlPanelBackgroundPath, "Skins\\urlctrlpanel.gif",
       "Skins\\Skin\\urlctrlpanel.gif", ""},
      {"video box", &CSkinLayout::GetVideoBoxBackgroundPath, "Skins\\urlctrlpanel.gif", "Skins\\Skin\\Video_Box.gif", ""},
      {"remote video box", &CSkinLayout::GetRemoteVideoBoxBackgroundPath, "Skins\\urlctrlpanel.gif",
       "Skins\\Skin\\Video_Box_Rmt.gif", ""},
      {"camera control", &CSkinLayout::GetCameraControlBackgroundPath, "Skins\\Skin\\camctrl.gif",
       "Skins\\Skin\\camctrl.gif", "Skins\\Skin\\camctrl.gif"},
      {"shared folder", &CSkinLayout::GetSharedFolderBackgroundPath, "", "Skins\\Skin\\Server_Doc_Folder2.gif", ""},
      {"page mode", &CSkinLayout::GetPageModeBackgroundPath, "", "Skins\\Skin\\ptmode.gif", ""},
      {"page tools", &CSkinLayout::GetPageToolsBackgroundPath, "", "Skins\\Skin\\pttools.gif", ""},
      {"lecture video ex", &CSkinLayout::GetLectureVideoExBackgroundPath, "Skins\\Skin\\Conf_Mode_L14_Video_Ex.bmp",
       "Skins\\Skin\\Conf_Mode_L14_Video_Ex.bmp", "Skins\\Skin\\Conf_Mode_L14_Video_Ex.bmp"},
      {"text box", &CSkinLayout::GetTextBoxBackgroundPath, "Skins\\confunt.gif", "Skins\\Skin\\Text_Box.gif", ""},
      {"user box", &CSkinLayout::GetUserBoxBackgroundPath, "", "Skins\\Skin\\User_Box.gif", ""},
      {"lecture video", &CSkinLayout::GetLectureVideoBackgroundPath, "Skins\\Conf_Mode_L11_Video.bmp", "", ""},
  };
  // An empty entry has to stay an empty path. Passed through Pic it would become the program
  // folder with a trailing backslash, and the cases without a picture would fail.
  const auto expected = [](const char* relative) { return *relative ? Pic(relative) : std::string(); };
  for (const Case& c : cases) {
    EXPECT_EQ(c.get(FixedSkinLayout(45)), expected(c.classic)) << c.name;
    EXPECT_EQ(c.get(FixedSkinLayout(60)), expected(c.skin)) << c.name;
    EXPECT_EQ(c.get(FixedSkinLayout(121)), expected(c.none)) << c.name;
    // 51 and 65 are None codes lying between Skin codes, so a family test written as one plain
    // range would be caught here.
    for (int none : {51, 65}) EXPECT_EQ(c.get(FixedSkinLayout(none)), expected(c.none)) << c.name << " " << none;
  }
}

TEST(SkinPictures, EditionVariants) {
  // Code 52 is in the Skin family but has its own shared folder picture, number 1 where code 60
  // gets number 2.
  FixedSkinLayout shared(52);
  EXPECT_EQ(shared.GetSharedFolderBackgroundPath(), Pic("Skins\\Skin\\Server_Doc_Folder1.gif"));

  // The second recording box needs login mode 2 as well as original code 135. Switching the same
  // object to login mode 1 brings back the common picture.
  FixedSkinLayout lecture(100, 2);
  lecture.state.originalSiteCode = 135;
  EXPECT_EQ(lecture.GetRecordPanelBackgroundPath(), Pic("Skins\\Skin\\Recording_Box_2.gif"));
  lecture.state.loginMode = 1;
  EXPECT_EQ(lecture.GetRecordPanelBackgroundPath(), Pic("Skins\\Skin\\Recording_Box.gif"));

  EXPECT_EQ(FixedSkinLayout(121).GetBackgroundColour(), 14935011u);
}

TEST(SkinPictures, VolumeSliderPaths) {
  // The marker text shows whether a failed call wrote to its outputs. Both strings must still read
  // "keep" for the None edition.
  std::string track = "keep", thumb = "keep";
  EXPECT_FALSE(FixedSkinLayout(121).GetVolumeSliderPaths(track, thumb));
  EXPECT_EQ(track, "keep");
  EXPECT_EQ(thumb, "keep");
  ASSERT_TRUE(FixedSkinLayout(46).GetVolumeSliderPaths(track, thumb));
  EXPECT_EQ(track, Pic("Skins\\volbar_back.bmp"));
  EXPECT_EQ(thumb, Pic("Skins\\volbar_Thumb.bmp"));
  ASSERT_TRUE(FixedSkinLayout(60).GetVolumeSliderPaths(track, thumb));
  EXPECT_EQ(track, Pic("Skins\\Button\\Common\\volbar_back.bmp"));
  EXPECT_EQ(thumb, Pic("Skins\\Button\\Common\\volbar_Thumb.bmp"));
}

// The optional fields come last, so most rows can stop at the expected picture. They are filled by
// position: a row that sets singleVideo must spell out the three before it.
struct ConfCase {
  const char* name;
  int site;
  int loginMode;
  int layoutType;
  const char* expected;  // null: the call fails; "=": succeeds with the path untouched
  int originalSite = -1;
  bool extended = false;
  bool flag1 = false;
  bool singleVideo = false;
};

// Every call starts from the path "before".
void ExpectConferenceResult(const ConfCase& c, bool ok, const std::string& path) {
  // The result flag is what separates the two cases of an untouched path: null expects failure and
  // "=" expects success.
  EXPECT_EQ(ok, c.expected != nullptr) << c.name;
  // The null test must come first, because a std::string cannot be built from a null pointer.
  if (!c.expected || std::string(c.expected) == "=")
    EXPECT_EQ(path, "before") << c.name;
  else
    EXPECT_EQ(path, Pic(c.expected)) << c.name;
}

TEST(SkinPictures, ConferenceBackground) {
  // Edition rules win over the type: type 6 has no picture on code 60, yet it gets one through the
  // extended option of 59 or the edition flag. In login modes 1 and 2 the class column decides, so
  // type 2 moves from Conf_Mode_11 to Conf_Mode_L11, and type 40, which fails in mode 0, gets L11.
  // Without a column, code 60 fails while code 75 succeeds and leaves the path alone.
  const ConfCase cases[] = {
      {"59 extended", 59, 0, 6, "Skins\\Skin\\Conf_Mode_100.bmp", -1, true},
      {"edition flag", 121, 0, 6, "Skins\\Skin\\Conf_Mode.bmp", -1, false, true},
      {"edition flag ignored in class mode", 60, 1, 2, "Skins\\Skin\\Conf_Mode_L11.bmp", -1, false, true},
      {"45", 45, 0, 2, "Skins\\Conference1.gif"},
      {"46 in class mode", 46, 2, 12, "Skins\\Conference2.gif"},
      {"type 2", 60, 0, 2, "Skins\\Skin\\Conf_Mode_11.bmp"},
      {"type 30", 60, 0, 30, "Skins\\Skin\\Conf_Mode_11.bmp"},
      {"type 3", 60, 0, 3, nullptr},
      {"type 4", 60, 0, 4, "Skins\\Skin\\Conf_Mode_13.bmp"},
      {"type 5", 60, 0, 5, "Skins\\Skin\\Conf_Mode_15.bmp"},
      {"type 6", 60, 0, 6, nullptr},
      {"type 7", 60, 0, 7, "Skins\\Skin\\Conf_Mode_16.bmp"},
      {"type 8", 60, 0, 8, "Skins\\Skin\\Conf_Mode_16.bmp"},
      {"type 9", 60, 0, 9, "Skins\\Skin\\Conf_Mode_16.bmp"},
      {"type 10", 60, 0, 10, "Skins\\Skin\\Conf_Mode_119.bmp"},
      {"type 12", 60, 0, 12, "Skins\\Skin\\Conf_Mode_111.bmp"},
      {"type 13", 60, 0, 13, "Skins\\Skin\\Conf_Mode_111.bmp"},
      {"type 17", 60, 0, 17, "Skins\\Skin\\Conf_Mode_116.bmp"},
      {"type 20", 60, 0, 20, "Skins\\Skin\\Conf_Mode_19.bmp"},
      {"type 22", 60, 0, 22, "Skins\\Skin\\Conf_Mode_21.bmp"},
      {"type 22 of 133", 60, 0, 22, "Skins\\Skin\\video22.gif", 133},
      {"type 40", 60, 0, 40, nullptr},
      {"type 41", 60, 0, 41, nullptr},
      {"type 200", 60, 0, 200, nullptr},
      {"L11 by 40", 60, 1, 40, "Skins\\Skin\\Conf_Mode_L11.bmp"},
      {"L11 by 200", 60, 2, 200, "Skins\\Skin\\Conf_Mode_L11.bmp"},
      {"L12", 60, 2, 3, "Skins\\Skin\\Conf_Mode_L12.bmp"},
      {"L14", 60, 1, 5, "Skins\\Skin\\Conf_Mode_L14.bmp"},
      {"L16", 60, 1, 7, "Skins\\Skin\\Conf_Mode_L16.bmp"},
      {"no column", 60, 1, 12, nullptr},
      {"no column on 75", 75, 1, 12, "="},
      {"None family", 121, 0, 2, nullptr},
  };
  for (const ConfCase& c : cases) {
    FixedSkinLayout layout(c.site, c.loginMode, c.layoutType);
    layout.state.originalSiteCode = c.originalSite;
    layout.state.extendedOption = c.extended;
    layout.state.editionFlag1 = c.flag1;
    std::string path = "before";
    const bool ok = layout.GetConfRoomBackgroundPath(path);
    ExpectConferenceResult(c, ok, path);
  }
}

TEST(SkinPictures, ConferenceBackgroundFollowsServerOptionD4InLoginMode2) {
  FixedSkinLayout layout(60, 2, 12);
  layout.state.lectureVideoOption = true;
  layout.state.canPushToTalk = true;
  // The room's own type, 12, has no column. Option D4 replaces it with 3, and the three getters
  // below must all follow that to L12; if one read the raw type, the panels would not match the
  // background.
  layout.state.optionD4 = 3;
  std::string path;
  ASSERT_TRUE(layout.GetConfRoomBackgroundPath(path));
  EXPECT_EQ(path, Pic("Skins\\Skin\\Conf_Mode_L12.bmp"));
  EXPECT_EQ(layout.GetUserBoxBackgroundPath(), Pic("Skins\\Skin\\User_Box_L12.gif"));
  EXPECT_EQ(layout.GetLectureVideoBackgroundPath(), Pic("Skins\\Skin\\Conf_Mode_L12_Video.bmp"));
}

TEST(SkinPictures, ConferenceBackgroundForType) {
  // The answers differ from the previous table in places. Type 9 has no picture here, the extended
  // option of 59 is ignored, and a class type without a column succeeds on code 60 with the path
  // untouched. Single video gives Conf_Mode.bmp even to the None family.
  const ConfCase cases[] = {
      {"single video", 121, 0, 6, "Skins\\Skin\\Conf_Mode.bmp", -1, false, false, true},
      {"45", 45, 0, 6, "Skins\\Conference1.gif"},
      {"type 9 has none", 60, 0, 9, nullptr},
      {"type 8", 60, 0, 8, "Skins\\Skin\\Conf_Mode_16.bmp"},
      {"type 6", 60, 0, 6, nullptr},
      {"no 59 extended picture", 59, 0, 2, "Skins\\Skin\\Conf_Mode_11.bmp", -1, true},
      {"class type 3", 60, 1, 3, "Skins\\Skin\\Conf_Mode_L12.bmp"},
      {"class type without column", 60, 2, 12, "="},
      {"None family", 121, 0, 2, nullptr},
  };
  for (const ConfCase& c : cases) {
    // The room's own type stays at 2 while the asked type varies, so a getter that read the state
    // instead of its argument would show up as a type 2 picture.
    FixedSkinLayout layout(c.site, c.loginMode, 2);
    layout.state.extendedOption = c.extended;
    std::string path = "before";
    const bool ok = layout.GetConfRoomBackgroundPathForType(c.layoutType, c.singleVideo, path);
    ExpectConferenceResult(c, ok, path);
  }
}

TEST(SkinPictures, VideoAreaPictures) {
  // The two getters cover different sets of types. Type 3 has a picture when asked for by type but
  // none as the room's own type, and 13 borrows the picture of 12 only in the first getter.
  // Multiple video changes type 5 from video5.gif to video7.gif.
  struct Case {
    int type;
    bool multiVideo;
    const char* byType;  // GetVideoBackgroundPath
    const char* room;    // GetVideoLayoutBackgroundPath with the room at that type
  };
  const Case cases[] = {
      {2, false, "video2.gif", "video2.gif"},   {30, false, "video2.gif", ""},      {3, false, "video3.gif", ""},
      {4, false, "video4.gif", "video4.gif"},   {5, false, "video5.gif", ""},       {5, true, "video7.gif", ""},
      {6, false, "video6.gif", ""},             {7, false, "video7.gif", ""},       {8, false, "video8.gif", "video8.gif"},
      {9, false, "video9.gif", ""},             {10, false, "video10.gif", "video10.gif"},
      {12, false, "video12.gif", "video12.gif"}, {13, false, "video12.gif", ""},
      {17, false, "video17.gif", "video17.gif"}, {20, false, "video20.gif", "video20.gif"},
      {22, false, "video22.gif", "video22.gif"}, {41, false, "video41.gif", ""},    {42, false, "video42.gif", ""},
      {40, false, "", ""},                      {200, false, "", ""},
  };
  const auto expected = [](const char* name) { return *name ? Pic(std::string("Skins\\Skin\\") + name) : std::string(); };
  for (const Case& c : cases) {
    // Code 121 belongs to the None family, so these rows also show that the video area pictures do
    // not depend on the family.
    FixedSkinLayout layout(121, 0, c.type);
    EXPECT_EQ(layout.GetVideoBackgroundPath(c.type, c.multiVideo), expected(c.byType)) << c.type;
    EXPECT_EQ(layout.GetVideoLayoutBackgroundPath(), expected(c.room)) << c.type;
  }

  // Original code 142 alone changes nothing. Only with option A32 does video2.gif become
  // video2L.gif, and then in both getters, for the asked type 30 as well as the room's type 2.
  FixedSkinLayout wide(100, 0, 2);
  wide.state.originalSiteCode = 142;
  EXPECT_EQ(wide.GetVideoBackgroundPath(30, false), Pic("Skins\\Skin\\video2.gif"));
  wide.state.optionA32 = true;
  EXPECT_EQ(wide.GetVideoBackgroundPath(30, false), Pic("Skins\\Skin\\video2L.gif"));
  EXPECT_EQ(wide.GetVideoLayoutBackgroundPath(), Pic("Skins\\Skin\\video2L.gif"));
}

TEST(SkinPictures, ClassModePanelsByColumn) {
  struct Case {
    int loginMode;
    int type;
    const char* lecture;
    const char* userBox;
    const char* textBox;
  };
  // The lecture video follows the class column even in login mode 0, while the user and text boxes
  // do so only in modes 1 and 2. Type 7 mixes columns: its user box is L16 but its text box is
  // L14. Type 12 has no column, so in class mode all three paths are empty, yet in mode 0 both
  // boxes keep their common picture.
  const Case cases[] = {
      {0, 2, "Conf_Mode_L11_Video.bmp", "User_Box.gif", "Text_Box.gif"},
      {0, 12, "", "User_Box.gif", "Text_Box.gif"},
      {1, 2, "Conf_Mode_L11_Video.bmp", "User_Box_L11.gif", "Text_Box_L11.gif"},
      {1, 3, "Conf_Mode_L12_Video.bmp", "User_Box_L12.gif", "Text_Box_L12.gif"},
      {2, 5, "Conf_Mode_L14_Video.bmp", "User_Box_L14.gif", "Text_Box_L14.gif"},
      {2, 7, "Conf_Mode_L16_Video.bmp", "User_Box_L16.gif", "Text_Box_L14.gif"},
      {2, 12, "", "", ""},
  };
  const auto expected = [](const char* name) { return *name ? Pic(std::string("Skins\\Skin\\") + name) : std::string(); };
  for (const Case& c : cases) {
    FixedSkinLayout layout(60, c.loginMode, c.type);
    EXPECT_EQ(layout.GetLectureVideoBackgroundPath(), expected(c.lecture)) << c.loginMode << "/" << c.type;
    EXPECT_EQ(layout.GetUserBoxBackgroundPath(), expected(c.userBox)) << c.loginMode << "/" << c.type;
    EXPECT_EQ(layout.GetTextBoxBackgroundPath(), expected(c.textBox)) << c.loginMode << "/" << c.type;
  }

  // Type 12 gave an empty user box in the table above; the edition flag supplies the L11 one
  // instead.
  FixedSkinLayout flagged(60, 2, 12);
  flagged.state.editionFlag1 = true;
  EXPECT_EQ(flagged.GetUserBoxBackgroundPath(), Pic("Skins\\Skin\\User_Box_L11.gif"));

  // Type 2 belongs to column L11, but original code 135 in login mode 2 takes the L12 lecture
  // video. In login mode 1 the column decides again.
  FixedSkinLayout site135(100, 2, 2);
  site135.state.originalSiteCode = 135;
  EXPECT_EQ(site135.GetLectureVideoBackgroundPath(), Pic("Skins\\Skin\\Conf_Mode_L12_Video.bmp"));
  site135.state.loginMode = 1;
  EXPECT_EQ(site135.GetLectureVideoBackgroundPath(), Pic("Skins\\Skin\\Conf_Mode_L11_Video.bmp"));
}

}  // namespace
