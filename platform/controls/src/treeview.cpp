// The tree view ("SysTreeView32"): items with children, expansion, the caret
// (the selected item), images and state images, hit zones, drag starts and
// custom draw.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ctl_common.h"
#include "plat/imagelist.h"
#include "plat/text.h"
#include "plat/treeview.h"
#include "view_images.h"

namespace plat::ctl {
// Keeps a tree of text items for one window and turns window messages into changes of that tree,
// notices to the parent and painted rows. Nodes sit in a map keyed by a growing id, which is also
// the handle callers get, and display order is held in vectors of ids. Rows are not stored: they
// are collected again from the roots and the expansion bits, and one geometry routine gives the
// rectangles for painting, hit testing and the drag bitmap. Structural changes end in a refresh
// that clamps the scroll position and repaints. Notices run parent code that may delete items or
// destroy the control, so state and node pointers are looked up again before later use.
LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
namespace {

using ItemId = ULONG_PTR;

// Links between nodes are ids, not pointers, so a stale link shows up as a failed lookup. The
// order of children is the display order.
struct Node {
  ItemId parent = 0;  // 0: a root item
  std::vector<ItemId> children;
  std::string text;
  int image = 0;
  // Drawn in place of image while the row is selected or is the drop target.
  int selectedImage = 0;
  // TVIS_ bits, with the state image index inside TVIS_STATEIMAGEMASK; check boxes keep their mark
  // there too.
  UINT state = 0;
  LPARAM data = 0;
  int childrenFlag = 0;  // cChildren given by the caller (1: has children even when none are inserted)
};

// The macro shifts the index into the state image bits: index 1 gives 0x1000 and index 2 gives
// 0x2000.
constexpr UINT kCheckUnchecked = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT kCheckChecked = INDEXTOSTATEIMAGEMASK(2);
// In pixels. The pointer has to move further than this on one axis: 4 pixels is still a click, 5
// starts a drag.
constexpr int kDragDistance = 4;

struct TreeState : ControlBase {
  // A std::map keeps references to a node valid while other nodes are inserted or erased, which
  // the sorting code relies on when it holds a pointer to a child list.
  std::map<ItemId, Node> nodes;
  std::vector<ItemId> roots;
  // Starts at 1 because 0 stands for no item, and only grows, so the handle of a deleted item
  // never comes to mean a new one.
  ItemId nextId = 1;
  // 0 when nothing is selected. SelectCaret moves TVIS_SELECTED together with this id.
  ItemId caret = 0;
  ItemId dropHilite = 0;
  int top = 0;  // index of the first row shown, in visible order
  // Pixels scrolled off to the left; Geometry subtracts it from every x position.
  int xScroll = 0;
  int indent = 19;
  int itemHeight = 0;  // 0: from the font
  // The caller's handle is stored as given, and TVM_SETIMAGELIST hands the previous one back.
  HIMAGELIST normal = nullptr;
  HIMAGELIST stateImages = nullptr;
  // CLR_NONE in either colour means that Paint uses its default colour.
  COLORREF bk = CLR_NONE;
  COLORREF text = CLR_NONE;
  bool focused = false;
  // A press waiting for its release or a drag.
  ItemId pressItem = 0;
  // Client coordinates of the press. The drag distance is measured from here, and the drag notice
  // reports this point.
  POINT pressPoint{};
  bool pressRight = false;
  bool pressing = false;
  bool pressOnButton = false;
};

TreeState* StateOf(HWND hwnd) { return GetState<TreeState>(hwnd); }
DWORD Style(HWND hwnd) { return StyleOf(hwnd); }
// The handle is the id itself, so item 1 has the handle value 1. It must not be dereferenced, and
// id 0 becomes a null handle.
HTREEITEM Handle(ItemId id) { return reinterpret_cast<HTREEITEM>(id); }
ItemId IdOf(HTREEITEM item) { return reinterpret_cast<ItemId>(item); }

// Gives null for an unknown id and also for 0, since no node is stored under 0. Callers use this
// to check handles that come from outside.
Node* Find(TreeState* s, ItemId id) {
  auto it = s->nodes.find(id);
  return it == s->nodes.end() ? nullptr : &it->second;
}
const Node* Find(const TreeState* s, ItemId id) {
  auto it = s->nodes.find(id);
  return it == s->nodes.end() ? nullptr : &it->second;
}

// The parent must be 0 or an existing id: operator[] would quietly add an empty node for an
// unknown one. The const form below throws instead.
std::vector<ItemId>& SiblingsOf(TreeState* s, ItemId parent) {
  return parent ? s->nodes[parent].children : s->roots;
}
const std::vector<ItemId>& SiblingsOf(const TreeState* s, ItemId parent) {
  return parent ? s->nodes.at(parent).children : s->roots;
}

// The flag alone is enough, so a parent can announce children first and insert them when
// TVN_ITEMEXPANDING arrives.
bool HasChildren(const Node& n) { return !n.children.empty() || n.childrenFlag > 0; }
bool Expanded(const Node& n) { return (n.state & TVIS_EXPANDED) != 0; }

// Counts the parent links: a root item is 0, its child 1, its grandchild 2.
int Level(const TreeState* s, ItemId id) {
  int level = 0;
  for (const Node* n = Find(s, id); n && n->parent; n = Find(s, n->parent)) ++level;
  return level;
}

// Items reached from the first root item by next-visible steps.
void CollectVisible(const TreeState* s, const std::vector<ItemId>& list, std::vector<ItemId>* out) {
  for (ItemId id : list) {
    out->push_back(id);
    const Node& n = s->nodes.at(id);
    // An item goes out before its children. With roots A and D, and B and C under A, an expanded A
    // gives A, B, C, D and a collapsed one gives A, D. Expansion bits below a collapsed item stay
    // set and take effect again when it opens.
    if (Expanded(n)) CollectVisible(s, n.children, out);
  }
}
// Built anew on each call, so the list and any index into it hold only until the tree or an
// expansion bit changes.
std::vector<ItemId> VisibleItems(const TreeState* s) {
  std::vector<ItemId> out;
  CollectVisible(s, s->roots, &out);
  return out;
}
// The row number counted from the first root item, not from the top of the window; -1 for an
// unknown item or one inside a collapsed branch.
int VisibleIndex(const TreeState* s, ItemId id) {
  const std::vector<ItemId> visible = VisibleItems(s);
  auto it = std::find(visible.begin(), visible.end(), id);
  return it == visible.end() ? -1 : static_cast<int>(it - visible.begin());
}


// A height set by the caller wins. Otherwise the tallest of font and images decides: a font height
// of 13 gives 16, and 16 pixel images raise that to 17.
int ItemHeight(const TreeState* s) {
  if (s->itemHeight > 0) return s->itemHeight;
  int h = FontHeightOf(s) + 3;
  h = std::max(h, static_cast<int>(ImageSizeOf(s->normal).cy) + 1);
  h = std::max(h, static_cast<int>(ImageSizeOf(s->stateImages).cy) + 1);
  return h;
}

// Counts whole rows only: 100 pixels at 17 per row is 5. The minimum of 1 keeps paging moving in a
// window lower than one row.
int RowsPerPage(HWND hwnd, const TreeState* s) {
  const RECT rc = ClientRectOf(hwnd);
  return std::max(1, static_cast<int>(rc.bottom - rc.top) / ItemHeight(s));
}


// The pieces of a row, left to right, in client coordinates.
struct RowGeometry {
  RECT row{};
  RECT button{};  // the indent slot left of the item (where its button is)
  RECT stateIcon{};
  RECT icon{};
  RECT label{};
};

// Lays a row out from left to right, each piece starting where the last one ended. With indent 19,
// level 1, lines and buttons at the root, no state images, 16 pixel icons and no scrolling, x is
// 38: the button takes 19 to 38, the icon 38 to 56, and the label starts at 56. The id must exist,
// as its text is measured.
RowGeometry Geometry(HWND hwnd, const TreeState* s, ItemId id, int visibleIndex) {
  RowGeometry g;
  const RECT client = ClientRectOf(hwnd);
  const int h = ItemHeight(s);
  // Rows above the first one shown get a negative y, so the index need not be on screen.
  const int y = (visibleIndex - s->top) * h;
  g.row = RECT{client.left, y, client.right, y + h};
  const DWORD style = Style(hwnd);
  int level = Level(s, id);
  // Lines or buttons at the root need a slot of their own, so everything moves one indent to the
  // right.
  if ((style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS))) ++level;
  int x = level * s->indent - s->xScroll;
  g.button = RECT{x - s->indent, y, x, y + h};
  const SIZE stateSize = ImageSizeOf(s->stateImages);
  // Check boxes are drawn without an image list, so they reserve at least 16 pixels even when none
  // is set.
  const int stateWidth = (style & TVS_CHECKBOXES) ? std::max(16, static_cast<int>(stateSize.cx)) : stateSize.cx;
  g.stateIcon = RECT{x, y, x + stateWidth, y + h};
  x += stateWidth;
  const SIZE iconSize = ImageSizeOf(s->normal);
  // An icon gets 2 pixels of space after it. Without images the rectangle is empty and the label
  // starts in its place.
  g.icon = RECT{x, y, x + (iconSize.cx ? iconSize.cx + 2 : 0), y + h};
  x = g.icon.right;
  // The 6 extra pixels are shared out by Paint, which starts the text 3 pixels in.
  g.label = RECT{x, y, x + TextWidthOf(s, s->nodes.at(id).text) + 6, y + h};
  return g;
}

// Brings both scroll positions into range and then reports them. It has to run after anything that
// changes the rows, their width or the window size.
void UpdateScrollBars(HWND hwnd, TreeState* s) {
  const std::vector<ItemId> visible = VisibleItems(s);
  const int count = static_cast<int>(visible.size());
  const int page = RowsPerPage(hwnd, s);
  // This clamp lets other code assign any value to top and then refresh. With 10 rows and a page
  // of 4 the largest top is 6.
  s->top = std::clamp(s->top, 0, std::max(0, count - page));
  // Windows limits the thumb to maximum - page + 1. With 10 rows and a page of 4 that is 9 - 4 + 1
  // = 6, the same limit as the clamp above.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, count - 1), static_cast<UINT>(page),
                s->top, 0};
  SetScrollInfo(hwnd, SB_VERT, &si, FALSE);
  int widest = 0;
  // Geometry has already taken xScroll off, so it is added back to get a width that does not
  // depend on the current scroll position. All visible rows are measured, not just those on
  // screen.
  for (int i = 0; i < count; ++i)
    widest = std::max(widest, static_cast<int>(Geometry(hwnd, s, visible[static_cast<std::size_t>(i)], i).label.right) + s->xScroll);
  const RECT rc = ClientRectOf(hwnd);
  const int width = rc.right - rc.left;
  s->xScroll = std::clamp(s->xScroll, 0, std::max(0, widest - width));
  SCROLLINFO sh{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, widest - 1),
                static_cast<UINT>(std::max(0, width)), s->xScroll, 0};
  SetScrollInfo(hwnd, SB_HORZ, &sh, FALSE);
}

