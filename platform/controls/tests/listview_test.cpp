/*
 * Checks report-mode list views, their header and a tree view by message and by injected input:
 * sorting, selection, painting, hit tests, check boxes, label editing and icons. ListFixture wraps
 * the list view messages in small helpers that all act on the window created by Make, so Make has
 * to run first. The ViewHost parent records incoming notifications and messages, and its answer
 * callback supplies the replies with which a test can veto a change or ask for further drawing
 * stages. Tests clear the recorded notices before the action under test, since earlier setup also
 * adds to them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "plat/imagelist.h"
#include "view_host.h"

using namespace viewtest;

namespace {

// Holds one list with three columns of widths 100, 0 and 120. The middle one is hidden on purpose:
// column 2 therefore starts at x = 100 and the row ends at 220, numbers that the geometry and
// drawing tests rely on.
struct ListFixture : ::testing::Test {
  ViewHost host;
  HWND list = nullptr;
  int columns = 0;

  HWND Make(DWORD style = 0, DWORD exStyle = LVS_EX_FULLROWSELECT) {
    list = host.Add(WC_LISTVIEW, LVS_REPORT | style, 10, 10, 400, 300, 50);
    // A zero mask in wParam makes the message replace the whole extended style rather than
    // selected bits. Full-row selection is the default, so a click on any column counts as a click
    // on the row.
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, exStyle);
    AddColumn("Name", 100);
    AddColumn("Hidden", 0);
    AddColumn("Place", 120);
    return list;
  }
  void AddColumn(const char* text, int width) {
    LVCOLUMN col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = const_cast<char*>(text);
    col.cx = width;
    // The counter serves as the insertion index and then advances, so columns are always appended
    // in call order.
    SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(columns++), reinterpret_cast<LPARAM>(&col));
  }
  // Appends a row by inserting at the current item count and returns its index. The data value is
  // what sorting compares and what notices carry; the place text goes to sub-item 2, past the
  // hidden column.
  int AddRow(const std::string& text, LPARAM data, const std::string& place = "") {
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<char*>(text.c_str());
    item.lParam = data;
    const int row = static_cast<int>(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
    LVITEM sub{};
    sub.iSubItem = 2;
    sub.pszText = const_cast<char*>(place.c_str());
    // LVM_SETITEMTEXT takes the row from wParam and just the sub-item and text from the structure,
    // which is why no mask is set.
    SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
    return row;
  }
  std::string Text(int row, int sub = 0) {
    char buffer[128] = {};
    LVITEM item{};
    item.iSubItem = sub;
    item.pszText = buffer;
    // Text longer than the buffer is cut, with the last place kept for the terminator. A char is
    // one byte, so sizeof equals the character count.
    item.cchTextMax = sizeof buffer;
    SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
  }
  // The default mask covers the low 16 bits, which hold the selection and focus flags as well as
  // the state image index in the top four of them.
  UINT State(int row, UINT mask = 0xFFFF) {
    return static_cast<UINT>(SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), mask));
  }
  void SetState(int row, UINT state, UINT mask) {
    LVITEM item{};
    item.state = state;
    // Bits outside the mask keep their value; a bit that is in the mask but not in state is
    // cleared.
    item.stateMask = mask;
    SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  POINT RowPoint(int row, int x = 20) {
    RECT rc{};
    // The message reads the wanted kind of rectangle from left before it overwrites the structure
    // with the result. The caller's x passes through unchanged; only y comes from the row's
    // middle.
    rc.left = LVIR_BOUNDS;
    SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rc));
    return POINT{x, (rc.top + rc.bottom) / 2};
  }
};

// Comparing instead of subtracting avoids overflow when the pointer-sized values are narrowed to
// int. The third argument is the wParam of LVM_SORTITEMS: for 10 and 30 the answer is -1 with 0
// and 1 with a nonzero value.
int CALLBACK ByData(LPARAM a, LPARAM b, LPARAM descending) {
  const int order = a < b ? -1 : (a > b ? 1 : 0);
  return descending ? -order : order;
}

TEST_F(ListFixture, SortItemsOrdersRowsByTheirDataAndCarriesStatesAlong) {
  Make();
  AddRow("thirty", 30, "c");
  AddRow("ten", 10, "a");
  AddRow("twenty", 20, "b");
  // Selection, focus and the selection mark all sit on "thirty" at index 0; the ascending sort
  // moves that row to index 2, and each of them has to follow.
  SetState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SendMessage(list, LVM_SETSELECTIONMARK, 0, 0);

  ASSERT_TRUE(SendMessage(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&ByData)));
  EXPECT_EQ(Text(0), "ten");
  EXPECT_EQ(Text(1), "twenty");
  EXPECT_EQ(Text(2), "thirty");
  EXPECT_EQ(Text(2, 2), "c");  // sub-items travel with their row
  EXPECT_EQ(State(2) & (LVIS_SELECTED | LVIS_FOCUSED), static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
  // Starting at -1 includes row 0 in the search, so an answer of 2 also shows that neither earlier
  // row is selected.
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTIONMARK, 0, 0), 2);

  SendMessage(list, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(&ByData));
  EXPECT_EQ(Text(0), "thirty");
  EXPECT_EQ(Text(2), "ten");
  // Equal keys keep their order.
  AddRow("ten again", 10);
  // Before this sort the rows read thirty, twenty, ten, ten again. Both tens compare as equal, so
  // their order afterwards holds only if the sort is stable.
  SendMessage(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&ByData));
  EXPECT_EQ(Text(0), "ten");
  EXPECT_EQ(Text(1), "ten again");
}

TEST_F(ListFixture, ClickingRowsSendsSelectionNoticesThenClick) {
  Make();
  AddRow("a", 1);
  AddRow("b", 2);
  host.notices.clear();
  plat::test::ClickAt(list, RowPoint(0));
  std::vector<Notice> changed = host.Of(LVN_ITEMCHANGED);
  ASSERT_FALSE(changed.empty());
  // Focus and selection may be reported together or in separate notices, so the loop looks for a
  // notice in which row 0 goes from unselected to selected instead of expecting a certain
  // position.
  bool selectedFirst = false;
  for (const Notice& n : changed)
    if (n.list.iItem == 0 && (n.list.uNewState & LVIS_SELECTED) && !(n.list.uOldState & LVIS_SELECTED)) selectedFirst = true;
  EXPECT_TRUE(selectedFirst);
  EXPECT_EQ(changed.front().list.lParam, 1);
  EXPECT_EQ(changed.front().list.uChanged, static_cast<UINT>(LVIF_STATE));
  ASSERT_EQ(host.Of(NM_CLICK).size(), 1u);
  EXPECT_EQ(host.Of(NM_CLICK)[0].activate.iItem, 0);
  // The click comes after the selection notices.
  const std::vector<UINT> codes = host.Codes();
  const auto click = std::find(codes.begin(), codes.end(), NM_CLICK);
  // Searches from the click to the end of the list; reaching the end means no selection notice
  // came after it.
  EXPECT_EQ(std::find(click, codes.end(), LVN_ITEMCHANGED), codes.end());

  // Another row: the first loses its selection with its own notice.
  host.notices.clear();
  plat::test::ClickAt(list, RowPoint(1));
  bool deselected = false;
  for (const Notice& n : host.Of(LVN_ITEMCHANGED))
    if (n.list.iItem == 0 && (n.list.uOldState & LVIS_SELECTED) && !(n.list.uNewState & LVIS_SELECTED)) deselected = true;
  EXPECT_TRUE(deselected);
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(State(1, LVIS_FOCUSED), static_cast<UINT>(LVIS_FOCUSED));
  EXPECT_EQ(State(0, LVIS_FOCUSED), 0u);

  // Ctrl adds to the selection; a right click reports NM_RCLICK with the row.
  POINT p = RowPoint(0);
  // Injected mouse events use screen coordinates, while RowPoint answers client coordinates.
  ClientToScreen(list, &p);
  // The Ctrl press is queued before the button goes down and its release after the button comes
  // up, so the click counts as a Ctrl click once the queue is pumped.
  plat::InjectKey(VK_CONTROL, true);
  plat::InjectMouseButton(plat::MouseButton::Left, true, p.x, p.y);
  plat::InjectMouseButton(plat::MouseButton::Left, false, p.x, p.y);
  plat::InjectKey(VK_CONTROL, false);
  plat::PumpPending();
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);
  host.notices.clear();
  plat::test::ClickAt(list, RowPoint(1), plat::MouseButton::Right);
  ASSERT_EQ(host.Of(NM_RCLICK).size(), 1u);
  EXPECT_EQ(host.Of(NM_RCLICK)[0].activate.iItem, 1);
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);  // right click on a selected row keeps the group
}

TEST_F(ListFixture, VetoedChangeAndSingleSelection) {
  Make(LVS_SINGLESEL);
  AddRow("a", 1);
  AddRow("b", 2);
  // Row 0 is selected before the veto is installed, so that the refused click on row 1 has an
  // existing selection to compete with.
  SetState(0, LVIS_SELECTED, LVIS_SELECTED);
  // Answering TRUE to LVN_ITEMCHANGING refuses the change. Only row 1 is protected; row 0 may
  // still change during the same click.
  host.answer = [](const NMHDR& h, LPARAM lParam) -> LRESULT {
    if (h.code != LVN_ITEMCHANGING) return 0;
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
    return nm->iItem == 1 ? TRUE : FALSE;  // row 1 may not change
  };
  host.notices.clear();
  plat::test::ClickAt(list, RowPoint(1));
  EXPECT_EQ(State(1, LVIS_SELECTED), 0u);
  // A refused change must not be announced as done.
  for (const Notice& n : host.Of(LVN_ITEMCHANGED)) EXPECT_NE(n.list.iItem, 1);
  host.answer = nullptr;
  plat::test::ClickAt(list, RowPoint(1));
  EXPECT_EQ(State(1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
  EXPECT_EQ(State(0, LVIS_SELECTED), 0u);
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  // A double click reports the row.
  host.notices.clear();
  plat::test::DoubleClick(list);
  EXPECT_EQ(host.Of(NM_DBLCLK).size(), 1u);
}

TEST_F(ListFixture, OwnerDrawnRowsGetTheirStatesAndTheMeasuredHeight) {
  // Has to be set before Make, because the fixed height is already asked for while the list is
  // being created, before there are any rows.
  host.measuredHeight = 24;
  Make(LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS);
  EXPECT_FALSE(host.Messages(WM_MEASUREITEM).empty());
  AddRow("a", 11);
  AddRow("b", 22);
  AddRow("c", 33);
  // Row 1 is expected with ODS_FOCUS as well as ODS_SELECTED, and the focus state is shown while
  // the list has the keyboard focus.
  SetFocus(list);
  SetState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  host.notices.clear();
  Paint(list);
  std::vector<Notice> draws = host.Messages(WM_DRAWITEM);
  ASSERT_EQ(draws.size(), 3u);
  for (std::size_t i = 0; i < draws.size(); ++i) {
    const DRAWITEMSTRUCT& d = draws[i].draw;
    EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_LISTVIEW));
    EXPECT_EQ(d.CtlID, 50u);
    EXPECT_EQ(d.itemID, i);
    EXPECT_EQ(d.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(d.itemData, (i + 1) * 11);
    EXPECT_EQ(d.rcItem.bottom - d.rcItem.top, 24);
    EXPECT_EQ(d.hwndItem, list);
  }
  EXPECT_EQ(draws[0].draw.itemState, 0u);
  EXPECT_EQ(draws[1].draw.itemState, static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
  EXPECT_EQ(draws[2].draw.itemState, 0u);
  EXPECT_EQ(draws[1].draw.rcItem.top, draws[0].draw.rcItem.bottom);

  // The height is asked again after the window moved or changed size.
  host.notices.clear();
  host.measuredHeight = 30;
  // SWP_NOMOVE makes the two zeros irrelevant; the size change from 400 by 300 to 380 by 280 is
  // what triggers the new measurement.
  SetWindowPos(list, nullptr, 0, 0, 380, 280, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_FALSE(host.Messages(WM_MEASUREITEM).empty());
  host.notices.clear();
  Paint(list);
  draws = host.Messages(WM_DRAWITEM);
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws[0].draw.rcItem.bottom - draws[0].draw.rcItem.top, 30);
}

TEST_F(ListFixture, CustomDrawWalksItemAndSubItemStages) {
  Make();
  AddRow("a", 7, "x");
  // The reply to one stage decides whether later ones are sent. The first asks for row stages and
  // a closing notice, the row stage asks for sub-items and its own closing notice, and everything
  // else takes the default drawing.
  host.answer = [](const NMHDR& h, LPARAM lParam) -> LRESULT {
    if (h.code != NM_CUSTOMDRAW) return 0;
    const auto* cd = reinterpret_cast<const NMLVCUSTOMDRAW*>(lParam);
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    return CDRF_DODEFAULT;
  };
  host.notices.clear();
  Paint(list);
  std::vector<std::pair<DWORD, int>> stages;
  for (const Notice& n : host.Of(NM_CUSTOMDRAW)) stages.emplace_back(n.listDraw.nmcd.dwDrawStage, n.listDraw.iSubItem);
  // One row gives a nested sequence: control begins, row begins, sub-items 0 and 2, row ends,
  // control ends. Leaving out a request flag in the callback would remove the matching entries.
  const std::vector<std::pair<DWORD, int>> expected = {
      {CDDS_PREPAINT, 0},
      {CDDS_ITEMPREPAINT, 0},
      {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0},
      {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 2},  // the zero-width column is not drawn
      {CDDS_ITEMPOSTPAINT, 0},
      {CDDS_POSTPAINT, 0}};
  EXPECT_EQ(stages, expected);
  // Index 1 is the row's own prepaint stage, where dwItemSpec is the row index and lItemlParam the
  // data given to AddRow.
  const NMLVCUSTOMDRAW item = host.Of(NM_CUSTOMDRAW)[1].listDraw;
  EXPECT_EQ(item.nmcd.dwItemSpec, 0u);
  EXPECT_EQ(item.nmcd.lItemlParam, 7);
}

TEST_F(ListFixture, HitTestsAndRectanglesSkipZeroWidthColumns) {
  Make();
  AddRow("a", 1, "p");
  AddRow("b", 2, "q");
  RECT bounds{};
  bounds.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessage(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&bounds)));
  EXPECT_EQ(bounds.right - bounds.left, 220);
  RECT sub{};
  // LVM_GETSUBITEMRECT reads its input from the output structure: the sub-item index from top and
  // the kind of rectangle from left. The row comes from wParam.
  sub.top = 2;
  sub.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessage(list, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&sub)));
  EXPECT_EQ(sub.left, 100);
  EXPECT_EQ(sub.right, 220);

  // The x values sit on the edges: 100 is the first pixel of the third column, 219 is the last
  // pixel of the row, and 300 lies beyond its end at 220, where both indexes must be -1.
  struct Case {
    int x;
    int row;
    int item;
    int subItem;
    UINT flags;
  } cases[] = {
      {20, 1, 1, 0, LVHT_ONITEMLABEL},
      {100, 1, 1, 2, LVHT_ONITEMLABEL},  // the hidden column has no pixels
      {219, 0, 0, 2, LVHT_ONITEMLABEL},
      {300, 0, -1, -1, LVHT_NOWHERE},
  };
  for (const Case& c : cases) {
    LVHITTESTINFO info{};
    info.pt = RowPoint(c.row, c.x);
    const int got = static_cast<int>(SendMessage(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(got, c.item) << c.x;
    EXPECT_EQ(info.iItem, c.item) << c.x;
    EXPECT_EQ(info.iSubItem, c.subItem) << c.x;
    // LVHT_ONITEM combines the icon, label and state icon bits, so the mask keeps the exact part
    // that was hit and drops unrelated flags. Streaming x names the failing case.
    EXPECT_EQ(info.flags & (LVHT_ONITEM | LVHT_NOWHERE), c.flags) << c.x;
  }
  LVHITTESTINFO below{};
  // Inside the 300 pixel control but well below its two rows.
  below.pt = POINT{20, 250};
  EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&below)), -1);
  EXPECT_EQ(below.flags, static_cast<UINT>(LVHT_NOWHERE));
}

TEST_F(ListFixture, CheckBoxesToggleByClickAndSpace) {
  Make(0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  AddRow("a", 1);
  // The macro shifts the image index into bits 12 to 15: index 1, 0x1000, is the empty box and
  // index 2, 0x2000, the ticked one. Check state is thus an ordinary item state and is reported
  // like one.
  EXPECT_EQ(State(0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  LVHITTESTINFO info{};
  info.pt = RowPoint(0, 10);
  SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  // Confirms that x = 10 really falls on the box; otherwise the click below would select the row
  // and prove nothing about toggling.
  ASSERT_EQ(info.flags, static_cast<UINT>(LVHT_ONITEMSTATEICON));
  host.notices.clear();
  plat::test::ClickAt(list, info.pt);
  EXPECT_EQ(State(0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  ASSERT_FALSE(host.Of(LVN_ITEMCHANGED).empty());
  EXPECT_EQ(host.Of(LVN_ITEMCHANGED)[0].list.uNewState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
  // Space acts on the focused row and reaches the list only when the window has the keyboard
  // focus, so both are set. The second toggle returns the image from 2 to 1.
  SetState(0, LVIS_FOCUSED, LVIS_FOCUSED);
  SetFocus(list);
  plat::test::Key(VK_SPACE);
  EXPECT_EQ(State(0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
}

TEST_F(ListFixture, LabelEditingWithF2AcceptsOrCancels) {
  Make(LVS_EDITLABELS);
  AddRow("old", 1);
  // F2 edits the focused row, so the row needs the focus state and the list the keyboard focus.
  SetState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  SetFocus(list);
  // The parent has to answer TRUE to LVN_ENDLABELEDIT for the new text to be stored; the zero
  // reply to LVN_BEGINLABELEDIT allows the editor to open.
  host.answer = [](const NMHDR& h, LPARAM) -> LRESULT { return h.code == LVN_ENDLABELEDIT ? TRUE : 0; };
  plat::test::Key(VK_F2);
  HWND edit = reinterpret_cast<HWND>(SendMessage(list, LVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(host.Of(LVN_BEGINLABELEDIT).size(), 1u);
  // The result is "new" and not "oldnew", because the editor opens with the old label selected and
  // typing replaces it.
  plat::test::Type("new");
  plat::test::Key(VK_RETURN);
  ASSERT_EQ(host.Of(LVN_ENDLABELEDIT).size(), 1u);
  EXPECT_EQ(host.Of(LVN_ENDLABELEDIT)[0].text, "new");
  EXPECT_EQ(Text(0), "new");
  EXPECT_FALSE(IsWindow(edit));
  // The second F2 below depends on the focus having returned to the list.
  EXPECT_EQ(GetFocus(), list);

  // Escape: the parent hears of no text and the label stays.
  host.notices.clear();
  plat::test::Key(VK_F2);
  plat::test::Type("other");
  plat::test::Key(VK_ESCAPE);
  ASSERT_EQ(host.Of(LVN_ENDLABELEDIT).size(), 1u);
  EXPECT_TRUE(host.Of(LVN_ENDLABELEDIT)[0].textNull);
  EXPECT_EQ(Text(0), "new");
  // A parent that refuses the start gets no editor.
  host.answer = [](const NMHDR& h, LPARAM) -> LRESULT { return h.code == LVN_BEGINLABELEDIT ? TRUE : 0; };
  EXPECT_EQ(SendMessage(list, LVM_EDITLABEL, 0, 0), 0);
}

TEST_F(ListFixture, ColumnHeaderClickReportsTheColumnAndFixedHeadersIgnoreSizing) {
  Make();
  HWND header = reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  RECT rc{};
  SendMessage(header, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rc));
  host.notices.clear();
  plat::test::ClickAt(header, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
  ASSERT_EQ(host.Of(LVN_COLUMNCLICK).size(), 1u);
  EXPECT_EQ(host.Of(LVN_COLUMNCLICK)[0].list.iSubItem, 2);
  EXPECT_EQ(host.Of(LVN_COLUMNCLICK)[0].list.iItem, -1);

  // Dragging the first divider sizes the column; with HDS_NOSIZING nothing moves.
  auto drag = [&](int fromX, int toX) {
    // Presses at one x, moves and releases at the other, then pumps. The points are header client
    // coordinates and are converted because injection works on the screen.
    POINT a{fromX, 5}, b{toX, 5};
    ClientToScreen(header, &a);
    ClientToScreen(header, &b);
    plat::InjectMouseButton(plat::MouseButton::Left, true, a.x, a.y);
    plat::InjectMouseMove(b.x, b.y);
    plat::InjectMouseButton(plat::MouseButton::Left, false, b.x, b.y);
    plat::PumpPending();
  };
  // x = 99 is the last pixel of the 100 wide first column. Moving 40 pixels to the right gives a
  // width of 140 and puts the divider at 139 for the next drag.
  drag(99, 139);
  EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0), 140);
  // The bit is added to the current style so the header keeps its other flags. Without it the next
  // drag, 79 pixels to the left, would shrink the column.
  SetWindowLong(header, GWL_STYLE, GetWindowLong(header, GWL_STYLE) | HDS_NOSIZING);
  drag(139, 60);
  EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0), 140);
}

TEST(Header, OwnerDrawnItemsAreDrawnByTheParentAndButtonlessHeadersSendNoClicks) {
  ViewHost host;
  // Created with no style flags, so HDS_BUTTONS is missing and the click at x = 50, well inside
  // the 120 wide item, must not produce HDN_ITEMCLICK.
  HWND header = host.Add(WC_HEADER, 0, 0, 0, 300, 24, 60);
  HDITEM item{};
  item.mask = HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
  item.cxy = 120;
  item.fmt = HDF_OWNERDRAW;
  item.lParam = 99;
  SendMessage(header, HDM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  host.notices.clear();
  Paint(header);
  const std::vector<Notice> draws = host.Messages(WM_DRAWITEM);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].draw.CtlType, static_cast<UINT>(ODT_HEADER));
  EXPECT_EQ(draws[0].draw.itemData, 99u);
  EXPECT_EQ(draws[0].draw.rcItem.right, 120);
  plat::test::ClickAt(header, POINT{50, 10});
  EXPECT_TRUE(host.Of(HDN_ITEMCLICK).empty());
}

}  // namespace

namespace {

// A one-image list of a solid colour.
HIMAGELIST SolidImages(COLORREF colour, int size) {
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32, 1, 0);
  HDC screen = GetDC(nullptr);
  // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
  // one compatible with that would lose the colour.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, size, size};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  // The bitmap has to be out of the DC before the image list can read it. ImageList_Add copies the
  // pixels, so the bitmap is deleted afterwards, and the caller gets the list to destroy.
  SelectObject(dc, old);
  DeleteDC(dc);
  ImageList_Add(list, bitmap, nullptr);
  DeleteObject(bitmap);
  return list;
}

COLORREF PixelOf(HWND hwnd, POINT p) {
  // A window DC from GetDC uses client coordinates, the same system as the item rectangles, so
  // points need no conversion. The window has to be painted before the pixel means anything.
  HDC dc = GetDC(hwnd);
  const COLORREF c = GetPixel(dc, p.x, p.y);
  ReleaseDC(hwnd, dc);
  return c;
}

TEST(ViewImages, SmallIconsOfListRowsAndTreeItemsAreDrawnAndHit) {
  ViewHost host;
  HWND list = host.Add(WC_LISTVIEW, LVS_REPORT, 0, 0, 300, 200, 1);
  LVCOLUMN col{};
  col.mask = LVCF_WIDTH;
  col.cx = 150;
  SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&col));
  HIMAGELIST red = SolidImages(RGB(255, 0, 0), 16);
  SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(red));
  LVITEM item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.pszText = const_cast<char*>("row");
  item.iImage = 0;
  SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  RECT icon{};
  icon.left = LVIR_ICON;
  ASSERT_TRUE(SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon)));
  EXPECT_EQ(icon.right - icon.left, 16);
  Paint(list);
  const POINT middle{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
  EXPECT_EQ(PixelOf(list, middle), RGB(255, 0, 0));
  // Reuses the pixel that was just seen to be red, so drawing and hit testing have to agree on
  // where the icon is.
  LVHITTESTINFO hit{};
  hit.pt = middle;
  SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_ONITEMICON));

  HWND tree = host.Add(WC_TREEVIEW, TVS_HASBUTTONS, 0, 210, 300, 150, 2);
  HIMAGELIST green = SolidImages(RGB(0, 255, 0), 16);
  SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(green));
  TVINSERTSTRUCT in{};
  in.hParent = TVI_ROOT;
  in.hInsertAfter = TVI_LAST;
  // The zeroed structure makes both the normal and the selected image index 0, so the node shows
  // the green image whether it is selected or not.
  in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  in.item.pszText = const_cast<char*>("node");
  auto node = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
  RECT label{};
  // TVM_GETITEMRECT takes the item handle from the rectangle it is about to fill, so the handle is
  // put there first. TRUE then asks for the label alone instead of the whole line.
  TreeView_PrepareItemRect(&label, node);
  SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label));
  Paint(tree);
  // The icon stands directly left of the label and is 16 pixels wide, so 9 pixels to the left
  // lands near its middle.
  const POINT iconPoint{label.left - 9, (label.top + label.bottom) / 2};
  EXPECT_EQ(PixelOf(tree, iconPoint), RGB(0, 255, 0));
  TVHITTESTINFO info{};
  info.pt = iconPoint;
  SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.flags, static_cast<UINT>(TVHT_ONITEMICON));
  DestroyWindow(list);
  DestroyWindow(tree);
  ImageList_Destroy(red);
  ImageList_Destroy(green);
}

}  // namespace
