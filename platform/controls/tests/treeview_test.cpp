/*
 * Drives a tree view through window messages and injected mouse input, then checks both the
 * control's state and the notifications it sent. The tree is a child of a ViewHost, which records
 * what the tree reports and replies through a hook the test can replace. Most checks share one
 * small tree of six items, so its handles are valid only once the tree has been built. Notices
 * pile up in the host until cleared, so a test clears them just before the step whose notices it
 * counts. A hook stays in force until the test replaces or resets it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "plat/imagelist.h"
#include "view_host.h"

using namespace viewtest;

namespace {

// googletest makes a new fixture for each test, so the window, the handles and the recorded
// notices do not carry over. The tree is destroyed along with the host's window.
struct TreeFixture : ::testing::Test {
  ViewHost host;
  HWND tree = nullptr;
  HTREEITEM a = nullptr, a1 = nullptr, a2 = nullptr, a2a = nullptr, b = nullptr, b1 = nullptr;

  // A (A1, A2 (A2a)), B (B1); A and A2 expanded, B collapsed.
  void Make(DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT) {
    tree = host.Add(WC_TREEVIEW, style, 10, 10, 300, 240, 70);
    // The numbers are item data and mirror the outline (A2a is the first child of 12, hence 121).
    // The tests compare them with the lParam in notices to show that the right item was reported.
    a = Insert(TVI_ROOT, "A", 1);
    a1 = Insert(a, "A1", 11);
    a2 = Insert(a, "A2", 12);
    a2a = Insert(a2, "A2a", 121);
    b = Insert(TVI_ROOT, "B", 2);
    b1 = Insert(b, "B1", 21);
    // Expansion comes after the inserts because an item without children does not expand. B is
    // left untouched, so a later test can watch its first expansion.
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a));
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a2));
    // Drops whatever building and expanding the tree reported, so that tests count from zero.
    host.notices.clear();
  }
  // Appends after the last sibling unless told otherwise, and returns the handle from the control.
  // The text needs the const_cast only because the structure also serves for reading text back.
  HTREEITEM Insert(HTREEITEM parent, const char* text, LPARAM data, HTREEITEM after = TVI_LAST) {
    TVINSERTSTRUCT in{};
    in.hParent = parent;
    in.hInsertAfter = after;
    in.item.mask = TVIF_TEXT | TVIF_PARAM;
    in.item.pszText = const_cast<char*>(text);
    in.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
  }
  // The code chooses the relation. Codes that concern the whole tree, such as the root, the caret
  // or the first visible row, are passed a null item.
  HTREEITEM Next(HTREEITEM item, UINT code) {
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  HTREEITEM Caret() { return Next(nullptr, TVGN_CARET); }
  // False means the control did not make the selection, as when the host refuses TVN_SELCHANGING.
  bool Select(HTREEITEM item) { return SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0; }
  // The item handle travels inside the rectangle itself: the prepare call stores it there and the
  // message overwrites it with the result. TRUE asks for the text part instead of the whole row.
  // The message's result is dropped, so use this only for items that are not hidden in a collapsed
  // branch.
  RECT Label(HTREEITEM item) {
    RECT rc{};
    TreeView_PrepareItemRect(&rc, item);
    SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rc));
    return rc;
  }
  std::string Text(HTREEITEM item) {
    char buffer[64] = {};
    TVITEM it{};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buffer;
    // The limit counts the terminating null, so at most 63 characters come back.
    it.cchTextMax = sizeof buffer;
    SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    return buffer;
  }
};

TEST_F(TreeFixture, SelectionChangingCanBeVetoed) {
  Make();
  ASSERT_TRUE(Select(a1));
  host.notices.clear();
  // Answers TRUE to TVN_SELCHANGING alone, which refuses the change; other notices get 0.
  host.answer = [](const NMHDR& h, LPARAM) -> LRESULT { return h.code == TVN_SELCHANGING ? TRUE : 0; };
  EXPECT_FALSE(Select(b));
  EXPECT_EQ(Caret(), a1);
  // The refused attempt is still asked about once, but no TVN_SELCHANGED follows and B does not
  // pick up the selected state.
  ASSERT_EQ(host.Of(TVN_SELCHANGING).size(), 1u);
  EXPECT_TRUE(host.Of(TVN_SELCHANGED).empty());
  EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b), TVIS_SELECTED), 0);

  // Without the hook the host answers 0, which lets the same selection through.
  host.answer = nullptr;
  host.notices.clear();
  EXPECT_TRUE(Select(b));
  EXPECT_EQ(Caret(), b);
  ASSERT_EQ(host.Of(TVN_SELCHANGED).size(), 1u);
  const NMTREEVIEW changed = host.Of(TVN_SELCHANGED)[0].tree;
  EXPECT_EQ(changed.itemOld.hItem, a1);
  EXPECT_EQ(changed.itemOld.lParam, 11);
  EXPECT_EQ(changed.itemNew.hItem, b);
  EXPECT_EQ(changed.itemNew.lParam, 2);
  // A selection made by message has no user action behind it, hence TVC_UNKNOWN; the click below
  // reports TVC_BYMOUSE.
  EXPECT_EQ(changed.action, static_cast<UINT>(TVC_UNKNOWN));
  EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a1), TVIS_SELECTED), 0);

  // A click selects by mouse, after the click notice.
  host.notices.clear();
  const RECT label = Label(a2);
  // Three pixels inside the label and halfway down it, so the click lands on the text and not on
  // the button or the indent.
  plat::test::ClickAt(tree, POINT{label.left + 3, (label.top + label.bottom) / 2});
  EXPECT_EQ(Caret(), a2);
  const std::vector<UINT> codes = host.Codes();
  const auto click = std::find(codes.begin(), codes.end(), NM_CLICK);
  const auto changing = std::find(codes.begin(), codes.end(), TVN_SELCHANGING);
  ASSERT_NE(click, codes.end());
  ASSERT_NE(changing, codes.end());
  // Both iterators point into the same vector, so comparing them compares the order in which the
  // notices arrived.
  EXPECT_LT(click, changing);
  EXPECT_EQ(host.Of(TVN_SELCHANGED)[0].tree.action, static_cast<UINT>(TVC_BYMOUSE));
}

TEST_F(TreeFixture, ExpandNoticesAndTheirVeto) {
  Make();
  // B has never been expanded: TVM_EXPAND notifies, once.
  ASSERT_TRUE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(b)));
  ASSERT_EQ(host.Of(TVN_ITEMEXPANDING).size(), 1u);
  ASSERT_EQ(host.Of(TVN_ITEMEXPANDED).size(), 1u);
  EXPECT_EQ(host.Of(TVN_ITEMEXPANDING)[0].tree.action, static_cast<UINT>(TVE_EXPAND));
  EXPECT_EQ(host.Of(TVN_ITEMEXPANDING)[0].tree.itemNew.hItem, b);
  EXPECT_EQ(host.Of(TVN_ITEMEXPANDING)[0].tree.itemNew.lParam, 2);
  EXPECT_TRUE(host.Of(TVN_ITEMEXPANDED)[0].tree.itemNew.state & TVIS_EXPANDED);
  host.notices.clear();
  SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(b));
  // B was already expanded once, and from then on TVM_EXPAND changes it without asking the host.
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(b));
  EXPECT_TRUE(host.Of(TVN_ITEMEXPANDING).empty());
  // An item without children does not expand.
  EXPECT_FALSE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(b1)));

  // The user's click on the button always asks, and the parent may refuse.
  host.answer = [](const NMHDR& h, LPARAM) -> LRESULT { return h.code == TVN_ITEMEXPANDING ? TRUE : 0; };
  const RECT label = Label(a);
  const POINT button{label.left - 10, (label.top + label.bottom) / 2};
  TVHITTESTINFO hit{};
  hit.pt = button;
  SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  // Makes sure that ten pixels left of the label really is the button; otherwise the click below
  // would test something else.
  ASSERT_EQ(hit.flags, static_cast<UINT>(TVHT_ONITEMBUTTON));
  plat::test::ClickAt(tree, button);
  ASSERT_EQ(host.Of(TVN_ITEMEXPANDING).size(), 1u);
  // A is expanded, so a click on its button asks to collapse it. The hook refuses: no
  // TVN_ITEMEXPANDED follows and A stays open.
  EXPECT_EQ(host.Of(TVN_ITEMEXPANDING)[0].tree.action, static_cast<UINT>(TVE_COLLAPSE));
  EXPECT_TRUE(host.Of(TVN_ITEMEXPANDED).empty());
  EXPECT_TRUE(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED));

  // Collapsing a branch that holds the caret moves the caret to the branch.
  host.answer = nullptr;
  // Puts the caret two levels below A, so that the collapse hides it and the control must choose a
  // new caret.
  ASSERT_TRUE(Select(a2a));
  host.notices.clear();
  plat::test::ClickAt(tree, button);
  EXPECT_FALSE(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED));
  EXPECT_EQ(Caret(), a);
  EXPECT_EQ(host.Of(TVN_ITEMEXPANDED).size(), 1u);
  EXPECT_EQ(host.Of(TVN_SELCHANGED).size(), 1u);
}

TEST_F(TreeFixture, NextVisibleOrderFollowsExpandedBranches) {
  Make();
  std::vector<std::string> order;
  // The walk starts at the first root item and follows rows as shown, so it descends into A and A2
  // but steps over B1.
  for (HTREEITEM item = Next(nullptr, TVGN_ROOT); item; item = Next(item, TVGN_NEXTVISIBLE)) order.push_back(Text(item));
  EXPECT_EQ(order, (std::vector<std::string>{"A", "A1", "A2", "A2a", "B"}));
  EXPECT_EQ(Next(b1, TVGN_NEXTVISIBLE), nullptr);  // hidden inside collapsed B
  // Going up from B leads to the deepest open item above it, A2a, not to its sibling A.
  EXPECT_EQ(Next(b, TVGN_PREVIOUSVISIBLE), a2a);
  EXPECT_EQ(Next(nullptr, TVGN_LASTVISIBLE), b);
  EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), a);
  EXPECT_EQ(Next(a2, TVGN_PARENT), a);
  EXPECT_EQ(Next(a, TVGN_PARENT), nullptr);
  EXPECT_EQ(Next(a, TVGN_CHILD), a1);
  EXPECT_EQ(Next(a1, TVGN_NEXT), a2);
  // Sibling links stay on one level: A2 is the last child of A, so there is no next one even
  // though B follows on screen.
  EXPECT_EQ(Next(a2, TVGN_NEXT), nullptr);
  EXPECT_EQ(Next(b, TVGN_PREVIOUS), a);
  // The count takes in B1, which is hidden, so it is one more than the five visible rows.
  EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 6);

  // Handles survive a trip through an integer.
  const auto asInt = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(a2a));
  EXPECT_EQ(Text(reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(asInt))), "A2a");

  // Deleting a branch removes its children with one notice each.
  host.notices.clear();
  SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a2));
  // A2 and its child A2a give one notice each, which leaves 6 - 2 = 4 items, and B becomes the row
  // after A1.
  EXPECT_EQ(host.Of(TVN_DELETEITEM).size(), 2u);
  EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(Next(a1, TVGN_NEXTVISIBLE), b);
}

TEST_F(TreeFixture, HitTestZonesAndLabelRectangles) {
  Make();
  const RECT label = Label(a2);
  ASSERT_GT(label.right, label.left);
  const int y = (label.top + label.bottom) / 2;
  RECT row{};
  TreeView_PrepareItemRect(&row, a2);
  // FALSE asks for the whole row, which starts at the client's left edge and shares its top with
  // the label.
  ASSERT_TRUE(SendMessage(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row)));
  EXPECT_EQ(row.left, 0);
  EXPECT_EQ(row.top, label.top);

  // Each case pairs a client point with the zone and item expected there. Offsets are taken from
  // measured labels, so the table does not depend on the font. The last two differ by the
  // control's height of 240: y 230 is below the five rows but still inside, y 400 is outside.
  struct Case {
    POINT pt;
    UINT flags;
    HTREEITEM item;
  } cases[] = {
      {{label.left + 2, y}, TVHT_ONITEMLABEL, a2},
      {{label.right + 5, y}, TVHT_ONITEMRIGHT, a2},
      {{label.left - 10, y}, TVHT_ONITEMBUTTON, a2},  // A2 has a child
      {{2, y}, TVHT_ONITEMINDENT, a2},
      {{label.left - 10, Label(a1).top + 2}, TVHT_ONITEMINDENT, a1},  // no children, no button
      {{20, 230}, TVHT_NOWHERE, nullptr},
      {{20, 400}, TVHT_BELOW, nullptr},
  };
  for (const Case& c : cases) {
    TVHITTESTINFO info{};
    info.pt = c.pt;
    const auto got = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(info.flags, c.flags) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(got, c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(info.hItem, c.item);
  }
  // A hidden item has no rectangle.
  RECT hidden{};
  TreeView_PrepareItemRect(&hidden, b1);
  EXPECT_FALSE(SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&hidden)));
  // Scroll information covers the visible rows.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(tree, SB_VERT, &si);
  // The range counts rows from zero, so five visible rows end at 4.
  EXPECT_EQ(si.nMax, 4);
}

TEST_F(TreeFixture, DragStartsClicksAndDisabledDrag) {
  Make();
  const RECT label = Label(a1);
  POINT start{label.left + 3, (label.top + label.bottom) / 2};
  POINT end{start.x + 30, start.y + 30};
  // The injected input takes screen coordinates, so the client points are converted first. The
  // move of 30 pixels each way comes between press and release, and pumping the queue lets the
  // tree handle all three before the checks run.
  auto drag = [&](plat::MouseButton button) {
    POINT s = start, e = end;
    ClientToScreen(tree, &s);
    ClientToScreen(tree, &e);
    plat::InjectMouseButton(button, true, s.x, s.y);
    plat::InjectMouseMove(e.x, e.y);
    plat::InjectMouseButton(button, false, e.x, e.y);
    plat::PumpPending();
  };
  drag(plat::MouseButton::Left);
  ASSERT_EQ(host.Of(TVN_BEGINDRAG).size(), 1u);
  EXPECT_EQ(host.Of(TVN_BEGINDRAG)[0].tree.itemNew.hItem, a1);
  EXPECT_EQ(host.Of(TVN_BEGINDRAG)[0].tree.itemNew.lParam, 11);
  // The drag point is where the button went down, in client coordinates, not where the pointer had
  // moved to.
  EXPECT_EQ(host.Of(TVN_BEGINDRAG)[0].tree.ptDrag.x, start.x);
  EXPECT_TRUE(host.Of(NM_CLICK).empty());  // a drag is no click
  host.notices.clear();
  drag(plat::MouseButton::Right);
  EXPECT_EQ(host.Of(TVN_BEGINRDRAG).size(), 1u);

  host.notices.clear();
  plat::test::ClickAt(tree, start, plat::MouseButton::Right);
  EXPECT_EQ(host.Of(NM_RCLICK).size(), 1u);

  // Adds the style to the existing bits at run time; the same left drag as before must then start
  // nothing.
  SetWindowLong(tree, GWL_STYLE, GetWindowLong(tree, GWL_STYLE) | TVS_DISABLEDRAGDROP);
  host.notices.clear();
  drag(plat::MouseButton::Left);
  EXPECT_TRUE(host.Of(TVN_BEGINDRAG).empty());

  HBITMAP image = plat::TreeDragBitmap(tree, a1);
  ASSERT_NE(image, nullptr);
  // The caller owns the bitmap and the image list made below, and has to free both.
  DeleteObject(image);
  auto dragImage = reinterpret_cast<HIMAGELIST>(SendMessage(tree, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(a1)));
  ASSERT_NE(dragImage, nullptr);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(dragImage, &cx, &cy);
  // The drag image is as wide as the label, so it covers the text without button or indent.
  EXPECT_EQ(cx, label.right - label.left);
  EXPECT_EQ(ImageList_GetImageCount(dragImage), 1);
  ImageList_Destroy(dragImage);
  EXPECT_EQ(SendMessage(tree, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(b1)), 0);  // hidden: no image
}

// A negative result puts x first, so larger data comes first. Comparing instead of subtracting
// avoids overflow with large values.
int CALLBACK ByDataDescending(LPARAM x, LPARAM y, LPARAM) { return x > y ? -1 : (x < y ? 1 : 0); }

TEST_F(TreeFixture, SortChildrenByTextOrByData) {
  tree = host.Add(WC_TREEVIEW, TVS_HASBUTTONS, 10, 10, 300, 240, 70);
  HTREEITEM root = Insert(TVI_ROOT, "root", 0);
  Insert(root, "banana", 2);
  Insert(root, "Apple", 3);
  Insert(root, "cherry", 1);
  auto children = [&] {
    std::vector<std::string> out;
    for (HTREEITEM c = Next(root, TVGN_CHILD); c; c = Next(c, TVGN_NEXT)) out.push_back(Text(c));
    return out;
  };
  SendMessage(tree, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(root));
  EXPECT_EQ(children(), (std::vector<std::string>{"Apple", "banana", "cherry"}));
  TVSORTCB sort{root, &ByDataDescending, 0};
  SendMessage(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
  // Descending data gives 3, 2, 1, which happens to be the text order as well. Adding "date" with
  // 9 tells the two apart: by data it goes first, by text last.
  EXPECT_EQ(children(), (std::vector<std::string>{"Apple", "banana", "cherry"}));
  sort.lParam = 0;
  Insert(root, "date", 9);
  SendMessage(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
  EXPECT_EQ(children(), (std::vector<std::string>{"date", "Apple", "banana", "cherry"}));
  // TVI_SORT inserts in place among sorted children.
  SendMessage(tree, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(root));
  Insert(root, "Blueberry", 5, TVI_SORT);
  // "Blueberry" lands between "banana" and "cherry", so case is ignored; a plain byte comparison
  // would put the capital B ahead of "banana".
  EXPECT_EQ(children(), (std::vector<std::string>{"Apple", "banana", "Blueberry", "cherry", "date"}));
}

TEST_F(TreeFixture, CustomDrawNamesEachItemByHandle) {
  Make();
  // The control reports single items only if the prepaint stage of the whole control is answered
  // with CDRF_NOTIFYITEMDRAW. Without this hook the list below would stay empty.
  host.answer = [](const NMHDR& h, LPARAM lParam) -> LRESULT {
    if (h.code != NM_CUSTOMDRAW) return 0;
    const auto* cd = reinterpret_cast<const NMTVCUSTOMDRAW*>(lParam);
    return cd->nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
  };
  Select(a2);
  SetFocus(tree);
  host.notices.clear();
  Paint(tree);
  std::vector<Notice> items;
  for (const Notice& n : host.Of(NM_CUSTOMDRAW))
    if (n.treeDraw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) items.push_back(n);
  // One item stage for each visible row in display order: A, A1, A2, A2a, B. Index 2 is therefore
  // A2 at level 1 and index 3 is A2a at level 2, with roots at level 0.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(items[2].treeDraw.nmcd.dwItemSpec), a2);
  EXPECT_EQ(items[2].treeDraw.nmcd.lItemlParam, 12);
  EXPECT_EQ(items[2].treeDraw.iLevel, 1);
  EXPECT_EQ(items[3].treeDraw.iLevel, 2);
  EXPECT_TRUE(items[2].treeDraw.nmcd.uItemState & CDIS_SELECTED);
  EXPECT_FALSE(items[1].treeDraw.nmcd.uItemState & CDIS_SELECTED);
}

}  // namespace
