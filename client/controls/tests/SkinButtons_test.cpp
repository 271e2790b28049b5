/*
 * Pins the button tables a FixedSkinLayout gives for a site code, a mode, a room type and a few
 * option fields. A test builds a layout, may change fields in its public state, then reads a table
 * as a list of ButtonRow values and compares picture, position, visibility and tip with literals.
 * The getters work from the state at the moment of the call, so a field must be set before the
 * rows are collected. Many tests share one pattern: a base table first, then the sites, modes and
 * options that move, hide or repaint some of its rows.
 */
#include "SkinLayoutTestSupport.h"

namespace {

// Names for the bool in the fourth place of a ButtonRow, so that expected rows can be read without
// counting fields. The raw SkinButtonInfo record holds a number there instead, 5 for the visible
// login button tested first below.
constexpr bool kShown = true;
constexpr bool kHidden = false;

// Reads the raw record instead of a ButtonRow, because the full path, the cursor and the numeric
// show value can be seen only there. The second half covers the failure rule: a getter that
// returns false must leave the caller's record exactly as it was.
TEST(SkinButtons, RecordFieldsAndUntouchedRecordOnFalse) {
  FixedSkinLayout layout(60);
  SkinButtonInfo info{};
  ASSERT_TRUE(layout.GetLoginButton(0, info, 0));
  EXPECT_STREQ(info.picturePath, "C:\\Palomet\\Skins\\Button\\Common\\login_ok.bmp");
  EXPECT_EQ(info.cursor, 132);
  EXPECT_EQ(info.frames, 4);
  EXPECT_EQ(info.show, 5);
  EXPECT_EQ(info.x, 97);
  EXPECT_EQ(info.y, 137);
  EXPECT_STREQ(info.tip, "");

  SkinButtonInfo untouched;
  // A non-zero fill makes any write visible to memcmp, even one that only clears a field. With a
  // zeroed record, a getter that wiped the output before failing would go unnoticed.
  std::memset(&untouched, 0x5A, sizeof untouched);
  SkinButtonInfo copy = untouched;
  // Site 45 has two sign-in rows, 0 and 1, so 2 is the first index past the end. The next call
  // covers the other side of the range with -1.
  EXPECT_FALSE(FixedSkinLayout(45).GetLoginButton(2, untouched, 0));
  EXPECT_FALSE(layout.GetLoginButton(-1, untouched, 0));
  EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof copy), 0);
}

TEST(SkinButtons, LongProgramFolderIsCutWithoutSplittingACharacter) {
  FixedSkinLayout layout(60);
  // The folder is 257 letters plus one character of three UTF-8 bytes, 260 bytes in all. The
  // expected path is the 257 letters alone: the character that does not fit is dropped whole,
  // nothing after it is added, and the call still returns true.
  layout.state.programFolder = std::string(257, 'a') + "\xEC\x9E\x90";  // the 260th byte falls inside this character
  SkinButtonInfo info{};
  ASSERT_TRUE(layout.GetLoginButton(0, info, 0));
  EXPECT_EQ(std::string(info.picturePath), std::string(257, 'a'));
}

// SKIN_ROWS is given a bare method name, which only a macro can accept. The expected vectors sit
// in an extra pair of parentheses because the preprocessor would otherwise split them at the
// commas inside their braces.
TEST(SkinButtons, SignIn) {
  // Site 45 is the short form: two buttons from the plain Skins folder and no register row. The
  // sites in the loop below return three rows from Button\\Common.
  EXPECT_EQ(SKIN_ROWS(FixedSkinLayout(45), GetLoginButton),
            (std::vector<ButtonRow>{{"Skins\\login_ok.bmp", 97, 137, kShown}, {"Skins\\login_cancel.bmp", 178, 137, kShown}}));
  struct Case {
    int site;
    int okX, okY, cancelX, cancelY;
    bool registerShown;
  };
  // The first two sites hide the register button but still return its row, so the list keeps three
  // entries and the indexes stay the same. Only the OK and Cancel positions vary by site; the
  // register button is expected at 52, 184 in each case.
  const Case cases[] = {
      {60, 97, 137, 178, 137, false},  {121, 97, 137, 178, 137, false}, {89, 97, 137, 178, 137, true},
      {114, 97, 160, 178, 160, true},  {128, 85, 151, 170, 151, true},  {129, 85, 169, 170, 169, true},
      {140, 86, 161, 170, 161, true},  {153, 97, 151, 178, 151, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SKIN_ROWS(FixedSkinLayout(c.site), GetLoginButton),
              (std::vector<ButtonRow>{{"Skins\\Button\\Common\\login_ok.bmp", c.okX, c.okY, kShown},
                                      {"Skins\\Button\\Common\\login_cancel.bmp", c.cancelX, c.cancelY, kShown},
                                      {"Skins\\Button\\Common\\login_reg.bmp", 52, 184, c.registerShown}}))
        << "SiteCode " << c.site;
  }
}

// The count is a value of its own, not the number of rows the getter yields. Site 45 counts 8
// while its title table has 9 rows, and site 60 counts 9 while its table has 6.
TEST(SkinButtons, TitleBarButtonCount) {
  const std::pair<int, int> cases[] = {{45, 8}, {113, 8}, {46, 6}, {114, 6}, {52, 11}, {87, 11}, {94, 11}, {53, 7},
                                       {54, 7}, {86, 10}, {50, 9},  {55, 9},  {60, 9},  {64, 9},  {66, 9},  {85, 9},
                                       {88, 9}, {93, 9},  {95, 9},  {99, 9},  {101, 9}, {105, 9}, {109, 9}, {117, 9},
                                       {120, 9}, {51, 0}, {65, 0},  {121, 0}};
  for (const auto& [site, count] : cases) EXPECT_EQ(FixedSkinLayout(site).GetConfRoomButtonCount(), count) << site;
  // The original site code is separate from the one given to the constructor and can decide the
  // result by itself: site 100 with original code 135 gives 12. Later tests use site 100 in the
  // same way to carry other original codes.
  FixedSkinLayout site135(100);
  site135.state.originalSiteCode = 135;
  EXPECT_EQ(site135.GetConfRoomButtonCount(), 12);
}

// GetConfRoomButton needs a lecturer argument besides row, record and variant, so the lambda
// captures it and leaves the three-argument form that CollectRows drives. The default of 1 matters
// for site 86, where row 9 appears only when lecturer is 0.
std::vector<ButtonRow> TitleRows(const FixedSkinLayout& layout, int lecturer = 1, int variant = 0) {
  return CollectRows([&](int row, SkinButtonInfo& info, int v) { return layout.GetConfRoomButton(row, info, v, lecturer); },
                     variant);
}

