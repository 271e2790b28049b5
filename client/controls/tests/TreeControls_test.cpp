// Selection rules, the veto, collapse deselection, keyboard ranges, the
// rubber band, the lock and drop outcomes of the tree controls, driven by
// scripted clicks and keys.
#include <gtest/gtest.h>

#include "LockableTreeCtrl.h"
#include "MultiTree.h"
#include "TreeCtrlEx.h"
#include "plat/testdriver.h"

namespace {

// A framework parent that lets the tree's own reflections run first and
// records what reaches it.
class TreeParent : public CWnd {
 public:
  TreeParent() {
    WNDCLASS wc{};
    wc.lpfnWndProc = ::DefWindowProc;
    wc.lpszClassName = "TreeTestParent";
    RegisterClass(&wc);
    CreateEx(0, "TreeTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 400, nullptr, nullptr);
  }
  ~TreeParent() override { DestroyWindow(); }
  // The tree sees its own notification first through OnChildNotify. If it handles it fully, the
  // function returns early and nothing is recorded, so codes holds only what the tree lets through
  // to its parent.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    CWnd* child = FromHandlePermanent(header->hwndFrom);
    if (child && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result)) return TRUE;
    // Notification codes are negative numbers kept in an unsigned field. The cast lets Count()
    // compare them with constants such as NM_CLICK as plain ints.
    codes.push_back(int(header->code));
    if (header->code == UINT(TVN_SELCHANGING)) {
      auto* notice = reinterpret_cast<NMTREEVIEW*>(lParam);
      // When no new item is given, the old one is recorded instead, so changing never loses track
      // of which item the notice was about.
      changing.push_back(notice->itemNew.hItem ? notice->itemNew.hItem : notice->itemOld.hItem);
      *result = veto;
    }
    return TRUE;
  }
  int Count(int code) const { return int(std::count(codes.begin(), codes.end(), code)); }
  std::vector<int> codes;
  std::vector<HTREEITEM> changing;
  // Returned as the answer to TVN_SELCHANGING: zero allows the change, any other value refuses it.
  LRESULT veto = 0;
};

HWND MakeProbe(WNDPROC proc) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = "TreeTestProbe";
  RegisterClass(&wc);
  return CreateWindowEx(0, "TreeTestProbe", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

UINT Keys(bool ctrl, bool shift) { return (ctrl ? MK_CONTROL : 0) | (shift ? MK_SHIFT : 0); }

class MultiTreeTest : public ::testing::Test {
 protected:
  // Builds Root with the children a, b, c and d, and sub below b. Both parents are expanded, so
  // the rows run Root, a, b, sub, c, d; the ranges expected in the tests rely on this order.
  void SetUp() override {
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 280, 380), &parent,
                            7));
    root = tree.InsertItem("Root");
    for (const char* name : {"a", "b", "c", "d"}) items.push_back(tree.InsertItem(name, root));
    sub = tree.InsertItem("sub", items[1]);
    tree.Expand(root, TVE_EXPAND);
    tree.Expand(items[1], TVE_EXPAND);
    plat::test::Pump();
  }
  CPoint LabelCentre(HTREEITEM item) {
    CRect r;
    // TRUE asks for the rectangle of the text alone, so a click at its centre hits the label and
    // not the button or the indent.
    tree.GetItemRect(item, &r, TRUE);
    return r.CenterPoint();
  }
  // Press and release on an item, the keys held in the message flags.
  void Click(HTREEITEM item, bool ctrl = false, bool shift = false, bool right = false) {
    const CPoint p = LabelCentre(item);
    const UINT keys = Keys(ctrl, shift);
    // Press and release are both queued before the pump runs, so the release is already waiting
    // while the tree handles the press.
    tree.PostMessage(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, keys | (right ? MK_RBUTTON : MK_LBUTTON),
                     MAKELPARAM(p.x, p.y));
    tree.PostMessage(right ? WM_RBUTTONUP : WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
    plat::test::Pump();
  }
  // Collapses or expands as the user does, on the item's button.
  void ClickButton(HTREEITEM item) {
    CRect r;
    tree.GetItemRect(item, &r, TRUE);
    const int y = r.CenterPoint().y;
    // The button's position is not known in advance, so the row is probed pixel by pixel from the
    // left edge up to the label, until the hit test reports the button of this very item.
    for (int x = 0; x < r.left; ++x) {
      UINT flags = 0;
      if (tree.HitTest(CPoint(x, y), &flags) == item && (flags & TVHT_ONITEMBUTTON)) {
        plat::test::ClickAt(tree.GetSafeHwnd(), POINT{x, y});
        return;
      }
    }
    // Marks the test as failed but does not stop it, so the checks after the call still run.
    ADD_FAILURE() << "no button";
  }
  // The names come in tree order from top to bottom, not in the order of selection. Selecting d
  // and then b still gives b, d.
  std::vector<std::string> Selected() {
    std::vector<std::string> names;
    for (HTREEITEM i = tree.GetFirstSelectedItem(); i; i = tree.GetNextSelectedItem(i))
      names.push_back(static_cast<LPCTSTR>(tree.GetItemText(i)));
    return names;
  }
  // The caret is the focused item and need not be selected, so tests check it apart from
  // Selected(). An empty string means that there is no caret.
  std::string Caret() {
    const HTREEITEM caret = tree.GetSelectedItem();
    return caret ? static_cast<LPCTSTR>(tree.GetItemText(caret)) : "";
  }
  // The parent is declared before the tree so that it is created first and destroyed last.
  TreeParent parent;
  CMultiTree tree;
  HTREEITEM root = nullptr, sub = nullptr;
  std::vector<HTREEITEM> items;
};

