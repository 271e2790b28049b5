// Desktop pop-up windows: placement, animation, auto-close and the close notice.
#include <algorithm>
#include <map>
#include <mutex>

#include "plat/toolkit.h"

// Shows a small topmost window that wraps a child dialog under a painted caption. Create builds
// the window and its content, fixes the final rectangle, lists the pop-up as open and starts the
// timers; Step then moves it towards that rectangle. The close box, the auto-close timer and
// WM_CLOSE all lead to ClosePopupWindow, which tells the owner and destroys the window.
// PostNcDestroy then deletes the content and the object itself, so a pop-up must be allocated with
// new and not used after closing. The open list is shared under one mutex and lets new pop-ups
// stack above earlier ones.
IMPLEMENT_DYNCREATE(CTkPopupDlg, CTkDialog)
IMPLEMENT_DYNCREATE(CTkPopupWindow, CWnd)

const UINT TKM_ON_CLOSEPOPUPWINDOW = RegisterWindowMessage("PLAT_TOOLKIT_ON_CLOSEPOPUPWINDOW");

namespace {

constexpr int kCaption = 20;
constexpr int kBorder = 1;
constexpr int kSteps = 10;
constexpr UINT_PTR kAnimateTimer = 1;
constexpr UINT_PTR kAutoCloseTimer = 2;
constexpr COLORREF kCaptionColour = RGB(0, 84, 166);
constexpr COLORREF kBodyColour = RGB(240, 240, 240);

// Allocated once and never freed, so a pop-up destroyed during program exit can still lock it.
std::mutex& OpenMutex() {
  static auto* m = new std::mutex;
  return *m;
}
// The shown pop-ups in the order they were created.
std::vector<CTkPopupWindow*>& Open() {
  static auto* v = new std::vector<CTkPopupWindow*>;
  return *v;
}

// The comparisons are strict, so rectangles that just share an edge do not overlap and pop-ups can
// stack without a gap.
bool Overlaps(const CRect& a, const CRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Bottom-right corner of the screen, moved up above the pop-ups already there.
CPoint DefaultPlace(int width, int height) {
  const SIZE screen = plat::GetScreenSize();
  CRect place(screen.cx - width, screen.cy - height, screen.cx, screen.cy);
  const std::vector<CRect> taken = TkOpenPopupRects();
  bool moved = true;
  // A move can land on a rectangle already checked, so the passes repeat until one moves nothing
  // or the place is wholly above the screen. On a 1080-pixel-high screen, a 100-pixel pop-up
  // starts at top 980; if that spot is taken, it moves by 980 - 1080 = -100 to top 880.
  while (moved && place.top > -height) {
    moved = false;
    for (const CRect& r : taken) {
      if (Overlaps(place, r)) {
        place.OffsetRect(0, r.top - place.bottom);
        moved = true;
      }
    }
  }
  return CPoint(place.left, place.top);
}

}  // namespace

std::vector<CRect> TkOpenPopupRects() {
  std::lock_guard<std::mutex> lock(OpenMutex());
  std::vector<CRect> out;
  // Final rectangles are used, so a pop-up still sliding in already reserves the place where it
  // will end.
  for (CTkPopupWindow* p : Open()) out.push_back(p->GetFinalRect());
  return out;
}

BOOL CTkPopupDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const BOOL handled = CTkDialog::OnCommand(wParam, lParam);
  // lParam is the control's window for a control notification and zero for menus and accelerators,
  // which are not passed on.
  if (lParam && m_pParentPopup) m_pParentPopup->ProcessCommand(reinterpret_cast<HWND>(lParam));
  return handled;
}

CTkPopupWindow::~CTkPopupWindow() {
  std::lock_guard<std::mutex> lock(OpenMutex());
  Open().erase(std::remove(Open().begin(), Open().end(), this), Open().end());
}

