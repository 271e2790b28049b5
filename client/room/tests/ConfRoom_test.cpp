/*
 * Drives a real room window through its public methods and window messages and checks what it
 * creates, shows and sends. A test sets the fields of the fixture's env, calls Open to build the
 * window from them and Close to tear it down; fake panels report to log and a fake controller
 * collects the messages it receives. Several tests also change state that outlives the window,
 * such as the clock, the chat hooks or the program folder, and put it back at the end. The pure
 * helpers for layouts, elapsed time and message ranges are tested without a window.
 */
#include <algorithm>

#include "ChatWindowService.h"
#include "RoomFixture.h"
#include "SkinButton.h"
#include "plat/clock.h"
#include "plat/files.h"

namespace room_test {
namespace {

// One room to open and the panel kinds it should create. The same site can appear with several
// launch modes, because the mode changes the list.
struct CreationCase {
  int site;
  int launchMode;
  std::vector<UINT> kinds;  // panels without a seat, in creation order
};

TEST_F(RoomTest, CreatesTheChildrenOfEachEditionInTheTablesOrder) {
  const CreationCase cases[] = {
      {56, 0, {135, 187, 188, 137, 145, 143}},
      {56, 1, {135, 213, 137, 145, 143}},
      {52, 0, {135, 187, 188, 137, 145, 143}},
      {59, 0, {135, 188, 137, 145, 143}},
      {59, 2, {135, 213, 137, 145, 143}},
      {87, 0, {135, 187, 188, 137, 145, 143}},
      {87, 1, {135, 213, 252, 137, 145, 143}},
      {45, 0, {135, 137, 140, 145, 143}},
      {46, 0, {135, 137, 166, 145, 143}},
      {113, 0, {135, 137, 213, 145, 143, 140}},
      {114, 0, {135, 137, 213, 145, 143}},
      {120, 0, {135, 187, 188, 265, 265, 137, 145, 143}},
      {30, 0, {}},
  };
  for (const CreationCase& c : cases) {
    // Site and launch mode in one number: 592 is site 59 in mode 2.
    SCOPED_TRACE(c.site * 10 + c.launchMode);
    // Creations are recorded in log, so it must be emptied or the panels of the previous case
    // would count again.
    log = {};
    env.site = c.site;
    env.launchMode = c.launchMode;
    env.twoVideo = true;
    env.seats = c.site == 120 ? 2 : 4;
    ASSERT_NE(Open(), nullptr);
    std::vector<UINT> seatless;
    // Seat panels and video type panels are counted separately below. The same filter runs over
    // the expected list, so the table can still show a type panel at its place in the order.
    for (const auto& made : log.created)
      if (made.first != kVideoViewKind && made.first != kVideoTypePanelKind) seatless.push_back(made.first);
    std::vector<UINT> expected;
    for (UINT k : c.kinds)
      if (k != kVideoTypePanelKind) expected.push_back(k);
    EXPECT_EQ(seatless, expected);
    EXPECT_EQ(log.UsersOf(kVideoTypePanelKind), c.site == 120 ? 2 : 0);
    // One hidden seat video panel per seat after the document window, except the last row.
    EXPECT_EQ(log.UsersOf(kVideoViewKind), c.site == 30 ? 0 : env.seats);
    // GetWindowRect gives screen coordinates; they are converted so that the check does not depend
    // on where the room window stands.
    if (c.site == 120) {
      auto* first = room->GetPanel(kVideoTypePanelKind, 0)->Window();
      CRect r;
      first->GetWindowRect(&r);
      room->ScreenToClient(&r);
      EXPECT_EQ(r.TopLeft(), CPoint(337, 52));
    }
    Close();
  }
}

// Fifty seats are asked for, so every per-seat family has to stop at 42. Indexes start at 0, which
// makes 41 the last one created, while the lecture panel exists once whatever the seat count.
TEST_F(RoomTest, TheCommonTailAndEveryFamilyStopAtFortyTwoSeats) {
  env.site = 56;
  env.seats = 50;
  env.cameraControl = env.seminarNetwork = env.exitBar = true;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(log.UsersOf(kVideoViewKind), 42);
  EXPECT_EQ(log.UsersOf(kCameraControlKind), 42);
  EXPECT_EQ(log.UsersOf(kNetworkCheckKind), 42);
  EXPECT_EQ(log.UsersOf(kFullScreenLectureKind), 1);
  EXPECT_EQ(log.created.back().first, kNetworkCheckKind);
  EXPECT_EQ(log.created.back().second, 41);
  // The seat network text is bounded by the 42 panels, not by the seat count.
  room->SetSeatNetworkText(45, "x");
  // Index 41 is the last valid one, 45 lies beyond the panels though below the seat count of 50,
  // and -1 is passed to the clearing call. There is no expectation here; the calls only have to
  // return.
  room->SetSeatNetworkText(41, "x");
  room->ClearSeatNetworkText(-1);
}

TEST_F(RoomTest, UnregisteredKindsStayNullAndTheWindowSkipsThem) {
  UnregisterAll();
  env.site = 56;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(room->GetPanel(kSidePanelKind), nullptr);
  // This call and the two messages after it concern panels that were never made. The test holds if
  // they return and nothing was created meanwhile.
  room->MoveMobileClientList(1, 2, 3, 4);
  ::SendMessage(room->GetSafeHwnd(), WM_ROOM_MOBILE_REFRESH, 0, 0);
  ::SendMessage(room->GetSafeHwnd(), WM_SIZE, 0, MAKELPARAM(1024, 734));
  EXPECT_TRUE(log.created.empty());
}

TEST_F(RoomTest, WithoutABackgroundPathNoWindowIsLeft) {
  // Without the skin-conference flag a meeting room of six seats has no picture.
  TheSettings().EditionFlagA = 0;
  env.skinFlag = false;
  env.site = 56;
  // A failed Open must also leave no current room behind, or later code would find a window that
  // never came up.
  EXPECT_EQ(Open(), nullptr);
  EXPECT_EQ(CDlgConfRoom::Current(), nullptr);
}

TEST_F(RoomTest, DestructionDestroysAndDeletesEveryPanelOnce) {
  env.site = 56;
  env.seats = 5;
  env.cameraControl = env.exitBar = true;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(CDlgConfRoom::Current(), room);
  // Taken before Close, while the number of created panels is final. Equal counts afterwards mean
  // that none was left over and none was destroyed or deleted twice.
  const int made = static_cast<int>(log.created.size());
  Close();
  EXPECT_EQ(log.windowsDestroyed, made);
  EXPECT_EQ(log.deleted, made);
  EXPECT_EQ(CDlgConfRoom::Current(), nullptr);
}

TEST_F(RoomTest, TimerZeroStartsTheRoomOnce) {
  // Time moves only through Advance, so the start delay is tested exactly: after 99 ms the room is
  // not started, and one more millisecond starts it.
  plat::ManualClock clock;
  plat::SetClock(&clock);
  for (int site : {56, 46}) {
    SCOPED_TRACE(site);
    env.site = site;
    controller.received.clear();
    ASSERT_NE(Open(), nullptr);
    plat::test::Pump();
    EXPECT_FALSE(room->IsRoomStarted());
    clock.Advance(99);
    plat::test::Pump();
    EXPECT_FALSE(room->IsRoomStarted());
    clock.Advance(1);
    plat::test::Pump();
    EXPECT_TRUE(room->IsRoomStarted());
    // A second expiry does nothing.
    ::SendMessage(room->GetSafeHwnd(), WM_TIMER, kRoomStartTimer, 0);
    plat::test::Pump();
    int loads = 0;
    // The comparison yields 0 or 1, so the sum is the number of load messages. Two would mean that
    // the second expiry had started the room again; site 46 expects none at all.
    for (const auto& m : controller.received) loads += m.first == WM_LOAD_ROOM_INFO && m.second == 1;
    EXPECT_EQ(loads, site == 46 ? 0 : 1);
    // The panes got their indexes when the room started.
    EXPECT_EQ(room->GetPane(41).index, 41);
    Close();
  }
  // The manual clock is a local object, so it has to be taken out before the test returns.
  plat::SetClock(nullptr);
}

TEST_F(RoomTest, EnterAndEscapeNeverCloseTheWindow) {
  env.site = 109;
  ASSERT_NE(Open(), nullptr);
  ::SendMessage(room->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
  ::SendMessage(room->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(::IsWindow(room->GetSafeHwnd()));
  MSG msg{};
  // The peek is filtered to this one message, so other queued messages cannot disturb the check.
  // Outside full screen neither key may post it.
  EXPECT_FALSE(::PeekMessage(&msg, room->GetSafeHwnd(), WM_DIALOG_NOTIFY, WM_DIALOG_NOTIFY, PM_REMOVE));
  env.screenFull = true;
  ::SendMessage(room->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(::PeekMessage(&msg, room->GetSafeHwnd(), WM_DIALOG_NOTIFY, WM_DIALOG_NOTIFY, PM_REMOVE));
  // In full screen Escape posts the notification with lParam 4, and the window still exists
  // afterwards.
  EXPECT_EQ(msg.lParam, 4);
  EXPECT_TRUE(::IsWindow(room->GetSafeHwnd()));
}

TEST_F(RoomTest, ContentAreaByEdition) {
  struct Case {
    int site, base;
    // The left edge depends on both codes: base 128 moves it from 220 to 261 for site 56 but not
    // for site 109.
    int left;
  } cases[] = {{56, -1, 220}, {79, -1, 317}, {56, 128, 261}, {56, 129, 261}, {109, 128, 220}};
  for (const Case& c : cases) {
    for (CSize size : {CSize(1024, 734), CSize(1280, 1024)}) {
      SCOPED_TRACE(c.site * 1000 + c.base);
      env.site = c.site;
      env.base = c.base;
      ASSERT_NE(Open(), nullptr);
      room->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE);
      CRect client, content;
      room->GetClientRect(&client);
      room->GetContentAreaRect(content);
      // The top offset and the margins are the same in every case. For site 56 with base -1, a
      // client area of 1024 x 734 gives a content area from (220, 38) to (1018, 728).
      EXPECT_EQ(content, CRect(client.left + c.left, client.top + 38, client.right - 6, client.bottom - 6));
      if (c.site == 56) {
        // The document window is stretched over the content area.
        CRect doc;
        room->GetPanel(kDocShareKind)->Window()->GetWindowRect(&doc);
        room->ScreenToClient(&doc);
        // The document window must follow the resize above, so it is compared after the size
        // change and in client coordinates.
        EXPECT_EQ(doc, content);
      }
      Close();
    }
  }
}

TEST(ScreenLayouts, TheTableMapsTypesToPaneCounts) {
  EXPECT_EQ(PaneCountOfLayoutType(19), 42);
  EXPECT_EQ(PaneCountOfLayoutType(21), 41);
  EXPECT_EQ(PaneCountOfLayoutType(4), 2);
  // Types 0 and 22 lie just outside the table's 1 to 21 and must give 0 panes.
  EXPECT_EQ(PaneCountOfLayoutType(0), 0);
  EXPECT_EQ(PaneCountOfLayoutType(22), 0);
  int count = 0;
  const ScreenLayoutRow* rows = ScreenLayoutRows(count);
  ASSERT_EQ(count, 21);
  EXPECT_STREQ(rows[0].menuText, "2 Video Screen(Conf. rooom style)");
  EXPECT_EQ(rows[20].command, 32865u);
  // Runs over every type in the table, so a new conference-style row has to be added to the
  // function and to this condition together.
  for (int type = 1; type <= 21; ++type) EXPECT_EQ(IsConferenceStyleLayout(type), type <= 3 || (type >= 8 && type <= 10));
}

TEST(RoomPaint, ElapsedTimeWrapsHoursAtTwentyFour) {
  // 3725 s is 1 h 2 min 5 s. 90061 s is a full day plus 3661 s, so the hours go from 25 back to 1.
  // A negative time is shown as zero.
  EXPECT_EQ(CDlgConfRoom::FormatElapsed(3725), "01:02:05");
  EXPECT_EQ(CDlgConfRoom::FormatElapsed(90061), "01:01:01");
  EXPECT_EQ(CDlgConfRoom::FormatElapsed(0), "00:00:00");
  EXPECT_EQ(CDlgConfRoom::FormatElapsed(-5), "00:00:00");
}

TEST(RoomMessages, HelperMessagesAreTheRoomsOwnRange) {
  // The ends of the two ranges, 10524 to 10527 and 6124 to 6131, are tested here and their outer
  // neighbours below, which catches a bound that is off by one.
  for (UINT m : {10524u, 10527u, 6124u, 6131u}) EXPECT_TRUE(IsHelperOnlyRoomMessage(m));
  for (UINT m : {10523u, 10528u, 6123u, 6132u, 2804u}) EXPECT_FALSE(IsHelperOnlyRoomMessage(m));
}

// The chat table's side, as the room window reaches it through the hooks.
struct ChatCalls {
  std::vector<std::string> calls;
  // The hooks are static functions without an object, so they find the running test's record
  // through this pointer. It must be set before the hooks are called.
  static ChatCalls* current;
  static int Open(CWnd* parent, int roomNumber, const RECT& rect) {
    current->calls.push_back("open " + std::to_string(roomNumber) + " " + std::to_string(rect.right - rect.left) +
                             (parent == CDlgConfRoom::Current() ? " in the room" : " elsewhere"));
    // An arbitrary slot number; the room has to keep it and hand the same one to Close.
    return 3;
  }
  static void Close(int slot) { current->calls.push_back("close " + std::to_string(slot)); }
};
ChatCalls* ChatCalls::current = nullptr;

TEST_F(RoomTest, WithoutASidePanelTheRoomKeepsItsChatWindowFromSessionStartToTheEnd) {
  ChatCalls chat;
  ChatCalls::current = &chat;
  // The hooks are global, so the previous set is kept and restored at the end.
  const ChatWindowHooks saved = GetChatWindowHooks();
  SetChatWindowHooks({nullptr, nullptr, &ChatCalls::Open, &ChatCalls::Close});
  RoomWindowServices services;

  // An empty factory leaves the room without a side panel, which is the case in which it opens a
  // chat window itself.
  RegisterRoomPanel(kSidePanelKind, {});
  ASSERT_NE(Open(), nullptr);
  const RECT chatRect = CSkinLayout().GetChatWindowRect();
  const int width = chatRect.right - chatRect.left;
  ASSERT_GT(width, 0);
  services.RoomStartSession();
  services.RoomStartSession();  // a second start keeps the one window
  EXPECT_EQ(room->GetChatSlot(), 3);
  Close();
  // Comparing the whole list also checks what must not happen: a second "open" from the repeated
  // start, or a "close" with another slot.
  EXPECT_EQ(chat.calls, (std::vector<std::string>{"open 7 " + std::to_string(width) + " in the room", "close 3"}));

  // The side panel holds the room's chat window: the room opens none.
  chat.calls.clear();
  // Registers the fake panels again, the side panel among them, and repeats the session; this time
  // neither hook may be called.
  RegisterFakes(log);
  ASSERT_NE(Open(), nullptr);
  services.RoomStartSession();
  Close();
  EXPECT_TRUE(chat.calls.empty());
  SetChatWindowHooks(saved);
}

TEST_F(RoomTest, CommandsOfOtherGroupsRunTheirRegisteredHandler) {
  ASSERT_NE(Open(), nullptr);
  CWnd* ranFor = nullptr;
  RegisterRoomCommand(32829, [&](CWnd* window) { ranFor = window; });
  room->SendMessage(WM_COMMAND, 32829, 0);
  EXPECT_EQ(ranFor, room);
  // Registering an empty function removes the handler. That also matters for the end of the test,
  // since the handler refers to the local ranFor.
  RegisterRoomCommand(32829, {});
  ranFor = nullptr;
  room->SendMessage(WM_COMMAND, 32829, 0);
  EXPECT_EQ(ranFor, nullptr);
}

}  // namespace
}  // namespace room_test

namespace room_test {
namespace {

TEST_F(RoomTest, TitleBarButtonsComeFromTheSkinTable) {
  const std::string saved = TheSettings().ProgramFolder;
  // The skin table is looked up under this folder, so it is set before Open and put back at the
  // end.
  TheSettings().ProgramFolder = plat::GetProgramFolder();
  env.site = 50;
  ASSERT_NE(Open(), nullptr);
  int shown = 0;
  for (int i = 0; i < kRoomButtonCount; ++i) {
    CSkinCommandButton* button = room->GetSkinButton(i);
    // Not every index has a button. Those that exist must have the id first id + index, and only
    // the visible ones are counted.
    if (!button) continue;
    EXPECT_EQ(button->GetDlgCtrlID(), static_cast<int>(kRoomButtonFirstId) + i);
    shown += (button->GetStyle() & WS_VISIBLE) ? 1 : 0;
  }
  EXPECT_EQ(shown, 7);  // rows 0-5 and 7 of the main title table
  TheSettings().ProgramFolder = saved;
}

}  // namespace
}  // namespace room_test

namespace room_test {
namespace {

// The background mode, the overlay and the logo of each kind of edition.
TEST_F(RoomTest, BackgroundModeOverlayAndLogoByEdition) {
  struct Case {
    int site;
    bool flag;
    int mode;
    bool overlay;
    bool overlayShown;
  } cases[] = {
      {56, true, CDlgSkin::kFrame, true, true},    {109, true, CDlgSkin::kFrame, true, true},
      {52, true, CDlgSkin::kFrame, true, true},
      // Without the flag (the program folder has pictures for these two only).
      {46, false, CDlgSkin::kAtOrigin, false, true}, {45, false, CDlgSkin::kCentred, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site * 10 + c.flag);
    env.site = c.site;
    env.skinFlag = c.flag;
    // The setting and the environment's flag are switched together, so each case runs with both on
    // or both off.
    TheSettings().EditionFlagA = c.flag ? 1 : 0;
    if (!Open()) {
      // Records the failure and goes on, so one edition without a window does not hide the results
      // of the others.
      ADD_FAILURE() << "no room window";
      continue;
    }
    const CDlgConfRoom::SkinState skin = room->GetSkinState();
    EXPECT_EQ(skin.mode, c.mode);
    EXPECT_EQ(skin.overlay, c.overlay);
    EXPECT_EQ(skin.overlayShown, c.overlayShown);
    Close();
  }
  // A logo path of 4 characters draws nothing, one of 5 is drawn.
  TheSettings().EditionFlagA = 1;
  env.skinFlag = true;
  env.site = 56;
  // Four characters, just below the shortest path that is drawn; "a.bmp" below has five.
  env.logo = "a.bm";
  ASSERT_NE(Open(), nullptr);
  EXPECT_FALSE(room->GetSkinState().logo);
  Close();
  env.logo = "a.bmp";
  ASSERT_NE(Open(), nullptr);
  EXPECT_TRUE(room->GetSkinState().logo);
}

}  // namespace
}  // namespace room_test
