// The skinned dialog base painted into a real dialog: every background mode,
// the frame with its inner rectangle and overlay, the maximized fill,
// captions, stamp, control colours and tool-tip texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "DlgSkin.h"
#include "SkinButton.h"
#include "SkinTestSupport.h"
#include "plat/tooltip.h"

using skintest::SkinPicture;
using skintest::WindowPixel;

namespace {

// Registration, constructor and Create must all use this id, or the dialog finds no template.
constexpr UINT kTemplateId = 39101;
constexpr UINT kStaticId = 1001;
constexpr UINT kTrackbarId = 1002;

// Registers the template that the fixture's Create call looks up. Both controls start at 200 or
// beyond, out of the way of the small client areas sampled below; the test that needs the label
// over the picture moves it there.
PLAT_RESOURCES(SkinDialogTemplates) {
  plat::DialogResource d;
  d.id = kTemplateId;
  d.style = WS_POPUP | WS_VISIBLE;
  d.cx = 100;
  d.cy = 60;
  d.items = {{"STATIC", kStaticId, WS_CHILD | WS_VISIBLE, 0, 200, 200, 10, 10, "label"},
             {"msctls_trackbar32", kTrackbarId, WS_CHILD | WS_VISIBLE, 0, 200, 220, 10, 10, ""}};
  plat::RegisterDialog(std::move(d));
}

// The using declaration makes the text lookup callable from the tests, which can then check it
// without going through a notification.
class SkinDialog : public CDlgSkin {
 public:
  SkinDialog() : CDlgSkin(kTemplateId, nullptr) {}
  using CDlgSkin::FindToolTipText;
};

class DlgSkinTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dialog.Create(kTemplateId, nullptr)); }
  // The handle is checked because SetUp may have failed before a window existed.
  void TearDown() override {
    if (dialog.m_hWnd) dialog.DestroyWindow();
  }
  // Sizes the client area and repaints everything.
  void Show(int width, int height) {
    // The template asks for a popup without border or caption, so the window size given here is
    // also the client size.
    dialog.SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    Repaint();
  }
  void Repaint() {
    // RDW_UPDATENOW paints before the call returns, children included. Pumping afterwards handles
    // messages still waiting, so pixels read next are settled.
    dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    plat::PumpPending();
  }
  COLORREF At(int x, int y) { return WindowPixel(dialog, x, y); }
  // A picture whose pixel (x, y) is RGB(3x, 3y, 0) and its file.
  std::string CoordinatePicture(int width, int height) {
    // Each pixel tells its own position, which makes offsets readable from a colour. This holds
    // while 3 * x and 3 * y fit in a byte, so up to coordinate 85. The file name is fixed, and a
    // second call overwrites the first picture.
    return folder.SaveBmp("coords.bmp", skintest::MakeImage(width, height, [](int x, int y) {
                            return RGB(3 * x, 3 * y, 0);
                          }));
  }
  std::string PlainPicture(const char* name, COLORREF colour, int width = 8, int height = 8) {
    return folder.SaveBmp(name, skintest::MakeImage(width, height, [colour](int, int) { return colour; }));
  }
  // Cuts the 100 x 100 frame picture into eight slices. The sides are 10 wide, the top is 30 high
  // and the bottom only 5, and the inner rectangle is worked out from these sizes, so changing a
  // slice changes the expected numbers in the overlay test.
  void SetFrameParts() {
    CSkinBorder& frame = dialog.Frame();
    frame.SetPart(CSkinBorder::kTopEdge, 30, 0, 70, 30);
    frame.SetPart(CSkinBorder::kBottomEdge, 30, 95, 70, 100);
    frame.SetPart(CSkinBorder::kLeftEdge, 0, 30, 10, 70);
    frame.SetPart(CSkinBorder::kRightEdge, 90, 30, 100, 70);
    frame.SetPart(CSkinBorder::kTopLeft, 0, 0, 30, 30);
    frame.SetPart(CSkinBorder::kTopRight, 70, 0, 100, 30);
    frame.SetPart(CSkinBorder::kBottomLeft, 0, 95, 30, 100);
    frame.SetPart(CSkinBorder::kBottomRight, 70, 95, 100, 100);
  }
  // Bounding box of the white pixels of the client area.
  CRect WhiteBox(int width, int height) {
    // Starts inside out, so that the first white pixel sets all four sides. Without any white
    // pixel right stays -1, which callers test for. Right and bottom are inclusive, so Height() is
    // one less than the number of rows.
    CRect box(width, height, -1, -1);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Only pure white counts. Softened edges of letters and the overlay's RGB(250, 250, 250)
        // are passed over.
        if (At(x, y) == RGB(255, 255, 255)) {
          box.left = std::min<int>(box.left, x);
          box.top = std::min<int>(box.top, y);
          box.right = std::max<int>(box.right, x);
          box.bottom = std::max<int>(box.bottom, y);
        }
      }
    }
    return box;
  }

  skintest::ScratchFolder folder;
  SkinDialog dialog;
};

