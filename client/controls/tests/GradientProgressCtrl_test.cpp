/*
 * Checks a gradient progress bar by its texts, its drawing steps and its painted pixels. Tests
 * create the control under a hidden-purpose parent window, set range, position and style, and then
 * paint it into an off-screen image. ProbeProgress notes what the drawing steps receive before
 * passing it on, so one paint can be judged both by its calls and by its pixels. The later tests
 * cover the moving band and the level bar, whose colours depend on a global setting.
 */
#include "GradientProgressCtrl.h"

#include <gtest/gtest.h>

#include "GlobalSettings.h"
#include "OffscreenSurface.h"
#include "plat/controls.h"

namespace {

// Records the texts and bands the drawing steps are given.
class ProbeProgress : public CGradientProgressCtrl {
 public:
  struct Text {
    std::string text;
    Span span;
    COLORREF colour;
  };
  // These lists grow with each paint, so a test that paints again clears them first.
  std::vector<Text> texts;
  std::vector<Span> segments;

 protected:
  void DrawClippedText(const PaintContext& context, Span span, const std::string& text, CPoint origin) override {
    // The colour is read from the device context at this moment, because it is not a parameter and
    // may change before the next piece of text.
    texts.push_back({text, span, context.dc->GetTextColor()});
    CGradientProgressCtrl::DrawClippedText(context, span, text, origin);
  }
  void DrawTwoColourGradient(const PaintContext& context, Span segment, Span visible, COLORREF start,
                             COLORREF end) override {
    segments.push_back(segment);
    CGradientProgressCtrl::DrawTwoColourGradient(context, segment, visible, start, end);
  }
};

// A top-level parent and an off-screen 32-bit surface to paint on.
class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent.Attach(MakeTestParent("ProgressTestParent", DefWindowProc));
  }
  // The window is detached first, so the CWnd member no longer holds the handle when the window is
  // destroyed.
  void TearDown() override {
    ::DestroyWindow(parent.Detach());
  }
  // Paints the control into a fresh surface and returns its pixels (0xAARRGGBB).
  plat::Image Paint(CGradientProgressCtrl& bar, int width, int height) {
    return RenderOffscreen(width, height, 0xFF000000u, [&](CDC& dc) { bar.PaintTo(&dc); });
  }
  // Image pixels have red in the high colour byte while a COLORREF has it in the lowest, so the
  // channels are taken apart and put together again.
  static COLORREF At(const plat::Image& image, int x, int y) {
    const std::uint32_t p = image.pixels[std::size_t(y) * image.width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  CWnd parent;
};

TEST_F(ProgressTest, TextsByStyle) {
  ProbeProgress bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | PGS_TEXT_PERCENT, CRect(0, 0, 90, 20), &parent, 1));
  bar.SetRange(0, 9);
  bar.SetPos(5);
  // Position 5 in the range 0 to 9 is 500 / 9 = 55.6, cut to 55. The device context can be null
  // because working out the text draws nothing.
  CGradientProgressCtrl::PaintContext context{nullptr, bar.GetStyle(), CRect(0, 0, 90, 20), 5, 0, 9};
  EXPECT_EQ(bar.ProgressText(context), "55%");

  struct Case {
    DWORD style;
    const char* windowText;
    int position;
    const char* expected;
  } cases[] = {
      {PGS_TEXT_PERCENT, "", 9, "100%"},
      {PGS_TEXT_PERCENT, "Level %d of 100%%", 5, "Level 55 of 100%"},
      {PGS_TEXT_PERCENT, "%s%n %d", 5, "%s%n 55"},  // only the number is put in
      {PGS_TEXT_POSITION, "", 7, "7"},
      {PGS_TEXT_POSITION, "step %d", 3, "step 3"},
      {PGS_TEXT_WINDOW, "100% of %s", 3, "100% of %s"},
      {0, "ignored", 3, ""},
  };
  for (const auto& c : cases) {
    // PGS_TEXT_WINDOW serves as the mask of the text bits here: removing it clears the kind of
    // text set by the previous case before the new one is added.
    bar.ModifyStyle(PGS_TEXT_WINDOW, c.style);
    bar.SetWindowText(c.windowText);
    context.style = bar.GetStyle();
    context.position = c.position;
    EXPECT_EQ(bar.ProgressText(context), c.expected) << c.windowText;
  }
  // An empty range gives no percentage instead of a division by zero.
  bar.ModifyStyle(PGS_TEXT_WINDOW, PGS_TEXT_PERCENT);
  context.style = bar.GetStyle();
  context.lower = context.upper = 4;
  EXPECT_EQ(bar.ProgressText(context), "");
}

