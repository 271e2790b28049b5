// The four sending rules and the web synchronisation rule, step by step, for
// the own user; and the same rules judging the sender of a received packet.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DocumentPacket.h"
#include "DocumentRules.h"
#include "FakeDocumentRoom.h"

namespace {

using docs_test::FakeDocumentRoom;
using Rule = bool (*)(const DocumentRoom&, const JudgedUser&);

// The setup function changes a fresh room and the five flags are what the five rule functions must
// then answer. A row therefore names just what differs from the defaults of FakeDocumentRoom, so
// changing a default there can change what many rows mean.
struct RuleRow {
  const char* name;
  std::function<void(FakeDocumentRoom&)> setUp;
  // Rows fill these by position, in this order. Two swapped values in a row still compile, so a
  // new row has to be checked against the column header in Rows().
  bool relay, server, scroll, web, webSync;
};

// Each row: one step that decides, for the own user "me".
const std::vector<RuleRow>& Rows() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. The lambdas capture nothing and work on the room they are given, which keeps the rows
  // independent of each other. Several set two fields with the comma operator to stay a single
  // expression.
  static const std::vector<RuleRow> rows = {
      // name                                   setUp                                                   relay server scroll web  sync
      {"nothing held", [](FakeDocumentRoom&) {}, false, false, false, false, false},
      {"lecturer", [](FakeDocumentRoom& r) { r.selfLecturer = true; }, true, true, true, true, true},
      {"presenter", [](FakeDocumentRoom& r) { r.presenters.Add("me"); }, true, true, true, false, false},
      {"permission mode, may grant", [](FakeDocumentRoom& r) { r.drawingPermission = 1, r.mayGrantRights = true; },
       true, true, true, false, false},
      {"permission mode decides alone: lecturer refused",
       [](FakeDocumentRoom& r) { r.drawingPermission = 1, r.selfLecturer = true, r.presenters.Add("me"); }, false,
       false, false, true, true},
      {"not a conference edition: control right",
       [](FakeDocumentRoom& r) { r.conferenceSite = false, r.controllers.Add("me"); }, true, true, true, false, false},
      {"not a conference edition: presenter only", [](FakeDocumentRoom& r) { r.conferenceSite = false, r.presenters.Add("me"); },
       false, false, false, false, false},
      {"not a conference edition: drawing holder", [](FakeDocumentRoom& r) { r.conferenceSite = false, r.drawingHolders.Add("me"); },
       false, false, false, true, false},
      {"shared screen room: control right", [](FakeDocumentRoom& r) { r.sharedScreenRoom = true, r.controllers.Add("me"); },
       true, true, true, false, false},
      {"shared screen room: presenter refused", [](FakeDocumentRoom& r) { r.sharedScreenRoom = true, r.presenters.Add("me"); },
       false, false, false, false, false},
      {"120 with two free seats", [](FakeDocumentRoom& r) { r.siteCode = 120, r.freeSeats = 2; }, true, true, false,
       false, false},
      {"drawing holder with web granting", [](FakeDocumentRoom& r) { r.canGrantWebSharing = true, r.drawingHolders.Add("me"); },
       true, true, false, true, true},
      {"79 interpreter", [](FakeDocumentRoom& r) { r.siteCode = 79, r.interpreters.Add("me"); }, false, true, false,
       true, true},
      {"109 presenter", [](FakeDocumentRoom& r) { r.siteCode = 109, r.presenters.Add("me"); }, true, true, true, false,
       false},
      {"web by presenter", [](FakeDocumentRoom& r) { r.webByPresenter = true, r.presenters.Add("me"); }, true, true,
       true, true, true},
      {"web by presenter, lecturer refused web", [](FakeDocumentRoom& r) { r.webByPresenter = true, r.selfLecturer = true; },
       true, true, true, false, false},
  };
  return rows;
}

// Runs the five rules on one room per row and compares them with the row's flags. For "120 with
// two free seats", siteCode 120 and freeSeats 2 must open the relay and server rules while scroll,
// web and web sync stay closed, so the rules cannot be folded into one.
TEST(DocumentRules, EachStepForTheOwnUser) {
  for (const RuleRow& row : Rows()) {
    // The expectations below sit on the same lines for every row, so a failure could not be told
    // apart without the row's name in its message.
    SCOPED_TRACE(row.name);
    // Declared inside the loop so that rights given by one row do not leak into the next; "nothing
    // held" relies on the untouched defaults.
    FakeDocumentRoom room;
    row.setUp(room);
    // Made after setUp, so anything it takes from the room at this point already reflects the row.
    const JudgedUser me = JudgedUser::Own(room);
    // EXPECT rather than ASSERT lets one run report every wrong rule of a row and still go on to
    // the later rows.
    EXPECT_EQ(RelayRuleAllows(room, me), row.relay);
    EXPECT_EQ(ServerRuleAllows(room, me), row.server);
    EXPECT_EQ(ScrollRuleAllows(room, me), row.scroll);
    EXPECT_EQ(WebRuleAllows(room, me), row.web);
    EXPECT_EQ(WebSyncRuleAllows(room, me), row.webSync);
  }
}

