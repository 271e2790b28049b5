// The lobby window: what it shows, how it is drawn, and what it does with
// its buttons, messages and the pushes the session hands it.
#include <gtest/gtest.h>

#include "DlgLobby.h"
#include "InterfaceManager.h"
#include "LobbyHooks.h"
#include "LobbyTestSupport.h"
#include "SkinButton.h"
#include "StartupWindow.h"
#include "PushRoadSupport.h"
#include "SkinButton.h"
#include "plat/listview.h"
#include "plat/testdriver.h"

using namespace lobby_test;

namespace {

// The display is started once for the whole suite and stopped after its last test, so these tests
// share one headless screen of 1024 by 768 pixels.
class LobbyWindowTest : public LobbyWindowFixture {
 protected:
  static void SetUpTestSuite() {
    // Must come before StartDisplay, since the assertion below wants the headless backend. The
    // last argument, 1, replaces a value already present in the environment.
    setenv("PLMT_DISPLAY", "headless", 1);
    plat::SetScreenSize(1024, 768);
    ASSERT_EQ(plat::StartDisplay(), plat::DisplayBackend::Headless);
  }
  static void TearDownTestSuite() { plat::StopDisplay(); }
};

}  // namespace

// A point of a child window in the lobby's client coordinates.
POINT InLobby(HWND child, int x, int y) {
  // The point is converted in place from the child's client area to the lobby's. The lobby must
  // already be open, because its window is dereferenced here.
  POINT p{x, y};
  ::MapWindowPoints(child, GetLobbyWindow()->GetSafeHwnd(), &p, 1);
  return p;
}

