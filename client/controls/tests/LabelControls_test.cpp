// The owner-drawn label, the link label and the layered-window helper.
#include <gtest/gtest.h>

#include "LinkLabel.h"
#include "OffscreenSurface.h"
#include "StaticEx.h"

namespace {

// Records WM_NOTIFY codes that reach the parent.
std::vector<UINT> g_notices;
// Handles messages for the label tests' parent window. A message goes on to DefWindowProc even
// after its code is recorded, so the window otherwise behaves like a plain one.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The code is copied out during the call because lParam points at the sender's own NMHDR, which
  // need not outlive the message.
  if (message == WM_NOTIFY) g_notices.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class LabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent.Attach(MakeTestParent("LabelTestParent", ParentProc));
    // Cleared after the parent exists, so nothing recorded by an earlier test or during creation
    // counts in this one.
    g_notices.clear();
  }
  // Detaching first leaves the CWnd without a handle, so its destructor does not try to destroy
  // the same window again.
  void TearDown() override { ::DestroyWindow(parent.Detach()); }

  template <class Draw>
  static plat::Image Render(int width, int height, std::uint32_t fill, Draw draw) {
    return RenderOffscreen(width, height, fill, draw);
  }
  static std::uint32_t Rgb(const plat::Image& image, int x, int y) {
    // Pixels lie row by row as 0xAARRGGBB and the mask drops alpha. In a 60-wide image (30, 10) is
    // index 10 * 60 + 30 = 630.
    return image.pixels[std::size_t(y) * image.width + x] & 0xFFFFFFu;
  }
  CWnd parent;
};

TEST_F(LabelTest, StaticExAfterConstructionDrawsFrameAndTextOnly) {
  CStaticEx label;
  ASSERT_TRUE(label.Create("", WS_CHILD | SS_OWNERDRAW, CRect(0, 0, 60, 20), &parent, 5));
  const plat::Image image = Render(60, 20, 0xFF123456u, [&](CDC& dc) {
    // The item is filled in by hand so that the label paints into the memory context at once, with
    // no need for the parent to receive WM_DRAWITEM.
    DRAWITEMSTRUCT item{ODT_STATIC, 5, 0, ODA_DRAWENTIRE, 0, label.GetSafeHwnd(), dc.GetSafeHdc(), {0, 0, 60, 20}, 0};
    label.DrawItem(&item);
  });
  const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  // A COLORREF keeps red in its low byte while the image keeps it in bits 16 to 23, so the
  // channels are put together again in image order.
  EXPECT_EQ(Rgb(image, 0, 0), std::uint32_t(GetRValue(frame)) << 16 | GetGValue(frame) << 8 | GetBValue(frame));
  EXPECT_EQ(Rgb(image, 30, 10), 0x123456u);  // no background fill

  label.SetBackground(CStaticEx::kSolid, RGB(0, 255, 0));
  // COLORREF(-1) turns the frame off, which is why the corner pixel shows the green background
  // below.
  label.SetFrameColor(COLORREF(-1));
  const plat::Image filled = Render(60, 20, 0xFF123456u, [&](CDC& dc) {
    DRAWITEMSTRUCT item{ODT_STATIC, 5, 0, ODA_DRAWENTIRE, 0, label.GetSafeHwnd(), dc.GetSafeHdc(), {0, 0, 60, 20}, 0};
    label.DrawItem(&item);
  });
  EXPECT_EQ(Rgb(filled, 0, 0), 0x00FF00u);
  EXPECT_EQ(Rgb(filled, 30, 10), 0x00FF00u);
}

