// The control classes: owner draw given back to the control object, and the
// wrappers reaching their controls.
#include <gtest/gtest.h>

#include <vector>

#include "plat/afx.h"

namespace {

class CParentPane : public CWnd {
 public:
  BOOL CreatePane() {
    return CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0);
  }
  std::vector<UINT> scrollCodes;
  CWnd* scrollSource = nullptr;

 protected:
  // A slider reports its moves through the same horizontal scroll message as a scroll bar, so the
  // pointer typed CScrollBar may really be a CSliderCtrl. It is kept as a plain CWnd and only its
  // address is compared.
  afx_msg void OnHScroll(UINT code, UINT, CScrollBar* bar) {
    scrollCodes.push_back(code);
    scrollSource = reinterpret_cast<CWnd*>(bar);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CParentPane, CWnd)
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

class CRecordingButton : public CButton {
 public:
  std::vector<UINT> states;
  CRect lastRect;
  // The fill colour encodes the selected state, red when pressed and blue otherwise, so a test can
  // read the state back from a single pixel as well as from the recorded flags.
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    states.push_back(dis->itemState);
    lastRect = dis->rcItem;
    CDC* dc = CDC::FromHandle(dis->hDC);
    dc->FillSolidRect(&dis->rcItem, (dis->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 0, 255));
  }
};

class CMeasuredCombo : public CComboBox {
 public:
  int measured = 0;
  // Counts the calls and gives a fixed height of 24, which the test later reads back through
  // GetItemHeight to show that the answer was really used.
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
    ++measured;
    mis->itemHeight = 24;
  }
  void DrawItem(LPDRAWITEMSTRUCT) override {}
};

// Reads one pixel of a top-level window, in that window's coordinates. Pending messages are pumped
// first so that outstanding painting is included. CLR_INVALID comes back when the pixels can't be
// had, and it equals no colour made by RGB.
COLORREF PixelOf(HWND top, int x, int y) {
  plat::PumpPending();
  plat::WindowPixels pixels;
  if (!plat::GetWindowPixels(top, &pixels)) return CLR_INVALID;
  // The stride is in bytes and a pixel takes four, so dividing by 4 gives the row step in pixels.
  // Padding at the end of a row is thereby skipped.
  const std::uint32_t v = pixels.bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.strideBytes / 4) +
                                      static_cast<std::size_t>(x)];
  // The stored pixel has red in bits 16 to 23, while a COLORREF has red in the lowest byte, so the
  // channels are taken apart and put together again.
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

TEST(ControlClasses, OwnerDrawnButtonDrawsThroughItsObject) {
  CParentPane parent;
  ASSERT_TRUE(parent.CreatePane());
  CRecordingButton button;
  ASSERT_TRUE(button.Create("", BS_OWNERDRAW | WS_VISIBLE, CRect(10, 20, 70, 50), &parent, 42));
  // Forces the pending paint through at once, so that at least one draw has been recorded before
  // the list is read with back().
  button.UpdateWindow();
  ASSERT_FALSE(button.states.empty());
  // The item rectangle is relative to the button, not the parent: 70 - 10 gives the width 60 and
  // 50 - 20 the height 30.
  EXPECT_EQ(button.lastRect, CRect(0, 0, 60, 30));
  // The point is in the parent's coordinates and lies inside the button, which covers x 10 to 70
  // and y 20 to 50.
  EXPECT_EQ(PixelOf(parent, 40, 35), RGB(0, 0, 255));
  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(button.states.back() & ODS_SELECTED, static_cast<UINT>(ODS_SELECTED));
  EXPECT_EQ(PixelOf(parent, 40, 35), RGB(255, 0, 0));
  button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(button.states.back() & ODS_SELECTED, 0u);
  parent.DestroyWindow();
}

// Controls made without an id (id 0) are found by the window the record names.
TEST(ControlClasses, OwnerDrawnButtonWithoutAnIdDrawsThroughItsObject) {
  CParentPane parent;
  ASSERT_TRUE(parent.CreatePane());
  CRecordingButton button;
  ASSERT_TRUE(button.Create("", BS_OWNERDRAW | WS_VISIBLE, CRect(10, 20, 70, 50), &parent, 0));
  button.UpdateWindow();
  ASSERT_FALSE(button.states.empty());
  EXPECT_EQ(PixelOf(parent, 40, 35), RGB(0, 0, 255));
  parent.DestroyWindow();
}

