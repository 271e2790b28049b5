// The "ComboBox" control: a selection field (an edit for CBS_DROPDOWN, a
// drawn field for CBS_DROPDOWNLIST) with a list that drops down in a pop-up.
//
// Choosing a row of the dropped list with the mouse or Enter sends, in this
// order, CBN_SELCHANGE (when the row differs), CBN_SELENDOK and CBN_CLOSEUP;
// a list closed without a choice sends CBN_SELENDCANCEL and CBN_CLOSEUP.
// Arrow keys on a closed list change the selection with CBN_SELCHANGE.
#include <algorithm>

#include "ctl_procs.h"
#include "listmodel.h"

namespace plat::ctl {
namespace {

constexpr int kEditId = 1001;
// Shared by FieldRect, which leaves this strip free, and Paint, which draws the arrow button in
// it.
constexpr int kButtonWidth = 17;

// One model serves both the closed field and the dropped list. A non-null popup is what marks the
// list as open, and edit exists only when the kind is not CBS_DROPDOWNLIST.
struct ComboState : ControlBase {
  ListModel model;
  HWND edit = nullptr;
  HWND popup = nullptr;
  // The most the list may take below the field; WM_CREATE works it out from the height the window
  // was created with.
  int dropHeight = 100;
  bool focused = false;
  // Only a candidate: model.current stays as it was until Choose accepts the row, so cancelling
  // needs no undo.
  int hot = -1;  // row under the mouse in the dropped list
  bool settingEdit = false;  // the edit's change notices come from us, not the user
};

// The low two style bits hold the kind as a number: simple 1, drop-down 2, drop-down list 3.
// Testing them as flags would confuse 3 with the other two.
DWORD Kind(HWND hwnd) { return StyleOf(hwnd) & 3; }
bool OwnerDraw(HWND hwnd) { return (StyleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

// An empty string stands for no selection, so callers can show the result without testing current.
std::string SelectedText(const ComboState* state) {
  return state->model.Valid(state->model.current) ? state->model.items[static_cast<std::size_t>(state->model.current)].text
                                                  : std::string();
}

// Puts the selected row's text in the field (and in the window text).
void ShowSelection(HWND hwnd, ComboState* state) {
  const std::string text = SelectedText(state);
  if (state->edit) {
    // The edit reports EN_CHANGE while SetWindowText is still running, so the flag around the call
    // is enough to keep a change made here from reaching the parent as CBN_EDITCHANGE.
    state->settingEdit = true;
    SetWindowText(state->edit, text.c_str());
    state->settingEdit = false;
    SendMessage(state->edit, EM_SETSEL, 0, -1);
  }
  // Calls DefWindowProc directly, because the combo box's own WM_SETTEXT handler would write to
  // the edit a second time.
  DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The inside of the border, left of the arrow button. A client area of 100 by 22 gives left 1, top
// 1, right 82, bottom 21.
RECT FieldRect(HWND hwnd) {
  RECT rc = ClientRectOf(hwnd);
  rc.right -= kButtonWidth;
  Inflate(&rc, -1, -1);
  return rc;
}

void CloseList(HWND hwnd, ComboState* state, bool chosen) {
  if (!state->popup) return;
  HWND popup = state->popup;
  // Cleared before anything else happens, since the calls below can lead back into this procedure;
  // a nested CloseList then returns at once and the notices go out only once.
  state->popup = nullptr;
  if (GetCapture() == popup) ReleaseCapture();
  DestroyWindow(popup);
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyCommand(hwnd, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
  NotifyCommand(hwnd, CBN_CLOSEUP);
}

// The new row is stored and shown before CBN_SELCHANGE, so the parent's handler already reads it.
// Choosing the current row again, or a row that is not valid, still closes with CBN_SELENDOK but
// without CBN_SELCHANGE.
void Choose(HWND hwnd, ComboState* state, int row) {
  const bool changed = state->model.Valid(row) && row != state->model.current;
  if (changed) {
    state->model.current = row;
    ShowSelection(hwnd, state);
    NotifyCommand(hwnd, CBN_SELCHANGE);
  }
  CloseList(hwnd, state, true);
}

void OpenList(HWND hwnd, ComboState* state) {
  if (state->popup) return;
  // Sent before the rows are measured, so a parent that fills the list on this notice gets a
  // window of the right height.
  NotifyCommand(hwnd, CBN_DROPDOWN);
  RECT wr;
  GetWindowRect(hwnd, &wr);
  int height = 2;
  for (int i = 0; i < state->model.Count(); ++i) height += state->model.RowHeight(i);
  // Fits the rows but shows at least one and at most dropHeight. With rows 16 high and dropHeight
  // 100, three rows give 50 and ten give 162, cut to 100. The max keeps the upper bound from
  // falling below the lower one, which std::clamp requires.
  height = std::clamp(height, state->model.RowHeight(0) + 2, std::max(state->dropHeight, state->model.RowHeight(0) + 2));
  // Starting on the selected row means Enter right after opening accepts it unchanged.
  state->hot = state->model.current;
  state->model.top = 0;
  // Placed in screen coordinates directly under the field. The last argument passes the combo box
  // to ComboListProc, and WS_EX_NOACTIVATE keeps the list from taking activation.
  state->popup = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kComboListClass, "", WS_POPUP | WS_BORDER, wr.left,
                                wr.bottom, wr.right - wr.left, height, hwnd, nullptr, nullptr, hwnd);
  if (!state->popup) return;
  RECT view = ClientRectOf(state->popup);
  // Scrolling needs the real client area, so it waits until the window exists, yet runs before it
  // is shown so the list does not appear at the wrong row.
  state->model.EnsureVisible(state->model.current, view);
  ShowWindow(state->popup, SW_SHOWNA);
  // With the capture, presses outside the list arrive there too, which is how ComboListProc knows
  // to close it.
  SetCapture(state->popup);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void PaintArrow(HDC dc, const RECT& button, COLORREF colour) {
  const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
  // A triangle pointing down, 8 wide and 4 high around the centre. Pen and brush share the colour
  // so that edge and inside match.
  const POINT points[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, SolidBrush(colour));
  Polygon(dc, points, 3);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void Paint(HWND hwnd, ComboState* state) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT rc = ClientRectOf(hwnd);
  const bool enabled = IsWindowEnabled(hwnd);
  SetTextColor(dc, kText);
  SetBkColor(dc, kWindow);
  HBRUSH brush = AskColourBrush(hwnd, dc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                                SolidBrush(enabled ? kWindow : kFace));
  const COLORREF textColour = enabled ? GetTextColor(dc) : kGrayText;
  FillRect(dc, &rc, brush);
  FrameSolid(dc, rc, state->focused || state->popup ? kAccent : kBorder);
  const RECT button{rc.right - kButtonWidth, rc.top + 1, rc.right - 1, rc.bottom - 1};
  FillSolid(dc, button, state->popup ? kPressed : RGB(225, 225, 225));
  PaintArrow(dc, button, enabled ? kText : kGrayText);
  // For the other kinds the edit child paints the field, so only the frame and button are drawn
  // here.
  if (Kind(hwnd) == CBS_DROPDOWNLIST) {
    const RECT field = FieldRect(hwnd);
    // While the list is open the highlight moves to its hot row, so the field gives it up.
    const bool highlight = state->focused && !state->popup;
    if (OwnerDraw(hwnd)) {
      UINT itemState = ODS_COMBOBOXEDIT;
      if (highlight) itemState |= ODS_SELECTED | ODS_FOCUS;
      if (!enabled) itemState |= ODS_DISABLED;
      const int current = state->model.current;
      // With nothing selected, current is -1 and the item id goes out as 0xFFFFFFFF with item data
      // 0, which the drawing code must expect.
      SendDrawItem(hwnd, ODT_COMBOBOX, static_cast<UINT>(current), ODA_DRAWENTIRE, itemState, dc, field,
                   state->model.Valid(current) ? state->model.items[static_cast<std::size_t>(current)].data : 0);
    } else {
      if (highlight) FillSolid(dc, field, kAccent);
      RECT text = field;
      text.left += 2;
      DrawLabel(dc, state, SelectedText(state), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                highlight ? kAccentText : textColour);
    }
  }
  EndPaint(hwnd, &ps);
}

int AddOrInsert(HWND hwnd, ComboState* state, int index, LPARAM lParam, bool allowSort) {
  ListModel& m = state->model;
  const bool sorted = m.sorted;
  // Sorting is switched off just for this insertion when allowSort is false, so CB_INSERTSTRING
  // keeps the position asked for even in a CBS_SORT box. The setting is put back right after.
  m.sorted = sorted && allowSort;
  const int at = m.Insert(index, lParam);
  m.sorted = sorted;
  // The row is measured after insertion, because the measuring call needs its final index and its
  // data.
  if (StyleOf(hwnd) & CBS_OWNERDRAWVARIABLE)
    m.items[static_cast<std::size_t>(at)].height =
        MeasureRow(hwnd, ODT_COMBOBOX, at, m.items[static_cast<std::size_t>(at)].data, m.itemHeight);
  if (state->popup) InvalidateRect(state->popup, nullptr, TRUE);
  return at;
}

void MoveSelection(HWND hwnd, ComboState* state, int to) {
  to = std::clamp(to, 0, state->model.Count() - 1);
  if (!state->model.Valid(to)) return;
  // With the list open, keys only move the hot row and nothing is reported until Choose. With it
  // closed, the move below takes effect and is reported at once.
  if (state->popup) {
    state->hot = to;
    state->model.EnsureVisible(to, ClientRectOf(state->popup));
    InvalidateRect(state->popup, nullptr, TRUE);
    return;
  }
  // Pressing Down on the last row is clamped back to that same row, so no CBN_SELCHANGE is sent.
  if (to == state->model.current) return;
  state->model.current = to;
  ShowSelection(hwnd, state);
  NotifyCommand(hwnd, CBN_SELCHANGE);
}

// The edit of a CBS_DROPDOWN combo box hands the list keys to its combo box.
LRESULT CALLBACK ComboEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND combo = GetParent(edit);
  ComboState* state = combo ? GetState<ComboState>(combo) : nullptr;
  if (state && state->edit == edit) {
    if (msg == WM_KEYDOWN) {
      // Enter and Escape belong to the list only while it is open; otherwise they go to the edit
      // like other keys.
      const bool listKey = wParam == VK_UP || wParam == VK_DOWN || wParam == VK_F4 ||
                           (state->popup && (wParam == VK_RETURN || wParam == VK_ESCAPE));
      if (listKey) return SendMessage(combo, msg, wParam, lParam);
    }
    if (msg == WM_CHAR && state->popup && (wParam == '\r' || wParam == 27)) return 0;
    // Asks the dialog manager to pass on all keys while the list is open. Otherwise Enter would
    // press the default button and Escape would cancel the dialog instead of acting on the list.
    if (msg == WM_GETDLGCODE && state->popup) return EditProc(edit, msg, wParam, lParam) | DLGC_WANTALLKEYS;
  }
  return EditProc(edit, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = GetState<ComboState>(hwnd);
  LRESULT result = 0;
  // Passed to the edit before HandleCommon, which may finish the message and return, so that field
  // and list use the same font.
  if (msg == WM_SETFONT && state && state->edit) SendMessage(state->edit, WM_SETFONT, wParam, lParam);
  // Runs before HandleCommon while state can still be read to find the list window.
  if (msg == WM_NCDESTROY && state && state->popup) DestroyWindow(state->popup);
  if (HandleCommon(hwnd, state, msg, wParam, lParam, &result)) return result;
  if (!state && msg != WM_NCCREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  // Null only during WM_NCCREATE, which makes its own state; the cases after it can use m freely.
  ListModel* m = state ? &state->model : nullptr;
  // Goes through a signed type so that a wParam of -1, meaning no row or search from the start,
  // stays -1.
  const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
  switch (msg) {
    case WM_NCCREATE: {
      auto* s = CreateState<ComboState>(hwnd);
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      const DWORD style = cs ? static_cast<DWORD>(cs->style) : 0;
      s->model.sorted = (style & CBS_SORT) != 0;
      // A box that draws itself always stores strings. An owner-drawn one does so only with
      // CBS_HASSTRINGS; otherwise lParam is no text.
      s->model.hasStrings = !(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & CBS_HASSTRINGS);
      if (cs) s->dropHeight = cs->cy;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_CREATE: {
      m->itemHeight = FontRowHeight(hwnd, state);
      if (StyleOf(hwnd) & CBS_OWNERDRAWFIXED) m->itemHeight = MeasureRow(hwnd, ODT_COMBOBOX, 0, 0, m->itemHeight);
      const int fieldHeight = m->itemHeight + 6;
      RECT wr;
      GetWindowRect(hwnd, &wr);
      // The height given at creation covers field and list together. With a row of 16 the field is
      // 22, so a box created 120 high keeps 98 for the list. This must be read before SetWindowPos
      // shrinks the window to the field.
      state->dropHeight = std::max(0, static_cast<int>(wr.bottom - wr.top) - fieldHeight);
      SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (Kind(hwnd) != CBS_DROPDOWNLIST) {
        const RECT field = FieldRect(hwnd);
        state->edit = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, field.left + 1, field.top,
                                     field.right - field.left - 1, field.bottom - field.top, hwnd,
                                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)), nullptr, nullptr);
        // Installed once the edit exists; ComboEditProc passes on to EditProc whatever it does not
        // handle.
        if (state->edit) SetWindowLongPtr(state->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboEditProc));
      }
      return 0;
    }
    case WM_PAINT:
      Paint(hwnd, state);
      return 0;
    case WM_SETTEXT:
      if (state->edit) {
        // Text set by the program is not typing, so the edit's change notices are muted here as in
        // ShowSelection.
        state->settingEdit = true;
        SetWindowText(state->edit, reinterpret_cast<const char*>(lParam));
        state->settingEdit = false;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_COMMAND:
      // The test for a null edit matters: menu commands come with lParam 0, which would otherwise
      // match a combo box that has no edit.
      if (reinterpret_cast<HWND>(lParam) == state->edit && state->edit && !state->settingEdit) {
        switch (HIWORD(wParam)) {
          case EN_CHANGE: {
            const std::string text = WindowTextOf(state->edit);
            // Copies the typed text to the window text before the notice, so a parent reading the
            // combo box from CBN_EDITCHANGE gets what was just typed. The selected row is not
            // touched.
            DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
            NotifyCommand(hwnd, CBN_EDITCHANGE);
            break;
          }
          case EN_UPDATE: NotifyCommand(hwnd, CBN_EDITUPDATE); break;
          case EN_SETFOCUS:
            state->focused = true;
            NotifyCommand(hwnd, CBN_SETFOCUS);
            break;
          case EN_KILLFOCUS:
            state->focused = false;
            NotifyCommand(hwnd, CBN_KILLFOCUS);
            break;
          default: break;
        }
      }
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (state->popup ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
      // With an edit the focus is passed on, and its EN_SETFOCUS then sets focused and sends
      // CBN_SETFOCUS.
      if (state->edit) {
        SetFocus(state->edit);
        return 0;
      }
      state->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyCommand(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // The focus has only moved on to the edit, whose own EN_KILLFOCUS reports the real loss.
      if (state->edit) return 0;
      state->focused = false;
      // Focus going to the list itself must not close it; going anywhere else cancels it.
      if (reinterpret_cast<HWND>(wParam) != state->popup) CloseList(hwnd, state, false);
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyCommand(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!state->edit && GetFocus() != hwnd) SetFocus(hwnd);
      if (state->popup) {
        CloseList(hwnd, state, false);
      } else {
        OpenList(hwnd, state);
      }
      return 0;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_F4: state->popup ? CloseList(hwnd, state, false) : OpenList(hwnd, state); return 0;
        // With no row selected, Up gives -2, which MoveSelection clamps to row 0, and Down gives
        // -1 + 1 = 0, so both begin at the first row.
        case VK_UP: MoveSelection(hwnd, state, (state->popup ? state->hot : m->current) - 1); return 0;
        case VK_DOWN:
          if (GetKeyState(VK_MENU) < 0) {
            OpenList(hwnd, state);
            return 0;
          }
          MoveSelection(hwnd, state, (state->popup ? state->hot : m->current) + 1);
          return 0;
        case VK_HOME: MoveSelection(hwnd, state, 0); return 0;
        case VK_END: MoveSelection(hwnd, state, m->Count() - 1); return 0;
        case VK_RETURN:
          if (state->popup) Choose(hwnd, state, state->hot);
          return 0;
        case VK_ESCAPE:
          CloseList(hwnd, state, false);
          return 0;
        default: return 0;
      }
    case CB_ADDSTRING: return AddOrInsert(hwnd, state, -1, lParam, true);
    case CB_INSERTSTRING: return AddOrInsert(hwnd, state, index, lParam, false);
    case CB_DELETESTRING:
      if (!m->Remove(index)) return CB_ERR;
      InvalidateRect(hwnd, nullptr, TRUE);
      return m->Count();
    case CB_RESETCONTENT:
      m->Clear();
      if (state->edit) SetWindowText(state->edit, "");
      DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
      InvalidateRect(hwnd, nullptr, TRUE);
      return CB_OKAY;
    case CB_GETCOUNT: return m->Count();
    case CB_GETCURSEL: return m->current;
    case CB_SETCURSEL:
      // An index that is not valid, -1 included, clears the selection and the shown text and
      // returns CB_ERR. CBN_SELCHANGE is not sent, as the program made the change.
      m->current = m->Valid(index) ? index : -1;
      ShowSelection(hwnd, state);
      return m->current >= 0 ? m->current : CB_ERR;
    case CB_GETLBTEXT: return m->GetText(index, lParam);
    case CB_GETLBTEXTLEN: return m->TextLength(index);
    case CB_GETITEMDATA:
      if (!m->Valid(index)) return CB_ERR;
      return static_cast<LRESULT>(m->items[static_cast<std::size_t>(index)].data);
    case CB_SETITEMDATA:
      if (!m->Valid(index)) return CB_ERR;
      m->items[static_cast<std::size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
      return CB_OKAY;
    case CB_FINDSTRING: return m->Find(index, reinterpret_cast<const char*>(lParam), false);
    case CB_FINDSTRINGEXACT: return m->Find(index, reinterpret_cast<const char*>(lParam), true);
    case CB_SELECTSTRING: {
      const int found = m->Find(index, reinterpret_cast<const char*>(lParam), false);
      // When nothing matches, the selection and the field stay as they were.
      if (found >= 0) {
        m->current = found;
        ShowSelection(hwnd, state);
      }
      return found;
    }
    case CB_SHOWDROPDOWN:
      if (wParam) {
        OpenList(hwnd, state);
      } else {
        CloseList(hwnd, state, false);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return state->popup != nullptr;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lParam) return CB_ERR;
      RECT wr;
      GetWindowRect(hwnd, &wr);
      // Reports the field plus the greatest height of the list in screen coordinates, whether or
      // not it is open. The list actually shown can be shorter.
      wr.bottom += state->dropHeight;
      *reinterpret_cast<RECT*>(lParam) = wr;
      return CB_OKAY;
    }
    case CB_LIMITTEXT:
      if (state->edit) SendMessage(state->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_GETEDITSEL:
      return state->edit ? SendMessage(state->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
      if (!state->edit) return CB_ERR;
      // The casts to short keep the sign: an end of 0xFFFF becomes -1, which EM_SETSEL reads as
      // the end of the text.
      SendMessage(state->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                  static_cast<short>(HIWORD(lParam)));
      return TRUE;
    case CB_SETITEMHEIGHT:
      if (index == -1) return CB_OKAY;  // the field keeps its height
      // Only a variable-height box keeps a height per row; in the others the value applies to the
      // shared row height.
      if ((StyleOf(hwnd) & CBS_OWNERDRAWVARIABLE) && m->Valid(index)) {
        m->items[static_cast<std::size_t>(index)].height = LOWORD(lParam);
      } else {
        m->itemHeight = LOWORD(lParam);
      }
      return CB_OKAY;
    case CB_GETITEMHEIGHT: return m->RowHeight(index);
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// The dropped list. Its creation parameter is the combo box.
LRESULT CALLBACK ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The combo box handle sits in the window's extra bytes. It is null until WM_NCCREATE stores it
  // and again after WM_NCDESTROY, so state must be tested before use.
  HWND combo = reinterpret_cast<HWND>(GetWindowLongPtr(hwnd, 0));
  ComboState* state = combo ? GetState<ComboState>(combo) : nullptr;
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtr(hwnd, 0,
                       reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCT*>(lParam)->lpCreateParams));
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      SetWindowLongPtr(hwnd, 0, 0);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
      // Claims the background is erased, since WM_PAINT fills the whole client area and a separate
      // erase would flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc = ClientRectOf(hwnd);
      FillSolid(dc, rc, kWindow);
      FrameSolid(dc, rc, kBorder);
      if (state) {
        Inflate(&rc, -1, -1);
        ListModel shown = state->model;  // the hot row shows as selected while the list is open
        // Changed in the copy alone, so painting does not alter the real selection.
        shown.current = state->hot;
        PaintRows(combo, ODT_COMBOBOX, OwnerDraw(combo), shown, dc, rc, state, false, false, true);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!state) return 0;
      RECT view = ClientRectOf(hwnd);
      // The same one pixel inset as in WM_PAINT, so the row found under the mouse is the row drawn
      // there.
      Inflate(&view, -1, -1);
      const int row = state->model.RowAt(PointOf(lParam), view);
      // Moving off the rows keeps the last hot row, so Enter still has something to choose.
      if (row >= 0 && row != state->hot) {
        state->hot = row;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      // Arrives for points outside the list because it holds the capture; such a press cancels.
      if (state && !Inside(ClientRectOf(hwnd), PointOf(lParam))) CloseList(combo, state, false);
      return 0;
    case WM_LBUTTONUP: {
      if (!state) return 0;
      RECT view = ClientRectOf(hwnd);
      Inflate(&view, -1, -1);
      const int row = state->model.RowAt(PointOf(lParam), view);
      // The choice is made on release, so the button can be held and dragged to the wanted row. A
      // release that hits no row leaves the list open.
      if (row >= 0) Choose(combo, state, row);
      return 0;
    }
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;  // the focus stays in the combo box
    case WM_CAPTURECHANGED:
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::ctl