void Refresh(HWND hwnd, TreeState* s) {
  UpdateScrollBars(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// An id of 0 or of a deleted item gives a zeroed structure, so notices can name no item on one
// side. The text is left out, and the mask says so.
TVITEMA Describe(const TreeState* s, ItemId id) {
  TVITEMA item{};
  const Node* n = Find(s, id);
  if (!n) return item;
  item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  item.hItem = Handle(id);
  item.state = n->state;
  item.stateMask = 0xFFFF;
  item.lParam = n->data;
  return item;
}

// Both items are described before the call, so the notice holds copies. The parent's answer is
// returned, and for the changing and expanding notices nonzero is a veto.
LRESULT NotifyTree(HWND hwnd, UINT code, UINT action, ItemId oldItem, ItemId newItem, POINT pt = {}) {
  TreeState* s = StateOf(hwnd);
  if (!s) return 0;
  NMTREEVIEWA nm{};
  nm.action = action;
  nm.itemOld = Describe(s, oldItem);
  nm.itemNew = Describe(s, newItem);
  nm.ptDrag = pt;
  return NotifyParent(hwnd, &nm.hdr, code);
}

void EnsureVisible(HWND hwnd, TreeState* s, ItemId id);

// Moves the caret; false when the parent vetoed.
bool SelectCaret(HWND hwnd, ItemId id, UINT action) {
  TreeState* s = StateOf(hwnd);
  // Id 0 is allowed and clears the selection; any other id must exist.
  if (!s || (id && !Find(s, id))) return false;
  // Selecting the current caret again succeeds without notices and without scrolling.
  if (s->caret == id) return true;
  const ItemId old = s->caret;
  if (NotifyTree(hwnd, TVN_SELCHANGING, action, old, id)) return false;
  // The handler may have destroyed the control or deleted the new item, so both are checked again
  // before anything is changed.
  s = StateOf(hwnd);
  if (!s || (id && !Find(s, id))) return false;
  // The old item may be gone by now, or there was none; the lookup then gives null and there is no
  // bit to clear.
  if (Node* o = Find(s, old)) o->state &= ~static_cast<UINT>(TVIS_SELECTED);
  if (Node* n = Find(s, id)) n->state |= TVIS_SELECTED;
  s->caret = id;
  if (id) EnsureVisible(hwnd, s, id);
  // EnsureVisible has already repainted for a real item, but clearing the selection with id 0 has
  // only this call.
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyTree(hwnd, TVN_SELCHANGED, action, old, id);
  return true;
}

// Walks up the parent links. An item does not count as its own ancestor.
bool IsAncestor(const TreeState* s, ItemId ancestor, ItemId id) {
  for (const Node* n = Find(s, id); n && n->parent; n = Find(s, n->parent))
    if (n->parent == ancestor) return true;
  return false;
}

void DeleteChildren(HWND hwnd, TreeState* s, ItemId id);

// Expands, collapses or toggles; `user` notices always go out, TVM_EXPAND's
// only until the item was expanded once.
bool Expand(HWND hwnd, ItemId id, UINT code, bool user) {
  TreeState* s = StateOf(hwnd);
  Node* n = s ? Find(s, id) : nullptr;
  if (!n) return false;
  // The code may carry flags such as TVE_COLLAPSERESET beside the action, so only the action bits
  // are compared.
  UINT action = code & TVE_ACTIONMASK;
  // A toggle is resolved first, so the notices name the action that really happens.
  if (action == TVE_TOGGLE) action = Expanded(*n) ? TVE_COLLAPSE : TVE_EXPAND;
  if (action != TVE_EXPAND && action != TVE_COLLAPSE) return false;
  const bool expanding = action == TVE_EXPAND;
  if (!HasChildren(*n)) return false;
  // Expanding an open item reports success and collapsing a closed one reports failure, both
  // without notices. A collapse with reset goes on even when the item is closed, because it still
  // has children to remove.
  if (Expanded(*n) == expanding && !(code & TVE_COLLAPSERESET)) return expanding ? true : false;
  const bool notify = user || !(n->state & TVIS_EXPANDEDONCE);
  const UINT notifyAction = action | (code & TVE_COLLAPSERESET);
  if (notify && NotifyTree(hwnd, TVN_ITEMEXPANDING, notifyAction, 0, id)) return false;
  // While handling the notice the parent may add the children, delete this item or destroy the
  // window, so the old pointers are not used again.
  s = StateOf(hwnd);
  if (!s || !(n = Find(s, id))) return false;
  if (expanding) {
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    n->state &= ~static_cast<UINT>(TVIS_EXPANDED);
    if (code & TVE_COLLAPSERESET) {
      // With this bit cleared the next TVM_EXPAND sends notices again, which gives the parent the
      // chance to refill the branch.
      n->state &= ~static_cast<UINT>(TVIS_EXPANDEDONCE);
      // Deleting sends a notice for each item, hence the new lookup after it. A caret in the
      // branch has become 0 by then, so the move below matters for a collapse that keeps the
      // children.
      DeleteChildren(hwnd, s, id);
      s = StateOf(hwnd);
      if (!s) return false;
    }
    // A caret inside the collapsed branch moves up to the branch.
    if (s->caret && IsAncestor(s, id, s->caret)) SelectCaret(hwnd, id, TVC_UNKNOWN);
    s = StateOf(hwnd);
    if (!s) return false;
  }
  // The rows and scroll bars are up to date before the parent hears that the item has expanded or
  // collapsed.
  Refresh(hwnd, s);
  if (notify) NotifyTree(hwnd, TVN_ITEMEXPANDED, notifyAction, 0, id);
  return true;
}

void EnsureVisible(HWND hwnd, TreeState* s, ItemId id) {
  // Open the branches above it without notices, as a caller asking for it expects to see it.
  for (Node* n = Find(s, id); n && n->parent; n = Find(s, n->parent)) {
    // The branches have to be open before the index is taken, since an item in a closed branch has
    // no row.
    Node* p = Find(s, n->parent);
    if (p && !Expanded(*p)) p->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  }
  const int index = VisibleIndex(s, id);
  const int page = RowsPerPage(hwnd, s);
  if (index >= 0) {
    // Scrolls no further than needed. With top 0 and a page of 5, row 7 gives top 3, so rows 3 to
    // 7 show; a row above the page becomes the first one.
    if (index < s->top) s->top = index;
    else if (index >= s->top + page) s->top = index - page + 1;
  }
  Refresh(hwnd, s);
}

// Removes an item and all below it, children first, so the parent hears about the leaves before
// their branch. The id stays in the list of the item's own parent, and the caller must take it out
// there.
void RemoveSubtree(HWND hwnd, TreeState* s, ItemId id) {
  Node* n = Find(s, id);
  if (!n) return;
  // A copy keeps the loop steady if a notice handler changes this child list.
  const std::vector<ItemId> children = n->children;
  for (ItemId child : children) RemoveSubtree(hwnd, s, child);
  NMTREEVIEWA nm{};
  // Sent while the node still exists. It carries the handle and lParam, so the parent can release
  // what it tied to the item.
  nm.itemOld = Describe(s, id);
  NotifyParent(hwnd, &nm.hdr, TVN_DELETEITEM);
  // The caret, drop target and pending press must not go on naming an erased id.
  if (s->caret == id) s->caret = 0;
  if (s->dropHilite == id) s->dropHilite = 0;
  if (s->pressItem == id) s->pressing = false;
  s->nodes.erase(id);
}

void DeleteChildren(HWND hwnd, TreeState* s, ItemId id) {
  Node* n = Find(s, id);
  if (!n) return;
  const std::vector<ItemId> children = n->children;
  for (ItemId child : children) RemoveSubtree(hwnd, s, child);
  // The notices ran parent code, so the item is looked up again before its list of now erased ids
  // is emptied.
  if ((n = Find(s, id))) n->children.clear();
}

bool DeleteItem(HWND hwnd, TreeState* s, HTREEITEM item) {
  // A null handle or TVI_ROOT stands for the whole tree, and this succeeds even when the tree is
  // empty.
  if (!item || item == TVI_ROOT) {
    const std::vector<ItemId> roots = s->roots;
    for (ItemId id : roots) RemoveSubtree(hwnd, s, id);
    s->roots.clear();
    s->top = 0;
    Refresh(hwnd, s);
    return true;
  }
  const ItemId id = IdOf(item);
  Node* n = Find(s, id);
  if (!n) return false;
  // Read before the removal, which erases the node that n points to.
  const ItemId parent = n->parent;
  RemoveSubtree(hwnd, s, id);
  std::vector<ItemId>& siblings = SiblingsOf(s, parent);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
  if (parent) {
    Node& p = s->nodes[parent];
    // Without this an emptied branch would count as open, and a later expand would return early
    // with no notice to fill it.
    if (p.children.empty()) p.state &= ~static_cast<UINT>(TVIS_EXPANDED);
  }
  Refresh(hwnd, s);
  return true;
}

// Gives null for a missing structure or an unknown parent, before anything has been changed.
// Fields that the mask leaves out keep the defaults of Node.
HTREEITEM InsertItem(HWND hwnd, TreeState* s, const TVINSERTSTRUCTA* in) {
  if (!in) return nullptr;
  ItemId parent = 0;
  if (in->hParent && in->hParent != TVI_ROOT) {
    parent = IdOf(in->hParent);
    if (!Find(s, parent)) return nullptr;
  }
  Node node;
  node.parent = parent;
  const TVITEMA& item = in->item;
  // LPSTR_TEXTCALLBACK is a marker and not a pointer to text, so it must not be read. The text
  // then stays empty.
  if ((item.mask & TVIF_TEXT) && item.pszText && item.pszText != LPSTR_TEXTCALLBACK) node.text = item.pszText;
  if (item.mask & TVIF_IMAGE) node.image = item.iImage;
  if (item.mask & TVIF_SELECTEDIMAGE) node.selectedImage = item.iSelectedImage;
  if (item.mask & TVIF_PARAM) node.data = item.lParam;
  if (item.mask & TVIF_CHILDREN) node.childrenFlag = item.cChildren;
  // The selected bit is dropped because a selection has to go through SelectCaret, which keeps it
  // in step with the caret.
  if (item.mask & TVIF_STATE) node.state = item.state & item.stateMask & ~static_cast<UINT>(TVIS_SELECTED);
  // An item that comes with its own state image index keeps it; others start unchecked.
  if ((Style(hwnd) & TVS_CHECKBOXES) && !(node.state & TVIS_STATEIMAGEMASK)) node.state |= kCheckUnchecked;
  std::vector<ItemId>& siblings = SiblingsOf(s, parent);
  std::size_t at = siblings.size();
  if (in->hInsertAfter == TVI_FIRST) {
    at = 0;
  } else if (in->hInsertAfter == TVI_SORT) {
    // Stops at the first sibling that sorts after the new text, ignoring case, so equal texts keep
    // their order of insertion. Adding b to a, b, c gives position 2. The position is meaningful
    // only if the siblings are already sorted.
    at = 0;
    while (at < siblings.size() && lstrcmpi(s->nodes[siblings[at]].text.c_str(), node.text.c_str()) <= 0) ++at;
  } else if (in->hInsertAfter && in->hInsertAfter != TVI_LAST) {
    auto it = std::find(siblings.begin(), siblings.end(), IdOf(in->hInsertAfter));
    // An unknown sibling leaves the position at the end, so the insert still succeeds.
    if (it != siblings.end()) at = static_cast<std::size_t>(it - siblings.begin()) + 1;
  }
  const ItemId id = s->nextId++;
  s->nodes.emplace(id, std::move(node));
  SiblingsOf(s, parent).insert(SiblingsOf(s, parent).begin() + static_cast<std::ptrdiff_t>(at), id);
  Refresh(hwnd, s);
  return Handle(id);
}

// Fills only the fields the mask asks for. Without a text buffer or a positive size the text is
// skipped and the call still succeeds.
bool GetItem(const TreeState* s, TVITEMA* item) {
  if (!item) return false;
  const Node* n = Find(s, IdOf(item->hItem));
  if (!n) return false;
  if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0)
    Utf8CopyTruncated(item->pszText, static_cast<std::size_t>(item->cchTextMax), n->text);
  if (item->mask & TVIF_IMAGE) item->iImage = n->image;
  if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = n->selectedImage;
  if (item->mask & TVIF_PARAM) item->lParam = n->data;
  if (item->mask & TVIF_STATE) item->state = n->state & item->stateMask;
  // Inserted children count as well, so this can report 1 although the caller set cChildren to 0.
  if (item->mask & TVIF_CHILDREN) item->cChildren = HasChildren(*n) ? 1 : 0;
  return true;
}

bool SetItem(HWND hwnd, TreeState* s, const TVITEMA* item) {
  if (!item) return false;
  Node* n = Find(s, IdOf(item->hItem));
  if (!n) return false;
  // A null text clears the item's text, while the callback marker leaves it as it was.
  if ((item->mask & TVIF_TEXT) && item->pszText != LPSTR_TEXTCALLBACK) n->text = item->pszText ? item->pszText : "";
  if (item->mask & TVIF_IMAGE) n->image = item->iImage;
  if (item->mask & TVIF_SELECTEDIMAGE) n->selectedImage = item->iSelectedImage;
  if (item->mask & TVIF_PARAM) n->data = item->lParam;
  if (item->mask & TVIF_CHILDREN) n->childrenFlag = item->cChildren;
  // Only the bits in stateMask change. State 0x1020 with mask 0xF000 and new value 0x2000 becomes
  // 0x2020: the check mark changes and the expansion bit stays.
  if (item->mask & TVIF_STATE) n->state = (n->state & ~item->stateMask) | (item->state & item->stateMask);
  Refresh(hwnd, s);
  return true;
}

// Where the answer is no item, the id 0 turns into a null handle, so an empty caret or the parent
// of a root item needs no special case.
HTREEITEM NextItem(HWND hwnd, const TreeState* s, UINT code, HTREEITEM item) {
  const ItemId id = IdOf(item);
  switch (code) {
    case TVGN_ROOT:
      return s->roots.empty() ? nullptr : Handle(s->roots.front());
    case TVGN_CARET:
      return Handle(s->caret);
    case TVGN_DROPHILITE:
      return Handle(s->dropHilite);
    case TVGN_CHILD: {
      if (!item || item == TVI_ROOT) return s->roots.empty() ? nullptr : Handle(s->roots.front());
      const Node* n = Find(s, id);
      return n && !n->children.empty() ? Handle(n->children.front()) : nullptr;
    }
    case TVGN_PARENT: {
      const Node* n = Find(s, id);
      return n ? Handle(n->parent) : nullptr;
    }
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      const Node* n = Find(s, id);
      if (!n) return nullptr;
      const std::vector<ItemId>& siblings = SiblingsOf(s, n->parent);
      auto it = std::find(siblings.begin(), siblings.end(), id);
      if (code == TVGN_NEXT) return it + 1 < siblings.end() ? Handle(*(it + 1)) : nullptr;
      return it != siblings.begin() ? Handle(*(it - 1)) : nullptr;
    }
    case TVGN_FIRSTVISIBLE: {
      const std::vector<ItemId> visible = VisibleItems(s);
      return s->top < static_cast<int>(visible.size()) ? Handle(visible[static_cast<std::size_t>(s->top)]) : nullptr;
    }
    // This is the last row of the expanded tree, which may lie below the bottom of the window.
    case TVGN_LASTVISIBLE: {
      const std::vector<ItemId> visible = VisibleItems(s);
      return visible.empty() ? nullptr : Handle(visible.back());
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      const std::vector<ItemId> visible = VisibleItems(s);
      auto it = std::find(visible.begin(), visible.end(), id);
      // An item in a collapsed branch is not in the list and so has no visible neighbours.
      if (it == visible.end()) return nullptr;
      if (code == TVGN_NEXTVISIBLE) return it + 1 < visible.end() ? Handle(*(it + 1)) : nullptr;
      return it != visible.begin() ? Handle(*(it - 1)) : nullptr;
    }
    default:
      (void)hwnd;
      return nullptr;
  }
}

