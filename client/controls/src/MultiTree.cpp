/*
 * Lets a tree control hold several selected items. The native selected item serves as the caret,
 * while the selection lives in the TVIS_SELECTED bit of the items, so the two can differ. In
 * multi-select mode WindowProc sends mouse presses to OnButtonDown, which continues in TrackClick
 * or RubberBand, and arrow keys to OnKeyDown; these change items through SetItemState, which sends
 * selection notices. anchor_ keeps the fixed end of a Shift range between inputs. Collapsing a
 * branch first deselects what it hides, because walks over the selection follow visible items.
 */
#include "MultiTree.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CMultiTree, CTreeCtrl)

namespace {
constexpr UINT kSel = TVIS_SELECTED;
constexpr UINT_PTR kBandTimer = 1;
constexpr UINT kBandTimerMs = 75;

// GetKeyState reports a held key in the high bit; the low bit is the toggle state and is masked
// out.
bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

bool Contains(const std::vector<HTREEITEM>& items, HTREEITEM item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}
}  // namespace

bool CMultiTree::IsSelected(HTREEITEM item) const {
  return item && (CTreeCtrl::GetItemState(item, kSel) & kSel) != 0;
}

BOOL CMultiTree::SetMultiSelect(BOOL multi) {
  const BOOL previous = multi_;
  multi_ = multi;
  // Leaving multi-select mode cuts the selection down to the caret. The base-class call changes
  // the bits without the notices that SetItemState sends in multi-select mode.
  if (previous && !multi) {
    const HTREEITEM caret = GetSelectedItem();
    for (HTREEITEM item : VisibleItems()) {
      if (item != caret && IsSelected(item)) CTreeCtrl::SetItemState(item, 0, kSel);
    }
  }
  return previous;
}

// Lists items in display order. Visible means that the parents are expanded, not that the row is
// scrolled into view. Callers loop over this copy while they change item states.
std::vector<HTREEITEM> CMultiTree::VisibleItems() const {
  std::vector<HTREEITEM> items;
  for (HTREEITEM item = GetRootItem(); item; item = GetNextVisibleItem(item)) items.push_back(item);
  return items;
}

// Builds a tree notice and offers it to HandleOwnNotify first; if that declines, it goes to the
// parent as WM_NOTIFY. newItem chooses whether itemNew or itemOld is filled, and headerOnly leaves
// both empty. Without a parent the result is 0, which SetItemState reads as consent.
LRESULT CMultiTree::Notify(UINT code, HTREEITEM item, bool newItem, POINT drag, bool headerOnly) {
  NMTREEVIEW notice{};
  notice.hdr.hwndFrom = GetSafeHwnd();
  notice.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
  notice.hdr.code = code;
  if (!headerOnly && item) {
    TVITEM& record = newItem ? notice.itemNew : notice.itemOld;
    record.mask = TVIF_HANDLE | TVIF_PARAM;
    record.hItem = item;
    record.lParam = LPARAM(GetItemData(item));
  }
  notice.ptDrag = drag;
  LRESULT result = 0;
  if (HandleOwnNotify(notice, result)) return result;
  CWnd* parent = GetParent();
  return parent ? parent->SendMessage(WM_NOTIFY, notice.hdr.idFrom, LPARAM(&notice)) : 0;
}

