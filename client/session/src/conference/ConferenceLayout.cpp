// The layout and camera format of the room being entered: the default pane
// layout by seat count and edition, and the capture size and rate.
#include <algorithm>
#include <map>

#include "ConferenceController.h"
#include "GlobalSettings.h"
#include "ServerOptions.h"
#include "SessionRules.h"

using namespace session_rules;

namespace {

using LayoutRow = std::map<int, int>;  // seats -> layout

// One row serves every site in sites. A seat count missing from row yields other: 6 seats give 15
// on site 75 but -1, no layout, on site 64.
struct EditionLayouts {
  std::initializer_list<int> sites;
  LayoutRow row;
  int other;
};

// The rows of the editions outside the main row (22 seats of 64, 81, 94 and
// 105 and 2 seats of 81 and 105 depend on more than the seats; see below).
const EditionLayouts kEditionRows[] = {
    {{64}, {{2, 4}, {30, 4}, {4, 5}, {5, 8}, {7, 6}, {8, 6}, {9, 16}, {10, 9}, {12, 7}, {13, 7}, {17, 11}}, -1},
    {{67}, {{2, 4}, {30, 4}, {4, 5}, {12, 7}, {13, 7}, {17, 11}}, -1},
    {{75}, {{2, 4}, {30, 4}, {3, 18}, {4, 5}, {5, 17}, {9, 16}}, 15},
    {{77, 89}, {{2, 4}, {30, 4}, {4, 5}, {9, 16}, {10, 13}, {20, 12}}, 6},
    {{79, 109, 113, 114}, {{2, 4}, {7, 4}, {30, 4}, {40, 4}, {200, 4}, {6, 14}, {9, 16}, {10, 13}}, 6},
    {{80, 91}, {{2, 1}, {30, 1}, {4, 2}, {8, 6}, {9, 16}}, 3},
    {{81, 105},
     {{4, 5}, {5, 8}, {7, 3}, {8, 6}, {9, 16}, {10, 13}, {12, 7}, {13, 7}, {17, 11}, {20, 12}},
     -1},
    {{82, 83, 84}, {{2, 4}, {30, 4}, {3, 18}, {4, 5}, {9, 16}, {13, 7}}, 6},
    {{94},
     {{2, 4}, {30, 4}, {4, 5}, {5, 8}, {7, 3}, {8, 6}, {9, 16}, {10, 9}, {12, 7}, {13, 7}, {17, 11}, {20, 12}},
     -1},
    {{95}, {{10, 13}}, -1},
    {{99},
     {{2, 1}, {30, 1}, {4, 2}, {5, 8}, {7, 3}, {8, 6}, {9, 16}, {10, 13}, {12, 7}, {13, 7}, {17, 11}, {20, 12}},
     -1},
    {{100}, {{2, 4}, {30, 4}, {4, 5}, {5, 17}, {8, 6}, {9, 16}, {12, 7}, {13, 7}, {17, 11}, {20, 12}}, -1},
    {{101},
     {{2, 1}, {4, 2}, {5, 8}, {7, 3}, {8, 6}, {9, 16}, {10, 13}, {12, 7}, {13, 7}, {17, 11}, {20, 12}, {30, 4}},
     -1},
};

bool IsMainLayoutSite(int site) {
  return SiteIn(site, {50, 52, 55, 56, 57, 58, 59, 60, 61, 62, 63, 66, 68, 69, 70, 71, 72, 73, 74, 76, 78, 85, 86,
                       87, 88, 90, 92, 93, 117, 120});
}

// Seat counts 2, 4, 5 and 7 depend on the edition code and are settled by the switch; the rest
// come from the table, and an unlisted count gives -1. Edition 140 with 5 seats gets 17, other
// editions get 8.
int MainLayout(int seats, int room) {
  const int edition = EditionCode();
  // Edition 135 counts as wide only in rooms whose number the server options list, so the same
  // edition can give 4 or 1 for two seats.
  const bool wide = SiteIn(edition, {131, 136, 137, 140, 142, 144, 153}) ||
                    (edition == 135 && TheServerOptions().IsListedNumber(room));
  static const LayoutRow kMain = {{3, 18}, {6, 14}, {8, 6}, {9, 16}, {10, 13}, {12, 7}, {13, 7},
                                  {17, 11}, {20, 12}, {22, 20}, {30, 1}, {41, 21}, {42, 19}};
  switch (seats) {
    case 2: return wide ? 4 : 1;
    case 4: return wide ? 5 : 2;
    case 5: return edition == 140 ? 17 : 8;
    case 7: return SiteIn(edition, {132, 137}) ? 15 : 3;
    default: break;
  }
  auto it = kMain.find(seats);
  return it == kMain.end() ? -1 : it->second;
}

void SetSize(GlobalSettings& s, int width, int height) {
  s.camwidth = width;
  s.camheight = height;
}

// An override of 1 or less leaves the rate alone. Callers set their own rate first, so an override
// of 2 or more wins over it.
void ApplyRateOverride(GlobalSettings& s) {
  const int rate = TheServerOptions().GetRateOverride();
  if (rate > 1) s.fps = rate;
}

// Only the width is tested, so both 160x120 and any other 160-wide size become 176x144.
void Apply160Rule(GlobalSettings& s) {
  if (s.camwidth == 160) SetSize(s, 176, 144);
}

}  // namespace

