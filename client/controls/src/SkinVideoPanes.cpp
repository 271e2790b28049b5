// Video pane and name label layouts of the conference window.

#include <array>

#include "SkinLayout.h"

namespace {

// Computes where the video panes and their name labels go for a layout type, and returns one slot
// of the result. Each public getter builds a complete PaneTable by value and passes it to Answer,
// which checks the slot and blanks the rectangles in class mode. MainTypeTable holds the base
// positions; MainTable lays the edition changes over them in a fixed order, where a later step
// overwrites an earlier one. The other tables either reuse those base positions or bring their
// own. Nothing is cached, so each call reflects the current state.
constexpr int kSlots = 42;

// Both arrays start zeroed, so a slot that a layout does not fill reads as {0, 0, 0, 0}. Assigning
// {} clears panes and labels together, which the edition changes use to drop base slots they do
// not overwrite.
struct PaneTable {
  std::array<RECT, kSlots> panes{};
  std::array<RECT, kSlots> labels{};

  // No range check here or in Fill: callers must keep slots within 0 to kSlots - 1.
  void Set(int slot, RECT r) { panes[static_cast<size_t>(slot)] = r; }
  // Slots first, first+1, ... of size w x h at top y and left x + step*k.
  void Run(int first, int count, int w, int h, int y, int x, int step) { Fill(panes, first, count, w, h, y, x, step); }
  void LabelRun(int first, int count, int w, int h, int y, int x, int step) {
    Fill(labels, first, count, w, h, y, x, step);
  }