// TVIS_FOCUSED stands for the caret here and is not passed to the control as a state bit. The
// caret is moved first with SelectItem, which also changes the selection, and the rest of the
// method brings the selection bit back to what was asked for.
BOOL CMultiTree::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  if (!multi_) return CTreeCtrl::SetItemState(item, state & ~UINT(TVIS_FOCUSED), mask & ~UINT(TVIS_FOCUSED));
  const HTREEITEM caret = GetSelectedItem();
  const bool isCaret = item == caret;
  const bool caretSelected = IsSelected(caret);
  const bool wasSelected = IsSelected(item);
  UINT bits = state & ~UINT(TVIS_FOCUSED);
  UINT work = mask & ~UINT(TVIS_FOCUSED);

  if ((mask & TVIS_FOCUSED) && (state & TVIS_FOCUSED)) {
    if (!isCaret) {
      if (caret && caretSelected) {
        // The old caret keeps its selection when the caret leaves it.
        SelectItem(nullptr);
        CTreeCtrl::SetItemState(caret, kSel, kSel);
        UpdateWindow();
      }
      if (!SelectItem(item)) return FALSE;
    }
    // Becoming the caret selected the item.
    if ((work & kSel) && (bits & kSel) && (!isCaret || caretSelected)) {
      work &= ~kSel;
    } else if (!(work & kSel) && !wasSelected) {
      work |= kSel;
      bits &= ~kSel;
    }
  } else if ((mask & TVIS_FOCUSED) && isCaret) {
    SelectItem(nullptr);  // unselects the item
    // An explicit selection request wins; otherwise the item keeps the state it had before
    // SelectItem cleared it.
    const bool wanted = (work & kSel) ? (bits & kSel) != 0 : wasSelected;
    // Restoring a selection that existed before is no change for the parent, so it is done without
    // notices; a new selection goes through the block below.
    if (wasSelected && wanted) {
      CTreeCtrl::SetItemState(item, kSel, kSel);
      work &= ~kSel;
    } else if (wanted) {
      work |= kSel;
      bits |= kSel;
    }
  }
  if (work & kSel) {
    const bool selecting = (bits & kSel) != 0;
    // A nonzero answer to TVN_SELCHANGING vetoes the change and ends the call before the remaining
    // state bits are applied. The item is reported in itemNew when it is being selected and in
    // itemOld when it is being unselected.
    if (Notify(TVN_SELCHANGING, item, selecting) != 0) return FALSE;
    CTreeCtrl::SetItemState(item, bits & kSel, kSel);
    Notify(TVN_SELCHANGED, item, selecting);
    work &= ~kSel;
  }
  if (work) CTreeCtrl::SetItemState(item, bits, work);
  return TRUE;
}

UINT CMultiTree::GetItemState(HTREEITEM item, UINT mask) const {
  UINT state = CTreeCtrl::GetItemState(item, mask & ~UINT(TVIS_FOCUSED));
  // The focus bit is derived from the caret, matching the way SetItemState treats it.
  if ((mask & TVIS_FOCUSED) && item && item == GetSelectedItem()) state |= TVIS_FOCUSED;
  return state;
}

// Moves the caret and leaves the item's selection as it was; null removes the caret from its
// present item.
BOOL CMultiTree::FocusItem(HTREEITEM item) {
  if (item) return SetItemState(item, TVIS_FOCUSED, TVIS_FOCUSED);
  const HTREEITEM caret = GetSelectedItem();
  return caret ? SetItemState(caret, 0, TVIS_FOCUSED) : TRUE;
}

UINT CMultiTree::GetSelectedCount() const {
  UINT count = 0;
  for (HTREEITEM item : VisibleItems()) count += IsSelected(item) ? 1 : 0;
  return count;
}

HTREEITEM CMultiTree::GetFirstSelectedItem() const {
  for (HTREEITEM item = GetRootItem(); item; item = GetNextVisibleItem(item))
    if (IsSelected(item)) return item;
  return nullptr;
}

HTREEITEM CMultiTree::GetNextSelectedItem(HTREEITEM item) const {
  for (item = item ? GetNextVisibleItem(item) : nullptr; item; item = GetNextVisibleItem(item))
    if (IsSelected(item)) return item;
  return nullptr;
}

void CMultiTree::SelectAll(BOOL select) { SelectAllExcept(select, nullptr); }

void CMultiTree::SelectAllExcept(BOOL select, HTREEITEM except) {
  for (HTREEITEM item : VisibleItems()) {
    // Items already in the wanted state are skipped, so they cause no selection notices.
    if (item != except && IsSelected(item) != bool(select)) SetItemState(item, select ? kSel : 0, kSel);
  }
}

// Selects the visible items between both ends, inclusive, in either order; with only set, the
// others are unselected. For rows A B C D with first = C and last = A, the walk turns inside on at
// A and off at C, leaving D outside.
void CMultiTree::SelectRange(HTREEITEM first, HTREEITEM last, BOOL only) {
  bool inside = false;
  for (HTREEITEM item : VisibleItems()) {
    const bool end = item == first || item == last;
    const bool inRange = inside || end;
    if (inRange) {
      if (!IsSelected(item)) SetItemState(item, kSel, kSel);
    } else if (only && IsSelected(item)) {
      SetItemState(item, 0, kSel);
    }
    // When both ends are the same item there is no second end to turn inside off, so it stays
    // false and just that item is selected.
    if (end && (first != last)) inside = !inside;
  }
}