// The sender of a received packet, by command.
struct SenderRow {
  const char* name;
  std::function<void(FakeDocumentRoom&)> setUp;
  // The id as written in the packet. It may differ in case from the id held by the room: "BEN"
  // must match the participant "ben", and "ME" must still be recognised as the own user.
  std::string sender;
  // Chooses which rule the sender has to pass. The same plain participant may send kDocPenStroke
  // but not kDocPageShown.
  int command;
  bool applied;
};

// A sender must first be a participant other than the own user: "eve" is refused even a line, and
// "me" is refused although listed as participant and lecturer. After that the command decides. A
// participant without rights may draw, erase and place a picture, but showing a page, removing
// content or sharing an address takes more.
TEST(DocumentRules, ReceivedPacketsAreJudgedForTheirSender) {
  const std::vector<SenderRow> rows = {
      {"stranger draws", [](FakeDocumentRoom&) {}, "eve", kDocLine, false},
      {"my own id", [](FakeDocumentRoom& r) { r.participants.Add("me"), r.lecturers.Add("me"); }, "me", kDocLine, false},
      {"my own id in other letters", [](FakeDocumentRoom& r) { r.participants.Add("me"); }, "ME", kDocPageShown, false},
      {"participant draws without rights", [](FakeDocumentRoom& r) { r.participants.Add("ben"); }, "ben", kDocPenStroke, true},
      {"participant places a picture", [](FakeDocumentRoom& r) { r.participants.Add("ben"); }, "ben", kDocPicture, true},
      {"participant in other letters", [](FakeDocumentRoom& r) { r.participants.Add("ben"); }, "BEN", kDocEraser, true},
      {"participant shows a page", [](FakeDocumentRoom& r) { r.participants.Add("ben"); }, "ben", kDocPageShown, false},
      {"lecturer shows a page", [](FakeDocumentRoom& r) { r.participants.Add("ann"), r.lecturers.Add("ann"); }, "ann",
       kDocPageShown, true},
      {"participant removes content", [](FakeDocumentRoom& r) { r.participants.Add("ben"); }, "ben", kDocContentRemoved, false},
      {"participant shares an address", [](FakeDocumentRoom& r) { r.participants.Add("ben"); }, "ben", kDocWebAddress, false},
      {"lecturer shares an address", [](FakeDocumentRoom& r) { r.participants.Add("ann"), r.lecturers.Add("ann"); }, "ann",
       kDocWebAddress, true},
      {"lecturer, not me: my own lecturer test does not count",
       [](FakeDocumentRoom& r) { r.participants.Add("ben"), r.selfLecturer = true; }, "ben", kDocZoom, false},
      {"presenter scrolls", [](FakeDocumentRoom& r) { r.participants.Add("ben"), r.presenters.Add("ben"); }, "ben",
       kDocScroll, true},
      {"79 interpreter zooms", [](FakeDocumentRoom& r) { r.siteCode = 79, r.participants.Add("ben"), r.interpreters.Add("ben"); },
       "ben", kDocZoom, true},
      {"79 interpreter scrolls the web page: the relay rule refuses",
       [](FakeDocumentRoom& r) { r.siteCode = 79, r.participants.Add("ben"), r.interpreters.Add("ben"); }, "ben",
       kDocWebScroll, false},
      {"permission mode: a guest may not", [](FakeDocumentRoom& r) {
         // "gus" is a lecturer as well, so this row shows that in permission mode being a guest
         // outweighs the lecturer right.
         r.drawingPermission = 1, r.participants.Add("gus"), r.guests.Add("gus"), r.lecturers.Add("gus");
       }, "gus", kDocPageShown, false},
      {"permission mode: neither guest nor monitor may", [](FakeDocumentRoom& r) {
         // "ben" holds no right at all and still passes. Without drawingPermission the same
         // command from the same plain participant is refused, as in "participant shows a page".
         r.drawingPermission = 1, r.participants.Add("ben");
       }, "ben", kDocPageShown, true},
  };
  for (const SenderRow& row : rows) {
    SCOPED_TRACE(row.name);
    FakeDocumentRoom room;
    row.setUp(room);
    // CheckDocumentSender answers null when the packet may be applied and something else when it
    // is refused. The comparison turns that into the row's flag; which refusal was given is not
    // checked.
    EXPECT_EQ(CheckDocumentSender(room, row.command, row.sender) == nullptr, row.applied);
  }
}

}  // namespace