 private:
  // Takes y before x, and turns sizes into edges. Run(0, 2, 336, 250, 257, 254, 393) yields {254,
  // 257, 590, 507} and {647, 257, 983, 507}.
  static void Fill(std::array<RECT, kSlots>& rects, int first, int count, int w, int h, int y, int x, int step) {
    for (int k = 0; k < count; ++k) {
      const int left = x + step * k;
      rects[static_cast<size_t>(first + k)] = {left, y, left + w, y + h};
    }
  }
};

struct Offset {
  int dx;
  int dy;
};

// Where the video area lies in the picture of a layout type; the main table's
// values already include it. False for types without a video area.
bool VideoAreaOffset(int layoutType, Offset& offset) {
  switch (layoutType) {
    case 2: case 4: case 5: case 7: case 8: case 30: case 40: case 200: offset = {0, 0}; return true;
    case 3: case 6: offset = {219, 36}; return true;
    case 9: case 10: case 41: case 42: offset = {219, 37}; return true;
    case 12: case 13: case 17: case 20: case 22: offset = {221, 56}; return true;
    // Leaves offset unwritten, so a caller may read it only after a true result or for a type
    // listed above.
    default: return false;
  }
}

// Fills eight slots from first: left pair and right pair at y1, then the same at y2. The pairs
// have separate origins because the gap between them may differ from the step: type 9 has columns
// at 253, 446, 640 and 833.
void SmallPaneGrid(PaneTable& t, int first, int w, int h, int leftX, int leftStep, int rightX, int rightStep, int y1,
                   int y2) {
  t.Run(first, 2, w, h, y1, leftX, leftStep);
  t.Run(first + 2, 2, w, h, y1, rightX, rightStep);
  t.Run(first + 4, 2, w, h, y2, leftX, leftStep);
  t.Run(first + 6, 2, w, h, y2, rightX, rightStep);
}

// Clears the table first, so it replaces whatever type 10 layout was there with two large panes
// and eight small ones, slots 0 to 9.
void Type10MultiVideo(PaneTable& t) {
  t = {};
  t.Run(0, 2, 285, 213, 109, 285, 383);
  SmallPaneGrid(t, 2, 150, 112, 254, 193, 641, 193, 400, 559);
}

void Type7Panes(PaneTable& t) {
  t.Set(0, {543, 199, 693, 310});
  t.Run(1, 2, 124, 90, 266, 373, 369);
  t.Set(3, {331, 381, 455, 471});
  t.Set(4, {783, 382, 907, 472});
  t.Set(5, {287, 501, 411, 591});
  t.Set(6, {828, 502, 952, 592});
}

// The main table of a layout type, before the edition changes.
PaneTable MainTypeTable(int layoutType, bool variant) {
  PaneTable t;
  // Types with variant values return from inside this block. The others leave the switch and take
  // the standard values below, so variant makes no difference for type 8, for example.
  if (variant) {
    switch (layoutType) {
      case 2:
      case 30: t.Run(0, 2, 285, 213, 268, 293, 361); return t;
      case 3:
        t.Set(0, {274, 257, 610, 507});
        t.Set(1, {684, 142, 968, 353});
        t.Set(2, {684, 411, 968, 622});
        return t;
      case 4:
        t.Set(0, {475, 161, 760, 374});
        t.Run(1, 2, 150, 112, 449, 339, 198);
        t.Set(3, {733, 449, 883, 561});
        return t;
      case 5:
        t.Set(0, {475, 161, 760, 374});
        t.Run(1, 2, 150, 115, 449, 254, 193);
        t.Run(3, 2, 150, 115, 449, 641, 193);
        return t;
      case 22:
        t.Set(0, {280, 110, 513, 284});
        // Slots 1 to 3 and 4 to 6. The third column is a run of its own because it lies 146 after
        // the second (705 to 851), while the first step is 145.
        for (int row = 0; row < 2; ++row) {
          const int y = row == 0 ? 99 : 215;
          t.Run(1 + 3 * row, 2, 110, 83, y, 560, 145);
          t.Run(3 + 3 * row, 1, 110, 83, y, 851, 0);
        }
        // Rows at y 336, 457 and 579 hold five panes each, slots 7 to 21, which completes the 22
        // slots.
        for (int row = 0; row < 3; ++row) {
          const int y = 336 + (row == 0 ? 0 : row == 1 ? 121 : 243);
          t.Run(7 + 5 * row, 3, 110, 83, y, 268, 146);
          t.Run(10 + 5 * row, 2, 110, 83, y, 705, 146);
        }
        return t;
      default: break;
    }
  }
  switch (layoutType) {
    case 2:
    case 30: t.Run(0, 2, 336, 250, 257, 254, 393); break;
    case 3:
      t.Set(0, {480, 131, 778, 356});
      t.Set(1, {330, 437, 569, 614});
      t.Set(2, {689, 437, 930, 614});
      break;
    case 4:
      t.Set(0, {476, 162, 760, 373});
      t.Run(1, 3, 222, 165, 440, 245, 263);
      break;
    case 5:
      t.Set(0, {477, 163, 760, 374});
      t.Set(1, {253, 467, 406, 585});
      t.Run(2, 2, 152, 118, 467, 447, 194);
      t.Set(4, {834, 467, 986, 585});
      break;
    case 6:
      t.Run(0, 2, 284, 211, 156, 301, 352);
      t.Run(2, 2, 153, 117, 466, 252, 193);
      t.Run(4, 2, 153, 117, 466, 639, 193);
      break;
    case 7: Type7Panes(t); break;
    case 8:
      t.Run(0, 2, 284, 211, 78, 302, 349);
      t.Run(2, 2, 204, 152, 346, 265, 252);
      t.Set(4, {768, 346, 972, 498});
      t.Run(5, 2, 204, 152, 540, 265, 252);
      t.Set(7, {768, 540, 972, 692});
      break;
    case 9:
      t.Set(0, {472, 106, 766, 331});
      SmallPaneGrid(t, 1, 153, 115, 253, 193, 640, 193, 400, 560);
      break;
    case 10:
      t.Run(0, 2, 294, 225, 106, 282, 383);
      SmallPaneGrid(t, 2, 153, 115, 253, 193, 640, 193, 400, 560);
      break;
    case 12:
    case 13:
      // Types 12 and 13 share this table, which fills slots 0 to 12. Slots 5 and 9 are set singly
      // because they are 162 wide, one more than their neighbours.
      t.Set(0, {253, 96, 593, 353});
      t.Run(1, 2, 161, 119, 88, 636, 195);
      t.Run(3, 2, 161, 119, 242, 636, 195);
      t.Set(5, {244, 396, 406, 515});
      t.Run(6, 3, 161, 119, 396, 441, 195);
      t.Set(9, {244, 550, 406, 669});
      t.Run(10, 3, 161, 119, 550, 441, 195);
      break;
    case 17:
      t.Set(0, {284, 87, 593, 299});
      t.Run(1, 2, 144, 99, 80, 636, 180);
      t.Run(3, 2, 144, 99, 207, 636, 180);
      // Rows start at y 334, 461 and 588 and take slots 5 to 16.
      for (int row = 0; row < 3; ++row) t.Run(5 + 4 * row, 4, 144, 99, 334 + 127 * row, 276, 180);
      break;
    case 20:
      for (int row = 0; row < 5; ++row) t.Run(4 * row, 4, 144, 99, 80 + 127 * row, 276, 180);
      break;
    case 22:
      t.Set(0, {243, 88, 516, 300});
      t.Run(1, 3, 130, 99, 81, 553, 159);
      t.Run(4, 3, 130, 99, 208, 553, 159);
      t.Run(7, 5, 130, 99, 332, 235, 159);
      t.Run(12, 5, 130, 99, 459, 235, 159);
      t.Run(17, 5, 130, 99, 586, 235, 159);
      break;
    case 41:
      t.Set(0, {237, 57, 544, 317});
      for (int row = 0; row < 3; ++row) t.Run(1 + 4 * row, 4, 93, 79, 50 + 98 * row, 572, 114);
      // Four rows of seven take slots 13 to 40, after the large pane and the twelve small ones
      // beside it.
      for (int row = 0; row < 4; ++row) t.Run(13 + 7 * row, 7, 93, 79, 344 + 98 * row, 230, 114);
      break;
    case 42: {
      // Seven rows of six fill slots 0 to 41, exactly kSlots, so a larger layout needs that
      // constant raised first. The tops are listed because their spacing is uneven (98, 97, 99),
      // and the row at 539 is 80 high instead of 79.
      constexpr std::array<int, 7> ys = {50, 148, 246, 344, 442, 539, 638};
      for (size_t row = 0; row < ys.size(); ++row)
        t.Run(6 * static_cast<int>(row), 6, 107, ys[row] == 539 ? 80 : 79, ys[row], 243, 129);
      break;
    }
    default: break;
  }
  return t;
}

// The five panes of SiteCode 59's extended mode, relative to the video area.
void Site59ExtendedPanes(PaneTable& t, Offset offset) {
  constexpr std::array<RECT, 5> panes = {
      {{339, 449, 489, 561}, {292, 161, 577, 374}, {653, 161, 938, 374}, {537, 449, 687, 561}, {733, 449, 883, 561}}};
  // Overwrites panes 0 to 4 only; higher slots and all labels keep what the table had. For type 9
  // with offset {219, 37}, slot 1 becomes {511, 198, 796, 411}.
  for (size_t i = 0; i < panes.size(); ++i)
    t.panes[i] = {panes[i].left + offset.dx, panes[i].top + offset.dy, panes[i].right + offset.dx,
                  panes[i].bottom + offset.dy};
}

void Site153Changes(PaneTable& t, int layoutType, bool variant) {
  // Variant calls are changed only for types 8 and 10, which have no variant values in
  // MainTypeTable; for the others the variant positions stay.
  if (variant && layoutType != 8 && layoutType != 10) return;
  switch (layoutType) {
    case 2:
    case 30: t = {}; t.Run(0, 2, 342, 256, 255, 250, 397); break;
    case 3:
      t = {};
      t.Set(0, {474, 122, 784, 353});
      t.Run(1, 2, 266, 199, 428, 316, 360);
      break;
    case 4:
      t = {};
      t.Set(0, {465, 126, 775, 357});
      t.Run(1, 3, 225, 168, 441, 243, 264);
      break;
    case 8:
      t = {};
      t.Run(0, 2, 294, 218, 73, 293, 359);
      t.Run(2, 2, 211, 154, 344, 260, 254);
      t.Run(5, 2, 211, 154, 542, 260, 254);
      // The third column is set apart from the runs because it lies 253 after the second (514 to
      // 767), not 254.
      t.Set(4, {767, 344, 978, 498});
      t.Set(7, {767, 542, 978, 696});
      break;
    case 10:
      t = {};
      t.Run(0, 2, 309, 234, 99, 274, 381);
      SmallPaneGrid(t, 2, 159, 120, 248, 194, 637, 195, 395, 560);
      break;
    default: break;
  }
}

// Applies with and without variant, unlike Site153Changes. Each case clears the table first, so no
// base pane remains beside the new ones.
void Site137Changes(PaneTable& t, int layoutType) {
  switch (layoutType) {
    case 3:
      t = {};
      t.Set(0, {476, 120, 782, 356});
      t.Run(1, 2, 262, 200, 426, 318, 360);
      break;
    case 5:
      t = {};
      t.Run(0, 2, 284, 211, 156, 301, 352);
      t.Run(2, 3, 221, 164, 446, 245, 263);
      break;
    case 7:
      t = {};
      t.Set(0, {478, 79, 762, 290});
      t.Run(1, 2, 211, 154, 344, 260, 254);
      t.Run(4, 2, 211, 154, 542, 260, 254);
      t.Set(3, {767, 344, 978, 498});
      t.Set(6, {767, 542, 978, 696});
      break;
    default: break;
  }
}

// The order of the steps matters: base table, edition changes, multi-video, and last the extended
// mode of SiteCode 59, which therefore has the final word on slots 0 to 4.
PaneTable MainTable(const SkinLayoutState& s, int layoutType, bool variant) {
  const bool twoPanes = layoutType == 2 || layoutType == 30;
  // SiteCode 109 takes the variant positions for types 2 and 30 even when the caller did not ask
  // for them.
  PaneTable t = MainTypeTable(layoutType, variant || (s.siteCode == 109 && twoPanes));
  // Looks at two types: the state's own must be 2 and the requested one 2 or 30. The later steps
  // still run on the emptied table.
  if (s.siteCode == 120 && s.layoutType == 2 && twoPanes) t = {};
  if (s.originalSiteCode == 153) Site153Changes(t, layoutType, variant);
  if (s.originalSiteCode == 142 && s.optionA32 && twoPanes) {
    // No clearing needed: the tables of types 2 and 30 fill just these two slots.
    t.Set(0, {248, 64, 888, 544});
    t.Set(1, {833, 585, 993, 705});
  }
  if (s.originalSiteCode == 132 && layoutType == 7) {
    t = {};
    t.Set(0, {477, 86, 761, 297});
    t.Run(1, 3, 201, 150, 357, 263, 257);
    t.Run(4, 3, 201, 150, 548, 263, 257);
  }
  if (s.originalSiteCode == 137) Site137Changes(t, layoutType);
  // Comes after the edition changes, so with multi-video on, type 10 loses the positions
  // Site153Changes gave it.
  if (s.multiVideo && layoutType == 10) Type10MultiVideo(t);
  Offset offset;
  // The extended mode is tested first and the offset is filled by the second test, so it is read
  // only for types with a video area.
  if (s.IsSite59Extended() && VideoAreaOffset(layoutType, offset)) Site59ExtendedPanes(t, offset);
  return t;
}

PaneTable Site109Table(int layoutType, bool variant) {
  PaneTable t = MainTypeTable(layoutType, variant);
  switch (layoutType) {
    case 2:
    case 30:
      // Only the standard positions are replaced, with a wider step that puts the panes at x 248
      // and 654; the variant ones are kept.
      if (!variant) {
        t = {};
        t.Run(0, 2, 336, 250, 257, 248, 406);
      }
      break;
    case 42: {
      t = {};
      // The same grid as the base table's type 42, moved 19 down and 2 to the right.
      constexpr std::array<int, 7> ys = {69, 167, 265, 363, 461, 558, 657};
      for (size_t row = 0; row < ys.size(); ++row)
        t.Run(6 * static_cast<int>(row), 6, 107, ys[row] == 558 ? 80 : 79, ys[row], 245, 129);
      break;
    }
    case 3:
    case 6:
    // These types are left without panes, so Answer returns empty rectangles for them.
    case 9: t = {}; break;
    default: break;
  }
  return t;
}

PaneTable Site79Table(int layoutType) {
  PaneTable t;
  switch (layoutType) {
    case 2:
    case 30:
    case 40:
    case 200:
      t.Run(0, 2, 174, 144, 319, 409, 341);
      t.LabelRun(0, 2, 116, 16, 474, 439, 341);
      // Returns here because these types have only the two upper panes; types 6, 8 and 10 share
      // another upper pair and go on below.
      return t;
    case 6:
    case 8:
    case 10:
      t.Run(0, 2, 174, 144, 162, 409, 341);
      t.LabelRun(0, 2, 116, 16, 317, 439, 341);
      break;
    default: return t;
  }
  if (layoutType == 6) {
    t.Run(2, 2, 180, 120, 391, 477, 206);
    t.Run(4, 2, 180, 120, 551, 477, 206);
    // Labels of the lower rows start one pixel above the bottom of their pane: the first row ends
    // at 391 + 120 = 511 and its labels start at 510. The upper pair instead leaves 11 pixels
    // between pane and label.
    t.LabelRun(2, 2, 180, 24, 510, 477, 206);
    t.LabelRun(4, 2, 180, 25, 670, 477, 206);
  } else if (layoutType == 8) {
    t.Run(2, 3, 140, 110, 387, 425, 172);
    t.Run(5, 3, 140, 110, 540, 425, 172);
    t.LabelRun(2, 3, 140, 25, 496, 425, 172);
    t.LabelRun(5, 3, 140, 25, 649, 425, 172);
  } else {
    t.Run(2, 4, 140, 110, 391, 350, 165);
    t.Run(6, 4, 140, 110, 541, 350, 165);
    t.LabelRun(2, 4, 140, 25, 500, 350, 165);
    t.LabelRun(6, 4, 140, 25, 650, 350, 165);
  }
  return t;
}

PaneTable Site75Table(int layoutType) {
  PaneTable t;
  switch (layoutType) {
    case 2:
    case 30:
    // Uses the standard positions in every case, since the getter for this table ignores its
    // variant argument.
    case 4: return MainTypeTable(layoutType, false);
    case 3:
      t.Set(0, {481, 131, 781, 355});
      t.Run(1, 2, 238, 177, 437, 331, 362);
      break;
    case 5:
      t.Set(0, {274, 116, 717, 446});
      t.Set(1, {772, 111, 974, 261});
      t.Set(2, {772, 301, 974, 452});
      t.Run(3, 2, 202, 151, 496, 270, 249);
      break;
    case 7:
      t.Set(0, {478, 79, 762, 290});
      t.Run(1, 2, 204, 152, 346, 265, 252);
      t.Run(4, 2, 204, 152, 540, 265, 252);
      t.Set(3, {768, 346, 972, 498});
      t.Set(6, {768, 540, 972, 692});
      break;
    case 9:
      t.Set(0, {451, 96, 791, 353});
      // The left and right pairs are separate runs because their widths differ, 162 and 161. Slots
      // still read row by row: 1 to 4 at y 404, 5 to 8 at y 558.
      t.Run(1, 2, 162, 120, 404, 240, 196);
      t.Run(5, 2, 162, 119, 558, 240, 196);
      t.Run(3, 2, 161, 120, 404, 632, 195);
      t.Run(7, 2, 161, 119, 558, 632, 195);
      break;
    default: break;
  }
  return t;
}

PaneTable InitialTable(const SkinLayoutState& s, int layoutType) {
  PaneTable t;
  const bool twoPanes = layoutType == 2 || layoutType == 30;
  if (s.Family() == SkinFamily::Classic) {
    // The Classic family has panes for types 2 and 30 only, each with a label one pixel under it;
    // other types stay empty.
    if (twoPanes) {
      t.Set(0, {14, 46, 222, 201});
      t.Set(1, {14, 230, 222, 385});
      t.labels[0] = {14, 202, 222, 224};
      t.labels[1] = {14, 386, 222, 408};
    }
    return t;
  }
  if (s.Family() != SkinFamily::Skin) return t;
  Offset offset;
  switch (layoutType) {
    case 2: case 30: case 4: case 5: t = MainTypeTable(layoutType, true); break;
    // Type 8 borrows the seven panes of type 7 here, so its slot 7 is empty, unlike in the main
    // table.
    case 7: case 8: Type7Panes(t); break;
    case 10: case 12: case 13: case 17: case 20: case 22: case 41: case 42:
      t = MainTypeTable(layoutType, false);
      if (layoutType == 10 && s.multiVideo) Type10MultiVideo(t);
      // Relative to the video area: take its offset back out.
      VideoAreaOffset(layoutType, offset);
      // A right edge of 0 marks an unfilled slot, which must stay zero rather than turn into
      // negative coordinates. For type 10 without multi-video, slot 0 goes from {282, 106, 576,
      // 331} to {63, 69, 357, 294}.
      for (RECT& r : t.panes)
        if (r.right != 0) r = {r.left - offset.dx, r.top - offset.dy, r.right - offset.dx, r.bottom - offset.dy};
      break;
    default: break;
  }
  // The offset is looked up only to learn whether the type has a video area; {0, 0} is passed
  // because this table is already relative to it. Types 3, 6 and 9, empty until here, also get the
  // five panes.
  if (s.IsSite59Extended() && VideoAreaOffset(layoutType, offset)) Site59ExtendedPanes(t, {0, 0});
  return t;
}

// Returns false only for a slot outside 0 to 41, and then leaves pane and label untouched. A true
// result does not promise a visible pane: class mode and unfilled slots both give empty
// rectangles.
bool Answer(const SkinLayoutState& s, int slot, const PaneTable& t, RECT& pane, RECT& label) {
  if (slot < 0 || slot >= kSlots) return false;
  if (s.IsClassMode()) {
    pane = label = {0, 0, 0, 0};
    return true;
  }
  pane = t.panes[static_cast<size_t>(slot)];
  label = t.labels[static_cast<size_t>(slot)];
  return true;
}

}  // namespace

