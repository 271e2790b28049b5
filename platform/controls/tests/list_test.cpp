/*
 * Drives list boxes and combo boxes through window messages, injected clicks and keys, and checks
 * the answers, the row geometry and the notifications that reach the parent. Every test creates
 * its own Host, adds one control to it and fills that control with rows. The Host records what the
 * control sends, so several tests clear the record right before the step whose events they
 * compare. Selections made by message must stay silent, while the same change made by mouse or
 * keyboard must be reported, in a fixed order.
 */
#include <gtest/gtest.h>

#include "ctl_test_util.h"

using namespace ctltest;

namespace {

TEST(ListBox, SortedStringsItemDataAndSearch) {
  Host host;
  HWND list = host.Add(WC_LISTBOX, "", LBS_SORT | LBS_NOTIFY | WS_BORDER, 10, 10, 120, 100, 600);
  // The strings go in unsorted; LBS_SORT places them as Apple 0, fig 1, pear 2, and the indexes
  // used below depend on that order.
  for (const char* s : {"pear", "Apple", "fig"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  char text[32] = {};
  SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Apple");
  EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 2, 0), 4);
  // A start index of -1 searches from the first row. LB_FINDSTRING matches a prefix without regard
  // to case, so "FI" finds "fig" at 1, while the exact search needs the whole string and fails on
  // "fi".
  EXPECT_EQ(SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("FI")), 1);
  EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("fi")), LB_ERR);
  SendMessage(list, LB_SETITEMDATA, 1, 1234);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 1234);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 7, 0), LB_ERR);
  // The delete answers the number of rows left, 2. "fig" moves from index 1 to 0 and must bring
  // its 1234 along.
  EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 0, 0), 1234);
}

TEST(ListBox, ClicksAndKeysReportSelectionChangesAndDoubleClicks) {
  Host host;
  HWND list = host.Add(WC_LISTBOX, "", LBS_NOTIFY, 10, 10, 120, 100, 601);
  for (const char* s : {"a", "b", "c"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  // Program changes are silent.
  SendMessage(list, LB_SETCURSEL, 0, 0);
  host.events.clear();
  RECT row;
  SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  const POINT inRow{row.left + 5, (row.top + row.bottom) / 2};
  Click(list, inRow);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
  // The double click is sent as a message at the same point, so it does not depend on click
  // timing. Row 1 is already selected, hence LBN_DBLCLK comes without another LBN_SELCHANGE.
  SendMessage(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(inRow.x, inRow.y));
  Key(VK_DOWN);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
  Key(VK_DOWN);  // already at the end: no change
  std::vector<UINT> codes;
  // The first click also gives the list the focus, which the later keys need; that notice is
  // dropped here because the comparison is about selection.
  for (const Event& e : host.Of(WM_COMMAND))
    if (e.code != LBN_SETFOCUS) codes.push_back(e.code);
  EXPECT_EQ(codes, (std::vector<UINT>{LBN_SELCHANGE, LBN_DBLCLK, LBN_SELCHANGE}));
}

TEST(ListBox, OwnerDrawVariableMeasuresEachRowAndDrawsStackedRects) {
  Host host;
  // Rows 0, 1 and 2 get heights 10, 15 and 20. The callback has to be in place before rows are
  // added, since a variable-height list measures a row when it is inserted.
  host.measure = [](const MEASUREITEMSTRUCT& mis) { return 10u + 5u * mis.itemID; };
  HWND list = host.Add(WC_LISTBOX, "", LBS_OWNERDRAWVARIABLE | LBS_NOTIFY, 10, 10, 120, 100, 602);
  // An owner-drawn list without LBS_HASSTRINGS keeps the LPARAM itself as item data and does not
  // read it as a string pointer.
  for (LPARAM data : {11, 22, 33}) SendMessage(list, LB_ADDSTRING, 0, data);
  const auto measures = host.Of(WM_MEASUREITEM);
  ASSERT_EQ(measures.size(), 3u);
  EXPECT_EQ(measures[2].item, 2u);
  EXPECT_EQ(measures[2].pos, 33);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 22);
  SendMessage(list, LB_SETCURSEL, 1, 0);
  host.events.clear();
  // Invalidating everything and updating at once paints synchronously, so the record holds one
  // full pass with one draw per row.
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  const auto draws = host.Of(WM_DRAWITEM);
  ASSERT_EQ(draws.size(), 3u);
  // Every top is the sum of the heights above it: 0, then 10, then 10 + 15 = 25. The last row ends
  // at 45, inside the 100 pixel control, so all three are drawn.
  const int tops[] = {0, 10, 25};
  const int heights[] = {10, 15, 20};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(draws[i].code, static_cast<UINT>(ODT_LISTBOX));
    EXPECT_EQ(draws[i].item, i);
    EXPECT_EQ(draws[i].rect.top, tops[i]);
    EXPECT_EQ(draws[i].rect.bottom - draws[i].rect.top, heights[i]);
    EXPECT_EQ(draws[i].rect.right, 120);
    EXPECT_EQ(draws[i].pos, static_cast<int>(11 * (i + 1)));
  }
  EXPECT_EQ(draws[0].state, 0u);
  EXPECT_EQ(draws[1].state & ODS_SELECTED, static_cast<UINT>(ODS_SELECTED));
}

TEST(ListBox, OwnerDrawFixedAsksOnceForTheRowHeight) {
  Host host;
  host.measure = [](const MEASUREITEMSTRUCT&) { return 30u; };
  HWND list = host.Add(WC_LISTBOX, "", LBS_OWNERDRAWFIXED, 10, 10, 120, 100, 603);
  for (LPARAM data : {1, 2}) SendMessage(list, LB_ADDSTRING, 0, data);
  // All rows of a fixed list share one height, so two insertions still lead to a single request.
  EXPECT_EQ(host.Of(WM_MEASUREITEM).size(), 1u);
  EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 0, 0), 30);
  RECT row;
  SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  EXPECT_EQ(row.top, 30);
}

