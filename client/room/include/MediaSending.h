// Whether my camera picture and my voice go to the room, decided in one
// place: one table of rules (first match wins) over the facts of the room,
// my roles and the edition. The room window gathers the facts, asks the
// table and hands the answer to the media engines.
#pragma once

struct MediaFacts {
  bool conferenceSite = false;  // ConferenceController::IsConferenceSite
  int site = 0;
  int baseSite = 0;
  int launchMode = 0;  // 1 learning, 2 seminar
  bool sharedScreenRoom = false;
  bool largeSharedScreen = false;
  bool sharedScreenSite = false;
  int networkType = 0;  // 0 wireless LAN, 1 HSDPA (SiteCode 46)
  bool mayShowVideo = false;  // SiteCode 46's connect dialog allowed video
  bool lecturer = false;      // L: IsSelfLecturer
  bool lecturerRole = false;  // Lc: IsLecturer(me)
  bool presenter = false;     // P
  bool talker = false;        // T: in the main talk list
  bool secondTalker = false;  // T2
  bool guest = false, monitor = false, supporter = false;
  bool mode100 = false;
  int pointBalance = 0;
  bool monitorsSpeak = false;
  bool lectureVideoOption = false;
  bool canPushToTalk = false;
  bool roomPolicy = false;
  bool site59Extended = false;
  bool appSharingHolder = false;
  bool appControlHolder = false;
  bool largeRoom = false;
  bool roomFirstOptionOn = false;
  bool discuss = false;
};

struct MediaDecision {
  int video = -1;    // 1 send, 0 stop, -1 unchanged
  int voice = -1;
  int showAll = -1;  // ShowAll(0, x) with x 0 or 1; -1 no call
  bool showAllFirst = false;  // ShowAll before the two sending calls
  bool refresh = false;       // the document window refreshes its views
  int row = -1;               // the table row that decided (0-based)
};

MediaDecision DecideMediaSending(const MediaFacts& facts);
// The number of rules, for the tests' table of cases.
int MediaSendingRuleCount();
