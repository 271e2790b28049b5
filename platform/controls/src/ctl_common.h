// Shared pieces of the control procedures: per-window state, talking to the
// parent, fonts, colours and a few drawing helpers.
#pragma once

#include <string>

#include "plat/controls.h"

namespace plat::ctl {

// Every control keeps its state object in the first window extra bytes.
constexpr int kStateExtra = sizeof(void*);

struct ControlBase {
  virtual ~ControlBase() = default;
  HFONT font = nullptr;
};

template <class T>
T* GetState(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtr(hwnd, 0));
}
template <class T>
T* CreateState(HWND hwnd) {
  auto* state = new T;
  SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
  return state;
}
void DestroyState(HWND hwnd);

// Registers a control class with the state slot.
// Registers a control class, private to this program (see plat::KeepClassPrivate);
// windows with a bit of `secretTextStyle` hide their text from other programs.
void RegisterControlClass(const char* name, WNDPROC proc, UINT classStyle = CS_DBLCLKS, DWORD secretTextStyle = 0);

// Messages every control answers the same way (fonts, enable, destroy).
// True when handled; `*result` holds the answer.
bool HandleCommon(HWND hwnd, ControlBase* state, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// WM_COMMAND to the parent with the control id and `code`.
void NotifyCommand(HWND control, UINT code);
// WM_NOTIFY to the parent; fills the header. Returns the parent's answer.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code);
// Asks the parent for the background brush with `ctlColorMsg`; the DC's text
// colour and background are set by the parent. Falls back to `fallback`.
HBRUSH AskColourBrush(HWND control, HDC dc, UINT ctlColorMsg, HBRUSH fallback);

// The font for drawing: the control's own or the default GUI font.
HFONT ControlFont(const ControlBase* state);

std::string WindowTextOf(HWND hwnd);
UINT ControlId(HWND hwnd);
DWORD StyleOf(HWND hwnd);

// Flat look.
// WM_GETDLGCODE of a text control (edit, rich edit): a multi-line one wants
// every key but Tab, Escape and (without ES_WANTRETURN) Enter, which stay
// with the dialog manager whichever control has the focus.
UINT TextDialogCode(bool multiLine, DWORD style, LPARAM msg);

HBRUSH SolidBrush(COLORREF colour);  // cached, never deleted by callers
void FillSolid(HDC dc, const RECT& rect, COLORREF colour);
void FrameSolid(HDC dc, const RECT& rect, COLORREF colour);

constexpr COLORREF kFace = RGB(240, 240, 240);
constexpr COLORREF kBorder = RGB(122, 122, 122);
constexpr COLORREF kLightBorder = RGB(190, 190, 190);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kGrayText = RGB(150, 150, 150);
constexpr COLORREF kWindow = RGB(255, 255, 255);
constexpr COLORREF kAccent = RGB(0, 120, 215);
constexpr COLORREF kAccentText = RGB(255, 255, 255);
constexpr COLORREF kPressed = RGB(204, 228, 247);

// Mouse coordinates of a message.
inline POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }
inline bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
RECT ClientRectOf(HWND hwnd);
inline void Inflate(RECT* r, int dx, int dy) {
  r->left -= dx;
  r->top -= dy;
  r->right += dx;
  r->bottom += dy;
}
inline void Offset(RECT* r, int dx, int dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

// Draws `text` with the control's font and `colour` (transparent background).
void DrawLabel(HDC dc, const ControlBase* state, const std::string& text, RECT rect, UINT format, COLORREF colour);

// UTF-8 helpers: the start of the character before / after `pos`.
std::size_t PrevCharStart(const std::string& text, std::size_t pos);
std::size_t NextCharStart(const std::string& text, std::size_t pos);
// The longest prefix of `text` of at most `bytes` bytes that ends on a character boundary.
std::size_t CutToBoundary(const std::string& text, std::size_t bytes);
// One code point as UTF-8.
std::string EncodeUtf8(char32_t ch);

}  // namespace plat::ctl

namespace plat::ctl {
// Size of a bitmap (0, 0 for none).
SIZE BitmapSize(HBITMAP bitmap);
// Copies the whole bitmap with its top-left corner at (x, y).
void DrawBitmapAt(HDC dc, HBITMAP bitmap, int x, int y);
// Sends WM_DRAWITEM to the parent of `control`.
void SendDrawItem(HWND control, UINT ctlType, UINT itemId, UINT action, UINT state, HDC dc, const RECT& rect,
                  ULONG_PTR itemData);
}  // namespace plat::ctl
