// Rectangles of the skinned windows' children.

#include <array>

#include "SkinLayout.h"

namespace {

// Answers where each child window of the skinned windows goes, as fixed pixel rectangles in left,
// top, right, bottom order. Every getter reads a fresh CurrentState(), tests the exceptions of
// single editions first and then takes a shared rule. Windows of the left column go through
// LeftColumnValue, which picks one cell of a constant row and hands the class and meeting columns
// to SkinColumnValue. Most other windows use ByFamily or a short chain of site code tests. kEmpty
// stands for a window without a place in the layout, and nothing is kept between calls.
constexpr RECT kEmpty = {0, 0, 0, 0};
// Marks a cell that takes the Skin family's value.
constexpr RECT kAsSkin = {-1, -1, -1, -1};

// RECT is a plain struct without operator==, so the four edges are compared one by one; this is
// how a kAsSkin cell is recognised.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Mixes two codes on purpose of the test: 113 and 114 are matched on siteCode, 111, 128 and 129 on
// originalSiteCode, and either match is enough.
bool IsCompactPanelEdition(const SkinLayoutState& s) {
  return s.siteCode == 113 || s.siteCode == 114 || s.originalSiteCode == 111 || s.originalSiteCode == 128 ||
         s.originalSiteCode == 129;
}

// One rectangle per family: SiteCode 45, SiteCode 46, the Skin family; the
// None family gets the empty rectangle.
RECT ByFamily(const SkinLayoutState& s, const RECT& site45, const RECT& site46, const RECT& skin) {
  // The two site codes are tested before the family, so their rectangles apply whatever Family()
  // returns. Any other state outside the Skin family gets kEmpty.
  if (s.siteCode == 45) return site45;
  if (s.siteCode == 46) return site46;
  return s.Family() == SkinFamily::Skin ? skin : kEmpty;
}

// The conference window's left column: one row per getter, one cell per
// column of the layout.
struct LeftColumn {
  // The rows below are filled by position, so a field added or moved here shifts the cells of
  // every row. Cells left out at the end of a row would silently become {0, 0, 0, 0}, the same as
  // kEmpty.
  RECT site45, site46, skinMeeting, site59Meeting, l11, l12, l14, l16, noColumn, site79, site113, site114, none;
};

RECT SkinColumnValue(const SkinLayoutState& s, const LeftColumn& row) {
  // SiteCode 59 has its own cell only outside class mode, and kAsSkin there falls back to
  // skinMeeting. With kParticipantList it gets {2, 47, 210, 174}; with kParticipantPanel it gets
  // its own {6, 37, 218, 236}.
  if (!s.IsClassMode()) return (s.siteCode == 59 && !Same(row.site59Meeting, kAsSkin)) ? row.site59Meeting : row.skinMeeting;
  switch (s.ClassColumn()) {
    case ClassLayoutColumn::L11: return row.l11;
    case ClassLayoutColumn::L12: return row.l12;
    case ClassLayoutColumn::L14: return row.l14;
    case ClassLayoutColumn::L16: return row.l16;
    case ClassLayoutColumn::None: break;
  }
  return row.noColumn;
}

RECT LeftColumnValue(const SkinLayoutState& s, const LeftColumn& row) {
  RECT fixed = kAsSkin;
  switch (s.siteCode) {
    case 45: return row.site45;
    case 46: return row.site46;
    // For 79, 113 and 114 a kAsSkin cell resolves to skinMeeting even in class mode, not to a
    // class column. SiteCode 113 with kChatWindow therefore gets {2, 26, 210, 240}.
    case 79: fixed = row.site79; break;
    case 113: fixed = row.site113; break;
    case 114: fixed = row.site114; break;
    default:
      // Reached only by codes without a case above, so the none cell is not used for 79, 113 or
      // 114.
      if (s.Family() == SkinFamily::None) return row.none;
      return SkinColumnValue(s, row);
  }
  // These editions keep their values in every login mode.
  return Same(fixed, kAsSkin) ? row.skinMeeting : fixed;
}

constexpr LeftColumn kVolumePanel = {
    {851, 7, 1008, 30}, {598, 7, 755, 30}, {7, 413, 217, 437}, {7, 239, 217, 263}, {7, 388, 217, 412},
    {7, 313, 217, 337}, {7, 405, 217, 429}, {7, 496, 217, 520}, {631, 7, 788, 30}, {7, 352, 314, 376},
    {747, 8, 910, 32},  {597, 8, 760, 32},  {631, 7, 788, 30}};
// Stacked directly under the volume panel: in the skinMeeting cells that one ends at 437 and this
// one starts at 439. Moving a cell in one row means moving its neighbours in the others.
constexpr LeftColumn kRecordPanel = {
    {1013, 7, 1170, 30}, {760, 7, 917, 30}, {7, 439, 217, 482}, {7, 265, 217, 308}, {7, 414, 217, 457},
    {7, 340, 217, 383},  {7, 432, 217, 475}, {7, 523, 217, 566}, {793, 7, 950, 30}, {7, 378, 314, 421},
    {620, 8, 741, 32},   {770, 8, 891, 32},  {793, 7, 950, 30}};
// Continues the stack: the skinMeeting record panel ends at 482, this panel runs from 485 to 728.
constexpr LeftColumn kSidePanel = {
    {6, 435, 231, 654}, {6, 428, 231, 595}, {6, 485, 218, 728}, {6, 311, 218, 554}, {6, 461, 218, 728},
    {6, 386, 218, 728}, {6, 478, 218, 728}, {6, 569, 218, 728}, kEmpty,             {6, 424, 315, 728},
    {6, 385, 218, 604}, {6, 385, 218, 604}, kEmpty};
constexpr LeftColumn kParticipantPanel = {
    {6, 211, 218, 410}, {6, 211, 218, 410}, {6, 211, 218, 410}, {6, 37, 218, 236}, {0, 25, 212, 267},
    {0, 25, 212, 343},  {2, 25, 210, 292},  {2, 25, 210, 201},  kEmpty,            {6, 150, 315, 349},
    kAsSkin,            kAsSkin,            kEmpty};
constexpr LeftColumn kParticipantList = {
    {0, 56, 225, 219}, {0, 56, 225, 219}, {2, 47, 210, 174}, kAsSkin, {2, 22, 210, 217},
    {2, 22, 210, 293}, {2, 22, 210, 197}, {2, 22, 210, 106}, kEmpty,  {2, 47, 307, 174},
    kAsSkin,           kAsSkin,           kEmpty};
// The SiteCode 59 cell starts at 557, 3 below the 554 where that edition's kSidePanel cell ends;
// the other filled cells start near the origin, at 22 to 31.
constexpr LeftColumn kChatWindow = {
    {0, 31, 225, 219}, {0, 31, 225, 167}, {2, 26, 210, 240}, {6, 557, 218, 728}, {2, 26, 210, 265},
    {2, 26, 210, 341}, {2, 26, 210, 248}, {2, 22, 210, 111}, kEmpty,             {2, 26, 307, 264},
    kAsSkin,           kAsSkin,           kEmpty};
constexpr LeftColumn kSidePanelContents = {
    {0, 31, 225, 219}, {0, 31, 225, 167}, {2, 26, 210, 240}, kAsSkin, {2, 26, 210, 265},
    {2, 26, 210, 341}, {2, 26, 210, 248}, {2, 26, 210, 159}, kEmpty,  {2, 26, 307, 302},
    {2, 26, 210, 260}, {2, 26, 210, 260}, kEmpty};
// The video assignment panel follows the Skin columns for every edition but
// the classic ones.
constexpr LeftColumn kVideoAssignPanel = {
    {4, 35, 232, 428}, {4, 35, 232, 428}, kEmpty,  kEmpty,  {7, 37, 216, 385},
    {7, 37, 216, 311}, {7, 37, 216, 402}, {7, 37, 216, 493}, kEmpty, kAsSkin,
    kAsSkin,           kAsSkin,           kAsSkin};

// The lecture rooms of original edition 135 with a class layout type of
// 2, 30, 40, 200 or 3.
bool IsSite135LectureRoom(const SkinLayoutState& s) {
  // Columns L14, L16 and None are turned away below, so those rooms use the ordinary rows.
  if (s.originalSiteCode != 135 || !s.IsLectureMode()) return false;
  const ClassLayoutColumn column = s.ClassColumn();
  return column == ClassLayoutColumn::L11 || column == ClassLayoutColumn::L12;
}

}  // namespace

