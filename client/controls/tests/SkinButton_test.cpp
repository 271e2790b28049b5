// Skinned buttons on a real parent: the frame of each state, the shaped
// window, the click notice of a command button, hover notices and tips.
#include <gtest/gtest.h>

#include <string>

#include "SkinButton.h"
#include "SkinButtonInfo.h"
#include "SkinTestSupport.h"
#include "plat/testdriver.h"
#include "plat/tooltip.h"

using skintest::kMagenta;
using skintest::SkinPicture;
using skintest::WindowPixel;

namespace {

// These four are the colours expected at the centre of the strip4.bmp button in each state. A
// pixel read there tells which frame was drawn.
constexpr COLORREF kNormal = RGB(60, 160, 60);
constexpr COLORREF kHover = RGB(240, 200, 40);
constexpr COLORREF kPressed = RGB(200, 40, 40);
constexpr COLORREF kDisabled = RGB(128, 128, 128);
constexpr UINT kNoticeMessage = WM_USER + 77;
constexpr DWORD kStyle = 0x50010000;

// Receives the tip text a button sends on hover.
class NoticePane : public skintest::RecordingPane {
 public:
  std::vector<std::string> texts;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // lParam points at the sender's text, so it is copied at once. The message still goes on to
    // the base class afterwards.
    if (message == kNoticeMessage) texts.emplace_back(reinterpret_cast<const char*>(lParam));
    return RecordingPane::WindowProc(message, wParam, lParam);
  }
};

class SkinButtonTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(parent.CreatePane(300, 200)); }
  void TearDown() override { parent.DestroyWindow(); }
  COLORREF At(int x, int y) {
    // Forces any pending paint first, so the pixel shows the button's current state.
    parent.UpdateWindow();
    return WindowPixel(parent, x, y);
  }
  size_t Notices() {
    // Click notices are posted, not sent, so the queue has to be emptied before they can be
    // counted.
    plat::PumpPending();
    return parent.Of(WM_DIALOG_NOTIFY).size();
  }

  NoticePane parent;
};

TEST(SkinButtonFrames, FrameOfEachStateByFrameCount) {
  // Rows are the frame counts 1 to 4 and columns the states 0 to 3. With four frames the frame is
  // 3 minus the state; with two, only state 1 uses the second frame.
  const int expected[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {2, 1, 0, 0}, {3, 2, 1, 0}};
  for (int count = 1; count <= 4; ++count) {
    for (int state = 0; state < 4; ++state) {
      EXPECT_EQ(CSkinButton::FrameForState(count, state), expected[count - 1][state]) << count << "/" << state;
    }
  }
  // Strips may have one to four frames; other counts give -1.
  EXPECT_EQ(CSkinButton::FrameForState(5, CSkinButton::kNormal), -1);
  EXPECT_EQ(CSkinButton::FrameForState(0, CSkinButton::kNormal), -1);
}

TEST_F(SkinButtonTest, FourFrameStripShowsTheFrameOfEachState) {
  CSkinButton button;
  ASSERT_TRUE(button.CreateFromFile(kStyle, 10, 10, SkinPicture("strip4.bmp").c_str(), 4, TRUE, 0, &parent, 4357));
  EXPECT_EQ(button.GetFrameWidth(), 50);
  EXPECT_EQ(button.GetFrameHeight(), 40);
  CRect rect;
  button.GetWindowRect(&rect);
  // The window takes the size of one frame, 50 by 40, so at (10, 10) it ends at (60, 50).
  EXPECT_EQ(rect, CRect(10, 10, 60, 50));
  // At takes parent coordinates: (35, 30) is the button's (25, 20), the centre of its frame.
  EXPECT_EQ(At(35, 30), kNormal);
  EXPECT_EQ(At(10, 10), RGB(0, 0, 0)) << "the rounded magenta corner is not part of the button";

  // The hover message is sent directly, so the test need not wait for the system's hover time.
  button.SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(25, 20));
  EXPECT_TRUE(button.IsHovering());
  EXPECT_EQ(At(35, 30), kHover);

  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(25, 20));
  EXPECT_EQ(At(35, 30), kPressed);
  button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(25, 20));

  // The press has been released by now, so the disabled frame cannot be confused with a button
  // still held down.
  button.EnableWindow(FALSE);
  EXPECT_EQ(At(35, 30), kDisabled);
  EXPECT_EQ(button.GetLastState(), CSkinButton::kDisabled);
  button.DestroyWindow();
}