TEST_F(MultiTreeTest, ClickCtrlClickShiftClick) {
  Click(items[0]);
  EXPECT_EQ(Selected(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(Caret(), "a");
  EXPECT_EQ(parent.Count(NM_CLICK), 1);

  Click(items[2], true);  // Ctrl: toggles c on and takes the focus
  EXPECT_EQ(Selected(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(Caret(), "c");
  Click(items[0], true);  // Ctrl again on a: off, focus moves to it
  EXPECT_EQ(Selected(), (std::vector<std::string>{"c"}));
  EXPECT_EQ(Caret(), "a");
  // Focus and selection are separate states: the second Ctrl click took the selection off a but
  // left the focus on it.
  EXPECT_FALSE(tree.GetItemState(items[0], TVIS_SELECTED) & TVIS_SELECTED);
  EXPECT_TRUE(tree.GetItemState(items[0], TVIS_FOCUSED) & TVIS_FOCUSED);

  // Shift after a Ctrl click ranges from the caret (the anchor was cleared).
  Click(items[3], false, true);
  // The caret was on a, so the range runs from a to d and takes in sub, which is a visible row
  // between b and c.
  EXPECT_EQ(Selected(), (std::vector<std::string>{"a", "b", "sub", "c", "d"}));
  EXPECT_EQ(Caret(), "d");
  Click(items[1], false, true);  // the anchor stays at a
  // A new range replaces the old one: from a to b now, so sub, c and d drop out.
  EXPECT_EQ(Selected(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(MultiTreeTest, PlainClickKeepsTheGroupWhileTheButtonIsDown) {
  Click(items[0]);
  Click(items[2], true);
  Click(items[3], true);
  ASSERT_EQ(Selected().size(), 3u);
  // A window of its own looks at the selection between press and release.
  static CMultiTree* s_tree = nullptr;
  // A lambda used as a window procedure cannot capture anything, so the tree and the count are
  // passed through statics.
  static size_t s_seen = 0;
  s_tree = &tree;
  s_seen = 0;
  const HWND probe = MakeProbe([](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_APP) s_seen = s_tree->GetSelectedCount();
    return ::DefWindowProc(hwnd, message, wParam, lParam);
  });
  const CPoint p = LabelCentre(items[2]);
  // The probe's message is queued between press and release, so it reads the count at the moment
  // the button is down. All three items must still be selected then; only the release reduces the
  // group to c.
  tree.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  ::PostMessage(probe, WM_APP, 0, 0);
  tree.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  plat::test::Pump();
  ::DestroyWindow(probe);
  const size_t duringPress = s_seen;
  EXPECT_EQ(duringPress, 3u);
  EXPECT_EQ(Selected(), (std::vector<std::string>{"c"}));
}

TEST_F(MultiTreeTest, ParentVetoLeavesTheSelection) {
  parent.veto = 1;
  // A refused change is reported as FALSE, leaves the item's state alone and sends no
  // TVN_SELCHANGED.
  EXPECT_FALSE(tree.SetItemState(items[0], TVIS_SELECTED, TVIS_SELECTED));
  EXPECT_FALSE(tree.GetItemState(items[0], TVIS_SELECTED) & TVIS_SELECTED);
  ASSERT_FALSE(parent.changing.empty());
  EXPECT_EQ(parent.changing.back(), items[0]);
  EXPECT_EQ(parent.Count(TVN_SELCHANGED), 0);

  parent.veto = 0;
  EXPECT_TRUE(tree.SetItemState(items[0], TVIS_SELECTED, TVIS_SELECTED));
  EXPECT_EQ(parent.Count(TVN_SELCHANGED), 1);
  parent.veto = 1;
  // Taking a selection away asks the parent too, so a veto keeps the item selected.
  EXPECT_FALSE(tree.SetItemState(items[0], 0, TVIS_SELECTED));
  EXPECT_TRUE(tree.GetItemState(items[0], TVIS_SELECTED) & TVIS_SELECTED);
}

TEST_F(MultiTreeTest, SelectionOperations) {
  // The ends may be given in either order: d to a covers a, b, sub, c and d, which makes 5.
  tree.SelectRange(items[3], items[0], FALSE);
  EXPECT_EQ(tree.GetSelectedCount(), 5u);
  // TRUE also deselects everything outside the range, so only b and sub remain of the five.
  tree.SelectRange(items[1], sub, TRUE);
  EXPECT_EQ(Selected(), (std::vector<std::string>{"b", "sub"}));
  // The tree has six items, and leaving out the root gives 5.
  tree.SelectAllExcept(TRUE, root);
  EXPECT_EQ(tree.GetSelectedCount(), 5u);
  tree.SelectAll(FALSE);
  EXPECT_EQ(tree.GetSelectedCount(), 0u);

  // Item c gets selection and focus while a gets selection only, so the caret stays on c until
  // FocusItem moves it to d.
  tree.SetItemState(items[2], TVIS_SELECTED | TVIS_FOCUSED, TVIS_SELECTED | TVIS_FOCUSED);
  tree.SetItemState(items[0], TVIS_SELECTED, TVIS_SELECTED);
  tree.FocusItem(items[3]);  // focus without selection; c keeps its selection
  EXPECT_EQ(Selected(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(Caret(), "d");
  EXPECT_TRUE(tree.SetMultiSelect(FALSE));
  EXPECT_EQ(Selected(), (std::vector<std::string>{}));  // the caret d was not selected
}

TEST_F(MultiTreeTest, CollapsingDeselectsTheHiddenPartAndItsFocus) {
  tree.SetItemState(sub, TVIS_SELECTED | TVIS_FOCUSED, TVIS_SELECTED | TVIS_FOCUSED);
  tree.SetItemState(items[3], TVIS_SELECTED, TVIS_SELECTED);
  // The collapse hides sub, which is both selected and the caret. It must lose both, while d
  // outside the branch keeps its selection.
  ClickButton(items[1]);
  EXPECT_EQ(Selected(), (std::vector<std::string>{"d"}));
  EXPECT_EQ(Caret(), "");
  EXPECT_FALSE(tree.GetItemState(sub, TVIS_SELECTED) & TVIS_SELECTED);

  // With the collapsing item selected the caret is left to the control,
  // which moves it up to the collapsed item.
  tree.Expand(items[1], TVE_EXPAND);
  // Item d is still selected from the first half. This time the collapsing item b is selected as
  // well, which changes where the caret ends up.
  tree.SetItemState(sub, TVIS_SELECTED | TVIS_FOCUSED, TVIS_SELECTED | TVIS_FOCUSED);
  tree.SetItemState(items[1], TVIS_SELECTED, TVIS_SELECTED);
  ClickButton(items[1]);
  EXPECT_EQ(Caret(), "b");
  // Only the hidden sub loses its selection; b and d keep theirs.
  EXPECT_EQ(Selected(), (std::vector<std::string>{"b", "d"}));
}

TEST_F(MultiTreeTest, ShiftArrowsRangeFromTheAnchor) {
  Click(items[0]);
  // Scripted keys go to the window with the focus, so the tree needs it first.
  tree.SetFocus();
  plat::test::Key(VK_DOWN, true, false);
  plat::test::Key(VK_DOWN, true, false);
  EXPECT_EQ(Selected(), (std::vector<std::string>{"a", "b", "sub"}));
  EXPECT_EQ(Caret(), "sub");
  // The anchor is still a, so moving the caret back from sub to b shortens the range instead of
  // adding to it.
  plat::test::Key(VK_UP, true, false);
  EXPECT_EQ(Selected(), (std::vector<std::string>{"a", "b"}));
  plat::test::Key(VK_DOWN, false, true);  // Ctrl: focus only
  EXPECT_EQ(Selected(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Caret(), "sub");
  // The Ctrl step had left the caret on sub, so the plain key moves on to c and replaces the old
  // selection.
  plat::test::Key(VK_DOWN);  // plain: the selection follows the caret
  EXPECT_EQ(Selected(), (std::vector<std::string>{"c"}));
}

TEST_F(MultiTreeTest, EscapeDuringARubberBandLeavesNothingSelected) {
  Click(items[0]);
  Click(items[2], true);
  CRect client;
  tree.GetClientRect(&client);
  // Five pixels from the right edge is well past the short labels, so the press starts a rubber
  // band instead of clicking an item.
  const int x = client.right - 5;
  CRect first;
  tree.GetItemRect(items[0], &first, FALSE);
  // Items a and c are selected at this point and Ctrl is held, yet Escape must clear them as well
  // and not bring them back.
  tree.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(x, first.top + 2));
  tree.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x - 40, first.bottom + 30));
  // Queued after the move, so the key arrives while the band is being drawn.
  tree.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  plat::test::Pump();
  EXPECT_EQ(tree.GetSelectedCount(), 0u);
  // Escape must also give up the mouse capture, or later clicks would still go to the tree.
  EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(MultiTreeTest, RubberBandSelectsTheRowsItCrosses) {
  CRect client, a, c;
  tree.GetClientRect(&client);
  // FALSE asks for the rectangle of the whole row, as only the vertical position matters here.
  tree.GetItemRect(items[0], &a, FALSE);
  tree.GetItemRect(items[2], &c, FALSE);
  const int x = client.right - 5;
  tree.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, a.top + 2));
  // The band runs from two pixels inside row a to two pixels inside row c and stays near the right
  // edge. Touching a row is therefore enough to select it; the label need not be reached.
  tree.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x - 30, c.top + 2));
  tree.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(x - 30, c.top + 2));
  plat::test::Pump();
  EXPECT_EQ(Selected(), (std::vector<std::string>{"a", "b", "sub", "c"}));
  EXPECT_EQ(parent.Count(NM_CLICK), 1);
}

TEST(LockableTreeTest, LockedTreeIgnoresInputButShowsOwnerChanges) {
  TreeParent parent;
  CLockableTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &parent, 3));
  const HTREEITEM first = tree.InsertItem("first");
  const HTREEITEM second = tree.InsertItem("second");
  tree.SelectItem(first);
  EXPECT_FALSE(tree.SetInteractive(FALSE));
  CRect r;
  tree.GetItemRect(second, &r, TRUE);
  plat::test::ClickAt(tree.GetSafeHwnd(), r.CenterPoint());
  tree.SetFocus();
  plat::test::Key(VK_DOWN);
  // Neither the click on second nor the Down key may move the selection while the tree is locked.
  EXPECT_EQ(tree.GetSelectedItem(), first);
  tree.SelectItem(second);  // the owner still changes it
  EXPECT_EQ(tree.GetSelectedItem(), second);
  tree.SetInteractive(TRUE);
  // The rectangle still describes second, so it is fetched again for first before the click that
  // must work after unlocking.
  tree.GetItemRect(first, &r, TRUE);
  plat::test::ClickAt(tree.GetSafeHwnd(), r.CenterPoint());
  EXPECT_EQ(tree.GetSelectedItem(), first);
}

class GroupTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 280, 380), &parent, 9));
    // The groups are not inserted beforehand: AddItem creates a missing group and reuses it for
    // the next item. TRUE demands a name that is unique in the whole tree.
    alice = tree.AddItem("alice", "Staff", TRUE);
    bob = tree.AddItem("bob", "Staff", TRUE);
    carol = tree.AddItem("carol", "Guests", TRUE);
    plat::test::Pump();
  }
  // Press on the dragged item, leave the drag rectangle, release at `to`.
  void Drag(HTREEITEM item, CPoint to) {
    CRect r;
    tree.GetItemRect(item, &r, TRUE);
    const CPoint from = r.CenterPoint();
    tree.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    // The first move only leaves the drag rectangle around the press, which starts the drag. The
    // second one then carries the item to its target.
    tree.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + 20, from.y + 20));
    tree.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    tree.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    plat::test::Pump();
  }
  CPoint Centre(HTREEITEM item) {
    CRect r;
    tree.GetItemRect(item, &r, TRUE);
    return r.CenterPoint();
  }
  // Counts direct children only, which is enough because items sit right below their group.
  int Children(HTREEITEM group) {
    int n = 0;
    for (HTREEITEM i = tree.GetChildItem(group); i; i = tree.GetNextSiblingItem(i)) ++n;
    return n;
  }
  TreeParent parent;
  CGroupTreeCtrl tree;
  HTREEITEM alice = nullptr, bob = nullptr, carol = nullptr;
};

