// The lobby window: what it shows, how it is drawn, and what it does with
// its buttons, messages and the pushes the session hands it.
#include <gtest/gtest.h>

#include "DlgLobby.h"
#include "InterfaceManager.h"
#include "LobbyHooks.h"
#include "LobbyTestSupport.h"
#include "SkinButton.h"
#include "StartupWindow.h"
#include "plat/testdriver.h"

using namespace lobby_test;

namespace {

class LobbyWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("PLMT_DISPLAY", "headless", 1);
    plat::SetScreenSize(1024, 768);
    ASSERT_EQ(plat::StartDisplay(), plat::DisplayBackend::Headless);
  }
  static void TearDownTestSuite() { plat::StopDisplay(); }
  void SetUp() override {
    ASSERT_TRUE(startup_.CreateEx(0, AfxRegisterWndClass(0), "startup", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    SetStartupWindowHandle(startup_.GetSafeHwnd());
  }
  void TearDown() override {
    DestroyLobbyWindow();
    SetStartupWindowHandle(nullptr);
    startup_.DestroyWindow();
  }
  CDlgLobby* Open() {
    EXPECT_EQ(ShowLobbyWindow(), 1);
    plat::test::Pump();
    return GetLobbyWindow();
  }
  CViewSubRoomInfo* View() { return GetLobbyWindow()->GetRoomView(); }

  LobbyScope scope_{56};
  EntryRecorder entries_;
  CWnd startup_;
};

}  // namespace

// A point of a child window in the lobby's client coordinates.
POINT InLobby(HWND child, int x, int y) {
  POINT p{x, y};
  ::MapWindowPoints(child, GetLobbyWindow()->GetSafeHwnd(), &p, 1);
  return p;
}

constexpr uint32_t Rgb(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

TEST_F(LobbyWindowTest, DrawsTheFrameTheTilesAndTheLock) {
  LoadRooms({{1, "First", {{.number = 11, .name = "Blue"}, {.number = 12, .name = "Green", .lockKind = 4},
                           {.number = 13, .name = "Red"}}}});
  CDlgLobby* lobby = Open();
  ASSERT_NE(lobby, nullptr);
  HWND window = lobby->GetSafeHwnd();
  ASSERT_EQ(View()->GetTileCount(), 3);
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
    EXPECT_EQ(InLobby(tile, 0, 0).y - InLobby(View()->GetSafeHwnd(), 0, 0).y, 65 * i);
    const POINT body = InLobby(tile, 60, 55);
    EXPECT_EQ(shot.At(body.x, body.y), i == 1 ? Rgb(40, 90, 170) : Rgb(236, 240, 246)) << i;
  }
  // The lock at (32, 27): its magenta corner shows the tile, its body is gold.
  HWND locked = View()->GetTile(1)->GetSafeHwnd();
  const POINT corner = InLobby(locked, 32, 27);
  const POINT lockBody = InLobby(locked, 32 + 5, 27 + 10);
  EXPECT_EQ(shot.At(corner.x, corner.y), Rgb(40, 90, 170));
  EXPECT_EQ(shot.At(lockBody.x, lockBody.y), Rgb(230, 180, 30));
  HWND unlocked = View()->GetTile(0)->GetSafeHwnd();
  const POINT noLock = InLobby(unlocked, 32 + 5, 27 + 10);
  EXPECT_NE(shot.At(noLock.x, noLock.y), Rgb(230, 180, 30));
  // The ordinal in black inside (5,13)-(45,40).
  int black = 0;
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
  frame->ShowWindow(SW_HIDE);
  plat::test::Pump();
  const ClientPixels bare(window);
  EXPECT_EQ(bare.At(300, 300), Rgb(227, 227, 227));
}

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
      const bool reddish = (c >> 16) > 150 && ((c >> 8) & 0xFF) < 100 && (c & 0xFF) < 100;
      if (!reddish) continue;
      if (x >= 5 && y >= 5 && y < 100) ++red;
      else ++outside;
    }
  }
  EXPECT_GT(red, 50);
  EXPECT_EQ(outside, 0);
}