TEST(SkinButtons, ClassicTitleBars) {
  // Rows written without a tip expect an empty one, since the field is left to its default. Site
  // 45 takes its pictures from the plain Skins folder and hides only the first two rows.
  const std::vector<ButtonRow> site45 = {
      {"Skins\\show_video.bmp", 231, 6, kHidden, "View video"},
      {"Skins\\openshapshot.bmp", 265, 6, kHidden, "Snapshot"},
      {"Skins\\doc_mode.bmp", 608, 6, kShown, "Collaboration mode"},
      {"Skins\\appshare_mode.bmp", 702, 6, kShown, "Radioactivity program share mode"},
      {"Skins\\conf_min.bmp", 1174, 6, kShown, "Minimize"},
      {"Skins\\conf_close.bmp", 1208, 6, kShown, "Close program"},
      {"Skins\\gis1.bmp", 5, 990, kShown},
      {"Skins\\gis2.bmp", 5, 990, kShown},
      {"Skins\\view_video.bmp", 5, 990, kShown},
  };
  EXPECT_EQ(TitleRows(FixedSkinLayout(45)), site45);

  // Same nine buttons as site 45, but from Button\\Tarv, with the title row two pixels lower and
  // other x values. Visibility differs too: the first two rows are shown and the two gis rows are
  // hidden.
  const std::vector<ButtonRow> site114 = {
      {"Skins\\Button\\Tarv\\show_video.bmp", 231, 8, kShown, "View video"},
      {"Skins\\Button\\Tarv\\openshapshot.bmp", 265, 8, kShown, "Snapshot"},
      {"Skins\\Button\\Tarv\\doc_mode.bmp", 357, 8, kShown, "Collaboration mode"},
      {"Skins\\Button\\Tarv\\appshare_mode.bmp", 450, 8, kShown, "Radioactivity program share mode"},
      {"Skins\\Button\\Tarv\\conf_min.bmp", 920, 8, kShown, "Minimize"},
      {"Skins\\Button\\Tarv\\conf_close.bmp", 954, 8, kShown, "Close program"},
      {"Skins\\Button\\Tarv\\gis1.bmp", 5, 990, kHidden},
      {"Skins\\Button\\Tarv\\gis2.bmp", 5, 990, kHidden},
      {"Skins\\Button\\Tarv\\view_video.bmp", 5, 990, kShown},
  };
  EXPECT_EQ(TitleRows(FixedSkinLayout(114)), site114);

  // Site 113 shares the folder and y of 114, so only the differences and a few anchors are
  // checked. Rows 2 and 3 stand at 378 and 472 instead of 357 and 450, row 0 is hidden and row 6
  // is shown.
  const std::vector<ButtonRow> rows113 = TitleRows(FixedSkinLayout(113));
  // ASSERT leaves the test at once on a mismatch, so the indexing below cannot run past a shorter
  // vector. The size checks in the other tests do the same job.
  ASSERT_EQ(rows113.size(), 9u);
  EXPECT_EQ(rows113[0], (ButtonRow{"Skins\\Button\\Tarv\\show_video.bmp", 231, 8, kHidden, "View video"}));
  EXPECT_EQ(rows113[2].x, 378);
  EXPECT_EQ(rows113[3].x, 472);
  EXPECT_EQ(rows113[4].x, 920);
  EXPECT_EQ(rows113[5].x, 954);
  EXPECT_EQ(rows113[5].y, 8);
  EXPECT_EQ(rows113[6].shown, kShown);
  EXPECT_EQ(TitleRows(FixedSkinLayout(46))[0].picture, "Skins\\show_video.bmp");
}

// Base table for the wide title bar: twelve rows, built once on first use and handed out by const
// reference. Tests that expect a variation copy it and patch the copy, so the shared rows stay
// unchanged whatever order the tests run in.
const std::vector<ButtonRow>& MainTitleMeeting() {
  static const std::vector<ButtonRow> rows = {
      {"Skins\\Button\\Common\\Go_Conf_Room.bmp", 632, 8, kShown},
      {"Skins\\Button\\Common\\Go_Learning_Room.bmp", 727, 8, kShown},
      {"Skins\\Button\\Common\\Go_Web_Mode.bmp", 822, 8, kShown},
      {"Skins\\Button\\Common\\Minimize_Program.bmp", 964, 13, kShown, "Minimize"},
      {"Skins\\Button\\Common\\Maximize_Program.bmp", 980, 13, kShown, "Maximize"},
      {"Skins\\Button\\Common\\Exit_room.bmp", 996, 13, kShown, "Close program"},
      {"Skins\\Button\\Common\\view_video.bmp", 0, 0, kHidden},
      {"Skins\\Button\\Common\\screen_mode.bmp", 915, 8, kShown, "Close program"},
      {"Skins\\Button\\Common\\bd.bmp", 910, 8, kHidden},
      {"Skins\\Button\\Common\\dictionary.bmp", 840, 8, kHidden},
      {"Skins\\Button\\Common\\view_video.bmp", 6, 181, kHidden},
      {"Skins\\Button\\Common\\app_close.bmp", 817, 9, kHidden},
  };
  return rows;
}

// Compares the base table directly, then with variant 1, then with a list of per-case patches.
// Each case states only the rows that differ from the base, and rows it does not name must still
// match in full.
TEST(SkinButtons, MainTitleBar) {
  EXPECT_EQ(TitleRows(FixedSkinLayout(61)), MainTitleMeeting());

  // Copies the shared rows before editing. Variant 1 changes a single thing in this table, the
  // picture of row 4, which turns from maximize to restore.
  std::vector<ButtonRow> restored = MainTitleMeeting();
  restored[4].picture = "Skins\\Button\\Common\\Restore_Program.bmp";
  EXPECT_EQ(TitleRows(FixedSkinLayout(61), 1, 1), restored);

  // One patched row. The values are absolute and replace x, y and shown together, so a case that
  // only shows a row must repeat its position, as "52" does with 6, 181. Picture and tip cannot be
  // changed here.
  struct Move {
    size_t row;
    int x, y;
    bool shown;
  };
  struct Case {
    const char* name;
    int site;
    int loginMode;
    int originalSite;
    bool d9;
    int lecturer;
    std::vector<Move> changes;
  };
  // In class mode row 0 is hidden and the next two each move one place left: row 1 from 727 to
  // 632, row 2 from 822 to 727. Option D9 lowers the four mode buttons to y 9 and changes their x.
  // Some original codes keep their own x for rows 1 and 2: with 128 and D9 they stay at 769 and
  // 864. An empty change list, as for "86 lecturer", expects the base table as it is.
  const Case cases[] = {
      {"D9", 61, 0, -1, true, 1, {{0, 636, 9, kShown}, {1, 715, 9, kShown}, {2, 795, 9, kShown}, {7, 875, 9, kShown}}},
      {"class mode", 61, 1, -1, false, 1, {{0, 632, 8, kHidden}, {1, 632, 8, kShown}, {2, 727, 8, kShown}, {7, 915, 8, kHidden}}},
      {"class mode with D9", 61, 2, -1, true, 1,
       {{0, 636, 9, kHidden}, {1, 636, 9, kShown}, {2, 715, 9, kShown}, {7, 875, 9, kHidden}}},
      {"52", 52, 0, -1, false, 1, {{10, 6, 181, kShown}}},
      {"86 not lecturer", 86, 0, -1, false, 0, {{9, 840, 8, kShown}}},
      {"86 lecturer", 86, 0, -1, false, 1, {}},
      {"117", 117, 0, -1, false, 1, {{0, 822, 8, kShown}}},
      {"117 with 111", 117, 0, 111, false, 1, {{0, 632, 8, kShown}, {1, 769, 8, kShown}, {2, 864, 8, kShown}}},
      {"128 with D9", 100, 0, 128, true, 1, {{0, 636, 9, kShown}, {1, 769, 9, kShown}, {2, 864, 9, kShown}, {7, 875, 9, kShown}}},
      {"129 class", 100, 1, 129, false, 1, {{0, 632, 8, kHidden}, {1, 769, 8, kShown}, {2, 864, 8, kShown}, {7, 915, 8, kHidden}}},
      {"135", 100, 0, 135, false, 1,
       {{0, 568, 8, kShown}, {1, 628, 8, kShown}, {2, 688, 8, kShown}, {7, 748, 8, kShown}, {11, 817, 9, kShown}}},
      {"135 lecture", 100, 2, 135, false, 1,
       {{0, 568, 8, kHidden}, {1, 686, 8, kShown}, {2, 748, 8, kShown}, {7, 748, 8, kHidden}, {11, 817, 9, kShown}}},
  };
  for (const Case& c : cases) {
    FixedSkinLayout layout(c.site, c.loginMode);
    // Cases without an original code pass -1. Both fields must be set before TitleRows runs,
    // because the rows are worked out during that call.
    layout.state.originalSiteCode = c.originalSite;
    layout.state.optionD9 = c.d9;
    std::vector<ButtonRow> expected = MainTitleMeeting();
    // The row number indexes the copied base table directly, so a case may only name rows 0 to 11.
    for (const Move& m : c.changes) {
      expected[m.row].x = m.x;
      expected[m.row].y = m.y;
      expected[m.row].shown = m.shown;
    }
    EXPECT_EQ(TitleRows(layout, c.lecturer), expected) << c.name;
  }
}