TEST(ListBox, MultipleSelectionTogglesRows) {
  Host host;
  HWND list = host.Add(WC_LISTBOX, "", LBS_MULTIPLESEL | LBS_NOTIFY, 10, 10, 120, 100, 604);
  for (const char* s : {"a", "b", "c"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  RECT row0, row2;
  SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row0));
  SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row2));
  Click(list, POINT{5, row0.top + 2});
  Click(list, POINT{5, row2.top + 2});
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 2);
  // The buffer has room for four indexes but two rows are selected; the answer is the number
  // written, in ascending order, so items starts with 0, 2.
  int items[4] = {};
  EXPECT_EQ(SendMessage(list, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 2);
  EXPECT_EQ(items[1], 2);
  Click(list, POINT{5, row0.top + 2});
  EXPECT_EQ(SendMessage(list, LB_GETSEL, 0, 0), 0);
}

TEST(ComboBox, DropListChoiceSendsSelectionNoticesInOrder) {
  Host host;
  HWND combo = host.Add(WC_COMBOBOX, "", CBS_DROPDOWNLIST, 10, 10, 120, 150, 700);
  for (const char* s : {"red", "green", "blue"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessage(combo, CB_SETITEMDATA, 2, 77);
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  EXPECT_TRUE(host.Of(WM_COMMAND).empty());  // program changes are silent
  EXPECT_EQ(TextOf(combo), "red");
  RECT wr;
  GetWindowRect(combo, &wr);
  // The 150 given at creation includes the room for the dropped list; the closed window must be
  // only as tall as its field.
  EXPECT_LT(wr.bottom - wr.top, 40);  // the field, not the list height

  Click(combo, Centre(combo));
  ASSERT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  HWND popup = FindWindow("ComboLBox", nullptr);
  ASSERT_NE(popup, nullptr);
  const int row = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
  // Skips one pixel of border and two whole rows, then goes half a row down. With 16 pixel rows
  // that is y = 1 + 32 + 8 = 41, inside row 2, "blue".
  Click(popup, POINT{10, 1 + row * 2 + row / 2});
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, SendMessage(combo, CB_GETCURSEL, 0, 0), 0), 77);
  EXPECT_EQ(TextOf(combo), "blue");
  EXPECT_EQ(host.Codes(WM_COMMAND),
            (std::vector<UINT>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));

  host.events.clear();
  // With the list closed, Up moves the selection from 2 to 1 directly, so none of the drop-down or
  // closing notices may appear.
  Key(VK_UP);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(host.Codes(WM_COMMAND), (std::vector<UINT>{CBN_SELCHANGE}));
}

TEST(ComboBox, ClosingWithoutChoiceCancels) {
  Host host;
  HWND combo = host.Add(WC_COMBOBOX, "", CBS_DROPDOWNLIST, 10, 10, 120, 150, 701);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
  SetFocus(combo);
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  // Forgets the focus and drop-down notices, leaving just what Escape causes.
  host.events.clear();
  Key(VK_ESCAPE);
  EXPECT_EQ(host.Codes(WM_COMMAND), (std::vector<UINT>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST(ComboBox, DropDownEditReportsEditChanges) {
  Host host;
  HWND combo = host.Add(WC_COMBOBOX, "", CBS_DROPDOWN, 10, 10, 120, 150, 702);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("alpha"));
  SetFocus(combo);
  host.events.clear();
  // Two typed characters give two pairs of notices, an update and then a change for each.
  Type("xy");
  EXPECT_EQ(TextOf(combo), "xy");
  EXPECT_EQ(host.Codes(WM_COMMAND),
            (std::vector<UINT>{CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}));
  EXPECT_EQ(host.Of(WM_COMMAND)[0].id, 702u);
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(TextOf(combo), "alpha");
  // Arrow keys typed into the edit move the list's selection.
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("beta"));
  host.events.clear();
  Key(VK_DOWN);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(TextOf(combo), "beta");
  EXPECT_EQ(host.Codes(WM_COMMAND), (std::vector<UINT>{CBN_SELCHANGE}));  // not an edit change
  SendMessage(combo, CB_LIMITTEXT, 3, 0);
  // Emptying the field first matters: "beta" is already longer than the new limit of 3, so nothing
  // could be typed after it.
  SetWindowText(combo, "");
  Type("12345");
  EXPECT_EQ(TextOf(combo), "123");
}

}  // namespace

namespace {

TEST(ListBox, OverflowingListShowsItsOwnScrollBar) {
  Host host;
  HWND list = host.Add(WC_LISTBOX, "", WS_VSCROLL, 10, 10, 120, 100, 605);
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("only"));
  RECT row;
  SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  EXPECT_EQ(row.right, 120);  // fits: no bar
  // Brings the total to 30 rows, more than 100 pixels can show, so the bar appears and narrows the
  // row rectangles.
  for (int i = 1; i < 30; ++i) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("row"));
  SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  EXPECT_LT(row.right, 120);
  Click(list, POINT{115, 95});  // the bar below its thumb: one page down
  const auto top = SendMessage(list, LB_GETTOPINDEX, 0, 0);
  EXPECT_GT(top, 0);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);  // no row was chosen
  Click(list, POINT{115, 85});  // still below the thumb (and not a double click): another page
  EXPECT_GT(SendMessage(list, LB_GETTOPINDEX, 0, 0), top);
  Click(list, POINT{115, 2});
  Click(list, POINT{115, 12});
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
}

}  // namespace
