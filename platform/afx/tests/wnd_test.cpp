// CWnd: creation of windows of other libraries' classes, the scroll bar
// members and the dialog face colour chosen by OnCtlColor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plat/afx.h"

namespace {

// Records the creation messages it sees; can create a child in OnCreate.
class CCreationProbe : public CWnd {
 public:
  std::vector<UINT> seen;
  // Not owned. It is created from inside this window's own WM_CREATE, so two creations are under
  // way at once.
  CCreationProbe* childToCreate = nullptr;
  HWND plainChild = nullptr;

 protected:
  // Records before passing on, so a message counts even if its handler then refuses. Other
  // messages are left out to keep the expected list exact.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NCCREATE || message == WM_CREATE) seen.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    // The base goes first, and -1 from here makes the whole creation fail.
    if (CWnd::OnCreate(cs) == -1) return -1;
    if (childToCreate && !childToCreate->Create(WC_EDIT, "inner", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), this, 5))
      return -1;
    // A window made without an object stays without one.
    plainChild = ::CreateWindowEx(0, WC_STATIC, "plain", WS_CHILD, 0, 0, 10, 10, m_hWnd, nullptr, nullptr, nullptr);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCreationProbe, CWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

TEST(WndCreation, ObjectOfAnotherLibrarysClassSeesItsCreationMessages) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
  // Both objects are on the stack, so their windows are destroyed through the parent before they
  // go out of scope.
  CCreationProbe button, inner;
  button.childToCreate = &inner;
  ASSERT_TRUE(button.Create(WC_BUTTON, "Press", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(5, 5, 105, 35),
                            &parent, 11));
  // Once each and in this order: the creation messages of the nested child must not turn up in the
  // outer object's list.
  EXPECT_EQ(button.seen, (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
  EXPECT_EQ(CWnd::FromHandlePermanent(button.m_hWnd), &button);
  // The class's own procedure still runs behind the object: the check box works.
  button.SendMessage(BM_SETCHECK, BST_CHECKED);
  EXPECT_EQ(button.SendMessage(BM_GETCHECK), BST_CHECKED);
  EXPECT_EQ(button.GetWindowTextLength(), 5);
  // The child made while the button was being created has its own object.
  EXPECT_EQ(inner.seen, (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
  EXPECT_EQ(::GetParent(inner.m_hWnd), button.m_hWnd);
  EXPECT_EQ(CWnd::FromHandlePermanent(inner.m_hWnd), &inner);
  ASSERT_NE(button.plainChild, nullptr);
  // FromHandlePermanent finds only objects really attached to a window and makes no temporary one,
  // so null shows that the plain child was not picked up by the object being created around it.
  EXPECT_EQ(CWnd::FromHandlePermanent(button.plainChild), nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(inner.plainChild), nullptr);
  // Destroying the parent takes its descendants along, and each attached object must drop its
  // handle, the grandchild's included.
  parent.DestroyWindow();
  EXPECT_EQ(button.m_hWnd, nullptr);
  EXPECT_EQ(inner.m_hWnd, nullptr);
}

TEST(WndCreation, RefusedCreationLeavesTheObjectFree) {
  class CRefusing : public CCreationProbe {
   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      // Refuses before the base class sees the message, so OnCreate never runs and no children are
      // made.
      if (message == WM_CREATE) return -1;
      return CCreationProbe::WindowProc(message, wParam, lParam);
    }
  };
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  CRefusing refusing;
  EXPECT_FALSE(refusing.Create(WC_BUTTON, "no", WS_CHILD, CRect(0, 0, 10, 10), &parent, 1));
  EXPECT_EQ(refusing.m_hWnd, nullptr);
  // No half-made child may stay behind under the parent.
  EXPECT_EQ(::GetWindow(parent.m_hWnd, GW_CHILD), nullptr);
  // The object can be used again.
  CCreationProbe again;
  EXPECT_TRUE(again.Create(WC_BUTTON, "yes", WS_CHILD, CRect(0, 0, 10, 10), &parent, 2));
  parent.DestroyWindow();
}

TEST(WndScrollBars, MembersReachTheWindowsOwnBars) {
  CWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "scrolled", WS_POPUP | WS_VSCROLL, CRect(0, 0, 100, 100),
                           nullptr, 0));
  wnd.SetScrollRange(SB_VERT, 0, 99, FALSE);
  // Start values that differ from the expected results, so a call that writes nothing is noticed.
  int lo = -1, hi = -1;
  wnd.GetScrollRange(SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 99);
  SCROLLINFO info{};
  // Only the page size is set; the range 0 to 99 stays as it was.
  info.fMask = SIF_PAGE;
  info.nPage = 10;
  ASSERT_TRUE(wnd.SetScrollInfo(SB_VERT, &info));
  // 99 - 10 + 1 = 90.
  EXPECT_EQ(wnd.GetScrollLimit(SB_VERT), 90);  // the last page ends at the maximum
  EXPECT_EQ(wnd.SetScrollPos(SB_VERT, 500), 0);   // returns the old position
  EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 90);       // clamped to the limit
  // Zeroed, so that nMax still being 0 shows the mask kept the range of 99 out of the answer.
  SCROLLINFO read{};
  ASSERT_TRUE(wnd.GetScrollInfo(SB_VERT, &read, SIF_POS | SIF_PAGE));
  EXPECT_EQ(read.nPos, 90);
  EXPECT_EQ(read.nPage, 10u);
  EXPECT_EQ(read.nMax, 0);  // not asked for

