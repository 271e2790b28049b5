// A tree with multiple selection: click, Ctrl and Shift rules, rubber-band
// selection and keyboard ranges, reported to the parent with the standard
// tree notifications. The selection is each item's TVIS_SELECTED bit; the
// focus is the control's caret item (TVIS_FOCUSED in state arguments).
#pragma once

#include <vector>

#include "plat/afxcview.h"

class CMultiTree : public CTreeCtrl {
  DECLARE_DYNAMIC(CMultiTree)
 public:
  CMultiTree() = default;

  // Returns the previous mode; switching off keeps only a selected caret selected.
  BOOL SetMultiSelect(BOOL multi);
  BOOL IsMultiSelect() const { return multi_; }
  // Sets state bits with the selection and focus rules; FALSE when the parent
  // vetoed the selection change or the caret could not be moved.
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
  UINT GetItemState(HTREEITEM item, UINT mask) const;
  // Moves the caret without changing the selection; null clears the caret.
  BOOL FocusItem(HTREEITEM item);
  BOOL SetCaret(HTREEITEM item) { return SelectItem(item); }
  HTREEITEM GetAnchor() const { return anchor_; }

  UINT GetSelectedCount() const;
  HTREEITEM GetFirstSelectedItem() const;
  HTREEITEM GetNextSelectedItem(HTREEITEM item) const;
  void SelectAll(BOOL select = TRUE);
  void SelectAllExcept(BOOL select, HTREEITEM except);
  // Every visible item from one end to the other (in display order, either
  // end first); with `only`, the visible items outside are deselected.
  void SelectRange(HTREEITEM first, HTREEITEM last, BOOL only = TRUE);
  // The items reached from the first root by next-visible steps.
  std::vector<HTREEITEM> VisibleItems() const;

  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Sends a tree notification to the parent. A subclass may keep some to
  // itself by answering them in HandleOwnNotify (true: handled here).
  LRESULT Notify(UINT code, HTREEITEM item, bool newItem, POINT drag = {0, 0}, bool headerOnly = false);
  virtual bool HandleOwnNotify(NMTREEVIEW& /*notice*/, LRESULT& /*result*/) { return false; }
  // Deselects the children of a collapsing item (and clears a hidden caret).
  void OnCollapsing(HTREEITEM item);

 private:
  bool IsSelected(HTREEITEM item) const;
  void OnButtonDown(bool left, UINT keys, CPoint point);
  void TrackClick(bool left, UINT keys, HTREEITEM item, CPoint point);
  void RubberBand(bool left, UINT keys, CPoint point);
  void ApplyBand(const CRect& band, const std::vector<HTREEITEM>& prior, bool ctrl, bool shift,
                 std::vector<HTREEITEM>& priorLeft);
  bool OnKeyDown(UINT key);
  void DeselectChildren(HTREEITEM parent, bool& hadCaret);

  BOOL multi_ = TRUE;
  HTREEITEM anchor_ = nullptr;
};