TEST_F(ProgressTest, SetTextFormatSetsOrClearsTheTextBits) {
  CGradientProgressCtrl bar;
  ASSERT_TRUE(bar.Create(WS_CHILD, CRect(0, 0, 90, 20), &parent, 1));
  // PGS_REVERSED is passed along to show that bits other than the text bits are ignored and cannot
  // change the bar's direction.
  bar.SetTextFormat("Alice", PGS_TEXT_WINDOW | PGS_REVERSED);
  EXPECT_EQ(bar.GetStyle() & (PGS_TEXT_WINDOW | PGS_REVERSED), PGS_TEXT_WINDOW);
  bar.SetTextFormat("%d", PGS_TEXT_POSITION);
  EXPECT_EQ(bar.GetStyle() & PGS_TEXT_WINDOW, PGS_TEXT_POSITION);
  // An empty format switches the text off, even though a text style is passed with it.
  bar.SetTextFormat("", PGS_TEXT_POSITION);
  EXPECT_EQ(bar.GetStyle() & PGS_TEXT_WINDOW, 0u);
  EXPECT_EQ(bar.GetWindowTextLength(), 0);
}

TEST_F(ProgressTest, BarGrowsFromTheChosenSide) {
  CGradientProgressCtrl bar;
  ASSERT_TRUE(bar.Create(WS_CHILD, CRect(0, 0, 100, 10), &parent, 1));
  bar.SendMessage(CCM_SETBKCOLOR, 0, RGB(0, 0, 255));
  bar.SendMessage(PBM_SETBARCOLOR, 0, RGB(255, 0, 0));  // one colour twice
  bar.SetRange(0, 100);
  // One unit is one pixel here, so 30 fills pixels 0 to 29. Reversed, the bar covers 70 to 99.
  // Upright it grows from the bottom and covers the same rows, 70 to 99.
  bar.SetPos(30);
  plat::Image image = Paint(bar, 100, 10);
  EXPECT_EQ(At(image, 0, 5), RGB(255, 0, 0));
  EXPECT_EQ(At(image, 29, 5), RGB(255, 0, 0));
  EXPECT_EQ(At(image, 30, 5), RGB(0, 0, 255));

  bar.ModifyStyle(0, PGS_REVERSED);
  image = Paint(bar, 100, 10);
  EXPECT_EQ(At(image, 99, 5), RGB(255, 0, 0));
  EXPECT_EQ(At(image, 70, 5), RGB(255, 0, 0));
  EXPECT_EQ(At(image, 69, 5), RGB(0, 0, 255));

  bar.ModifyStyle(PGS_REVERSED, PBS_VERTICAL);
  bar.MoveWindow(0, 0, 10, 100);
  image = Paint(bar, 10, 100);
  EXPECT_EQ(At(image, 5, 99), RGB(255, 0, 0));
  EXPECT_EQ(At(image, 5, 70), RGB(255, 0, 0));
  EXPECT_EQ(At(image, 5, 69), RGB(0, 0, 255));
}

TEST_F(ProgressTest, GradientSegmentsAndDegenerateCases) {
  ProbeProgress bar;
  ASSERT_TRUE(bar.Create(WS_CHILD, CRect(0, 0, 90, 10), &parent, 1));
  bar.SendMessage(CCM_SETBKCOLOR, 0, RGB(0, 0, 0));
  // Four colours make three segments, each 30 of the 90 pixels long. Pixel 10 is a third into the
  // first: 90 * 10 / 30 = 30 red. Pixel 44 is 14 into the second: 90 * 14 / 30 = 42 green.
  // Position 5 of 10 fills 45 pixels, so pixel 45 is background.
  bar.SetGradientColors({RGB(0, 0, 0), RGB(90, 0, 0), RGB(90, 90, 0), RGB(90, 90, 90)});
  bar.SetRange(0, 10);
  bar.SetPos(5);
  plat::Image image = Paint(bar, 90, 10);
  // Fixed gradient over the whole length: the half bar uncovers two segments.
  ASSERT_EQ(bar.segments.size(), 2u);
  EXPECT_EQ(bar.segments[0].start, 0);
  EXPECT_EQ(bar.segments[0].end, 30);
  EXPECT_EQ(bar.segments[1].end, 60);
  EXPECT_EQ(At(image, 10, 5), RGB(30, 0, 0));
  EXPECT_EQ(At(image, 30, 5), RGB(90, 0, 0));
  EXPECT_EQ(At(image, 44, 5), RGB(90, 42, 0));
  EXPECT_EQ(At(image, 45, 5), RGB(0, 0, 0));

  // Stretched: the whole gradient fits in the filled part.
  bar.segments.clear();
  bar.ModifyStyle(0, PGS_STRETCH_GRADIENT);
  Paint(bar, 90, 10);
  ASSERT_EQ(bar.segments.size(), 3u);
  // The three segments now share the 45 filled pixels, 15 each, so the last one ends where the bar
  // ends.
  EXPECT_EQ(bar.segments[2].end, 45);

  // One colour: nothing but the background.
  bar.SetGradientColors({RGB(255, 255, 255)});
  image = Paint(bar, 90, 10);
  EXPECT_EQ(At(image, 10, 5), RGB(0, 0, 0));

  // An empty range and a position outside the range paint the background only.
  bar.SetGradientColors({RGB(255, 0, 0), RGB(255, 0, 0)});
  bar.SetRange32(3, 3);
  image = Paint(bar, 90, 10);
  EXPECT_EQ(At(image, 0, 5), RGB(0, 0, 0));
}