TEST_F(SkinButtonTest, MagentaMarginMakesTheWindowSmallerAtTheSamePlace) {
  skintest::ScratchFolder folder;
  // Four 40 x 30 frames, each with a 3-pixel magenta margin.
  const std::string strip = folder.SaveBmp("margin.bmp", skintest::MakeImage(160, 30, [](int x, int y) {
                                             // The strip is 4 * 40 = 160 wide, and x % 40 is the
                                             // column within a frame, so each frame gets its own
                                             // margin.
                                             const int fx = x % 40;
                                             const bool margin = fx < 3 || fx >= 37 || y < 3 || y >= 27;
                                             // Integer division makes the green value step by
                                             // frame: 100, 140, 180 and 220.
                                             return margin ? kMagenta : RGB(0, 100 + x / 40 * 40, 200);
                                           }));
  CSkinButton button;
  ASSERT_TRUE(button.CreateFromFile(kStyle, 100, 50, strip.c_str(), 4, TRUE, 0, &parent, 4358));
  CRect rect;
  button.GetWindowRect(&rect);
  // Three pixels go from each side: 40 - 6 = 34 wide and 30 - 6 = 24 high. The top-left corner
  // stays at the requested (100, 50).
  EXPECT_EQ(rect, CRect(100, 50, 134, 74));
  EXPECT_EQ(button.GetRegionBox(), CRect(0, 0, 34, 24));
  // The frame is drawn from its own top-left corner at the window's origin.
  EXPECT_EQ(At(100 + 10, 50 + 10), RGB(0, 100, 200));
  // The pixel just outside the window still shows the parent's black.
  EXPECT_EQ(At(99, 49), RGB(0, 0, 0));
  button.DestroyWindow();
}

TEST_F(SkinButtonTest, CommandButtonPostsOnlyForReleasesInsideItsShape) {
  // The first argument comes back as the notice's lParam and the second as its wParam.
  CSkinCommandButton button(7, 0);
  ASSERT_TRUE(button.CreateFromFile(kStyle, 10, 10, SkinPicture("strip4.bmp").c_str(), 4, TRUE, 0, &parent, 4364));
  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(25, 20));
  button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(0, 0));  // inside the rectangle, outside the rounded shape
  // Both the press and the release must count. A release on the cut-off corner gives up the click,
  // although it is within the window's rectangle.
  EXPECT_EQ(Notices(), 0u);
  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(25, 20));
  button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(25, 20));
  ASSERT_EQ(Notices(), 1u);
  const auto notice = parent.Of(WM_DIALOG_NOTIFY)[0];
  EXPECT_EQ(notice.wParam, 0u);
  EXPECT_EQ(notice.lParam, 7);
  button.DestroyWindow();
}

TEST_F(SkinButtonTest, DoubleClickGivesTwoNotices) {
  CSkinCommandButton button(3, 9);
  ASSERT_TRUE(button.CreateFromFile(kStyle, 10, 10, SkinPicture("strip4.bmp").c_str(), 4, TRUE, 0, &parent, 4360));
  plat::test::DoubleClick(button);
  // Waits up to two seconds for both notices. The exact count on the next line then catches a
  // third.
  EXPECT_TRUE(plat::test::PumpUntil([&] { return Notices() >= 2; }, 2000));
  EXPECT_EQ(Notices(), 2u);
  EXPECT_EQ(parent.Of(WM_DIALOG_NOTIFY)[1].wParam, 9u);
  button.DestroyWindow();
}

TEST_F(SkinButtonTest, HoverSendsTheTipTextOncePerEntry) {
  CSkinButton button;
  ASSERT_TRUE(button.CreateFromFile(kStyle, 10, 10, SkinPicture("strip4.bmp").c_str(), 4, TRUE, 0, &parent, 4361));
  // With a window and a message given, the button reports its tip text to that window, where
  // NoticePane collects it.
  button.SetToolTip(0, "Start recording", &parent, kNoticeMessage);
  plat::test::MoveMouse(button, POINT{25, 20});
  ASSERT_TRUE(plat::test::PumpUntil([&] { return button.IsHovering(); }, 3000));
  // Two more moves within the button must not send the text again.
  plat::test::MoveMouse(button, POINT{27, 21});
  plat::test::MoveMouse(button, POINT{30, 22});
  // The condition is never true, so this pumps messages for the full 60 ms and gives a wrong
  // second notice time to arrive.
  plat::test::PumpUntil([] { return false; }, 60);
  ASSERT_EQ(parent.texts.size(), 1u);
  EXPECT_EQ(parent.texts[0], "Start recording");

  // Leaving the button ends the hover, and that is what allows the next entry to send the text a
  // second time.
  plat::test::MoveMouse(parent, POINT{250, 150});
  ASSERT_TRUE(plat::test::PumpUntil([&] { return !button.IsHovering(); }, 3000));
  plat::test::MoveMouse(button, POINT{25, 20});
  ASSERT_TRUE(plat::test::PumpUntil([&] { return button.IsHovering(); }, 3000));
  EXPECT_EQ(parent.texts.size(), 2u);
  button.DestroyWindow();
}