// Site 60 uses a shorter table than the twelve-row bar, with its own x values and the maximize
// button hidden by default.
TEST(SkinButtons, ShortTitleBarHasSixRows) {
  FixedSkinLayout layout(60);
  const std::vector<ButtonRow> rows = TitleRows(layout);
  ASSERT_EQ(rows.size(), 6u);  // rows 6 to 8 of the nine asked for return false
  EXPECT_EQ(rows[0], (ButtonRow{"Skins\\Button\\Common\\Go_Conf_Room.bmp", 666, 8, kShown}));
  EXPECT_EQ(rows[4], (ButtonRow{"Skins\\Button\\Common\\Maximize_Program.bmp", 975, 13, kHidden, "Maximize"}));
  EXPECT_EQ(rows[5], (ButtonRow{"Skins\\Button\\Common\\Exit_room.bmp", 997, 13, kShown, "Close program"}));
  // Changes the layout that has already been read once. The next read shows row 4, so the result
  // follows the current state and is not kept from the first call.
  layout.state.editionFlag1 = true;
  EXPECT_TRUE(TitleRows(layout)[4].shown);
  EXPECT_EQ(TitleRows(FixedSkinLayout(53)).size(), 6u);
}

// The table for site 87 is the first ten rows of the wide title bar plus a video button of its own
// as row 10, eleven in all, which matches the count tested for this site.
TEST(SkinButtons, SupportTitleBar) {
  FixedSkinLayout layout(87);
  layout.state.optionD9 = true;  // not applied to this table
  // Two separate calls supply the begin and end iterators. That is valid only because
  // MainTitleMeeting returns a reference to one static vector; returning by value would pair
  // iterators of two different objects.
  std::vector<ButtonRow> expected(MainTitleMeeting().begin(), MainTitleMeeting().begin() + 10);
  expected.push_back({"Skins\\Button\\Common\\pt_video.bmp", 860, 6, kHidden});
  EXPECT_EQ(TitleRows(layout), expected);

  // With both fields set, row 10 becomes visible, row 0 is hidden, and rows 1 and 2 close up to
  // 632 and 727, the same shift as class mode in the wide title bar.
  layout.state.optionC19 = true;
  layout.state.loginMode = 2;
  const std::vector<ButtonRow> rows = TitleRows(layout);
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[10], (ButtonRow{"Skins\\Button\\Common\\pt_video.bmp", 860, 6, kShown, ""}));
  EXPECT_FALSE(rows[0].shown);
  EXPECT_EQ(rows[1].x, 632);
  EXPECT_EQ(rows[2].x, 727);
}

// Site 121 returns true for a title row yet writes nothing into the record. A caller therefore
// cannot take true as proof that the record was filled, and should initialize it before the call.
TEST(SkinButtons, TitleBarOfOtherEditionsFillsNothing) {
  SkinButtonInfo info;
  std::memset(&info, 0x33, sizeof info);
  SkinButtonInfo copy = info;
  EXPECT_TRUE(FixedSkinLayout(121).GetConfRoomButton(0, info, 0, 0));
  EXPECT_EQ(std::memcmp(&info, &copy, sizeof copy), 0);
}

// Checks visibility alone, for three modes per site with room type 2. Each expected number lists
// the visible row indexes in order, so 1235 means rows 1, 2, 3 and 5 are shown while 0 and 4 are
// hidden.
TEST(SkinButtons, TalkControlVisibleRows) {
  struct Case {
    int site;
    int mode0, mode1, mode2;  // visible rows as digits
  };
  const Case cases[] = {
      {45, 1235, 1235, 1235}, {46, 1235, 1235, 1235}, {52, 1235, 1235, 1235}, {53, 25, 25, 25},   {54, 25, 25, 25},
      {57, 25, 25, 25},       {62, 25, 25, 25},       {56, 245, 235, 245},    {93, 245, 235, 245}, {99, 245, 235, 245},
      {101, 245, 235, 245},   {117, 245, 235, 245},   {120, 245, 235, 245},   {75, 235, 235, 245}, {63, 25, 235, 245},
      {109, 25, 235, 245},
  };
  // Appends the index of each visible row as a decimal digit. With rows 2 and 5 shown the value
  // goes 0, 2, 25. One digit per row is enough because the table has six rows.
  const auto digits = [](const std::vector<ButtonRow>& rows) {
    int value = 0;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].shown) value = value * 10 + static_cast<int>(i);
    return value;
  };
  for (const Case& c : cases) {
    const int expected[] = {c.mode0, c.mode1, c.mode2};
    for (int mode = 0; mode <= 2; ++mode) {
      const std::vector<ButtonRow> rows = SKIN_ROWS(FixedSkinLayout(c.site, mode, 2), GetTalkControlButton);
      ASSERT_EQ(rows.size(), 6u);
      // Row 0 shown makes the digits start with 0, which the number drops.
      EXPECT_EQ(digits(rows), expected[mode]) << "SiteCode " << c.site << " mode " << mode;
    }
  }
  EXPECT_TRUE(SKIN_ROWS(FixedSkinLayout(121), GetTalkControlButton).empty());
}