TEST_F(DlgSkinTest, OriginTiledStretchedAndCentredModes) {
  const std::string coords = CoordinatePicture(20, 20);
  ASSERT_TRUE(dialog.SetBackgroundPicture(coords.c_str(), CDlgSkin::kAtOrigin, 0, FALSE));
  Show(60, 60);
  // Pixel (5, 7) of the picture is RGB(3 * 5, 3 * 7, 0), so the picture starts at the client's
  // corner.
  EXPECT_EQ(At(5, 7), RGB(15, 21, 0));
  EXPECT_EQ(At(50, 50), GetSysColor(COLOR_BTNFACE)) << "the default erase shows beside the picture";

  dialog.SetBackgroundMode(CDlgSkin::kTiled);
  Repaint();
  // The picture repeats every 20 pixels: 45 and 25 both leave 5, which gives RGB(15, 15, 0).
  EXPECT_EQ(At(45, 25), RGB(15, 15, 0));

  const std::string halves = folder.SaveBmp("halves.bmp", skintest::MakeImage(10, 10, [](int x, int) {
                                              return x < 5 ? RGB(200, 0, 0) : RGB(0, 0, 200);
                                            }));
  ASSERT_TRUE(dialog.SetBackgroundPicture(halves.c_str(), CDlgSkin::kStretched, 0, FALSE));
  // Ten columns stretched over 100 put the seam at x = 50. The sampled columns 20 and 80 stay well
  // away from it, so blending at the seam does not matter.
  Show(100, 40);
  EXPECT_EQ(At(20, 20), RGB(200, 0, 0));
  EXPECT_EQ(At(80, 20), RGB(0, 0, 200));
}

TEST_F(DlgSkinTest, CentredPictureLargerThanTheClientStartsAtNegativeOffsets) {
  const std::string coords = CoordinatePicture(64, 64);
  ASSERT_TRUE(dialog.SetBackgroundPicture(coords.c_str(), CDlgSkin::kCentred, 0, FALSE));
  // The height of 41 makes the difference odd. Rounding -11.5 down would give -12 and shift the
  // expected green value, so the direction of rounding is pinned here.
  Show(40, 41);
  // Offsets (40 - 64) / 2 = -12 and (41 - 64) / 2 = -11, rounded toward zero.
  EXPECT_EQ(At(0, 0), RGB(36, 33, 0));
  // The far corner shows picture pixel (39 + 12, 40 + 11) = (51, 51).
  EXPECT_EQ(At(39, 40), RGB(3 * 51, 3 * 51, 0));
}

TEST_F(DlgSkinTest, FrameModeTilesEdgesPlacesCornersAndFillsTheMiddle) {
  SetFrameParts();
  ASSERT_TRUE(dialog.SetBackgroundPicture(SkinPicture("frame.bmp").c_str(), CDlgSkin::kFrame, RGB(10, 10, 10), FALSE));
  // Larger than the picture both ways, so the edges have to repeat: the top slice is 40 wide but
  // must fill the 140 pixels between the two corners.
  Show(200, 150);
  EXPECT_EQ(At(5, 5), RGB(200, 40, 40));       // top-left corner
  EXPECT_EQ(At(100, 10), RGB(20, 60, 120));    // top edge, tiled
  EXPECT_EQ(At(195, 10), RGB(40, 200, 40));    // top-right corner
  EXPECT_EQ(At(5, 80), RGB(120, 60, 20));      // left edge
  EXPECT_EQ(At(195, 80), RGB(100, 20, 100));   // right edge
  EXPECT_EQ(At(100, 147), RGB(20, 100, 60));   // bottom edge
  EXPECT_EQ(At(195, 147), RGB(200, 200, 40));  // bottom-right corner
  EXPECT_EQ(At(100, 75), RGB(10, 10, 10));     // background colour
}

