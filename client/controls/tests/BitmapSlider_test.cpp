// Picture sliders: position and pixel maths, clicks, keys, masked thumbs,
// the slider bar's scale and the picture trackbar's scroll codes.
#include <gtest/gtest.h>

#include "BitmapSlider.h"
#include "PictureSliderCtrl.h"
#include "SliderBar.h"
#include "SkinTestSupport.h"

using skintest::kMagenta;
using skintest::WindowPixel;

namespace {

constexpr UINT kSliderId = 77;
constexpr COLORREF kChannel = RGB(90, 90, 90);
constexpr COLORREF kThumb = RGB(220, 30, 30);

// Places a 40 by 10 slider at (20, 30) in a pane and gives it a 200 by 20 channel and a 10 by 20
// thumb from bitmap files written for the test. The thumb's magenta column is its transparent
// colour, so a test can tell a masked thumb from a plain copy.
class BitmapSliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreatePane(300, 100));
    channelFile = folder.SaveBmp("channel.bmp", skintest::MakeImage(200, 20, [](int, int) { return kChannel; }));
    // A thumb whose left column is magenta.
    thumbFile = folder.SaveBmp("thumb.bmp",
                               skintest::MakeImage(10, 20, [](int x, int) { return x == 0 ? kMagenta : kThumb; }));
    ASSERT_TRUE(slider.Create("", WS_VISIBLE | SS_NOTIFY, CRect(20, 30, 60, 40), &parent, kSliderId));
    ASSERT_TRUE(slider.SetChannelBitmapFiles(channelFile.c_str(), nullptr, FALSE, 0, 0, 0));
    ASSERT_TRUE(slider.SetThumbBitmapFiles(thumbFile.c_str(), nullptr, TRUE, kMagenta, 0, 0));
  }
  void TearDown() override { parent.DestroyWindow(); }
  // Takes slider coordinates: the creation point is added because the pixel is read from the
  // parent. Pending painting is forced first, or the old picture would be read.
  COLORREF At(int x, int y) {
    slider.UpdateWindow();
    return WindowPixel(parent, 20 + x, 30 + y);
  }
  // The slider's messages are posted, not sent, so they reach the recorder only once the queue is
  // pumped.
  std::vector<skintest::RecordingPane::Posted> Posted(UINT message) {
    plat::PumpPending();
    return parent.Of(message);
  }

  skintest::ScratchFolder folder;
  skintest::RecordingPane parent;
  CBitmapSlider slider;
  std::string channelFile;
  std::string thumbFile;
};

TEST_F(BitmapSliderTest, ChannelSizesTheControlAndPositionsMapToPixels) {
  CRect rect;
  slider.GetWindowRect(&rect);
  EXPECT_EQ(rect, CRect(20, 30, 220, 50));
  // The thumb's centre travels from 5 to 195, that is 190 pixels for 100 positions, so position 50
  // lies at 5 + 95 = 100.
  EXPECT_EQ(slider.PixelFromPosition(0), 5);
  EXPECT_EQ(slider.PixelFromPosition(50), 100);
  EXPECT_EQ(slider.PixelFromPosition(100), 195);
  EXPECT_EQ(slider.PositionFromPixel(100), 50);
  EXPECT_EQ(slider.PositionFromPixel(193), 98);  // 98.9, truncated
  slider.SetMargins(4, 0, 6, 0);
  // Margins take 10 more pixels from the travel: 200 - 10 - 10 = 180, starting at 4 + 5.
  EXPECT_EQ(slider.PixelFromPosition(100), 4 + 180 + 5);
  // Positions outside the range are clamped.
  slider.SetPos(150);
  EXPECT_EQ(slider.GetPos(), 100);
  slider.SetPos(-5);
  EXPECT_EQ(slider.GetPos(), 0);
}

TEST_F(BitmapSliderTest, ThumbIsDrawnThroughItsMaskOverTheChannel) {
  slider.SetPos(50);
  // Centred on 100, the thumb covers 95 to 104, so 95 is its magenta column.
  EXPECT_EQ(At(100, 10), kThumb);
  EXPECT_EQ(At(95, 10), kChannel) << "the magenta column of the thumb shows the channel";
  EXPECT_EQ(At(30, 10), kChannel);
}

// With no range to divide by, the thumb rests at the start and a pixel far along the track still
// maps to the minimum. Pixel 6 is sampled because column 0 is transparent.
TEST_F(BitmapSliderTest, EmptyRangeDrawsPositionZero) {
  slider.SetRange(5, 5);
  slider.SetPos(5);
  EXPECT_EQ(slider.PixelFromPosition(5), 5);
  EXPECT_EQ(slider.PositionFromPixel(120), 5);
  EXPECT_EQ(At(6, 10), kThumb);
}