// Covers what the visibility test leaves out. Pictures are checked on site 63 and 109, positions
// over a list of site, mode, room type and original code.
TEST(SkinButtons, TalkControlPicturesAndPositions) {
  // Rows 1 and 3 share one position and rows 2 and 4 another, so the request buttons lie exactly
  // over the permission buttons. The visible rows here are 2 and 5, the 25 listed for site 63 in
  // mode 0.
  const std::vector<ButtonRow> meeting = SKIN_ROWS(FixedSkinLayout(63), GetTalkControlButton);
  const std::vector<ButtonRow> expected = {
      {"Skins\\Button\\Common\\Audio_All.bmp", 115, 7, kHidden},
      {"Skins\\Button\\Common\\TalkPermission_on.bmp", 8, 177, kHidden},
      {"Skins\\Button\\Common\\CtrlPermission_on.bmp", 110, 177, kShown},
      {"Skins\\Button\\Common\\Rqst_TalkPermission.bmp", 8, 177, kHidden},
      {"Skins\\Button\\Common\\Rqst_CtrlPermission.bmp", 110, 177, kHidden},
      {"Skins\\Button\\Common\\DesktopShareStart.bmp", 5, 177, kShown},
  };
  EXPECT_EQ(meeting, expected);
  // Variant 1 picks the pictures of the opposite state: on becomes off for the two permission
  // buttons, and the share start button becomes stop.
  const std::vector<ButtonRow> off = SKIN_ROWS(FixedSkinLayout(63), GetTalkControlButton, 1);
  EXPECT_EQ(off[1].picture, "Skins\\Button\\Common\\TalkPermission_off.bmp");
  EXPECT_EQ(off[2].picture, "Skins\\Button\\Common\\CtrlPermission_off.bmp");
  EXPECT_EQ(off[5].picture, "Skins\\Button\\Common\\DesktopShareStop.bmp");

  struct Pos {
    int x, y;
  };
  struct Case {
    const char* name;
    int site, mode, type, originalSite;
    Pos rows[6];
  };
  // In many class-mode cases rows 1 to 4 fall on one point, for example 93, 177 at site 45.
  // Original code 133 moves rows 0 to 4 down by 100, from 7 to 107 and from 177 to 277, but leaves
  // row 5 at 177. "grouped" and "112 mode 2" split the rows over several points, so they catch a
  // change that treats them as one block.
  const Case cases[] = {
      {"79", 79, 0, 2, -1, {{115, 7}, {8, 177}, {209, 177}, {8, 177}, {209, 177}, {5, 177}}},
      {"133", 100, 0, 2, 133, {{115, 107}, {8, 277}, {110, 277}, {8, 277}, {110, 277}, {5, 177}}},
      {"109", 109, 0, 2, -1, {{110, 7}, {8, 177}, {110, 177}, {8, 177}, {110, 177}, {5, 177}}},
      {"45 class", 45, 1, 2, -1, {{115, 7}, {93, 177}, {93, 177}, {93, 177}, {93, 177}, {7, 177}}},
      {"52 class", 52, 2, 2, -1, {{115, 7}, {93, 177}, {93, 177}, {93, 177}, {93, 177}, {7, 177}}},
      {"L11 mode 1", 63, 1, 2, -1, {{0, 0}, {108, 219}, {108, 219}, {108, 219}, {108, 219}, {3, 219}}},
      {"L11 mode 2", 63, 2, 30, -1, {{0, 0}, {93, 219}, {93, 219}, {93, 219}, {93, 219}, {9, 219}}},
      {"L12 mode 1", 63, 1, 3, -1, {{0, 0}, {108, 296}, {108, 296}, {108, 296}, {108, 296}, {3, 296}}},
      {"L12 mode 2", 63, 2, 3, -1, {{0, 0}, {93, 294}, {93, 294}, {93, 294}, {93, 294}, {3, 294}}},
      {"L14", 63, 2, 5, -1, {{0, 0}, {93, 202}, {93, 202}, {93, 202}, {93, 202}, {3, 202}}},
      {"L16 stays", 63, 1, 7, -1, {{115, 7}, {93, 177}, {93, 177}, {93, 177}, {93, 177}, {7, 177}}},
      {"grouped", 58, 1, 12, -1, {{0, 0}, {113, 219}, {113, 219}, {113, 219}, {9, 219}, {7, 177}}},
      {"112 mode 2", 100, 2, 2, 112, {{0, 0}, {115, 202}, {115, 202}, {93, 219}, {93, 219}, {9, 219}}},
  };
  for (const Case& c : cases) {
    FixedSkinLayout layout(c.site, c.mode, c.type);
    layout.state.originalSiteCode = c.originalSite;
    const std::vector<ButtonRow> rows = SKIN_ROWS(layout, GetTalkControlButton);
    ASSERT_EQ(rows.size(), 6u) << c.name;
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(rows[i].x, c.rows[i].x) << c.name << " row " << i;
      EXPECT_EQ(rows[i].y, c.rows[i].y) << c.name << " row " << i;
    }
  }

  // In mode 2 with room type 2, rows 2 and 4 take the talk-permission pictures, where the meeting
  // table above has the control-permission ones. The row index alone therefore does not tell which
  // picture a button shows.
  const std::vector<ButtonRow> seminar = SKIN_ROWS(FixedSkinLayout(63, 2, 2), GetTalkControlButton);
  EXPECT_EQ(seminar[2].picture, "Skins\\Button\\Common\\TalkPermission_on.bmp");
  EXPECT_EQ(seminar[4].picture, "Skins\\Button\\Common\\Rqst_TalkPermission.bmp");
  // Site 109 has its own picture for row 0 with variant 1, AllTalkPermission_off. In mode 1 with
  // variant 0 the row is back to the Audio_All picture used by site 63.
  EXPECT_EQ(SKIN_ROWS(FixedSkinLayout(109), GetTalkControlButton, 1)[0].picture,
            "Skins\\Button\\Common\\AllTalkPermission_off.bmp");
  EXPECT_EQ(SKIN_ROWS(FixedSkinLayout(109, 1, 2), GetTalkControlButton)[0].picture, "Skins\\Button\\Common\\Audio_All.bmp");
}

// Both variants are read for each case and must agree on position. The tip names the state
// opposite to the picture: mic_on comes with "Mic Off" and mic_off with "Mic On".
TEST(SkinButtons, VolumePanel) {
  struct Case {
    const char* name;
    int site;
    int originalSite;
    bool d9;
    const char* folder;
    int micX, micY, spkX, spkY;
  };
  // D9 moves the plain layouts to 5, 4 and 108, 4, from 7, 1 on the classic side and from 8, 5 on
  // the other. The last four cases stay at 8, 2 and 84, 2 with D9 on or off, so their site rule
  // wins over the option. Sites 113 and 114 use Button\\Common here, not the Tarv folder of their
  // title bars.
  const Case cases[] = {
      {"classic", 45, -1, false, "Skins\\", 7, 1, 83, 1},
      {"classic D9", 46, -1, true, "Skins\\", 5, 4, 108, 4},
      {"skin", 60, -1, false, "Skins\\Button\\Common\\", 8, 5, 110, 5},
      {"skin D9", 60, -1, true, "Skins\\Button\\Common\\", 5, 4, 108, 4},
      {"113 D9", 113, -1, true, "Skins\\Button\\Common\\", 8, 2, 84, 2},
      {"114", 114, -1, false, "Skins\\Button\\Common\\", 8, 2, 84, 2},
      {"111", 100, 111, true, "Skins\\Button\\Common\\", 8, 2, 84, 2},
      {"129", 100, 129, false, "Skins\\Button\\Common\\", 8, 2, 84, 2},
  };
  for (const Case& c : cases) {
    FixedSkinLayout layout(c.site);
    layout.state.originalSiteCode = c.originalSite;
    layout.state.optionD9 = c.d9;
    // Held as a std::string so that + joins it with the file name below; two plain character
    // pointers cannot be added.
    const std::string folder = c.folder;
    EXPECT_EQ(SKIN_ROWS(layout, GetVolumePanelButton),
              (std::vector<ButtonRow>{{folder + "mic_on.bmp", c.micX, c.micY, kShown, "Mic Off"},
                                      {folder + "spk_on.bmp", c.spkX, c.spkY, kShown, "Speaker Off"}}))
        << c.name;
    EXPECT_EQ(SKIN_ROWS(layout, GetVolumePanelButton, 1),
              (std::vector<ButtonRow>{{folder + "mic_off.bmp", c.micX, c.micY, kShown, "Mic On"},
                                      {folder + "spk_off.bmp", c.spkX, c.spkY, kShown, "Speaker On"}}))
        << c.name;
  }
  EXPECT_TRUE(SKIN_ROWS(FixedSkinLayout(121), GetVolumePanelButton).empty());
}

