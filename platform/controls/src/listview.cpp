// The list view ("SysListView32") in report view: columns with a header
// control above them, rows of texts with item data, images, states and check
// boxes, selection, focus, sorting, label editing, owner draw and custom draw.
// Other views (icon, small icon, list) are shown as the report view.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ctl_common.h"
#include "plat/text.h"
#include "view_images.h"

namespace plat::ctl {
// Runs a report-view list window: its message procedure keeps columns, rows, scroll position and
// focus in one state object per window, made at WM_NCCREATE. Messages are routed to helpers that
// change this state, and the geometry helpers derive row and cell rectangles from it for painting
// and hit testing alike. Changes that alter row count, widths or scroll position end in a refresh
// that clamps the position and repaints. Many helpers notify the parent window, whose handler may
// change the rows or destroy the list. Code that carries on after such a call therefore has to
// fetch the state again and recheck its row index.
LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
namespace {

struct Column {
  std::string text;
  int width = 0;
  int fmt = LVCFMT_LEFT;
  int image = -1;
};

// The texts may be fewer than the columns; TextOf answers an empty string for the missing ones.
// Selection, focus and check mark live in `state`, so they travel with the row when rows are
// inserted, deleted or sorted.
struct Row {
  std::vector<std::string> texts;  // by sub-item
  int image = -1;
  LPARAM data = 0;
  UINT state = 0;
  int indent = 0;
};

// The state image index sits in bits 12 to 15 of a row's state, so unchecked is 0x1000 and checked
// is 0x2000. Both fall under LVIS_STATEIMAGEMASK and leave the selected and focused bits alone.
constexpr UINT kCheckUnchecked = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT kCheckChecked = INDEXTOSTATEIMAGEMASK(2);
constexpr int kCheckWidth = 16;
constexpr int kLabelEditId = 1;
// The header's control id inside the list view (owner-drawn header items name it in WM_DRAWITEM).
constexpr int kHeaderId = 0x2000;

// Code may store an out-of-range `top` or `xScroll` as long as Refresh follows, because
// UpdateScrollBars clamps both. Row indexes kept here (`selectionMark`, `editing`) need adjusting
// by hand when rows move.
struct ListViewState : ControlBase {
  std::vector<Column> columns;
  std::vector<Row> rows;
  DWORD exStyle = 0;
  // Indexed by LVSIL_NORMAL, LVSIL_SMALL and LVSIL_STATE; layout and painting use the small list.
  HIMAGELIST images[3] = {};
  COLORREF bk = kWindow;
  COLORREF text = kText;
  // CLR_NONE means that the text background follows `bk`, as resolved in PaintRow.
  COLORREF textBk = CLR_NONE;
  HWND header = nullptr;
  int top = 0;      // first row shown
  int xScroll = 0;  // pixels scrolled to the right
  // The fixed end of a Shift selection, or -1 when there is none.
  int selectionMark = -1;
  int measuredHeight = 0;  // owner-draw row height from the parent (0: not asked yet)
  bool focused = false;
  // Non-null exactly while a label is being edited; `editing` is then the row it belongs to,
  // otherwise -1.
  HWND editor = nullptr;
  int editing = -1;
  // Set while EndLabelEdit runs, so that a focus loss during the parent's notification handler
  // doesn't finish the same edit twice.
  bool endingEdit = false;
  bool pressed = false;  // a left press inside, waiting for its release
  bool rightPressed = false;
};

ListViewState* StateOf(HWND hwnd) { return GetState<ListViewState>(hwnd); }
DWORD Style(HWND hwnd) { return StyleOf(hwnd); }
bool OwnerDrawn(HWND hwnd) { return (Style(hwnd) & LVS_OWNERDRAWFIXED) != 0; }
int Count(const ListViewState* s) { return static_cast<int>(s->rows.size()); }
bool ValidRow(const ListViewState* s, int i) { return i >= 0 && i < Count(s); }


// A missing or hidden header takes no space, so the rows then start at the top of the client area.
int HeaderHeight(HWND, const ListViewState* s) {
  if (!s->header || !IsWindowVisible(s->header)) return 0;
  RECT rc;
  GetWindowRect(s->header, &rc);
  return rc.bottom - rc.top;
}

// Owner-drawn lists use the height the parent gave, once there is one. Otherwise the tallest need
// wins: with a 13 pixel font and 32 pixel images it is max(17, 33) = 33. Callers divide by the
// result, so it has to stay positive.
int RowHeight(HWND hwnd, const ListViewState* s) {
  if (OwnerDrawn(hwnd) && s->measuredHeight > 0) return s->measuredHeight;
  int h = FontHeightOf(s) + 4;
  const SIZE small = ImageSizeOf(s->images[LVSIL_SMALL]);
  h = std::max(h, static_cast<int>(small.cy) + 1);
  if (s->exStyle & LVS_EX_CHECKBOXES) h = std::max(h, kCheckWidth + 1);
  return h;
}

// The client area below the header. It can be empty or inverted when the window is shorter than
// the header, which RowsPerPage allows for.
RECT RowsArea(HWND hwnd, const ListViewState* s) {
  RECT rc = ClientRectOf(hwnd);
  rc.top += HeaderHeight(hwnd, s);
  return rc;
}

// Counts whole rows: 200 pixels with 18 pixel rows give 11. The minimum of 1 keeps page keys
// moving and the scroll range sensible in a tiny window.
int RowsPerPage(HWND hwnd, const ListViewState* s) {
  const RECT area = RowsArea(hwnd, s);
  return std::max(1, static_cast<int>((area.bottom - area.top) / RowHeight(hwnd, s)));
}

int TotalWidth(const ListViewState* s) {
  int w = 0;
  for (const Column& c : s->columns) w += c.width;
  return w;
}

// The result is negative for columns scrolled off to the left. A column index past the end gives
// the right edge of the last column.
int ColumnLeft(const ListViewState* s, int column) {
  int x = -s->xScroll;
  for (int i = 0; i < column && i < static_cast<int>(s->columns.size()); ++i) x += s->columns[static_cast<std::size_t>(i)].width;
  return x;
}

// The row's whole rectangle across every column (client coordinates).
RECT RowBounds(HWND hwnd, const ListViewState* s, int row) {
  const RECT area = RowsArea(hwnd, s);
  const int h = RowHeight(hwnd, s);
  RECT rc;
  rc.left = -s->xScroll;
  // With columns the row ends at the last one, even if the window is wider, and HitTest relies on
  // that. Without columns it is at least as wide as the client area.
  rc.right = rc.left + std::max(TotalWidth(s), s->columns.empty() ? static_cast<int>(area.right) : 0);
  // Rows outside the page get coordinates outside the area instead of an error: with `top` 5 and
  // 18 pixel rows, row 3 lies 36 pixels above the first visible one.
  rc.top = area.top + (row - s->top) * h;
  rc.bottom = rc.top + h;
  return rc;
}

// Parts of the first column: check box, icon, label.
struct FirstCell {
  RECT check{};
  RECT icon{};
  RECT label{};
};
// Lays the parts out from left to right after a 2 pixel margin and 16 pixels per indent level.
// Unscrolled, with indent 1, check boxes and 16 pixel images, the check box spans 18 to 34, the
// icon 34 to 50, and the label starts at 50. Painting, hit testing and the label editor share this
// layout, so they stay aligned.
FirstCell FirstCellOf(HWND hwnd, const ListViewState* s, int row) {
  const RECT bounds = RowBounds(hwnd, s, row);
  FirstCell cell;
  int x = bounds.left + 2;
  if (ValidRow(s, row)) x += s->rows[static_cast<std::size_t>(row)].indent * 16;
  if (s->exStyle & LVS_EX_CHECKBOXES) {
    cell.check = RECT{x, bounds.top, x + kCheckWidth, bounds.bottom};
    x += kCheckWidth;
  } else {
    // Without check boxes the rectangle has no width, and the icon starts at the same x.
    cell.check = RECT{x, bounds.top, x, bounds.bottom};
  }
  const SIZE small = ImageSizeOf(s->images[LVSIL_SMALL]);
  cell.icon = RECT{x, bounds.top, x + small.cx, bounds.bottom};
  x += small.cx;
  const int right = s->columns.empty() ? bounds.right : bounds.left + s->columns[0].width;
  // When the column is too narrow for the check box and icon, the label becomes empty rather than
  // inverted.
  cell.label = RECT{x, bounds.top, std::max(x, right), bounds.bottom};
  return cell;
}

// Takes the vertical extent from the row and the horizontal one from the column. A column index
// past the end gives an empty width.
RECT SubItemRect(HWND hwnd, const ListViewState* s, int row, int column) {
  RECT rc = RowBounds(hwnd, s, row);
  rc.left = ColumnLeft(s, column);
  rc.right = rc.left + (column < static_cast<int>(s->columns.size()) ? s->columns[static_cast<std::size_t>(column)].width : 0);
  return rc;
}

// The row must be valid; the sub-item needn't be. The reference points into the row storage, so it
// must not be kept across anything that can change the rows.
const std::string& TextOf(const ListViewState* s, int row, int sub) {
  static const std::string empty;
  const Row& r = s->rows[static_cast<std::size_t>(row)];
  return sub >= 0 && sub < static_cast<int>(r.texts.size()) ? r.texts[static_cast<std::size_t>(sub)] : empty;
}

void UpdateScrollBars(HWND hwnd, ListViewState* s) {
  const int page = RowsPerPage(hwnd, s);
  // The last permitted top row leaves a full page: 100 rows and a page of 11 allow 0 to 89. With
  // fewer rows than a page, the list stays at 0.
  s->top = std::clamp(s->top, 0, std::max(0, Count(s) - page));
  // The scroll range is inclusive, hence the count minus one. Together with the page size, the
  // bar's own limit comes out as 99 - 10 = 89, matching the clamp above.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Count(s) - 1),
                static_cast<UINT>(page), s->top, 0};
  SetScrollInfo(hwnd, SB_VERT, &si, FALSE);
  const RECT rc = ClientRectOf(hwnd);
  const int width = rc.right - rc.left;
  // Works like the vertical clamp, in pixels: 500 pixels of columns in a 300 pixel client area
  // scroll by at most 200.
  s->xScroll = std::clamp(s->xScroll, 0, std::max(0, TotalWidth(s) - width));
  SCROLLINFO sh{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, TotalWidth(s) - 1),
                static_cast<UINT>(std::max(0, width)), s->xScroll, 0};
  SetScrollInfo(hwnd, SB_HORZ, &sh, FALSE);
}

