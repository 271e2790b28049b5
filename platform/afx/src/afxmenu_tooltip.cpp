// CToolTipCtrl: the framework's tool tip object.
#include "plat/afxmenu.h"

// Drives the system tool tip control by sending it TTM_ messages, most of them with one value or a
// filled TOOLINFO. The control knows a tool by its pair of window and id, so adding, changing and
// deleting a tool all build that pair in FillInfo. Create must have succeeded before the other
// methods have a window to talk to.
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  // Position and size are zero because the control sizes and places itself when it shows a tip.
  return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | style, 0, 0, 0, 0,
                  parent ? parent->m_hWnd : nullptr, nullptr);
}

// Builds the key of a tool. Id 0 with a window means the window itself: hwnd is its parent and uId
// the window's handle. Id 5 means a region: hwnd is the window and uId is 5. Later calls must pass
// the same wnd and id as AddTool, or the control finds no match.
void CToolTipCtrl::FillInfo(TOOLINFO* info, CWnd* wnd, UINT_PTR id) const {
  *info = TOOLINFO{};
  info->cbSize = sizeof(TOOLINFO);
  HWND hwnd = wnd ? wnd->m_hWnd : nullptr;
  if (id == 0 && hwnd) {
    // The whole window is the tool; it is asked about through its parent.
    info->uFlags = TTF_IDISHWND;
    info->hwnd = ::GetParent(hwnd) ? ::GetParent(hwnd) : hwnd;
    info->uId = reinterpret_cast<UINT_PTR>(hwnd);
  } else {
    info->hwnd = hwnd;
    info->uId = id;
  }
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCTSTR text, LPCRECT rect, UINT_PTR id) {
  if (!wnd) return FALSE;
  TOOLINFO info;
  FillInfo(&info, wnd, id);
  // Lets the control watch the tool window's mouse messages itself, so these tools do not depend
  // on RelayEvent.
  info.uFlags |= TTF_SUBCLASS;
  if (rect) {
    // Without a rectangle, a region tool gets the client area as it is now. It does not follow
    // later resizing, so SetToolRect must be called then.
    info.rect = *rect;
  } else if (!(info.uFlags & TTF_IDISHWND)) {
    ::GetClientRect(wnd->m_hWnd, &info.rect);
  }
  info.lpszText = const_cast<LPSTR>(text);
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT textId, LPCRECT rect, UINT_PTR id) {
  // The resource id travels inside the pointer value, so the text overload must not read through
  // it.
  return AddTool(wnd, MAKEINTRESOURCE(textId), rect, id);
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
  TOOLINFO info;
  FillInfo(&info, wnd, id);
  SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* wnd, UINT_PTR id) {
  TOOLINFO info;
  FillInfo(&info, wnd, id);
  info.lpszText = const_cast<LPSTR>(text);
  SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect) {
  if (!rect) return;
  TOOLINFO info;
  FillInfo(&info, wnd, id);
  info.rect = *rect;
  SendMessage(TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
void CToolTipCtrl::Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate, 0); }
int CToolTipCtrl::SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
// The time travels in the low 16 bits, so the largest delay is 65535 ms.
void CToolTipCtrl::SetDelayTime(UINT delayMs) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(delayMs, 0)); }
void CToolTipCtrl::SetDelayTime(DWORD which, int delayMs) {
  SendMessage(TTM_SETDELAYTIME, which, MAKELPARAM(static_cast<WORD>(delayMs), 0));
}
int CToolTipCtrl::GetDelayTime(DWORD which) const { return static_cast<int>(SendMessage(TTM_GETDELAYTIME, which, 0)); }
void CToolTipCtrl::SetTipBkColor(COLORREF colour) { SendMessage(TTM_SETTIPBKCOLOR, colour, 0); }
void CToolTipCtrl::SetTipTextColor(COLORREF colour) { SendMessage(TTM_SETTIPTEXTCOLOR, colour, 0); }
int CToolTipCtrl::GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT, 0, 0)); }
void CToolTipCtrl::Pop() { SendMessage(TTM_POP, 0, 0); }
void CToolTipCtrl::Update() { SendMessage(TTM_UPDATE, 0, 0); }
