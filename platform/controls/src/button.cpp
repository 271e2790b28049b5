// The "Button" control: push buttons, check boxes, radio buttons, group boxes,
// owner-drawn and picture buttons.
#include "ctl_common.h"
#include "ctl_procs.h"
#include "plat/text.h"

namespace plat::ctl {
namespace {

// The check value and the pressed look are independent: mouse, space bar and BM_SETSTATE drive
// pushed, while check changes through BM_SETCHECK. The struct does not free image, which stays the
// caller's to manage.
struct ButtonState : ControlBase {
  UINT check = BST_UNCHECKED;
  bool pushed = false;    // drawn pressed
  bool focused = false;
  bool tracking = false;  // left button went down on us and we hold the capture
  // Set by the key press and needed by the release, so a space bar pressed in another window and
  // let go here does not click.
  bool spaceDown = false;
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

// The type is a number in the low style bits, not a set of flags, so it has to be masked out and
// compared for equality.
DWORD TypeOf(DWORD style) { return style & BS_TYPEMASK; }
bool IsCheck(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// UpdateWindow paints at once instead of waiting for the queue, so the button already shows its
// new look when a following notice keeps the parent busy.
void Redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
}

// The radio buttons of the group `hwnd` belongs to (WS_GROUP starts a group).
void UncheckGroupMates(HWND hwnd) {
  HWND first = hwnd;
  while (!(StyleOf(first) & WS_GROUP)) {
    HWND prev = GetWindow(first, GW_HWNDPREV);
    if (!prev) break;
    first = prev;
  }
  for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
    // The first window may carry WS_GROUP itself, so it must not end the walk it starts.
    if (h != first && (StyleOf(h) & WS_GROUP)) break;
    if (h == hwnd) continue;
    char cls[32] = {};
    GetClassName(h, cls, sizeof cls);
    // The class is compared before the style, because the low style bits mean something else in
    // other window classes.
    if (CompareNoCase(cls, WC_BUTTON) == 0 && IsRadio(TypeOf(StyleOf(h)))) SendMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// What a completed click does before BN_CLICKED goes out.
void ApplyClick(HWND hwnd, ButtonState* state) {
  switch (TypeOf(StyleOf(hwnd))) {
    case BS_AUTOCHECKBOX:
      SendMessage(hwnd, BM_SETCHECK, state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      // Cycles unchecked 0, checked 1, indeterminate 2 and back: (2 + 1) % 3 = 0.
      SendMessage(hwnd, BM_SETCHECK, (state->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      UncheckGroupMates(hwnd);
      break;
    default:
      break;
  }
}

// The check value changes first, so a parent that sends BM_GETCHECK while handling BN_CLICKED
// reads the new one. The parent's handler may do anything, so callers touch no state after this.
void Click(HWND hwnd, ButtonState* state) {
  ApplyClick(hwnd, state);
  NotifyCommand(hwnd, BN_CLICKED);
}

UINT HorizontalFormat(DWORD style, UINT fallback) {
  // BS_CENTER is BS_LEFT and BS_RIGHT together, so masking with it keeps both bits and the three
  // alignments stay distinct. Neither bit set means the caller's fallback applies.
  switch (style & BS_CENTER) {
    case BS_LEFT: return DT_LEFT;
    case BS_RIGHT: return DT_RIGHT;
    case BS_CENTER: return DT_CENTER;
    default: return fallback;
  }
}

void DrawCheckMark(HDC dc, const RECT& box, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 2, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  const int x = box.left, y = box.top, s = box.right - box.left;
  // The mark is laid out in thirteenths of the box and scales with it. For a box of 13 the points
  // are (3, 6), (5, 9) and (10, 3); multiplying before dividing keeps the integer result from
  // collapsing to 0.
  MoveToEx(dc, x + s * 3 / 13, y + s * 6 / 13, nullptr);
  LineTo(dc, x + s * 5 / 13, y + s * 9 / 13);
  LineTo(dc, x + s * 10 / 13, y + s * 3 / 13);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void DrawImageCentred(HDC dc, const RECT& rc, ButtonState* state) {
  // The type passed with BM_SETIMAGE decides how the handle is cast. Icons are centred by the
  // system icon size, bitmaps by their own size.
  if (state->imageType == IMAGE_ICON) {
    const int w = GetSystemMetrics(SM_CXICON), h = GetSystemMetrics(SM_CYICON);
    DrawIcon(dc, (rc.left + rc.right - w) / 2, (rc.top + rc.bottom - h) / 2, static_cast<HICON>(state->image));
    return;
  }
  const SIZE size = BitmapSize(static_cast<HBITMAP>(state->image));
  DrawBitmapAt(dc, static_cast<HBITMAP>(state->image), (rc.left + rc.right - size.cx) / 2,
               (rc.top + rc.bottom - size.cy) / 2);
}

// Serves push buttons and push-like check and radio buttons. The pressed look is a parameter
// because a checked push-like button looks pressed without being pushed.
void PaintPush(HWND hwnd, HDC dc, ButtonState* state, const RECT& rc, bool pressedLook) {
  const DWORD style = StyleOf(hwnd);
  const bool enabled = IsWindowEnabled(hwnd);
  const bool isDefault = TypeOf(style) == BS_DEFPUSHBUTTON;
  SetTextColor(dc, kText);
  HBRUSH face = AskColourBrush(hwnd, dc, WM_CTLCOLORBTN, SolidBrush(kFace));
  FillRect(dc, &rc, face);
  RECT inner = rc;
  Inflate(&inner, -1, -1);
  FillSolid(dc, inner, pressedLook ? kPressed : RGB(225, 225, 225));
  FrameSolid(dc, rc, isDefault || state->focused ? kAccent : kBorder);
  // A default button gets a second frame just inside the first, making its accent border two
  // pixels thick.
  if (isDefault) FrameSolid(dc, inner, kAccent);
  // Both the style bit and a handle are needed; a picture button that has no image yet falls back
  // to its text.
  if ((style & (BS_BITMAP | BS_ICON)) && state->image) {
    DrawImageCentred(dc, rc, state);
  } else {
    RECT text = rc;
    // Moving the label one pixel right and down makes the button appear to sink.
    if (pressedLook) Offset(&text, 1, 1);
    DrawLabel(dc, state, WindowTextOf(hwnd), text,
              HorizontalFormat(style, DT_CENTER) | DT_VCENTER | DT_SINGLELINE, enabled ? kText : kGrayText);
  }
  if (state->focused) {
    RECT focus = rc;
    Inflate(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
}

void PaintCheckOrRadio(HWND hwnd, HDC dc, ButtonState* state, const RECT& rc, bool radio) {
  const DWORD style = StyleOf(hwnd);
  const bool enabled = IsWindowEnabled(hwnd);
  SetTextColor(dc, kText);
  HBRUSH back = AskColourBrush(hwnd, dc, WM_CTLCOLORSTATIC, SolidBrush(kFace));
  // Read back after AskColourBrush, so a text colour set on the DC during that call is used. A
  // disabled button is drawn gray whatever was set.
  const COLORREF textColour = enabled ? GetTextColor(dc) : kGrayText;
  FillRect(dc, &rc, back);
  constexpr int kBox = 13;
  const bool leftText = (style & BS_LEFTTEXT) != 0;
  // Centres the box vertically: in a control 21 high it starts at (21 - 13) / 2 = 4.
  const int top = rc.top + (rc.bottom - rc.top - kBox) / 2;
  const int left = leftText ? rc.right - kBox : rc.left;
  const RECT box{left, top, left + kBox, top + kBox};
  const bool checked = state->check == BST_CHECKED;
  const COLORREF edge = enabled ? (state->pushed ? kAccent : kBorder) : kLightBorder;
  if (radio) {
    HPEN pen = CreatePen(PS_SOLID, 1, edge);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, SolidBrush(state->pushed ? kPressed : kWindow));
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    if (checked) {
      // These two calls need not save what they replace, since the DC's original brush and pen are
      // already kept in oldBrush and oldPen.
      SelectObject(dc, SolidBrush(enabled ? kAccent : kGrayText));
      SelectObject(dc, GetStockObject(NULL_PEN));
      // Insetting by 3 on each side leaves a dot 7 across within the 13 pixel ring.
      Ellipse(dc, box.left + 3, box.top + 3, box.right - 3, box.bottom - 3);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    // Deleted only after the old pen is back in the DC, as a selected pen cannot be deleted.
    DeleteObject(pen);
  } else {
    if (checked) {
      FillSolid(dc, box, enabled ? kAccent : kGrayText);
      DrawCheckMark(dc, box, kAccentText);
    } else {
      FillSolid(dc, box, state->pushed ? kPressed : kWindow);
      FrameSolid(dc, box, edge);
      if (state->check == BST_INDETERMINATE) {
        RECT mark = box;
        Inflate(&mark, -3, -3);
        FillSolid(dc, mark, kGrayText);
      }
    }
  }
  RECT text = rc;
  if (leftText) {
    text.right = box.left - 4;
  } else {
    text.left = box.right + 4;
  }
  // DT_VCENTER works only on a single line, so wrapped text starts at the top of the rectangle.
  const UINT lines = (style & BS_MULTILINE) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
  DrawLabel(dc, state, WindowTextOf(hwnd), text, HorizontalFormat(style, leftText ? DT_RIGHT : DT_LEFT) | lines,
            textColour);
  if (state->focused) {
    RECT focus = text;
    Inflate(&focus, 1, 0);
    DrawFocusRect(dc, &focus);
  }
}

void PaintGroupBox(HWND hwnd, HDC dc, ButtonState* state, const RECT& rc) {
  SetTextColor(dc, kText);
  HBRUSH back = AskColourBrush(hwnd, dc, WM_CTLCOLORSTATIC, SolidBrush(kFace));
  const COLORREF textColour = IsWindowEnabled(hwnd) ? GetTextColor(dc) : kGrayText;
  // Only the frame and the label: the inside stays as the parent drew it,
  // so what the parent paints within the box (a text, a picture) shows.
  const std::string text = WindowTextOf(hwnd);
  // Text is measured in whatever font the DC holds, so the control's font has to be in place first
  // or the label gap would not fit the text.
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(state));
  SIZE extent{0, 0};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, oldFont);
  RECT frame = rc;
  // Lowers the top edge so the frame line runs through the middle of the label: with text 16 high
  // it starts at 8.
  frame.top += extent.cy / 2;
  FrameSolid(dc, frame, kLightBorder);
  if (!text.empty()) {
    RECT label{rc.left + 8, rc.top, rc.left + 8 + extent.cx + 4, rc.top + extent.cy};
    // Filling the label's background wipes out the frame line behind it, so this must come after
    // the frame. Text 40 wide clears from 8 to 52, two pixels more than the text on each side once
    // centred.
    FillRect(dc, &label, back);
    DrawLabel(dc, state, text, label, DT_CENTER | DT_SINGLELINE | DT_VCENTER, textColour);
  }
}

void Paint(HWND hwnd, ButtonState* state) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT rc = ClientRectOf(hwnd);
  const DWORD style = StyleOf(hwnd);
  const DWORD type = TypeOf(style);
  // An owner-drawn button paints nothing itself: its state is turned into ODS flags and handed on
  // with the DC.
  if (type == BS_OWNERDRAW) {
    UINT itemState = 0;
    if (state->pushed) itemState |= ODS_SELECTED;
    if (state->focused) itemState |= ODS_FOCUS;
    if (!IsWindowEnabled(hwnd)) itemState |= ODS_DISABLED;
    SendDrawItem(hwnd, ODT_BUTTON, 0, ODA_DRAWENTIRE, itemState, dc, rc, 0);
  } else if (type == BS_GROUPBOX) {
    // The push-like test below has to come before the plain check and radio tests, which would
    // otherwise claim those buttons.
    PaintGroupBox(hwnd, dc, state, rc);
  } else if ((IsCheck(type) || IsRadio(type)) && (style & BS_PUSHLIKE)) {
    PaintPush(hwnd, dc, state, rc, state->pushed || state->check == BST_CHECKED);
  } else if (IsCheck(type)) {
    PaintCheckOrRadio(hwnd, dc, state, rc, false);
  } else if (IsRadio(type)) {
    PaintCheckOrRadio(hwnd, dc, state, rc, true);
  } else {
    PaintPush(hwnd, dc, state, rc, state->pushed);
  }
  EndPaint(hwnd, &ps);
}

// Tells the dialog manager how to treat the button, for instance which one Enter presses and which
// ones may become the default.
UINT DialogCode(DWORD type) {
  if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
  if (type == BS_PUSHBUTTON || type == BS_PUSHBOX || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  if (type == BS_GROUPBOX) return DLGC_STATIC;
  return DLGC_BUTTON;
}

void SetPushed(HWND hwnd, ButtonState* state, bool pushed) {
  // WM_MOUSEMOVE calls this for each move of a drag, and key repeat for each repeated press, so an
  // unchanged state must not repaint.
  if (state->pushed == pushed) return;
  state->pushed = pushed;
  Redraw(hwnd);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = GetState<ButtonState>(hwnd);
  LRESULT result = 0;
  if (HandleCommon(hwnd, state, msg, wParam, lParam, &result)) return result;
  if (!state && msg != WM_NCCREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  // Looked up for each message rather than stored, because BM_SETSTYLE can change the type at run
  // time.
  const DWORD type = TypeOf(StyleOf(hwnd));
  switch (msg) {
    case WM_NCCREATE:
      CreateState<ButtonState>(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CREATE:
      // The window layer's hit test passes over transparent windows: a group
      // box lying over its buttons must not take their clicks.
      if (type == BS_GROUPBOX)
        SetWindowLong(hwnd, GWL_EXSTYLE, GetWindowLong(hwnd, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
      return 0;
    case WM_PAINT:
      Paint(hwnd, state);
      return 0;
    case WM_SETTEXT: {
      const LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      // Comes after DefWindowProc has stored the text, so the repaint shows the new label.
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_NCHITTEST:
      // A group box lies over its buttons: the mouse goes through it to them.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DialogCode(type);
    case WM_LBUTTONDBLCLK:
      // These buttons report a double click instead of a second press. The rest fall through, so
      // two quick clicks on a check box toggle it twice.
      if (type == BS_OWNERDRAW || IsRadio(type) || type == BS_USERBUTTON || (StyleOf(hwnd) & BS_NOTIFY)) {
        NotifyCommand(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) return 0;
      // SetFocus runs focus handlers before it returns, so it is called before the capture and
      // tracking are set up.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      SetCapture(hwnd);
      state->tracking = true;
      SetPushed(hwnd, state, true);
      return 0;
    case WM_MOUSEMOVE:
      // Dragging off the button lets it pop up and dragging back presses it again; only the
      // position at release decides about the click.
      if (state->tracking) SetPushed(hwnd, state, Inside(ClientRectOf(hwnd), PointOf(lParam)));
      return 0;
    case WM_LBUTTONUP: {
      if (!state->tracking) return 0;
      const bool inside = Inside(ClientRectOf(hwnd), PointOf(lParam));
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED straight away; that handler
      // would otherwise take this for a lost capture. The click comes last, when the button is
      // back at rest.
      state->tracking = false;
      SetPushed(hwnd, state, false);
      ReleaseCapture();
      if (inside) Click(hwnd, state);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing the capture to another window abandons the press without a click. lParam names the
      // window gaining it, so taking it again ourselves changes nothing.
      if (state->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
        state->tracking = false;
        SetPushed(hwnd, state, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && type != BS_GROUPBOX) {
        state->spaceDown = true;
        SetPushed(hwnd, state, true);
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_KEYUP:
      if (wParam == VK_SPACE && state->spaceDown) {
        state->spaceDown = false;
        SetPushed(hwnd, state, false);
        Click(hwnd, state);
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS:
      state->focused = true;
      Redraw(hwnd);
      if (StyleOf(hwnd) & BS_NOTIFY) NotifyCommand(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      state->focused = false;
      state->spaceDown = false;
      if (state->tracking) {
        state->tracking = false;
        // Set directly instead of through SetPushed, since the Redraw below paints this and the
        // lost focus in one go.
        state->pushed = false;
        ReleaseCapture();
      }
      Redraw(hwnd);
      if (StyleOf(hwnd) & BS_NOTIFY) NotifyCommand(hwnd, BN_KILLFOCUS);
      return 0;
    case BM_CLICK:
      // Clicks without showing a press; a disabled button ignores it.
      if (IsWindowEnabled(hwnd)) Click(hwnd, state);
      return 0;
    case BM_GETCHECK:
      return state->check;
    case BM_SETCHECK: {
      UINT check = static_cast<UINT>(wParam) & 3;
      // Only three-state types can be indeterminate; on others the value 2 is stored as 1. No
      // notice is sent, so a parent may set checks from its own BN_CLICKED handler without
      // looping.
      if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
      if (state->check != check) {
        state->check = check;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case BM_GETSTATE:
      // The check value sits in the low two bits and the flags above it: checked and focused gives
      // 1 | 8 = 9.
      return state->check | (state->pushed ? BST_PUSHED : 0) | (state->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      SetPushed(hwnd, state, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      // Replaces only the low 16 bits, which hold the BS_ styles. The window styles above them,
      // such as WS_VISIBLE and WS_GROUP, are kept.
      const DWORD style = (StyleOf(hwnd) & ~static_cast<DWORD>(0xFFFF)) | (static_cast<DWORD>(wParam) & 0xFFFF);
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case BM_SETIMAGE: {
      // The previous handle goes back to the caller, who then decides whether to free it; nothing
      // is deleted here.
      HANDLE old = state->image;
      state->imageType = static_cast<UINT>(wParam);
      state->image = reinterpret_cast<HANDLE>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(state->image);
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::ctl