void CMultiTree::OnButtonDown(bool left, UINT keys, CPoint point) {
  UINT flags = 0;
  const HTREEITEM item = HitTest(point, &flags);
  const bool shift = (keys & MK_SHIFT) != 0, ctrl = (keys & MK_CONTROL) != 0;
  if (item && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL))) {
    // A Shift click extends from the anchor, or from the caret if there is none. The anchor
    // survives, so a further Shift click measures from the same item. Ctrl keeps the selection
    // outside the range.
    if (left && shift) {
      if (!anchor_) anchor_ = GetSelectedItem();
      SelectRange(anchor_, item, !ctrl);
      FocusItem(item);
    } else if (left) {
      if (!ctrl) {
        // Pressing an item that is already selected keeps the others, so that the whole selection
        // can be dragged. TrackClick reduces it to one item if the button is released without a
        // drag.
        if (!IsSelected(item)) SelectAllExcept(FALSE, item);
        SetItemState(item, kSel | TVIS_FOCUSED, kSel | TVIS_FOCUSED);
      }
      // Ctrl presses change no selection yet; TrackClick toggles the item on release. Dropping the
      // anchor makes the next Shift click start from the caret.
      anchor_ = nullptr;
    } else if (ctrl && !shift) {
      anchor_ = item;
    } else if (!shift) {
      // A right press inside the selection keeps all of it; outside, it selects just the pressed
      // item.
      if (!IsSelected(item)) SelectAllExcept(FALSE, item);
      SetItemState(item, kSel | TVIS_FOCUSED, kSel | TVIS_FOCUSED);
    }
    TrackClick(left, keys, item, point);
    return;
  }
  RubberBand(left, keys, point);
}