void PlaceHeader(HWND hwnd, ListViewState* s) {
  if (!s->header) return;
  const RECT rc = ClientRectOf(hwnd);
  const int height = FontHeightOf(s) + 8;
  // The header is moved left by the scroll offset so that its items stay above their columns. The
  // extra width keeps the bar reaching past the right edge: with 500 pixels of columns, scrolled
  // by 100 in a 300 pixel client area, it starts at -100 and is 800 wide.
  SetWindowPos(s->header, nullptr, -s->xScroll, 0, std::max(TotalWidth(s) + s->xScroll, static_cast<int>(rc.right)) + 200,
               height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Call this after changing the row count, column widths, row height or scroll position; it makes
// `top` and `xScroll` valid again before the repaint.
void Refresh(HWND hwnd, ListViewState* s) {
  UpdateScrollBars(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// ----- notifications

LRESULT NotifyListView(HWND hwnd, UINT code, int row, int sub, UINT newState, UINT oldState, UINT changed,
                       POINT pt = {}) {
  ListViewState* s = StateOf(hwnd);
  NMLISTVIEW nm{};
  nm.iItem = row;
  nm.iSubItem = sub;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = changed;
  nm.ptAction = pt;
  // The item data is read from the row itself, so a notice about a row must be sent while the row
  // is still in the list. For row -1 it stays 0.
  if (s && ValidRow(s, row)) nm.lParam = s->rows[static_cast<std::size_t>(row)].data;
  return NotifyParent(hwnd, &nm.hdr, code);
}

// Used for clicks, double clicks and activation. The parent's answer is dropped, so these notices
// can't be refused, and the row may be -1 for a click on empty space.
void NotifyActivate(HWND hwnd, UINT code, int row, int sub, POINT pt) {
  ListViewState* s = StateOf(hwnd);
  NMITEMACTIVATE nm{};
  nm.iItem = row;
  nm.iSubItem = sub;
  nm.ptAction = pt;
  if (s && ValidRow(s, row)) nm.lParam = s->rows[static_cast<std::size_t>(row)].data;
  if (GetKeyState(VK_SHIFT) < 0) nm.uKeyFlags |= 0x0004;
  if (GetKeyState(VK_CONTROL) < 0) nm.uKeyFlags |= 0x0001;
  NotifyParent(hwnd, &nm.hdr, code);
}

// Changes the masked state bits of one row with the changing/changed notices.
// False when the parent refused the change.
bool SetRowState(HWND hwnd, int row, UINT state, UINT mask) {
  ListViewState* s = StateOf(hwnd);
  if (!s || !ValidRow(s, row)) return false;
  const UINT oldState = s->rows[static_cast<std::size_t>(row)].state;
  // Bits outside the mask are kept: old state 0x2001 (checked, focused) with LVIS_SELECTED in both
  // state and mask gives 0x2003.
  const UINT newState = (oldState & ~mask) | (state & mask);
  // A change that alters nothing counts as success and sends no notices, so callers can set bits
  // without testing them first.
  if (newState == oldState) return true;
  // A nonzero answer from the parent refuses the change, and nothing has been stored yet at this
  // point.
  if (NotifyListView(hwnd, LVN_ITEMCHANGING, row, 0, newState, oldState, LVIF_STATE)) return false;
  // The parent's handler may have destroyed the list or removed the row, so both are checked again
  // before the write.
  s = StateOf(hwnd);
  if (!s || !ValidRow(s, row)) return false;
  s->rows[static_cast<std::size_t>(row)].state = newState;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyListView(hwnd, LVN_ITEMCHANGED, row, 0, newState, oldState, LVIF_STATE);
  return true;
}

// The focus is found by scanning the row states instead of being kept as an index, so it needs no
// correction when rows are inserted, removed or sorted.
int FocusedRow(const ListViewState* s) {
  for (int i = 0; i < Count(s); ++i)
    if (s->rows[static_cast<std::size_t>(i)].state & LVIS_FOCUSED) return i;
  return -1;
}

// Moves the focus to `row` (one focused row at most).
void FocusRow(HWND hwnd, int row) {
  ListViewState* s = StateOf(hwnd);
  const int old = FocusedRow(s);
  // Nothing is sent when the focus is already there. Passing -1 just takes the focus away from the
  // old row.
  if (old == row) return;
  if (old >= 0) SetRowState(hwnd, old, 0, LVIS_FOCUSED);
  if (row >= 0) SetRowState(hwnd, row, LVIS_FOCUSED, LVIS_FOCUSED);
}

// Deselects the other rows first, then selects `row`; -1 clears the selection. A target that is
// already selected is left untouched, so the parent sees no deselect and reselect for it.
void SelectOnly(HWND hwnd, int row) {
  ListViewState* s = StateOf(hwnd);
  for (int i = 0; s && i < Count(s); ++i)
    if (i != row && (s->rows[static_cast<std::size_t>(i)].state & LVIS_SELECTED)) {
      SetRowState(hwnd, i, 0, LVIS_SELECTED);
      // The notices sent by SetRowState may end the window, so the loop condition tests the fresh
      // pointer.
      s = StateOf(hwnd);
    }
  if (row >= 0) SetRowState(hwnd, row, LVIS_SELECTED, LVIS_SELECTED);
}

// Scrolls by the least amount: with a page of 10 and `top` 0, row 12 gives `top` 3, making it the
// last whole row. An invalid row is ignored.
void EnsureVisible(HWND hwnd, ListViewState* s, int row) {
  if (!ValidRow(s, row)) return;
  const int page = RowsPerPage(hwnd, s);
  if (row < s->top) s->top = row;
  else if (row >= s->top + page) s->top = row - page + 1;
  Refresh(hwnd, s);
}

// A row chosen by the user (mouse or keys) with the usual Ctrl and Shift rules.
void Choose(HWND hwnd, int row, bool ctrl, bool shift) {
  ListViewState* s = StateOf(hwnd);
  if (!ValidRow(s, row)) return;
  const bool single = (Style(hwnd) & LVS_SINGLESEL) != 0;
  // Single-selection lists ignore Ctrl and Shift, so the choice replaces whatever was selected.
  if (single || (!ctrl && !shift)) {
    SelectOnly(hwnd, row);
    s = StateOf(hwnd);
    if (s) s->selectionMark = row;
  } else if (shift) {
    // Shift selects from the mark to the row and leaves the mark in place, so the next Shift
    // choice pivots on the same row. With the mark at 2, choosing 5 selects 2 to 5, and then
    // choosing 1 selects 1 to 2.
    const int anchor = s->selectionMark >= 0 ? s->selectionMark : row;
    const int lo = std::min(anchor, row), hi = std::max(anchor, row);
    for (int i = 0; s && i < Count(s); ++i) {
      const bool want = i >= lo && i <= hi;
      // Rows outside the range are deselected, unless Ctrl is held as well, which adds the range
      // to the existing selection.
      if (want || !ctrl) SetRowState(hwnd, i, want ? LVIS_SELECTED : 0, LVIS_SELECTED);
      s = StateOf(hwnd);
    }
  } else {
    // Ctrl alone flips this one row and makes it the new mark.
    const bool selected = (s->rows[static_cast<std::size_t>(row)].state & LVIS_SELECTED) != 0;
    SetRowState(hwnd, row, selected ? 0 : LVIS_SELECTED, LVIS_SELECTED);
    s = StateOf(hwnd);
    if (s) s->selectionMark = row;
  }
  // The focus follows the selection and comes before scrolling, because its notices can also end
  // the window.
  FocusRow(hwnd, row);
  s = StateOf(hwnd);
  if (s) EnsureVisible(hwnd, s, row);
}

// Whatever isn't checked becomes checked, including a row with no state image yet. Going through
// SetRowState lets the parent refuse the change or learn of it from LVN_ITEMCHANGED.
void ToggleCheck(HWND hwnd, int row) {
  ListViewState* s = StateOf(hwnd);
  if (!ValidRow(s, row)) return;
  const UINT current = s->rows[static_cast<std::size_t>(row)].state & LVIS_STATEIMAGEMASK;
  SetRowState(hwnd, row, current == kCheckChecked ? kCheckUnchecked : kCheckChecked, LVIS_STATEIMAGEMASK);
}

// ----- hit testing

UINT HitTest(HWND hwnd, const ListViewState* s, POINT pt, int* row, int* sub) {
  *row = -1;
  *sub = -1;
  // Both outputs stay -1 for a point outside the rows. The vertical tests come first, so a point
  // in the header band or above it reports LVHT_ABOVE whatever its x.
  const RECT area = RowsArea(hwnd, s);
  const RECT client = ClientRectOf(hwnd);
  if (pt.y < area.top) return LVHT_ABOVE;
  if (pt.y >= client.bottom) return LVHT_BELOW;
  if (pt.x < 0) return LVHT_TOLEFT;
  if (pt.x >= client.right) return LVHT_TORIGHT;
  // With the rows starting at y 24, 18 pixel rows and `top` 5, a point at y 65 gives 5 + 41 / 18 =
  // 7.
  const int index = s->top + (pt.y - area.top) / RowHeight(hwnd, s);
  if (!ValidRow(s, index)) return LVHT_NOWHERE;
  const RECT bounds = RowBounds(hwnd, s, index);
  // The space right of the last column belongs to no row, so a press there is treated as one on
  // empty space.
  if (pt.x >= bounds.right) return LVHT_NOWHERE;
  int x = -s->xScroll;
  for (int c = 0; c < static_cast<int>(s->columns.size()); ++c) {
    const int w = s->columns[static_cast<std::size_t>(c)].width;
    // The right edge is exclusive, so adjoining columns don't overlap and a column of zero width
    // can't be hit.
    if (pt.x >= x && pt.x < x + w) {
      *sub = c;
      break;
    }
    x += w;
  }
  // A list without columns ends here, since no column could match.
  if (*sub < 0) return LVHT_NOWHERE;
  *row = index;
  // Sub-items have no icon or check box of their own in this layout, so a hit anywhere in their
  // cell counts as the label.
  if (*sub > 0) return LVHT_ONITEMLABEL;
  const FirstCell cell = FirstCellOf(hwnd, s, index);
  if ((s->exStyle & LVS_EX_CHECKBOXES) && Inside(cell.check, pt)) return LVHT_ONITEMSTATEICON;
  if (Inside(cell.icon, pt)) return LVHT_ONITEMICON;
  // The left margin and the indent count as the icon.
  if (pt.x < cell.label.left) return LVHT_ONITEMICON;
  return LVHT_ONITEMLABEL;
}

// A hit on the row counts for selection: everywhere with full-row selection,
// else on the first column's icon and label only (and the text of sub-items).
bool HitSelects(const ListViewState* s, UINT flags, int row) {
  if (row < 0) return false;
  (void)s;
  // LVHT_ONITEM combines the icon, label and state icon flags; HitTest returns one of these
  // whenever it yields a row.
  return (flags & LVHT_ONITEM) != 0;
}

// ----- label editing

void EndLabelEdit(HWND hwnd, bool cancel);

// Takes the place of the edit control's own procedure while a label is edited, and passes on what
// it doesn't handle to the one saved as a window property.
LRESULT CALLBACK LabelEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetProp(edit, "plat.lv.editproc"));
  HWND list = GetParent(edit);
  switch (msg) {
    case WM_GETDLGCODE:
      // Claims all keys, so that a surrounding dialog doesn't take Enter and Escape for its
      // buttons before the label edit sees them.
      return DLGC_WANTALLKEYS | CallWindowProc(previous, edit, msg, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        EndLabelEdit(list, wParam == VK_ESCAPE);
        // EndLabelEdit destroys the edit window, so the key must not go on to its old procedure.
        return 0;
      }
      break;
    case WM_CHAR:
      // Drops the characters that belong to those two keys (27 is Escape), as a single-line edit
      // has no use for them.
      if (wParam == '\r' || wParam == 27) return 0;
      break;
    case WM_KILLFOCUS:
      // Leaving the edit accepts the text, just as Enter does.
      EndLabelEdit(list, false);
      break;
    default:
      break;
  }
  return CallWindowProc(previous, edit, msg, wParam, lParam);
}

// Returns null when the row is invalid, another label is being edited, the parent refuses or the
// edit can't be created. On success the list holds the edit window until EndLabelEdit.
HWND BeginLabelEdit(HWND hwnd, int row) {
  ListViewState* s = StateOf(hwnd);
  if (!ValidRow(s, row) || s->editor) return nullptr;
  NMLVDISPINFOA info{};
  info.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  info.item.iItem = row;
  // A copy, because the notification takes a writable buffer and the parent should not write into
  // the row. The size passed below includes the terminating zero.
  std::string text = TextOf(s, row, 0);
  info.item.pszText = text.data();
  info.item.cchTextMax = static_cast<int>(text.size() + 1);
  info.item.lParam = s->rows[static_cast<std::size_t>(row)].data;
  info.item.state = s->rows[static_cast<std::size_t>(row)].state;
  // Here a nonzero answer means that the parent forbids editing.
  if (NotifyParent(hwnd, &info.hdr, LVN_BEGINLABELEDIT)) return nullptr;
  s = StateOf(hwnd);
  if (!s || !ValidRow(s, row)) return nullptr;
  // Scrolling must come before the label rectangle is computed, since that depends on `top`.
  EnsureVisible(hwnd, s, row);
  RECT label = FirstCellOf(hwnd, s, row).label;
  HWND edit = CreateWindowEx(0, WC_EDIT, TextOf(s, row, 0).c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                             label.left, label.top, std::max(60, static_cast<int>(label.right - label.left)),
                             label.bottom - label.top, hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kLabelEditId)),
                             nullptr, nullptr);
  if (!edit) return nullptr;
  SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont(s)), 0);
  // The old procedure has to be stored before the swap below, because LabelEditProc reads it for
  // each message it receives.
  SetProp(edit, "plat.lv.editproc", reinterpret_cast<HANDLE>(GetWindowLongPtr(edit, GWLP_WNDPROC)));
  SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelEditProc));
  // Set before the focus moves, so that a focus loss already finds a complete edit to finish.
  s->editor = edit;
  s->editing = row;
  SendMessage(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
  return edit;
}

