// List sorting, the sorted string array, the icon list box, the header and
// the navigation list.
#include <gtest/gtest.h>

#include "HeaderCtrlEx.h"
#include "IconListBox.h"
#include "ListSorter.h"
#include "NavListCtrl.h"
#include "OffscreenSurface.h"
#include "RecentEntry.h"
#include "SortedStringArray.h"

namespace {

std::vector<UINT> g_commands;
LRESULT CALLBACK ListParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The high word of wParam is the notification code. The control id in the low word is dropped,
  // so tests tell notices apart by code alone.
  if (message == WM_COMMAND) g_commands.push_back(HIWORD(wParam));
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent.Attach(MakeTestParent("ListTestParent", ListParentProc));
    g_commands.clear();
  }
  void TearDown() override { ::DestroyWindow(parent.Detach()); }
  CWnd parent;
};

// Reads one column from top to bottom, so a whole row order can be compared in a single
// expectation.
std::vector<std::string> Column(CListCtrl& list, int column) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.GetItemCount(); ++i) texts.push_back(static_cast<LPCTSTR>(list.GetItemText(i, column)));
  return texts;
}

TEST_F(ListTest, SorterOrdersRowsAndGivesTheirDataBack) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 300, 200), &parent, 1));
  list.InsertColumn(0, "Size");
  list.InsertColumn(1, "Name");
  // The sizes tell numeric order from text order: as text "10" and "100" would come before "9", as
  // numbers they come after it.
  const char* rows[][2] = {{"10", "beta"}, {"9", ".."}, {"-1", "Alpha"}, {"100", "gamma"}};
  for (int i = 0; i < 4; ++i) {
    list.InsertItem(i, rows[i][0]);
    list.SetItemText(i, 1, rows[i][1]);
    // Values 1000 to 1003 mark each row by its insertion position, so the checks can tell whether
    // a row kept its own data through a sort.
    list.SetItemData(i, DWORD_PTR(1000 + i));
  }
  {
    // The inner block ends the sorter's life before the list is checked, so the item data is read
    // after its destructor has run. The last argument asks for numeric comparison.
    CListSorter sorter(&list, 0, true);
    sorter.Sort(true);
  }
  EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"-1", "9", "10", "100"}));
  // "-1" was inserted third, at i = 2, so its row must still carry 1002.
  EXPECT_EQ(list.GetItemData(0), DWORD_PTR(1002));
  {
    CListSorter sorter(&list, 0, true);
    sorter.Sort(false);
  }
  EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"100", "10", "9", "-1"}));
  {
    // Names after an empty key column: ".." stays ahead of every name.
    list.InsertColumn(2, "Kind");
    // Column 2 is empty in all four rows, so the first key ties throughout and the second key,
    // column 1, decides the order as text.
    CListSorter sorter(&list, 2, 1, false);
    sorter.Sort(true);
  }
  EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"..", "Alpha", "beta", "gamma"}));
  // ".." was the second row inserted, so the top row now carries 1001.
  EXPECT_EQ(list.GetItemData(0), DWORD_PTR(1001));
  {
    CListSorter sorter(&list, 1, false);
    sorter.Sort(false);
  }
  // A descending sort reverses the place of ".." too, so it ends up last.
  EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"gamma", "beta", "Alpha", ".."}));
  // A value below 1000 would mean that a row had lost the data the test gave it.
  for (int i = 0; i < 4; ++i) EXPECT_GE(list.GetItemData(i), DWORD_PTR(1000));
}

TEST(SortedStringArrayTest, CaseIgnored) {
  CSortedStringArray names{"delta", "Bravo", "alpha", "Charlie", "ALPHA"};
  names.Sort();
  // "alpha" and "ALPHA" are equal when case is ignored, and they come out in the order in which
  // they were given.
  EXPECT_EQ(names, (CSortedStringArray{"alpha", "ALPHA", "Bravo", "Charlie", "delta"}));
  CSortedStringArray one{"x"};
  one.Sort();
  EXPECT_EQ(one.size(), 1u);
  CRecentEntry entry("a", "b", 7);
  EXPECT_EQ(entry.CommandId, 7);
}

// Adds a filled icon list box to the parent window. The box is a member, so its window goes down
// with the parent in TearDown, before the box object itself is destroyed.
class IconListTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    // LBS_HASSTRINGS makes the box store the texts that Texts() reads back, and LBS_NOTIFY lets
    // double clicks reach the parent as WM_COMMAND.
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOTIFY,
                           CRect(0, 0, 200, 150), &parent, 2));
    for (const char* name : {"zero", "one", "two", "three"}) box.AddItem(name, 1);
    // The rows get values 10 to 13 in insertion order, so a value shows which row it belongs to
    // after a move.
    for (int i = 0; i < 4; ++i) box.SetItemValue(i, 10 + i);
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (int i = 0; i < box.GetCount(); ++i) {
      CString t;
      box.GetText(i, t);
      texts.push_back(static_cast<LPCTSTR>(t));
    }
    return texts;
  }
  CIconListBox box;
};

