// Skinned top windows, the transparent canvas and the balloon tip.
#include <gtest/gtest.h>

#include "BalloonTipWnd.h"
#include "SkinFrameWnd.h"
#include "TransparentCanvas.h"
#include "SkinTestSupport.h"

using skintest::SkinPicture;

namespace {

TEST(SkinFrameWnd, MissingPictureCreatesNoWindow) {
  CSkinFrameWnd frame;
  EXPECT_FALSE(frame.CreateFromPicture(0, "/no/such/picture.bmp", 0, 1));
  EXPECT_EQ(frame.m_hWnd, nullptr);
}

TEST(SkinFrameWnd, WindowIsThePictureWithoutItsMagenta) {
  CSkinFrameWnd frame;
  ASSERT_TRUE(frame.CreateFromPicture(0, SkinPicture("overlay.bmp").c_str(), 0, 1));
  CRect rect;
  frame.GetWindowRect(&rect);
  EXPECT_EQ(rect.Size(), CSize(48, 48));
  EXPECT_EQ(frame.GetPictureWidth(), 48);
  // One masked compare covers three styles: a caption, a sizing border or a maximize box would
  // each leave a bit set.
  EXPECT_EQ(frame.GetStyle() & (WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX), 0u);
  // GetWindowRgn copies into a region that must already exist, so an empty one is made first. The
  // copy belongs to the test, which deletes it.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(frame.GetWindowRgn(region), ERROR);
  EXPECT_FALSE(PtInRegion(region, 0, 0));
  EXPECT_TRUE(PtInRegion(region, 24, 24));
  DeleteObject(region);
  // The pixel check needs painted content. RedrawWindow paints before it returns, so no message
  // loop has to run in between.
  frame.ShowWindow(SW_SHOW);
  frame.RedrawWindow();
  EXPECT_EQ(skintest::WindowPixel(frame, 24, 24), RGB(230, 120, 30));
  EXPECT_TRUE(frame.SetAlpha(200));
  EXPECT_FALSE(frame.SetPictureFile("/no/such.bmp"));
  frame.DestroyWindow();
}

TEST(TransparentCanvas, IsATransparentChildOnTopOfItsSiblings) {
  skintest::RecordingPane parent;
  ASSERT_TRUE(parent.CreatePane(100, 100));
  CWnd sibling;
  ASSERT_TRUE(sibling.Create(AfxRegisterWndClass(0), "under", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &parent, 5));
  CTransparentCanvas canvas;
  ASSERT_TRUE(canvas.CreateCanvas(CRect(0, 0, 100, 100), &parent));
  EXPECT_EQ(canvas.GetDlgCtrlID(), static_cast<int>(CTransparentCanvas::kControlId));
  EXPECT_NE(canvas.GetExStyle() & WS_EX_TRANSPARENT, 0u);
  CString name;
  canvas.GetWindowText(name);
  EXPECT_EQ(name, CString("canvas"));
  // GW_CHILD returns the child at the top of the Z order, so this equality is what proves that the
  // canvas lies above the sibling sharing its area.
  EXPECT_EQ(::GetWindow(parent, GW_CHILD), canvas.m_hWnd);
  canvas.RedrawWindow();  // paints nothing itself; the parent redraws under it
  // Destroying the parent destroys both child windows with it, so neither needs a call of its own.
  parent.DestroyWindow();
}

TEST(BalloonTip, OneLineBalloonIsTheTextPlusPaddingAndATail) {
  skintest::RecordingPane parent;
  ASSERT_TRUE(parent.CreatePane(200, 200));
  CBalloonTipWnd tip;
  ASSERT_TRUE(tip.Create(&parent));
  const POINT at{150, 150};
  tip.ShowTip("Volume", &at);
  EXPECT_FALSE(tip.IsWindowVisible()) << "shown only after the delay";
  // The timer message is sent by hand, so the test does not have to wait for the real delay.
  tip.SendMessage(WM_TIMER, CBalloonTipWnd::kShowTimer, 0);
  ASSERT_TRUE(tip.IsWindowVisible());

  // Measures the same text in the stock GUI font, so the expected size follows the machine's font
  // metrics instead of fixed numbers.
  HDC dc = ::GetDC(tip);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  CRect text(0, 0, 0, 0);
  DrawText(dc, "Volume", -1, &text, DT_CALCRECT);
  SelectObject(dc, old);
  ::ReleaseDC(tip, dc);
  CRect rect;
  tip.GetWindowRect(&rect);
  // A text of 40 x 13, for example, must give a window 40 + 24 = 64 wide and 13 + 20 + 25 = 58
  // high.
  EXPECT_EQ(rect.Width(), text.Width() + 24);
  EXPECT_EQ(rect.Height(), text.Height() + 20 + 25);
  // The right edge lies 12 pixels past the asked point: with a width of 64 and at.x of 150, left
  // is 98 and right is 162.
  EXPECT_EQ(rect.left, at.x - rect.Width() + 12);

  SetCursorPos(5, 5);  // the pointer left the point where the tip was asked for
  tip.SendMessage(WM_TIMER, CBalloonTipWnd::kWatchTimer, 0);
  EXPECT_FALSE(tip.IsWindowVisible());
  tip.DestroyWindow();
  parent.DestroyWindow();
}

TEST(BalloonTip, RelayedMovesShowTheTipOfTheWindowUnderTheCursor) {
  skintest::RecordingPane parent;
  ASSERT_TRUE(parent.CreatePane(200, 200));
  CWnd tool;
  ASSERT_TRUE(tool.Create(AfxRegisterWndClass(0), "tool", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 60), &parent, 3));
  CBalloonTipWnd tip;
  ASSERT_TRUE(tip.Create(&parent));
  tip.AddTool(&tool, "Microphone");
  // The tool starts at (10, 10), so (30, 30) in the parent is (20, 20) in the tool. The message's
  // lParam, its screen point and the real cursor all name this one spot.
  CPoint inside(30, 30);
  parent.ClientToScreen(&inside);
  SetCursorPos(inside.x, inside.y);
  MSG move{tool.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20), 0, inside};
  tip.RelayEvent(&move);
  EXPECT_FALSE(tip.IsWindowVisible());
  tip.SendMessage(WM_TIMER, CBalloonTipWnd::kShowTimer, 0);
  EXPECT_TRUE(tip.IsWindowVisible());
  EXPECT_EQ(tip.GetText(), CString("Microphone"));
  MSG press{tool.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20), 0, inside};
  // A relayed button press hides the balloon at once, with no timer message in between.
  tip.RelayEvent(&press);
  EXPECT_FALSE(tip.IsWindowVisible());

  CPoint outside(150, 150);  // beyond the served 100 x 100 corner
  parent.ClientToScreen(&outside);
  SetCursorPos(outside.x, outside.y);
  tip.ShowTip("shown", &outside);
  // Makes the balloon visible first, so that the hidden state checked below is the work of the
  // relayed move.
  tip.SendMessage(WM_TIMER, CBalloonTipWnd::kShowTimer, 0);
  tip.RelayEvent(&move);
  EXPECT_FALSE(tip.IsWindowVisible());
  tip.DestroyWindow();
  parent.DestroyWindow();
}

}  // namespace
