/*
 * Checks the rectangles that CSkinLayout's getters return for many editions, login modes and
 * layout types. A test builds a FixedSkinLayout from a site code, login mode and layout type, sets
 * extra fields of its state where a case needs them, then calls getters and compares the answers
 * with literal rectangles. kNoRect stands for an element that has no place in that layout. The
 * larger tests are tables walked by a loop, so a new edition or getter is mostly a new row, and
 * the streamed text names the row that failed.
 */
#include <functional>

#include "SkinLayoutTestSupport.h"

namespace {

using RectGetter = std::function<RECT(const CSkinLayout&)>;

// The columns of the conference window's left-column table.
struct Column {
  const char* name;
  int site;
  int loginMode;
  int layoutType;
};

// The position in this array is the key to LeftColumnCase::expected, so columns may not be
// reordered, added or removed without the same change in every case. The same site code can appear
// more than once, because mode and type also choose the column: 60 gives "Skin mode 0" with mode 0
// and type 2, but "L14" with mode 1 and type 5.
const Column kColumns[] = {
    {"45", 45, 0, 2},          {"46", 46, 0, 2},         {"Skin mode 0", 60, 0, 2}, {"59 mode 0", 59, 0, 2},
    {"L11", 60, 1, 30},        {"L12", 63, 2, 3},        {"L14", 60, 1, 5},         {"L16", 60, 2, 7},
    {"no column", 60, 1, 12},  {"79", 79, 2, 3},         {"113", 113, 1, 2},        {"114", 114, 0, 2},
    {"None", 121, 0, 2},
};

// One getter with its expected answer in each column. The member function pointer is stored in a
// std::function and is called with the layout object as its argument, which works because these
// getters are const and take no parameters.
struct LeftColumnCase {
  const char* getter;
  RectGetter get;
  // A list with fewer than thirteen entries still compiles and its tail becomes zero rectangles,
  // so count the entries when editing. The size must also grow together with kColumns, whose
  // length drives the loop that reads this array.
  RECT expected[13];  // one per column above
};

TEST(SkinRects, ConferenceLeftColumn) {
  const RECT e = kNoRect;
  // The numbers of one column belong together. In L12 the volume panel spans 313 to 337
  // vertically, the record panel 340 to 383 and the side panel 386 to 728, so moving one usually
  // means moving its neighbours. The contents rectangle matches the panel's size rather than its
  // position: in column 45 the side panel {6, 435, 231, 654} is 225 by 219, and its contents end
  // at 225, 219.
  const LeftColumnCase cases[] = {
      {"volume panel",
       &CSkinLayout::GetVolumePanelRect,
       {{851, 7, 1008, 30}, {598, 7, 755, 30}, {7, 413, 217, 437}, {7, 239, 217, 263}, {7, 388, 217, 412},
        {7, 313, 217, 337}, {7, 405, 217, 429}, {7, 496, 217, 520}, {631, 7, 788, 30}, {7, 352, 314, 376},
        {747, 8, 910, 32}, {597, 8, 760, 32}, {631, 7, 788, 30}}},
      {"record panel",
       &CSkinLayout::GetRecordPanelRect,
       {{1013, 7, 1170, 30}, {760, 7, 917, 30}, {7, 439, 217, 482}, {7, 265, 217, 308}, {7, 414, 217, 457},
        {7, 340, 217, 383}, {7, 432, 217, 475}, {7, 523, 217, 566}, {793, 7, 950, 30}, {7, 378, 314, 421},
        {620, 8, 741, 32}, {770, 8, 891, 32}, {793, 7, 950, 30}}},
      {"side panel",
       &CSkinLayout::GetSidePanelRect,
       {{6, 435, 231, 654}, {6, 428, 231, 595}, {6, 485, 218, 728}, {6, 311, 218, 554}, {6, 461, 218, 728},
        {6, 386, 218, 728}, {6, 478, 218, 728}, {6, 569, 218, 728}, e, {6, 424, 315, 728}, {6, 385, 218, 604},
        {6, 385, 218, 604}, e}},
      {"participant panel",
       &CSkinLayout::GetParticipantPanelRect,
       {{6, 211, 218, 410}, {6, 211, 218, 410}, {6, 211, 218, 410}, {6, 37, 218, 236}, {0, 25, 212, 267},
        {0, 25, 212, 343}, {2, 25, 210, 292}, {2, 25, 210, 201}, e, {6, 150, 315, 349}, {6, 211, 218, 410},
        {6, 211, 218, 410}, e}},
      {"participant list",
       &CSkinLayout::GetParticipantListRect,
       {{0, 56, 225, 219}, {0, 56, 225, 219}, {2, 47, 210, 174}, {2, 47, 210, 174}, {2, 22, 210, 217},
        {2, 22, 210, 293}, {2, 22, 210, 197}, {2, 22, 210, 106}, e, {2, 47, 307, 174}, {2, 47, 210, 174},
        {2, 47, 210, 174}, e}},
      {"chat window",
       &CSkinLayout::GetChatWindowRect,
       {{0, 31, 225, 219}, {0, 31, 225, 167}, {2, 26, 210, 240}, {6, 557, 218, 728}, {2, 26, 210, 265},
        {2, 26, 210, 341}, {2, 26, 210, 248}, {2, 22, 210, 111}, e, {2, 26, 307, 264}, {2, 26, 210, 240},
        {2, 26, 210, 240}, e}},
      {"side panel contents",
       &CSkinLayout::GetSidePanelContentsRect,
       {{0, 31, 225, 219}, {0, 31, 225, 167}, {2, 26, 210, 240}, {2, 26, 210, 240}, {2, 26, 210, 265},
        {2, 26, 210, 341}, {2, 26, 210, 248}, {2, 26, 210, 159}, e, {2, 26, 307, 302}, {2, 26, 210, 260},
        {2, 26, 210, 260}, e}},
      // Editions 79, 113, 114 and the None family follow the Skin columns here.
      {"video assignment panel",
       &CSkinLayout::GetVideoAssignPanelRect,
       {{4, 35, 232, 428}, {4, 35, 232, 428}, e, e, {7, 37, 216, 385}, {7, 37, 216, 311}, {7, 37, 216, 402},
        {7, 37, 216, 493}, e, {7, 37, 216, 311}, {7, 37, 216, 385}, e, e}},
  };
  for (const LeftColumnCase& c : cases) {
    for (size_t i = 0; i < std::size(kColumns); ++i) {
      const Column& column = kColumns[i];
      // A new layout is built for each check, so nothing carries over from one column to the next.
      // For the volume panel, i = 5 is column L12: FixedSkinLayout(63, 2, 3) has to answer {7,
      // 313, 217, 337}.
      EXPECT_EQ(c.get(FixedSkinLayout(column.site, column.loginMode, column.layoutType)), c.expected[i])
          << c.getter << ", column " << column.name;
    }
  }
}

// These four editions must ignore login mode and layout type for the side panel, unlike site 60,
// whose side panel changes with both.
TEST(SkinRects, FixedEditionsKeepTheirValuesInEveryLoginMode) {
  for (int site : {79, 113, 114, 45}) {
    // Mode 0 with type 2 is the reference. The absolute numbers are pinned in
    // ConferenceLeftColumn, so this test needs to compare only for equality.
    const RECT meeting = FixedSkinLayout(site, 0, 2).GetSidePanelRect();
    // Type 12 matters here: with mode 1 it leaves site 60 without a side panel, so an edition that
    // wrongly fell through to the Skin columns would answer kNoRect.
    for (int mode : {1, 2})
      for (int type : {2, 3, 5, 7, 12}) EXPECT_EQ(FixedSkinLayout(site, mode, type).GetSidePanelRect(), meeting) << site;
  }
  // 59 follows the Skin columns in the class modes.
  EXPECT_EQ(FixedSkinLayout(59, 1, 3).GetChatWindowRect(), (RECT{2, 26, 210, 341}));
}

// Two different ways to end up without a left column: an edition of the None family, and a Skin
// edition whose mode and type match no column. Both lose the side panel but keep the volume panel
// at the same place in the top bar, {631, 7, 788, 30}.
TEST(SkinRects, NoneFamilyAndNoColumn) {
  FixedSkinLayout none(121);
  EXPECT_EQ(none.GetVolumePanelRect(), (RECT{631, 7, 788, 30}));
  EXPECT_EQ(none.GetRecordPanelRect(), (RECT{793, 7, 950, 30}));
  EXPECT_EQ(none.GetSidePanelRect(), kNoRect);
  EXPECT_EQ(none.GetRoomStatusRect(), (RECT{548, 11, 625, 29}));
  EXPECT_EQ(none.GetRoomTitleRect(), kNoRect);

  // Mode 1 with type 12 is the "no column" entry of kColumns.
  FixedSkinLayout noColumn(60, 1, 12);
  EXPECT_EQ(noColumn.GetSidePanelRect(), kNoRect);
  EXPECT_EQ(noColumn.GetParticipantPanelRect(), kNoRect);
  EXPECT_EQ(noColumn.GetChatWindowRect(), kNoRect);
  EXPECT_EQ(noColumn.GetVolumePanelRect(), (RECT{631, 7, 788, 30}));
}

// In mode 2 with types 2, 3 and 200 the volume panel sits lower in the left column and the record
// panel moves to the top bar. The other rows fall back to the Skin columns: mode 2 with type 5
// gives the L14 numbers, mode 1 with type 2 those of L11, and mode 1 with type 3 those of L12.
// Type 3 also starts the side panel at 525 instead of 524.
TEST(SkinRects, Site135LectureRooms) {
  struct Case {
    int mode, type;
    RECT volume, record, side;
  };
  const Case cases[] = {
      {2, 2, {8, 500, 217, 524}, {567, 8, 675, 32}, {6, 524, 217, 728}},
      {2, 200, {8, 500, 217, 524}, {567, 8, 675, 32}, {6, 524, 217, 728}},
      {2, 3, {8, 500, 217, 524}, {567, 8, 675, 32}, {6, 525, 217, 728}},
      {2, 5, {7, 405, 217, 429}, {7, 432, 217, 475}, {6, 478, 218, 728}},
      {1, 2, {7, 388, 217, 412}, {7, 414, 217, 457}, {6, 461, 218, 728}},
      {1, 3, {7, 313, 217, 337}, {7, 340, 217, 383}, {6, 386, 218, 728}},
  };
  for (const Case& c : cases) {
    FixedSkinLayout layout(100, c.mode, c.type);
    // The field is set after construction, so the getters have to read the state when they are
    // called and may not rely on values worked out in the constructor.
    layout.state.originalSiteCode = 135;
    EXPECT_EQ(layout.GetVolumePanelRect(), c.volume) << c.mode << "/" << c.type;
    EXPECT_EQ(layout.GetRecordPanelRect(), c.record) << c.mode << "/" << c.type;
    EXPECT_EQ(layout.GetSidePanelRect(), c.side) << c.mode << "/" << c.type;
  }
}

// Width and height vary separately. Site 135 in mode 2 is 501 high at the bottom edge for type 2
// and widens from 216 to 256 for type 3, while in mode 1 with type 3 it returns to the L12 value
// ending at 311. With type 12 optionD4 decides: 3 gives a bottom of 501, 2 gives 385.
TEST(SkinRects, VideoAssignmentPanelOfEditions128And135) {
  struct Case {
    int originalSite;
    int mode;
    int layoutType;
    // Sets lectureVideoOption and canPushToTalk together, so these rows show the effect of the
    // pair and not of either flag alone.
    bool fromD4;
    int d4;
    RECT expected;
  };
  const Case cases[] = {
      {128, 1, 3, false, 5, {7, 37, 256, 501}},
      {128, 2, 12, true, 3, {7, 37, 306, 501}},
      {128, 2, 2, false, 5, {7, 37, 216, 385}},
      {135, 2, 2, false, 5, {7, 37, 216, 501}},
      {135, 2, 3, false, 5, {7, 37, 256, 501}},
      {135, 2, 12, true, 3, {7, 37, 216, 501}},
      {135, 2, 12, true, 2, {7, 37, 216, 385}},
      {135, 1, 3, false, 5, {7, 37, 216, 311}},
  };
  for (const Case& c : cases) {
    FixedSkinLayout layout(100, c.mode, c.layoutType);
    layout.state.originalSiteCode = c.originalSite;
    layout.state.lectureVideoOption = c.fromD4;
    layout.state.canPushToTalk = c.fromD4;
    layout.state.optionD4 = c.d4;
    EXPECT_EQ(layout.GetVideoAssignPanelRect(), c.expected) << c.originalSite << " mode " << c.mode << " type " << c.layoutType;
  }
}

// Layout type stays at 2 while site, original site, D9 and mode vary. For site 60, D9 narrows the
// title from 214-474 to 217-432 and moves the status from 548-625 to 493-584. Original site 135
// has a second arrangement, with the title at 133-465, reached either by mode 2 or by D9; modes 0
// and 1 without D9 give the same values as site 60.
TEST(SkinRects, TitleBarTexts) {
  struct Case {
    int site, originalSite;
    bool d9;
    int mode;
    RECT title, status;
  };
  const Case cases[] = {
      {45, -1, false, 0, {264, 8, 590, 32}, kNoRect},
      {46, -1, true, 0, kNoRect, kNoRect},
      {113, -1, true, 0, {190, 11, 340, 29}, {493, 11, 584, 30}},
      {60, -1, false, 0, {214, 11, 474, 29}, {548, 11, 625, 29}},
      {60, -1, true, 0, {217, 11, 432, 28}, {493, 11, 584, 30}},
      {50, -1, true, 0, {217, 11, 432, 28}, {554, 11, 645, 29}},
      {53, -1, false, 0, {214, 11, 474, 29}, {554, 11, 645, 29}},
      {55, -1, false, 0, {214, 11, 474, 29}, {554, 11, 645, 29}},
      {59, -1, true, 0, {217, 11, 432, 28}, {559, 11, 626, 29}},
      {121, -1, true, 0, kNoRect, {493, 11, 584, 30}},
      {100, 111, false, 0, {151, 11, 337, 29}, {382, 11, 459, 29}},
      {100, 128, false, 0, {151, 11, 337, 29}, {378, 12, 459, 30}},
      {100, 129, true, 0, {151, 11, 337, 29}, {382, 12, 459, 30}},
      {100, 135, false, 0, {214, 11, 474, 29}, {548, 11, 625, 29}},
      {100, 135, false, 1, {214, 11, 474, 29}, {548, 11, 625, 29}},
      {100, 135, false, 2, {133, 11, 465, 28}, {494, 12, 562, 29}},
      {100, 135, true, 0, {133, 11, 465, 28}, {494, 12, 562, 29}},
  };
  for (const Case& c : cases) {
    FixedSkinLayout layout(c.site, c.mode, 2);
    layout.state.originalSiteCode = c.originalSite;
    layout.state.optionD9 = c.d9;
    EXPECT_EQ(layout.GetRoomTitleRect(), c.title) << c.site << "/" << c.originalSite << " D9 " << c.d9;
    EXPECT_EQ(layout.GetRoomStatusRect(), c.status) << c.site << "/" << c.originalSite << " D9 " << c.d9;
  }
}

// Covers getters whose answer is set by the family of the edition. Sliders need an index, so they
// are wrapped in lambdas; index 2 is past the microphone and speaker and must give kNoRect.
TEST(SkinRects, FixedByFamily) {
  struct Case {
    const char* getter;
    RectGetter get;
    RECT site45, site46, skin;  // skin: SiteCode 60
  };
  const Case cases[] = {
      {"doc share", &CSkinLayout::GetDocShareWindowRect, {238, 36, 1275, 1020}, {238, 36, 1018, 596}, {220, 37, 1017, 727}},
      {"doc tool bar", &CSkinLayout::GetDocToolBarRect, {0, 0, 1035, 36}, {0, 0, 64, 562}, {0, 0, 797, 35}},
      {"document view", &CSkinLayout::GetDocumentViewRect, {0, 36, 1038, 602}, {64, 0, 782, 562}, {1, 35, 796, 689}},
      {"web tool bar", &CSkinLayout::GetWebToolBarRect, {0, 0, 1035, 36}, {0, 0, 782, 36}, {0, 0, 797, 35}},
      {"web view", &CSkinLayout::GetWebViewRect, {0, 38, 1036, 602}, {0, 38, 782, 562}, {1, 35, 796, 689}},
      {"web address", &CSkinLayout::GetWebAddressRect, {154, 8, 867, 28}, {154, 8, 613, 28}, {143, 7, 518, 27}},
      {"record time", &CSkinLayout::GetRecordTimeTextRect, {50, 4, 154, 21}, {50, 4, 154, 21}, {76, 27, 150, 38}},
      {"gis page", &CSkinLayout::GetGisPageRect, {0, 605, 1036, 985}, kNoRect, kNoRect},
      {"field device panel", &CSkinLayout::GetFieldDevicePanelRect, {6, 655, 231, 987}, {6, 655, 231, 1020}, kNoRect},
      {"field device info", &CSkinLayout::GetFieldDeviceInfoRect, kNoRect, {15, 400, 261, 600}, kNoRect},
      {"mic slider", [](const CSkinLayout& l) { return l.GetVolumeSliderRect(0); }, {30, 7, 73, 17}, {30, 7, 73, 17},
       {25, 10, 95, 18}},
      {"speaker slider", [](const CSkinLayout& l) { return l.GetVolumeSliderRect(1); }, {108, 7, 151, 17},
       {108, 7, 151, 17}, {127, 10, 197, 18}},
      {"slider 2", [](const CSkinLayout& l) { return l.GetVolumeSliderRect(2); }, kNoRect, kNoRect, kNoRect},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.get(FixedSkinLayout(45)), c.site45) << c.getter;
    EXPECT_EQ(c.get(FixedSkinLayout(46)), c.site46) << c.getter;
    // The Skin value is read in mode 2 with type 3, while the other sites use the constructor's
    // defaults.
    EXPECT_EQ(c.get(FixedSkinLayout(60, 2, 3)), c.skin) << c.getter;
    // The None family has no place for any element in this table, although it does have volume and
    // record panels.
    EXPECT_EQ(c.get(FixedSkinLayout(121)), kNoRect) << c.getter;
  }
}

