// The media sending table: one case per rule, plus the cases where roles
// must not change the answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "MediaSending.h"

namespace {

// A conference room of SiteCode 56 in conference launch mode, video mode.
MediaFacts Room(std::function<void(MediaFacts&)> change) {
  // Builds the common starting facts and lets the case change them, so each case shows only what
  // sets it apart. Unchanged, these facts reach the last rule, row 25.
  MediaFacts f;
  f.conferenceSite = true;
  f.site = 56;
  f.baseSite = 56;
  f.mode100 = true;
  change(f);
  return f;
}

// The expected answer for one set of facts. Row is the index of the rule that decides, and -1 in
// another column means that this setting is left as it is.
struct Case {
  const char* name;
  MediaFacts facts;
  int row, video, voice, showAll;
};

TEST(MediaSending, EachRuleOfTheTable) {
  const Case cases[] = {
      {"not a conference site", Room([](MediaFacts& f) { f.conferenceSite = false; }), 0, 1, -1, 1},
      {"large shared screen, second talker", Room([](MediaFacts& f) {
         // The chained assignment sets all three facts to true.
         f.sharedScreenRoom = f.largeSharedScreen = f.secondTalker = true;
       }), 1, 1, 0, -1},
      {"shared-screen room, talker", Room([](MediaFacts& f) { f.sharedScreenRoom = f.talker = true; }), 2, 1, 1, -1},
      {"shared-screen site, talker", Room([](MediaFacts& f) { f.sharedScreenSite = f.talker = true; }), 3, 0, 1, -1},
      {"45 always both, even a guest", Room([](MediaFacts& f) { f.site = 45, f.guest = true; }), 4, 1, 1, -1},
      {"46 on HSDPA never sends video", Room([](MediaFacts& f) {
         // Video is allowed here just as in the next case; only the network type differs, and it
         // alone turns video from 1 to 0 and moves the decision from row 6 to row 5.
         f.site = 46, f.networkType = 1, f.mayShowVideo = true;
       }), 5, 0, 1, -1},
      {"46 on wireless LAN", Room([](MediaFacts& f) { f.site = 46, f.mayShowVideo = true; }), 6, 1, 1, -1},
      {"52, presenter, documents", Room([](MediaFacts& f) { f.site = 52, f.presenter = true, f.mode100 = false; }), 7,
       1, 1, 0},
      {"66 monitor", Room([](MediaFacts& f) { f.site = 66, f.monitor = true; }), 8, 0, 0, 0},
      {"66 paying student", Room([](MediaFacts& f) { f.site = 66, f.pointBalance = 10; }), 9, 0, 1, -1},
      {"learning: guest", Room([](MediaFacts& f) { f.launchMode = 1, f.guest = true; }), 10, 0, 0, 0},
      {"learning: monitor who may speak", Room([](MediaFacts& f) {
         // Both facts are needed for this row: the user is a monitor, and monitors may speak.
         f.launchMode = 1, f.monitor = f.monitorsSpeak = true;
       }), 11, 0, 1, 0},
      {"learning: supporter", Room([](MediaFacts& f) { f.launchMode = 1, f.supporter = true; }), 12, 0, 1, 0},
      {"learning: student", Room([](MediaFacts& f) { f.launchMode = 1; }), 13, 1, 1, 0},
      {"seminar with lecture video and push-to-talk", Room([](MediaFacts& f) {
         f.launchMode = 2, f.lectureVideoOption = f.canPushToTalk = true;
       }), 14, 0, 0, 0},
      {"seminar, 135 room policy, talker", Room([](MediaFacts& f) {
         // The launch mode is still 2, as in the case before, but base site 135 with room policy
         // and the talk right gives row 15 and sends both picture and voice.
         f.launchMode = 2, f.baseSite = 135, f.roomPolicy = f.talker = true;
       }), 15, 1, 1, 0},
      {"seminar student of 114", Room([](MediaFacts& f) { f.launchMode = 2, f.site = 114; }), 16, 1, 0, 0},
      {"59 extended, application-sharing holder", Room([](MediaFacts& f) {
         f.site59Extended = f.appSharingHolder = true;
       }), 17, 1, 1, 1},
      {"push-to-talk guest", Room([](MediaFacts& f) { f.canPushToTalk = f.guest = true; }), 18, 0, 0, -1},
      {"push-to-talk, 109 presenter", Room([](MediaFacts& f) {
         // Push-to-talk is on as in the guest case above; presenter and site 109 lead to row 19
         // instead of row 18.
         f.canPushToTalk = f.presenter = true, f.site = 109;
       }), 19, 1, 1, 1},
      {"guest", Room([](MediaFacts& f) { f.guest = true; }), 20, 0, 0, -1},
      {"large room, student", Room([](MediaFacts& f) { f.largeRoom = true, f.mode100 = false; }), 21, 0, 0, 0},
      {"109 student, first option on", Room([](MediaFacts& f) { f.site = 109, f.roomFirstOptionOn = true; }), 22, 0, 1,
       1},
      {"162 discussing", Room([](MediaFacts& f) { f.baseSite = 162, f.discuss = true; }), 23, 1, 1, 1},
      {"162 student", Room([](MediaFacts& f) { f.baseSite = 162; }), 24, 1, 0, 1},
      {"otherwise", Room([](MediaFacts&) {}), 25, 1, 1, 1},
  };
  // Rows run from 0 to 25. A rule added to the table fails here until the number is raised, a
  // reminder to give it a case above.
  EXPECT_EQ(MediaSendingRuleCount(), 26);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MediaDecision d = DecideMediaSending(c.facts);
    EXPECT_EQ(d.row, c.row);
    EXPECT_EQ(d.video, c.video);
    EXPECT_EQ(d.voice, c.voice);
    EXPECT_EQ(d.showAll, c.showAll);
    // From row 10 on, ShowAll is applied before the send switches; from row 4 on, the document
    // views are refreshed. Row 7 therefore refreshes but applies ShowAll last, while row 13
    // applies it first. A rule inserted in the middle shifts both limits.
    EXPECT_EQ(d.showAllFirst, c.row >= 10);
    EXPECT_EQ(d.refresh, c.row >= 4);
  }
}

TEST(MediaSending, TheTalkRightTurnsMyVoiceOnWhereTheTableCountsIt) {
  // Push-to-talk alone takes my voice away, though the plain starting facts would send it; the
  // talk right then brings it back.
  MediaFacts f = Room([](MediaFacts& x) { x.canPushToTalk = true; });
  EXPECT_EQ(DecideMediaSending(f).voice, 0);
  f.talker = true;
  EXPECT_EQ(DecideMediaSending(f).voice, 1);
  // Where the table does not count T (site 45), nothing changes.
  MediaFacts call = Room([](MediaFacts& x) { x.site = 45; });
  // Voice is 1 here without any talk right, as the rule for site 45 always sends both.
  EXPECT_EQ(DecideMediaSending(call).voice, 1);
}

TEST(MediaSending, EditionsOutsideTheListsOnlyRefresh) {
  // Only the site is changed; the base site stays 56, so it is the site that falls outside the
  // lists.
  const MediaDecision d = DecideMediaSending(Room([](MediaFacts& f) { f.site = 30; }));
  // Row -1 means that no rule matched. With the other three values at -1 as well,
  // UpdateMediaSending changes no sending and only refreshes the document views.
  EXPECT_EQ(d.row, -1);
  EXPECT_EQ(d.video, -1);
  EXPECT_EQ(d.voice, -1);
  EXPECT_EQ(d.showAll, -1);
  EXPECT_TRUE(d.refresh);
}

}  // namespace