TEST(ControlClasses, VariableComboRowsAreMeasuredByItsObject) {
  CParentPane parent;
  ASSERT_TRUE(parent.CreatePane());
  CMeasuredCombo combo;
  ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | WS_VISIBLE, CRect(10, 10, 150, 200), &parent, 43));
  // The combo is owner drawn without CBS_HASSTRINGS, so the pointer argument is stored as the
  // row's item data and not read as text. That is why bare numbers can be passed, and why row 1
  // later gives back 2.
  combo.AddString(reinterpret_cast<LPCTSTR>(1));
  combo.AddString(reinterpret_cast<LPCTSTR>(2));
  // A lower bound is enough, as the selection field may be measured in addition to the two rows.
  EXPECT_GE(combo.measured, 2);
  EXPECT_EQ(combo.GetItemHeight(1), 24);
  EXPECT_EQ(combo.GetItemData(1), 2u);
  parent.DestroyWindow();
}

TEST(ControlClasses, WrappersReachTheirControls) {
  CParentPane parent;
  ASSERT_TRUE(parent.CreatePane());

  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_AUTOHSCROLL, CRect(5, 5, 150, 25), &parent, 50));
  edit.LimitText(4);
  edit.SetFocus();
  // The limit of 4 also cuts inserted text, so "abcdef" leaves "abcd" with the caret behind the
  // fourth character.
  edit.ReplaceSel("abcdef");
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString("abcd"));
  int start = -1, end = -1;
  edit.GetSel(start, end);
  EXPECT_EQ(end, 4);

  CListBox list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_NOTIFY, CRect(5, 30, 150, 100), &parent, 51));
  list.AddString("first");
  list.AddString("second");
  list.SetItemDataPtr(1, &parent);
  EXPECT_EQ(list.GetItemDataPtr(1), &parent);
  list.GetText(1, text);
  EXPECT_EQ(text, CString("second"));

  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(WS_VISIBLE, CRect(5, 110, 150, 125), &parent, 52));
  progress.SetRange32(0, 200);
  progress.SetPos(50);
  // OffsetPos returns the position before the step, so 50 is expected here and 75 only from the
  // later GetPos.
  EXPECT_EQ(progress.OffsetPos(25), 50);
  int lower = -1, upper = -1;
  progress.GetRange(lower, upper);
  EXPECT_EQ(upper, 200);
  EXPECT_EQ(progress.GetPos(), 75);

  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(WS_VISIBLE, CRect(5, 130, 205, 160), &parent, 53));
  slider.SetRange(0, 10);
  slider.SetPos(3);
  CRect thumb, channel;
  slider.GetThumbRect(&thumb);
  slider.GetChannelRect(&channel);
  // The thumb and the channel differ in height, so only the thumb's horizontal centre is tested.
  // The channel's own top serves as y, since PtInRect counts the top edge as inside.
  EXPECT_TRUE(channel.PtInRect(CPoint(thumb.CenterPoint().x, channel.top)));
  slider.SetFocus();
  // The right arrow moves the slider by one line, from 3 to 4, and the parent hears of it as
  // TB_LINEDOWN.
  slider.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(slider.GetPos(), 4);
  EXPECT_EQ(parent.scrollCodes, (std::vector<UINT>{TB_LINEDOWN}));
  EXPECT_EQ(parent.scrollSource, &slider);

  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_VISIBLE, CRect(160, 5, 295, 100), &parent, 54));
  EXPECT_EQ(tabs.InsertItem(0, "One"), 0);
  EXPECT_EQ(tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 1, "Two", 0, 99), 1);
  TCITEM item{};
  // Only the fields named in the mask are fetched, so the tab's text is left out and no buffer is
  // needed.
  item.mask = TCIF_PARAM;
  ASSERT_TRUE(tabs.GetItem(1, &item));
  EXPECT_EQ(item.lParam, 99);

  CDateTimeCtrl date;
  ASSERT_TRUE(date.Create(WS_VISIBLE, CRect(160, 110, 295, 130), &parent, 55));
  SYSTEMTIME st{};
  st.wYear = 2009;
  st.wMonth = 8;
  st.wDay = 27;
  ASSERT_TRUE(date.SetTime(&st));
  SYSTEMTIME back{};
  EXPECT_EQ(date.GetTime(&back), static_cast<DWORD>(GDT_VALID));
  EXPECT_EQ(back.wDay, 27);

  CScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_VISIBLE | SBS_HORZ, CRect(160, 140, 295, 156), &parent, 56));
  bar.SetScrollRange(0, 10);
  // SetScrollPos returns the old position, 0, and the new one is held to the range: 20 becomes 10.
  EXPECT_EQ(bar.SetScrollPos(20), 0);
  EXPECT_EQ(bar.GetScrollPos(), 10);
  parent.DestroyWindow();
}

}  // namespace
