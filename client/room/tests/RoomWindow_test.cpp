// The room window's web panes and idle panes, the edges its buttons and side
// panel follow on resize, and the filter that keeps other programs' room
// messages out.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "HtmlViews.h"
#include "RoomFixture.h"
#include "RoomMediaList.h"
#include "SkinButton.h"
#include "plat/files.h"
#include "plat/gdi.h"

// Handed to posix_spawnp below, so the child runs with this process's environment.
extern char** environ;

namespace room_test {
namespace {

TEST(RoomPageAddress, TheRoomKeyIsEncodedAndOnlyWebAddressesOpen) {
  const struct {
    const char* page;
    const char* key;
    int type;
    // An empty result means the address was refused. In the third case the space, &, = and # of
    // the key become %20, %26, %3D and %23; left raw, & would begin a new parameter and # would
    // cut off the query, type included. The Korean letter is encoded as its three UTF-8 bytes,
    // while dots stay as they are. An upper-case scheme is accepted and kept.
    const char* expected;
  } cases[] = {
      {"http://rooms.test/page", "r1", 0, "http://rooms.test/page?id=r1&type=0"},
      {"https://rooms.test/page", "r1", 1, "https://rooms.test/page?id=r1&type=1"},
      {"HTTP://rooms.test/p", "a b&type=9#x", 0, "HTTP://rooms.test/p?id=a%20b%26type%3D9%23x&type=0"},
      {"http://rooms.test/p", "방/..", 1, "http://rooms.test/p?id=%EB%B0%A9%2F..&type=1"},
      {"file:///etc/passwd", "r1", 0, ""},
      {"javascript:alert(1)", "r1", 0, ""},
      {"", "r1", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(CDlgConfRoom::RoomPageAddress(c.page, c.key, c.type), c.expected);
  }
}

class WebPaneTest : public RoomTest {
 protected:
  // The seat panes share one control id, so a lookup by id would find just one of them. This walks
  // the direct children and adds 1 for each match.
  int CountChildren(UINT id) {
    int n = 0;
    for (HWND child = ::GetWindow(room->GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
      n += ::GetDlgCtrlID(child) == static_cast<int>(id);
    return n;
  }
};

TEST_F(WebPaneTest, ModeTwoMakesTheMainPaneAndOnePanePerSeatAtMostFortyTwo) {
  env.idleMode = 2;
  // More seats than the limit, so the count of 42 below comes from the cap and not from the seat
  // number.
  env.seats = 50;
  ASSERT_NE(Open(), nullptr);
  room->CreateWebPanes();
  ASSERT_NE(room->GetMainWebPane(), nullptr);
  EXPECT_EQ(CountChildren(kMainWebPaneId), 1);
  EXPECT_EQ(CountChildren(kSeatWebPaneId), 42);
  CHtmlBrowser* main = room->GetMainWebPane();
  // A disabled window takes no mouse or keyboard input, yet it is still shown.
  EXPECT_FALSE(main->IsWindowEnabled());
  EXPECT_TRUE(main->GetStyle() & WS_VISIBLE);
  CRect r;
  main->GetWindowRect(&r);
  // GetWindowRect answers in screen coordinates; the expected rectangle is relative to the room's
  // client area.
  room->ScreenToClient(&r);
  EXPECT_EQ(r, CRect(7, 7, 190, 35));
  // A second start makes nothing twice.
  room->CreateWebPanes();
  EXPECT_EQ(CountChildren(kSeatWebPaneId), 42);
  Close();
}

TEST_F(WebPaneTest, OtherModesAndNonWebAddressesMakeNoPane) {
  for (int mode : {0, 1, 3}) {
    env.idleMode = mode;
    ASSERT_NE(Open(), nullptr);
    room->CreateWebPanes();
    EXPECT_EQ(room->GetMainWebPane(), nullptr);
    EXPECT_EQ(CountChildren(kSeatWebPaneId), 0);
    // Each mode gets a room of its own, so panes cannot carry over from one round to the next.
    Close();
  }
  // Back to the mode that does make panes, so the address is the one reason left for having none.
  env.idleMode = 2;
  env.pageAddress = "file:///etc/passwd";
  ASSERT_NE(Open(), nullptr);
  room->CreateWebPanes();
  EXPECT_EQ(room->GetMainWebPane(), nullptr);
  EXPECT_EQ(CountChildren(kSeatWebPaneId), 0);
}

TEST_F(WebPaneTest, ALeaversSeatShowsItsWebPaneAtTheNextPaint) {
  UnregisterAll();
  env.idleMode = 2;
  env.seats = 4;
  env.maxUsers = 4;
  env.layoutType = 5;  // four seats, normal style
  ASSERT_NE(Open(), nullptr);
  room->CreateWebPanes();
  Fill(0, "me", true);
  Fill(1, "b");
  HDC dc = ::GetDC(room->GetSafeHwnd());
  // Painting is called directly, so the panes are placed by the time it returns and no paint
  // message has to arrive first.
  room->PaintRoom(dc);
  auto placed = [&](int seat) {
    CRect r;
    room->GetSeatWebPane(seat)->GetWindowRect(&r);
    room->ScreenToClient(&r);
    return r;
  };
  RECT seat1{}, label{};
  // The expected places come from the same layout table for four seats, not from fixed numbers, so
  // a changed layout does not break the test.
  ASSERT_TRUE(CSkinLayout().GetVideoPaneRect(1, 4, seat1, label, false));
  EXPECT_TRUE(placed(1).IsRectEmpty()) << "a pane in use hides its web page";
  RECT seat2{};
  ASSERT_TRUE(CSkinLayout().GetVideoPaneRect(2, 4, seat2, label, false));
  EXPECT_EQ(placed(2), CRect(seat2.left, seat2.top, seat2.right, seat2.bottom));
  // b leaves: the next paint shows the seat's page again.
  room->Pane(1).inUse = 0;
  room->PaintRoom(dc);
  EXPECT_EQ(placed(1), CRect(seat1.left, seat1.top, seat1.right, seat1.bottom));
  // Outside conference mode 100 every web pane is shrunk to nothing.
  env.conferenceMode = 101;
  room->PaintRoom(dc);
  EXPECT_TRUE(placed(1).IsRectEmpty());
  EXPECT_TRUE(placed(2).IsRectEmpty());
  ::ReleaseDC(room->GetSafeHwnd(), dc);
}

TEST_F(WebPaneTest, DestructionDestroysEveryWebPane) {
  env.idleMode = 2;
  env.seats = 3;
  ASSERT_NE(Open(), nullptr);
  room->CreateWebPanes();
  // The handles are copied while the room is open, since the pane objects cannot be asked after it
  // closes. IsWindow accepts a handle whose window is gone and answers false.
  std::vector<HWND> panes{room->GetMainWebPane()->GetSafeHwnd()};
  for (int i = 0; i < 3; ++i) panes.push_back(room->GetSeatWebPane(i)->GetSafeHwnd());
  Close();
  for (HWND pane : panes) EXPECT_FALSE(::IsWindow(pane));
}

// The still picture of idle-pane mode 1 fills every free seat of the
// default table; the seats in use stay as they were.
TEST_F(WebPaneTest, ModeOneStretchesTheRoomPictureOverFreeSeats) {
  UnregisterAll();
  env.idleMode = 1;
  env.maxUsers = 4;
  env.layoutType = 5;
  const std::filesystem::path folder = std::filesystem::path(plat::GetProgramFolder()) / "room-idle-test";
  std::filesystem::create_directories(folder);
  plat::Image red;
  red.width = red.height = 8;
  // 8 x 8 makes 64 pixels of opaque red, alpha in the top byte; the seat's centre is later
  // compared with the same red.
  red.pixels.assign(64, 0xFFFF0000u);
  const std::string file = (folder / "still.png").string();
  ASSERT_TRUE(plat::SaveImageFile(file, red, plat::ImageFormat::Png));
  // One entry: the number 2, byte 1 as the separator, the file name, and byte 2 at the end. The
  // array also holds the closing zero of the literal, so the length passed is sizeof minus one, 12
  // bytes.
  const char reply[] = "2\x01still.png\x02";
  TheRoomMediaList().Load(reply, static_cast<int>(sizeof reply - 1));
  // Load brought in the entry; this gives entry 2 its picture from the file, and the check below
  // makes sure it is usable before the room paints.
  TheRoomMediaList().LoadImage(2, file);
  ASSERT_NE(TheRoomMediaList().FindActive(2), nullptr);
  ASSERT_NE(Open(), nullptr);
  Fill(0, "me", true);
  // Painting goes to memory, where single pixels can be read back.
  MemoryCanvas canvas;
  HDC dc = canvas.dc();
  room->PaintRoom(dc);
  RECT seat0{}, seat3{}, label{};
  ASSERT_TRUE(CSkinLayout().GetVideoPaneRect(0, 4, seat0, label, false));
  ASSERT_TRUE(CSkinLayout().GetVideoPaneRect(3, 4, seat3, label, false));
  // Reads the middle of the seat, far enough from a corner that a small picture drawn there
  // without stretching would be noticed.
  auto centre = [&](const RECT& r) { return ::GetPixel(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2); };
  EXPECT_EQ(centre(seat3), RGB(255, 0, 0));
  EXPECT_EQ(centre(seat0), RGB(255, 255, 255));
  // The list is shared by the whole process, so the picture is removed before other tests paint.
  TheRoomMediaList().DeleteAll();
}

TEST_F(RoomTest, ButtonsAndTheSidePanelFollowTheEdgesPerEdition) {
  // A shared setting, kept here and put back at the end.
  const std::string saved = TheSettings().ProgramFolder;
  TheSettings().ProgramFolder = plat::GetProgramFolder();
  for (int site : {56, 66}) {
    for (CSize size : {CSize(1024, 734), CSize(1280, 1024)}) {
      // Packs both values into one number for the failure output: site 56 at width 1024 shows as
      // 561024.
      SCOPED_TRACE(site * 10000 + size.cx);
      env.site = site;
      ASSERT_NE(Open(), nullptr);
      room->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE);
      // The edges are measured from the client area as it really is after the resize, not from the
      // requested window size.
      CRect client;
      room->GetClientRect(&client);
      auto placed = [&](CWnd* w) {
        CRect r;
        w->GetWindowRect(&r);
        room->ScreenToClient(&r);
        return r;
      };
      // Counts the buttons that were really compared. An edition may lack some of them and those
      // are skipped, so without this count a room with no buttons at all would pass.
      int checked = 0;
      auto left = [&](int button, int x) {
        if (CSkinCommandButton* b = room->GetSkinButton(button)) {
          EXPECT_EQ(placed(b).left, x) << button;
          ++checked;
        }
      };
      // The distance from the right edge is fixed. For a client width of 1024 the four left edges
      // are 824, 959, 979 and 999.
      left(11, client.Width() - 200);
      left(3, client.Width() - 65);
      left(4, client.Width() - 45);
      left(5, client.Width() - 25);
      EXPECT_GT(checked, 0);
      const CRect side = placed(room->GetPanel(kSidePanelKind)->Window());
      if (site == 56) {
        // At a client height of 734 this is 728, while site 66 leaves more room below and ends at
        // 664.
        EXPECT_EQ(side.bottom, client.Height() - 6);
      } else if (site == 66) {
        EXPECT_EQ(side.bottom, client.Height() - 70);
      }
      Close();
    }
  }
  TheSettings().ProgramFolder = saved;
}

// A child of this process, for the helper rule; killed and reaped at the end.
class ChildProcess {
 public:
  ChildProcess() {
    // posix_spawnp takes pointers to writable characters, so the arguments are arrays and not
    // string literals.
    char sleep[] = "sleep";
    char seconds[] = "30";
    char* argv[] = {sleep, seconds, nullptr};
    // A failed start leaves 0, which the test checks before it uses the id.
    if (posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ) != 0) pid_ = 0;
  }
  ~ChildProcess() {
    // Zero must not reach kill, where it would mean this process's whole group. After the kill,
    // waitpid collects the child so that it does not stay behind as a zombie.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  DWORD Pid() const { return static_cast<DWORD>(pid_); }

 private:
  pid_t pid_ = 0;
};

TEST_F(RoomTest, OtherProgramsReachTheHelperMessagesOnlyWhenTheClientStartedThem) {
  bool chainedAsked = false;
  plat::ForeignMessageFilter saved = plat::GetForeignMessageFilter();
  // Installed before the room's filter, so that one finds it as its predecessor. The assignment
  // also serves as the return value, so each message that reaches it is let through.
  plat::SetForeignMessageFilter([&](DWORD, HWND, UINT) { return chainedAsked = true; });
  InstallRoomWindow();
  // Fetched after the installation, so the calls below go through the room's rule first.
  plat::ForeignMessageFilter filter = plat::GetForeignMessageFilter();
  ASSERT_NE(Open(), nullptr);
  HWND window = room->GetSafeHwnd();
  ChildProcess helper;
  ASSERT_NE(helper.Pid(), 0u);
  // The parent is a real, running process that this program did not start.
  const DWORD stranger = static_cast<DWORD>(::getppid());
  EXPECT_TRUE(filter(helper.Pid(), window, 10524));
  EXPECT_TRUE(filter(helper.Pid(), window, 6128));
  EXPECT_FALSE(filter(stranger, window, 10524));
  EXPECT_FALSE(filter(stranger, window, 6131));
  // Even the helper is refused here: an address means nothing outside the process it comes from.
  EXPECT_FALSE(filter(helper.Pid(), window, WM_NO_KEY_FRAME)) << "an address from another program";
  EXPECT_FALSE(filter(stranger, window, WM_NO_KEY_FRAME));
  // Cleared again, so that true afterwards can come from the next call alone.
  chainedAsked = false;
  EXPECT_TRUE(filter(stranger, window, WM_USER + 7));
  EXPECT_TRUE(chainedAsked) << "other messages go on to the filter installed before";
  // Inside the program the room obeys an outside capture's end.
  ::SendMessage(window, 10524, 0, 0);
  // SendMessage returns after the window has handled the message, so the count can be read at
  // once.
  EXPECT_EQ(room->GetOutsideCaptureEnds(), 1);
  // The filter set above holds a reference to a local variable, so the earlier one has to be back
  // before this test returns.
  plat::SetForeignMessageFilter(saved);
}

}  // namespace
}  // namespace room_test