// Layouts go by the seats left after the reserved ones. Main sites are answered first, then the
// seat counts that need more than a table, then the edition rows; -1 means no default layout.
int ConferenceController::GetDefaultLayout() {
  const int site = Site();
  const int seats = GetRoomCapacity(m_roomNumber) - m_reservedSeats;
  if (IsMainLayoutSite(site)) return MainLayout(seats, m_roomNumber);
  // This has to come before the table search, because the rows of these four sites have no entry
  // for 22 and would answer -1.
  if (SiteIn(site, {64, 81, 94, 105}) && seats == 22) return EditionCode() == 133 ? 20 : 10;
  if (SiteIn(site, {81, 105}) && (seats == 2 || seats == 30))
    return TheServerOptions().GetLargeRoomSwitch() ? 1 : 4;
  for (const EditionLayouts& rows : kEditionRows) {
    if (!SiteIn(site, rows.sites)) continue;
    auto it = rows.row.find(seats);
    // The first row naming the site is final, even when its answer is -1.
    return it == rows.row.end() ? rows.other : it->second;
  }
  return -1;
}

// The cases run from most to least specific and each returns once it has decided: fixed sites,
// video class 4, settings without per-room sizes, site 120, the other conference editions, then
// the plain video class. Moving a case changes which rule wins.
void ConferenceController::SetVideoFormatForRoom() {
  GlobalSettings& s = TheSettings();
  const int site = Site();
  const bool lecturer = IsSelfLecturer();
  switch (site) {
    case 86: SetSize(s, 176, 144); ApplyRateOverride(s); return;
    case 105: SetSize(s, 320, 240); ApplyRateOverride(s); return;
    case 78:
      // Anyone but the lecturer keeps the size already in the settings.
      if (lecturer) SetSize(s, 176, 144);
      ApplyRateOverride(s);
      return;
    case 67:
      if (lecturer) SetSize(s, 320, 240);
      else SetSize(s, 176, 144);
      s.fps = 3;
      ApplyRateOverride(s);
      return;
    default: break;
  }
  const int videoClass = TheServerOptions().GetVideoClass();
  const int capacity = GetRoomCapacity(m_roomNumber);
  if (videoClass == 4) {
    // Width, height and rate are raised to a floor, never lowered: 176x144 at 5 becomes 320x240 at
    // 10, while 640x480 at 15 stays.
    SetSize(s, std::max(s.camwidth, 320), std::max(s.camheight, 240));
    s.fps = std::max(s.fps, 10);
    ApplyRateOverride(s);
    Apply160Rule(s);
    return;
  }
  // There is no return here, so the per-room rules below may still replace this size.
  if (videoClass == 5 && capacity <= 2) SetSize(s, 640, 480);
  if (!s.PerRoomVideoSize) {
    ApplyRateOverride(s);
    Apply160Rule(s);
    // This follows the rate override on purpose of order: in a room of 40 or more, 1 frame per
    // second stands whatever the override says.
    if (s.LaunchMode == 0 && capacity >= 40) {
      SetSize(s, 176, 144);
      s.fps = 1;
    }
    return;
  }
  if (site == 120) {
    if (capacity < 7) {
      SetSize(s, 640, 480);
      s.fps = 10;
    } else {
      if (lecturer) SetSize(s, 320, 240);
      else SetSize(s, 176, 144);
      s.fps = 5;
    }
    ApplyRateOverride(s);
    return;
  }
  if (IsEEdition(site) && site != 52) {
    // From here the choice goes by seats without the reserved ones, unlike the capacity tests
    // above.
    const int seats = GetFreeSeatCount();
    if (seats == 2 || seats == 4) {
      const bool large = SiteIn(site, {81, 83, 105}) || (site == 84 && lecturer);
      SetSize(s, large ? 320 : 176, large ? 240 : 144);
    } else if (SiteIn(seats, {5, 7, 8, 10, 12, 13, 17})) {
      SetSize(s, lecturer ? 320 : 176, lecturer ? 240 : 144);
    } else if (seats == 30) {
      SetSize(s, 320, 240);
    } else {
      Apply160Rule(s);
    }
    ApplyRateOverride(s);
    // Tested after the override, so 40 or more seats end at rate 1 in launch mode 0. In all other
    // cases a rate of 1 or less is lifted to 5.
    if (s.LaunchMode == 0 && seats > 39) {
      SetSize(s, 176, 144);
      s.fps = 1;
    } else if (s.fps <= 1) {
      s.fps = 5;
    }
    return;
  }
  // Reached with per-room sizes on, by site 52 and by sites outside the conference editions. Class
  // 5 has no case, so a size set for it above stays.
  switch (videoClass) {
    case 0: SetSize(s, 160, 120); break;
    case 1: SetSize(s, 176, 144); break;
    case 2: SetSize(s, 320, 240); break;
    case 3: SetSize(s, 640, 480); break;
    default: break;
  }
}