TEST_F(GroupTreeTest, GroupsAndItems) {
  EXPECT_EQ(tree.AddItem("alice", "Guests", TRUE), nullptr);  // unique across groups
  EXPECT_NE(tree.AddItem("alice", "Guests", FALSE), nullptr);
  // Inserting a group that already exists returns null instead of a second group.
  EXPECT_EQ(tree.InsertGroup("Staff"), nullptr);
  const HTREEITEM staff = tree.FindGroup("Staff");
  ASSERT_NE(staff, nullptr);
  EXPECT_EQ(tree.FindGroup("staff"), nullptr);  // names compare with case
  EXPECT_TRUE(tree.IsItemBold(staff));
  EXPECT_EQ(tree.FindItem("bob"), bob);
  EXPECT_TRUE(tree.RenameItem("bob", "robert"));
  // Renaming changes the text in place, so the handle stays valid.
  EXPECT_EQ(tree.FindItem("robert"), bob);
  EXPECT_TRUE(tree.RemoveItem("robert"));
  EXPECT_FALSE(tree.RemoveItem("robert"));
  std::vector<std::string> names;
  tree.GetGroupNames(names);
  // Staff still counts, because alice is left in it after robert was removed.
  EXPECT_EQ(names.size(), 2u);
  EXPECT_TRUE(tree.RemoveGroup("Guests"));
  // Removing a group takes its items with it, so carol can no longer be found.
  EXPECT_EQ(tree.FindItem("carol"), nullptr);
  EXPECT_EQ(parent.Count(NM_CLICK), 0);
}

