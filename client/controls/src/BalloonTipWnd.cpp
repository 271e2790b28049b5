/*
 * Shows a balloon-shaped popup for registered windows once the mouse rests on them. RelayEvent is
 * fed mouse messages, looks up the window under the cursor and hands its text to ShowTip, which
 * starts the delay timer. When that fires, ShowNow shapes and places the window and starts a
 * second timer, which hides it once the cursor has left point_. timer_ holds the id of the timer
 * that is running, or 0.
 */
#include "BalloonTipWnd.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CBalloonTipWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_CREATE()
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
constexpr int kPadX = 12;
constexpr int kPadY = 10;
constexpr int kTail = 25;
constexpr int kIconGap = 5;
}  // namespace

BOOL CBalloonTipWnd::Create(CWnd* parent) {
  className_ = AfxRegisterWndClass(0);
  font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  return CreateEx(0, className_, "", WS_POPUP, 0, 0, 0, 0, parent ? parent->m_hWnd : nullptr, nullptr);
}

int CBalloonTipWnd::OnCreate(LPCREATESTRUCT create) { return CWnd::OnCreate(create); }

void CBalloonTipWnd::OnDestroy() {
  if (timer_) KillTimer(timer_);
  timer_ = 0;
  CWnd::OnDestroy();
}

void CBalloonTipWnd::AddTool(CWnd* window, LPCTSTR text, HICON icon) {
  if (!window) return;
  // Keyed by window handle: adding the same window again replaces its text and icon.
  tools_[window->m_hWnd] = Tool{CString(text ? text : ""), icon};
}

void CBalloonTipWnd::HideTip() {
  if (m_hWnd) ShowWindow(SW_HIDE);
}

void CBalloonTipWnd::RelayEvent(const MSG* message) {
  if (!message || !m_hWnd) return;
  switch (message->message) {
    case WM_MOUSEMOVE: {
      CPoint cursor;
      GetCursorPos(&cursor);
      CWnd* parent = GetParent();
      // Only the parent's top-left 100 x 100 pixels are served.
      CRect served(0, 0, 100, 100);
      if (parent) parent->ClientToScreen(&served);
      if (!served.PtInRect(cursor)) {
        HideTip();
        return;
      }
      if (cursor == point_) {
        HideTip();
        return;
      }
      HWND under = WindowFromPoint(cursor);
      auto it = tools_.find(under);
      if (it == tools_.end()) return;
      point_ = cursor;
      icon_ = it->second.icon;
      iconWidth_ = iconHeight_ = 0;
      ICONINFO info{};
      if (icon_ && GetIconInfo(icon_, &info)) {
        BITMAP bm{};
        HBITMAP part = info.hbmColor ? info.hbmColor : info.hbmMask;
        if (part && GetObject(part, sizeof(bm), &bm)) {
          iconWidth_ = bm.bmWidth;
          // An icon with no colour bitmap stacks two masks in one, so a 32 x 64 mask means a 32 x
          // 32 icon.
          iconHeight_ = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
        }
        // GetIconInfo hands over copies of both bitmaps, which would leak on each mouse move
        // unless deleted here.
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
      }
      ShowTip(it->second.text, &cursor);
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      HideTip();
      break;
    default:
      break;
  }
}

void CBalloonTipWnd::ShowTip(LPCTSTR text, const POINT* point) {
  if (point) {
    point_ = *point;
  } else {
    GetCursorPos(&point_);
  }
  text_ = text ? text : "";
  // Restarting the delay on each call holds the tip back until the cursor has been still for
  // delayMs_.
  if (timer_) KillTimer(timer_);
  timer_ = SetTimer(kShowTimer, delayMs_);
}

CSize CBalloonTipWnd::MeasureBody() {
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = SelectObject(dc, font_);
  CRect box(0, 0, 0, 0);
  DrawText(dc, text_, text_.GetLength(), &box, DT_CALCRECT);
  SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  int w = box.Width() + 2 * kPadX;
  int h = box.Height() + 2 * kPadY;
  if (icon_) w += iconWidth_ + kIconGap;
  h = std::max(h, iconHeight_);
  return CSize(w, h);
}

void CBalloonTipWnd::ShowNow() {
  const CSize body = MeasureBody();
  const int w = body.cx;
  const int h = body.cy;
  HRGN outline = CreateRoundRectRgn(0, 0, w, h, 12, 10);
  // For a 100 x 40 body the tail is (88,30), (88,55), (63,30); its lowest point, 15 below the
  // body, is the spot that SetWindowPos puts exactly on point_.
  const POINT tail[3] = {{w - 12, h - 10}, {w - 12, h + 15}, {w - 37, h - 10}};
  HRGN tip = CreatePolygonRgn(tail, 3, ALTERNATE);
  CombineRgn(outline, outline, tip, RGN_OR);
  DeleteObject(tip);
  // The system owns the region from here on, so it is not deleted.
  SetWindowRgn(outline, TRUE);
  SetWindowPos(&CWnd::wndTopMost, point_.x - w + 12, point_.y - (h + kTail) + 10, w, h + kTail,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  timer_ = SetTimer(kWatchTimer, kWatchMs);
}

void CBalloonTipWnd::OnTimer(UINT_PTR id) {
  if (id == kShowTimer) {
    KillTimer(kShowTimer);
    timer_ = 0;
    ShowNow();
  } else if (id == kWatchTimer) {
    CPoint cursor;
    GetCursorPos(&cursor);
    if (cursor != point_) {
      KillTimer(kWatchTimer);
      timer_ = 0;
      HideTip();
    }
  } else {
    Default();
  }
}

void CBalloonTipWnd::OnPaint() {
  CPaintDC dc(this);
  HRGN outline = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies the shape into a region that must already exist; with no shape set, the
  // client area is used instead.
  if (GetWindowRgn(outline) == ERROR) {
    CRect client;
    GetClientRect(&client);
    SetRectRgn(outline, client.left, client.top, client.right, client.bottom);
  }
  FillRgn(dc.m_hDC, outline, GetSysColorBrush(COLOR_WINDOW));
  // The 3-pixel frame goes first so that the 1-pixel one covers its outer edge.
  FrameRgn(dc.m_hDC, outline, GetSysColorBrush(COLOR_SCROLLBAR), 3, 3);
  FrameRgn(dc.m_hDC, outline, GetSysColorBrush(COLOR_WINDOWTEXT), 1, 1);
  DeleteObject(outline);
  CRect box;
  GetClientRect(&box);
  box.left += kPadX;
  box.top += kPadY;
  if (icon_) box.left += iconWidth_ + kIconGap;
  HGDIOBJ old = SelectObject(dc.m_hDC, font_);
  SetBkMode(dc.m_hDC, TRANSPARENT);
  DrawText(dc.m_hDC, text_, text_.GetLength(), &box, 0);
  SelectObject(dc.m_hDC, old);
  if (icon_) DrawIconEx(dc.m_hDC, kPadX, kPadY, icon_, iconWidth_, iconHeight_, 0, nullptr, DI_NORMAL);
}