TEST_F(DlgSkinTest, OverlayIsCentredInTheInnerRectangleLeftByTheFrame) {
  SetFrameParts();
  ASSERT_TRUE(dialog.SetBackgroundPicture(SkinPicture("frame.bmp").c_str(), CDlgSkin::kFrame, RGB(10, 10, 10), FALSE));
  dialog.SetOverlayPicture(SkinPicture("overlay.bmp").c_str());
  // The inner rectangle read next is the one for this size; the checks depend on the dialog having
  // been painted at 200 x 150.
  Show(200, 150);
  // Top edge 30 high, bottom-right corner 5 high: the top edge's height is
  // taken off the bottom as well, so the area runs from 30 to 150 - 35.
  EXPECT_EQ(dialog.GetInnerRect(), CRect(10, 30, 190, 115));
  // Overlay 48 x 48 at (10 + 66, 30 + 18); its centre is orange.
  EXPECT_EQ(At(76 + 24, 48 + 24), RGB(230, 120, 30));
  EXPECT_EQ(At(76 + 24, 48 + 4), RGB(250, 250, 250));

  // A rectangle set by hand replaces the computed one. It is exactly the overlay's size, so the
  // overlay lands at (0, 0) and its orange centre at (24, 24).
  dialog.SetInnerRect(0, 0, 48, 48);
  Repaint();
  EXPECT_EQ(At(24, 24), RGB(230, 120, 30));
  // With the overlay switched off, the same point must lose its orange.
  dialog.SetOverlayMode(FALSE);
  Repaint();
  EXPECT_NE(At(24, 24), RGB(230, 120, 30));
}

TEST_F(DlgSkinTest, MaximizedFillReplacesTheFrameWithColourAndCentredPicture) {
  SetFrameParts();
  ASSERT_TRUE(dialog.SetBackgroundPicture(SkinPicture("frame.bmp").c_str(), CDlgSkin::kFrame, RGB(10, 10, 10), FALSE));
  dialog.SetOverlayPicture(SkinPicture("overlay.bmp").c_str());
  // The maximized look has a picture and a colour of its own, separate from the frame picture, its
  // background colour and the overlay set above.
  dialog.SetMaximizedBackground(TRUE, SkinPicture("overlay.bmp").c_str(), RGB(0, 90, 0));
  dialog.SetCaptionTextRect(0, 0, 300, 40, "Caption");
  dialog.ShowWindow(SW_MAXIMIZE);
  ASSERT_TRUE(dialog.IsZoomed());
  Repaint();
  // Read only after maximizing, since the size depends on the screen. The expected places are
  // computed from it instead of being fixed.
  CRect client;
  dialog.GetClientRect(&client);
  EXPECT_EQ(At(5, 5), RGB(0, 90, 0)) << "no frame corner while maximized";
  EXPECT_EQ(At(client.Width() - 3, client.Height() - 3), RGB(0, 90, 0));
  // The 48 x 48 picture starts at half the spare width and height; adding 24 reaches its orange
  // centre.
  EXPECT_EQ(At((client.Width() - 48) / 2 + 24, (client.Height() - 48) / 2 + 24), RGB(230, 120, 30));
  EXPECT_GE(WhiteBox(300, 40).right, 0) << "the caption is still drawn";
}

