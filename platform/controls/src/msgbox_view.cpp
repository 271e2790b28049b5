// The look of message boxes: caption bar, icon, text and push buttons drawn
// over the plain windows the window layer builds (see plat/msgboxview.h).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ctl_common.h"
#include "plat/msgboxview.h"

namespace plat::ctl {
namespace {

// The control id that marks the text child of a message box. Decorate treats a child with any
// other id as a push button, so the layout code must give this id to the text alone.
constexpr int kTextId = 0xFFFF;
constexpr int kIconSize = 32;
// The box widens by this much for an icon. The text moves right by the full 48 pixels and the
// buttons by half, 24, which keeps the button row centred in the wider box.
constexpr int kIconRoom = 48;
constexpr int kButtonStrip = 48;
constexpr COLORREF kCaption = RGB(0, 84, 166);
constexpr COLORREF kCaptionText = RGB(255, 255, 255);
constexpr COLORREF kErrorRed = RGB(204, 32, 32);
constexpr COLORREF kQuestionBlue = RGB(0, 102, 204);
constexpr COLORREF kWarningYellow = RGB(240, 190, 0);
// Names of the window properties that hold the per-window state of the view. The procedures look
// them up on each call and remove them at WM_NCDESTROY.
constexpr char kProcProp[] = "plat.msgbox.view.proc";
constexpr char kTypeProp[] = "plat.msgbox.view.type";
constexpr char kDefaultProp[] = "plat.msgbox.view.default";

// Null when the window was not subclassed here or its property has already been removed.
WNDPROC OriginalProc(HWND hwnd) { return reinterpret_cast<WNDPROC>(GetProp(hwnd, kProcProp)); }

// Hands a message to the procedure the window had before Subclass, or to DefWindowProc when none
// is recorded.
LRESULT CallOriginal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC original = OriginalProc(hwnd);
  return original ? CallWindowProc(original, hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

// The old procedure is stored before the new one is installed, so the first message that reaches
// the new one can already be passed on. Calling this twice on one window with the same procedure
// would record that procedure as its own original, and CallOriginal would recurse without end.
void Subclass(HWND hwnd, WNDPROC proc) {
  SetProp(hwnd, kProcProp, reinterpret_cast<HANDLE>(GetWindowLongPtr(hwnd, GWLP_WNDPROC)));
  SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

// Drops each mnemonic mark and keeps the character after it: "&Yes" gives "Yes" and "A && B" gives
// "A & B". A lone '&' at the very end has nothing to mark and stays.
std::string WithoutMnemonic(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// A negative lfHeight asks for the height of the characters rather than of the whole cell. The
// caller owns the font and must delete it.
HFONT BoldFont(int height) {
  LOGFONT lf{};
  lf.lfHeight = -height;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
  return CreateFontIndirect(&lf);
}

void DrawGlyph(HDC dc, const RECT& box, const char* glyph, COLORREF colour) {
  HFONT font = BoldFont(22);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  RECT r = box;
  DrawText(dc, glyph, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // A font still selected into a device context must not be deleted, so the old one goes back
  // first. The text colour and background mode stay changed on the context.
  SelectObject(dc, old);
  DeleteObject(font);
}

// The icon of a box type in a 32 x 32 square at (x, y).
void DrawBoxIcon(HDC dc, UINT icon, int x, int y) {
  const RECT box{x, y, x + kIconSize, y + kIconSize};
  // Without a pen the shapes have no outline, only their fill.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  if (icon == MB_ICONEXCLAMATION) {
    const POINT triangle[3] = {{x + kIconSize / 2, y + 1}, {x + kIconSize - 1, y + kIconSize - 2}, {x, y + kIconSize - 2}};
    HGDIOBJ oldBrush = SelectObject(dc, SolidBrush(kWarningYellow));
    Polygon(dc, triangle, 3);
    SelectObject(dc, oldBrush);
    RECT glyph = box;
    // The triangle is wide at the bottom, so the glyph is centred lower: the middle of the box
    // moves from y + 16 to y + 19.
    glyph.top += 6;
    DrawGlyph(dc, glyph, "!", RGB(0, 0, 0));
  } else {
    // Every icon type other than the exclamation mark and the hand gets the blue disc; question
    // and information differ only in the letter.
    const COLORREF fill = icon == MB_ICONHAND ? kErrorRed : kQuestionBlue;
    HGDIOBJ oldBrush = SelectObject(dc, SolidBrush(fill));
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    SelectObject(dc, oldBrush);
    if (icon == MB_ICONHAND) {
      HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
      SelectObject(dc, pen);
      MoveToEx(dc, x + 10, y + 10, nullptr);
      LineTo(dc, x + 22, y + 22);
      MoveToEx(dc, x + 22, y + 10, nullptr);
      LineTo(dc, x + 10, y + 22);
      // The null pen goes back in before the white pen is deleted, because a selected pen must not
      // be deleted.
      SelectObject(dc, GetStockObject(NULL_PEN));
      DeleteObject(pen);
    } else {
      DrawGlyph(dc, box, icon == MB_ICONQUESTION ? "?" : "i", RGB(255, 255, 255));
    }
  }
  SelectObject(dc, oldPen);
}

// Frame and caption bar in the window's non-client area.
void PaintFrame(HWND box) {
  RECT wr;
  GetWindowRect(box, &wr);
  // The client origin relative to the window's corner gives the border width and the caption
  // height. With the window at (100, 100) and the client origin at (103, 126), left is 3 and top
  // is 26.
  POINT client{0, 0};
  ClientToScreen(box, &client);
  const int left = client.x - wr.left, top = client.y - wr.top;
  const int width = wr.right - wr.left, height = wr.bottom - wr.top;
  // Without a caption area there is nothing to paint. The return comes before GetWindowDC, so no
  // context is left to release.
  if (top <= 0) return;
  HDC dc = GetWindowDC(box);
  RECT inside;
  GetClientRect(box, &inside);
  const int right = left + inside.right, bottom = top + inside.bottom;
  // Only the parts outside the client area.
  FillSolid(dc, RECT{0, 0, width, top}, kCaption);
  FillSolid(dc, RECT{0, top, left, height}, kCaption);
  FillSolid(dc, RECT{right, top, width, height}, kCaption);
  FillSolid(dc, RECT{left, bottom, right, height}, kCaption);
  // The title stops 30 pixels before the right edge, which leaves room for the "x" drawn between
  // width - 26 and width - 6.
  RECT caption{left + 8, 0, width - 30, top};
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kCaptionText);
  const std::string title = WindowTextOf(box);
  DrawText(dc, title.c_str(), static_cast<int>(title.size()), &caption,
           DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  RECT close{width - 26, 0, width - 6, top};
  DrawText(dc, "x", 1, &close, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
}

// Replaces only the painting of the box. Other messages go on to the original procedure, so
// closing, keys and button commands work as before.
LRESULT CALLBACK BoxViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      // Claims the background as erased, since WM_PAINT fills the whole client area and a separate
      // erase would flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      const RECT rc = ClientRectOf(hwnd);
      FillSolid(dc, rc, kWindow);
      FillSolid(dc, RECT{rc.left, rc.bottom - kButtonStrip, rc.right, rc.bottom}, kFace);
      // Only the icon bits of the stored type count here; zero means a box without an icon.
      const UINT icon = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(GetProp(hwnd, kTypeProp))) & MB_ICONMASK;
      if (icon) DrawBoxIcon(dc, icon, 16, 14);
      EndPaint(hwnd, &ps);
      // The context from BeginPaint is limited to the client area, so the frame is drawn through a
      // window context of its own.
      PaintFrame(hwnd);
      return 0;
    }
    case WM_NCPAINT:
      PaintFrame(hwnd);
      return 0;
    case WM_NCDESTROY: {
      // The original runs first because CallOriginal finds it through kProcProp; with the property
      // removed earlier the message would go to DefWindowProc instead.
      const LRESULT r = CallOriginal(hwnd, msg, wParam, lParam);
      RemoveProp(hwnd, kTypeProp);
      RemoveProp(hwnd, kProcProp);
      return r;
    }
    default:
      return CallOriginal(hwnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK TextViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      const RECT rc = ClientRectOf(hwnd);
      FillSolid(dc, rc, kWindow);
      // DT_NOPREFIX shows an '&' in the message as it is.
      DrawLabel(dc, nullptr, WindowTextOf(hwnd), rc, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS, kText);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCDESTROY:
      RemoveProp(hwnd, kProcProp);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    default:
      return CallOriginal(hwnd, msg, wParam, lParam);
  }
}

// Draws the button while the original procedure keeps handling clicks and keys.
LRESULT CALLBACK ButtonViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc = ClientRectOf(hwnd);
      const bool isDefault = GetProp(hwnd, kDefaultProp) != nullptr;
      // The button counts as pressed while it holds the mouse capture, even if the pointer has
      // been dragged off it.
      const bool pressed = GetCapture() == hwnd;
      FillSolid(dc, rc, pressed ? kPressed : RGB(225, 225, 225));
      FrameSolid(dc, rc, isDefault || GetFocus() == hwnd ? kAccent : kBorder);
      // The default button gets a second frame one pixel further in, so its border is two pixels
      // wide; a button that merely has the focus gets one accent frame.
      if (isDefault) {
        RECT inner = rc;
        Inflate(&inner, -1, -1);
        FrameSolid(dc, inner, kAccent);
      }
      DrawLabel(dc, nullptr, WithoutMnemonic(WindowTextOf(hwnd)), rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                kText);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The border colour depends on the focus, so gaining or losing it needs a repaint.
      InvalidateRect(hwnd, nullptr, TRUE);
      return CallOriginal(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY: {
      const LRESULT r = CallOriginal(hwnd, msg, wParam, lParam);
      RemoveProp(hwnd, kDefaultProp);
      RemoveProp(hwnd, kProcProp);
      return r;
    }
    default:
      return CallOriginal(hwnd, msg, wParam, lParam);
  }
}

// Gathers the children into the vector behind lParam. TRUE keeps the enumeration going.
BOOL CALLBACK CollectChild(HWND child, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(child);
  return TRUE;
}

// Turns a finished plain box into the styled one: it records the type, subclasses the box and its
// children, and shifts them when an icon needs room. The type holds the MB_ flags of the message
// box call.
void Decorate(HWND box, UINT type) {
  std::vector<HWND> children;
  EnumChildWindows(box, &CollectChild, reinterpret_cast<LPARAM>(&children));
  const bool icon = (type & MB_ICONMASK) != 0;
  // The flags themselves are stored as the handle value, not a pointer. A type of 0 reads back as
  // 0, which also means no icon.
  SetProp(box, kTypeProp, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(type)));
  Subclass(box, &BoxViewProc);
  if (icon) {
    // Room for the icon left of the text: the box grows and stays centred.
    RECT wr;
    GetWindowRect(box, &wr);
    SetWindowPos(box, nullptr, wr.left - kIconRoom / 2, wr.top, wr.right - wr.left + kIconRoom, wr.bottom - wr.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The default button flags step by 0x100, so MB_DEFBUTTON2 gives index 1.
  const std::size_t defaultIndex = (type & MB_DEFMASK) >> 8;
  std::size_t buttonIndex = 0;
  std::vector<HWND> buttons;
  for (HWND child : children) {
    if (GetDlgCtrlID(child) == kTextId) continue;
    buttons.push_back(child);
  }
  for (HWND child : children) {
    RECT r;
    GetWindowRect(child, &r);
    // Maps both corners of the rectangle from screen to client coordinates of the box, which is
    // what MoveWindow expects for a child.
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    if (GetDlgCtrlID(child) == kTextId) {
      Subclass(child, &TextViewProc);
      if (icon) MoveWindow(child, r.left + kIconRoom, r.top + 4, r.right - r.left, r.bottom - r.top, FALSE);
      continue;
    }
    Subclass(child, &ButtonViewProc);
    const std::size_t index = buttonIndex++;
    // An index beyond the last button falls back to the last one: with two buttons, index 3
    // becomes 1. The subtraction cannot wrap, because this line is reached only for a button. The
    // stored value just has to be non-null.
    if (index == std::min(defaultIndex, buttons.size() - 1)) SetProp(child, kDefaultProp, child);
    if (icon) MoveWindow(child, r.left + kIconRoom / 2, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  }
  InvalidateRect(box, nullptr, TRUE);
}

// The comma expression installs Decorate during static initialisation and yields a value for the
// constant.
const int installedAtLoad = (SetMessageBoxDecorator(&Decorate), 0);

}  // namespace
}  // namespace plat::ctl