// Checks the whole 25-row toolbar on site 60 first, then only the rows that options and other
// sites change.
TEST(SkinButtons, DocumentToolBarOfTheSkinFamily) {
  const std::vector<ButtonRow> rows = SKIN_ROWS(FixedSkinLayout(60), GetDocToolButton);
  ASSERT_EQ(rows.size(), 25u);
  // Two pairs share an x: rows 2 and 8 at 66, and rows 22 and 23 at 754. The visibility check in
  // the loop hides rows 2 and 22, so only one button of each pair is seen at a time.
  const int xs[] = {8, 37, 66, 106, 135, 175, 204, 244, 66, 273, 302, 342, 371,
                    411, 440, 469, 498, 538, 567, 596, 636, 665, 754, 754, 776};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].x, xs[i]) << i;
    EXPECT_EQ(rows[i].y, 5) << i;
    // Calling rfind with start position 0 can match only at the beginning, so a result of 0 means
    // the picture path starts with this prefix.
    EXPECT_EQ(rows[i].picture.rfind("Skins\\button\\drawing\\doctool_", 0), 0u) << rows[i].picture;
    EXPECT_EQ(rows[i].shown, i != 2 && i != 22 && i != 24) << i;
  }
  EXPECT_EQ(rows[0], (ButtonRow{"Skins\\button\\drawing\\doctool_openl.bmp", 8, 5, kShown, "Open local document"}));
  EXPECT_EQ(rows[7].tip, "...");
  EXPECT_EQ(rows[15], (ButtonRow{"Skins\\button\\drawing\\doctool_arc.bmp", 469, 5, kShown, "Ellipse"}));
  EXPECT_EQ(rows[16].tip, "Filled Ellipse");
  EXPECT_EQ(rows[22], (ButtonRow{"Skins\\button\\drawing\\doctool_option.bmp", 754, 5, kHidden, "Document Appearance"}));
  EXPECT_EQ(rows[23], (ButtonRow{"Skins\\button\\drawing\\doctool_pton.bmp", 754, 5, kShown, "Full Screen Presentation Mode"}));
  EXPECT_EQ(rows[24], (ButtonRow{"Skins\\button\\drawing\\doctool_dcoff.bmp", 776, 5, kHidden, "Disable drawing"}));
  // In variant 1 the last two buttons change to their other state. Row 24 changes its tip along
  // with the picture, from "Disable drawing" to "Enable drawing".
  const std::vector<ButtonRow> second = SKIN_ROWS(FixedSkinLayout(60), GetDocToolButton, 1);
  EXPECT_EQ(second[23].picture, "Skins\\button\\drawing\\doctool_ptoff.bmp");
  EXPECT_EQ(second[24].picture, "Skins\\button\\drawing\\doctool_dcon.bmp");
  EXPECT_EQ(second[24].tip, "Enable drawing");

  // Option D31 shows row 24 and moves row 23 seven pixels to the left, from 754 to 747.
  FixedSkinLayout d31(60);
  d31.state.optionD31 = true;
  const std::vector<ButtonRow> withD31 = SKIN_ROWS(d31, GetDocToolButton);
  EXPECT_EQ(withD31[23].x, 747);
  EXPECT_TRUE(withD31[24].shown);

  // With original code 128, rows 17 to 21 each move 58 pixels left, for example row 17 from 538 to
  // 480. Row 16 keeps 498, so it now stands to the right of row 17: index order is not screen
  // order here.
  FixedSkinLayout site128(100);
  site128.state.originalSiteCode = 128;
  const std::vector<ButtonRow> moved = SKIN_ROWS(site128, GetDocToolButton);
  const std::pair<size_t, int> movedXs[] = {{15, 440}, {16, 498}, {17, 480}, {18, 509}, {19, 538},
                                            {20, 578}, {21, 607}, {22, 637}, {23, 710}};
  for (const auto& [row, x] : movedXs) EXPECT_EQ(moved[row].x, x) << row;

  // Site 71 takes row 19 out of the sequence and puts it at 675. Rows 20 and 21 each move 29
  // pixels left, from 636 to 607 and from 665 to 636, while row 18 stays at 567.
  const std::vector<ButtonRow> site71 = SKIN_ROWS(FixedSkinLayout(71), GetDocToolButton);
  const std::pair<size_t, int> site71Xs[] = {{18, 567}, {19, 675}, {20, 607}, {21, 636}, {22, 0}, {23, 766}};
  for (const auto& [row, x] : site71Xs) EXPECT_EQ(site71[row].x, x) << row;

  EXPECT_FALSE(SKIN_ROWS(FixedSkinLayout(79), GetDocToolButton)[23].shown);
  EXPECT_EQ(SKIN_ROWS(FixedSkinLayout(59), GetDocToolButton)[1].tip, "내 자료");
  EXPECT_TRUE(SKIN_ROWS(FixedSkinLayout(121), GetDocToolButton).empty());
}

// Sites 45 and 46 both have 24 rows, one fewer than the toolbar above, but lay them out
// differently: 45 as a horizontal strip, 46 mostly as a vertical one.
TEST(SkinButtons, DocumentToolBarOfTheClassicFamily) {
  const std::vector<ButtonRow> site45 = SKIN_ROWS(FixedSkinLayout(45), GetDocToolButton);
  ASSERT_EQ(site45.size(), 24u);
  const int xs[] = {7, 33, 61, 105, 131, 175, 201, 235, 261, 289, 315, 349,
                    375, 409, 435, 461, 487, 521, 547, 573, 617, 645, 730, 730};
  // Rows 5 and 6 sit one pixel lower than the rest. The last two rows share x 730 and are both
  // hidden, which leaves 22 visible buttons.
  for (size_t i = 0; i < site45.size(); ++i) {
    EXPECT_EQ(site45[i].x, xs[i]) << i;
    EXPECT_EQ(site45[i].y, (i == 5 || i == 6) ? 9 : 8) << i;
    EXPECT_EQ(site45[i].shown, i < 22) << i;
  }
  EXPECT_EQ(site45[23], (ButtonRow{"Skins\\doctool_fullscr.bmp", 730, 8, kHidden, "Full Screen Presentation Mode"}));

  const std::vector<ButtonRow> site46 = SKIN_ROWS(FixedSkinLayout(46), GetDocToolButton);
  ASSERT_EQ(site46.size(), 24u);
  // Rows 0 to 2 and 7 to 9 form a single column at x 13 with a step of 40 pixels. The others, up
  // to row 21, stand in pairs at x 5 and 35, from y 282 to 492 in steps of 30. The last two rows
  // are outside the strip, at 617, 8.
  const POINT places[] = {{13, 19}, {13, 59}, {13, 99}, {5, 282}, {35, 282}, {5, 312},  {35, 312}, {13, 139},
                          {13, 179}, {13, 219}, {5, 342}, {35, 342}, {5, 372}, {35, 372}, {5, 402},  {35, 402},
                          {5, 432},  {35, 432}, {5, 462}, {35, 462}, {5, 492}, {35, 492}, {617, 8},  {617, 8}};
  for (size_t i = 0; i < site46.size(); ++i) {
    EXPECT_EQ(site46[i].x, places[i].x) << i;
    EXPECT_EQ(site46[i].y, places[i].y) << i;
    // The first two buttons have five frames and the rest have four. Code that cuts the picture
    // into frames has to use this value, not a fixed number.
    EXPECT_EQ(site46[i].frames, i < 2 ? 5 : 4) << i;
  }
}