// Once the window exists, a failure destroys it, and PostNcDestroy then deletes this object too.
BOOL CTkPopupWindow::Create(CWnd* owner, UINT dialogId, CPoint position, CRuntimeClass* content) {
  if (m_hWnd) return FALSE;
  const plat::DialogResource* resource = plat::FindDialogResource(dialogId);
  if (!resource) return FALSE;
  m_pOwner = owner;
  const DWORD exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | (m_alpha < 255 ? WS_EX_LAYERED : 0);
  if (!CreateEx(exStyle, AfxRegisterWndClass(CS_DBLCLKS), "", WS_POPUP, 0, 0, 1, 1, owner ? owner->m_hWnd : nullptr,
                nullptr))
    return FALSE;

  CObject* made = content ? content->CreateObject() : new CTkPopupDlg;
  m_pContent = dynamic_cast<CTkPopupDlg*>(made);
  // Null covers both a class that could not be created and one that is not a CTkPopupDlg.
  if (!m_pContent) {
    delete made;
    DestroyWindow();
    return FALSE;
  }
  // The resource is changed in a copy, so the registered dialog keeps its own style, position and
  // caption.
  plat::DialogResource inside = *resource;
  inside.style = WS_CHILD | WS_VISIBLE | DS_CONTROL | (resource->style & DS_SETFONT);
  inside.exStyle = 0;
  inside.x = inside.y = 0;
  inside.caption.clear();
  m_pContent->m_pParentPopup = this;
  if (!m_pContent->CreateIndirect(&inside, this)) {
    delete m_pContent;
    // Cleared so that PostNcDestroy, reached through DestroyWindow, does not delete the content a
    // second time.
    m_pContent = nullptr;
    DestroyWindow();
    return FALSE;
  }
  RECT contentRect;
  m_pContent->GetWindowRect(&contentRect);
  // The caption takes the place of the top border: content of 200 by 100 gives a window of 202 by
  // 121.
  const int width = contentRect.right - contentRect.left + 2 * kBorder;
  const int height = contentRect.bottom - contentRect.top + kCaption + kBorder;
  m_pContent->SetWindowPos(nullptr, kBorder, kCaption, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  CPoint at = position;
  // The position (-1, -1) asks for automatic placement. The mutex must not be held here, because
  // DefaultPlace locks it through TkOpenPopupRects.
  if (at.x == -1 && at.y == -1) at = DefaultPlace(width, height);
  // The point goes by reference, so an override can move the pop-up as well as refuse it.
  if (!OnBeforeShow(at)) {
    DestroyWindow();
    return FALSE;
  }
  m_final = CRect(at.x, at.y, at.x + width, at.y + height);
  {
    std::lock_guard<std::mutex> lock(OpenMutex());
    Open().push_back(this);
  }
  if (m_alpha < 255) ::SetLayeredWindowAttributes(m_hWnd, 0, m_alpha, LWA_ALPHA);
  m_step = (m_animation == NO_ANIMATION || m_stepMs == 0) ? kSteps : 0;
  // The first step is applied while the window is still hidden, so it appears at its starting
  // place and size.
  Step();
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  if (m_step < kSteps) SetTimer(kAnimateTimer, m_stepMs);
  if (m_autoCloseMs) SetTimer(kAutoCloseTimer, m_autoCloseMs);
  return TRUE;
}

// One animation step: the window's place, size and opacity at step m_step of kSteps.
void CTkPopupWindow::Step() {
  const int width = m_final.Width(), height = m_final.Height();
  const int left = kSteps - std::min(m_step, kSteps);
  CRect r = m_final;
  switch (m_animation) {
    case SLIDE:
      r.OffsetRect(0, height * left / kSteps);
      break;
    case UNFOLD:
      r.top = r.bottom - std::max(1, height * (kSteps - left) / kSteps);
      break;
    case FADE:
      if (GetExStyle() & WS_EX_LAYERED)
        ::SetLayeredWindowAttributes(m_hWnd, 0, static_cast<BYTE>(m_alpha * (kSteps - left) / kSteps), LWA_ALPHA);
      break;
    default:
      break;
  }
  ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, width, r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CTkPopupWindow::OnBeforeShow(CPoint&) { return TRUE; }

BOOL CTkPopupWindow::ProcessCommand(HWND control) {
  if (m_pOwner && ::IsWindow(m_pOwner->m_hWnd))
    ::SendMessage(m_pOwner->m_hWnd, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(control), BN_CLICKED),
                  reinterpret_cast<LPARAM>(control));
  // Posted, not called directly: the content dialog is still inside its own OnCommand, and closing
  // now would delete it there.
  PostMessage(WM_CLOSE);
  return TRUE;
}

void CTkPopupWindow::ClosePopupWindow() {
  if (m_closing || !m_hWnd) return;
  // Set before the owner is told, so a handler that closes the pop-up again returns at once. The
  // object is still alive during that message.
  m_closing = true;
  KillTimer(kAnimateTimer);
  KillTimer(kAutoCloseTimer);
  if (m_pOwner && ::IsWindow(m_pOwner->m_hWnd))
    ::SendMessage(m_pOwner->m_hWnd, TKM_ON_CLOSEPOPUPWINDOW, 0, reinterpret_cast<LPARAM>(this));
  // This leads to "delete this", so no member may be touched afterwards.
  DestroyWindow();
}

// Paint and the mouse test share this square, which keeps the drawn "x" and the clickable area
// together.
CRect CTkPopupWindow::CloseBox() const {
  RECT rc;
  ::GetClientRect(m_hWnd, &rc);
  return CRect(rc.right - kCaption, 0, rc.right, kCaption);
}

void CTkPopupWindow::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT rc;
  ::GetClientRect(m_hWnd, &rc);
  HBRUSH body = CreateSolidBrush(kBodyColour);
  HBRUSH caption = CreateSolidBrush(kCaptionColour);
  FillRect(dc, &rc, body);
  RECT bar{rc.left, rc.top, rc.right, kCaption};
  FillRect(dc, &bar, caption);
  FrameRect(dc, &rc, caption);
  char text[256] = {};
  ::GetWindowText(m_hWnd, text, sizeof text);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT title{6, 0, rc.right - kCaption, kCaption};
  DrawText(dc, text, -1, &title, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  RECT close = CloseBox();
  DrawText(dc, "x", 1, &close, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  // The brushes and font must be out of use before deletion or EndPaint, so the old font goes back
  // first.
  SelectObject(dc, oldFont);
  DeleteObject(body);
  DeleteObject(caption);
  ::EndPaint(m_hWnd, &ps);
}

LRESULT CTkPopupWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so skipping the erase avoids flicker.
      return 1;
    case WM_SETTEXT: {
      const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      // The caption is drawn by Paint, so new text shows only after a repaint.
      Invalidate();
      return r;
    }
    case WM_MOUSEACTIVATE:
      // Clicking the pop-up does not take activation from the window in use.
      return MA_NOACTIVATE;
    case WM_LBUTTONUP:
      if (CloseBox().PtInRect(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))) ClosePopupWindow();
      return 0;
    case WM_TIMER:
      if (wParam == kAnimateTimer) {
        ++m_step;
        Step();
        if (m_step >= kSteps) KillTimer(kAnimateTimer);
        return 0;
      }
      if (wParam == kAutoCloseTimer) {
        ClosePopupWindow();
        return 0;
      }
      break;
    case WM_CLOSE:
      ClosePopupWindow();
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CTkPopupWindow::PostNcDestroy() {
  {
    // The lock ends with this block because the destructor, run by "delete this" below, takes the
    // same non-recursive mutex.
    std::lock_guard<std::mutex> lock(OpenMutex());
    Open().erase(std::remove(Open().begin(), Open().end(), this), Open().end());
  }
  // The content dialog object goes with its window's owner.
  delete m_pContent;
  m_pContent = nullptr;
  delete this;
}