// Sites that share a family's values except for a few getters. Changing a Skin rectangle must
// leave these numbers alone.
TEST(SkinRects, EditionExceptions) {
  FixedSkinLayout site79(79);
  // The left column of edition 79 is wider: its side panel ends at 315, so the document area
  // starts at 317, where site 60 has 218 and 220.
  EXPECT_EQ(site79.GetDocShareWindowRect(), (RECT{317, 37, 1017, 727}));
  EXPECT_EQ(site79.GetWebAddressRect(), (RECT{132, 7, 492, 27}));
  EXPECT_EQ(site79.GetRecordTimeTextRect(), (RECT{76, 27, 250, 38}));
  for (int site : {113, 114}) {
    FixedSkinLayout layout(site);
    // The same document view as edition 45, not the Skin one.
    EXPECT_EQ(layout.GetDocumentViewRect(), (RECT{0, 36, 1038, 602}));
    EXPECT_EQ(layout.GetRecordTimeTextRect(), (RECT{14, 5, 67, 20}));
    EXPECT_EQ(layout.GetVolumeSliderRect(0), (RECT{32, 10, 76, 17}));
    EXPECT_EQ(layout.GetVolumeSliderRect(1), (RECT{110, 10, 154, 17}));
  }
  // The two editions part here: 113 has the page of edition 45, 114 has none.
  EXPECT_EQ(FixedSkinLayout(113).GetGisPageRect(), (RECT{0, 605, 1036, 985}));
  EXPECT_EQ(FixedSkinLayout(114).GetGisPageRect(), kNoRect);
  for (int original : {128, 129}) {
    FixedSkinLayout layout(100);
    layout.state.originalSiteCode = original;
    EXPECT_EQ(layout.GetDocShareWindowRect(), (RECT{261, 37, 1018, 728}));
    EXPECT_EQ(layout.GetVolumeSliderRect(1), (RECT{110, 10, 154, 17}));
  }
  FixedSkinLayout site133(100);
  site133.state.originalSiteCode = 133;
  // Same left and right as the Skin value, but 7 to 20 vertically instead of 27 to 38.
  EXPECT_EQ(site133.GetRecordTimeTextRect(), (RECT{76, 7, 150, 20}));
}

}  // namespace