// Ends the edit in a fixed order: read the text, ask the parent, store the text, forget the edit
// window, destroy it. Calling it with no edit running does nothing, so callers needn't check.
void EndLabelEdit(HWND hwnd, bool cancel) {
  ListViewState* s = StateOf(hwnd);
  if (!s || !s->editor || s->endingEdit) return;
  s->endingEdit = true;
  HWND edit = s->editor;
  const int row = s->editing;
  std::string text = WindowTextOf(edit);
  NMLVDISPINFOA info{};
  info.item.mask = LVIF_TEXT | LVIF_PARAM;
  info.item.iItem = row;
  // A null text tells the parent that the edit was cancelled; otherwise it gets the new text and
  // decides whether it is kept.
  info.item.pszText = cancel ? nullptr : text.data();
  info.item.cchTextMax = static_cast<int>(text.size() + 1);
  if (ValidRow(s, row)) info.item.lParam = s->rows[static_cast<std::size_t>(row)].data;
  const LRESULT accept = NotifyParent(hwnd, &info.hdr, LVN_ENDLABELEDIT);
  s = StateOf(hwnd);
  if (!s) return;
  // The text is stored only after the parent agreed with a nonzero answer. The resize guarantees
  // that element 0 exists, and the comma keeps both steps under this one condition.
  if (!cancel && accept && ValidRow(s, row)) s->rows[static_cast<std::size_t>(row)].texts.resize(
      std::max<std::size_t>(1, s->rows[static_cast<std::size_t>(row)].texts.size())),
      s->rows[static_cast<std::size_t>(row)].texts[0] = text;
  // Cleared before the window is destroyed, because destroying a focused edit sends WM_KILLFOCUS,
  // which comes back here and must find nothing to do.
  s->editor = nullptr;
  s->editing = -1;
  // Asked before the window goes, as the answer would be lost afterwards. The list takes the focus
  // back only if the edit had it, so a move to another window isn't undone.
  const bool hadFocus = GetFocus() == edit;
  DestroyWindow(edit);
  s->endingEdit = false;
  if (hadFocus) SetFocus(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// ----- painting

COLORREF Resolve(COLORREF c, COLORREF fallback) { return c == CLR_NONE || c == CLR_DEFAULT ? fallback : c; }

// Fills in the stage data and leaves the colours to the caller. The parent may change `clrText`
// and `clrTextBk` in the same structure, and the caller reads them back afterwards. Row -1 stands
// for the whole control and is sent as item 0.
LRESULT CustomDraw(HWND hwnd, NMLVCUSTOMDRAW* cd, DWORD stage, HDC dc, const RECT& rc, int row, int sub, UINT itemState,
                   LPARAM data) {
  cd->nmcd.dwDrawStage = stage;
  cd->nmcd.hdc = dc;
  cd->nmcd.rc = rc;
  cd->nmcd.dwItemSpec = static_cast<DWORD_PTR>(row < 0 ? 0 : row);
  cd->nmcd.uItemState = itemState;
  cd->nmcd.lItemlParam = data;
  cd->iSubItem = sub;
  return NotifyParent(hwnd, &cd->nmcd.hdr, NM_CUSTOMDRAW);
}

// Insets the text by 4 pixels on each side, so a cell of 8 pixels or less shows none. AutoWidth
// and the selection band allow for this inset.
void DrawCellText(HDC dc, ListViewState* s, const std::string& text, RECT rc, int fmt, COLORREF colour) {
  rc.left += 4;
  rc.right -= 4;
  if (rc.right <= rc.left) return;
  UINT align = DT_LEFT;
  if ((fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT) align = DT_RIGHT;
  if ((fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER) align = DT_CENTER;
  DrawLabel(dc, s, text, rc, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, colour);
}

// Draws one valid row: background, check box, icon, texts, then the focus frame. `notifyItems`
// comes from the parent's answer to the control-wide stage in Paint and switches the per-row
// notices on.
void PaintRow(HWND hwnd, ListViewState* s, HDC dc, int row, bool notifyItems) {
  const Row& r = s->rows[static_cast<std::size_t>(row)];
  const RECT bounds = RowBounds(hwnd, s, row);
  const bool selected = (r.state & LVIS_SELECTED) != 0;
  // Without the focus the selection is shown only with LVS_SHOWSELALWAYS; a disabled list doesn't
  // highlight at all.
  const bool showSel = s->focused || (Style(hwnd) & LVS_SHOWSELALWAYS);
  const bool highlight = selected && showSel && IsWindowEnabled(hwnd);
  UINT itemState = 0;
  if (selected) itemState |= CDIS_SELECTED;
  if ((r.state & LVIS_FOCUSED) && s->focused) itemState |= CDIS_FOCUS;

  // An owner-drawn row is left entirely to the parent, with no custom draw stages and no focus
  // frame from here.
  if (OwnerDrawn(hwnd)) {
    UINT odState = 0;
    if (selected) odState |= ODS_SELECTED;
    if ((r.state & LVIS_FOCUSED) && s->focused) odState |= ODS_FOCUS;
    if (!IsWindowEnabled(hwnd)) odState |= ODS_DISABLED;
    RECT rc = bounds;
    SendDrawItem(hwnd, ODT_LISTVIEW, static_cast<UINT>(row), ODA_DRAWENTIRE, odState, dc, rc,
                 static_cast<ULONG_PTR>(r.data));
    return;
  }

  NMLVCUSTOMDRAW cd{};
  cd.clrText = Resolve(s->text, kText);
  // The text background falls back to the list background, and that to the window colour.
  cd.clrTextBk = Resolve(s->textBk, Resolve(s->bk, kWindow));
  LRESULT itemAnswer = CDRF_DODEFAULT;
  if (notifyItems) {
    itemAnswer = CustomDraw(hwnd, &cd, CDDS_ITEMPREPAINT, dc, bounds, row, 0, itemState, r.data);
    // The parent's handler may have destroyed the list, and then `s` must not be used any more.
    if (!StateOf(hwnd)) return;
    if (itemAnswer & CDRF_SKIPDEFAULT) return;
  }
  // The colours the parent chose for the row are kept as the starting point for its cells.
  const COLORREF itemText = cd.clrText, itemBk = cd.clrTextBk;
  const bool fullRow = (s->exStyle & LVS_EX_FULLROWSELECT) != 0;
  const COLORREF selBk = s->focused ? kAccent : kPressed;
  const COLORREF selText = s->focused ? kAccentText : kText;

  // Runs at least once, so that a list without columns still shows the first text across the whole
  // row.
  for (int c = 0; c < std::max(1, static_cast<int>(s->columns.size())); ++c) {
    RECT cell = s->columns.empty() ? bounds : SubItemRect(hwnd, s, row, c);
    if (cell.right <= cell.left && !s->columns.empty()) continue;
    COLORREF text = itemText, bk = itemBk;
    if ((itemAnswer & CDRF_NOTIFYSUBITEMDRAW) && notifyItems) {
      // Reset for each cell, otherwise colours set for one sub-item would carry over to the next.
      cd.clrText = itemText;
      cd.clrTextBk = itemBk;
      const LRESULT subAnswer = CustomDraw(hwnd, &cd, CDDS_ITEMPREPAINT | CDDS_SUBITEM, dc, cell, row, c, itemState, r.data);
      if (!StateOf(hwnd)) return;
      // Skips this cell alone; the remaining cells are still drawn.
      if (subAnswer & CDRF_SKIPDEFAULT) continue;
      text = cd.clrText;
      bk = cd.clrTextBk;
    }
    const int fmt = s->columns.empty() ? LVCFMT_LEFT : s->columns[static_cast<std::size_t>(c)].fmt;
    if (c == 0) {
      const FirstCell first = FirstCellOf(hwnd, s, row);
      FillSolid(dc, cell, bk);
      if (s->exStyle & LVS_EX_CHECKBOXES)
        DrawCheckBox(dc, first.check, (r.state & LVIS_STATEIMAGEMASK) == kCheckChecked);
      if (s->images[LVSIL_SMALL] && r.image >= 0) {
        const SIZE size = ImageSizeOf(s->images[LVSIL_SMALL]);
        DrawListImage(s->images[LVSIL_SMALL], r.image, dc, first.icon.left,
                      first.icon.top + (first.icon.bottom - first.icon.top - size.cy) / 2, highlight);
      }
      RECT label = first.label;
      label.right = std::max(label.right, label.left);
      if (highlight) {
        RECT band = label;
        // Without full-row selection the band is as wide as the text plus 8 pixels for the two
        // insets, but no wider than the label.
        if (!fullRow) {
          // Only as wide as the text.
          band.right = std::min(band.right, static_cast<LONG>(band.left + TextWidthOf(s, TextOf(s, row, 0)) + 8));
        }
        FillSolid(dc, band, selBk);
      }
      if (highlight && fullRow) {
        RECT rest = cell;
        // The band begins at the label, so the check box and icon keep the normal background.
        rest.left = label.left;
        FillSolid(dc, rest, selBk);
      }
      DrawCellText(dc, s, TextOf(s, row, 0), label, fmt, highlight ? selText : text);
    } else {
      // Sub-items take part in the highlight only with full-row selection.
      FillSolid(dc, cell, highlight && fullRow ? selBk : bk);
      DrawCellText(dc, s, TextOf(s, row, c), cell, fmt, highlight && fullRow ? selText : text);
    }
  }
  if ((r.state & LVIS_FOCUSED) && s->focused) {
    // The frame surrounds what a selection would cover: the whole row, or just the first column's
    // label.
    RECT focus = fullRow ? bounds : FirstCellOf(hwnd, s, row).label;
    DrawFocusRect(dc, &focus);
  }
  if (notifyItems && (itemAnswer & CDRF_NOTIFYPOSTPAINT)) {
    CustomDraw(hwnd, &cd, CDDS_ITEMPOSTPAINT, dc, bounds, row, 0, itemState, r.data);
  }
}

// Fills the background, asks the parent how to go on, draws the visible rows, then the grid, and
// closes with the post-paint stage if that was requested.
void Paint(HWND hwnd, ListViewState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT client = ClientRectOf(hwnd);
  const COLORREF bk = Resolve(s->bk, kWindow);
  FillSolid(dc, client, bk);
  NMLVCUSTOMDRAW cd{};
  // Owner-drawn lists skip custom draw, so the default answer applies and their rows send no item
  // notices.
  const LRESULT answer = OwnerDrawn(hwnd) ? CDRF_DODEFAULT : CustomDraw(hwnd, &cd, CDDS_PREPAINT, dc, client, -1, 0, 0, 0);
  s = StateOf(hwnd);
  if (!s) {
    // BeginPaint needs its EndPaint even when the state is already gone.
    EndPaint(hwnd, &ps);
    return;
  }
  if (!(answer & CDRF_SKIPDEFAULT)) {
    const RECT area = RowsArea(hwnd, s);
    const int h = RowHeight(hwnd, s);
    // Rounded up to include a row cut off at the bottom: 200 pixels with 18 pixel rows draw 12
    // rows, while RowsPerPage counts 11.
    const int last = std::min(Count(s), s->top + (area.bottom - area.top + h - 1) / h);
    SelectClipRgn(dc, nullptr);
    // Keeps row output out of the header's strip and inside the client area.
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    for (int row = s->top; row < last; ++row) {
      PaintRow(hwnd, s, dc, row, (answer & CDRF_NOTIFYITEMDRAW) != 0);
      s = StateOf(hwnd);
      if (!s) break;
    }
    if (s && (s->exStyle & LVS_EX_GRIDLINES)) {
      HPEN pen = CreatePen(PS_SOLID, 1, kLightBorder);
      HGDIOBJ oldPen = SelectObject(dc, pen);
      // Each line lies on the last pixel of a row, and the lines go on below the last item to the
      // bottom of the area.
      for (int y = area.top + h - 1; y < area.bottom; y += h) {
        MoveToEx(dc, area.left, y, nullptr);
        LineTo(dc, std::min(static_cast<int>(area.right), TotalWidth(s) - s->xScroll), y);
      }
      int x = -s->xScroll;
      for (const Column& c : s->columns) {
        // The column line is the last pixel inside the column. A column of zero width is skipped,
        // as its line would fall on the previous one.
        x += c.width;
        if (c.width == 0) continue;
        MoveToEx(dc, x - 1, area.top, nullptr);
        LineTo(dc, x - 1, area.bottom);
      }
      // The pen must be deselected before it is deleted.
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    }
  }
  if (s && (answer & CDRF_NOTIFYPOSTPAINT)) CustomDraw(hwnd, &cd, CDDS_POSTPAINT, dc, client, -1, 0, 0, 0);
  EndPaint(hwnd, &ps);
}

// ----- items and columns

bool FillItem(ListViewState* s, int row, LVITEMA* item) {
  if (!ValidRow(s, row) || !item) return false;
  const Row& r = s->rows[static_cast<std::size_t>(row)];
  if (item->mask & LVIF_TEXT) {
    // The text goes into the caller's buffer, cut to its size; the item's own pointer is not
    // redirected to internal storage.
    if (item->pszText && item->cchTextMax > 0)
      Utf8CopyTruncated(item->pszText, static_cast<std::size_t>(item->cchTextMax), TextOf(s, row, item->iSubItem));
  }
  // Image, data, state and indent belong to the row as a whole, so they are answered for sub-item
  // 0 only.
  if (item->iSubItem == 0) {
    if (item->mask & LVIF_IMAGE) item->iImage = r.image;
    if (item->mask & LVIF_PARAM) item->lParam = r.data;
    // Only bits named in `stateMask` are returned, so a zero mask gives a zero state.
    if (item->mask & LVIF_STATE) item->state = r.state & item->stateMask;
    if (item->mask & LVIF_INDENT) item->iIndent = r.indent;
  }
  return true;
}

// Extends the row's texts as needed, so sub-item 3 of a row with one text leaves 1 and 2 empty.
// Repainting is up to the caller.
void SetText(ListViewState* s, int row, int sub, LPCSTR text) {
  Row& r = s->rows[static_cast<std::size_t>(row)];
  if (sub < 0) return;
  if (static_cast<int>(r.texts.size()) <= sub) r.texts.resize(static_cast<std::size_t>(sub) + 1);
  // LPSTR_TEXTCALLBACK is a marker, not an address that can be read, so it is stored as an empty
  // text, as null is.
  r.texts[static_cast<std::size_t>(sub)] = (text && text != LPSTR_TEXTCALLBACK) ? text : "";
}

// Image and data changes are announced together in one pair of notices, while state goes through
// SetRowState with its own pair. The text is written without a notice.
BOOL SetItem(HWND hwnd, ListViewState* s, const LVITEMA* item) {
  if (!item || !ValidRow(s, item->iItem)) return FALSE;
  const int row = item->iItem;
  if (item->mask & LVIF_TEXT) SetText(s, row, item->iSubItem, item->pszText);
  if (item->iSubItem == 0) {
    const Row& current = s->rows[static_cast<std::size_t>(row)];
    UINT changed = 0;
    // Only real differences are collected, so setting the same image or data again sends nothing.
    if ((item->mask & LVIF_IMAGE) && current.image != item->iImage) changed |= LVIF_IMAGE;
    if ((item->mask & LVIF_PARAM) && current.data != item->lParam) changed |= LVIF_PARAM;
    if (changed && NotifyListView(hwnd, LVN_ITEMCHANGING, row, 0, current.state, current.state, changed)) return FALSE;
    if (!(s = StateOf(hwnd)) || !ValidRow(s, row)) return FALSE;
    // Looked up afresh, because the reference taken before the notification may no longer point at
    // a live row.
    Row& r = s->rows[static_cast<std::size_t>(row)];
    if (changed & LVIF_IMAGE) r.image = item->iImage;
    if (changed & LVIF_PARAM) r.data = item->lParam;
    if (item->mask & LVIF_INDENT) r.indent = item->iIndent;
    if (changed) NotifyListView(hwnd, LVN_ITEMCHANGED, row, 0, r.state, r.state, changed);
    s = StateOf(hwnd);
    if (s && (item->mask & LVIF_STATE)) {
      if (!SetRowState(hwnd, row, item->state, item->stateMask)) return FALSE;
    }
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

int InsertItem(HWND hwnd, ListViewState* s, const LVITEMA* item) {
  // A row is created through its first column; other sub-items are filled in later with
  // LVM_SETITEM or LVM_SETITEMTEXT.
  if (!item || item->iSubItem != 0) return -1;
  Row r;
  r.texts.resize(1);
  if (item->mask & LVIF_TEXT) r.texts[0] = (item->pszText && item->pszText != LPSTR_TEXTCALLBACK) ? item->pszText : "";
  if (item->mask & LVIF_IMAGE) r.image = item->iImage;
  if (item->mask & LVIF_PARAM) r.data = item->lParam;
  if (item->mask & LVIF_INDENT) r.indent = item->iIndent;
  // Held back until the row is in the list, so that the parent gets the state notices for it and
  // can refuse.
  const UINT wantedState = (item->mask & LVIF_STATE) ? (item->state & item->stateMask) : 0;
  if (s->exStyle & LVS_EX_CHECKBOXES) r.state |= kCheckUnchecked;
  // Any index past the end appends, so callers may pass a very large one.
  int at = std::clamp(item->iItem, 0, Count(s));
  const DWORD style = Style(hwnd);
  if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    const bool down = (style & LVS_SORTDESCENDING) != 0;
    at = 0;
    // A sort style overrides the requested index. The scan stops at the first row that belongs
    // after the new one, ignoring case, so equal texts keep their insertion order: "B" added to
    // "a", "c" lands at 1.
    while (at < Count(s)) {
      const int cmp = lstrcmpi(TextOf(s, at, 0).c_str(), r.texts[0].c_str());
      if (down ? cmp < 0 : cmp > 0) break;
      ++at;
    }
  }
  s->rows.insert(s->rows.begin() + at, std::move(r));
  // The mark and the row being edited move down with their rows. A value of -1 stays as it is,
  // since `at` is never negative.
  if (s->selectionMark >= at) ++s->selectionMark;
  if (s->editing >= at) ++s->editing;
  Refresh(hwnd, s);
  NotifyListView(hwnd, LVN_INSERTITEM, at, 0, 0, 0, 0);
  if (wantedState && StateOf(hwnd)) SetRowState(hwnd, at, wantedState, item->stateMask);
  return at;
}

BOOL DeleteItem(HWND hwnd, ListViewState* s, int row) {
  if (!ValidRow(s, row)) return FALSE;
  // Sent before the row is removed, while its data can still be put into the notice for the parent
  // to release.
  NotifyListView(hwnd, LVN_DELETEITEM, row, 0, 0, 0, 0);
  s = StateOf(hwnd);
  if (!s || !ValidRow(s, row)) return FALSE;
  if (s->editing == row) EndLabelEdit(hwnd, true);
  s->rows.erase(s->rows.begin() + row);
  // The mark is dropped along with its own row, and moves up when a row above it goes.
  if (s->selectionMark == row) s->selectionMark = -1;
  else if (s->selectionMark > row) --s->selectionMark;
  Refresh(hwnd, s);
  return TRUE;
}

BOOL DeleteAll(HWND hwnd, ListViewState* s) {
  if (s->editor) EndLabelEdit(hwnd, true);
  // A nonzero answer means that the parent doesn't want a separate LVN_DELETEITEM for each row.
  const bool suppress = NotifyListView(hwnd, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0) != 0;
  s = StateOf(hwnd);
  if (!s) return FALSE;
  // The rows stay in place while these notices go out, so each one can carry its item data.
  if (!suppress)
    for (int i = Count(s) - 1; i >= 0; --i) NotifyListView(hwnd, LVN_DELETEITEM, i, 0, 0, 0, 0);
  s = StateOf(hwnd);
  if (!s) return FALSE;
  s->rows.clear();
  s->top = 0;
  s->selectionMark = -1;
  Refresh(hwnd, s);
  return TRUE;
}

// Copies one column into the header item with the same index, so `columns` and the header must be
// changed in step. The text copy gives the message a writable buffer that lives until the call
// returns.
void SyncHeaderItem(ListViewState* s, int column, bool insert) {
  if (!s->header) return;
  const Column& c = s->columns[static_cast<std::size_t>(column)];
  HDITEMA item{};
  item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
  item.cxy = c.width;
  std::string text = c.text;
  item.pszText = text.data();
  item.fmt = HDF_STRING | (c.fmt & LVCFMT_JUSTIFYMASK);
  SendMessage(s->header, insert ? HDM_INSERTITEM : HDM_SETITEM, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
}

// Takes the widest text in the column, optionally with its title, plus 12 pixels, which covers the
// drawing insets. The first column adds its margin, check box and icon: a 50 pixel text with both
// at 16 pixels gives 50 + 12 + 32 + 2 = 96.
int AutoWidth(ListViewState* s, int column, bool useHeader) {
  auto width = [&](const std::string& t) { return TextWidthOf(s, t) + 12; };
  int w = useHeader ? width(s->columns[static_cast<std::size_t>(column)].text) : 0;
  for (int i = 0; i < Count(s); ++i) w = std::max(w, width(TextOf(s, i, column)));
  if (column == 0)
    w += ((s->exStyle & LVS_EX_CHECKBOXES) ? kCheckWidth : 0) + static_cast<int>(ImageSizeOf(s->images[LVSIL_SMALL]).cx) + 2;
  return w;
}

// Changes just the fields named in the mask, with negative widths raised to 0, and then brings the
// header and scroll bars in line.
BOOL SetColumn(HWND hwnd, ListViewState* s, int column, const LVCOLUMNA* col) {
  if (!col || column < 0 || column >= static_cast<int>(s->columns.size())) return FALSE;
  Column& c = s->columns[static_cast<std::size_t>(column)];
  if (col->mask & LVCF_TEXT) c.text = col->pszText ? col->pszText : "";
  if (col->mask & LVCF_WIDTH) c.width = std::max(0, col->cx);
  if (col->mask & LVCF_FMT) c.fmt = col->fmt;
  if (col->mask & LVCF_IMAGE) c.image = col->iImage;
  SyncHeaderItem(s, column, false);
  PlaceHeader(hwnd, s);
  Refresh(hwnd, s);
  return TRUE;
}

int InsertColumn(HWND hwnd, ListViewState* s, int at, const LVCOLUMNA* col) {
  if (!col) return -1;
  at = std::clamp(at, 0, static_cast<int>(s->columns.size()));
  Column c;
  if (col->mask & LVCF_TEXT) c.text = col->pszText ? col->pszText : "";
  if (col->mask & LVCF_WIDTH) c.width = std::max(0, col->cx);
  if (col->mask & LVCF_FMT) c.fmt = col->fmt;
  if (col->mask & LVCF_IMAGE) c.image = col->iImage;
  s->columns.insert(s->columns.begin() + at, c);
  // Texts from this position on move right with their columns: {a, b} with a new column 1 becomes
  // {a, "", b}. Shorter rows need nothing, since a missing text reads as empty.
  for (Row& r : s->rows)
    if (static_cast<int>(r.texts.size()) > at && at > 0) r.texts.insert(r.texts.begin() + at, std::string());
  SyncHeaderItem(s, at, true);
  PlaceHeader(hwnd, s);
  Refresh(hwnd, s);
  return at;
}

// Offers the parent the font's row height as a default, which it may overwrite. An answer of 0 is
// ignored, so the earlier height or the computed one stays in use.
void AskRowHeight(HWND hwnd, ListViewState* s) {
  if (!OwnerDrawn(hwnd)) return;
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_LISTVIEW;
  mis.CtlID = ControlId(hwnd);
  mis.itemHeight = static_cast<UINT>(FontHeightOf(s) + 4);
  SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  s = StateOf(hwnd);
  if (s && mis.itemHeight > 0) s->measuredHeight = static_cast<int>(mis.itemHeight);
}

struct SortContext {
  PFNLVCOMPARE compare;
  LPARAM param;
};

BOOL SortItems(HWND hwnd, ListViewState* s, LPARAM param, PFNLVCOMPARE compare) {
  if (!compare) return FALSE;
  // The edit is tied to a row index, which the sort would make point at another row.
  if (s->editor) EndLabelEdit(hwnd, true);
  s = StateOf(hwnd);
  if (!s) return FALSE;
  // Sort a copy so that a comparison that touches the control sees it whole.
  std::vector<Row> rows = s->rows;
  // The mark is remembered by item data, because its index means nothing after the sort. If
  // several rows share the data, the first of them becomes the mark.
  const LPARAM markData = ValidRow(s, s->selectionMark) ? s->rows[static_cast<std::size_t>(s->selectionMark)].data : 0;
  const bool hadMark = ValidRow(s, s->selectionMark);
  // The comparison sees the two item data values and the caller's parameter, not row indexes. The
  // stable sort keeps rows that compare equal in their present order.
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const Row& a, const Row& b) { return compare(a.data, b.data, param) < 0; });
  // The comparison is the caller's code and may have ended the window.
  s = StateOf(hwnd);
  if (!s) return FALSE;
  s->rows = std::move(rows);
  s->selectionMark = -1;
  if (hadMark)
    for (int i = 0; i < Count(s); ++i)
      if (s->rows[static_cast<std::size_t>(i)].data == markData) {
        s->selectionMark = i;
        break;
      }
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// The start row itself is not examined, so -1 searches from the first row. With neither focus nor
// selection asked for, the neighbouring row matches at once. All wanted bits must be set together.
int NextItem(const ListViewState* s, int start, UINT flags) {
  const UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED);
  if (flags & LVNI_ABOVE) {
    for (int i = start - 1; i >= 0; --i)
      if ((s->rows[static_cast<std::size_t>(i)].state & want) == want) return i;
    return -1;
  }
  for (int i = start + 1; i < Count(s); ++i)
    if ((s->rows[static_cast<std::size_t>(i)].state & want) == want) return i;
  return -1;
}

BOOL GetItemRect(HWND hwnd, ListViewState* s, int row, RECT* out, int code) {
  if (!out || !ValidRow(s, row)) return FALSE;
  const FirstCell cell = FirstCellOf(hwnd, s, row);
  switch (code) {
    case LVIR_BOUNDS:
      *out = RowBounds(hwnd, s, row);
      return TRUE;
    case LVIR_ICON:
      *out = cell.icon;
      return TRUE;
    case LVIR_LABEL:
      *out = cell.label;
      return TRUE;
    // With full-row selection this is the whole row; otherwise it runs from the icon to the end of
    // the label, leaving out the check box.
    case LVIR_SELECTBOUNDS:
      *out = (s->exStyle & LVS_EX_FULLROWSELECT) ? RowBounds(hwnd, s, row) : RECT{cell.icon.left, cell.label.top, cell.label.right, cell.label.bottom};
      return TRUE;
    default:
      return FALSE;
  }
}

void KeyDown(HWND hwnd, ListViewState* s, UINT vk) {
  NMLVKEYDOWN nm{};
  nm.wVKey = static_cast<WORD>(vk);
  // The parent hears of each key before the list acts on it, even when there are no rows.
  NotifyParent(hwnd, &nm.hdr, LVN_KEYDOWN);
  s = StateOf(hwnd);
  if (!s || s->rows.empty()) return;
  const int focus = FocusedRow(s);
  const int page = RowsPerPage(hwnd, s);
  int target = -1;
  switch (vk) {
    // With no focused row `focus` is -1, and the clamps make both Up and Down land on row 0.
    case VK_UP: target = std::max(0, focus - 1); break;
    case VK_DOWN: target = std::min(Count(s) - 1, focus + 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = Count(s) - 1; break;
    case VK_PRIOR: target = std::max(0, focus - page); break;
    case VK_NEXT: target = std::min(Count(s) - 1, std::max(0, focus) + page); break;
    case VK_SPACE:
      if ((s->exStyle & LVS_EX_CHECKBOXES) && focus >= 0) ToggleCheck(hwnd, focus);
      return;
    case VK_F2:
      if ((Style(hwnd) & LVS_EDITLABELS) && focus >= 0) BeginLabelEdit(hwnd, focus);
      return;
    case VK_RETURN:
      if (focus >= 0) NotifyActivate(hwnd, LVN_ITEMACTIVATE, focus, 0, POINT{});
      return;
    default:
      return;
  }
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  // Ctrl with a movement key moves the focus and leaves the selection alone, so that the user can
  // go to another row without losing it.
  if (ctrl && !shift) {
    FocusRow(hwnd, target);
    if ((s = StateOf(hwnd))) EnsureVisible(hwnd, s, target);
  } else {
    // Ctrl is passed as false, so Ctrl+Shift behaves like Shift and replaces the selection with
    // the range.
    Choose(hwnd, target, false, shift);
  }
}

void ButtonDown(HWND hwnd, ListViewState* s, POINT pt, bool right, WPARAM keys) {
  // A press in the list accepts a label edit in progress. This and the focus change can run the
  // parent's code, hence the new lookup below.
  if (s->editor) EndLabelEdit(hwnd, false);
  if (GetFocus() != hwnd) SetFocus(hwnd);
  s = StateOf(hwnd);
  if (!s) return;
  int row, sub;
  const UINT flags = HitTest(hwnd, s, pt, &row, &sub);
  const bool ctrl = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
  // A press on the check box flips it without touching selection or focus.
  if (!right && row >= 0 && (flags & LVHT_ONITEMSTATEICON) && (s->exStyle & LVS_EX_CHECKBOXES)) {
    ToggleCheck(hwnd, row);
  } else if (HitSelects(s, flags, row)) {
    const bool selected = (s->rows[static_cast<std::size_t>(row)].state & LVIS_SELECTED) != 0;
    // A right press on a selected row keeps the whole selection, so that a context menu can act on
    // it. On an unselected row it selects that row alone, whatever keys are held.
    if (!right || !selected) Choose(hwnd, row, right ? false : ctrl, right ? false : shift);
    else FocusRow(hwnd, row);
  } else if (!ctrl && !shift) {
    // A plain press on empty space clears the selection; with Ctrl or Shift it is kept.
    SelectOnly(hwnd, -1);
  }
  if ((s = StateOf(hwnd))) {
    if (right) s->rightPressed = true;
    else s->pressed = true;
  }
}

void ButtonUp(HWND hwnd, ListViewState* s, POINT pt, bool right) {
  bool& flag = right ? s->rightPressed : s->pressed;
  // A release counts as a click only if the press was made in this list. The row reported is the
  // one under the release point.
  if (!flag) return;
  // Cleared before the notice, because the reference points into the state, which the parent's
  // handler may destroy.
  flag = false;
  int row, sub;
  HitTest(hwnd, s, pt, &row, &sub);
  NotifyActivate(hwnd, right ? NM_RCLICK : NM_CLICK, row, sub < 0 ? 0 : sub, pt);
}

void Scroll(HWND hwnd, ListViewState* s, int bar, UINT code, int thumb) {
  if (bar == SB_VERT) {
    const int page = RowsPerPage(hwnd, s);
    int top = s->top;
    switch (code) {
      case SB_LINEUP: --top; break;
      case SB_LINEDOWN: ++top; break;
      case SB_PAGEUP: top -= page; break;
      case SB_PAGEDOWN: top += page; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: top = thumb; break;
      case SB_TOP: top = 0; break;
      // Deliberately past the end; the clamp in Refresh turns it into the last full page.
      case SB_BOTTOM: top = Count(s); break;
      default: return;
    }
    s->top = top;
  } else {
    int x = s->xScroll;
    switch (code) {
      case SB_LINELEFT: x -= 16; break;
      case SB_LINERIGHT: x += 16; break;
      case SB_PAGELEFT: x -= 100; break;
      case SB_PAGERIGHT: x += 100; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: x = thumb; break;
      default: return;
    }
    s->xScroll = x;
  }
  Refresh(hwnd, s);
  // Must follow Refresh, so that the header is placed with the clamped offset.
  PlaceHeader(hwnd, s);
}

void CreateHeader(HWND hwnd, ListViewState* s) {
  const DWORD style = Style(hwnd);
  // Other view styles and LVS_NOCOLUMNHEADER leave `header` null, which the code using it has to
  // expect.
  if ((style & LVS_TYPEMASK) != LVS_REPORT || (style & LVS_NOCOLUMNHEADER)) return;
  DWORD headerStyle = WS_CHILD | WS_VISIBLE | HDS_HORZ;
  if (!(style & LVS_NOSORTHEADER)) headerStyle |= HDS_BUTTONS;
  // The size given here is provisional; PlaceHeader sets the real one at once.
  s->header = CreateWindowEx(0, WC_HEADER, "", headerStyle, 0, 0, 100, 20, hwnd,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kHeaderId)), nullptr, nullptr);
  PlaceHeader(hwnd, s);
}

}  // namespace

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListViewState* s = StateOf(hwnd);
  if (msg == WM_NCCREATE) {
    s = CreateState<ListViewState>(hwnd);
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  // Covers messages that arrive before the state is made or after it is gone.
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  // WM_SETFONT is kept from the common handler because here the header needs the font too, and row
  // height and scroll range depend on it.
  if (msg != WM_SETFONT && HandleCommon(hwnd, s, msg, wParam, lParam, &result)) return result;
  switch (msg) {
    case WM_CREATE:
      CreateHeader(hwnd, s);
      if ((s = StateOf(hwnd))) {
        AskRowHeight(hwnd, s);
        if ((s = StateOf(hwnd))) UpdateScrollBars(hwnd, s);
      }
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (s->header) SendMessage(s->header, WM_SETFONT, wParam, lParam);
      PlaceHeader(hwnd, s);
      Refresh(hwnd, s);
      return 0;
    case WM_WINDOWPOSCHANGED:
      // An owner-drawing parent is asked for the row height again whenever the window is moved,
      // sized or shown.
      AskRowHeight(hwnd, s);
      if ((s = StateOf(hwnd))) {
        PlaceHeader(hwnd, s);
        Refresh(hwnd, s);
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SIZE:
      Refresh(hwnd, s);
      return 0;
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrow keys to move between its controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      {
        NMHDR nm{};
        NotifyParent(hwnd, &nm, NM_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      {
        NMHDR nm{};
        NotifyParent(hwnd, &nm, NM_KILLFOCUS);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      ButtonDown(hwnd, s, PointOf(lParam), msg == WM_RBUTTONDOWN, wParam);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      ButtonUp(hwnd, s, PointOf(lParam), msg == WM_RBUTTONUP);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      // The second press of a double click selects as a press does.
      ButtonDown(hwnd, s, PointOf(lParam), msg == WM_RBUTTONDBLCLK, wParam);
      if (!(s = StateOf(hwnd))) return 0;
      // Forgets the press, so that the release ending a double click doesn't send another click
      // notice.
      s->pressed = s->rightPressed = false;
      int row, sub;
      HitTest(hwnd, s, PointOf(lParam), &row, &sub);
      NotifyActivate(hwnd, msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK, row, sub < 0 ? 0 : sub, PointOf(lParam));
      // The activation follows the double click notice, provided that a row was hit and the window
      // survived that notice.
      if (msg == WM_LBUTTONDBLCLK && row >= 0 && StateOf(hwnd))
        NotifyActivate(hwnd, LVN_ITEMACTIVATE, row, sub < 0 ? 0 : sub, PointOf(lParam));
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
      // Three rows per wheel notch, upwards for positive values: a delta of 240 lowers `top` by 6,
      // and Refresh corrects any overshoot.
      s->top -= GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
      Refresh(hwnd, s);
      return 0;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lParam);
      if (!nm || nm->hwndFrom != s->header) return 0;
      auto* hd = reinterpret_cast<NMHEADERA*>(lParam);
      if (nm->code == HDN_ITEMCLICK) {
        NotifyListView(hwnd, LVN_COLUMNCLICK, -1, hd->iItem, 0, 0, 0);
      } else if (nm->code == HDN_ITEMCHANGED && hd->pitem && (hd->pitem->mask & HDI_WIDTH) && hd->iItem >= 0 &&
                 hd->iItem < static_cast<int>(s->columns.size())) {
        // The header already has this width, so it is copied here without sending it back.
        s->columns[static_cast<std::size_t>(hd->iItem)].width = hd->pitem->cxy;
        Refresh(hwnd, s);
      }
      // Everything else the header says goes on to our parent.
      HWND parent = GetParent(hwnd);
      // Clicks and width changes come through here too, as neither branch above returns. The
      // parent's answer goes back to the header.
      return parent ? SendMessage(parent, WM_NOTIFY, wParam, lParam) : 0;
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM: {
      // Owner-drawn header items are drawn by our parent.
      HWND parent = GetParent(hwnd);
      return parent ? SendMessage(parent, msg, wParam, lParam) : 0;
    }
    case WM_COMMAND:
      return 0;

    case LVM_GETITEMCOUNT:
      return Count(s);
    case LVM_SETITEMCOUNT:
      // Reserves memory only; the number of rows doesn't change.
      s->rows.reserve(static_cast<std::size_t>(wParam));
      return TRUE;
    case LVM_INSERTITEM:
      return InsertItem(hwnd, s, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_SETITEM:
      return SetItem(hwnd, s, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_GETITEM: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      return item && FillItem(s, item->iItem, item);
    }
    case LVM_SETITEMTEXT: {
      const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      const int row = static_cast<int>(wParam);
      if (!item || !ValidRow(s, row)) return FALSE;
      SetText(s, row, item->iSubItem, item->pszText);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMTEXT: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      const int row = static_cast<int>(wParam);
      if (!item || !ValidRow(s, row) || !item->pszText || item->cchTextMax <= 0) return 0;
      return static_cast<LRESULT>(Utf8CopyTruncated(item->pszText, static_cast<std::size_t>(item->cchTextMax),
                                                    TextOf(s, row, item->iSubItem)));
    }
    case LVM_SETITEMSTATE: {
      const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item) return FALSE;
      const int row = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (row == -1) {
        BOOL ok = TRUE;
        // Goes on after a refused row, and the result is TRUE only if each row accepted the
        // change.
        for (int i = 0; (s = StateOf(hwnd)) && i < Count(s); ++i)
          ok &= SetRowState(hwnd, i, item->state, item->stateMask) ? TRUE : FALSE;
        return ok;
      }
      if (!ValidRow(s, row)) return FALSE;
      if ((item->stateMask & LVIS_FOCUSED) && (item->state & LVIS_FOCUSED)) {
        const int old = FocusedRow(s);
        // Takes the focus from its old row first, to keep to one focused row.
        if (old >= 0 && old != row) SetRowState(hwnd, old, 0, LVIS_FOCUSED);
      }
      return SetRowState(hwnd, row, item->state, item->stateMask);
    }
    case LVM_GETITEMSTATE: {
      const int row = static_cast<int>(wParam);
      return ValidRow(s, row) ? static_cast<LRESULT>(s->rows[static_cast<std::size_t>(row)].state & static_cast<UINT>(lParam)) : 0;
    }
    case LVM_DELETEITEM:
      return DeleteItem(hwnd, s, static_cast<int>(wParam));
    case LVM_DELETEALLITEMS:
      return DeleteAll(hwnd, s);
    case LVM_GETNEXTITEM:
      return NextItem(s, static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT: {
      int n = 0;
      for (const Row& r : s->rows) n += (r.state & LVIS_SELECTED) ? 1 : 0;
      return n;
    }
    case LVM_GETSELECTIONMARK:
      return s->selectionMark;
    case LVM_SETSELECTIONMARK: {
      const int old = s->selectionMark;
      s->selectionMark = static_cast<int>(lParam);
      return old;
    }
    case LVM_FINDITEM: {
      const auto* find = reinterpret_cast<const LVFINDINFOA*>(lParam);
      if (!find) return -1;
      // The search begins after the given row, so -1 starts at the first one.
      const int start = static_cast<int>(static_cast<INT_PTR>(wParam)) + 1;
      for (int n = 0; n < Count(s); ++n) {
        const int i = start + n;
        // Without LVFI_WRAP the search stops at the end. With it, five rows and a given row of 3
        // are tried in the order 4, 0, 1, 2, 3, so the given row comes last.
        if (i >= Count(s) && !(find->flags & LVFI_WRAP)) break;
        const int row = i % Count(s);
        const Row& r = s->rows[static_cast<std::size_t>(row)];
        // A search by data takes precedence over the text flags.
        if (find->flags & LVFI_PARAM) {
          if (r.data == find->lParam) return row;
        } else if ((find->flags & (LVFI_STRING | LVFI_PARTIAL)) && find->psz) {
          const std::string& t = TextOf(s, row, 0);
          const std::size_t len = std::strlen(find->psz);
          // A partial search matches the beginning of the first column's text, a full one the
          // whole text; both ignore case.
          if (find->flags & LVFI_PARTIAL ? t.size() >= len && lstrcmpi(t.substr(0, len).c_str(), find->psz) == 0
                                         : lstrcmpi(t.c_str(), find->psz) == 0)
            return row;
        }
      }
      return -1;
    }
    case LVM_INSERTCOLUMN:
      return InsertColumn(hwnd, s, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNA*>(lParam));
    case LVM_SETCOLUMN:
      return SetColumn(hwnd, s, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNA*>(lParam));
    case LVM_GETCOLUMN: {
      auto* col = reinterpret_cast<LVCOLUMNA*>(lParam);
      const int c = static_cast<int>(wParam);
      if (!col || c < 0 || c >= static_cast<int>(s->columns.size())) return FALSE;
      const Column& column = s->columns[static_cast<std::size_t>(c)];
      if (col->mask & LVCF_WIDTH) col->cx = column.width;
      if (col->mask & LVCF_FMT) col->fmt = column.fmt;
      if (col->mask & LVCF_SUBITEM) col->iSubItem = c;
      if (col->mask & LVCF_IMAGE) col->iImage = column.image;
      if (col->mask & LVCF_ORDER) col->iOrder = c;
      if ((col->mask & LVCF_TEXT) && col->pszText && col->cchTextMax > 0)
        Utf8CopyTruncated(col->pszText, static_cast<std::size_t>(col->cchTextMax), column.text);
      return TRUE;
    }
    case LVM_DELETECOLUMN: {
      const int c = static_cast<int>(wParam);
      if (c < 0 || c >= static_cast<int>(s->columns.size())) return FALSE;
      s->columns.erase(s->columns.begin() + c);
      for (Row& r : s->rows)
        if (static_cast<int>(r.texts.size()) > c) {
          if (c == 0) r.texts[0].clear();
          else r.texts.erase(r.texts.begin() + c);
        }
      if (s->header) SendMessage(s->header, HDM_DELETEITEM, static_cast<WPARAM>(c), 0);
      PlaceHeader(hwnd, s);
      Refresh(hwnd, s);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      const int c = static_cast<int>(wParam);
      return c >= 0 && c < static_cast<int>(s->columns.size()) ? s->columns[static_cast<std::size_t>(c)].width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
      const int c = static_cast<int>(wParam);
      if (c < 0 || c >= static_cast<int>(s->columns.size())) return FALSE;
      // The width is the signed low word, so the special values LVSCW_AUTOSIZE (-1) and
      // LVSCW_AUTOSIZE_USEHEADER (-2) survive the conversion.
      int cx = static_cast<int>(static_cast<short>(LOWORD(lParam)));
      if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) cx = AutoWidth(s, c, cx == LVSCW_AUTOSIZE_USEHEADER);
      LVCOLUMNA col{};
      col.mask = LVCF_WIDTH;
      col.cx = cx;
      // Goes through SetColumn so that the header and scroll range follow the new width.
      return SetColumn(hwnd, s, c, &col);
    }
    case LVM_GETHEADER:
      return reinterpret_cast<LRESULT>(s->header);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD old = s->exStyle;
      // A zero mask means that all bits are replaced. Otherwise the other bits are kept: old 0x20
      // with mask 1 and value 1 gives 0x21.
      const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      s->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      // When check boxes are switched on, rows without a state image start out unchecked; no
      // notices are sent for this.
      if ((s->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (Row& r : s->rows)
          if (!(r.state & LVIS_STATEIMAGEMASK)) r.state |= kCheckUnchecked;
      Refresh(hwnd, s);
      return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return static_cast<LRESULT>(s->exStyle);
    case LVM_SETIMAGELIST: {
      // `wParam` is unsigned, so this one test keeps the index within the array.
      if (wParam > LVSIL_STATE) return 0;
      HIMAGELIST old = s->images[wParam];
      s->images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
      // The image size affects the row height and with it the page size, so the scroll bars are
      // updated too.
      Refresh(hwnd, s);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
      return wParam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(s->images[wParam]) : 0;
    case LVM_SETBKCOLOR:
      s->bk = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETBKCOLOR:
      return static_cast<LRESULT>(s->bk);
    case LVM_SETTEXTCOLOR:
      s->text = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETTEXTCOLOR:
      return static_cast<LRESULT>(s->text);
    case LVM_SETTEXTBKCOLOR:
      s->textBk = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETTEXTBKCOLOR:
      return static_cast<LRESULT>(s->textBk);
    case LVM_GETITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(lParam);
      // The caller puts the wanted part into `left` of the rectangle, which must be read before
      // the result overwrites it.
      return rc ? GetItemRect(hwnd, s, static_cast<int>(wParam), rc, rc->left) : FALSE;
    }
    case LVM_GETSUBITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(lParam);
      const int row = static_cast<int>(wParam);
      if (!rc || !ValidRow(s, row)) return FALSE;
      // Input again arrives in the output rectangle: the sub-item in `top`, the part in `left`.
      const int sub = rc->top, code = rc->left;
      if (sub == 0) return GetItemRect(hwnd, s, row, rc, code);
      if (sub < 0 || sub >= static_cast<int>(s->columns.size())) return FALSE;
      *rc = SubItemRect(hwnd, s, row, sub);
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      int row, sub;
      info->flags = HitTest(hwnd, s, info->pt, &row, &sub);
      info->iItem = row;
      if (msg == LVM_SUBITEMHITTEST) info->iSubItem = row >= 0 ? sub : -1;
      return row;
    }
    case LVM_ENSUREVISIBLE:
      EnsureVisible(hwnd, s, static_cast<int>(wParam));
      return TRUE;
    case LVM_SCROLL:
      s->xScroll += static_cast<int>(wParam);
      // The vertical distance is in pixels and is rounded away from zero to whole rows: with 18
      // pixel rows, 20 moves two rows down and -20 two rows up.
      if (lParam) s->top += static_cast<int>(lParam) / RowHeight(hwnd, s) + (lParam % RowHeight(hwnd, s) ? (lParam > 0 ? 1 : -1) : 0);
      Refresh(hwnd, s);
      PlaceHeader(hwnd, s);
      return TRUE;
    case LVM_GETTOPINDEX:
      return s->top;
    case LVM_GETCOUNTPERPAGE:
      return RowsPerPage(hwnd, s);
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_SORTITEMS:
      return SortItems(hwnd, s, static_cast<LPARAM>(wParam), reinterpret_cast<PFNLVCOMPARE>(lParam));
    case LVM_EDITLABEL:
      // A negative row cancels the edit in progress instead of starting one.
      if (static_cast<int>(static_cast<INT_PTR>(wParam)) < 0) {
        EndLabelEdit(hwnd, true);
        return 0;
      }
      return reinterpret_cast<LRESULT>(BeginLabelEdit(hwnd, static_cast<int>(wParam)));
    case LVM_GETEDITCONTROL:
      return reinterpret_cast<LRESULT>(s->editor);
    case LVM_GETSTRINGWIDTH:
      return lParam ? TextWidthOf(s, reinterpret_cast<const char*>(lParam)) : 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::ctl
