/*
 * Checks the pane and label rectangles that CSkinLayout's five video lookups return for a slot and
 * a type. Slots reads a whole table of 42 slots into a vector, PaneCount counts the used ones, and
 * ExpectWellFormed checks their order, shape and overlap; the tests then compare chosen slots with
 * literal values. In these lookups the return value tells whether the slot number is valid, while
 * kNoRect in the pane tells that a valid slot is unused. Edition, mode and options come from the
 * FixedSkinLayout and its state, and the type is passed with every call.
 */
#include "SkinLayoutTestSupport.h"

namespace {

// Names the lookup that Slots calls. Each entry needs its own case there, otherwise ok stays false
// and every slot reports a failure.
enum class Table { Main, Site109, Site79, Site75, Initial };

struct Slot {
  RECT pane;
  RECT label;
};

// Reads slots 0 to 41 in order, so the index in the result is the slot number. The variant flag
// has no effect for Table::Initial, whose lookup doesn't take one.
std::vector<Slot> Slots(const CSkinLayout& layout, Table table, int type, bool variant = false) {
  std::vector<Slot> slots;
  for (int slot = 0; slot < 42; ++slot) {
    // Start values that match none of the rectangles written out in these tests, so a lookup that
    // returns true without filling them in is noticed.
    RECT pane{-1, -1, -1, -1}, label{-1, -1, -1, -1};
    bool ok = false;
    switch (table) {
      case Table::Main: ok = layout.GetVideoPaneRect(slot, type, pane, label, variant); break;
      case Table::Site109: ok = layout.GetVideoPaneRectSite109(slot, type, pane, label, variant); break;
      case Table::Site79: ok = layout.GetVideoPaneRectSite79(slot, type, pane, label, variant); break;
      case Table::Site75: ok = layout.GetVideoPaneRectSite75(slot, type, pane, label, variant); break;
      case Table::Initial: ok = layout.GetInitialVideoPaneRect(slot, type, pane, label); break;
    }
    // An EXPECT and not an ASSERT, since GoogleTest's fatal checks need a function returning void.
    // The loop goes on after a failure, so the result still has 42 entries and callers can index
    // it freely.
    EXPECT_TRUE(ok) << "slot " << slot;
    slots.push_back({pane, label});
  }
  return slots;
}

// Counts used slots wherever they are; that they come first is checked in ExpectWellFormed.
int PaneCount(const std::vector<Slot>& slots) {
  int count = 0;
  for (const Slot& s : slots)
    if (!(s.pane == kNoRect)) ++count;
  return count;
}

// Used panes come first, have the size their rows give and overlap no other pane.
void ExpectWellFormed(const std::vector<Slot>& slots, const std::string& what) {
  const int count = PaneCount(slots);
  for (int i = 0; i < 42; ++i) {
    const RECT& a = slots[static_cast<size_t>(i)].pane;
    // Compares position with use, so gaps show up. If slots 0, 2 and 3 are used, count is 3 and
    // both slot 1 (empty but below 3) and slot 3 (used but not below 3) fail.
    EXPECT_EQ(i < count, !(a == kNoRect)) << what << " slot " << i;
    if (a == kNoRect) continue;
    EXPECT_LT(a.left, a.right) << what << " slot " << i;
    EXPECT_LT(a.top, a.bottom) << what << " slot " << i;
    // Looking only at earlier slots tests each pair once.
    for (int j = 0; j < i; ++j) {
      const RECT& b = slots[static_cast<size_t>(j)].pane;
      // Strict comparisons let two panes share an edge. Labels are left out on purpose of the
      // check's scope: in the edition 79 table, type 6 slot 3 has a pane ending at 511 and a label
      // starting at 510.
      const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      EXPECT_FALSE(overlap) << what << " slots " << j << " and " << i << ": " << b << " " << a;
    }
  }
}

// Slots outside 0 to 41 are refused and must leave both output rectangles untouched. Slot 41 of
// type 22 is different: the number is valid, so the call succeeds and writes kNoRect, as that type
// fills just 22 panes.
TEST(SkinVideoPanes, SlotRange) {
  FixedSkinLayout layout(60);
  // Eight different values, so that a write to any single edge would show in the comparison after
  // the six refused calls.
  RECT pane = {1, 2, 3, 4}, label = {5, 6, 7, 8};
  EXPECT_FALSE(layout.GetVideoPaneRect(42, 2, pane, label, false));
  EXPECT_FALSE(layout.GetVideoPaneRect(-1, 2, pane, label, false));
  EXPECT_FALSE(layout.GetVideoPaneRectSite109(42, 2, pane, label, false));
  EXPECT_FALSE(layout.GetVideoPaneRectSite79(-1, 2, pane, label, false));
  EXPECT_FALSE(layout.GetVideoPaneRectSite75(42, 2, pane, label, true));
  EXPECT_FALSE(layout.GetInitialVideoPaneRect(-1, 2, pane, label));
  EXPECT_EQ(pane, (RECT{1, 2, 3, 4}));
  EXPECT_EQ(label, (RECT{5, 6, 7, 8}));
  ASSERT_TRUE(layout.GetVideoPaneRect(41, 22, pane, label, false));
  EXPECT_EQ(pane, kNoRect);
  EXPECT_EQ(label, kNoRect);
}

// The type is often, but not always, the number of panes: 30 has 2, 12 has 13, and 1, 11, 40 and
// 200 have none. The variant moves and resizes panes but must never change how many there are, and
// this table gives no labels.
TEST(SkinVideoPanes, MainTablePaneCounts) {
  const std::pair<int, int> counts[] = {{2, 2},   {30, 2},  {3, 3},   {4, 4},   {5, 5},   {6, 6},   {7, 7},
                                        {8, 8},   {9, 9},   {10, 10}, {12, 13}, {13, 13}, {17, 17}, {20, 20},
                                        {22, 22}, {41, 41}, {42, 42}, {40, 0},  {200, 0}, {1, 0},   {11, 0}};
  FixedSkinLayout layout(60);
  for (const auto& [type, count] : counts) {
    for (bool variant : {false, true}) {
      const std::vector<Slot> slots = Slots(layout, Table::Main, type, variant);
      EXPECT_EQ(PaneCount(slots), count) << "type " << type << " variant " << variant;
      ExpectWellFormed(slots, "type " + std::to_string(type) + (variant ? " variant" : ""));
      for (const Slot& s : slots) EXPECT_EQ(s.label, kNoRect);
    }
  }
}

// Types 12 and 13 share their panes, as do 2 and 30, with and without the variant.
TEST(SkinVideoPanes, SharedTables) {
  FixedSkinLayout layout(60);
  for (bool variant : {false, true}) {
    const std::vector<Slot> twelve = Slots(layout, Table::Main, 12, variant);
    const std::vector<Slot> thirteen = Slots(layout, Table::Main, 13, variant);
    const std::vector<Slot> two = Slots(layout, Table::Main, 2, variant);
    const std::vector<Slot> thirty = Slots(layout, Table::Main, 30, variant);
    for (size_t i = 0; i < 42; ++i) {
      EXPECT_EQ(twelve[i].pane, thirteen[i].pane) << i;
      EXPECT_EQ(two[i].pane, thirty[i].pane) << i;
    }
  }
}

// Picks slots from each type so that a shifted row or column is caught. The variant is a different
// arrangement, not a flag on the same numbers: for type 2, slot 1 shrinks from 336 by 250 to 285
// by 213.
TEST(SkinVideoPanes, MainTableCells) {
  struct Case {
    int type;
    bool variant;
    int slot;
    RECT pane;
  };
  const Case cases[] = {
      {2, false, 1, {647, 257, 983, 507}},    {2, true, 1, {654, 268, 939, 481}},
      {3, false, 2, {689, 437, 930, 614}},    {3, true, 0, {274, 257, 610, 507}},
      {4, false, 3, {771, 440, 993, 605}},    {4, true, 2, {537, 449, 687, 561}},
      {4, true, 3, {733, 449, 883, 561}},     {5, false, 3, {641, 467, 793, 585}},
      {5, true, 4, {834, 449, 984, 564}},     {6, false, 5, {832, 466, 985, 583}},
      {7, false, 2, {742, 266, 866, 356}},    {8, false, 6, {517, 540, 721, 692}},
      {9, false, 2, {446, 400, 599, 515}},    {9, false, 3, {640, 400, 793, 515}},
      {9, false, 8, {833, 560, 986, 675}},    {10, false, 1, {665, 106, 959, 331}},
      {10, false, 9, {833, 560, 986, 675}},   {12, false, 4, {831, 242, 992, 361}},
      {12, false, 12, {831, 550, 992, 669}},  {17, false, 16, {816, 588, 960, 687}},
      {20, false, 19, {816, 588, 960, 687}},  {22, false, 6, {871, 208, 1001, 307}},
      {22, false, 21, {871, 586, 1001, 685}}, {22, true, 3, {851, 99, 961, 182}},
      {22, true, 11, {851, 336, 961, 419}},   {22, true, 21, {851, 579, 961, 662}},
      {22, true, 17, {268, 579, 378, 662}},   {41, false, 12, {914, 246, 1007, 325}},
      {41, false, 40, {914, 638, 1007, 717}}, {42, false, 30, {243, 539, 350, 619}},
      {42, false, 41, {888, 638, 995, 717}},
  };
  FixedSkinLayout layout(60);
  for (const Case& c : cases) {
    RECT pane, label;
    // pane and label start unset, so a refused slot has to stop the test before they are read.
    ASSERT_TRUE(layout.GetVideoPaneRect(c.slot, c.type, pane, label, c.variant));
    EXPECT_EQ(pane, c.pane) << "type " << c.type << " slot " << c.slot << " variant " << c.variant;
  }
}

// In modes 1 and 2 the lookups still accept the slots, because Slots expects true, but every pane
// is kNoRect. Edition 79 is a strict choice, since in mode 0 its own table has two panes for type
// 2.
TEST(SkinVideoPanes, ClassModesHaveNoPanes) {
  for (int mode : {1, 2}) {
    FixedSkinLayout layout(79, mode, 2);
    for (Table table : {Table::Main, Table::Site109, Table::Site79, Table::Site75, Table::Initial})
      for (int type : {2, 12, 42}) EXPECT_EQ(PaneCount(Slots(layout, table, type)), 0) << "mode " << mode;
  }
}

// Overrides of the main table by site, original site, room type or option. Several rows exist to
// show where an override stops: 153 changes type 2 but leaves its variant at the ordinary {654,
// 268, 939, 481}, 120 drops its panes in a room of type 2 but not of type 4, and 142 without A32
// keeps the ordinary values. Site 109 gets the variant's rectangle even when variant is false.
TEST(SkinVideoPanes, EditionChangesToTheMainTable) {
  struct Case {
    const char* name;
    // roomType is the layout type given to the constructor, separate from the type passed to the
    // lookup.
    int site, originalSite, roomType;
    bool multiVideo, a32;
    int type;
    bool variant;
    int slot;
    RECT pane;
  };
  const Case cases[] = {
      {"109 two panes", 109, -1, 2, false, false, 2, false, 1, {654, 268, 939, 481}},
      {"120 in a two-pane room", 120, -1, 2, false, false, 30, false, 0, kNoRect},
      {"120 in another room", 120, -1, 4, false, false, 2, false, 0, {254, 257, 590, 507}},
      {"153 type 2", 100, 153, 2, false, false, 2, false, 1, {647, 255, 989, 511}},
      {"153 type 2 variant", 100, 153, 2, false, false, 2, true, 1, {654, 268, 939, 481}},
      {"153 type 3", 100, 153, 2, false, false, 3, false, 2, {676, 428, 942, 627}},
      {"153 type 4", 100, 153, 2, false, false, 4, false, 3, {771, 441, 996, 609}},
      {"153 type 8 variant", 100, 153, 2, false, false, 8, true, 7, {767, 542, 978, 696}},
      {"153 type 8 slot 1", 100, 153, 2, false, false, 8, false, 1, {652, 73, 946, 291}},
      {"153 type 10", 100, 153, 2, false, false, 10, true, 9, {832, 560, 991, 680}},
      {"153 type 10 slot 7", 100, 153, 2, false, false, 10, false, 7, {442, 560, 601, 680}},
      {"142 wide", 100, 142, 2, false, true, 30, false, 1, {833, 585, 993, 705}},
      {"142 without A32", 100, 142, 2, false, false, 2, false, 0, {254, 257, 590, 507}},
      {"132 type 7", 100, 132, 2, false, false, 7, false, 6, {777, 548, 978, 698}},
      {"137 type 3", 100, 137, 2, false, false, 3, false, 2, {678, 426, 940, 626}},
      {"137 type 5", 100, 137, 2, false, false, 5, false, 4, {771, 446, 992, 610}},
      {"137 type 7", 100, 137, 2, false, false, 7, false, 6, {767, 542, 978, 696}},
      {"multi-video type 10", 60, -1, 2, true, false, 10, false, 1, {668, 109, 953, 322}},
      {"multi-video type 10 slot 9", 60, -1, 2, true, false, 10, false, 9, {834, 559, 984, 671}},
  };
  for (const Case& c : cases) {
    FixedSkinLayout layout(c.site, 0, c.roomType);
    layout.state.originalSiteCode = c.originalSite;
    layout.state.multiVideo = c.multiVideo;
    layout.state.optionA32 = c.a32;
    RECT pane, label;
    ASSERT_TRUE(layout.GetVideoPaneRect(c.slot, c.type, pane, label, c.variant)) << c.name;
    EXPECT_EQ(pane, c.pane) << c.name;
  }
  // The overrides may move panes but must keep the pane count of the type.
  FixedSkinLayout site132(100);
  site132.state.originalSiteCode = 132;
  EXPECT_EQ(PaneCount(Slots(site132, Table::Main, 7)), 7);
  FixedSkinLayout site137(100);
  site137.state.originalSiteCode = 137;
  EXPECT_EQ(PaneCount(Slots(site137, Table::Main, 5)), 5);
  EXPECT_EQ(PaneCount(Slots(site137, Table::Main, 3)), 3);
}

// With the option on, slots 0 to 4 hold one row of five panes whatever the type, as long as the
// type is handled. Type 2 grows from 2 panes to 5 and type 40 from none to 5, type 9 keeps 9, and
// type 11 still has none.
TEST(SkinVideoPanes, Site59ExtendedReplacesTheFirstFivePanes) {
  FixedSkinLayout layout(59);
  layout.state.extendedOption = true;
  struct Case {
    int type;
    int panes;
    // Shift of the row for this type. For type 12 it is 221 and 56, so slot 0 is expected at {560,
    // 505, 710, 617}. The same shift separates the main table from the initial one: slot 5 is at
    // 244, 396 here and at 23, 340 in InitialTable.
    int dx, dy;
  };
  const Case cases[] = {{2, 5, 0, 0},     {40, 5, 0, 0},     {200, 5, 0, 0},   {3, 5, 219, 36},
                        {9, 9, 219, 37},  {12, 13, 221, 56}, {42, 42, 219, 37}, {11, 0, 0, 0}};
  for (const Case& c : cases) {
    const std::vector<Slot> slots = Slots(layout, Table::Main, c.type);
    EXPECT_EQ(PaneCount(slots), c.panes) << "type " << c.type;
    // A type without panes has no row to locate.
    if (c.panes == 0) continue;
    EXPECT_EQ(slots[0].pane, (RECT{339 + c.dx, 449 + c.dy, 489 + c.dx, 561 + c.dy})) << "type " << c.type;
    EXPECT_EQ(slots[4].pane, (RECT{733 + c.dx, 449 + c.dy, 883 + c.dx, 561 + c.dy})) << "type " << c.type;
  }
  // Slots from 5 up keep the type's values.
  EXPECT_EQ(Slots(layout, Table::Main, 12)[5].pane, (RECT{244, 396, 406, 515}));
}

// Much of this table is the main one moved: for type 42, slot 30 is 2 to the right and 19 below
// the main table's {243, 539, 350, 619}, and slot 41 is shifted alike. The variants checked for
// types 4, 22 and 30 are the main table's unchanged.
TEST(SkinVideoPanes, Site109Table) {
  FixedSkinLayout layout(109);
  const std::vector<Slot> two = Slots(layout, Table::Site109, 2);
  EXPECT_EQ(two[1].pane, (RECT{654, 257, 990, 507}));
  EXPECT_EQ(Slots(layout, Table::Site109, 30, true)[1].pane, (RECT{654, 268, 939, 481}));
  const std::vector<Slot> big = Slots(layout, Table::Site109, 42);
  EXPECT_EQ(PaneCount(big), 42);
  EXPECT_EQ(big[0].pane, (RECT{245, 69, 352, 148}));
  EXPECT_EQ(big[30].pane, (RECT{245, 558, 352, 638}));
  EXPECT_EQ(big[41].pane, (RECT{890, 657, 997, 736}));
  for (int type : {3, 6, 9}) EXPECT_EQ(PaneCount(Slots(layout, Table::Site109, type, true)), 0) << type;
  EXPECT_EQ(Slots(layout, Table::Site109, 4, true)[3].pane, (RECT{733, 449, 883, 561}));
  EXPECT_EQ(Slots(layout, Table::Site109, 22, true)[3].pane, (RECT{851, 99, 961, 182}));
  EXPECT_EQ(Slots(layout, Table::Site109, 12)[0].pane, (RECT{253, 96, 593, 353}));
}

// The table that fills in labels beside the panes. Types 40 and 200 get the two-pane arrangement
// here, though the main table has nothing for 40, and the variant makes no difference for type 30.
TEST(SkinVideoPanes, Site79TableHasLabels) {
  FixedSkinLayout layout(79);
  for (int type : {2, 30, 40, 200}) {
    const std::vector<Slot> slots = Slots(layout, Table::Site79, type, type == 30);
    EXPECT_EQ(PaneCount(slots), 2) << type;
    EXPECT_EQ(slots[1].pane, (RECT{750, 319, 924, 463})) << type;
    EXPECT_EQ(slots[1].label, (RECT{780, 474, 896, 490})) << type;
  }
  EXPECT_EQ(PaneCount(Slots(layout, Table::Main, 40)), 0);

  struct Case {
    int type, panes, slot;
    RECT pane, label;
  };
  // Labels come in two styles. Slot 0 of type 6 is a large pane of 174 by 144 whose narrower label
  // starts 11 below it (306 to 317); the smaller panes have a label of their own width that starts
  // one pixel above the pane's bottom edge.
  const Case cases[] = {
      {6, 6, 0, {409, 162, 583, 306}, {439, 317, 555, 333}},
      {6, 6, 3, {683, 391, 863, 511}, {683, 510, 863, 534}},
      {6, 6, 5, {683, 551, 863, 671}, {683, 670, 863, 695}},
      {8, 8, 4, {769, 387, 909, 497}, {769, 496, 909, 521}},
      {8, 8, 7, {769, 540, 909, 650}, {769, 649, 909, 674}},
      {10, 10, 5, {845, 391, 985, 501}, {845, 500, 985, 525}},
      {10, 10, 6, {350, 541, 490, 651}, {350, 650, 490, 675}},
  };
  for (const Case& c : cases) {
    const std::vector<Slot> slots = Slots(layout, Table::Site79, c.type);
    EXPECT_EQ(PaneCount(slots), c.panes) << c.type;
    ExpectWellFormed(slots, "79 type " + std::to_string(c.type));
    EXPECT_EQ(slots[static_cast<size_t>(c.slot)].pane, c.pane) << c.type << "/" << c.slot;
    EXPECT_EQ(slots[static_cast<size_t>(c.slot)].label, c.label) << c.type << "/" << c.slot;
  }
  // These types are simply empty, with no fallback to the main table or to two panes.
  for (int type : {3, 4, 5, 7, 9, 12, 22}) EXPECT_EQ(PaneCount(Slots(layout, Table::Site79, type)), 0) << type;
}

// Types 2 and 4 agree with the main table in the slots checked, while 3, 5 and 9 have numbers of
// their own. The variant must have no effect, so every row is checked with both values.
TEST(SkinVideoPanes, Site75Table) {
  FixedSkinLayout layout(75);
  struct Case {
    int type, panes, slot;
    RECT pane;
  };
  const Case cases[] = {
      {2, 2, 1, {647, 257, 983, 507}},  {4, 4, 3, {771, 440, 993, 605}},  {3, 3, 2, {693, 437, 931, 614}},
      {5, 5, 4, {519, 496, 721, 647}},  {5, 5, 2, {772, 301, 974, 452}},  {7, 7, 5, {517, 540, 721, 692}},
      {9, 9, 2, {436, 404, 598, 524}},  {9, 9, 4, {827, 404, 988, 524}},  {9, 9, 8, {827, 558, 988, 677}},
      {9, 9, 6, {436, 558, 598, 677}},
  };
  for (const Case& c : cases) {
    for (bool variant : {false, true}) {
      const std::vector<Slot> slots = Slots(layout, Table::Site75, c.type, variant);
      EXPECT_EQ(PaneCount(slots), c.panes) << c.type;
      EXPECT_EQ(slots[static_cast<size_t>(c.slot)].pane, c.pane) << c.type << "/" << c.slot;
    }
  }
  for (int type : {6, 8, 10, 12, 22}) EXPECT_EQ(PaneCount(Slots(layout, Table::Site75, type)), 0) << type;
}

TEST(SkinVideoPanes, InitialTable) {
  // Edition 46 stacks two panes with a label under each. The second pair is the first moved down
  // by 184: pane 46 to 230, label 202 to 386.
  const std::vector<Slot> classic = Slots(FixedSkinLayout(46), Table::Initial, 30);
  EXPECT_EQ(PaneCount(classic), 2);
  EXPECT_EQ(classic[0].pane, (RECT{14, 46, 222, 201}));
  EXPECT_EQ(classic[1].pane, (RECT{14, 230, 222, 385}));
  EXPECT_EQ(classic[0].label, (RECT{14, 202, 222, 224}));
  EXPECT_EQ(classic[1].label, (RECT{14, 386, 222, 408}));
  EXPECT_EQ(PaneCount(Slots(FixedSkinLayout(45), Table::Initial, 4)), 0);
  EXPECT_EQ(PaneCount(Slots(FixedSkinLayout(121), Table::Initial, 2)), 0);

  // The Skin initial table has no variant flag. Types 2, 4 and 5 already hold the main table's
  // variant rectangles, type 8 gets just 7 panes, and types 3, 6, 9 and 40 have none.
  FixedSkinLayout skin(60);
  struct Case {
    int type, panes, slot;
    RECT pane;
  };
  const Case cases[] = {
      {2, 2, 1, {654, 268, 939, 481}},     {4, 4, 3, {733, 449, 883, 561}},   {5, 5, 4, {641 + 193, 449, 984, 564}},
      {7, 7, 6, {828, 502, 952, 592}},     {8, 7, 6, {828, 502, 952, 592}},   {10, 10, 0, {63, 69, 357, 294}},
      {12, 13, 0, {32, 40, 372, 297}},     {13, 13, 5, {23, 340, 185, 459}},  {22, 22, 0, {22, 32, 295, 244}},
      {41, 41, 40, {695, 601, 788, 680}},  {42, 42, 0, {24, 13, 131, 92}},    {3, 0, 0, kNoRect},
      {6, 0, 0, kNoRect},                  {9, 0, 0, kNoRect},                {40, 0, 0, kNoRect},
  };
  for (const Case& c : cases) {
    const std::vector<Slot> slots = Slots(skin, Table::Initial, c.type);
    EXPECT_EQ(PaneCount(slots), c.panes) << c.type;
    EXPECT_EQ(slots[static_cast<size_t>(c.slot)].pane, c.pane) << c.type << "/" << c.slot;
  }

  // Set after the loop because it alters type 10: slot 0 shrinks from {63, 69, 357, 294} to the
  // rectangle below.
  skin.state.multiVideo = true;
  EXPECT_EQ(Slots(skin, Table::Initial, 10)[0].pane, (RECT{66, 72, 351, 285}));

  FixedSkinLayout extended(59);
  extended.state.extendedOption = true;
  const std::vector<Slot> slots = Slots(extended, Table::Initial, 12);
  // The row of five appears here without the shift that the main table adds for type 12, while
  // slot 5 keeps the type's own value.
  EXPECT_EQ(slots[0].pane, (RECT{339, 449, 489, 561}));
  EXPECT_EQ(slots[5].pane, (RECT{23, 340, 185, 459}));
  EXPECT_EQ(PaneCount(Slots(extended, Table::Initial, 2)), 5);
}

}  // namespace