// Uses site 121, which has no docked toolbar rows but does have this palette, so an empty
// GetDocToolButton table does not mean that the site has no drawing buttons.
TEST(SkinButtons, FloatingDrawingPalette) {
  const std::vector<ButtonRow> rows = SKIN_ROWS(FixedSkinLayout(121), GetDocDrawToolButton);
  ASSERT_EQ(rows.size(), 22u);
  const POINT places[] = {{8, 8},   {39, 8},   {70, 8},   {101, 8},  {132, 8},  {8, 8},    {39, 8},   {8, 44},
                          {8, 44},  {39, 44},  {70, 44},  {101, 44}, {132, 44}, {8, 80},   {39, 80},  {70, 80},
                          {101, 80}, {132, 80}, {8, 116}, {39, 116}, {70, 116}, {101, 116}};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].x, places[i].x) << i;
    EXPECT_EQ(rows[i].y, places[i].y) << i;
    // Hides rows 0 to 6, the complete line at y 8, and row 8, which would cover row 7. The visible
    // palette therefore starts at y 44.
    EXPECT_EQ(rows[i].shown, i == 7 || i >= 9) << i;
    EXPECT_EQ(rows[i].picture.rfind("Skins\\button\\drawing\\", 0), 0u) << i;
  }
  EXPECT_EQ(rows[21].tip, "Select pen width");
}

// The table has the same three buttons in each case, and all stay visible; only positions change.
TEST(SkinButtons, SharedFolderUploadBar) {
  struct Case {
    int site;
    bool d9;
    int x0, x1, x2, y;
  };
  // Site 79 shifts all three buttons right by 97 pixels, from 105, 144 and 187 to 202, 241 and
  // 284. Its two cases differ only in D9, which leaves x alone and moves y from 5 to 6.
  const Case cases[] = {{60, false, 105, 144, 187, 5}, {121, true, 97, 138, 181, 6}, {79, false, 202, 241, 284, 5},
                        {79, true, 202, 241, 284, 6}};
  for (const Case& c : cases) {
    FixedSkinLayout layout(c.site);
    layout.state.optionD9 = c.d9;
    EXPECT_EQ(SKIN_ROWS(layout, GetDocWhiteButton),
              (std::vector<ButtonRow>{{"Skins\\Button\\DocWhite\\Upload.bmp", c.x0, c.y, kShown},
                                      {"Skins\\Button\\DocWhite\\Download.bmp", c.x1, c.y, kShown},
                                      {"Skins\\Button\\DocWhite\\Delete.bmp", c.x2, c.y, kShown}}))
        << c.site;
  }
}

TEST(SkinButtons, SharedWebPageBar) {
  // Rows 5 and 6, block and share, both stand at 940, and the second is hidden. In the nine-row
  // table of site 60 they have separate places, 557 and 639, and both are shown.
  const std::vector<ButtonRow> classic = SKIN_ROWS(FixedSkinLayout(45), GetWebShareButton);
  EXPECT_EQ(classic, (std::vector<ButtonRow>{{"Skins\\url_prev.bmp", 13, 6, kShown, "Back"},
                                             {"Skins\\url_next.bmp", 47, 6, kShown, "Forword"},
                                             {"Skins\\url_stop.bmp", 81, 6, kShown, "Stop"},
                                             {"Skins\\url_refresh.bmp", 115, 6, kShown, "Refresh"},
                                             {"Skins\\url_go.bmp", 881, 6, kShown, "Open"},
                                             {"Skins\\url_block.bmp", 940, 6, kShown, "Open"},
                                             {"Skins\\url_share.bmp", 940, 6, kHidden, "Open"}}));

  FixedSkinLayout skin(60);
  const std::vector<ButtonRow> rows = SKIN_ROWS(skin, GetWebShareButton);
  EXPECT_EQ(rows, (std::vector<ButtonRow>{{"Skins\\Button\\Web\\url_prev.bmp", 16, 6, kShown, "Back"},
                                          {"Skins\\Button\\Web\\url_next.bmp", 45, 6, kShown, "Forword"},
                                          {"Skins\\Button\\Web\\url_stop.bmp", 76, 5, kShown, "Stop"},
                                          {"Skins\\Button\\Web\\url_refresh.bmp", 105, 5, kShown, "Refresh"},
                                          {"Skins\\Button\\Web\\url_go.bmp", 526, 5, kShown, "Open"},
                                          {"Skins\\Button\\Web\\url_block.bmp", 557, 5, kShown, "Open"},
                                          {"Skins\\Button\\Web\\url_share.bmp", 639, 5, kShown, "Open"},
                                          {"Skins\\Button\\Web\\contents_load.bmp", 721, 5, kHidden},
                                          {"Skins\\Button\\Web\\url_grantctrlpmss.bmp", 721, 5, kShown}}));
  // Variant 1 changes the two toggles: block turns into unblock, and granting control turns into
  // cancelling it.
  const std::vector<ButtonRow> second = SKIN_ROWS(skin, GetWebShareButton, 1);
  EXPECT_EQ(second[5].picture, "Skins\\Button\\Web\\url_unblock.bmp");
  EXPECT_EQ(second[8].picture, "Skins\\Button\\Web\\url_cancelctrlpmss.bmp");

  // Tests both sides of the limit for the contents button: an address length of 4 leaves row 7
  // hidden and 5 shows it. Row 8 has the same place, 721, 5, in the table above.
  skin.state.launchWebAddressLength = 4;
  EXPECT_FALSE(SKIN_ROWS(skin, GetWebShareButton)[7].shown);
  skin.state.launchWebAddressLength = 5;
  EXPECT_TRUE(SKIN_ROWS(skin, GetWebShareButton)[7].shown);

  const int xs79[] = {9, 38, 67, 96, 499, 530, 613, 721, 721};
  const std::vector<ButtonRow> site79 = SKIN_ROWS(FixedSkinLayout(79), GetWebShareButton);
  ASSERT_EQ(site79.size(), 9u);
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(site79[i].x, xs79[i]) << i;
  EXPECT_TRUE(SKIN_ROWS(FixedSkinLayout(121), GetWebShareButton).empty());
}

// Sites 46 and 60 differ in folder, file names and positions but share the tips. The later blocks
// cover sites that move or hide the two buttons.
TEST(SkinButtons, RecordingPanel) {
  EXPECT_EQ(SKIN_ROWS(FixedSkinLayout(46), GetRecordButton),
            (std::vector<ButtonRow>{{"Skins\\rec_start.bmp", 2, 1, kShown, "Start recording"},
                                    {"Skins\\rec_stop.bmp", 25, 1, kShown, "Stop recording"}}));
  EXPECT_EQ(SKIN_ROWS(FixedSkinLayout(60), GetRecordButton),
            (std::vector<ButtonRow>{{"Skins\\Button\\Recording\\Start_Recording.bmp", 91, 6, kShown, "Start recording"},
                                    {"Skins\\Button\\Recording\\Stop_Recording.bmp", 165, 6, kShown, "Stop recording"}}));
  // These original codes put start and stop on the same x, 77, instead of 91 and 165 as on site
  // 60. Site 114, checked after the loop, gets x 77 for its first button through its ordinary site
  // code.
  for (int original : {111, 128, 129}) {
    FixedSkinLayout layout(100);
    layout.state.originalSiteCode = original;
    const std::vector<ButtonRow> rows = SKIN_ROWS(layout, GetRecordButton);
    EXPECT_EQ(rows[0].x, 77);
    EXPECT_EQ(rows[1].x, 77);
    EXPECT_EQ(rows[1].y, 7);
  }
  EXPECT_EQ(SKIN_ROWS(FixedSkinLayout(114), GetRecordButton)[0].x, 77);
  FixedSkinLayout site133(100);
  site133.state.originalSiteCode = 133;
  // Original code 133 keeps the rows in the table but marks them hidden, unlike site 121 below,
  // which yields no rows at all.
  for (const ButtonRow& row : SKIN_ROWS(site133, GetRecordButton)) EXPECT_FALSE(row.shown);
  EXPECT_TRUE(SKIN_ROWS(FixedSkinLayout(121), GetRecordButton).empty());
}