TEST_F(BitmapSliderTest, ClickAwayFromTheThumbJumpsButAClickOnItsEdgeWaits) {
  slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 10));
  // (150 - 5) * 100 / 190 = 76.3, truncated.
  EXPECT_EQ(slider.GetPos(), 76);
  auto moving = Posted(WM_SLIDER_MOVING);
  ASSERT_EQ(moving.size(), 1u);
  EXPECT_EQ(moving[0].wParam, kSliderId);
  EXPECT_EQ(moving[0].lParam, 76);
  slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(150, 10));
  ASSERT_EQ(Posted(WM_SLIDER_MOVED).size(), 1u);

  slider.SetPos(50);  // centre 100
  parent.posted.clear();
  // Three pixels right of the centre is still on the thumb, so the press only grabs it. That
  // offset is kept: a move to 123 puts the centre at 120.
  slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(103, 10));
  EXPECT_EQ(slider.GetPos(), 50);
  EXPECT_TRUE(Posted(WM_SLIDER_MOVING).empty());
  slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(123, 10));
  EXPECT_EQ(slider.GetPos(), slider.PositionFromPixel(120));
  EXPECT_EQ(Posted(WM_SLIDER_MOVING).size(), 1u);
  slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(123, 10));
}

TEST_F(BitmapSliderTest, NavigationKeysMoveAndReportTheNewPosition) {
  struct Case {
    UINT key;
    int from;
    int expected;
  };
  // Up from 0 stays at 0, yet a moved message is still expected. Page down from 90 and page up
  // from 10 land on the ends.
  for (const Case& c : {Case{VK_NEXT, 90, 100}, Case{VK_PRIOR, 10, 0}, Case{VK_END, 3, 100}, Case{VK_HOME, 60, 0},
                        Case{VK_RIGHT, 40, 41}, Case{VK_DOWN, 40, 41}, Case{VK_LEFT, 40, 39}, Case{VK_UP, 0, 0}}) {
    SCOPED_TRACE(c.key);
    slider.SetPos(c.from);
    parent.posted.clear();
    slider.SendMessage(WM_KEYDOWN, c.key, 1);
    EXPECT_EQ(slider.GetPos(), c.expected);
    auto moved = Posted(WM_SLIDER_MOVED);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].lParam, c.expected);
  }
  parent.posted.clear();
  slider.SendMessage(WM_KEYDOWN, 'A', 1);
  EXPECT_TRUE(Posted(WM_SLIDER_MOVED).empty());
  EXPECT_EQ(slider.SendMessage(WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_WANTALLKEYS));
  // With Tab held down the slider lets the dialog move the focus on.
  slider.SetFocus();
  plat::InjectKey(VK_TAB, true);
  plat::PumpPending();
  EXPECT_NE(slider.SendMessage(WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_WANTALLKEYS));
  // The key goes up again so that later tests do not find Tab held down.
  plat::InjectKey(VK_TAB, false);
  plat::PumpPending();
}

TEST_F(BitmapSliderTest, DisabledSliderIgnoresInput) {
  slider.Enable(FALSE);
  // SendMessage bypasses the system's own blocking of input to disabled windows, so the slider
  // itself has to refuse it.
  slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 10));
  slider.SendMessage(WM_KEYDOWN, VK_END, 1);
  EXPECT_EQ(slider.GetPos(), 0);
  EXPECT_TRUE(Posted(WM_SLIDER_MOVING).empty());
  EXPECT_TRUE(Posted(WM_SLIDER_MOVED).empty());
}

constexpr UINT kBarBackground = 39201;
constexpr UINT kBarThumb = 39202;
constexpr UINT kBarNotice = 13324;

