// The items of a list box or of a combo box's list, and how a row is drawn.
#pragma once

#include <string>
#include <vector>

#include "ctl_common.h"

namespace plat::ctl {

struct ListItem {
  std::string text;
  ULONG_PTR data = 0;
  bool selected = false;  // multiple-selection lists
  int height = 0;         // variable owner-drawn rows
};

struct ListModel {
  std::vector<ListItem> items;
  int current = -1;  // the selected row of a single-selection list
  int caret = 0;     // the row with the focus
  int top = 0;       // first visible row
  int itemHeight = 0;
  bool hasStrings = true;
  bool sorted = false;

  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  // Inserts (at `index`, or sorted / at the end for -1); returns the index.
  int Insert(int index, LPARAM textOrData);
  bool Remove(int index);
  void Clear();
  // Case-insensitive prefix (or exact) search starting after `after`; -1 when none.
  int Find(int after, const char* text, bool exact) const;
  // Copies a row's text (or its data for lists without strings) to `buffer`.
  LRESULT GetText(int index, LPARAM buffer) const;
  LRESULT TextLength(int index) const;
  int RowHeight(int index) const;
  // The row rectangle in a view whose first row is `top` (may lie outside).
  RECT RowRect(int index, const RECT& view) const;
  int RowAt(POINT p, const RECT& view) const;  // -1 when none
  // Scrolls so that `index` is visible in `view`.
  void EnsureVisible(int index, const RECT& view);
};

// Draws the visible rows: owner-drawn ones through WM_DRAWITEM to the parent
// of `owner` (ctlType ODT_LISTBOX or ODT_COMBOBOX), others as text rows.
void PaintRows(HWND owner, UINT ctlType, bool ownerDraw, const ListModel& model, HDC dc, const RECT& view,
               const ControlBase* fontSource, bool multiSelect, bool focused, bool enabled);

// Asks the parent of `owner` for row heights (WM_MEASUREITEM).
int MeasureRow(HWND owner, UINT ctlType, int index, ULONG_PTR data, int fallback);

// The natural row height of the control's font.
int FontRowHeight(HWND hwnd, const ControlBase* state);

}  // namespace plat::ctl