TEST_F(GroupTreeTest, DropOutcomes) {
  const HTREEITEM staff = tree.FindGroup("Staff"), guests = tree.FindGroup("Guests");
  // On its own row, on another item, outside the tree: nothing moves.
  Drag(alice, Centre(alice));
  // Both are in Staff, so this also covers a drop within the item's own group.
  Drag(alice, Centre(bob));
  Drag(alice, CPoint(270, 370));
  EXPECT_EQ(Children(staff), 2);
  EXPECT_EQ(Children(guests), 1);
  // The same handle shows that the item was left in place and not moved away and back.
  EXPECT_EQ(tree.FindItem("alice"), alice);
  EXPECT_FALSE(tree.IsDragging());
  // On another group: moved once, the copy becomes the caret.
  Drag(alice, Centre(guests));
  EXPECT_EQ(Children(staff), 1);
  EXPECT_EQ(Children(tree.FindGroup("Guests")), 2);
  // The move inserts a copy under the new group, so the old handle must not be used any more and
  // the item is looked up by name.
  const HTREEITEM moved = tree.FindItem("alice");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(tree.GetParentItem(moved), tree.FindGroup("Guests"));
  EXPECT_EQ(tree.GetSelectedItem(), moved);
  EXPECT_EQ(parent.Count(TVN_BEGINDRAG), 0);  // the drag stays inside the control
  // A group cannot be dragged.
  Drag(tree.FindGroup("Staff"), Centre(tree.FindGroup("Guests")));
  EXPECT_NE(tree.FindGroup("Staff"), nullptr);
}

}  // namespace
