// The "Static" control: texts, pictures, rectangles and owner-drawn labels.
#include "ctl_common.h"
#include "ctl_procs.h"

namespace plat::ctl {
namespace {

struct StaticState : ControlBase {
  HANDLE image = nullptr;  // bitmap or icon shown by SS_BITMAP / SS_ICON
};

// Translates the style into DrawText flags. The type is a number within SS_TYPEMASK, not a set of
// bits, hence the switch; the bits outside the mask are added afterwards.
UINT TextFormat(DWORD style) {
  UINT format = DT_EXPANDTABS;
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT | DT_SINGLELINE; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
  }
  // DT_VCENTER works only together with DT_SINGLELINE, so word breaking is dropped: a centred
  // label with SS_CENTERIMAGE becomes one line, centred both ways.
  if (style & SS_CENTERIMAGE) format = (format & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
  return format;
}

void PaintImage(HDC dc, const RECT& rc, DWORD style, HANDLE image, bool icon) {
  // Without an image only the background painted by the caller shows.
  if (!image) return;
  SIZE size{};
  if (icon) {
    size = SIZE{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
  } else {
    size = BitmapSize(static_cast<HBITMAP>(image));
  }
  int x = rc.left, y = rc.top;
  if (style & SS_CENTERIMAGE) {
    // An image larger than the control gets a negative offset and overhangs evenly: 32 pixels in a
    // width of 20 start at -6.
    x = rc.left + (rc.right - rc.left - size.cx) / 2;
    y = rc.top + (rc.bottom - rc.top - size.cy) / 2;
  }
  if (icon) {
    DrawIcon(dc, x, y, static_cast<HICON>(image));
  } else {
    DrawBitmapAt(dc, static_cast<HBITMAP>(image), x, y);
  }
}

void Paint(HWND hwnd, StaticState* state) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT rc = ClientRectOf(hwnd);
  const DWORD style = StyleOf(hwnd);
  const DWORD type = style & SS_TYPEMASK;
  const bool enabled = IsWindowEnabled(hwnd);
  // The parent draws everything here, so no colours are asked for and no background is filled.
  // EndPaint is still needed to finish the paint cycle.
  if (type == SS_OWNERDRAW) {
    SendDrawItem(hwnd, ODT_STATIC, 0, ODA_DRAWENTIRE, enabled ? 0 : ODS_DISABLED, dc, rc, 0);
    EndPaint(hwnd, &ps);
    return;
  }
  // Defaults go into the DC before the parent is asked, so that it can replace them. The text
  // colour is read back only afterwards; a disabled control ignores it and uses grey.
  SetTextColor(dc, kText);
  SetBkColor(dc, kFace);
  HBRUSH brush = AskColourBrush(hwnd, dc, WM_CTLCOLORSTATIC, SolidBrush(kFace));
  const COLORREF textColour = enabled ? GetTextColor(dc) : kGrayText;
  switch (type) {
    case SS_BLACKRECT: FillSolid(dc, rc, RGB(0, 0, 0)); break;
    case SS_GRAYRECT: FillSolid(dc, rc, kBorder); break;
    case SS_WHITERECT: FillSolid(dc, rc, kWindow); break;
    case SS_BLACKFRAME: FrameSolid(dc, rc, RGB(0, 0, 0)); break;
    case SS_GRAYFRAME: FrameSolid(dc, rc, kBorder); break;
    case SS_WHITEFRAME: FrameSolid(dc, rc, kWindow); break;
    case SS_ETCHEDHORZ: FillSolid(dc, RECT{rc.left, rc.top, rc.right, rc.top + 1}, kLightBorder); break;
    case SS_ETCHEDVERT: FillSolid(dc, RECT{rc.left, rc.top, rc.left + 1, rc.bottom}, kLightBorder); break;
    case SS_ETCHEDFRAME: FrameSolid(dc, rc, kLightBorder); break;
    case SS_BITMAP:
    case SS_ICON:
      // The background comes first because the image may be missing or smaller than the control.
      FillRect(dc, &rc, brush);
      PaintImage(dc, rc, style, state->image, type == SS_ICON);
      break;
    default:
      FillRect(dc, &rc, brush);
      DrawLabel(dc, state, WindowTextOf(hwnd), rc, TextFormat(style), textColour);
      break;
  }
  // Drawn last so that it lies over the content of whichever type was painted above.
  if (style & SS_SUNKEN) FrameSolid(dc, rc, kBorder);
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = GetState<StaticState>(hwnd);
  LRESULT result = 0;
  if (HandleCommon(hwnd, state, msg, wParam, lParam, &result)) return result;
  switch (msg) {
    case WM_NCCREATE:
      CreateState<StaticState>(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT:
      Paint(hwnd, state);
      return 0;
    case WM_SETTEXT: {
      // The new text must be stored before the repaint, since Paint fetches it from the window.
      const LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_LBUTTONDOWN:
      if (StyleOf(hwnd) & SS_NOTIFY) NotifyCommand(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(hwnd) & SS_NOTIFY) NotifyCommand(hwnd, STN_DBLCLK);
      return 0;
    case WM_NCHITTEST:
      // Without SS_NOTIFY a static lets the mouse through to what lies under it.
      if (!(StyleOf(hwnd) & SS_NOTIFY)) return HTTRANSPARENT;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETIMAGE:
    case STM_SETICON: {
      // There is nowhere to keep an image before WM_NCCREATE has created the state.
      if (!state) return 0;
      HANDLE old = state->image;
      // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam. The image kind in wParam
      // isn't looked at; Paint decides between icon and bitmap by the control's style.
      state->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wParam : static_cast<WPARAM>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      // The previous handle goes back to the sender and is not freed here.
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON:
      return state ? reinterpret_cast<LRESULT>(state->image) : 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::ctl
