/*
 * Drives button and static controls with simulated mouse, keyboard and direct messages, then
 * checks what their parent hears. Each test builds its own Host, adds child windows with a
 * position, size and id, and reads back the events the host recorded, filtered by message. Where a
 * test has several phases, clearing the events between them keeps earlier notifications out of
 * later checks.
 */
#include <gtest/gtest.h>

#include "ctl_test_util.h"

using namespace ctltest;

namespace {

TEST(Button, ClickSendsClickedOnlyAfterReleaseInside) {
  Host host;
  HWND button = host.Add(WC_BUTTON, "OK", BS_PUSHBUTTON, 10, 10, 80, 24, 100);
  // The last argument tells press (true) from release (false). Between the two the button reports
  // BST_PUSHED, but the parent has heard nothing yet.
  Press(button, Centre(button), true);
  EXPECT_TRUE(host.Of(WM_COMMAND).empty());
  EXPECT_TRUE(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
  Press(button, Centre(button), false);
  ASSERT_EQ(host.Of(WM_COMMAND).size(), 1u);
  EXPECT_EQ(host.Of(WM_COMMAND)[0].id, 100u);
  EXPECT_EQ(host.Of(WM_COMMAND)[0].code, static_cast<UINT>(BN_CLICKED));
  EXPECT_EQ(host.Of(WM_COMMAND)[0].from, button);
  EXPECT_EQ(GetFocus(), button);

  // Pressed, dragged out and released outside: no click.
  host.events.clear();
  Press(button, Centre(button), true);
  // (200, 200) is well outside the 80 by 24 button, so the pushed state drops while the mouse
  // button is still held, and releasing there sends no click.
  MoveTo(button, POINT{200, 200});
  EXPECT_FALSE(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
  Press(button, POINT{200, 200}, false);
  EXPECT_TRUE(host.Of(WM_COMMAND).empty());
}

TEST(Button, SpaceKeyAndBmClickClickTheButton) {
  Host host;
  HWND button = host.Add(WC_BUTTON, "OK", BS_PUSHBUTTON, 10, 10, 80, 24, 100);
  // Key input goes to the window with the focus, so the button needs it before the space key.
  // BM_CLICK is sent straight to the button; each way must add exactly one BN_CLICKED.
  SetFocus(button);
  Key(VK_SPACE);
  SendMessage(button, BM_CLICK, 0, 0);
  EXPECT_EQ(host.Codes(WM_COMMAND), (std::vector<UINT>{BN_CLICKED, BN_CLICKED}));
}

TEST(Button, AutoCheckBoxAndThreeStateCycle) {
  Host host;
  HWND check = host.Add(WC_BUTTON, "Check", BS_AUTOCHECKBOX, 10, 10, 100, 20, 101);
  HWND three = host.Add(WC_BUTTON, "Three", BS_AUTO3STATE, 10, 40, 100, 20, 102);
  Click(check, Centre(check));
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  Click(check, Centre(check));
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  std::vector<LRESULT> seen;
  // Starting unchecked, three clicks pass through checked and indeterminate and end where they
  // began.
  for (int i = 0; i < 3; ++i) {
    Click(three, Centre(three));
    seen.push_back(SendMessage(three, BM_GETCHECK, 0, 0));
  }
  EXPECT_EQ(seen, (std::vector<LRESULT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));
  // A plain check box keeps its state: the owner decides.
  HWND manual = host.Add(WC_BUTTON, "Manual", BS_CHECKBOX, 10, 70, 100, 20, 103);
  Click(manual, Centre(manual));
  EXPECT_EQ(SendMessage(manual, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // Two clicks on the first box, three on the second and one on the manual box make six. The
  // manual box still notifies although its state did not change.
  EXPECT_EQ(host.Codes(WM_COMMAND).size(), 6u);
}

TEST(Button, AutoRadioUnchecksOnlyItsGroup) {
  Host host;
  // WS_GROUP starts a group that runs until the next control with that style, so A and B belong
  // together and C stands alone.
  HWND a = host.Add(WC_BUTTON, "A", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 80, 20, 201);
  HWND b = host.Add(WC_BUTTON, "B", BS_AUTORADIOBUTTON, 10, 40, 80, 20, 202);
  HWND c = host.Add(WC_BUTTON, "C", BS_AUTORADIOBUTTON | WS_GROUP, 10, 70, 80, 20, 203);
  Click(a, Centre(a));
  Click(c, Centre(c));
  // A is still checked after the click on C, since C is in another group. The click on B then
  // clears A and leaves C alone.
  EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_CHECKED);
  Click(b, Centre(b));
  EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON, DLGC_RADIOBUTTON);
}

TEST(Button, OwnerDrawnButtonIsAskedWithItsStates) {
  Host host;
  HWND button = host.Add(WC_BUTTON, "", BS_OWNERDRAW, 20, 30, 60, 40, 300);
  UpdateWindow(button);
  ASSERT_FALSE(host.Of(WM_DRAWITEM).empty());
  const Event first = host.Of(WM_DRAWITEM).back();
  EXPECT_EQ(first.code, static_cast<UINT>(ODT_BUTTON));
  EXPECT_EQ(first.id, 300u);
  EXPECT_EQ(first.from, button);
  // The draw rectangle is in the button's own coordinates: it starts at (0, 0) although the button
  // sits at (20, 30) in its parent, and ends at its size, 60 by 40.
  EXPECT_EQ(first.rect.left, 0);
  EXPECT_EQ(first.rect.top, 0);
  EXPECT_EQ(first.rect.right, 60);
  EXPECT_EQ(first.rect.bottom, 40);
  EXPECT_EQ(first.state, 0u);

  host.events.clear();
  // Pressing also gives the button the focus, so both state bits are expected at once; after the
  // release only the focus bit remains.
  Press(button, Centre(button), true);
  ASSERT_FALSE(host.Of(WM_DRAWITEM).empty());
  EXPECT_EQ(host.Of(WM_DRAWITEM).back().state, static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
  host.events.clear();
  Press(button, Centre(button), false);
  // The last draw before the click shows the button released; the click comes after it.
  ASSERT_GE(host.events.size(), 2u);
  EXPECT_EQ(host.events.back().msg, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(host.events.back().code, static_cast<UINT>(BN_CLICKED));
  const auto draws = host.Of(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().state, static_cast<UINT>(ODS_FOCUS));

  host.events.clear();
  EnableWindow(button, FALSE);
  UpdateWindow(button);
  ASSERT_FALSE(host.Of(WM_DRAWITEM).empty());
  // Only single bits are tested here, so other state bits may be set without failing the test.
  EXPECT_TRUE(host.Of(WM_DRAWITEM).back().state & ODS_DISABLED);
  EXPECT_FALSE(host.Of(WM_DRAWITEM).back().state & ODS_SELECTED);
}

TEST(Button, ButtonsInsideAGroupBoxGetTheirClicks) {
  Host host;
  // The group box covers the area from (5, 5) to (205, 105) and so surrounds the push button. The
  // click must still reach the inner button, and the box must send no command of its own.
  host.Add(WC_BUTTON, "Group", BS_GROUPBOX, 5, 5, 200, 100, 310);
  HWND inside = host.Add(WC_BUTTON, "Inside", BS_PUSHBUTTON, 20, 30, 80, 24, 311);
  Click(inside, Centre(inside));
  EXPECT_EQ(host.Codes(WM_COMMAND), (std::vector<UINT>{BN_CLICKED}));
  EXPECT_EQ(host.Of(WM_COMMAND)[0].id, 311u);
}

TEST(Button, DoubleClickOfOwnerDrawnButtonIsReported) {
  Host host;
  HWND button = host.Add(WC_BUTTON, "", BS_OWNERDRAW, 20, 30, 60, 40, 300);
  // The message is sent directly, without a press or release before it. Comparing the whole list
  // of codes also shows that no BN_CLICKED comes along.
  SendMessage(button, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(host.Codes(WM_COMMAND), (std::vector<UINT>{BN_DOUBLECLICKED}));
}

TEST(Button, ImageAndDialogCodes) {
  Host host;
  HWND def = host.Add(WC_BUTTON, "OK", BS_DEFPUSHBUTTON, 10, 10, 80, 24, 1);
  HWND plain = host.Add(WC_BUTTON, "Cancel", BS_PUSHBUTTON | BS_BITMAP, 100, 10, 80, 24, 2);
  EXPECT_TRUE(SendMessage(def, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
  EXPECT_TRUE(SendMessage(plain, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON);
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
  // BM_SETIMAGE returns the image it replaces, which is 0 for the first one set.
  EXPECT_EQ(SendMessage(plain, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
  EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessage(plain, BM_GETIMAGE, IMAGE_BITMAP, 0)), bitmap);
  // The test still owns the bitmap, so the button that refers to it is destroyed first.
  DestroyWindow(plain);
  DeleteObject(bitmap);
}

TEST(Static, NotifyStyleReportsClicks) {
  Host host;
  HWND quiet = host.Add(WC_STATIC, "quiet", SS_LEFT, 10, 10, 80, 20, 401);
  HWND loud = host.Add(WC_STATIC, "loud", SS_NOTIFY, 10, 40, 80, 20, 402);
  Click(quiet, Centre(quiet));
  EXPECT_TRUE(host.Of(WM_COMMAND).empty());
  // The click went through the quiet label to the window under it.
  EXPECT_EQ(host.Of(WM_LBUTTONDOWN).size(), 1u);
  Click(loud, Centre(loud));
  SendMessage(loud, WM_LBUTTONDBLCLK, 0, 0);
  // The command list covers both labels, so exactly two codes, the first from id 402, also shows
  // that the quiet label sent none.
  EXPECT_EQ(host.Codes(WM_COMMAND), (std::vector<UINT>{STN_CLICKED, STN_DBLCLK}));
  EXPECT_EQ(host.Of(WM_COMMAND)[0].id, 402u);
}

TEST(Static, ParentBrushPaintsTheBackgroundAndOwnerDrawIsAsked) {
  Host host;
  host.staticBrush = CreateSolidBrush(RGB(200, 0, 0));
  HWND label = host.Add(WC_STATIC, "", SS_LEFT, 10, 10, 60, 20, 403);
  // The label has no text, so the pixel at its middle shows the background brush alone.
  EXPECT_EQ(PixelAt(label, POINT{30, 10}), RGB(200, 0, 0));
  HWND drawn = host.Add(WC_STATIC, "", SS_OWNERDRAW, 10, 40, 60, 20, 404);
  UpdateWindow(drawn);
  const auto draws = host.Of(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().code, static_cast<UINT>(ODT_STATIC));
  EXPECT_EQ(draws.back().rect.right, 60);
  EXPECT_EQ(draws.back().rect.bottom, 20);
  // The label goes before the brush it was painted with. The host and the second static live on
  // until the test ends, so the field is cleared to keep a deleted handle from being used.
  DestroyWindow(label);
  DeleteObject(host.staticBrush);
  host.staticBrush = nullptr;
}

TEST(Static, BitmapIsDrawnCentredWithCentreImage) {
  Host host;
  plat::Image image;
  image.width = 10;
  image.height = 10;
  // One value for each of the 10 * 10 pixels. Blue is the low byte here, while a COLORREF keeps it
  // in the third byte, so the check below uses RGB().
  image.pixels.assign(100, 0xFF0000FFu);  // blue
  HBITMAP bitmap = plat::CreateBitmapFromImage(image);
  HWND picture = host.Add(WC_STATIC, "", SS_BITMAP | SS_CENTERIMAGE, 10, 10, 50, 30, 405);
  SendMessage(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  // Centred in 50 by 30, the 10 by 10 image covers (20, 10) up to (30, 20), so (25, 15) lies
  // inside it. At (2, 2) blue would show only if the image were drawn in the corner or stretched.
  EXPECT_EQ(PixelAt(picture, POINT{25, 15}), RGB(0, 0, 255));
  EXPECT_NE(PixelAt(picture, POINT{2, 2}), RGB(0, 0, 255));
  DestroyWindow(picture);
  DeleteObject(bitmap);
}

}  // namespace