TEST(SliderBar, FullRangeOnA255PixelTrackHasScaleOne) {
  // Red, green and blue stripes of 3, 61 and 3 pixels match the three frame parts below, so each
  // piece can be told apart by colour.
  skintest::RegisterBitmapResource(kBarBackground, skintest::MakeImage(67, 9, [](int x, int) {
                                     return x < 3 ? RGB(255, 0, 0) : x >= 64 ? RGB(0, 0, 255) : RGB(0, 255, 0);
                                   }));
  skintest::RegisterBitmapResource(kBarThumb, skintest::MakeImage(10, 9, [](int, int) { return RGB(250, 250, 0); }));
  skintest::RecordingPane parent;
  ASSERT_TRUE(parent.CreatePane(300, 60));
  CSliderBar bar;
  bar.Frame().SetPart(CSkinBorder::kTopEdge, 3, 0, 64, 9);
  bar.Frame().SetPart(CSkinBorder::kTopLeft, 0, 0, 3, 9);
  bar.Frame().SetPart(CSkinBorder::kTopRight, 64, 0, 67, 9);
  ASSERT_TRUE(bar.Create(CRect(0, 0, 265, 9), &parent, kBarNotice));
  EXPECT_EQ(bar.GetDlgCtrlID(), static_cast<int>(CSliderBar::kControlId));
  ASSERT_TRUE(bar.SetBitmaps(kBarBackground, kBarThumb));
  // SetBitmaps does not lay out the track; this resize does, now with the thumb's width known: 5
  // to 260, or 255 pixels. It must precede SetRange, which takes the scale from the track.
  bar.SendMessage(WM_SIZE, 0, MAKELPARAM(265, 9));
  bar.SetRange(0, 255);
  EXPECT_FLOAT_EQ(bar.GetScale(), 1.0f);
  bar.SetPos(128);
  EXPECT_EQ(bar.GetThumbRect().left, 128);
  EXPECT_EQ(bar.GetThumbRect().right, 138);
  bar.UpdateWindow();
  EXPECT_EQ(WindowPixel(parent, 1, 4), RGB(255, 0, 0));     // top-left piece
  EXPECT_EQ(WindowPixel(parent, 263, 4), RGB(0, 0, 255));   // top-right piece
  EXPECT_EQ(WindowPixel(parent, 60, 4), RGB(0, 255, 0));    // tiled top edge
  EXPECT_EQ(WindowPixel(parent, 133, 4), RGB(250, 250, 0));  // thumb

  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 4));
  // The thumb is centred on the click: 100 - 10 / 2 = 95, and at scale 1.0 that is also the
  // position.
  EXPECT_EQ(bar.GetThumbRect().left, 95);
  EXPECT_EQ(bar.GetPos(), 95);
  bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 4));
  plat::PumpPending();
  auto notices = parent.Of(kBarNotice);
  // One notice for the press with wParam 0 and one for the release with 1.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].wParam, 0u);
  EXPECT_EQ(notices[0].lParam, 95);
  EXPECT_EQ(notices[1].wParam, 1u);

  bar.SetRange(7, 7);  // no scale: the thumb stays at the start, nothing divides by zero
  bar.SetPos(7);
  EXPECT_EQ(bar.GetThumbRect().left, 0);
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 4));
  // At scale zero a click on the track yields the minimum.
  EXPECT_EQ(bar.GetPos(), 7);
  bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 4));
  parent.DestroyWindow();
}

constexpr UINT kTrackChannel = 39203;
constexpr UINT kTrackThumb = 39204;

TEST(PictureSlider, ClickJumpsToThePointAndReleaseReportsTheEnd) {
  skintest::RegisterBitmapResource(kTrackChannel,
                                   skintest::MakeImage(100, 10, [](int, int) { return RGB(30, 60, 90); }));
  skintest::RegisterBitmapResource(kTrackThumb, skintest::MakeImage(8, 10, [](int, int) { return RGB(200, 0, 200); }));
  skintest::RecordingPane parent;
  ASSERT_TRUE(parent.CreatePane(300, 60));
  CPictureSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_VISIBLE, CRect(0, 0, 200, 30), &parent, 4, kTrackChannel, kTrackThumb, 55));
  slider.SetRange(0, 100);
  CRect channel;
  slider.GetChannelRect(&channel);
  // Returns code and position of each scroll message since the last call, then clears the record,
  // so a check sees new messages alone.
  auto codes = [&] {
    plat::PumpPending();
    std::vector<std::pair<UINT, UINT>> out;
    for (const auto& p : parent.Of(WM_HSCROLL)) out.emplace_back(LOWORD(p.wParam), HIWORD(p.wParam));
    parent.posted.clear();
    return out;
  };
  using Codes = std::vector<std::pair<UINT, UINT>>;

  slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(channel.right, 10));
  EXPECT_EQ(slider.GetPos(), 100);
  EXPECT_EQ(codes(), (Codes{{TB_THUMBTRACK, 100}}));
  slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(channel.right, 10));
  EXPECT_EQ(codes(), (Codes{{TB_THUMBPOSITION, 100}}));

  // The position is already 100, so neither press nor release has a change to report.
  slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(channel.right, 10));
  EXPECT_TRUE(codes().empty()) << "a click that changes nothing posts nothing";
  slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(channel.right, 10));
  EXPECT_TRUE(codes().empty());

  slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(channel.left, 10));
  EXPECT_EQ(slider.GetPos(), 0);
  // Called just to discard the codes of the press before the release is checked.
  codes();
  // Released at the middle with no move in between: the jump from 0 to 50 is expected as an
  // end-track code before the final position.
  slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(channel.left + channel.Width() / 2, 10));
  EXPECT_EQ(codes(), (Codes{{TB_ENDTRACK, 50}, {TB_THUMBPOSITION, 50}}));
  EXPECT_EQ(slider.PositionFromPoint(CPoint(channel.left + channel.Width() / 4, 0)), 25);

  slider.UpdateWindow();
  EXPECT_EQ(WindowPixel(parent, 2, 2), RGB(30, 60, 90)) << "the channel picture replaces the control's own";
  parent.DestroyWindow();
}

}  // namespace