// Works in two steps: siteCode and family choose a base value, then originalSiteCode may replace
// it. SiteCode 46 has no base value unless its family is Skin.
RECT CSkinLayout::GetRoomTitleRect() const {
  const SkinLayoutState s = CurrentState();
  RECT r = kEmpty;
  if (s.siteCode == 45)
    r = {264, 8, 590, 32};
  else if (s.siteCode == 113 || s.siteCode == 114)
    r = {190, 11, 340, 29};
  else if (s.Family() == SkinFamily::Skin)
    r = s.optionD9 ? RECT{217, 11, 432, 28} : RECT{214, 11, 474, 29};
  // Must follow the base choice, because it overrides it: siteCode 113 with originalSiteCode 111
  // ends with {151, 11, 337, 29}, not {190, 11, 340, 29}.
  switch (s.originalSiteCode) {
    case 111:
    case 128:
    case 129: r = {151, 11, 337, 29}; break;
    case 135:
      if (s.optionD9 || s.IsLectureMode()) r = {133, 11, 465, 28};
      break;
    default: break;
  }
  return r;
}

RECT CSkinLayout::GetRoomStatusRect() const {
  const SkinLayoutState s = CurrentState();
  RECT r;
  // Each branch assigns r, which has no initial value. The family is not consulted, so the last
  // branch also serves states of the None family.
  if (s.siteCode == 45 || s.siteCode == 46)
    r = kEmpty;
  else if (s.siteCode == 50 || (s.siteCode >= 53 && s.siteCode <= 55))
    r = {554, 11, 645, 29};
  else if (s.siteCode == 59)
    r = {559, 11, 626, 29};
  else
    r = s.optionD9 ? RECT{493, 11, 584, 30} : RECT{548, 11, 625, 29};
  switch (s.originalSiteCode) {
    case 111: r = {382, 11, 459, 29}; break;
    case 128:
    case 129: r = s.optionD9 ? RECT{382, 12, 459, 30} : RECT{378, 12, 459, 30}; break;
    case 135:
      if (s.optionD9 || s.IsLectureMode()) r = {494, 12, 562, 29};
      break;
    default: break;
  }
  return r;
}