TEST_F(ProgressTest, TextColoursFollowTheBar) {
  ProbeProgress bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | PGS_TEXT_PERCENT, CRect(0, 0, 100, 20), &parent, 1));
  // The first colour is for text over the bar, the second for text beside it. At position 40 the
  // text is drawn in pieces that meet at pixel 40, each with its own colour.
  bar.SetTextColours(RGB(255, 255, 255), RGB(0, 0, 0));
  bar.SetRange(0, 100);
  bar.SetPos(40);
  Paint(bar, 100, 20);
  ASSERT_EQ(bar.texts.size(), 3u);
  EXPECT_EQ(bar.texts[0].text, "40%");
  EXPECT_EQ(bar.texts[0].span.end, 40);
  EXPECT_EQ(bar.texts[0].colour, RGB(255, 255, 255));
  EXPECT_EQ(bar.texts[1].span.start, 40);
  EXPECT_EQ(bar.texts[1].colour, RGB(0, 0, 0));

  bar.texts.clear();
  // With equal colours no split is needed, and one piece covers the full width.
  bar.SetTextColours(RGB(9, 9, 9), RGB(9, 9, 9));
  Paint(bar, 100, 20);
  ASSERT_EQ(bar.texts.size(), 1u);
  EXPECT_EQ(bar.texts[0].span.end, 100);

  // On the bar: only when the bar is long enough for the text.
  bar.texts.clear();
  bar.ModifyStyle(0, PGS_TEXT_ON_BAR);
  // Position 1 makes the bar a single pixel long, too short for its text, so no text may be drawn.
  bar.SetPos(1);
  Paint(bar, 100, 20);
  EXPECT_TRUE(bar.texts.empty());
  bar.SetPos(90);
  Paint(bar, 100, 20);
  ASSERT_EQ(bar.texts.size(), 1u);
  EXPECT_EQ(bar.texts[0].text, "90%");
}

TEST_F(ProgressTest, MovingBandWrapsAndTurnsBack) {
  CGradientProgressCtrl bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | PGS_MOVING_BAND, CRect(0, 0, 100, 10), &parent, 1));
  bar.SetRange(0, 100);
  bar.SetStep(30);
  // The band is 40 long and its tail is its end minus 40, held at 0: an end of 60 gives 20, and 30
  // gives 0. Wrapping subtracts range and band together, 150 - 140 = 10.
  std::vector<int> positions, tails;
  std::vector<bool> reversed;
  for (int i = 0; i < 8; ++i) {
    bar.StepIt();
    positions.push_back(bar.GetPos());
    tails.push_back(bar.GetBandTail());
    reversed.push_back((bar.GetStyle() & PGS_REVERSED) != 0);
  }
  // 120 is kept at 100 with the band's tail at 80; the next step counts from
  // the band's end (120) to 150, past 100 + 40, and wraps to 10 reversed.
  EXPECT_EQ(positions, (std::vector<int>{30, 60, 90, 100, 10, 40, 70, 100}));
  EXPECT_EQ(tails, (std::vector<int>{0, 20, 50, 80, 0, 0, 30, 60}));
  EXPECT_EQ(reversed, (std::vector<bool>{false, false, false, false, true, true, true, true}));
  for (int i = 0; i < 2; ++i) bar.StepIt();  // 130 (kept at 100), then 160 wraps to 20 and turns back
  EXPECT_EQ(bar.GetPos(), 20);
  EXPECT_EQ(bar.GetStyle() & PGS_REVERSED, 0u);
}

TEST_F(ProgressTest, LevelBarColoursByEdition) {
  // The bars take their colours when they are constructed: the setting changes between the two,
  // and yet each keeps its own. The settings are shared, so the value is changed again before the
  // checks and 60 does not stay behind.
  TheSettings().OriginalSiteCode = 128;
  CLevelProgressCtrl yellow;
  TheSettings().OriginalSiteCode = 60;
  CLevelProgressCtrl grey;
  TheSettings().OriginalSiteCode = -1;
  EXPECT_EQ(yellow.GetGradientColors(), (std::vector<COLORREF>{RGB(255, 255, 0), RGB(255, 255, 0)}));
  EXPECT_EQ(grey.GetGradientColors(), (std::vector<COLORREF>{RGB(255, 255, 255), RGB(100, 100, 100)}));
  EXPECT_EQ(grey.GetBkColour(), RGB(255, 255, 255));
  ASSERT_TRUE(grey.Create(WS_CHILD | PGS_TEXT_PERCENT, CRect(0, 0, 90, 10), &parent, 1));
  // The start values lie outside the expected range, and the test sets no range itself, so 0 to 9
  // must come from the level bar.
  int lower = -1, upper = -1;
  grey.GetRange(lower, upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 9);
}

}  // namespace
