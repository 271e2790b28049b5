/*
 * Checks what the room window draws itself: the text lines of site 66, the labels of pane states,
 * the title of site 45 and the session clock. The label and title tests paint into a memory bitmap
 * and count pixels close to blue in one rectangle, which tells text from no text without reading
 * it. The clock test compares captures of the shown window instead, because leftovers of an
 * earlier drawing exist only there.
 */
#include "RoomFixture.h"
#include "plat/display.h"

namespace room_test {
namespace {

// The third argument is the role: with 2 the point line is left out although the points are the
// same 12.
TEST(RoomPaint, SiteCode66ShowsPointsOnlyForRoleZero) {
  using V = std::vector<std::string>;
  EXPECT_EQ(CDlgConfRoom::Site66Lines("me", "2026-12-18", 0, 12),
            (V{"ID : me", "Login : 2026-12-18", "Quib point : 12"}));
  // A value of -1 is shown as a word, not as a number.
  EXPECT_EQ(CDlgConfRoom::Site66Lines("me", "x", 0, -1), (V{"ID : me", "Login : x", "Quib point : 정액"}));
  EXPECT_EQ(CDlgConfRoom::Site66Lines("me", "x", 2, 12), (V{"ID : me", "Login : x"}));
}

class PaintTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
  }
  // How many pixels near `colour` (text edges are blended) the room paints
  // inside the client rectangle `r`, drawn over white into a memory bitmap.
  int CountColour(const RECT& r, COLORREF colour) {
    MemoryCanvas canvas;
    HDC dc = canvas.dc();
    // Painting is called directly, so the window need not be visible or invalidated.
    room->PaintRoom(dc);
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const COLORREF p = ::GetPixel(dc, x, y);
        const int dr = int(GetRValue(p)) - GetRValue(colour);
        const int dg = int(GetGValue(p)) - GetGValue(colour);
        const int db = int(GetBValue(p)) - GetBValue(colour);
        // Squared distance in RGB, with a limit of 3600. Against pure blue, (40, 40, 255) gives
        // 3200 and counts, (50, 50, 255) gives 5000 and does not; the white ground is far outside.
        count += dr * dr + dg * dg + db * db < 60 * 60;
      }
    return count;
  }
};

TEST_F(PaintTest, PanesInStatesOneAndTwoCarryTheirLabel) {
  UnregisterAll();  // nothing over the panes
  env.site = 56;
  ASSERT_NE(Open(), nullptr);
  Fill(0, "a");
  VideoPane& pane = room->Pane(0);
  pane.videoRect = RECT{300, 100, 460, 220};
  // The lowest 30 rows of the pane, where the label is expected.
  const RECT band{300, 190, 460, 220};
  const COLORREF blue = RGB(0, 0, 255);
  // State 0 gives the baseline: nothing else in this band is blue, so later counts come from the
  // label.
  EXPECT_EQ(CountColour(band, blue), 0);
  pane.videoState = 1;
  const int taking = CountColour(band, blue);
  EXPECT_GT(taking, 20);
  pane.videoState = 2;
  const int recording = CountColour(band, blue);
  EXPECT_GT(recording, 20);
  EXPECT_NE(taking, recording) << "two different texts";
  // A pane not in use shows no label.
  pane.inUse = 0;
  EXPECT_EQ(CountColour(band, blue), 0);
}

TEST_F(PaintTest, SiteCode45TitlesTheFirstRemotePaneOnly) {
  UnregisterAll();
  env.site = 45;
  ASSERT_NE(Open(), nullptr);
  const RECT title = CSkinLayout().GetRoomTitleRect();
  const COLORREF blue = RGB(0, 0, 255);
  // The client's own pane brings no title; only the remote one filled next does.
  Fill(0, "me", true);
  EXPECT_EQ(CountColour(title, blue), 0);
  Fill(1, "remote");
  EXPECT_GT(CountColour(title, blue), 10);
}

// The session clock is drawn without a background once a second: each new
// time must replace the last on the screen, not pile on top of it.
TEST_F(PaintTest, EachClockTickShowsOnlyTheNewTime) {
  plat::StartDisplay();
  env.site = 56;
  ASSERT_NE(Open(), nullptr);
  room->SetWindowPos(nullptr, 0, 0, 1024, 734, SWP_NOZORDER);
  room->ShowWindow(SW_SHOWNA);
  room->UpdateWindow();
  const RECT status = CSkinLayout().GetRoomStatusRect();
  auto statusPixels = [&] {
    plat::test::Pump();
    plat::Image image;
    EXPECT_TRUE(plat::CaptureWindow(room->GetSafeHwnd(), &image));
    CPoint origin(0, 0);
    room->ClientToScreen(&origin);
    CRect frame;
    room->GetWindowRect(&frame);
    std::vector<std::uint32_t> pixels;
    for (int y = status.top; y < status.bottom; ++y)
      for (int x = status.left; x < status.right; ++x) {
        // The capture covers the whole window, so client coordinates are moved by the distance
        // from the window's corner to the client origin.
        const int px = x + origin.x - frame.left, py = y + origin.y - frame.top;
        if (px >= 0 && py >= 0 && px < image.width && py < image.height)
          pixels.push_back(image.pixels[std::size_t(py) * std::size_t(image.width) + std::size_t(px)]);
      }
    return pixels;
  };
  auto tick = [&] { room->SendMessage(WM_TIMER, kClockTimer, 0); };

  // 3600 + 480 + 48 seconds back reads as 1 hour, 8 minutes and 48 seconds.
  room->StartSessionClock(std::time(nullptr) - 3600 - 8 * 60 - 48);  // "01:08:48", many pixels
  tick();
  const std::vector<std::uint32_t> busy = statusPixels();
  room->StopSessionClock();  // "00:00:00"
  tick();
  const std::vector<std::uint32_t> ticked = statusPixels();
  // A full repaint with the background erased serves as the reference for a clean clock.
  room->InvalidateRect(nullptr, TRUE);
  room->UpdateWindow();
  const std::vector<std::uint32_t> fresh = statusPixels();
  // Two empty captures would compare equal and prove nothing.
  ASSERT_FALSE(fresh.empty());
  EXPECT_NE(busy, fresh) << "the two times differ on the screen";
  EXPECT_EQ(ticked, fresh) << "the earlier time still shows under the new one";
  Close();
}

}  // namespace
}  // namespace room_test
