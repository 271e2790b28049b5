// The "ListBox" control: text or owner-drawn rows (fixed or variable height),
// item data, single, multiple and extended selection.
#include <algorithm>

#include "ctl_procs.h"
#include "listmodel.h"

namespace plat::ctl {
namespace {

// A single-selection list reads its selection from model.current; the multiple and extended styles
// use each item's `selected` flag, with model.caret as the focused row. `barDragging` and
// `tracking` each go with a mouse capture that WM_LBUTTONUP ends.
struct ListBoxState : ControlBase {
  ListModel model;
  bool focused = false;
  bool tracking = false;
  bool barDragging = false;  // dragging the thumb of the list's own scroll bar
  // Distance from the thumb's top edge to the press, so the thumb does not jump to the cursor when
  // the drag starts.
  int barOffset = 0;
  // Fixed end of a Shift range in an extended list; moved by plain and Ctrl choices, left alone by
  // Shift ones.
  int anchor = 0;
};

DWORD Style(HWND hwnd) { return StyleOf(hwnd); }
bool OwnerDraw(HWND hwnd) { return (Style(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool Variable(HWND hwnd) { return (Style(hwnd) & LBS_OWNERDRAWVARIABLE) != 0; }
bool Multi(HWND hwnd) { return (Style(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool Notifies(HWND hwnd) { return (Style(hwnd) & LBS_NOTIFY) != 0; }

constexpr int kBarWidth = 14;

RECT Inner(HWND hwnd) {
  RECT rc = ClientRectOf(hwnd);
  // Leaves room for the one-pixel frame that Paint draws under the same condition.
  if (Style(hwnd) & WS_BORDER || (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) Inflate(&rc, -1, -1);
  return rc;
}

// A list with WS_VSCROLL whose rows do not fit shows a scroll bar of its own
// at its right edge (the window layer draws no non-client bars).
bool HasBar(HWND hwnd, const ListModel& m) {
  if (!(Style(hwnd) & WS_VSCROLL)) return false;
  // Measured against Inner, since View itself asks HasBar and would recurse.
  const RECT inner = Inner(hwnd);
  int total = 0;
  for (int i = 0; i < m.Count(); ++i) total += m.RowHeight(i);
  // Rows that fit exactly need no bar: 10 rows of 16 show one at height 159 but not at 160.
  return total > inner.bottom - inner.top;
}

// The area left for rows. Hit testing, scrolling and painting take it from here, so rows are
// neither drawn nor found under the bar.
RECT View(HWND hwnd, const ListBoxState* state) {
  RECT rc = Inner(hwnd);
  if (state && HasBar(hwnd, state->model)) rc.right -= kBarWidth;
  return rc;
}

RECT BarRect(HWND hwnd) {
  RECT rc = Inner(hwnd);
  rc.left = rc.right - kBarWidth;
  return rc;
}

// Counts whole rows from `top`. The result is at least 1, even when the first row is taller than
// the view, so that a page is not zero rows.
int VisibleRows(const ListModel& m, const RECT& view) {
  int rows = 0, y = view.top;
  for (int i = m.top; i < m.Count() && y + m.RowHeight(i) <= view.bottom; ++i, ++rows) y += m.RowHeight(i);
  return std::max(1, rows);
}

// The thumb of the list's bar, and the largest first row.
RECT ThumbRect(HWND hwnd, const ListBoxState* state, int* lastTop) {
  const ListModel& m = state->model;
  const RECT bar = BarRect(hwnd);
  const int visible = VisibleRows(m, View(hwnd, state));
  const int count = std::max(1, m.Count());
  *lastTop = std::max(0, m.Count() - visible);
  const int track = bar.bottom - bar.top;
  // The thumb takes the same share of the track as the visible rows take of the list: track 200
  // with 10 of 40 rows gives 50. max(10, track) keeps the clamp's bounds in order on a track
  // shorter than 10.
  const int height = std::clamp(track * visible / count, 10, std::max(10, track));
  // With track 200, height 50, lastTop 30 and top 15, the thumb starts 150 * 15 / 30 = 75 below
  // the bar's top.
  const int top = bar.top + (*lastTop > 0 ? (track - height) * m.top / *lastTop : 0);
  return RECT{bar.left + 2, top, bar.right - 2, top + height};
}

// A press on the list's bar: pages or starts dragging the thumb.
void PressBar(HWND hwnd, ListBoxState* state, POINT p) {
  int lastTop = 0;
  const RECT thumb = ThumbRect(hwnd, state, &lastTop);
  if (p.y >= thumb.top && p.y < thumb.bottom) {
    state->barDragging = true;
    state->barOffset = p.y - thumb.top;
    // Capture keeps mouse moves coming when the cursor leaves the window, until WM_LBUTTONUP
    // releases it.
    SetCapture(hwnd);
    return;
  }
  const int visible = VisibleRows(state->model, View(hwnd, state));
  state->model.top = std::clamp(state->model.top + (p.y < thumb.top ? -visible : visible), 0, lastTop);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void DragBar(HWND hwnd, ListBoxState* state, POINT p) {
  int lastTop = 0;
  const RECT thumb = ThumbRect(hwnd, state, &lastTop);
  const RECT bar = BarRect(hwnd);
  // The pixels the thumb can travel; at least 1 because it is the divisor below.
  const int room = std::max(1, static_cast<int>((bar.bottom - bar.top) - (thumb.bottom - thumb.top)));
  // The reverse of ThumbRect, rounded to the nearest row by adding room / 2. With room 150,
  // lastTop 30 and the thumb 78 below the bar's top, (78 * 30 + 75) / 150 = 16, where plain
  // division would give 15.
  const int top = std::clamp(((p.y - state->barOffset - bar.top) * lastTop + room / 2) / room, 0, lastTop);
  if (top != state->model.top) {
    state->model.top = top;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
}

void Paint(HWND hwnd, ListBoxState* state) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT rc = ClientRectOf(hwnd);
  // The defaults go in before AskColourBrush, so that colours set on the DC during that call are
  // not overwritten.
  SetTextColor(dc, kText);
  SetBkColor(dc, kWindow);
  FillRect(dc, &rc, AskColourBrush(hwnd, dc, WM_CTLCOLORLISTBOX, SolidBrush(kWindow)));
  if (Style(hwnd) & WS_BORDER || (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) FrameSolid(dc, rc, kBorder);
  PaintRows(hwnd, ODT_LISTBOX, OwnerDraw(hwnd), state->model, dc, View(hwnd, state), state, Multi(hwnd), state->focused,
            IsWindowEnabled(hwnd));
  if (HasBar(hwnd, state->model)) {
    int lastTop = 0;
    FillSolid(dc, BarRect(hwnd), RGB(233, 233, 233));
    FillSolid(dc, ThumbRect(hwnd, state, &lastTop), RGB(166, 166, 166));
  }
  EndPaint(hwnd, &ps);
}

void Refresh(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

void SelectionChangedByUser(HWND hwnd) {
  Refresh(hwnd);
  // Repaints at once, so the new selection is on screen before LBN_SELCHANGE goes out. Only Choose
  // comes here; LB_SETCURSEL and LB_SETSEL change the selection without a notification.
  UpdateWindow(hwnd);
  if (Notifies(hwnd)) NotifyCommand(hwnd, LBN_SELCHANGE);
}

// A row chosen with the mouse or keyboard; `toggle` (Ctrl or multiple
// selection) flips it, `range` (Shift) selects from the anchor.
void Choose(HWND hwnd, ListBoxState* state, int index, bool toggle, bool range) {
  ListModel& m = state->model;
  // RowAt gives -1 for a press outside the rows, which ends here without a change.
  if (!m.Valid(index)) return;
  bool changed = false;
  if (!Multi(hwnd)) {
    // Choosing the current row again is no change, so a drag within one row sends no repeated
    // LBN_SELCHANGE.
    changed = m.current != index;
    m.current = index;
    m.caret = index;
  } else if (Style(hwnd) & LBS_MULTIPLESEL) {
    // Without `toggle`, as with the arrow keys, only the caret moves; a click or the space key
    // flips the row.
    if (toggle) {
      m.items[static_cast<std::size_t>(index)].selected = !m.items[static_cast<std::size_t>(index)].selected;
      changed = true;
    }
    m.caret = index;
  } else {
    if (range) {
      // The range replaces the selection and may run either way: anchor 5 and row 2 select rows 2
      // to 5 and clear the others. The anchor stays, so the next Shift choice starts from 5 again.
      const int lo = std::min(state->anchor, index), hi = std::max(state->anchor, index);
      for (int i = 0; i < m.Count(); ++i) {
        const bool want = i >= lo && i <= hi;
        changed |= m.items[static_cast<std::size_t>(i)].selected != want;
        m.items[static_cast<std::size_t>(i)].selected = want;
      }
    } else if (toggle) {
      m.items[static_cast<std::size_t>(index)].selected = !m.items[static_cast<std::size_t>(index)].selected;
      state->anchor = index;
      changed = true;
    } else {
      for (int i = 0; i < m.Count(); ++i) {
        const bool want = i == index;
        changed |= m.items[static_cast<std::size_t>(i)].selected != want;
        m.items[static_cast<std::size_t>(i)].selected = want;
      }
      state->anchor = index;
    }
    m.caret = index;
  }
  m.EnsureVisible(index, View(hwnd, state));
  if (changed) {
    SelectionChangedByUser(hwnd);
  } else {
    Refresh(hwnd);
  }
}

int AddOrInsert(HWND hwnd, ListBoxState* state, int index, LPARAM lParam) {
  ListModel& m = state->model;
  const int at = m.Insert(index, lParam);
  // Measured after the insert because a sorted list settles the row's index only then. For the
  // other styles the row uses the model's common height.
  if (Variable(hwnd)) {
    m.items[static_cast<std::size_t>(at)].height =
        MeasureRow(hwnd, ODT_LISTBOX, at, m.items[static_cast<std::size_t>(at)].data, m.itemHeight);
  }
  Refresh(hwnd);
  return at;
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = GetState<ListBoxState>(hwnd);
  LRESULT result = 0;
  if (HandleCommon(hwnd, state, msg, wParam, lParam, &result)) {
    // HandleCommon runs first, so the height is taken after it has handled the new font.
    // Owner-drawn rows keep their measured height.
    if (msg == WM_SETFONT && state && !OwnerDraw(hwnd)) state->model.itemHeight = FontRowHeight(hwnd, state);
    return result;
  }
  // WM_NCCREATE creates the state, so messages that arrive earlier go to the default handler and
  // the other cases below can rely on `state` and `m`.
  if (!state && msg != WM_NCCREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  ListModel* m = state ? &state->model : nullptr;
  // Many messages carry a row in wParam; the cast through INT_PTR keeps -1 negative.
  const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
  switch (msg) {
    case WM_NCCREATE: {
      auto* s = CreateState<ListBoxState>(hwnd);
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      const DWORD style = cs ? static_cast<DWORD>(cs->style) : 0;
      s->model.sorted = (style & LBS_SORT) != 0;
      // An owner-drawn list without LBS_HASSTRINGS stores the lParam of LB_ADDSTRING as item data,
      // not as text.
      s->model.hasStrings = !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_CREATE:
      m->itemHeight = FontRowHeight(hwnd, state);
      // Fixed owner-drawn rows are measured once for the whole list; variable ones are measured in
      // AddOrInsert as they arrive.
      if (Style(hwnd) & LBS_OWNERDRAWFIXED) m->itemHeight = MeasureRow(hwnd, ODT_LISTBOX, 0, 0, m->itemHeight);
      return 0;
    case WM_PAINT:
      Paint(hwnd, state);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      state->focused = msg == WM_SETFOCUS;
      Refresh(hwnd);
      if (Notifies(hwnd)) NotifyCommand(hwnd, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (HasBar(hwnd, *m) && Inside(BarRect(hwnd), PointOf(lParam))) {
        PressBar(hwnd, state, PointOf(lParam));
        return 0;
      }
      const int row = m->RowAt(PointOf(lParam), View(hwnd, state));
      const bool multiple = (Style(hwnd) & LBS_MULTIPLESEL) != 0;
      // With LBS_MULTIPLESEL a plain click toggles the row; an extended list needs Ctrl for that.
      Choose(hwnd, state, row, multiple || (wParam & MK_CONTROL), (wParam & MK_SHIFT) != 0);
      if (!Multi(hwnd)) {
        state->tracking = true;
        SetCapture(hwnd);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (state->barDragging) DragBar(hwnd, state, PointOf(lParam));
      if (state->tracking) {
        const int row = m->RowAt(PointOf(lParam), View(hwnd, state));
        // Outside the rows the last choice stands while the button is held.
        if (row >= 0) Choose(hwnd, state, row, false, false);
      }
      return 0;
    case WM_LBUTTONUP:
      if (state->barDragging) {
        state->barDragging = false;
        ReleaseCapture();
      }
      if (state->tracking) {
        state->tracking = false;
        ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (Notifies(hwnd) && m->RowAt(PointOf(lParam), View(hwnd, state)) >= 0) NotifyCommand(hwnd, LBN_DBLCLK);
      return 0;
    case WM_MOUSEWHEEL: {
      // One notch forward (delta 120) gives -3, three rows towards the start.
      const int steps = -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
      m->top = std::clamp(m->top + steps, 0, std::max(0, m->Count() - 1));
      Refresh(hwnd);
      return 0;
    }
    case WM_KEYDOWN: {
      // This is -1 when nothing is selected in a single-selection list, so Down then goes to row
      // 0.
      const int from = Multi(hwnd) ? m->caret : m->current;
      int to = from;
      switch (wParam) {
        case VK_UP: to = from - 1; break;
        case VK_DOWN: to = from + 1; break;
        case VK_PRIOR: to = from - 10; break;
        case VK_NEXT: to = from + 10; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = m->Count() - 1; break;
        case VK_SPACE:
          if (Multi(hwnd)) Choose(hwnd, state, m->caret, true, false);
          return 0;
        default: return 0;
      }
      to = std::clamp(to, 0, m->Count() - 1);
      // Shift extends the selection only with LBS_EXTENDEDSEL; in an LBS_MULTIPLESEL list these
      // keys just move the caret.
      if (m->Valid(to)) Choose(hwnd, state, to, false, (GetKeyState(VK_SHIFT) < 0) && (Style(hwnd) & LBS_EXTENDEDSEL));
      return 0;
    }
    case LB_ADDSTRING: return AddOrInsert(hwnd, state, -1, lParam);
    case LB_INSERTSTRING: {
      // ListModel::Insert sorts when the index is out of range, so sorting is switched off for
      // this call: -1 then appends at the end even with LBS_SORT.
      const bool wasSorted = m->sorted;
      m->sorted = false;
      const int at = AddOrInsert(hwnd, state, index, lParam);
      m->sorted = wasSorted;
      return at;
    }
    case LB_DELETESTRING:
      if (!m->Remove(index)) return LB_ERR;
      Refresh(hwnd);
      return m->Count();
    case LB_RESETCONTENT:
      m->Clear();
      Refresh(hwnd);
      return 0;
    case LB_GETCOUNT: return m->Count();
    case LB_GETTEXT: return m->GetText(index, lParam);
    case LB_GETTEXTLEN: return m->TextLength(index);
    case LB_GETITEMDATA:
      if (!m->Valid(index)) return LB_ERR;
      return static_cast<LRESULT>(m->items[static_cast<std::size_t>(index)].data);
    case LB_SETITEMDATA:
      if (!m->Valid(index)) return LB_ERR;
      m->items[static_cast<std::size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
      return 0;
    case LB_SETCURSEL:
      if (Multi(hwnd)) return LB_ERR;
      // An invalid index such as -1 clears the selection, and the reply is then LB_ERR.
      m->current = m->Valid(index) ? index : -1;
      if (m->current >= 0) {
        m->caret = index;
        m->EnsureVisible(index, View(hwnd, state));
      }
      Refresh(hwnd);
      return m->current >= 0 ? m->current : LB_ERR;
    case LB_GETCURSEL:
      if (Multi(hwnd)) return m->Count() ? m->caret : LB_ERR;
      return m->current;
    case LB_SETSEL: {
      if (!Multi(hwnd)) return LB_ERR;
      // Here lParam names the row and wParam switches it on or off; -1 applies to the whole list.
      const auto item = static_cast<int>(lParam);
      if (item == -1) {
        for (auto& it : m->items) it.selected = wParam != 0;
      } else if (m->Valid(item)) {
        m->items[static_cast<std::size_t>(item)].selected = wParam != 0;
        m->caret = item;
      } else {
        return LB_ERR;
      }
      Refresh(hwnd);
      return 0;
    }
    case LB_GETSEL:
      if (!m->Valid(index)) return LB_ERR;
      return Multi(hwnd) ? (m->items[static_cast<std::size_t>(index)].selected ? 1 : 0) : (m->current == index ? 1 : 0);
    case LB_GETSELCOUNT:
      if (!Multi(hwnd)) return LB_ERR;
      return std::count_if(m->items.begin(), m->items.end(), [](const ListItem& i) { return i.selected; });
    case LB_GETSELITEMS: {
      if (!Multi(hwnd)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      // wParam holds the size of the caller's array, so no more than that many indexes are
      // written.
      for (int i = 0; i < m->Count() && n < index; ++i)
        if (m->items[static_cast<std::size_t>(i)].selected) out[n++] = i;
      return n;
    }
    case LB_FINDSTRING: return m->Find(index, reinterpret_cast<const char*>(lParam), false);
    case LB_FINDSTRINGEXACT: return m->Find(index, reinterpret_cast<const char*>(lParam), true);
    case LB_SELECTSTRING: {
      const int found = m->Find(index, reinterpret_cast<const char*>(lParam), false);
      if (found >= 0 && !Multi(hwnd)) {
        m->current = found;
        Refresh(hwnd);
      }
      return found;
    }
    case LB_GETITEMRECT:
      if (!m->Valid(index) || !lParam) return LB_ERR;
      *reinterpret_cast<RECT*>(lParam) = m->RowRect(index, View(hwnd, state));
      return 0;
    case LB_SETITEMHEIGHT:
      if (Variable(hwnd)) {
        if (!m->Valid(index)) return LB_ERR;
        m->items[static_cast<std::size_t>(index)].height = LOWORD(lParam);
      } else {
        m->itemHeight = LOWORD(lParam);
      }
      Refresh(hwnd);
      return 0;
    // -1 is no valid row, so RowHeight answers with the common height.
    case LB_GETITEMHEIGHT: return m->RowHeight(Variable(hwnd) ? index : -1);
    case LB_GETTOPINDEX: return m->top;
    case LB_SETTOPINDEX:
      if (!m->Valid(index)) return LB_ERR;
      m->top = index;
      Refresh(hwnd);
      return 0;
    case LB_SETCARETINDEX:
      if (!m->Valid(index)) return LB_ERR;
      m->caret = index;
      Refresh(hwnd);
      return 0;
    case LB_GETCARETINDEX: return m->caret;
    case LB_ITEMFROMPOINT: {
      const int row = m->RowAt(PointOf(lParam), View(hwnd, state));
      // The high word is 1 for a point that hits no row, and the low word is then the last row, or
      // 0 for an empty list.
      return row >= 0 ? MAKELONG(row, 0) : MAKELONG(std::max(0, m->Count() - 1), 1);
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::ctl