TEST_F(DlgSkinTest, CaptionLineFeedRules) {
  ASSERT_TRUE(dialog.SetBackgroundPicture(PlainPicture("black.bmp", RGB(0, 0, 0)).c_str(), CDlgSkin::kStretched, 0,
                                          FALSE));
  struct Case {
    const char* text;
    bool twoLinesFromTop;
  };
  // A line feed inside the text starts a second line and aligns the caption to the top. Without
  // one, or with one only at the very start, the caption stays a single line centred vertically.
  for (const Case& c : {Case{"Ab\nCd", true}, Case{"AbCd", false}, Case{"\nAbCd", false}}) {
    SCOPED_TRACE(c.text);
    dialog.SetCaptionTextRect(0, 0, 200, 100, c.text);
    Show(200, 100);
    const CRect box = WhiteBox(200, 100);
    // Makes sure some text was drawn at all; the inverted box of an empty area would make the
    // checks below meaningless.
    ASSERT_GE(box.right, 0);
    EXPECT_NEAR((box.left + box.right) / 2, 100, 8) << "centred horizontally";
    if (c.twoLinesFromTop) {
      EXPECT_LT(box.top, 12);
      EXPECT_GT(box.Height(), 16) << "two lines";
    } else {
      EXPECT_NEAR((box.top + box.bottom) / 2, 50, 6) << "one line centred vertically";
      EXPECT_LT(box.Height(), 16);
    }
  }
  // Places the text by a point instead of a rectangle, so it begins at x = 150 and is no longer
  // centred.
  dialog.SetCaptionText(150, 5, "X");
  Repaint();
  const CRect box = WhiteBox(200, 100);
  EXPECT_GE(box.left, 150);
  EXPECT_LT(box.top, 25);
}

TEST_F(DlgSkinTest, StampLeavesMagentaOutAndGradientPaintsWithoutPicture) {
  ASSERT_TRUE(dialog.SetBackgroundPicture(PlainPicture("blue.bmp", RGB(0, 0, 160)).c_str(), CDlgSkin::kTiled, 0,
                                          FALSE));
  // The stamp's corner is at (10, 10). The point (11, 11) therefore shows stamp pixel (1, 1),
  // which is left out, and (34, 34) shows its centre, pixel (24, 24).
  dialog.SetStampPicture(10, 10, SkinPicture("overlay.bmp").c_str());
  Show(100, 100);
  EXPECT_EQ(At(11, 11), RGB(0, 0, 160));
  EXPECT_EQ(At(34, 34), RGB(230, 120, 30));

  // The picture has to go first, so that the gradient is what the next paint shows.
  dialog.FreeBackgroundPicture();
  dialog.SetGradientBackground(RGB(255, 0, 0), RGB(0, 0, 255), 0, 0);
  Repaint();
  EXPECT_EQ(At(0, 50), RGB(255, 0, 0));
  // The last column stops one step short of the end colour, hence a lower bound instead of an
  // exact blue.
  EXPECT_GT(GetBValue(At(99, 50)), 240);
}

TEST_F(DlgSkinTest, FitResizesToTheLoadedPictureOnly) {
  Show(50, 50);
  // Fitting is requested, but the failed load must leave the window at 50 x 50.
  EXPECT_FALSE(dialog.SetBackgroundPicture(folder.File("missing.bmp").c_str(), CDlgSkin::kTiled, 0, TRUE));
  EXPECT_FALSE(dialog.IsBackgroundLoaded());
  CRect rect;
  dialog.GetWindowRect(&rect);
  EXPECT_EQ(rect.Size(), CSize(50, 50));
  // With no picture loaded, the reported width is the window's own.
  EXPECT_EQ(dialog.GetBackgroundWidth(), 50);
  ASSERT_TRUE(dialog.SetBackgroundPicture(SkinPicture("frame.bmp").c_str(), CDlgSkin::kTiled, 0, TRUE));
  dialog.GetWindowRect(&rect);
  EXPECT_EQ(rect.Size(), CSize(100, 100));
  EXPECT_EQ(dialog.GetBackgroundHeight(), 100);
}

TEST_F(DlgSkinTest, StaticsShowTheSkinButATrackbarKeepsItsColour) {
  HWND label = ::GetDlgItem(dialog, kStaticId);
  HWND trackbar = ::GetDlgItem(dialog, kTrackbarId);
  ASSERT_TRUE(label && trackbar);
  HDC dc = ::GetDC(dialog);
  const auto nullBrush = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
  // Asked before any picture is set, to show that the null brush below comes from the skin and not
  // from the dialog's usual handling.
  EXPECT_NE(dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label)),
            nullBrush) << "no picture: the normal answer";
  ASSERT_TRUE(dialog.SetBackgroundPicture(SkinPicture("background.bmp").c_str(), CDlgSkin::kTiled, 0, FALSE));
  // Set to opaque on purpose, so that finding TRANSPARENT afterwards proves the handler changed
  // the mode.
  SetBkMode(dc, OPAQUE);
  EXPECT_EQ(dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label)),
            nullBrush);
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  // A trackbar asks for its colour with the same message as a static control, so the handler has
  // to tell them apart by the window in lParam.
  EXPECT_NE(dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(trackbar)),
            nullBrush);
  EXPECT_EQ(dialog.SendMessage(WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dialog.m_hWnd)),
            nullBrush);
  ::ReleaseDC(dialog, dc);
}

