// The panes and the screen layouts: the default rectangles, the fixed grid,
// the participants' seats by the edition's rules, and the pane look-ups.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "RoomEditions.h"
#include "ConfRoom.h"
#include "RoomEnvironment.h"
#include "SkinLayout.h"

namespace {

using room_editions::Between;
using room_editions::In;


// The editions whose layout commands act.
bool AppliesLayouts(int s) {
  // Sites 60 and 87 are in this set but not in the next one. ApplyLayout therefore gives them a
  // background, while its call to LayoutVideoPanes returns without moving a pane.
  return In(s, {50, 52, 64, 105, 109, 113, 114, 117, 120}) || Between(s, 55, 62) || Between(s, 66, 70) ||
         Between(s, 72, 75) || Between(s, 77, 95) || Between(s, 99, 101);
}
// The editions whose participants are laid out by the seat rules.
bool LaysOutParticipants(int s) {
  // Sites 45 and 46 are in this set only: their panes get seats, though ApplyLayout does nothing
  // for them.
  return In(s, {45, 46, 50, 52, 61, 62, 64, 105, 109, 113, 114, 117, 120}) || Between(s, 55, 59) ||
         Between(s, 66, 70) || Between(s, 72, 75) || Between(s, 77, 86) || Between(s, 88, 95) || Between(s, 99, 101);
}

// Size of the table of taken seats, so a stored seat number must be checked against it before it
// is used as an index.
constexpr int kFixedSeats = 40;
// Both markers are negative, so neither can be taken for a seat, which counts from 0.
constexpr int kHidden = -2;  // the empty rectangle
constexpr int kKeep = -3;    // the pane keeps its rectangles

// Sort key in which field16 decides and the id breaks ties: "B" and "Kim" give "b|kim|".
std::string SortKey(const RoomEnvironment::Participant& p) {
  std::string key = p.field16 + "|" + p.id + "|";
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 would be where char is signed.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// A rectangle of zero or negative width or height has no area. This is also how a hidden pane
// looks.
bool HasArea(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

}  // namespace

// The look-up ignores letter case and skips free panes. A null or empty id gives -1.
int CDlgConfRoom::FindPane(const char* userId) const {
  if (!userId || !*userId) return -1;
  for (int i = 0; i < kPaneCount; ++i)
    if (panes_[std::size_t(i)].inUse && strcasecmp(panes_[std::size_t(i)].userId.c_str(), userId) == 0) return i;
  return -1;
}

// Turns a seat, a position on the screen, into rectangles. Callers may use the results only after
// true; they are then already centred for a zoomed window. Only the video is checked for area, so
// the label may be empty.
bool CDlgConfRoom::SeatRects(int seat, int paneCount, RECT& video, RECT& label, bool style) const {
  const CSkinLayout layout;
  const int site = TheRoomEnvironment().Site();
  video = label = RECT{};
  bool found = false;
  // Three sites have tables of their own. Site 109 ignores style and passes whether the room is
  // not zoomed.
  if (site == 79)
    found = layout.GetVideoPaneRectSite79(seat, paneCount, video, label, style);
  else if (site == 75)
    found = layout.GetVideoPaneRectSite75(seat, paneCount, video, label, style);
  else if (site == 109)
    found = layout.GetVideoPaneRectSite109(seat, paneCount, video, label, !IsZoomedRoom());
  else
    found = layout.GetVideoPaneRect(seat, paneCount, video, label, style);
  if (!found || !HasArea(video)) return false;
  Centre(video, label);
  return true;
}

// Shifts both rectangles so that a 1024 by 734 layout sits in the middle of a zoomed window. A
// client area of 1280 by 800 gives dx 128 and dy 33, and on site 109 dx 21 and dy 18. A window
// that is not zoomed keeps the table's coordinates.
void CDlgConfRoom::Centre(RECT& video, RECT& label) const {
  if (!GetSafeHwnd() || !IsZoomed()) return;
  CRect client;
  GetClientRect(&client);
  int dx = (client.Width() - 1024) / 2;
  int dy = (client.Height() - 734) / 2;
  if (TheRoomEnvironment().Site() == 109) dx -= 107, dy -= 15;
  ::OffsetRect(&video, dx, dy);
  ::OffsetRect(&label, dx, dy);
}

void CDlgConfRoom::SetPaneRects(int pane, const RECT& video, const RECT& label) {
  VideoPane& p = panes_[std::size_t(pane)];
  // The old rectangles are copied before they are overwritten, so that the area the pane leaves is
  // repainted as well.
  const RECT oldVideo = p.videoRect;
  const RECT oldLabel = p.labelRect;
  p.videoRect = video;
  p.labelRect = label;
  // MoveView receives only the pane, so the new rectangles must already be stored in it.
  if (p.inUse) TheRoomPaneVideo().MoveView(p);
  if (GetSafeHwnd()) {
    for (const RECT* r : {&oldVideo, &oldLabel, &video, &label})
      if (HasArea(*r)) InvalidateRect(r, FALSE);
  }
}

// Stores the starting rectangles directly, without moving views, centring or repainting. A pane
// the table does not know keeps what it had.
void CDlgConfRoom::InitPanes() {
  RoomEnvironment& env = TheRoomEnvironment();
  const CSkinLayout layout;
  const int maxUsers = env.MaxUsers();
  for (int i = 0; i < kPaneCount; ++i) {
    VideoPane& p = panes_[std::size_t(i)];
    p.index = i;
    p.owner = GetSafeHwnd();
    RECT video{}, label{};
    const bool found = env.SkinConferenceFlag() ? layout.GetVideoPaneRect(i, maxUsers, video, label, false)
                                                : layout.GetInitialVideoPaneRect(i, maxUsers, video, label);
    if (found) {
      p.videoRect = video;
      p.labelRect = label;
    }
  }
}

// Gives pane i the rectangle of seat i, whoever is in it, and covers free panes too. A count of
// zero or less stands for MaxUsers.
void CDlgConfRoom::LayoutFixedGrid(int paneCount) {
  RoomEnvironment& env = TheRoomEnvironment();
  if (env.Site() == 79 || env.IsSharedScreenRoom()) return;
  if (paneCount <= 0) paneCount = env.MaxUsers();
  for (int i = 0; i < kPaneCount; ++i) {
    RECT video{}, label{};
    if (SeatRects(i, paneCount, video, label, !env.SkinConferenceFlag())) SetPaneRects(i, video, label);
  }
}

void CDlgConfRoom::ClearPanes(bool includeLocal) {
  // The clamp keeps the loop inside the pane array whatever MaxUsers returns.
  const int count = std::clamp(TheRoomEnvironment().MaxUsers(), 0, kPaneCount);
  for (int i = 0; i < count; ++i) {
    VideoPane& p = panes_[std::size_t(i)];
    if (!p.inUse || (p.local && !includeLocal)) continue;
    // Clear gets the pane while its user id and flags are still filled in; they are wiped
    // afterwards.
    TheRoomPaneVideo().Clear(p);
    p.inUse = 0;
    p.local = 0;
    p.userId.clear();
    p.alias.clear();
    if (GetSafeHwnd()) InvalidateRect(&p.videoRect, FALSE);
  }
}

void CDlgConfRoom::ApplyScreenLayout() {
  const int count = PaneCountOfLayoutType(TheRoomEnvironment().LayoutType());
  if (AppliesLayouts(TheRoomEnvironment().Site()) && count > 0) ApplyLayout(count);
  RefreshStatusBar();
}

void CDlgConfRoom::ApplyLayout(int paneCount) {
  RoomEnvironment& env = TheRoomEnvironment();
  const int site = env.Site();
  if (!AppliesLayouts(site) || env.IsRoomPolicySite() || env.IsControlSite()) return;
  // 1. Such users see only two panes.
  if (env.InAllowedRange(env.SeatCount()) && !env.IsSelfLecturer()) {
    // The type is stored besides the local count because later calls of LayoutVideoPanes with -1
    // derive their count from LayoutType.
    env.SetLayoutType(4);
    paneCount = 2;
  }
  const bool multi = env.IsMultiVideo();
  // 2. The maximise button shows its maximise picture.
  if (site == 109) {
    if (env.IsScreenFull()) SetButtonState(4, 0);
  } else if (multi) {
    // The window is restored before the panes are laid out below, since Centre shifts rectangles
    // only while it is zoomed.
    if (IsZoomed()) ShowWindow(SW_RESTORE);
    SetButtonState(4, 0);
  }
  // 3. Overlay and drawing mode.
  int mode = kFrame;
  const CSkinLayout layout;
  if (multi) {
    SetOverlayMode(FALSE);
    mode = kCentred;
  } else {
    const std::string overlay = layout.GetVideoBackgroundPath(paneCount, multi);
    SetOverlayPicture(overlay.empty() ? nullptr : overlay.c_str());
    SetOverlayMode(site == 109 ? TRUE : FALSE);
  }
  // 4. The background of the pane count.
  std::string background;
  // Without a background for this pane count the panes are not laid out either, so picture and
  // seats change together.
  if (layout.GetConfRoomBackgroundPathForType(paneCount, !multi, background) && !background.empty()) {
    SetBackgroundPicture(background.c_str(), mode, RGB(255, 255, 255), env.BaseSite() != 135);
    LayoutVideoPanes(paneCount);
    Invalidate();
  }
}

// Sorts the participants, finds the pane of each, chooses a seat by role and gives the pane that
// seat's rectangles. A pane is an index into panes_ and a seat a place on the screen; the two
// numbers may differ.
void CDlgConfRoom::LayoutVideoPanes(int paneCount) {
  RoomEnvironment& env = TheRoomEnvironment();
  const int site = env.Site();
  const int base = env.BaseSite();
  // 1.
  if (!LaysOutParticipants(site) || env.IsRoomPolicySite() || env.IsControlSite() || site == 67 || site == 95 ||
      env.IsSharedScreenRoom())
    return;
  // 2.
  if (env.IsRoomPrivate()) {
    // In a private room the pane index itself is the seat, so order and roles play no part.
    LayoutFixedGrid(env.MaxUsers());
    return;
  }
  // 3.
  if (paneCount <= 0) paneCount = PaneCountOfLayoutType(env.LayoutType());
  if (site == 75)
    for (int i = 0; i < kPaneCount; ++i) SetPaneRects(i, RECT{}, RECT{});
  // 4. The order: field 16 and id, without regard to case, by exchange passes.
  std::vector<RoomEnvironment::Participant> order = env.Participants();
  // Neighbours are exchanged only when strictly out of order, so equal keys keep their order. Keys
  // c, b, a become b, a, c and then a, b, c; a pass without an exchange ends the loop.
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
      if (SortKey(order[i + 1]) < SortKey(order[i])) {
        std::swap(order[i], order[i + 1]);
        exchanged = true;
      }
    }
  }
  // 5.
  int counter = 1;
  if (site == 79 || site == 109) {
    // Seats 0 and 1 are kept for roles, so the others count from 2. Without fixed seats, the limit
    // of two panes then turns those into empty rectangles.
    paneCount = 2;
    counter = 2;
  } else if (base == 162 && env.OtherPresenterPresent()) {
    // Seat 1 is left free for the holder of the presenter right, which the role rules below place
    // there.
    counter = 2;
  }
  // 6. A seat for each participant with a pane.
  const std::string self = env.SelfId();
  // panes and seats run parallel to order. A pane of -1 means the participant has none, and a seat
  // left at kKeep leaves the rectangles alone.
  std::vector<int> panes;
  std::vector<int> seats;
  for (const auto& p : order) {
    panes.push_back(FindPane(p.id.c_str()));
    seats.push_back(kKeep);
  }
  auto hidden = [&](const std::string& id) { return env.IsGuest(id) || env.IsSupporter(id) || env.IsMonitor(id); };
  bool limited = true;  // a seat at or beyond the pane count gets the empty rectangle
  if (env.FixedSeatOption()) {
    limited = false;
    bool marks[kFixedSeats] = {};
    bool stored = false;
    // Stored seats are honoured in a pass of their own, so that a participant without one cannot
    // take a seat stored for somebody later in the order.
    for (std::size_t k = 0; k < order.size(); ++k) {
      if (panes[k] < 0) continue;
      if (hidden(order[k].id)) {
        seats[k] = kHidden;
        continue;
      }
      // A stored seat outside 0..39 or already taken counts as none.
      const int seat = env.GetUserSlot(order[k].id);
      if (seat >= 0 && seat < kFixedSeats && !marks[seat]) {
        marks[seat] = true;
        seats[k] = seat;
      }
    }
    // The rest take the lowest free seats: with 0 and 2 taken, the next two get 1 and 3.
    for (std::size_t k = 0; k < order.size(); ++k) {
      if (panes[k] < 0 || seats[k] != kKeep) continue;
      const bool* free = std::find(marks, marks + kFixedSeats, false);
      if (free == marks + kFixedSeats) continue;  // all taken: keeps its rectangles
      const int seat = static_cast<int>(free - marks);
      marks[seat] = true;
      seats[k] = seat;
      // Only the lecturer's client stores the new seats, and it sends the room state once after
      // the loop, not once per seat.
      if (env.IsSelfLecturer()) {
        env.SetUserSlot(order[k].id, seat);
        stored = true;
      }
    }
    if (stored) env.SendRoomState();
  } else {
    const bool range = env.InAllowedRange(env.SeatCount()) && !env.IsSelfLecturer();
    const bool extended = env.IsSite59Extended();
    if (extended) {
      // Seats 0 to 2 belong to roles and the talk list counts from 3. The first two talkers get 3
      // and 4; the third gets 5, which reaches the pane count and is hidden.
      counter = 3;
      paneCount = 5;
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
      if (panes[k] < 0) continue;
      const std::string& id = order[k].id;
      // Hidden is the starting value: a participant whom no test in a branch matches stays hidden.
      int seat = kHidden;
      if (hidden(id)) {
        seat = kHidden;
      } else if (env.IsLargeRoomMode()) {
        if (env.IsLecturer(id))
          seat = 0;
        else if (env.HasPresenterRight(id))
          seat = 1;
        else if (site == 109)
          seat = counter++;
      } else if (range) {
        // Here a user sees the lecturer and himself; everyone else stays hidden.
        if (env.IsLecturer(id))
          seat = 0;
        else if (id == self)
          seat = 1;
      } else if (extended) {
        // The first matching role wins, so a lecturer who also shares an application takes seat 0
        // only.
        if (env.IsLecturer(id))
          seat = 0;
        else if (env.IsAppSharingHolder(id))
          seat = 1;
        else if (env.IsAppControlHolder(id))
          seat = 2;
        else if (env.InTalkRightList(id))
          seat = counter++;
      } else if (env.IsLecturer(id)) {
        seat = 0;
      } else if (site == 79 && env.IsInterpreter(id)) {
        seat = 1;
      } else if ((site == 109 || base == 162) && env.HasPresenterRight(id)) {
        seat = 1;
      } else if (base == 142 && env.SeatCount() == 2 && env.TwoSeatOption()) {
        // In a room for two without a special role, the other user takes seat 0 and the own video
        // seat 1.
        seat = id == self ? 1 : 0;
      } else {
        seat = counter++;
      }
      seats[k] = seat;
    }
  }
  // 7.-9. Rectangles of the edition's table, centred, given to the panes.
  const bool style = env.IsMultiVideo();
  for (std::size_t k = 0; k < order.size(); ++k) {
    const int pane = panes[k];
    const int seat = seats[k];
    if (pane < 0 || seat == kKeep) continue;
    // The pane count limits only seats given by role; fixed seats beyond it are left to the table
    // in SeatRects.
    if (seat == kHidden || (limited && seat >= paneCount)) {
      SetPaneRects(pane, RECT{}, RECT{});
      continue;
    }
    RECT video{}, label{};
    if (SeatRects(seat, paneCount, video, label, style)) SetPaneRects(pane, video, label);
  }
}

// The lowest pane index wins where rectangles overlap. PtInRect leaves out the right and bottom
// edges, and a hidden pane cannot be hit.
int CDlgConfRoom::PaneAtPoint(CPoint point) const {
  for (int i = 0; i < kPaneCount; ++i) {
    const VideoPane& p = panes_[std::size_t(i)];
    if (p.inUse && ::PtInRect(&p.videoRect, point)) return i;
  }
  return -1;
}

// Unlike PaneAtPoint this asks the seat table, so it also finds a seat where nobody sits.
int CDlgConfRoom::SeatAtPoint(CPoint point) const {
  RoomEnvironment& env = TheRoomEnvironment();
  const int count = std::min(PaneCountOfLayoutType(env.LayoutType()), kPaneCount);
  for (int seat = 0; seat < count; ++seat) {
    RECT video{}, label{};
    if (SeatRects(seat, count, video, label, env.IsMultiVideo()) && ::PtInRect(&video, point)) return seat;
  }
  return -1;
}

// Counts the occupied panes other than the local one.
int CDlgConfRoom::CountUnconnectedPanes() const {
  int count = 0;
  for (const VideoPane& p : panes_)
    if (p.inUse && !p.local) ++count;
  return count;
}