// Runs its own message loop until the press proves to be a click or a drag. Losing the capture
// also ends the loop, with the outcome still kNone and nothing notified.
void CMultiTree::TrackClick(bool left, UINT keys, HTREEITEM item, CPoint point) {
  const HWND self = GetSafeHwnd();
  SetCapture();
  CRect dragArea(point, point);
  // Movement inside this area still counts as a click. With a drag width of 4 and a press at x =
  // 100, x from 96 to 103 is inside, as PtInRect excludes the right edge.
  dragArea.InflateRect(GetSystemMetrics(SM_CXDRAG), GetSystemMetrics(SM_CYDRAG));
  enum { kNone, kClick, kDrag } outcome = kNone;
  MSG msg;
  while (outcome == kNone && ::GetCapture() == self && ::GetMessage(&msg, nullptr, 0, 0)) {
    if (msg.message == WM_MOUSEMOVE && msg.hwnd == self &&
        !dragArea.PtInRect(CPoint(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)))) {
      outcome = kDrag;
    } else if ((msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP) && msg.hwnd == self) {
      outcome = kClick;
    } else {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  if (::GetCapture() == self) ReleaseCapture();
  if (outcome == kClick) {
    // A Shift click had its range selected on the press, so the release must leave it alone.
    if (left && !(keys & MK_SHIFT)) {
      if (keys & MK_CONTROL) {
        SetItemState(item, IsSelected(item) ? 0 : kSel, kSel);
      } else {
        SelectAllExcept(FALSE, item);
        if (!IsSelected(item)) SetItemState(item, kSel, kSel);
      }
      // Comes after the toggle because FocusItem preserves the selection state it finds: an item
      // just unselected gets the caret but stays unselected.
      FocusItem(item);
    }
    SetFocus();
    Notify(left ? NM_CLICK : NM_RCLICK, item, true);
  } else if (outcome == kDrag) {
    // A Ctrl press has not selected the item yet, so it is selected here before the parent hears
    // of the drag.
    SetItemState(item, kSel | TVIS_FOCUSED, kSel | TVIS_FOCUSED);
    if (!(GetStyle() & TVS_DISABLEDRAGDROP)) Notify(left ? TVN_BEGINDRAG : TVN_BEGINRDRAG, item, true, point);
  }
}

// Brings the selection in line with the band. prior is the selection before a Shift or Ctrl band
// began; priorLeft holds those of its items that still return to selected outside the band. With
// Ctrl and prior {B}, a band over B and C unselects B and selects C; once it shrinks away, B is
// selected again and C is not.
void CMultiTree::ApplyBand(const CRect& band, const std::vector<HTREEITEM>& prior, bool ctrl, bool shift,
                           std::vector<HTREEITEM>& priorLeft) {
  CRect client;
  GetClientRect(&client);
  for (HTREEITEM item : VisibleItems()) {
    CRect row;
    if (!GetItemRect(item, &row, FALSE)) continue;
    // The row is widened to the client area, so the band catches an item at any horizontal
    // position.
    row.left = client.left;
    row.right = client.right;
    CRect overlap;
    const bool inBand = overlap.IntersectRect(&row, &band);
    const bool selected = IsSelected(item);
    const bool inPrior = Contains(priorLeft, item);
    const bool wasPrior = Contains(prior, item);
    // Inside the band, new items are selected and Ctrl unselects prior ones. Shift alone removes a
    // prior item from priorLeft, after which it counts as an ordinary band item and is unselected
    // when the band leaves it.
    if (inBand) {
      if (!selected && !inPrior) SetItemState(item, kSel, kSel);
      else if (wasPrior && inPrior && ctrl) SetItemState(item, 0, kSel);
      else if (inPrior && shift && !ctrl) priorLeft.erase(std::find(priorLeft.begin(), priorLeft.end(), item));
    } else if (inPrior) {
      if (!selected) SetItemState(item, kSel, kSel);
    } else if (selected) {
      SetItemState(item, 0, kSel);
    }
  }
}

// Tracks a selection rectangle in its own message loop until a button is released, Escape is
// pressed or the capture is lost. Without Shift or Ctrl, prior stays empty and the band alone
// decides the selection.
void CMultiTree::RubberBand(bool left, UINT keys, CPoint point) {
  const HWND self = GetSafeHwnd();
  const bool shift = (keys & MK_SHIFT) != 0, ctrl = (keys & MK_CONTROL) != 0;
  SetFocus();
  SetCapture();
  std::vector<HTREEITEM> prior;
  if (shift || ctrl) {
    for (HTREEITEM item = GetFirstSelectedItem(); item; item = GetNextSelectedItem(item)) prior.push_back(item);
  }
  std::vector<HTREEITEM> priorLeft = prior;
  // The timer repeats the tracking step while the pointer rests outside the client area, so
  // scrolling continues without mouse movement.
  SetTimer(kBandTimer, kBandTimerMs, nullptr);
  // The start in scrolled coordinates, so that the band stays anchored while the tree scrolls.
  const int rowHeight = std::max<int>(1, GetItemHeight());
  // The vertical scroll position counts rows and is converted to pixels. A press at y = 50 with
  // position 3 and 16-pixel rows stores 98; at position 5 the start is drawn at 98 - 80 = 18, two
  // rows higher.
  const CPoint start(point.x + GetScrollPos(SB_HORZ), point.y + GetScrollPos(SB_VERT) * rowHeight);
  CRect dragArea(point, point);
  dragArea.InflateRect(GetSystemMetrics(SM_CXDRAG), GetSystemMetrics(SM_CYDRAG));
  bool started = false;
  CRect band(0, 0, 0, 0);
  MSG msg{};
  bool done = false;
  while (!done && ::GetCapture() == self && ::GetMessage(&msg, nullptr, 0, 0)) {
    CPoint pointer;
    bool moved = false;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      SelectAll(FALSE);
      done = true;
      continue;
    }
    if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP) {
      done = true;
      break;
    }
    if (msg.message == WM_MOUSEMOVE && msg.hwnd == self) {
      pointer = CPoint(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
      moved = true;
    } else if (msg.message == WM_TIMER && msg.hwnd == self && msg.wParam == kBandTimer) {
      ::GetCursorPos(&pointer);
      ScreenToClient(&pointer);
      CRect client;
      GetClientRect(&client);
      moved = !client.PtInRect(pointer);
      if (!moved) DispatchMessage(&msg);
    } else {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    if (!moved) continue;
    // Until the pointer leaves the drag area no band exists, and a release still counts as a plain
    // click.
    if (!started && dragArea.PtInRect(pointer)) continue;
    CClientDC dc(this);
    if (!started) {
      started = true;
      if (!shift && !ctrl) SelectAll(FALSE);
    } else {
      // DrawFocusRect inverts pixels, so drawing the same rectangle twice removes it. This must
      // happen before scrolling or repainting moves what lies under it.
      dc.DrawFocusRect(&band);  // erase
    }
    CRect client;
    GetClientRect(&client);
    if (pointer.y < client.top) SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    if (pointer.y > client.bottom) SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    if (pointer.x < client.left) SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
    if (pointer.x > client.right) SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
    const CPoint from(start.x - GetScrollPos(SB_HORZ), start.y - GetScrollPos(SB_VERT) * rowHeight);
    band = CRect(from, pointer);
    band.NormalizeRect();
    ApplyBand(band, prior, ctrl, shift, priorLeft);
    // Repaints the changed rows before the band is drawn; a later paint would wipe parts of it and
    // the next erase would leave marks.
    UpdateWindow();
    dc.DrawFocusRect(&band);
  }
  KillTimer(kBandTimer);
  if (::GetCapture() == self) ReleaseCapture();
  if (started) {
    CClientDC dc(this);
    dc.DrawFocusRect(&band);
  } else if (!shift && !ctrl) {
    // A click on empty space without Shift or Ctrl clears the selection.
    SelectAll(FALSE);
  }
  // No item was hit, so the notice carries just its header.
  Notify(left ? NM_CLICK : NM_RCLICK, nullptr, true, {0, 0}, true);
  // The loop took the button release from the queue, so it is passed on to its window here.
  if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP) DispatchMessage(&msg);
}

