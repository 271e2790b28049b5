/*
 * Gives the control window procedures their common groundwork: per-window state, the messages
 * answered alike, notifications to the parent, and small drawing and text helpers. EditProc and
 * DateTimeProc hand a message to HandleCommon first; it keeps the font in the ControlBase state
 * and frees that state on WM_NCDESTROY. Their painting code reads the font back through
 * ControlFont and takes brushes from SolidBrush, whose cache is shared by all windows and threads.
 * Messages to the parent go out with SendMessage, so the parent's handler has finished before the
 * helper returns.
 */
#include "ctl_common.h"

#include <map>
#include <mutex>

#include "plat/text.h"

namespace plat::ctl {

// The derived state is deleted through ControlBase, which works because that destructor is
// virtual. Clearing the slot makes GetState return null afterwards, and deleting a null state does
// nothing.
void DestroyState(HWND hwnd) {
  delete GetState<ControlBase>(hwnd);
  SetWindowLongPtr(hwnd, 0, 0);
}

void RegisterControlClass(const char* name, WNDPROC proc, UINT classStyle, DWORD secretTextStyle) {
  WNDCLASS wc{};
  wc.style = classStyle | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  // Reserves the bytes at offset 0 that GetState, CreateState and DestroyState use; without them
  // the state pointer has no place in the window.
  wc.cbWndExtra = kStateExtra;
  wc.lpszClassName = name;
  RegisterClass(&wc);  // an existing registration stays
  // Control messages take addresses in their parameters: never from another program.
  plat::KeepClassPrivate(name, secretTextStyle);
}

// The state may be null, as it is until WM_NCCREATE has been handled: WM_SETFONT then stores
// nothing and WM_GETFONT answers null. The font handle is only remembered here, never deleted.
bool HandleCommon(HWND hwnd, ControlBase* state, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (msg) {
    case WM_SETFONT:
      if (state) state->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      *result = 0;
      return true;
    case WM_GETFONT:
      *result = reinterpret_cast<LRESULT>(state ? state->font : nullptr);
      return true;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      *result = 0;
      return true;
    case WM_ERASEBKGND:
      // Each control paints its whole client area in WM_PAINT.
      *result = 1;
      return true;
    case WM_NCDESTROY:
      // The window's state ends here, so a caller must not touch its state pointer once
      // WM_NCDESTROY has been handled.
      DestroyState(hwnd);
      *result = DefWindowProc(hwnd, msg, wParam, lParam);
      return true;
    default:
      return false;
  }
}

UINT ControlId(HWND hwnd) { return static_cast<UINT>(GetDlgCtrlID(hwnd)); }
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// The id goes in the low word and the code in the high word: id 5 with code 0x0300 gives wParam
// 0x03000005. A control without a parent sends nothing.
void NotifyCommand(HWND control, UINT code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(ControlId(control), code), reinterpret_cast<LPARAM>(control));
}

// Only the address of the header is sent, so a larger notification structure must have the header
// as its first member for the parent to cast it back. It has to live just until this call returns.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code) {
  header->hwndFrom = control;
  header->idFrom = ControlId(control);
  header->code = code;
  HWND parent = GetParent(control);
  if (!parent) return 0;
  return SendMessage(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

HBRUSH AskColourBrush(HWND control, HDC dc, UINT ctlColorMsg, HBRUSH fallback) {
  HWND parent = GetParent(control);
  if (!parent) return fallback;
  // The parent may set colours in the DC while it answers, so callers read the text colour after
  // this call and not before. A null answer means the parent has no brush to offer.
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessage(parent, ctlColorMsg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  return brush ? brush : fallback;
}

HFONT ControlFont(const ControlBase* state) {
  if (state && state->font) return state->font;
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

std::string WindowTextOf(HWND hwnd) {
  const int length = GetWindowTextLength(hwnd);
  // The extra byte is for the terminator GetWindowText writes. The string is then cut to the count
  // really copied, so no zero bytes trail the text, and a failed call gives an empty string.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int got = GetWindowText(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

HBRUSH SolidBrush(COLORREF colour) {
  static std::mutex lock;
  static std::map<COLORREF, HBRUSH> brushes;
  std::lock_guard<std::mutex> guard(lock);
  // A new colour inserts a null entry that is filled at once. If creation fails the entry stays
  // null and the next call for that colour tries again.
  auto& brush = brushes[colour];
  if (!brush) brush = CreateSolidBrush(colour);
  return brush;
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) { FillRect(dc, &rect, SolidBrush(colour)); }
void FrameSolid(HDC dc, const RECT& rect, COLORREF colour) { FrameRect(dc, &rect, SolidBrush(colour)); }

RECT ClientRectOf(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  return rc;
}

void DrawLabel(HDC dc, const ControlBase* state, const std::string& text, RECT rect, UINT format, COLORREF colour) {
  // The old font, mode and colour are put back at the end, so the DC leaves as it came and the
  // control's font is not left selected in it.
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(state));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, colour);
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

// Continuation bytes have the form 10xxxxxx, so the loop steps back over them to a lead byte. In
// the bytes 61 C3 A9, position 3 goes to 2, sees A9, and ends at 1.
std::size_t PrevCharStart(const std::string& text, std::size_t pos) {
  if (pos == 0) return 0;
  --pos;
  while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
  return pos;
}

// The mirror of PrevCharStart: in the bytes 61 C3 A9, position 1 goes to 2, skips A9 and ends at
// 3, the size of the text.
std::size_t NextCharStart(const std::string& text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  ++pos;
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  return pos;
}

std::size_t CutToBoundary(const std::string& text, std::size_t bytes) { return Utf8CutLength(text, bytes); }

// The size of the code point picks one to four bytes, with six bits in each byte after the first.
// U+20AC takes the three-byte branch and becomes E2 82 AC.
std::string EncodeUtf8(char32_t ch) {
  std::string out;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return out;
}

}  // namespace plat::ctl

namespace plat {
COLORREF ControlFaceColour() { return ctl::kFace; }
COLORREF ControlAccentColour() { return ctl::kAccent; }
}  // namespace plat

namespace plat::ctl {

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  // A null handle, or one GetObject rejects, counts as 0 by 0, which DrawBitmapAt takes as nothing
  // to draw.
  if (!bitmap || !GetObject(bitmap, sizeof info, &info)) return SIZE{0, 0};
  return SIZE{info.bmWidth, info.bmHeight};
}

void DrawBitmapAt(HDC dc, HBITMAP bitmap, int x, int y) {
  const SIZE size = BitmapSize(bitmap);
  if (size.cx <= 0 || size.cy <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  // BitBlt needs a DC as its source, so the bitmap is selected into a temporary one. The previous
  // object goes back before DeleteDC, which frees the caller's bitmap for use elsewhere.
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void SendDrawItem(HWND control, UINT ctlType, UINT itemId, UINT action, UINT state, HDC dc, const RECT& rect,
                  ULONG_PTR itemData) {
  HWND parent = GetParent(control);
  if (!parent) return;
  // The structure is on the stack and the DC belongs to the caller; both are good only while the
  // parent handles the message, so the parent must draw before it returns.
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ctlType;
  dis.CtlID = ControlId(control);
  dis.itemID = itemId;
  dis.itemAction = action;
  dis.itemState = state;
  dis.hwndItem = control;
  dis.hDC = dc;
  dis.rcItem = rect;
  dis.itemData = itemData;
  SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

}  // namespace plat::ctl