TEST(SkinButtons, SidePanelTabs) {
  EXPECT_EQ(SKIN_ROWS(FixedSkinLayout(45), GetSidePanelTabButton),
            (std::vector<ButtonRow>{{"Skins\\unt_user.bmp", 4, 6, kHidden, "user list"},
                                    {"Skins\\unt_text.bmp", 4, 6, kShown, "text chatting"},
                                    {"Skins\\unt_doc.bmp", 68, 6, kShown, "Document sharing"}}));
  // The meeting table's first row names the text tab picture with the user-list tip.
  EXPECT_EQ(SKIN_ROWS(FixedSkinLayout(60), GetSidePanelTabButton),
            (std::vector<ButtonRow>{{"Skins\\Button\\Common\\Text_Tab.bmp", 11, 4, kHidden, "user list"},
                                    {"Skins\\Button\\Common\\Text_Tab.bmp", 11, 4, kShown, "text chatting"},
                                    {"Skins\\Button\\Common\\Doc_Tab.bmp", 82, 4, kShown, "Document sharing"}}));
  // In class mode site 60 changes to the _L pictures and shows the user list tab. The tabs then
  // stand at 12, 77 and 135, where the meeting table has its two visible ones at 11 and 82.
  const std::vector<ButtonRow> class60 = {{"Skins\\Button\\Common\\Paticipant_Tab_L.bmp", 12, 4, kShown, "user list"},
                                          {"Skins\\Button\\Common\\Text_Tab_L.bmp", 77, 4, kShown, "text chatting"},
                                          {"Skins\\Button\\Common\\Doc_Tab_L.bmp", 135, 4, kShown, "Document sharing"}};
  EXPECT_EQ(SKIN_ROWS(FixedSkinLayout(60, 1), GetSidePanelTabButton), class60);

  // Tabs 0 and 1 are checked for visibility and tabs 1 and 2 for x. Pictures and tips are left to
  // the full tables above.
  struct Case {
    const char* name;
    int site, mode;
    bool f24;
    bool shown0, shown1;
    int x1, x2, y;
  };
  // When a tab is hidden the following ones close up. Site 59 hides the text tab and gives the
  // document tab the same x, 11 in a meeting and 77 in class. With F24 in class mode the user list
  // goes and the text tab takes its place at 12. Sites 113 and 114 use 12 and 67 in both the
  // meeting and the class case.
  const Case cases[] = {
      {"59 meeting", 59, 0, false, kHidden, kHidden, 11, 11, 4},
      {"59 class", 59, 2, false, kShown, kHidden, 77, 77, 4},
      {"F24 class", 60, 1, true, kHidden, kShown, 12, 67, 4},
      {"F24 meeting", 60, 0, true, kHidden, kShown, 11, 82, 4},
      {"113 meeting", 113, 0, false, kHidden, kShown, 12, 67, 4},
      {"114 class", 114, 2, false, kHidden, kShown, 12, 67, 4},
  };
  for (const Case& c : cases) {
    FixedSkinLayout layout(c.site, c.mode);
    layout.state.optionF24 = c.f24;
    const std::vector<ButtonRow> rows = SKIN_ROWS(layout, GetSidePanelTabButton);
    ASSERT_EQ(rows.size(), 3u) << c.name;
    EXPECT_EQ(rows[0].shown, c.shown0) << c.name;
    EXPECT_EQ(rows[1].shown, c.shown1) << c.name;
    EXPECT_EQ(rows[1].x, c.x1) << c.name;
    EXPECT_EQ(rows[2].x, c.x2) << c.name;
    EXPECT_EQ(rows[2].y, c.y) << c.name;
  }
  EXPECT_TRUE(SKIN_ROWS(FixedSkinLayout(121), GetSidePanelTabButton).empty());
}

TEST(SkinButtons, LobbyBar) {
  const std::vector<ButtonRow> classic = SKIN_ROWS(FixedSkinLayout(45), GetLobbyButton);
  ASSERT_EQ(classic.size(), 6u);
  EXPECT_EQ(classic[5], (ButtonRow{"Skins\\room_close.bmp", 265, 4, kShown}));
  // Site 46 hides rows 1 to 3, and the two buttons after them move left to 69 and 117.
  const std::vector<ButtonRow> site46 = SKIN_ROWS(FixedSkinLayout(46), GetLobbyButton);
  EXPECT_FALSE(site46[1].shown || site46[2].shown || site46[3].shown);
  EXPECT_EQ(site46[4].x, 69);
  EXPECT_EQ(site46[5].x, 117);

  const char* pictures[] = {"room_refresh.bmp", "room_create.bmp",   "room_update.bmp", "room_delete.bmp",
                            "room_check_device.bmp", "room_close.bmp", "room_pos_up.bmp", "room_pos_down.bmp",
                            "room_wusers.bmp",  "room_rusers.bmp"};
  // Rows 5, 6 and 7 all stand at 265, 4, and all three are reported as visible, so this table does
  // not decide which of them is on top.
  const POINT places[] = {{21, 4}, {69, 4}, {117, 4}, {165, 4}, {218, 4}, {265, 4}, {265, 4}, {265, 4}, {5, 51}, {86, 51}};
  for (int variant : {0, 1}) {
    const std::vector<ButtonRow> rows = SKIN_ROWS(FixedSkinLayout(121), GetLobbyButton, variant);
    ASSERT_EQ(rows.size(), 10u);
    for (size_t i = 0; i < rows.size(); ++i) {
      // For this bar the variant selects the folder, room for 0 and Common for 1. File names,
      // places and visibility must be equal in both.
      const std::string folder = variant == 0 ? "Skins\\Button\\room\\" : "Skins\\Button\\Common\\";
      EXPECT_EQ(rows[i], (ButtonRow{folder + pictures[i], places[i].x, places[i].y, i < 8})) << i;
    }
  }

  // Original code 150 hides rows 1 to 3 and both position buttons. Rows 4 and 5 move to 69 and
  // 117, the places that rows 1 and 2 have in the full table.
  FixedSkinLayout site150(100);
  site150.state.originalSiteCode = 150;
  const std::vector<ButtonRow> rows150 = SKIN_ROWS(site150, GetLobbyButton);
  for (size_t i : {1, 2, 3, 6, 7}) EXPECT_FALSE(rows150[i].shown) << i;
  EXPECT_EQ(rows150[4].x, 69);
  EXPECT_EQ(rows150[5].x, 117);
  // The two user buttons, rows 8 and 9, are hidden at site 121 and become visible with original
  // code 153.
  FixedSkinLayout site153(100);
  site153.state.originalSiteCode = 153;
  EXPECT_TRUE(SKIN_ROWS(site153, GetLobbyButton)[8].shown);
  EXPECT_TRUE(SKIN_ROWS(site153, GetLobbyButton)[9].shown);
  // On site 66 user type 3 loses the device check button, and the close button moves from 265 to
  // 218, the place left free. Setting the type back to 0 on the same layout brings the button
  // back.
  FixedSkinLayout supporter(66);
  supporter.state.userType = 3;
  const std::vector<ButtonRow> rows66 = SKIN_ROWS(supporter, GetLobbyButton);
  EXPECT_FALSE(rows66[4].shown);
  EXPECT_EQ(rows66[5].x, 218);
  supporter.state.userType = 0;
  EXPECT_TRUE(SKIN_ROWS(supporter, GetLobbyButton)[4].shown);
}