TEST_F(DlgSkinTest, StaticControlsShowTheSkinUnderTheirText) {
  HWND label = ::GetDlgItem(dialog, kStaticId);
  ::MoveWindow(label, 5, 5, 60, 20, TRUE);
  ASSERT_TRUE(dialog.SetBackgroundPicture(PlainPicture("green.bmp", RGB(0, 150, 0)).c_str(), CDlgSkin::kTiled, 0,
                                          FALSE));
  Show(100, 100);
  // Inside the label, which covers (5, 5) to (65, 25), but near its lower right corner and away
  // from the text. The next point lies outside the label, and both must show the same green.
  EXPECT_EQ(At(63, 23), RGB(0, 150, 0));
  EXPECT_EQ(At(90, 90), RGB(0, 150, 0));

  // A shaped button leaves the corners of its rectangle to the dialog.
  CSkinButton button;
  ASSERT_TRUE(button.CreateFromFile(0x50010000, 20, 40, SkinPicture("strip4.bmp").c_str(), 4, TRUE, 0, &dialog, 4357));
  Repaint();
  EXPECT_EQ(At(20, 40), RGB(0, 150, 0));
  EXPECT_EQ(At(45, 60), RGB(60, 160, 60));
  // The button is a local object while the dialog lives until TearDown, so its window is closed
  // before the object goes out of scope.
  button.DestroyWindow();
}

TEST_F(DlgSkinTest, ToolTipTextsAreLookedUpAndCutToTheBuffer) {
  const std::string longText(200, 'x');
  dialog.AddToolTip(kStaticId, longText.c_str());
  dialog.AddToolTip(kTrackbarId, "slider");
  // The id now has two entries. The lookup still has to return the text changed afterwards, so a
  // duplicate must not hide it.
  dialog.AddToolTip(kTrackbarId, "second entry of the same id");
  dialog.SetToolTipText(kTrackbarId, "volume");
  // Setting a text for an id that was never added creates no entry; the lookup below stays empty.
  dialog.SetToolTipText(4242, "nobody");
  EXPECT_EQ(dialog.FindToolTipText(kTrackbarId), CString("volume"));
  EXPECT_EQ(dialog.FindToolTipText(4242), CString(""));

  NMTTDISPINFOA ansi{};
  ansi.hdr.idFrom = kStaticId;
  ansi.hdr.code = TTN_NEEDTEXTA;
  dialog.SendMessage(WM_NOTIFY, kStaticId, reinterpret_cast<LPARAM>(&ansi));
  // The structure's own buffer holds 80 characters, so 79 remain beside the terminator.
  EXPECT_EQ(std::string(ansi.szText), std::string(79, 'x'));

  NMTTDISPINFOW wide{};
  // With TTF_IDISHWND the field carries a window handle instead of a control id, and the handler
  // must turn it into the id before looking up the text.
  wide.hdr.idFrom = reinterpret_cast<UINT_PTR>(::GetDlgItem(dialog, kTrackbarId));
  wide.hdr.code = TTN_NEEDTEXTW;
  wide.uFlags = TTF_IDISHWND;
  dialog.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
  EXPECT_EQ(std::u16string(wide.szText), u"volume");

  NMTTDISPINFOW longWide{};
  longWide.hdr.idFrom = kStaticId;
  longWide.hdr.code = TTN_NEEDTEXTW;
  dialog.SendMessage(WM_NOTIFY, kStaticId, reinterpret_cast<LPARAM>(&longWide));
  EXPECT_EQ(std::u16string(longWide.szText), std::u16string(79, u'x'));

  NMTTDISPINFOA unknown{};
  unknown.hdr.idFrom = 777;
  unknown.hdr.code = TTN_NEEDTEXTA;
  // Filled beforehand to show that an unknown id clears the buffer instead of leaving the former
  // text in it.
  std::strcpy(unknown.szText, "stale");
  dialog.SendMessage(WM_NOTIFY, 777, reinterpret_cast<LPARAM>(&unknown));
  EXPECT_STREQ(unknown.szText, "");
}

}  // namespace