RECT CSkinLayout::GetVolumePanelRect() const {
  const SkinLayoutState s = CurrentState();
  // Tested ahead of the row because LeftColumnValue looks at siteCode and not at originalSiteCode,
  // so the row cannot tell these rooms apart.
  if (IsSite135LectureRoom(s)) return {8, 500, 217, 524};
  return LeftColumnValue(s, kVolumePanel);
}

RECT CSkinLayout::GetVolumeSliderRect(int index) const {
  const SkinLayoutState s = CurrentState();
  // Index 0 is the microphone slider and 1 the other one; further indexes get the empty rectangle.
  if ((index != 0 && index != 1) || s.Family() == SkinFamily::None) return kEmpty;
  const bool mic = index == 0;
  if (IsCompactPanelEdition(s)) return mic ? RECT{32, 10, 76, 17} : RECT{110, 10, 154, 17};
  if (s.Family() == SkinFamily::Classic) return mic ? RECT{30, 7, 73, 17} : RECT{108, 7, 151, 17};
  return mic ? RECT{25, 10, 95, 18} : RECT{127, 10, 197, 18};
}

RECT CSkinLayout::GetRecordPanelRect() const {
  const SkinLayoutState s = CurrentState();
  if (IsSite135LectureRoom(s)) return {567, 8, 675, 32};
  return LeftColumnValue(s, kRecordPanel);
}

RECT CSkinLayout::GetRecordTimeTextRect() const {
  const SkinLayoutState s = CurrentState();
  // The order decides when several tests match: originalSiteCode 133 with siteCode 79 gets {76, 7,
  // 150, 20}, not the wider rectangle of 79.
  if (IsCompactPanelEdition(s)) return {14, 5, 67, 20};
  if (s.originalSiteCode == 133) return {76, 7, 150, 20};
  if (s.siteCode == 79) return {76, 27, 250, 38};
  return ByFamily(s, {50, 4, 154, 21}, {50, 4, 154, 21}, {76, 27, 150, 38});
}

RECT CSkinLayout::GetDocShareWindowRect() const {
  const SkinLayoutState s = CurrentState();
  // Starts at 317 to clear the wider left column of this edition, whose panels reach to 314 or
  // 315.
  if (s.siteCode == 79) return {317, 37, 1017, 727};
  if (s.originalSiteCode == 128 || s.originalSiteCode == 129) return {261, 37, 1018, 728};
  return ByFamily(s, {238, 36, 1275, 1020}, {238, 36, 1018, 596}, {220, 37, 1017, 727});
}