// Packs a colour as 0xRRGGBB, the form the captured pixels are compared in: Rgb(200, 60, 60) is
// 0xC83C3C. A Windows COLORREF has red in the low byte instead, so the two must not be mixed.
// Nothing is masked, so each channel has to be within 0 to 255.
constexpr uint32_t Rgb(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

// Compares single pixels of the drawn window with the colours of the test skin. Room 12 is both
// locked and selected, so the middle tile serves the selection and the lock checks at once.
TEST_F(LobbyWindowTest, DrawsTheFrameTheTilesAndTheLock) {
  LoadRooms({{1, "First", {{.number = 11, .name = "Blue"}, {.number = 12, .name = "Green", .lockKind = 4},
                           {.number = 13, .name = "Red"}}}});
  CDlgLobby* lobby = Open();
  ASSERT_NE(lobby, nullptr);
  HWND window = lobby->GetSafeHwnd();
  ASSERT_EQ(View()->GetTileCount(), 3);
  // The selection has to be made and pumped before the pixels are captured, or the middle tile
  // would still be drawn as unselected.
  View()->SelectRoom(12);
  plat::test::Pump();
  const RECT client = plat::test::ClientRect(window);
  const int cx = client.right, cy = client.bottom;
  const ClientPixels shot(window);
  plat::SaveScreenshotPng(::testing::TempDir() + "lobby.png", window);

  // The frame: corners fixed, edges repeated (roomlist.gif's colours).
  struct Piece {
    const char* name;
    int x, y;
    uint32_t colour;
  };
  // Corners are sampled a few pixels in from the window's border. The top, bottom and left edges
  // are each sampled at two distant points, so an edge picture drawn once without repeating would
  // miss the second one. Points on the far side are derived from cx and cy and follow the window's
  // size.
  const Piece pieces[] = {
      {"top-left", 5, 60, Rgb(200, 60, 60)},         {"top-right", cx - 5, 60, Rgb(60, 160, 60)},
      {"bottom-left", 5, cy - 5, Rgb(60, 60, 200)},  {"bottom-right", cx - 5, cy - 5, Rgb(200, 160, 40)},
      {"top edge", 290, 60, Rgb(120, 40, 160)},      {"top edge repeated", cx - 20, 60, Rgb(120, 40, 160)},
      {"bottom edge", 290, cy - 5, Rgb(40, 160, 160)}, {"bottom edge repeated", cx - 20, cy - 5, Rgb(40, 160, 160)},
      {"left edge", 5, 300, Rgb(160, 100, 40)},      {"left edge repeated", 5, cy - 90, Rgb(160, 100, 40)},
      {"right edge", cx - 3, 300, Rgb(100, 100, 100)},
  };
  for (const Piece& p : pieces) EXPECT_EQ(shot.At(p.x, p.y), p.colour) << p.name;

  // Tiles 65 pixels apart; the selected one in roominfo2's colour.
  for (int i = 0; i < 3; ++i) {
    HWND tile = View()->GetTile(i)->GetSafeHwnd();
    // Subtracting the view's own origin makes the check independent of where the view sits in the
    // lobby: the tiles start at 0, 65 and 130.
    EXPECT_EQ(InLobby(tile, 0, 0).y - InLobby(View()->GetSafeHwnd(), 0, 0).y, 65 * i);
    // The point (60, 55) lies outside the number's box, which ends at (45, 40), so it shows the
    // tile's background. Index 1 is room 12, the selected one.
    const POINT body = InLobby(tile, 60, 55);
    EXPECT_EQ(shot.At(body.x, body.y), i == 1 ? Rgb(40, 90, 170) : Rgb(236, 240, 246)) << i;
  }
  // The lock at (32, 27): its magenta corner shows the tile, its body is gold.
  HWND locked = View()->GetTile(1)->GetSafeHwnd();
  // The lock's corner is expected in the selected colour because this tile is also the selected
  // one.
  const POINT corner = InLobby(locked, 32, 27);
  const POINT lockBody = InLobby(locked, 32 + 5, 27 + 10);
  EXPECT_EQ(shot.At(corner.x, corner.y), Rgb(40, 90, 170));
  EXPECT_EQ(shot.At(lockBody.x, lockBody.y), Rgb(230, 180, 30));
  HWND unlocked = View()->GetTile(0)->GetSafeHwnd();
  // The same offset on a tile without a lock must not be gold; otherwise the check above could be
  // met by the tile's own picture.
  const POINT noLock = InLobby(unlocked, 32 + 5, 27 + 10);
  EXPECT_NE(shot.At(noLock.x, noLock.y), Rgb(230, 180, 30));
  // The ordinal in black inside (5,13)-(45,40).
  int black = 0;
  // Both loops exclude their upper bound, so 40 by 27 points are looked at, 1,080 in all. Asking
  // for more than 10 black ones proves that a number was drawn without depending on the exact
  // shape of the digits.
  for (int y = 13; y < 40; ++y) {
    for (int x = 5; x < 45; ++x) {
      const POINT p = InLobby(unlocked, x, y);
      black += shot.At(p.x, p.y) == 0;
    }
  }
  EXPECT_GT(black, 10);
  // Under the room view the lobby's own colour fills the frame's middle.
  CFrameWnd* frame = View()->GetParentFrame();
  ASSERT_NE(frame, nullptr);
  // Hiding the frame takes the room view inside it off the screen as well. The window is then
  // pumped and captured anew, since the first capture still holds the frame.
  frame->ShowWindow(SW_HIDE);
  plat::test::Pump();
  const ClientPixels bare(window);
  EXPECT_EQ(bare.At(300, 300), Rgb(227, 227, 227));
}

// With no tiles the view shows a text instead. The test looks for its colour and place and does
// not read the words.
TEST_F(LobbyWindowTest, AnEmptyGroupShowsTheRedText) {
  LoadRooms({{1, "First", {}}});
  CDlgLobby* lobby = Open();
  ASSERT_NE(lobby, nullptr);
  EXPECT_EQ(View()->GetTileCount(), 0);
  const ClientPixels shot(lobby->GetSafeHwnd());
  HWND view = View()->GetSafeHwnd();
  const RECT viewClient = plat::test::ClientRect(view);
  int red = 0, outside = 0;
  for (int y = 0; y < viewClient.bottom; ++y) {
    for (int x = 0; x < viewClient.right; ++x) {
      const POINT p = InLobby(view, x, y);
      const uint32_t c = shot.At(p.x, p.y);
      // A range is used because smoothed letter edges blend with the background. 0xC83C3C splits
      // into 200, 60 and 60 and counts as red, while white fails on its green and blue parts.
      const bool reddish = (c >> 16) > 150 && ((c >> 8) & 0xFF) < 100 && (c & 0xFF) < 100;
      if (!reddish) continue;
      if (x >= 5 && y >= 5 && y < 100) ++red;
      else ++outside;
    }
  }
  EXPECT_GT(red, 50);
  EXPECT_EQ(outside, 0);
}

TEST_F(LobbyWindowTest, SizeAndItsMinimum) {
  LoadRooms({{1, "First", {}}});
  CDlgLobby* lobby = Open();
  const RECT r = plat::test::ScreenRect(lobby->GetSafeHwnd());
  EXPECT_EQ(r.right - r.left, 580);
  EXPECT_EQ(r.bottom - r.top, 700);
  // WM_SIZING hands over the proposed rectangle, which the window corrects in place. This one is
  // 200 by 100, below the minimum of 500 by 400. Dragging the right edge must leave the left side
  // at 100, so the right side moves out to 600.
  RECT dragged{100, 100, 300, 200};
  ::SendMessage(lobby->GetSafeHwnd(), WM_SIZING, 2 /* right edge */, reinterpret_cast<LPARAM>(&dragged));
  EXPECT_EQ(dragged.right - dragged.left, 500);
  EXPECT_EQ(dragged.left, 100);
  EXPECT_EQ(dragged.bottom - dragged.top, 400);
  // Dragged by the top-left corner, the rectangle has to grow towards that corner while 300 and
  // 200 stay fixed on the other side: 300 - 500 and 200 - 400 both give -200.
  RECT fromTopLeft{100, 100, 300, 200};
  ::SendMessage(lobby->GetSafeHwnd(), WM_SIZING, 4 /* top-left corner */, reinterpret_cast<LPARAM>(&fromTopLeft));
  EXPECT_EQ(fromTopLeft.left, -200);
  EXPECT_EQ(fromTopLeft.top, -200);
  EXPECT_EQ(lobby->GetMenuId(), 147u);
}

// Leaves the lobby in two ways, by the dialog's notification 5 and by the exit command. Each has
// to post its own WM_SESSION_END to the startup window, and neither may destroy the lobby object.
TEST_F(LobbyWindowTest, ExitHidesAndEndsTheSessionWith4103) {
  LoadRooms({{1, "First", {}}});
  CDlgLobby* lobby = Open();
  ::SendMessage(lobby->GetSafeHwnd(), WM_DIALOG_NOTIFY, 0, 5);
  EXPECT_FALSE(plat::test::Visible(lobby->GetSafeHwnd()));
  MSG msg{};
  // PM_REMOVE takes the message out of the queue, so the second PeekMessage can be satisfied only
  // by a new one from the exit command.
  ASSERT_TRUE(::PeekMessage(&msg, startup_.GetSafeHwnd(), WM_SESSION_END, WM_SESSION_END, PM_REMOVE));
  EXPECT_EQ(msg.lParam, 4103);
  ::SendMessage(lobby->GetSafeHwnd(), WM_COMMAND, ID_LOBBY_EXIT, 0);
  ASSERT_TRUE(::PeekMessage(&msg, startup_.GetSafeHwnd(), WM_SESSION_END, WM_SESSION_END, PM_REMOVE));
  EXPECT_EQ(ShowLobbyWindow(), 1);
  EXPECT_EQ(GetLobbyWindow(), lobby) << "one lobby, shown again";
}

TEST_F(LobbyWindowTest, EnterRoomMessageRestoresTheGroupOnFailure) {
  LoadRooms({{1, "First", {}}});
  CDlgLobby* lobby = Open();
  // The two group numbers differ so that the restore is visible: a failed entry, result 0, must
  // turn 9 into 4.
  TheSettings().GroupNo = 9;
  TheSettings().SavedGroupNo = 4;
  entries_.result = 0;
  ::SendMessage(lobby->GetSafeHwnd(), WM_ENTER_ROOM, 0, 55);
  ASSERT_EQ(entries_.entries.size(), 1u);
  // Group 1 is the one on show, not the 9 in the settings. Room 55 is in no list and still reaches
  // the entry, so this message does not look the room up first.
  EXPECT_EQ(entries_.entries[0], std::make_pair(1, 55));
  EXPECT_EQ(TheSettings().GroupNo, 4);
}

// Follows the selection through moves and a rebuild of the tiles. Selecting works through
// messages, which is why each SelectRoom is pumped before its result is read.
TEST_F(LobbyWindowTest, TheViewSelectsMovesAndWritesTheOrder) {
  LoadRooms({{1, "First", {{.number = 11}, {.number = 12}, {.number = 13}}}});
  Open();
  CViewSubRoomInfo* view = View();
  int group = 0, room = 0;
  EXPECT_FALSE(view->GetSelectedRoom(group, room));
  EXPECT_FALSE(view->MoveSelectedUp()) << "nothing selected";
  view->SelectRoom(11);
  plat::test::Pump();
  EXPECT_EQ(view->GetSelectedIndex(), 0);
  view->SelectRoom(99);  // no tile: nothing changes
  plat::test::Pump();
  ASSERT_TRUE(view->GetSelectedRoom(group, room));
  EXPECT_EQ(room, 11);
  EXPECT_FALSE(view->MoveSelectedUp()) << "first place";
  // Room 11 goes from place 0 to 1 and then to 2, and the selection travels with the tile instead
  // of staying at its old index.
  EXPECT_TRUE(view->MoveSelectedDown());
  EXPECT_TRUE(view->MoveSelectedDown());
  EXPECT_FALSE(view->MoveSelectedDown()) << "last place";
  EXPECT_EQ(view->GetSelectedIndex(), 2);
  // Each record is the room number, byte 3, the new position and byte 4. The literal is split
  // because a hex escape swallows any hex digits that follow it: "\x03" directly before "0" would
  // be read as "\x030".
  EXPECT_EQ(view->FormatTileOrder(), std::string("12\x03" "0\x04" "13\x03" "1\x04" "11\x03" "2\x04"));

  // A tile's post that arrives after its tile was removed does nothing.
  HWND stale = view->FindTile(12)->GetSafeHwnd();
  ::PostMessage(view->GetSafeHwnd(), WM_ROOM_LIST_CHANGED, 0, reinterpret_cast<LPARAM>(stale));
  // The order matters: the post is already queued with the old tile's handle when the tiles are
  // rebuilt, and the pump delivers it afterwards. The view therefore has to look the handle up
  // among its current tiles before using it.
  view->ShowSubRooms(1);
  plat::test::Pump();
  EXPECT_EQ(view->GetSelectedIndex(), -1);
  ::SendMessage(view->GetSafeHwnd(), WM_ROOM_LIST_CHANGED, 0, 12345);
  // 12345 matches no tile either, and this time the message is sent directly instead of waiting in
  // the queue.
  EXPECT_EQ(view->GetSelectedIndex(), -1);
}

TEST_F(LobbyWindowTest, RefreshKeepsTheGroupPositionAndARoomLeavingTheListPaintsNothing) {
  LoadRooms({{1, "First", {{.number = 11}}}, {2, "Second", {{.number = 21}, {.number = 22}}}});
  CDlgLobby* lobby = Open();
  HWND groups = ::GetDlgItem(lobby->GetSafeHwnd(), IDC_LOBBY_GROUPS);
  EXPECT_EQ(::SendMessage(groups, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(::SendMessage(groups, LB_GETCURSEL, 0, 0), 0);
  ::SendMessage(groups, LB_SETCURSEL, 1, 0);
  ::SendMessage(lobby->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_LOBBY_GROUPS, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(groups));
  // LB_SETCURSEL does not raise LBN_SELCHANGE by itself, so the notification had to be sent by
  // hand for the view to change to the second group.
  EXPECT_EQ(View()->GetTileCount(), 2);
  // The refresh asks the server; without one the groups are gone and the view stays empty.
  push_test::ScriptedLink link;
  // Command 91 is answered with the two groups and 92 with rooms. The rfind at position 0 is a
  // test for a body that begins with "2". Room 23 replaces 21 and 22, so a tile for 23 proves that
  // the view was filled from the reply and not from the old list.
  link.answer = [](int command, const std::string& body) {
    if (command == 91) return push_test::ScriptedLink::Reply{2, Record({"1", "First", "open"}) + Record({"2", "Second", "open"})};
    if (command == 92 && body.rfind("2", 0) == 0) return push_test::ScriptedLink::Reply{2, RoomBytes({.number = 23})};
    return push_test::ScriptedLink::Reply{2, ""};
  };
  ::SendMessage(lobby->GetSafeHwnd(), WM_DIALOG_NOTIFY, 0, 0);
  // The list is filled anew, yet the second entry stays selected instead of falling back to the
  // first.
  EXPECT_EQ(::SendMessage(groups, LB_GETCURSEL, 0, 0), 1);
  ASSERT_EQ(View()->GetTileCount(), 1);
  EXPECT_EQ(View()->GetTile(0)->GetRoom(), 23);
  // The room disappears from the list: its tile stays until the next showing.
  TheRoomList().SetGroupRooms(2, "", 0);
  // The tile still exists but its room no longer does, so the repaint must cope with a lookup that
  // finds nothing.
  View()->RepaintRoomTile(23);
  plat::test::Pump();
  EXPECT_EQ(View()->GetTileCount(), 1);
}

// Rooms of one group are spread over two list entries by their kind. The settings have to be made
// before the lobby opens and fills its list.
TEST_F(LobbyWindowTest, ExtraGroupsShowKind9RoomsUnderTheirOwnEntry) {
  TheSettings().Site.CompanyEdition = 1;
  TheSettings().GroupNo = 300;
  const char extras[] = "7^Partners|";
  // '^' separates the fields and '|' ends a record. The length is passed without the terminating
  // zero, which makes 11 characters here.
  extraGroups.ParseWith('^', '|', extras, static_cast<int>(sizeof extras - 1));
  LoadRooms({{300, "ACME|Sales", {{.number = 1, .kind = 0}, {.number = 2, .kind = 9}, {.number = 3, .kind = 0}}},
             {301, "Other", {{.number = 4}}}});
  CDlgLobby* lobby = Open();
  HWND groups = ::GetDlgItem(lobby->GetSafeHwnd(), IDC_LOBBY_GROUPS);
  // The two entries are the user's own group 300 and the extra one; group 301 is loaded but not
  // listed.
  ASSERT_EQ(::SendMessage(groups, LB_GETCOUNT, 0, 0), 2);
  // LB_GETTEXT takes no buffer size, so the array must be large enough for the longest entry.
  char text[64] = {};
  ::SendMessage(groups, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
  // The part of the group name up to the '|' is not shown: "ACME|Sales" becomes "Sales".
  EXPECT_STREQ(text, "Sales");
  ::SendMessage(groups, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Partners");
  // Rooms 1 and 3 stay here; room 2 has kind 9 and appears under the extra entry.
  EXPECT_EQ(View()->GetTileCount(), 2);
  ::SendMessage(groups, LB_SETCURSEL, 1, 0);
  ::SendMessage(lobby->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_LOBBY_GROUPS, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(groups));
  ASSERT_EQ(View()->GetTileCount(), 1);
  EXPECT_EQ(View()->GetTile(0)->GetRoom(), 2);
  // The extra entry has a raw number of its own, while GetGroup still gives the real group 300
  // that holds its rooms.
  EXPECT_EQ(View()->GetRawGroup(), 1300);
  EXPECT_EQ(View()->GetGroup(), 300);
}

TEST_F(LobbyWindowTest, Edition153ListsTheUsersInsteadOfTheGroups) {
  TheSettings().OriginalSiteCode = 153;
  LoadRooms({{1, "First", {{.number = 11}}}});
  // Of the three users, "me" is the one signed in, ann is in no room and bob is in room 11, so
  // each filter below leaves at most one row.
  AddDirectoryUser("me");
  AddDirectoryUser("ann");
  AddDirectoryUser("bob", 11);
  CDlgLobby* lobby = Open();
  HWND window = lobby->GetSafeHwnd();
  EXPECT_FALSE(plat::test::Visible(::GetDlgItem(window, IDC_LOBBY_GROUPS)));
  EXPECT_TRUE(plat::test::Visible(::GetDlgItem(window, IDC_LOBBY_USERS)));
  EXPECT_TRUE(plat::test::Visible(::GetDlgItem(window, IDC_LOBBY_SEND_MESSAGE)));
  HWND users = ::GetDlgItem(window, IDC_LOBBY_USERS);
  EXPECT_EQ(::SendMessage(users, LVM_GETITEMCOUNT, 0, 0), 1) << "ann: outside any room, not me";
  ::SendMessage(window, WM_DIALOG_NOTIFY, 0, 9);
  EXPECT_EQ(::SendMessage(users, LVM_GETITEMCOUNT, 0, 0), 0) << "filter 0 without a selected tile";
  View()->SelectRoom(11);
  plat::test::Pump();
  EXPECT_EQ(::SendMessage(users, LVM_GETITEMCOUNT, 0, 0), 1) << "bob, in the selected room";
  EXPECT_NE(lobby->GetSkinButton(9), nullptr);
}

// A rectangle of a window's client area in screen coordinates.
static RECT ClientOnScreen(HWND window) {
  // The rectangle is mapped as two points, its top-left and bottom-right corners, hence the count
  // of 2.
  RECT r = plat::test::ClientRect(window);
  ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Shared edges count as inside, so a button that ends exactly at the view's border passes.
static bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// The tiles are wider than the room view of a window of the usual size: the view must
// offer its scroll bars so that every tile's enter button can be brought into sight.
TEST_F(LobbyWindowTest, EveryTilesEnterButtonCanBeScrolledIntoTheView) {
  std::vector<RoomRow> rooms;
  // Twelve tiles of 65 pixels need 780, more than the window's whole height of 700, so the
  // vertical bar is needed as well.
  for (int i = 0; i < 12; ++i) rooms.push_back({.number = 11 + i, .name = "Room"});
  LoadRooms({{1, "First", rooms}});
  CDlgLobby* lobby = Open();
  ASSERT_NE(lobby, nullptr);
  const RECT window = plat::test::ScreenRect(lobby->GetSafeHwnd());
  EXPECT_EQ(window.right - window.left, 580);
  const RECT lobbyClient = plat::test::ClientRect(lobby->GetSafeHwnd());
  CViewSubRoomInfo* view = View();
  ASSERT_EQ(view->GetTileCount(), 12);
  HWND viewWindow = view->GetSafeHwnd();
  // The view's place in the lobby, scroll bars included.
  CFrameWnd* frame = view->GetParentFrame();
  ASSERT_NE(frame, nullptr);
  const POINT frameAt = InLobby(frame->GetSafeHwnd(), 0, 0);
  const RECT frameRect = plat::test::ScreenRect(frame->GetSafeHwnd());
  EXPECT_EQ(frameAt.x, 173);
  EXPECT_EQ(frameAt.y, 76);
  // With the frame at x 173 and y 76, these sizes leave 7 pixels free at the lobby's right side
  // (180 - 173) and 56 at its bottom (132 - 76).
  EXPECT_EQ(frameRect.right - frameRect.left, lobbyClient.right - 180);
  EXPECT_EQ(frameRect.bottom - frameRect.top, lobbyClient.bottom - 132);

  const auto style = static_cast<DWORD>(::GetWindowLong(viewWindow, GWL_STYLE));
  EXPECT_TRUE(style & WS_HSCROLL);
  EXPECT_TRUE(style & WS_VSCROLL);
  const RECT viewClient = ClientOnScreen(viewWindow);
  EXPECT_LT(viewClient.right - viewClient.left, 400);  // the tiles do not fit as they are
  EXPECT_TRUE(Inside(viewClient, frameRect));

  // Scrolled to the right (and down for the last), each tile's button lies wholly inside the view.
  for (int i : {0, 11}) {
    // 10000 is far beyond the content, so the view has to limit the position to its end; taken
    // literally, it would push the tiles out of sight.
    view->ScrollToPosition(POINT{10000, i == 0 ? 0 : 10000});
    plat::test::Pump();
    // GW_CHILD gives the first child window of the tile, which is its enter button.
    HWND button = ::GetWindow(view->GetTile(i)->GetSafeHwnd(), GW_CHILD);
    ASSERT_NE(button, nullptr);
    // Both rectangles are fetched again in each round, because scrolling moves the tile and its
    // button on the screen.
    EXPECT_TRUE(Inside(plat::test::ScreenRect(button), ClientOnScreen(viewWindow))) << "tile " << i;
    EXPECT_TRUE(Inside(ClientOnScreen(viewWindow), plat::test::ScreenRect(lobby->GetSafeHwnd())));
  }
  // Content that fits shows no bar and scrolls back to the start.
  view->SetScrollSizes(MM_TEXT, SIZE{100, 65});
  plat::test::Pump();
  const auto bare = static_cast<DWORD>(::GetWindowLong(viewWindow, GWL_STYLE));
  EXPECT_FALSE(bare & (WS_HSCROLL | WS_VSCROLL));
  // The loop left the view scrolled to the far right, so a position of 0 shows that shrinking the
  // content also brought it back.
  EXPECT_EQ(view->GetScrollPosition().x, 0);
}
