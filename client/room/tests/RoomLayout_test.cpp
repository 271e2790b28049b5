/*
 * Checks where LayoutVideoPanes puts each user's video by comparing the pane rectangles with those
 * the skin catalogue gives for a seat and pane count. A test sets the environment first (site,
 * layout type, roles, stored seats), then opens the room, fills panes in arrival order, runs the
 * layout and looks rectangles up by user id, so that pane number and seat number stay separate
 * things. With fixed seats, env.slots shows which seats the client stored and env.statesSent how
 * often it sent the room state. The last test expects the same rectangles moved by a fixed shift
 * when the window is maximised.
 */
#include "RoomFixture.h"

namespace room_test {
namespace {

// The seat rectangle of the default table for a pane count.
CRect SeatRect(int seat, int paneCount, bool style) {
  // Zeroed first, so a lookup that writes nothing yields an empty rectangle instead of stack
  // contents.
  RECT video{}, label{};
  CSkinLayout().GetVideoPaneRect(seat, paneCount, video, label, style);
  return CRect(video.left, video.top, video.right, video.bottom);
}
// Site 109 has its own table, asked here with the style flag set whatever the layout type; the
// label rectangle is needed only to make the call.
CRect SeatRect109(int seat, int paneCount) {
  RECT video{}, label{};
  CSkinLayout().GetVideoPaneRectSite109(seat, paneCount, video, label, true);
  return CRect(video.left, video.top, video.right, video.bottom);
}

class LayoutTest : public RoomTest {
 protected:
  // Opens the room with the participants in panes 0, 1, ... in arrival order.
  void OpenWith(const std::vector<std::pair<std::string, std::string>>& people) {
    for (const auto& [id, key] : people) AddParticipant(id, key);
    ASSERT_NE(Open(), nullptr);
    room->InitPanes();
    // Person i goes into pane i. The last argument is true only for the entry whose id equals
    // env.self, which marks the client's own pane.
    for (std::size_t i = 0; i < people.size(); ++i) Fill(static_cast<int>(i), people[i].first, people[i].first == env.self);
  }
  // Goes from user to pane to rectangle. A user without a pane gives four times -1, which
  // IsRectEmpty also counts as empty.
  CRect PaneRect(const std::string& id) {
    const int pane = room->FindPane(id.c_str());
    if (pane < 0) return CRect(-1, -1, -1, -1);
    const RECT& r = room->GetPane(pane).videoRect;
    return CRect(r.left, r.top, r.right, r.bottom);
  }
};

// The guest's "a" would sort first but uses up no seat, so carl ("b") gets seat 1. The lecturer's
// "z" would sort last, yet the role puts lect in seat 0. The three "k" users then follow as alice,
// Bob, me.
TEST_F(LayoutTest, TheLecturerTakesSeatZeroAndTheOthersFollowTheSortWithGuestsHidden) {
  env.layoutType = 6;  // 8 panes, normal style
  env.lecturers = {"lect"};
  env.guests = {"guest"};
  // Equal field-16 texts order by id without regard to case.
  OpenWith({{"me", "k"}, {"Bob", "k"}, {"lect", "z"}, {"guest", "a"}, {"alice", "k"}, {"carl", "b"}});
  room->LayoutVideoPanes(-1);
  EXPECT_EQ(PaneRect("lect"), SeatRect(0, 8, false));
  EXPECT_EQ(PaneRect("carl"), SeatRect(1, 8, false));
  EXPECT_EQ(PaneRect("alice"), SeatRect(2, 8, false));
  EXPECT_EQ(PaneRect("Bob"), SeatRect(3, 8, false));
  EXPECT_EQ(PaneRect("me"), SeatRect(4, 8, false));
  EXPECT_TRUE(PaneRect("guest").IsRectEmpty());
  // A layout never changes which pane shows which user.
  EXPECT_EQ(room->FindPane("lect"), 2);
}

// Nobody is the lecturer, and seat 0 is still held back: a starts at seat 1, which is the last of
// two, so b and c find none left.
TEST_F(LayoutTest, UsersBeyondThePaneCountGetTheEmptyRectangle) {
  env.layoutType = 4;  // 2 panes
  OpenWith({{"a", ""}, {"b", ""}, {"c", ""}});
  room->LayoutVideoPanes(-1);
  EXPECT_EQ(PaneRect("a"), SeatRect(1, 2, false));
  EXPECT_TRUE(PaneRect("b").IsRectEmpty());
  EXPECT_TRUE(PaneRect("c").IsRectEmpty());
}

// The site code decides here, not layout type 19. All sort texts are empty, so only the roles
// separate the lecturer's seat 0 from the presenter's seat 1.
TEST_F(LayoutTest, SiteCode109LaysOutTwoSeatsWhateverTheLayout) {
  env.site = 109;
  env.layoutType = 19;
  env.lecturers = {"lect"};
  env.presenters = {"pres"};
  OpenWith({{"lect", ""}, {"pres", ""}, {"x", ""}});
  room->LayoutVideoPanes(-1);
  EXPECT_EQ(PaneRect("lect"), SeatRect109(0, 2));
  EXPECT_EQ(PaneRect("pres"), SeatRect109(1, 2));
  // The counter starts at 2: beyond the two seats.
  EXPECT_TRUE(PaneRect("x").IsRectEmpty());
}

TEST_F(LayoutTest, FixedSeatsSurviveLayoutsAndNewcomersTakeTheLowestFreeSeat) {
  env.fixedSeat = true;
  env.layoutType = 6;
  env.lecturers = {"me"};
  // Both b and f ask for seat 2. b sorts first ("2" before "6") and keeps it, so f is seated like
  // a user without a stored seat; the free seats handed out are 0, 1, 3, 4 and 5.
  env.slots = {{"b", 2}, {"c", 40}, {"d", -1}, {"e", 7000}, {"f", 2}};
  OpenWith({{"me", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}, {"f", "6"}});
  room->LayoutVideoPanes(-1);
  EXPECT_EQ(PaneRect("b"), SeatRect(2, 8, false));
  // Seats 40, -1, 7000 and a seat already taken count as none: the lowest free seats in order.
  EXPECT_EQ(PaneRect("me"), SeatRect(0, 8, false));
  EXPECT_EQ(PaneRect("c"), SeatRect(1, 8, false));
  EXPECT_EQ(PaneRect("d"), SeatRect(3, 8, false));
  EXPECT_EQ(PaneRect("e"), SeatRect(4, 8, false));
  EXPECT_EQ(PaneRect("f"), SeatRect(5, 8, false));
  // The lecturer's client stored them and sent the room state once.
  EXPECT_EQ(env.slots["c"], 1);
  EXPECT_EQ(env.slots["f"], 5);
  // Several users got new seats in that one layout, yet they go out together in a single send.
  EXPECT_EQ(env.statesSent, 1);
  // Another layout keeps every seat and sends nothing.
  room->LayoutVideoPanes(-1);
  // By now each stored seat is in range and held by one user, so the second layout finds nothing
  // to store.
  EXPECT_EQ(PaneRect("f"), SeatRect(5, 8, false));
  EXPECT_EQ(env.statesSent, 1);
}

// The client "me" is no lecturer here. It still works out seats for its own screen, but leaves the
// shared seat map and the room state alone.
TEST_F(LayoutTest, OnlyTheLecturersClientStoresSeats) {
  env.fixedSeat = true;
  env.layoutType = 6;
  OpenWith({{"me", "1"}, {"b", "2"}});
  room->LayoutVideoPanes(-1);
  EXPECT_EQ(PaneRect("me"), SeatRect(0, 8, false));
  EXPECT_EQ(PaneRect("b"), SeatRect(1, 8, false));
  EXPECT_TRUE(env.slots.empty());
  EXPECT_EQ(env.statesSent, 0);
}

// The sort plays no part in a private room: y's "a" comes before x's "b", yet x keeps seat 0
// because it sits in pane 0. The grid size is taken from maxUsers.
TEST_F(LayoutTest, APrivateRoomUsesTheFixedGrid) {
  env.privateRoom = true;
  env.maxUsers = 4;
  OpenWith({{"x", "b"}, {"y", "a"}});
  room->LayoutVideoPanes(-1);
  EXPECT_EQ(PaneRect("x"), SeatRect(0, 4, false));
  EXPECT_EQ(PaneRect("y"), SeatRect(1, 4, false));
}

TEST_F(LayoutTest, ADragSwapsTwoSeatsAndSendsTheRoomStateOnce) {
  env.fixedSeat = true;
  env.layoutType = 6;
  env.lecturers = {"me"};
  OpenWith({{"me", "1"}, {"b", "2"}});
  room->LayoutVideoPanes(-1);
  // The first layout may itself store seats and send, so the drag is measured against this count
  // and not against zero.
  const int sent = env.statesSent;
  // Both centres are read before the swap, which moves the rectangles. They serve directly as
  // mouse positions, since the button messages carry client coordinates.
  const CPoint from = PaneRect("me").CenterPoint();
  const CPoint to = PaneRect("b").CenterPoint();
  const HWND w = room->GetSafeHwnd();
  // Released on its own seat: nothing changes.
  ::SendMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  ::SendMessage(w, WM_LBUTTONUP, 0, MAKELPARAM(from.x + 1, from.y + 1));
  EXPECT_EQ(env.statesSent, sent);
  // Released outside any seat: nothing changes.
  ::SendMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  ::SendMessage(w, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(env.statesSent, sent);
  // Released on b's seat: both seats stored, one room state, the panes follow.
  ::SendMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  ::SendMessage(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
  ::SendMessage(w, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  EXPECT_EQ(env.statesSent, sent + 1);
  EXPECT_EQ(env.slots["me"], 1);
  EXPECT_EQ(env.slots["b"], 0);
  EXPECT_EQ(PaneRect("me"), SeatRect(1, 8, false));
  EXPECT_EQ(PaneRect("b"), SeatRect(0, 8, false));
  EXPECT_EQ(room->GetPanel(kVideoViewKind), nullptr) << "the drag panel is gone";
}

// Each round withholds one of the two conditions for a drag: first the option is on without a
// lecturer, then "me" is the lecturer with the option off.
TEST_F(LayoutTest, NoDragForANonLecturerOrWithTheOptionOff) {
  for (bool lecturer : {false, true}) {
    env.fixedSeat = lecturer ? false : true;
    env.lecturers = lecturer ? std::set<std::string>{"me"} : std::set<std::string>{};
    env.participants.clear();
    OpenWith({{"me", "1"}, {"b", "2"}});
    room->LayoutVideoPanes(-1);
    const CPoint from = PaneRect("me").CenterPoint();
    const CPoint to = PaneRect("b").CenterPoint();
    // Counted after opening and layout, so only a panel made by the mouse messages would raise it.
    const std::size_t made = log.created.size();
    ::SendMessage(room->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    ::SendMessage(room->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    EXPECT_EQ(log.created.size(), made) << "no drag panel";
    EXPECT_EQ(env.statesSent, 0);
    Close();
  }
}

}  // namespace
}  // namespace room_test

namespace room_test {
namespace {

class MaximisedTest : public RoomTest {};

TEST_F(MaximisedTest, AMaximisedWindowShiftsEveryPaneToTheMiddle) {
  struct Case {
    int site;
    // For site 56 the shift equals half the space left around a 1024 x 734 room: (1280 - 1024) / 2
    // = 128 and (1024 - 734) / 2 = 145.
    CPoint shift;
  } cases[] = {{56, CPoint(128, 145)}, {109, CPoint(21, 130)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site);
    env.site = c.site;
    env.layoutType = 6;
    env.lecturers = {"a"};
    // b lands in seat 1 at both sites, as the first user after the lecturer at 56 and as the
    // presenter at 109, so one check on pane 1 serves both.
    env.presenters = {"b"};
    env.participants.clear();
    AddParticipant("a");
    AddParticipant("b");
    ASSERT_NE(Open(), nullptr);
    Fill(0, "a");
    Fill(1, "b");
    room->ShowWindow(SW_MAXIMIZE);
    // Maximising takes the monitor's size, which differs between machines. Moving the window
    // afterwards fixes the size while it stays zoomed; the assertions below confirm both before
    // the shift is checked.
    room->MoveWindow(0, 0, 1280, 1024, FALSE);
    CRect client;
    room->GetClientRect(&client);
    ASSERT_TRUE(room->IsZoomed());
    ASSERT_EQ(client.Size(), CSize(1280, 1024));
    room->LayoutVideoPanes(-1);
    RECT expected{}, label{};
    if (c.site == 109) {
      CSkinLayout().GetVideoPaneRectSite109(1, 2, expected, label, false);
    } else {
      CSkinLayout().GetVideoPaneRect(1, 8, expected, label, false);
    }
    ::OffsetRect(&expected, c.shift.x, c.shift.y);
    EXPECT_EQ(CRect(room->GetPane(1).videoRect), CRect(expected));
    Close();
  }
}

}  // namespace
}  // namespace room_test