UINT HitTest(HWND hwnd, const TreeState* s, POINT pt, ItemId* out) {
  *out = 0;
  const RECT client = ClientRectOf(hwnd);
  UINT outside = 0;
  if (pt.y < client.top) outside |= TVHT_ABOVE;
  if (pt.y >= client.bottom) outside |= TVHT_BELOW;
  if (pt.x < client.left) outside |= TVHT_TOLEFT;
  if (pt.x >= client.right) outside |= TVHT_TORIGHT;
  // Outside the window only the directions are reported, and two can be combined, such as above
  // and to the left. No item is named.
  if (outside) return outside;
  const std::vector<ItemId> visible = VisibleItems(s);
  // The point is inside the client area here, so y is not negative. With top 3 and a height of 17,
  // y = 40 gives row 3 + 2 = 5.
  const int index = s->top + pt.y / ItemHeight(s);
  if (index < 0 || index >= static_cast<int>(visible.size())) return TVHT_NOWHERE;
  // From here on the item is reported wherever in the row the point lies, even in the indent.
  // Callers have to look at the flags to tell whether the item itself was hit.
  const ItemId id = visible[static_cast<std::size_t>(index)];
  *out = id;
  const RowGeometry g = Geometry(hwnd, s, id, index);
  // The zones are tested from right to left, so each test needs only a left edge; the order
  // matters.
  if (pt.x >= g.label.right) return TVHT_ONITEMRIGHT;
  if (pt.x >= g.label.left) return TVHT_ONITEMLABEL;
  if (pt.x >= g.icon.left && g.icon.right > g.icon.left) return TVHT_ONITEMICON;
  if (pt.x >= g.stateIcon.left && g.stateIcon.right > g.stateIcon.left) return TVHT_ONITEMSTATEICON;
  // An item without children, or a tree without buttons, has nothing to press here, and the slot
  // counts as indent.
  if (pt.x >= g.button.left && (Style(hwnd) & TVS_HASBUTTONS) && HasChildren(s->nodes.at(id))) return TVHT_ONITEMBUTTON;
  return TVHT_ONITEMINDENT;
}