  wnd.ShowScrollBar(SB_HORZ);
  EXPECT_TRUE(wnd.GetStyle() & WS_HSCROLL);
  // Disabling at this level hides the bars, which is why both style bits go.
  wnd.EnableScrollBarCtrl(SB_BOTH, FALSE);
  EXPECT_FALSE(wnd.GetStyle() & (WS_HSCROLL | WS_VSCROLL));
  EXPECT_FALSE(wnd.SetScrollInfo(SB_VERT, nullptr));
  wnd.DestroyWindow();
}

// The dialog face: the colour OnCtlColor gives for CTLCOLOR_DLG, else the face colour.
class CTintedDialog : public CDialog {
 public:
  // Keeps the pointer and not a copy, so the template must outlive the dialog.
  explicit CTintedDialog(const plat::DialogResource* tmpl) : tmpl_(tmpl) {}
  BOOL CreateTinted() { return CreateIndirect(tmpl_); }
  // Without a handle the dialog keeps the default face colour. The dialog owns the brush and
  // OnCtlColor only lends it out, so it must exist as long as the window paints.
  CBrush tint;
  std::vector<UINT> kinds;

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
    kinds.push_back(ctlColor);
    if (ctlColor == CTLCOLOR_DLG && tint.GetSafeHandle()) return static_cast<HBRUSH>(tint.GetSafeHandle());
    return CDialog::OnCtlColor(dc, control, ctlColor);
  }
  DECLARE_MESSAGE_MAP()

 private:
  const plat::DialogResource* tmpl_;
};

BEGIN_MESSAGE_MAP(CTintedDialog, CDialog)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

COLORREF ClientPixel(HWND top, int x, int y) {
  // Handles waiting messages first, so that a paint still queued reaches the pixels read below.
  plat::PumpPending();
  plat::WindowPixels px;
  // Not a value RGB can give, so a failed read cannot match an expected colour.
  if (!plat::GetWindowPixels(top, &px)) return CLR_INVALID;
  POINT p{x, y};
  ::ClientToScreen(top, &p);
  RECT wr;
  ::GetWindowRect(top, &wr);
  // The pixels start at the window's outer corner, caption included, so the client point goes
  // through screen coordinates. With the window at (100, 100) and the point at (104, 125), this
  // reads row 25, column 4. The stride is in bytes, four to a pixel.
  const std::uint32_t v = px.bits[static_cast<std::size_t>(p.y - wr.top) * static_cast<std::size_t>(px.strideBytes / 4) +
                                  static_cast<std::size_t>(p.x - wr.left)];
  // The pixel has red in bits 16 to 23, a COLORREF has it in the lowest byte. 0x0A781E comes out
  // as RGB(10, 120, 30).
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

TEST(WndDialogFace, OnCtlColorChoosesTheDialogBackground) {
  plat::DialogResource tmpl;
  tmpl.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  tmpl.cx = 100;
  tmpl.cy = 60;
  tmpl.caption = "Tinted";
  for (bool tinted : {false, true}) {
    CTintedDialog dlg(&tmpl);
    // Made before the window, which is visible from the start and may ask for its background
    // during creation.
    if (tinted) dlg.tint.CreateSolidBrush(RGB(10, 120, 30));
    ASSERT_TRUE(dlg.CreateTinted());
    dlg.UpdateWindow();
    EXPECT_EQ(ClientPixel(dlg.m_hWnd, 3, 3), tinted ? RGB(10, 120, 30) : GetSysColor(COLOR_BTNFACE)) << tinted;
    ASSERT_FALSE(dlg.kinds.empty());
    // The template has no controls, so the first request must be for the dialog itself.
    EXPECT_EQ(dlg.kinds[0], static_cast<UINT>(CTLCOLOR_DLG));
    dlg.DestroyWindow();
  }
}

}  // namespace
