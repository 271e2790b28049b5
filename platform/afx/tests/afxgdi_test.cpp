// The drawing classes: ownership of handles, temporaries, selection and the
// painting contexts.
#include <gtest/gtest.h>

#include <vector>

#include "plat/afx.h"

namespace {

TEST(DrawingClasses, ObjectsOwnTheirHandlesAndTemporariesDoNot) {
  HBRUSH kept = nullptr;
  {
    CBrush brush(RGB(1, 2, 3));
    ASSERT_NE(brush.m_hObject, nullptr);
    // FromHandle gives a temporary wrapper that doesn't own the brush, so its end leaves the
    // handle alone. The owning object stays a separate one.
    CBrush* temporary = CBrush::FromHandle(brush);
    EXPECT_EQ(temporary, CBrush::FromHandle(brush));  // one wrapper per handle
    EXPECT_NE(temporary, &brush);
    // Detach takes the handle away from the object, so the destructor at the end of this block has
    // nothing to delete and the caller must delete it.
    kept = static_cast<HBRUSH>(brush.Detach());
  }
  LOGBRUSH info{};
  EXPECT_EQ(GetObject(kept, sizeof info, &info), static_cast<int>(sizeof info));  // still alive after Detach
  EXPECT_EQ(info.lbColor, RGB(1, 2, 3));
  DeleteObject(kept);

  CRgn a, b, both;
  a.CreateRectRgn(0, 0, 10, 10);
  b.CreateRectRgn(5, 5, 20, 20);
  // CombineRgn writes into a region that must already exist, so an empty one is made first.
  both.CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(both.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(both.PtInRegion(15, 15));
  // The point (15, 2) is inside the bounding box of the union but in neither square, which shows
  // that the region isn't simply widened to its box.
  EXPECT_FALSE(both.PtInRegion(15, 2));
  CRect box;
  both.GetRgnBox(&box);
  EXPECT_EQ(box, CRect(0, 0, 20, 20));
}

TEST(DrawingClasses, MemoryDcDrawsWithSelectedObjects) {
  CDC screen;
  // The screen context is borrowed with GetDC, so it must go back through ReleaseDC. It is
  // detached at the end to keep the wrapper from deleting it.
  screen.Attach(GetDC(nullptr));
  CDC memory;
  ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 20, 10));
  EXPECT_EQ(bitmap.GetBitmapDimension(), CSize(20, 10));
  CBitmap* previous = memory.SelectObject(&bitmap);
  ASSERT_NE(previous, nullptr);
  memory.FillSolidRect(0, 0, 20, 10, RGB(255, 255, 255));
  CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
  CPen* oldPen = memory.SelectObject(&pen);
  memory.MoveTo(0, 5);
  memory.LineTo(20, 5);
  memory.SelectObject(oldPen);
  // Drawn after the red line, so the edges win: the line crosses x = 19 at y = 5, yet that pixel
  // ends up blue from the right edge.
  memory.Draw3dRect(CRect(0, 0, 20, 10), RGB(0, 255, 0), RGB(0, 0, 255));
  EXPECT_EQ(memory.GetPixel(10, 5), RGB(255, 0, 0));
  EXPECT_EQ(memory.GetPixel(5, 0), RGB(0, 255, 0));
  EXPECT_EQ(memory.GetPixel(19, 5), RGB(0, 0, 255));
  EXPECT_EQ(memory.GetPixel(10, 3), RGB(255, 255, 255));
  const CSize extent = memory.GetTextExtent(CString("Wide text"));
  EXPECT_GT(extent.cx, memory.GetTextExtent(CString("W")).cx);
  // The bitmap has to leave the context before it is destroyed, as GDI won't delete one that is
  // still selected.
  memory.SelectObject(previous);
  ReleaseDC(nullptr, screen.Detach());
}

class CPaintedPane : public CWnd {
 public:
  int paints = 0;

 protected:
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    ++paints;
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(10, 200, 30));
  }
  // Returning TRUE says the background is dealt with, so no default erase follows and OnPaint
  // supplies all the colour.
  afx_msg BOOL OnEraseBkgnd(CDC* dc) {
    erasedWithDc = dc != nullptr;
    return TRUE;
  }

 public:
  bool erasedWithDc = false;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintedPane, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

TEST(DrawingClasses, PaintDcPaintsTheWindowAndEraseHandlersGetADc) {
  CPaintedPane pane;
  ASSERT_TRUE(pane.CreateEx(0, AfxRegisterWndClass(0), "pane", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 40), nullptr, 0));
  pane.Invalidate();
  pane.UpdateWindow();
  EXPECT_GE(pane.paints, 1);
  EXPECT_TRUE(pane.erasedWithDc);
  plat::WindowPixels pixels;
  ASSERT_TRUE(plat::GetWindowPixels(pane, &pixels));
  const std::uint32_t v = pixels.bits[static_cast<std::size_t>(20) * static_cast<std::size_t>(pixels.strideBytes / 4) + 25];
  // The colour 10, 200, 30 is 0A, C8, 1E in hex with red highest. The mask drops the top byte,
  // which holds no colour.
  EXPECT_EQ(v & 0xFFFFFF, 0x0AC81Eu);
  {
    CClientDC dc(&pane);
    EXPECT_EQ(dc.GetPixel(25, 20), RGB(10, 200, 30));
  }
  pane.DestroyWindow();
}

}  // namespace