// ----- painting

LRESULT CustomDraw(HWND hwnd, NMTVCUSTOMDRAW* cd, DWORD stage, HDC dc, const RECT& rc, ItemId id, UINT itemState,
                   LPARAM data, int level) {
  // The structure is passed in and used again for each stage. The text colours are not touched
  // here, so the caller's defaults reach the parent and the parent's changes come back.
  cd->nmcd.dwDrawStage = stage;
  cd->nmcd.hdc = dc;
  cd->nmcd.rc = rc;
  cd->nmcd.dwItemSpec = static_cast<DWORD_PTR>(id);
  cd->nmcd.uItemState = itemState;
  cd->nmcd.lItemlParam = data;
  cd->iLevel = level;
  return NotifyParent(hwnd, &cd->nmcd.hdr, NM_CUSTOMDRAW);
}

void DrawButton(HDC dc, const RECT& slot, bool expanded) {
  const int cx = (slot.left + slot.right) / 2, cy = (slot.top + slot.bottom) / 2;
  // Right and bottom edges are exclusive, so this is a 9 by 9 box with cx, cy as its middle pixel:
  // for cx = 28 it covers 24 to 32. The odd size lets the one pixel bars sit in the centre.
  RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
  FillSolid(dc, box, kWindow);
  FrameSolid(dc, box, kBorder);
  RECT minus{cx - 2, cy, cx + 3, cy + 1};
  FillSolid(dc, minus, kText);
  if (!expanded) {
    RECT plus{cx, cy - 2, cx + 1, cy + 3};
    FillSolid(dc, plus, kText);
  }
}

