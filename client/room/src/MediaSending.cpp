// The media sending table.
#include "MediaSending.h"

#include "RoomEditions.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "RoomEditions.h"

namespace {

using room_editions::Between;
using room_editions::In;

using F = const MediaFacts&;


// The editions whose rooms follow the launch-mode and later rows.
bool ConferenceList(int s) {
  // Sites 45, 46, 52 and 66 are left out because they have rows of their own higher up; site 114
  // is in, and the launch mode 2 row tests it again by name.
  return In(s, {50, 105, 109, 113, 114, 117, 120}) || (s >= 53 && s <= 64) || (s >= 67 && s <= 95) ||
         (s >= 99 && s <= 101);
}

// Lies outside the 0 and 1 that B gives, so a caller can tell it from a real switch value. The
// first row uses it for voice too, not just for showAll.
constexpr int kKeep = -1;
int B(bool value) { return value ? 1 : 0; }

// Plain function pointers: the lambdas in the table capture nothing, so a row can depend on
// nothing but the facts handed to it.
struct Rule {
  bool (*when)(F);
  int (*video)(F);
  int (*voice)(F);
  int (*showAll)(F);  // kKeep: no call
  bool refresh;
};

int Keep(F) { return kKeep; }
int One(F) { return 1; }
int Zero(F) { return 0; }
int Mode100(F f) { return B(f.mode100); }
// Reads lecturer, while LcOrP reads lecturerRole. The two facts come from different questions to
// the controller, so the helpers are not interchangeable.
int LorT(F f) { return B(f.lecturer || f.talker); }
int LcOrP(F f) { return B(f.lecturerRole || f.presenter); }
bool Launch(F f, int mode) { return ConferenceList(f.site) && f.launchMode == mode; }
// Does not test the launch mode. The rows using it are reached only when the mode is neither 1 nor
// 2, because each of those modes ends in a row without further conditions. Moving a Later row
// above them would change that.
bool Later(F f) { return ConferenceList(f.site); }

// First match wins. From the launch-mode rows on, ShowAll comes first.
constexpr int kFirstShowAllFirstRow = 10;
// Narrow rows must stand before the wide ones they refine: site 66 with a guest has to come before
// plain site 66, or guests would send voice. A row added or removed above the first launch-mode
// row also shifts kFirstShowAllFirstRow, which counts from 0.
const Rule kRules[] = {
    {[](F f) { return !f.conferenceSite; }, One, Keep, One, false},
    {[](F f) { return f.sharedScreenRoom && f.largeSharedScreen; }, [](F f) { return B(f.lecturer || f.secondTalker); },
     LorT, Keep, false},
    {[](F f) { return f.sharedScreenRoom; }, LorT, LorT, Keep, false},
    {[](F f) { return f.sharedScreenSite; }, [](F f) { return B(f.lecturer || f.presenter); },
     [](F f) { return B(f.lecturer || f.presenter || f.talker); }, Keep, false},
    {[](F f) { return f.site == 45; }, One, One, Keep, true},
    {[](F f) { return f.site == 46 && f.networkType == 1; }, Zero, [](F f) { return B(f.mayShowVideo); }, Keep, true},
    {[](F f) { return f.site == 46; }, [](F f) { return B(f.mayShowVideo); }, [](F f) { return B(f.mayShowVideo); }, Keep,
     true},
    {[](F f) { return f.site == 52; }, One, [](F f) { return B(f.lecturer || f.presenter || f.talker); }, Mode100, true},
    {[](F f) { return f.site == 66 && (f.guest || f.monitor || f.supporter); }, Zero, Zero, Zero, true},
    {[](F f) { return f.site == 66; }, [](F f) { return B(f.lecturer || f.pointBalance < 0); }, One, Keep, true},
    {[](F f) { return Launch(f, 1) && f.guest; }, Zero, Zero, Zero, true},
    {[](F f) { return Launch(f, 1) && f.monitor; }, Zero, [](F f) { return B(f.monitorsSpeak); }, Zero, true},
    {[](F f) { return Launch(f, 1) && f.supporter; }, Zero, One, Zero, true},
    {[](F f) { return Launch(f, 1); }, One, One, Zero, true},
    {[](F f) { return Launch(f, 2) && f.lectureVideoOption && f.canPushToTalk; }, LorT, LorT, Zero, true},
    {[](F f) { return Launch(f, 2) && f.baseSite == 135 && f.roomPolicy; }, LorT, LorT, Zero, true},
    {[](F f) { return Launch(f, 2); }, [](F f) { return B(f.lecturer || f.presenter || f.site == 114); },
     [](F f) { return B(f.lecturer || f.presenter); }, Zero, true},
    {[](F f) { return Later(f) && f.site59Extended; },
     [](F f) { return B(f.lecturerRole || f.talker || f.appSharingHolder || f.appControlHolder); },
     [](F f) { return B(f.lecturerRole || f.talker || f.appSharingHolder || f.appControlHolder); }, Mode100, true},
    {[](F f) { return Later(f) && f.canPushToTalk && f.guest; }, Zero, Zero, Keep, true},
    {[](F f) { return Later(f) && f.canPushToTalk; }, One,
     [](F f) { return B(f.lecturer || f.talker || (f.presenter && (f.site == 109 || f.baseSite == 162))); }, Mode100,
     true},
    {[](F f) { return Later(f) && f.guest; }, Zero, Zero, Keep, true},
    {[](F f) { return Later(f) && f.largeRoom; }, LcOrP, LcOrP, Mode100, true},
    {[](F f) { return Later(f) && f.site == 109; }, LcOrP,
     [](F f) { return B(f.lecturerRole || f.presenter || f.roomFirstOptionOn); }, Mode100, true},
    {[](F f) { return Later(f) && f.baseSite == 162 && f.discuss; }, One, One, Mode100, true},
    {[](F f) { return Later(f) && f.baseSite == 162; }, One, LcOrP, Mode100, true},
    {[](F f) { return Later(f); }, One, One, Mode100, true},
};

}  // namespace

int MediaSendingRuleCount() { return static_cast<int>(std::size(kRules)); }

// Takes the first row whose condition holds and evaluates its columns on the same facts. Example:
// a conference site 45 without shared screen passes rows 0 to 3 and stops at row 4, giving video
// 1, voice 1, showAll kKeep and a refresh.
MediaDecision DecideMediaSending(const MediaFacts& facts) {
  MediaDecision decision;
  const int count = MediaSendingRuleCount();
  for (int i = 0; i < count; ++i) {
    const Rule& rule = kRules[i];
    if (!rule.when(facts)) continue;
    decision.row = i;
    decision.video = rule.video(facts);
    decision.voice = rule.voice(facts);
    decision.showAll = rule.showAll(facts);
    decision.refresh = rule.refresh;
    // Depends on the row's position alone: row 9 gives false, row 10 true.
    decision.showAllFirst = i >= kFirstShowAllFirstRow;
    return decision;
  }
  // Editions outside the table's lists only refresh.
  decision.refresh = true;
  // Reached for instance by a conference site 65 without shared screen. Row, video, voice and
  // showAll keep the defaults of MediaDecision.
  return decision;
}