bool CSkinLayout::GetVideoPaneRect(int slot, int layoutType, RECT& pane, RECT& label, bool variant) const {
  const SkinLayoutState s = CurrentState();
  // MainTable sets no labels, so label comes back empty for each valid slot.
  return Answer(s, slot, MainTable(s, layoutType, variant), pane, label);
}

bool CSkinLayout::GetVideoPaneRectSite109(int slot, int layoutType, RECT& pane, RECT& label, bool variant) const {
  return Answer(CurrentState(), slot, Site109Table(layoutType, variant), pane, label);
}

bool CSkinLayout::GetVideoPaneRectSite79(int slot, int layoutType, RECT& pane, RECT& label, bool) const {
  return Answer(CurrentState(), slot, Site79Table(layoutType), pane, label);
}

bool CSkinLayout::GetVideoPaneRectSite75(int slot, int layoutType, RECT& pane, RECT& label, bool) const {
  return Answer(CurrentState(), slot, Site75Table(layoutType), pane, label);
}

bool CSkinLayout::GetInitialVideoPaneRect(int slot, int layoutType, RECT& pane, RECT& label) const {
  const SkinLayoutState s = CurrentState();
  // The same snapshot builds the table and decides on class mode, so both steps see one consistent
  // state.
  return Answer(s, slot, InitialTable(s, layoutType), pane, label);
}