TEST_F(SkinButtonTest, SecondToolTipWithoutNoticeWindowKeepsTheFirstText) {
  CSkinButton button;
  ASSERT_TRUE(button.CreateFromFile(kStyle, 10, 10, SkinPicture("strip4.bmp").c_str(), 4, FALSE, 0, &parent, 4362));
  // Without a notice window the button makes a tooltip window of its own, which GetToolTipWindow
  // returns.
  button.SetToolTip(5, "first");
  HWND tip = button.GetToolTipWindow();
  ASSERT_NE(tip, nullptr);
  button.SetToolTip(5, "second");
  EXPECT_EQ(button.GetToolTipWindow(), tip);
  char text[80] = {};
  TOOLINFO tool{};
  tool.cbSize = sizeof(tool);
  // The tooltip looks a tool up by window and id, so both must match what SetToolTip registered,
  // here the button and 5.
  tool.hwnd = button;
  tool.uId = 5;
  tool.lpszText = text;
  ::SendMessage(tip, TTM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(&tool));
  EXPECT_STREQ(text, "first");
  button.DestroyWindow();
  // The tooltip window belongs to the button and goes away with it.
  EXPECT_FALSE(::IsWindow(tip));
}

TEST_F(SkinButtonTest, UndecodableStripCreatesNoWindow) {
  CSkinButton button;
  // A strip that cannot be loaded fails before any window is made, so m_hWnd stays null.
  EXPECT_FALSE(button.CreateFromFile(kStyle, 0, 0, "/no/such/strip.bmp", 4, TRUE, 0, &parent, 4363));
  EXPECT_EQ(button.m_hWnd, nullptr);
}

TEST_F(SkinButtonTest, BlinkingDotAlternatesItsColoursOnEveryTick) {
  CSkinButton button;
  ASSERT_TRUE(button.CreateFromFile(kStyle, 10, 10, SkinPicture("strip4.bmp").c_str(), 4, FALSE, 0, &parent, 4365));
  button.StartBlink(12, 7, 27, 22, RGB(255, 0, 0), RGB(0, 0, 255));
  // The dot fills (12, 7) to (27, 22) within the button. Its middle is about (19, 14), and the
  // added 10 turns that into parent coordinates.
  EXPECT_EQ(At(10 + 19, 10 + 14), RGB(255, 0, 0));
  // Sending the timer message by hand swaps the colours at once.
  button.SendMessage(WM_TIMER, CSkinButton::kBlinkTimer, 0);
  EXPECT_EQ(At(10 + 19, 10 + 14), RGB(0, 0, 255));
  button.StopBlink();
  // Stopping the blink uncovers the frame below, so the dot does not stay in either colour.
  EXPECT_EQ(At(10 + 19, 10 + 14), kNormal);
  button.DestroyWindow();
}

TEST_F(SkinButtonTest, StripFromABitmapResourceAndItsReplacement) {
  constexpr UINT kStripId = 39301;
  constexpr UINT kOtherStripId = 39302;
  // Two frames of 30 by 20: x below 30 is the first, the rest the second.
  skintest::RegisterBitmapResource(kStripId, skintest::MakeImage(60, 20, [](int x, int) {
                                     return x < 30 ? RGB(10, 20, 200) : RGB(200, 20, 10);
                                   }));
  skintest::RegisterBitmapResource(kOtherStripId, skintest::MakeImage(60, 20, [](int, int) { return RGB(1, 99, 1); }));
  CSkinButton button;
  ASSERT_TRUE(button.CreateFromBitmap(kStyle, 150, 100, kStripId, 2, FALSE, 0, &parent, 4366));
  EXPECT_EQ(button.GetFrameWidth(), 30);
  EXPECT_EQ(At(160, 110), RGB(10, 20, 200));
  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(At(160, 110), RGB(200, 20, 10)) << "two frames: the second is the pressed one";
  button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  // Replaces the strip in the existing window. Both halves of the new one have the same colour, so
  // the check does not depend on the frame shown.
  button.SetBitmapResource(kOtherStripId);
  EXPECT_EQ(At(160, 110), RGB(1, 99, 1));
  // No bitmap is registered under 39399, so creation fails. The temporary button ends with the
  // statement.
  EXPECT_FALSE(CSkinButton().CreateFromBitmap(kStyle, 0, 0, 39399, 2, FALSE, 0, &parent, 4367));
  button.DestroyWindow();
}

TEST_F(SkinButtonTest, TableRowBecomesACommandButton) {
  SkinButtonInfo info{};
  // snprintf cuts the path to the array's size and always ends it with a zero.
  std::snprintf(info.picturePath, sizeof(info.picturePath), "%s", SkinPicture("strip4.bmp").c_str());
  info.cursor = 0;
  info.frames = 4;
  info.show = kSkinButtonHidden;
  info.x = 120;
  info.y = 30;
  CSkinCommandButton button(2, 0);
  ASSERT_TRUE(button.CreateFromInfo(info, &parent));
  // The row holds no control id, so this one comes from the button's side.
  EXPECT_EQ(button.GetDlgCtrlID(), 4359);
  // The row asks for a hidden button, so creating it must not show it.
  EXPECT_FALSE(button.IsWindowVisible());
  button.DestroyWindow();
}

}  // namespace