// Comparing with the last sibling is enough, as any other one has something after it.
bool HasNextSibling(const TreeState* s, ItemId id) {
  const Node* n = Find(s, id);
  if (!n) return false;
  const std::vector<ItemId>& siblings = SiblingsOf(s, n->parent);
  return !siblings.empty() && siblings.back() != id;
}

// The connecting lines of one row: to the item from its slot, on down to a
// next sibling, and through the row for every ancestor that has one.
void DrawLines(HWND hwnd, const TreeState* s, HDC dc, ItemId id, const RowGeometry& g) {
  const bool atRoot = (Style(hwnd) & TVS_LINESATROOT) != 0;
  const Node& n = s->nodes.at(id);
  // Without lines at the root, root items have no slot to draw in.
  if (!n.parent && !atRoot) return;
  const int cy = (g.row.top + g.row.bottom) / 2;
  const int cx = (g.button.left + g.button.right) / 2;
  const bool firstRoot = !n.parent && !s->roots.empty() && s->roots.front() == id;
  RECT across{cx, cy, g.stateIcon.left, cy + 1};
  FillSolid(dc, across, kLightBorder);
  // The first root item has nothing above it, so this piece has no height there.
  RECT up{cx, firstRoot ? cy : g.row.top, cx + 1, cy};
  FillSolid(dc, up, kLightBorder);
  if (HasNextSibling(s, id)) {
    RECT down{cx, cy, cx + 1, g.row.bottom};
    FillSolid(dc, down, kLightBorder);
  }
  int x = cx;
  // Each step up moves one indent to the left. With indent 19 and root lines, an item at level 2
  // has its line at x = 47, its parent's slot is at 28 and the root's at 9.
  for (ItemId a = n.parent; a; a = s->nodes.at(a).parent) {
    x -= s->indent;
    // The root's slot exists only with lines at the root, so the walk ends before it otherwise.
    if (!s->nodes.at(a).parent && !atRoot) break;
    if (HasNextSibling(s, a)) {
      RECT through{x, g.row.top, x + 1, g.row.bottom};
      FillSolid(dc, through, kLightBorder);
    }
  }
}

void Paint(HWND hwnd, TreeState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT client = ClientRectOf(hwnd);
  const COLORREF bk = s->bk == CLR_NONE ? kWindow : s->bk;
  const COLORREF textColour = s->text == CLR_NONE ? kText : s->text;
  FillSolid(dc, client, bk);
  NMTVCUSTOMDRAW cd{};
  // The parent's answer decides whether the default drawing happens and whether notices for items
  // and after painting are sent.
  const LRESULT answer = CustomDraw(hwnd, &cd, CDDS_PREPAINT, dc, client, 0, 0, 0, 0);
  if (!(s = StateOf(hwnd))) {
    // BeginPaint needs its EndPaint even when the handler has destroyed the control.
    EndPaint(hwnd, &ps);
    return;
  }
  const DWORD style = Style(hwnd);
  if (!(answer & CDRF_SKIPDEFAULT)) {
    const std::vector<ItemId> visible = VisibleItems(s);
    // One more row than fits whole, for the partly shown row at the bottom.
    const int rows = RowsPerPage(hwnd, s) + 1;
    for (int i = s->top; i < static_cast<int>(visible.size()) && i < s->top + rows; ++i) {
      const ItemId id = visible[static_cast<std::size_t>(i)];
      const Node* n = Find(s, id);
      if (!n) break;
      const RowGeometry g = Geometry(hwnd, s, id, i);
      const bool selected = (n->state & TVIS_SELECTED) != 0 || s->dropHilite == id;
      // Without focus the selection is hidden unless the style keeps it, but a drop target is
      // always shown.
      const bool showSel = s->focused || (style & TVS_SHOWSELALWAYS) || s->dropHilite == id;
      UINT itemState = 0;
      if (n->state & TVIS_SELECTED) itemState |= CDIS_SELECTED;
      if (s->caret == id && s->focused) itemState |= CDIS_FOCUS;
      // Both colours are set before the item notice, so the parent can replace them; the drawing
      // below uses whatever is there afterwards.
      cd.clrText = selected && showSel ? (s->focused || s->dropHilite == id ? kAccentText : kText) : textColour;
      cd.clrTextBk = selected && showSel ? (s->focused || s->dropHilite == id ? kAccent : kPressed) : bk;
      const int level = Level(s, id);
      LRESULT itemAnswer = CDRF_DODEFAULT;
      if (answer & CDRF_NOTIFYITEMDRAW) {
        itemAnswer = CustomDraw(hwnd, &cd, CDDS_ITEMPREPAINT, dc, g.row, id, itemState, n->data, level);
        // The handler may have destroyed the control or deleted this item, and then the collected
        // rows are out of date, so the loop ends.
        if (!(s = StateOf(hwnd))) break;
        if (!(n = Find(s, id))) break;
      }
      if (!(itemAnswer & CDRF_SKIPDEFAULT)) {
        if (style & TVS_HASLINES) DrawLines(hwnd, s, dc, id, g);
        if ((style & TVS_HASBUTTONS) && HasChildren(*n) && (n->parent || (style & TVS_LINESATROOT)))
          DrawButton(dc, g.button, Expanded(*n));
        if (style & TVS_CHECKBOXES) DrawCheckBox(dc, g.stateIcon, (n->state & TVIS_STATEIMAGEMASK) == kCheckChecked);
        if (s->normal) {
          const SIZE size = ImageSizeOf(s->normal);
          DrawListImage(s->normal, selected ? n->selectedImage : n->image, dc, g.icon.left,
                        g.icon.top + (g.icon.bottom - g.icon.top - size.cy) / 2, false);
        }
        RECT label = g.label;
        if (style & TVS_FULLROWSELECT) label.right = client.right;
        // The window background is already painted, so the label is filled only for a shown
        // selection or when the parent chose another colour.
        if (cd.clrTextBk != bk || (selected && showSel)) FillSolid(dc, label, cd.clrTextBk);
        RECT text = label;
        text.left += 3;
        HFONT bold = nullptr;
        HGDIOBJ oldFont = nullptr;
        if (n->state & TVIS_BOLD) {
          LOGFONT lf{};
          GetObject(ControlFont(s), sizeof lf, &lf);
          lf.lfWeight = FW_BOLD;
          // Made for this one row from the control's font, so that only the weight differs.
          bold = CreateFontIndirect(&lf);
        }
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, cd.clrText);
        oldFont = SelectObject(dc, bold ? bold : ControlFont(s));
        DrawText(dc, n->text.c_str(), static_cast<int>(n->text.size()), &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        // The old font goes back first, because a font must not be deleted while it is selected
        // into a device context.
        SelectObject(dc, oldFont);
        if (bold) DeleteObject(bold);
        if (s->caret == id && s->focused) DrawFocusRect(dc, &label);
      }
      if (itemAnswer & CDRF_NOTIFYPOSTPAINT) {
        CustomDraw(hwnd, &cd, CDDS_ITEMPOSTPAINT, dc, g.row, id, itemState, n->data, level);
        if (!(s = StateOf(hwnd))) break;
      }
    }
  }
  if (s && (answer & CDRF_NOTIFYPOSTPAINT)) CustomDraw(hwnd, &cd, CDDS_POSTPAINT, dc, client, 0, 0, 0, 0);
  EndPaint(hwnd, &ps);
}