// The nine direction buttons form a three by three grid, checked at its corners and centre: 21,
// 312, then 62, 353, then 104, 395. The zoom buttons lie below it at y 448 and the close button
// apart at 325, 5. Picture and tip are compared together, so exchanging the tips of rows 9 and 10
// fails the test.
TEST(SkinButtons, CameraControlKeepsItsZoomTips) {
  const std::vector<ButtonRow> rows = SKIN_ROWS(FixedSkinLayout(121), GetCameraControlButton);
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0], (ButtonRow{"Skins\\button\\camctrl\\cclefttop.bmp", 21, 312, kShown, "왼쪽 위로 이동"}));
  EXPECT_EQ(rows[4], (ButtonRow{"Skins\\button\\camctrl\\ccorigin.bmp", 62, 353, kShown, "초기 위치로 이동"}));
  EXPECT_EQ(rows[8], (ButtonRow{"Skins\\button\\camctrl\\ccrightbottom.bmp", 104, 395, kShown, "오른쪽 아래로 이동"}));
  EXPECT_EQ(rows[9], (ButtonRow{"Skins\\button\\camctrl\\cczoomin.bmp", 23, 448, kShown, "축소"}));
  EXPECT_EQ(rows[10], (ButtonRow{"Skins\\button\\camctrl\\cczoomout.bmp", 86, 448, kShown, "확대"}));
  EXPECT_EQ(rows[11], (ButtonRow{"Skins\\button\\camctrl\\ccquit.bmp", 325, 5, kShown, "닫기"}));
}

// Collects tables too small for a test of their own. The first group uses site 121 on purpose:
// many tables above are empty for it, while these still have rows.
TEST(SkinButtons, SmallTables) {
  FixedSkinLayout layout(121);
  // Rows 5 and 6, the recording buttons, cover rows 2 and 3 at 672, 73 and 672, 187, and all four
  // are reported as visible. The two mode buttons also share a place, but there the second one is
  // hidden.
  EXPECT_EQ(SKIN_ROWS(layout, GetSnapshotButton, 1),
            (std::vector<ButtonRow>{{"Skins\\snapshoot_mode1.bmp", 658, 1, kShown},
                                    {"Skins\\snapshoot_mode2.bmp", 658, 1, kHidden},
                                    {"Skins\\snapshoot_retry.bmp", 672, 73, kShown},
                                    {"Skins\\snapshoot_share.bmp", 672, 187, kShown},
                                    {"Skins\\snapshoot_close.bmp", 672, 371, kShown},
                                    {"Skins\\snapshoot_recstop.bmp", 672, 73, kShown},
                                    {"Skins\\snapshoot_recshare.bmp", 672, 187, kShown}}));
  // With variant 0 the third button shows a GIF instead of the retry bitmap, so a picture loader
  // cannot assume that every button is a BMP.
  EXPECT_EQ(SKIN_ROWS(layout, GetSnapshotButton)[2].picture, "Skins\\snapshoot.gif");
  EXPECT_EQ(SKIN_ROWS(layout, GetPageBarButton),
            (std::vector<ButtonRow>{{"Skins\\Button\\Common\\pt_menu.bmp", 9, 7, kShown},
                                    {"Skins\\Button\\Common\\pt_prev.bmp", 102, 6, kShown},
                                    {"Skins\\Button\\Common\\pt_next.bmp", 563, 6, kShown},
                                    {"Skins\\Button\\Common\\pt_close.bmp", 615, 7, kShown},
                                    {"Skins\\Button\\Common\\pt_video.bmp", 690, 7, kShown}}));
  EXPECT_EQ(SKIN_ROWS(layout, GetPageBarButton, 1)[3].picture, "Skins\\Button\\Common\\pt_quit.bmp");
  // The last three rows reuse the places of the first three, 7, 35 and 75 at y 23, and all seven
  // are reported as visible.
  EXPECT_EQ(SKIN_ROWS(layout, GetPlayerButton),
            (std::vector<ButtonRow>{{"Skins\\Button\\player\\open.bmp", 7, 23, kShown, "Open"},
                                    {"Skins\\Button\\player\\play.bmp", 35, 23, kShown, "Play"},
                                    {"Skins\\Button\\player\\pause.bmp", 75, 23, kShown, "Pause"},
                                    {"Skins\\Button\\player\\stop.bmp", 700, 23, kShown, "Stop"},
                                    {"Skins\\Button\\player\\min.bmp", 7, 23, kShown},
                                    {"Skins\\Button\\player\\max.bmp", 35, 23, kShown},
                                    {"Skins\\Button\\player\\exit.bmp", 75, 23, kShown}}));
  EXPECT_EQ(SKIN_ROWS(layout, GetVideoTileButton, 1),
            (std::vector<ButtonRow>{{"Skins\\Button\\Video\\videooff.bmp", 209, 23, kShown},
                                    {"Skins\\Button\\Video\\micoff.bmp", 209, 59, kShown},
                                    {"Skins\\Button\\Video\\spkoff.bmp", 209, 95, kShown}}));
  EXPECT_EQ(SKIN_ROWS(layout, GetMobileCallButton, 1),
            (std::vector<ButtonRow>{{"Skins\\Button\\Tarv\\umpc_disconnect.bmp", 107, 48, kShown}}));
  EXPECT_EQ(SKIN_ROWS(layout, GetSnapshotShortcutButton),
            (std::vector<ButtonRow>{{"Skins\\Button\\Common\\snapshort.bmp", 427, 409, kShown}}));
  EXPECT_EQ(SKIN_ROWS(layout, GetMinimizeButton),
            (std::vector<ButtonRow>{{"Skins\\Button\\Common\\Minimize_Program.bmp", 175, 7, kHidden}}));
  // Site 52 shows the minimize button that site 121 returns as hidden; the row exists for both.
  EXPECT_TRUE(SKIN_ROWS(FixedSkinLayout(52), GetMinimizeButton)[0].shown);

  // The variant selects the folder here, as it does in the lobby bar: Common for 1 and room for 0.
  // Site 46 uses the plain Skins folder, even with variant 1.
  EXPECT_EQ(SKIN_ROWS(FixedSkinLayout(60), GetRoomEnterButton, 1),
            (std::vector<ButtonRow>{{"Skins\\Button\\Common\\room_enter.bmp", 325, 4, kShown}}));
  EXPECT_EQ(SKIN_ROWS(FixedSkinLayout(60), GetRoomEnterButton)[0].picture, "Skins\\Button\\room\\room_enter.bmp");
  EXPECT_EQ(SKIN_ROWS(FixedSkinLayout(46), GetRoomEnterButton, 1)[0].picture, "Skins\\room_enter.bmp");
  EXPECT_EQ(SKIN_ROWS(FixedSkinLayout(45), GetChatFontButton),
            (std::vector<ButtonRow>{{"Skins\\text_font.bmp", 4, 6, kShown, "Select font"},
                                    {"Skins\\text_color.bmp", 72, 6, kShown, "Select color"}}));
  EXPECT_EQ(SKIN_ROWS(FixedSkinLayout(60), GetChatFontButton)[1].picture, "Skins\\Button\\Common\\text_color.bmp");
  EXPECT_TRUE(SKIN_ROWS(FixedSkinLayout(121), GetChatFontButton).empty());
}

}  // namespace
