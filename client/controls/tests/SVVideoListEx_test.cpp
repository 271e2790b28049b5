/*
 * Checks how the room's video list lays out its tiles and gives them to users. The list takes its
 * tile count from the conference controller, so a fake controller with a settable seat count is
 * installed before a view is made. Users are then added and removed by name, and the tests follow
 * which tile each one gets.
 */
#include "SVVideoListEx.h"

#include <gtest/gtest.h>

#include "ConferenceController.h"

namespace {

class SeatController : public ConferenceController {
 public:
  int GetFreeSeatCount() override { return seats; }
  int seats = 0;
};

class VideoListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before any view is created, because a view asks the controller for its seats.
    SetConferenceController(&controller);
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "room", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 500),
                              nullptr, 0));
  }
  void TearDown() override {
    // The host takes its views down with it while the controller is still installed. Only then is
    // the pointer to it cleared.
    host.DestroyWindow();
    SetConferenceController(nullptr);
  }
  CSVVideoListEx* MakeView(int seats) {
    // Set before Create so that the new view sees this number. Views made earlier in the same test
    // share the controller.
    controller.seats = seats;
    auto* view = new CSVVideoListEx;  // deletes itself with its window
    EXPECT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 420, 300), &host, 1005));
    return view;
  }
  SeatController controller;
  CWnd host;
};

TEST_F(VideoListTest, NoSeatsNoTiles) {
  CSVVideoListEx* view = MakeView(0);
  EXPECT_EQ(view->GetTileCount(), 0);
  EXPECT_EQ(view->FindFreeTile(), -1);
  EXPECT_FALSE(view->AddVideo("alice", FALSE));
}

TEST_F(VideoListTest, TilesStackAndScrollSizes) {
  CSVVideoListEx* view = MakeView(5);
  ASSERT_EQ(view->GetTileCount(), 5);
  CRect third;
  view->GetTile(2)->GetWnd()->GetWindowRect(&third);
  view->ScreenToClient(&third);
  // Tiles are 400 by 60 and stacked without gaps, so the third runs from 2 * 60 = 120 to 180.
  EXPECT_EQ(third, CRect(0, 120, 400, 180));
  // Both expected heights fit 65 per tile plus 40: 5 * 65 + 40 = 365 here and 3 * 65 + 40 = 235
  // for the small view. The view is 300 high, so only the first exceeds it, and the widths differ
  // as well.
  EXPECT_EQ(view->GetTotalSize(), CSize(150, 365));
  EXPECT_TRUE(view->AddVideo("alice", TRUE));
  EXPECT_EQ(view->GetTotalSize(), CSize(150, 365));

  CSVVideoListEx* small = MakeView(3);
  EXPECT_EQ(small->GetTotalSize(), CSize(400, 235));
}

TEST_F(VideoListTest, OneTilePerUserAndFreedTilesAreReused) {
  CSVVideoListEx* view = MakeView(3);
  EXPECT_TRUE(view->AddVideo("alice", TRUE));
  // User names are compared without regard to case, so this is a second request for alice and is
  // refused.
  EXPECT_FALSE(view->AddVideo("ALICE", FALSE));
  EXPECT_TRUE(view->AddVideo("bob", FALSE));
  EXPECT_TRUE(view->AddVideo("carol", FALSE));
  EXPECT_FALSE(view->AddVideo("dave", FALSE));  // no tile free
  EXPECT_EQ(view->FindTile("Bob"), 1);
  EXPECT_TRUE(view->GetTile(0)->IsLocal());
  view->RemoveVideo("alice");
  EXPECT_EQ(view->FindTile("alice"), -1);
  EXPECT_EQ(view->FindFreeTile(), 0);
  EXPECT_TRUE(view->AddVideo("dave", FALSE));
  // The tile that alice left is the first free one, so dave gets tile 0 while bob and carol keep
  // theirs.
  EXPECT_EQ(view->GetTileUserId(0), "dave");
  view->RemoveAllVideos();
  EXPECT_EQ(view->FindFreeTile(), 0);
  // An index beyond the three tiles gives an empty name.
  EXPECT_EQ(view->GetTileUserId(9), "");
}

}  // namespace