// Returns true when the key has been dealt with and must not reach the control.
bool CMultiTree::OnKeyDown(UINT key) {
  if (key != VK_UP && key != VK_DOWN) return false;
  const bool shift = KeyDown(VK_SHIFT), ctrl = KeyDown(VK_CONTROL);
  const HTREEITEM caret = GetSelectedItem();
  if (!anchor_) anchor_ = caret;
  if (!shift && !ctrl) {
    // A plain arrow key ends any range and clears the selection before the control selects the new
    // caret item.
    anchor_ = nullptr;
    SelectAll(FALSE);
    return false;  // the control moves (and selects) the caret
  }
  HTREEITEM next = caret;
  if (caret) {
    const HTREEITEM step = key == VK_UP ? GetPrevVisibleItem(caret) : GetNextVisibleItem(caret);
    // At the first or last row there is no step, so the caret stays where it is.
    if (step) next = step;
  }
  if (!next) return true;
  // Shift replaces the selection with the range from the anchor to the new caret; Ctrl alone moves
  // the caret and leaves the selection unchanged.
  if (shift) {
    FocusItem(next);
    SelectRange(anchor_, next, TRUE);
  } else {
    FocusItem(next);
  }
  return true;
}

// Descends only into expanded children, since collapsed ones had their descendants unselected when
// they closed in this mode. hadCaret is only ever set to true, so it collects the answer over all
// levels.
void CMultiTree::DeselectChildren(HTREEITEM parent, bool& hadCaret) {
  const HTREEITEM caret = GetSelectedItem();
  for (HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child)) {
    if (child == caret) hadCaret = true;
    if (IsSelected(child)) SetItemState(child, 0, kSel);
    if (CTreeCtrl::GetItemState(child, TVIS_EXPANDED) & TVIS_EXPANDED) DeselectChildren(child, hadCaret);
  }
}

void CMultiTree::OnCollapsing(HTREEITEM item) {
  bool hadCaret = false;
  DeselectChildren(item, hadCaret);
  // When the caret sits in a collapsing branch the native control moves it to the parent and
  // selects that. Removing the caret first keeps an unselected parent unselected.
  if (hadCaret && !IsSelected(item)) SelectItem(nullptr);
}

BOOL CMultiTree::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_NOTIFY && multi_) {
    auto* notice = reinterpret_cast<NMTREEVIEW*>(lParam);
    // TVN_ITEMEXPANDING arrives before the branch closes, while its children can still be walked
    // as visible items.
    if (notice->hdr.code == UINT(TVN_ITEMEXPANDING) &&
        ((notice->action & TVE_ACTIONMASK) == TVE_COLLAPSE || (notice->action & TVE_COLLAPSERESET))) {
      OnCollapsing(notice->itemNew.hItem);
    }
  }
  return CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CMultiTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (multi_) {
    switch (message) {
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN: {
        const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        UINT flags = 0;
        HitTest(point, &flags);
        const bool left = message == WM_LBUTTONDOWN;
        // Expand buttons, and check boxes under the left button, keep their native handling.
        if ((flags & TVHT_ONITEMBUTTON) || (left && (flags & TVHT_ONITEMSTATEICON) && (GetStyle() & TVS_CHECKBOXES)))
          break;
        OnButtonDown(left, UINT(wParam), point);
        return 0;
      }
      case WM_SETFOCUS:
      case WM_KILLFOCUS: {
        // Selected labels are drawn differently with and without focus, and the native control
        // knows just one selected item, so the labels of all selected items are invalidated.
        for (HTREEITEM item = GetFirstSelectedItem(); item; item = GetNextSelectedItem(item)) {
          CRect label;
          if (GetItemRect(item, &label, TRUE)) InvalidateRect(&label);
        }
        break;
      }
      case WM_KEYDOWN:
        if (OnKeyDown(UINT(wParam))) return 0;
        break;
      default:
        break;
    }
  }
  return CTreeCtrl::WindowProc(message, wParam, lParam);
}
