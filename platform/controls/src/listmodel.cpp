/*
 * Keeps a list's rows together with the current row, the caret and the first visible row, and
 * paints and measures them for the owning control. Rows are stacked downwards from `top` with
 * heights from RowHeight, so RowRect, RowAt, EnsureVisible and PaintRows agree on where a row
 * lies. Insert and Remove shift `current` so that it stays on the same item. Changing the model
 * requests no repaint; the control must invalidate its window afterwards.
 */
#include "listmodel.h"

#include <algorithm>
#include <cstring>

#include "plat/text.h"

namespace plat::ctl {

int ListModel::Insert(int index, LPARAM textOrData) {
  ListItem item;
  if (hasStrings) {
    item.text = textOrData ? reinterpret_cast<const char*>(textOrData) : "";
  } else {
    item.data = static_cast<ULONG_PTR>(textOrData);
  }
  // An index outside 0 to Count() asks for the sorted position, or for the end when the list is
  // unsorted or has no strings.
  if (index < 0 || index > Count()) {
    index = Count();
    if (sorted && hasStrings) {
      // upper_bound places the item after equal ones: adding "pear" to "apple", "Pear" gives index
      // 2.
      const auto it = std::upper_bound(items.begin(), items.end(), item.text, [](const std::string& t, const ListItem& i) {
        return CompareNoCase(t, i.text) < 0;
      });
      index = static_cast<int>(it - items.begin());
    }
  }
  items.insert(items.begin() + index, std::move(item));
  if (current >= index) ++current;
  return index;
}

bool ListModel::Remove(int index) {
  if (!Valid(index)) return false;
  items.erase(items.begin() + index);
  if (current == index) {
    current = -1;
  } else if (current > index) {
    --current;
  }
  // The inner max keeps the clamp's upper bound at 0 when the last row has gone.
  caret = std::clamp(caret, 0, std::max(0, Count() - 1));
  top = std::clamp(top, 0, std::max(0, Count() - 1));
  return true;
}

void ListModel::Clear() {
  items.clear();
  current = -1;
  caret = 0;
  top = 0;
}

int ListModel::Find(int after, const char* text, bool exact) const {
  if (!text || items.empty()) return -1;
  const std::string wanted = text;
  const int n = Count();
  // With 5 rows and `after` 2 the order is 3, 4, 0, 1, 2, so row `after` itself is tried last.
  const int start = (after < 0 || after >= n) ? 0 : after + 1;
  for (int k = 0; k < n; ++k) {
    const int i = (start + k) % n;
    const std::string& t = items[static_cast<std::size_t>(i)].text;
    if (exact ? EqualsNoCase(t, wanted) : (t.size() >= wanted.size() && EqualsNoCase(t.substr(0, wanted.size()), wanted)))
      return i;
  }
  return -1;
}

LRESULT ListModel::GetText(int index, LPARAM buffer) const {
  if (!Valid(index) || !buffer) return -1;
  const ListItem& item = items[static_cast<std::size_t>(index)];
  if (!hasStrings) {
    std::memcpy(reinterpret_cast<void*>(buffer), &item.data, sizeof item.data);
    return sizeof item.data;
  }
  // The buffer must hold TextLength + 1 characters; the terminator is copied but not counted in
  // the result.
  std::memcpy(reinterpret_cast<char*>(buffer), item.text.c_str(), item.text.size() + 1);
  return static_cast<LRESULT>(item.text.size());
}

LRESULT ListModel::TextLength(int index) const {
  if (!Valid(index)) return -1;
  return hasStrings ? static_cast<LRESULT>(items[static_cast<std::size_t>(index)].text.size())
                    : static_cast<LRESULT>(sizeof(ULONG_PTR));
}

int ListModel::RowHeight(int index) const {
  if (Valid(index) && items[static_cast<std::size_t>(index)].height > 0) return items[static_cast<std::size_t>(index)].height;
  return itemHeight > 0 ? itemHeight : 16;
}

RECT ListModel::RowRect(int index, const RECT& view) const {
  int y = view.top;
  if (index >= top) {
    for (int i = top; i < index; ++i) y += RowHeight(i);
  } else {
    // Rows above `top` get smaller y values: with `top` 3, heights of 16 and view.top 0, row 1
    // starts at -32.
    for (int i = index; i < top; ++i) y -= RowHeight(i);
  }
  return RECT{view.left, y, view.right, y + RowHeight(index)};
}

int ListModel::RowAt(POINT p, const RECT& view) const {
  if (p.x < view.left || p.x >= view.right || p.y < view.top) return -1;
  int y = view.top;
  for (int i = top; i < Count(); ++i) {
    const int h = RowHeight(i);
    if (p.y < y + h) return i;
    y += h;
    if (y >= view.bottom) break;
  }
  return -1;
}

// Scrolling down drops rows one at a time because heights can differ, and stops at `index` even if
// that row is taller than the view.
void ListModel::EnsureVisible(int index, const RECT& view) {
  if (!Valid(index)) return;
  if (index < top) {
    top = index;
    return;
  }
  while (top < index && RowRect(index, view).bottom > view.bottom) ++top;
}

void PaintRows(HWND owner, UINT ctlType, bool ownerDraw, const ListModel& model, HDC dc, const RECT& view,
               const ControlBase* fontSource, bool multiSelect, bool focused, bool enabled) {
  // Saved so that the clip set next does not affect what the caller draws afterwards, such as the
  // scroll bar.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, view.left, view.top, view.right, view.bottom);
  for (int i = model.top; i < model.Count(); ++i) {
    const RECT row = model.RowRect(i, view);
    if (row.top >= view.bottom) break;
    const ListItem& item = model.items[static_cast<std::size_t>(i)];
    const bool selected = multiSelect ? item.selected : i == model.current;
    const bool hasFocus = focused && i == (multiSelect ? model.caret : model.current);
    if (ownerDraw) {
      UINT state = 0;
      if (selected) state |= ODS_SELECTED;
      if (hasFocus) state |= ODS_FOCUS;
      if (!enabled) state |= ODS_DISABLED;
      SendDrawItem(owner, ctlType, static_cast<UINT>(i), ODA_DRAWENTIRE, state, dc, row, item.data);
      continue;
    }
    if (selected) FillSolid(dc, row, kAccent);
    RECT text = row;
    text.left += 3;
    DrawLabel(dc, fontSource, item.text, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
              !enabled ? kGrayText : selected ? kAccentText : kText);
    if (hasFocus) DrawFocusRect(dc, &row);
  }
  RestoreDC(dc, saved);
}

int MeasureRow(HWND owner, UINT ctlType, int index, ULONG_PTR data, int fallback) {
  HWND parent = GetParent(owner);
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ctlType;
  mis.CtlID = ControlId(owner);
  mis.itemID = static_cast<UINT>(index);
  mis.itemWidth = static_cast<UINT>(ClientRectOf(owner).right);
  // Preset so that the fallback stands when there is no parent or the parent leaves the field
  // alone.
  mis.itemHeight = static_cast<UINT>(fallback);
  mis.itemData = data;
  if (parent) SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  return mis.itemHeight > 0 ? static_cast<int>(mis.itemHeight) : fallback;
}

int FontRowHeight(HWND hwnd, const ControlBase* state) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, ControlFont(state));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return tm.tmHeight > 0 ? tm.tmHeight + 2 : 16;
}

}  // namespace plat::ctl