TEST_F(LabelTest, StaticExFormat) {
  CStaticEx label;
  EXPECT_EQ(label.GetTextFormat(), UINT(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
  // An alignment outside 0 to 2, here 7, falls back to centred. Each SetAlign also drops the
  // DT_VCENTER and DT_SINGLELINE flags a new label has. The last pair leaves the label centred,
  // and the SetMultiLine checks below rely on that.
  const std::pair<int, UINT> aligns[] = {{0, DT_LEFT}, {2, DT_RIGHT}, {1, DT_CENTER}, {7, DT_CENTER}};
  for (const auto& [align, format] : aligns) {
    label.SetAlign(align);
    EXPECT_EQ(label.GetTextFormat(), format) << align;
  }
  label.SetMultiLine(FALSE);
  EXPECT_EQ(label.GetTextFormat(), UINT(DT_CENTER | DT_SINGLELINE));
  label.SetMultiLine(TRUE);
  EXPECT_EQ(label.GetTextFormat(), UINT(DT_CENTER));
}

TEST_F(LabelTest, LinkLabelFontDescriptionStaysInsideItsFields) {
  CLinkLabel label;
  label.SetFontName("An extraordinarily long typeface name of forty-four", ANSI_CHARSET);
  // lfFaceName holds 32 characters with the terminating zero, so a longer name is cut after 31.
  EXPECT_EQ(std::string(label.GetLogFont().lfFaceName), "An extraordinarily long typefac");
  EXPECT_EQ(label.GetLogFont().lfCharSet, ANSI_CHARSET);
  label.SetFontBold(TRUE).SetFontItalic(TRUE).SetRotationAngle(90, TRUE);
  EXPECT_EQ(label.GetLogFont().lfWeight, FW_BOLD);
  EXPECT_EQ(label.GetLogFont().lfItalic, 1);
  // lfEscapement counts tenths of a degree, so 90 degrees is stored as 900.
  EXPECT_EQ(label.GetLogFont().lfEscapement, 900);
}

TEST_F(LabelTest, LinkLabelNotifiesItsParentAndFlashes) {
  CLinkLabel label;
  ASSERT_TRUE(label.Create("Home page", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &parent, 9));
  label.SetLink(TRUE, TRUE);
  EXPECT_TRUE(label.GetStyle() & SS_NOTIFY);
  // SendMessage returns after the label has handled the press, so the notice is already in
  // g_notices on the next line.
  label.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(g_notices, (std::vector<UINT>{NM_LINKCLICK}));
  label.SetLink(FALSE, FALSE);
  EXPECT_FALSE(label.GetStyle() & SS_NOTIFY);

  // White on black-free ground makes the two flash phases easy to tell apart by pixel: text is
  // black when on and white when off.
  label.SetBkColor(RGB(255, 255, 255)).SetTextColor(RGB(0, 0, 0)).FlashText(TRUE);
  EXPECT_TRUE(label.GetFlashState());
  // The tick is sent by hand with timer id 1, so the state flips without waiting for a real timer.
  label.SendMessage(WM_TIMER, 1, 0);
  EXPECT_FALSE(label.GetFlashState());
  // While off, the text takes the background's colour and vanishes.
  const plat::Image off = Render(100, 20, 0xFF000000u, [&](CDC& dc) { label.PaintTo(&dc); });
  // The surface started black, so all-white pixels show both that the background covered it and
  // that the text left no trace.
  for (std::uint32_t p : off.pixels) ASSERT_EQ(p & 0xFFFFFFu, 0xFFFFFFu);
  label.SendMessage(WM_TIMER, 1, 0);
  const plat::Image on = Render(100, 20, 0xFF000000u, [&](CDC& dc) { label.PaintTo(&dc); });
  EXPECT_NE(std::count_if(on.pixels.begin(), on.pixels.end(), [](std::uint32_t p) { return (p & 0xFFFFFF) == 0; }), 0);
  label.FlashText(FALSE);
  // Stopping the flash leaves the state on, so the text stays visible.
  EXPECT_TRUE(label.GetFlashState());
}

TEST_F(LabelTest, LayeredTransparency) {
  // The second argument is an extended style set together with WS_EX_LAYERED, as the two checks
  // below show.
  EXPECT_TRUE(SetLayeredTransparency(parent.GetSafeHwnd(), WS_EX_TOOLWINDOW));
  const DWORD exStyle = DWORD(GetWindowLong(parent.GetSafeHwnd(), GWL_EXSTYLE));
  EXPECT_TRUE(exStyle & WS_EX_LAYERED);
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(parent.GetSafeHwnd(), nullptr, &alpha, &flags));
  // Alpha runs from 0 to 255, so 180 is about 71 per cent opaque.
  EXPECT_EQ(alpha, 180);
}

}  // namespace