RECT CSkinLayout::GetDocToolBarRect() const {
  return ByFamily(CurrentState(), {0, 0, 1035, 36}, {0, 0, 64, 562}, {0, 0, 797, 35});
}

RECT CSkinLayout::GetDocumentViewRect() const {
  const SkinLayoutState s = CurrentState();
  if (s.siteCode == 113 || s.siteCode == 114) return {0, 36, 1038, 602};
  // Must agree with GetDocToolBarRect: SiteCode 46 has a vertical bar 64 wide, so its view starts
  // at x 64, while SiteCode 45 has one 36 high and starts at y 36.
  return ByFamily(s, {0, 36, 1038, 602}, {64, 0, 782, 562}, {1, 35, 796, 689});
}

RECT CSkinLayout::GetWebToolBarRect() const {
  return ByFamily(CurrentState(), {0, 0, 1035, 36}, {0, 0, 782, 36}, {0, 0, 797, 35});
}

RECT CSkinLayout::GetWebViewRect() const {
  return ByFamily(CurrentState(), {0, 38, 1036, 602}, {0, 38, 782, 562}, {1, 35, 796, 689});
}

RECT CSkinLayout::GetWebAddressRect() const {
  const SkinLayoutState s = CurrentState();
  if (s.siteCode == 79) return {132, 7, 492, 27};
  return ByFamily(s, {154, 8, 867, 28}, {154, 8, 613, 28}, {143, 7, 518, 27});
}

RECT CSkinLayout::GetGisPageRect() const {
  const SkinLayoutState s = CurrentState();
  if (s.siteCode == 45 || s.siteCode == 113) return {0, 605, 1036, 985};
  return kEmpty;
}

RECT CSkinLayout::GetVideoAssignPanelRect() const {
  const SkinLayoutState s = CurrentState();
  if (s.siteCode == 45 || s.siteCode == 46) return LeftColumnValue(s, kVideoAssignPanel);
  // The column counts only in class mode; otherwise it is forced to None so that the class cases
  // below cannot match.
  const ClassLayoutColumn column = s.IsClassMode() ? s.ClassColumn() : ClassLayoutColumn::None;
  if (s.originalSiteCode == 128 && column == ClassLayoutColumn::L12)
    return s.ClassTypeFromOption() ? RECT{7, 37, 306, 501} : RECT{7, 37, 256, 501};
  if (s.originalSiteCode == 135 && s.IsLectureMode()) {
    if (!s.ClassTypeFromOption()) {
      if (column == ClassLayoutColumn::L11) return {7, 37, 216, 501};
      if (column == ClassLayoutColumn::L12) return {7, 37, 256, 501};
    } else if (column == ClassLayoutColumn::L12) {
      return {7, 37, 216, 501};
    }
  }
  // Skips LeftColumnValue, so the site79, site113, site114 and none cells of this row are not
  // read. Outside class mode the result is kEmpty.
  return SkinColumnValue(s, kVideoAssignPanel);
}

RECT CSkinLayout::GetSidePanelRect() const {
  const SkinLayoutState s = CurrentState();
  // Starts where GetVolumePanelRect ends for the same rooms, at 524, or one pixel lower for L12.
  if (IsSite135LectureRoom(s))
    return s.ClassColumn() == ClassLayoutColumn::L12 ? RECT{6, 525, 217, 728} : RECT{6, 524, 217, 728};
  return LeftColumnValue(s, kSidePanel);
}

RECT CSkinLayout::GetParticipantPanelRect() const { return LeftColumnValue(CurrentState(), kParticipantPanel); }

RECT CSkinLayout::GetParticipantListRect() const { return LeftColumnValue(CurrentState(), kParticipantList); }

RECT CSkinLayout::GetChatWindowRect() const { return LeftColumnValue(CurrentState(), kChatWindow); }

RECT CSkinLayout::GetSidePanelContentsRect() const { return LeftColumnValue(CurrentState(), kSidePanelContents); }

RECT CSkinLayout::GetFieldDevicePanelRect() const {
  const SkinLayoutState s = CurrentState();
  if (s.siteCode == 45) return {6, 655, 231, 987};
  if (s.siteCode == 46) return {6, 655, 231, 1020};
  return kEmpty;
}

RECT CSkinLayout::GetFieldDeviceInfoRect() const {
  return CurrentState().siteCode == 46 ? RECT{15, 400, 261, 600} : kEmpty;
}