// ----- input

void ButtonDown(HWND hwnd, TreeState* s, POINT pt, bool right) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // Changing the focus sends messages and notices, so the state is fetched again.
  if (!(s = StateOf(hwnd))) return;
  ItemId id;
  const UINT flags = HitTest(hwnd, s, pt, &id);
  // The button acts on the press itself. Returning here means that no press is pending, so neither
  // a click nor a drag follows.
  if (!right && id && (flags & TVHT_ONITEMBUTTON)) {
    Expand(hwnd, id, TVE_TOGGLE, true);
    return;
  }
  if (!right && id && (flags & TVHT_ONITEMSTATEICON) && (Style(hwnd) & TVS_CHECKBOXES)) {
    // Anything but checked becomes checked. The press goes on below, so the release still sends a
    // click notice and can select the item.
    Node& n = s->nodes.at(id);
    const UINT current = n.state & TVIS_STATEIMAGEMASK;
    n.state = (n.state & ~static_cast<UINT>(TVIS_STATEIMAGEMASK)) | (current == kCheckChecked ? kCheckUnchecked : kCheckChecked);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  s->pressing = true;
  s->pressRight = right;
  s->pressPoint = pt;
  // A press in the indent or below the rows stores 0: its release still sends a click notice but
  // selects nothing, and no drag can start from it.
  s->pressItem = (flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT)) ? id : 0;
  // With full row selection the whole width counts as the item; below the last row id is 0 anyway.
  if (Style(hwnd) & TVS_FULLROWSELECT) s->pressItem = id;
  // Capture brings in the move and the release even when the pointer has left the window.
  SetCapture(hwnd);
}

void MouseMove(HWND hwnd, TreeState* s, POINT pt) {
  if (!s->pressing || !s->pressItem) return;
  if (std::abs(pt.x - s->pressPoint.x) <= kDragDistance && std::abs(pt.y - s->pressPoint.y) <= kDragDistance) return;
  const ItemId id = s->pressItem;
  const bool right = s->pressRight;
  const POINT start = s->pressPoint;
  // Ending the press here makes the later button release do nothing, so a drag is not also
  // reported as a click.
  s->pressing = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!(Style(hwnd) & TVS_DISABLEDRAGDROP)) NotifyTree(hwnd, right ? TVN_BEGINRDRAG : TVN_BEGINDRAG, 0, 0, id, start);
}

void ButtonUp(HWND hwnd, TreeState* s, bool right) {
  // Only the button that began the press can end it.
  if (!s->pressing || s->pressRight != right) return;
  // Cleared and copied before the capture is released, since that sends WM_CAPTURECHANGED to this
  // window.
  s->pressing = false;
  const ItemId id = s->pressItem;
  if (GetCapture() == hwnd) ReleaseCapture();
  NMHDR nm{};
  const LRESULT handled = NotifyParent(hwnd, &nm, right ? NM_RCLICK : NM_CLICK);
  // A nonzero answer to the click notice stops the selection. The item may have been deleted by
  // the handler, so it is checked again. The right button does not move the caret.
  if (!right && !handled && id && (s = StateOf(hwnd)) && Find(s, id)) SelectCaret(hwnd, id, TVC_BYMOUSE);
}