TEST_F(IconListTest, RecordsAndMoveBounds) {
  EXPECT_EQ(box.GetItemValue(2), 12);
  // An index past the last row gives -1, not a stale value.
  EXPECT_EQ(box.GetItemValue(9), -1);
  // A row added through plain AddString has no record. Its value and extra read as -1 and it
  // counts as enabled.
  box.AddString("plain");
  EXPECT_EQ(box.GetItemValue(4), -1);
  EXPECT_EQ(box.GetItemExtra(4), -1);
  EXPECT_TRUE(box.IsItemEnabled(4));
  box.SetItemExtra(4, 5);  // makes the record, other fields 0
  EXPECT_EQ(box.GetItemValue(4), 0);
  EXPECT_EQ(box.GetItemExtra(4), 5);
  // Removes the extra row so that the moves below work on the four rows from SetUp.
  box.DeleteItem(4);

  // A move that would leave the list does nothing and returns the unchanged index.
  EXPECT_EQ(box.MoveUp(0, FALSE), 0);
  EXPECT_EQ(box.MoveDown(3, FALSE), 3);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"zero", "one", "two", "three"}));
  // Disabling "three" before the move lets the checks show that the flag and the value 13 travel
  // with the row.
  box.EnableItem(3, FALSE);
  // The move functions return the row's new index, and TRUE also selects the row there.
  EXPECT_EQ(box.MoveTop(3, TRUE), 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"three", "zero", "one", "two"}));
  EXPECT_EQ(box.GetItemValue(0), 13);
  EXPECT_FALSE(box.IsItemEnabled(0));
  EXPECT_EQ(box.GetCurSel(), 0);
  // "three" goes back to the end, giving zero, one, two, three. Moving row 1 down then swaps "one"
  // with "two".
  EXPECT_EQ(box.MoveBottom(0, FALSE), 3);
  EXPECT_EQ(box.MoveDown(1, FALSE), 2);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"zero", "two", "one", "three"}));
  // Row 7 does not exist, so the move is refused with -1.
  EXPECT_EQ(box.MoveItem(7, 0, FALSE), -1);
  EXPECT_EQ(box.ReplaceItem(1, "nought", 4), 1);
  int image = 0;
  EXPECT_EQ(box.GetItemImage(1, image), 4);
  // Row 1 held "two" with the value 12. Replacing it resets the value to 0 and does not carry the
  // old one over.
  EXPECT_EQ(box.GetItemValue(1), 0);

  box.SetHighlightMode(2);
  // Mode 3 is not accepted and leaves the earlier mode 2 in force.
  box.SetHighlightMode(3);
  EXPECT_EQ(box.GetHighlightMode(), 2);
  box.ResetContent();
  EXPECT_EQ(box.GetCount(), 0);
}

TEST_F(IconListTest, DoubleClickOnADisabledRowStaysInTheBox) {
  box.EnableItem(0, FALSE);
  CRect first, second;
  box.GetItemRect(0, &first);
  box.GetItemRect(1, &second);
  // The point lies 5 pixels right of and 2 below the row's corner, so the hit falls in that row
  // whatever the row height.
  box.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(first.left + 5, first.top + 2));
  // Codes are counted one by one because the parent may also receive other WM_COMMAND notices.
  EXPECT_EQ(std::count(g_commands.begin(), g_commands.end(), UINT(LBN_DBLCLK)), 0);
  box.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(second.left + 5, second.top + 2));
  EXPECT_EQ(std::count(g_commands.begin(), g_commands.end(), UINT(LBN_DBLCLK)), 1);
}

TEST_F(ListTest, FixedHeaderIgnoresPressesAndDrags) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &parent, 1));
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
  list.InsertColumn(1, "Size", LVCFMT_LEFT, 80);
  CHeaderCtrlEx header;
  ASSERT_TRUE(header.SubclassWindow(list.GetHeaderCtrl()->GetSafeHwnd()) || header.GetSafeHwnd());
  header.SetResizable(false);
  // Press on the border between the columns and drag: the width stays.
  header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 5));
  header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(160, 5));
  header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(160, 5));
  // With resizing allowed, the drag of 60 pixels to the right would have made the column 160 wide.
  EXPECT_EQ(list.GetColumnWidth(0), 100);

  // The first colour is the frame and the second the fill: RGB(10, 20, 30) is 0x0A141E in the
  // image's channel order.
  header.SetColors(RGB(255, 255, 255), RGB(10, 20, 30), RGB(0, 0, 0));
  CRect client;
  header.GetClientRect(&client);
  const plat::Image image =
      RenderOffscreen(client.Width(), client.Height(), 0xFF000000u, [&](CDC& dc) { header.PaintTo(&dc); });
  EXPECT_EQ(image.pixels[0] & 0xFFFFFF, 0xFFFFFFu);                           // frame
  // Row 2 is below the frame line and x = 90 is within the first column, 100 wide. The columns end
  // at 100 + 80 = 180, so x = 250 on the next line tests the empty part.
  EXPECT_EQ(image.pixels[std::size_t(image.width) * 2 + 90] & 0xFFFFFF, 0x0A141Eu);  // fill
  EXPECT_EQ(image.pixels[std::size_t(image.width) * 2 + 250] & 0xFFFFFF, 0x0A141Eu);  // right of the columns
  // The header window belongs to the list. Letting go of it here keeps the wrapper's destructor
  // from destroying it, and the list then takes it down itself.
  header.UnsubclassWindow();
}

}  // namespace