void KeyDown(HWND hwnd, TreeState* s, UINT vk) {
  NMTVKEYDOWN nm{};
  nm.wVKey = static_cast<WORD>(vk);
  // The parent hears of the key first, and its handler may change the tree, so rows and caret are
  // read afterwards.
  NotifyParent(hwnd, &nm.hdr, TVN_KEYDOWN);
  if (!(s = StateOf(hwnd))) return;
  const std::vector<ItemId> visible = VisibleItems(s);
  if (visible.empty()) return;
  // With no caret or a hidden one the index is -1, and this treats it as the first row.
  const int index = std::max(0, VisibleIndex(s, s->caret));
  const ItemId caret = s->caret;
  const Node* n = Find(s, caret);
  ItemId target = 0;
  switch (vk) {
    // Without a caret both up and down choose the first row. At either end of the list the target
    // stays on the last row that exists.
    case VK_UP: target = visible[static_cast<std::size_t>(std::max(0, caret ? index - 1 : 0))]; break;
    case VK_DOWN: target = visible[static_cast<std::size_t>(std::min(static_cast<int>(visible.size()) - 1, caret ? index + 1 : 0))]; break;
    case VK_HOME: target = visible.front(); break;
    case VK_END: target = visible.back(); break;
    case VK_PRIOR: target = visible[static_cast<std::size_t>(std::max(0, index - RowsPerPage(hwnd, s)))]; break;
    case VK_NEXT:
      target = visible[static_cast<std::size_t>(std::min(static_cast<int>(visible.size()) - 1, index + RowsPerPage(hwnd, s)))];
      break;
    case VK_LEFT:
      // The first press closes an open branch, the next one moves to the parent. The right key
      // mirrors this: it opens the branch, then goes to the first child.
      if (n && Expanded(*n)) Expand(hwnd, caret, TVE_COLLAPSE, true);
      else if (n && n->parent) target = n->parent;
      break;
    case VK_RIGHT:
      if (n && HasChildren(*n) && !Expanded(*n)) Expand(hwnd, caret, TVE_EXPAND, true);
      else if (n && !n->children.empty()) target = n->children.front();
      break;
    case VK_ADD:
      if (n) Expand(hwnd, caret, TVE_EXPAND, true);
      break;
    case VK_SUBTRACT:
      if (n) Expand(hwnd, caret, TVE_COLLAPSE, true);
      break;
    case VK_SPACE:
      if (n && (Style(hwnd) & TVS_CHECKBOXES)) {
        Node& m = s->nodes.at(caret);
        const UINT current = m.state & TVIS_STATEIMAGEMASK;
        m.state = (m.state & ~static_cast<UINT>(TVIS_STATEIMAGEMASK)) | (current == kCheckChecked ? kCheckUnchecked : kCheckChecked);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      break;
    default:
      break;
  }
  // Keys that expanded, collapsed or ticked an item leave the target at 0, so the caret is not
  // moved for them.
  if (target) SelectCaret(hwnd, target, TVC_BYKEYBOARD);
}

void Scroll(HWND hwnd, TreeState* s, int bar, UINT code, int thumb) {
  if (bar == SB_VERT) {
    const int page = RowsPerPage(hwnd, s);
    switch (code) {
      case SB_LINEUP: --s->top; break;
      case SB_LINEDOWN: ++s->top; break;
      case SB_PAGEUP: s->top -= page; break;
      case SB_PAGEDOWN: s->top += page; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: s->top = thumb; break;
      case SB_TOP: s->top = 0; break;
      // The count of all nodes is at least the count of visible rows, so the clamp in the refresh
      // brings it back to the last page.
      case SB_BOTTOM: s->top = static_cast<int>(s->nodes.size()); break;
      // Other codes, such as the end of scrolling, change nothing and need no repaint.
      default: return;
    }
  } else {
    switch (code) {
      case SB_LINELEFT: s->xScroll -= s->indent; break;
      case SB_LINERIGHT: s->xScroll += s->indent; break;
      case SB_PAGELEFT: s->xScroll -= 100; break;
      case SB_PAGERIGHT: s->xScroll += 100; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: s->xScroll = thumb; break;
      default: return;
    }
  }
  Refresh(hwnd, s);
}

// Items that compare equal keep their order. Only the id lists are rearranged, so handles, caret
// and expansion are unaffected. When recursing, closed branches are sorted too.
void SortSiblings(TreeState* s, std::vector<ItemId>* list, const std::function<bool(ItemId, ItemId)>& less, bool recurse) {
  std::stable_sort(list->begin(), list->end(), less);
  if (!recurse) return;
  for (ItemId id : *list) SortSiblings(s, &s->nodes[id].children, less, true);
}

}  // namespace

LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TreeState* s = StateOf(hwnd);
  if (msg == WM_NCCREATE) {
    // The state is attached at WM_NCCREATE; messages that arrive without it go to the default
    // procedure below.
    CreateState<TreeState>(hwnd);
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  // Shared handling comes first, so a message it takes does not reach the switch.
  if (HandleCommon(hwnd, s, msg, wParam, lParam, &result)) return result;
  switch (msg) {
    case WM_SIZE:
      // A new size changes the page, and a larger window may force the scroll position back.
      Refresh(hwnd, s);
      return 0;
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case WM_GETDLGCODE:
      // Without this a dialog would use the arrow keys to move between its controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      s->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      NMHDR nm{};
      NotifyParent(hwnd, &nm, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      ButtonDown(hwnd, s, PointOf(lParam), msg == WM_RBUTTONDOWN);
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(hwnd, s, PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      ButtonUp(hwnd, s, msg == WM_RBUTTONUP);
      return 0;
    case WM_CAPTURECHANGED:
      // Once another window has the capture, the release will not arrive here, so the press is
      // forgotten.
      s->pressing = false;
      return 0;
    case WM_LBUTTONDBLCLK: {
      ItemId id;
      const UINT flags = HitTest(hwnd, s, PointOf(lParam), &id);
      if (id && (flags & TVHT_ONITEMBUTTON)) {
        // A quick second press on the button is another press.
        Expand(hwnd, id, TVE_TOGGLE, true);
        return 0;
      }
      NMHDR nm{};
      // A nonzero answer stops the default action, which is to toggle the item under the pointer.
      if (NotifyParent(hwnd, &nm, NM_DBLCLK)) return 0;
      if (!(s = StateOf(hwnd))) return 0;
      if (id && (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON))) Expand(hwnd, id, TVE_TOGGLE, true);
      return 0;
    }
    case WM_RBUTTONDBLCLK: {
      NMHDR nm{};
      NotifyParent(hwnd, &nm, NM_RDBLCLK);
      // The second press of a double click arrives as this message instead of a button down, so it
      // is passed on as one and its release sends the click notice.
      if ((s = StateOf(hwnd))) ButtonDown(hwnd, s, PointOf(lParam), true);
      return 0;
    }
    case WM_KEYDOWN:
      KeyDown(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      Scroll(hwnd, s, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
      return 0;
    case WM_MOUSEWHEEL:
      // Three rows for each notch: a delta of 120 moves top up by 3, and -240 moves it down by 6.
      s->top -= GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
      Refresh(hwnd, s);
      return 0;

    case TVM_INSERTITEM:
      return reinterpret_cast<LRESULT>(InsertItem(hwnd, s, reinterpret_cast<const TVINSERTSTRUCTA*>(lParam)));
    case TVM_DELETEITEM:
      return DeleteItem(hwnd, s, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND:
      return Expand(hwnd, IdOf(reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam), false);
    case TVM_GETITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(lParam);
      if (!rc) return FALSE;
      // The caller puts the item handle into the memory of the rectangle itself, so it must be
      // read before the result is written there.
      const ItemId id = IdOf(*reinterpret_cast<HTREEITEM*>(rc));
      const int index = Find(s, id) ? VisibleIndex(s, id) : -1;
      if (index < 0) return FALSE;
      const RowGeometry g = Geometry(hwnd, s, id, index);
      *rc = wParam ? g.label : g.row;
      return TRUE;
    }
    case TVM_GETCOUNT:
      return static_cast<LRESULT>(s->nodes.size());
    case TVM_GETINDENT:
      return s->indent;
    case TVM_SETINDENT:
      // The minimum keeps the indent positive, which the button slots and the horizontal line
      // steps need.
      s->indent = std::max(4, static_cast<int>(wParam));
      Refresh(hwnd, s);
      return 0;
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? s->stateImages : s->normal);
    case TVM_SETIMAGELIST: {
      // A reference to the chosen field, so one piece of code swaps either list and returns the
      // old handle.
      HIMAGELIST& slot = wParam == TVSIL_STATE ? s->stateImages : s->normal;
      HIMAGELIST old = slot;
      slot = reinterpret_cast<HIMAGELIST>(lParam);
      Refresh(hwnd, s);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
      return reinterpret_cast<LRESULT>(NextItem(hwnd, s, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM: {
      const ItemId id = IdOf(reinterpret_cast<HTREEITEM>(lParam));
      // A null handle passes, as it clears the caret or the drop highlight.
      if (id && !Find(s, id)) return FALSE;
      switch (wParam) {
        case TVGN_CARET:
          return SelectCaret(hwnd, id, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
          // The state bit moves along with dropHilite, first off the old item and then onto the
          // new one.
          if (Node* old = Find(s, s->dropHilite)) old->state &= ~static_cast<UINT>(TVIS_DROPHILITED);
          s->dropHilite = id;
          if (Node* n = Find(s, id)) n->state |= TVIS_DROPHILITED;
          InvalidateRect(hwnd, nullptr, TRUE);
          return TRUE;
        case TVGN_FIRSTVISIBLE: {
          const int index = VisibleIndex(s, id);
          if (index < 0) return FALSE;
          // Near the end of the list the refresh clamps this, and the item then shows lower down
          // than the first row.
          s->top = index;
          Refresh(hwnd, s);
          return TRUE;
        }
        default:
          return FALSE;
      }
    }
    case TVM_GETITEM:
      return GetItem(s, reinterpret_cast<TVITEMA*>(lParam));
    case TVM_SETITEM:
      return SetItem(hwnd, s, reinterpret_cast<const TVITEMA*>(lParam));
    case TVM_GETITEMSTATE: {
      const Node* n = Find(s, IdOf(reinterpret_cast<HTREEITEM>(wParam)));
      return n ? static_cast<LRESULT>(n->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETVISIBLECOUNT:
      return RowsPerPage(hwnd, s);
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!info) return 0;
      ItemId id;
      info->flags = HitTest(hwnd, s, info->pt, &id);
      info->hItem = Handle(id);
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_ENSUREVISIBLE: {
      const ItemId id = IdOf(reinterpret_cast<HTREEITEM>(lParam));
      if (!Find(s, id)) return FALSE;
      EnsureVisible(hwnd, s, id);
      return TRUE;
    }
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB: {
      std::function<bool(ItemId, ItemId)> less;
      HTREEITEM parentHandle;
      bool recurse = false;
      if (msg == TVM_SORTCHILDREN) {
        parentHandle = reinterpret_cast<HTREEITEM>(lParam);
        recurse = wParam != 0;
        // Compares the texts without regard to case, by the rules of the user's locale.
        less = [s](ItemId a, ItemId b) { return lstrcmpi(s->nodes[a].text.c_str(), s->nodes[b].text.c_str()) < 0; };
      } else {
        const auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
        if (!sort || !sort->lpfnCompare) return FALSE;
        parentHandle = sort->hParent;
        const TVSORTCB copy = *sort;
        // The caller's function gets the lParam values of the two items, not their handles, and a
        // negative result puts the first one ahead.
        less = [s, copy](ItemId a, ItemId b) { return copy.lpfnCompare(s->nodes[a].data, s->nodes[b].data, copy.lParam) < 0; };
      }
      std::vector<ItemId>* list = &s->roots;
      if (parentHandle && parentHandle != TVI_ROOT) {
        Node* p = Find(s, IdOf(parentHandle));
        if (!p) return FALSE;
        list = &p->children;
      }
      SortSiblings(s, list, less, recurse);
      Refresh(hwnd, s);
      return TRUE;
    }
    case TVM_CREATEDRAGIMAGE: {
      // A new image list holding the row's icon and label; the caller destroys it.
      HBITMAP picture = plat::TreeDragBitmap(hwnd, reinterpret_cast<HTREEITEM>(lParam));
      // There is no picture for an unknown item or one inside a collapsed branch.
      if (!picture) return 0;
      BITMAP info{};
      GetObject(picture, sizeof info, &info);
      HIMAGELIST list = ImageList_Create(info.bmWidth, info.bmHeight, ILC_COLOR32, 1, 0);
      if (list && ImageList_Add(list, picture, nullptr) < 0) {
        ImageList_Destroy(list);
        list = nullptr;
      }
      // ImageList_Add copies the picture, so the bitmap is deleted whether adding worked or not.
      DeleteObject(picture);
      return reinterpret_cast<LRESULT>(list);
    }
    case TVM_SETITEMHEIGHT: {
      // The height in effect is returned, even when it came from the font and not from an earlier
      // call.
      const int old = ItemHeight(s);
      // Zero or a negative value, such as -1, goes back to the height taken from font and images.
      s->itemHeight = static_cast<int>(static_cast<short>(wParam)) > 0 ? static_cast<int>(wParam) : 0;
      Refresh(hwnd, s);
      return old;
    }
    case TVM_GETITEMHEIGHT:
      return ItemHeight(s);
    case TVM_SETBKCOLOR: {
      const COLORREF old = s->bk;
      s->bk = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old == CLR_NONE ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETBKCOLOR:
      return static_cast<LRESULT>(s->bk);
    case TVM_SETTEXTCOLOR: {
      const COLORREF old = s->text;
      s->text = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case TVM_GETTEXTCOLOR:
      return static_cast<LRESULT>(s->text);
    case TVM_EDITLABEL:
    case TVM_GETEDITCONTROL:
      // Labels are not edited in place here, so there is no edit control to return.
      return 0;
    case TVM_ENDEDITLABELNOW:
      return FALSE;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::ctl

namespace plat {

// Draws the icon and label of one row into a new bitmap, which the caller must delete. It gives
// null when the item has no visible row; the row may be scrolled out of view.
HBITMAP TreeDragBitmap(HWND tree, HTREEITEM item) {
  ctl::TreeState* s = ctl::StateOf(tree);
  if (!s) return nullptr;
  const ctl::ItemId id = ctl::IdOf(item);
  const int index = ctl::VisibleIndex(s, id);
  if (index < 0) return nullptr;
  const ctl::RowGeometry g = ctl::Geometry(tree, s, id, index);
  // Starting at the icon leaves the check box or state image out. With an icon from 38 to 56 and a
  // label from 56 to 120 the width is 82, and the text starts at 56 - 38 + 3 = 21.
  const int width = g.label.right - g.icon.left, height = g.label.bottom - g.label.top;
  if (width <= 0 || height <= 0) return nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context, because a new memory context holds a monochrome bitmap and
  // would give a monochrome result.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, width, height};
  ctl::FillSolid(dc, all, ctl::kWindow);
  const ctl::Node& n = s->nodes.at(id);
  if (s->normal) ctl::DrawListImage(s->normal, n.image, dc, 0, 0, false);
  RECT text{g.label.left - g.icon.left + 3, 0, width, height};
  ctl::DrawLabel(dc, s, n.text, text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, ctl::kText);
  // The bitmap has to be taken out of the context before it is handed over, since a bitmap can be
  // selected into only one context at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

}  // namespace plat
