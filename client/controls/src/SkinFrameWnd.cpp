#include "SkinFrameWnd.h"

#include <algorithm>

// ----- transparent canvas

BEGIN_MESSAGE_MAP(CTransparentCanvas, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CTransparentCanvas::CreateCanvas(const RECT& rect, CWnd* parent) {
  if (!CWnd::Create(AfxRegisterWndClass(0), "canvas", WS_CHILD | WS_VISIBLE, rect, parent, kControlId)) return FALSE;
  ModifyStyleEx(0, WS_EX_TRANSPARENT);
  SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ShowWindow(SW_SHOW);
  return TRUE;
}

int CTransparentCanvas::OnCreate(LPCREATESTRUCT create) { return CWnd::OnCreate(create); }
void CTransparentCanvas::OnDestroy() { CWnd::OnDestroy(); }

void CTransparentCanvas::OnPaint() {
  CPaintDC dc(this);
  CRect area;
  dc.GetClipBox(&area);
  CWnd* parent = GetParent();
  if (!parent) return;
  MapWindowPoints(parent, &area);
  parent->RedrawWindow(&area, nullptr, RDW_UPDATENOW | RDW_NOCHILDREN | RDW_ERASE | RDW_INVALIDATE);
}

// ----- skinned frame window

BEGIN_MESSAGE_MAP(CSkinFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CSkinFrameWnd::~CSkinFrameWnd() { delete picture_; }

bool CSkinFrameWnd::LoadPicture() {
  if (!picture_) picture_ = new CBitmap;
  picture_->DeleteObject();
  const bool loaded =
      bitmapId_ != 0 ? picture_->LoadBitmap(bitmapId_) != FALSE : LoadPictureFile(pictureFile_, picture_) != FALSE;
  BITMAP info{};
  if (loaded && picture_->GetBitmap(&info)) {
    pictureSize_ = CSize(info.bmWidth, info.bmHeight);
    return true;
  }
  picture_->DeleteObject();
  pictureSize_ = CSize(0, 0);
  return false;
}

void CSkinFrameWnd::ApplyRegion() {
  if (!picture_ || !picture_->m_hObject || !m_hWnd) return;
  if (HRGN region = CreateRegionFromBitmap(*picture_, kSkinTransparent)) SetWindowRgn(region, TRUE);
}

BOOL CSkinFrameWnd::CreateFrame(DWORD exStyle, LPCTSTR className, UINT iconId) {
  (void)iconId;  // the window layer draws no caption icons
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hCursor = nullptr;
  wc.lpszClassName = className;
  AfxRegisterClass(&wc);
  return CreateEx(exStyle, className, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
}

BOOL CSkinFrameWnd::CreateFromPicture(UINT iconId, LPCTSTR pictureFile, UINT bitmapId, int spare) {
  pictureFile_ = pictureFile ? pictureFile : "";
  bitmapId_ = bitmapId;
  spare_ = spare;
  return CreateFrame(WS_EX_OVERLAPPEDWINDOW, "ff", iconId);
}

BOOL CSkinFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE);
  cs.style &= ~static_cast<LONG>(WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | WS_MAXIMIZEBOX | 0x8000 | 0x4000);
  cs.style |= static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX);
  cs.hMenu = nullptr;
  if ((!picture_ || !picture_->m_hObject) && !LoadPicture()) return FALSE;
  cs.cx = pictureSize_.cx;
  cs.cy = pictureSize_.cy;
  return TRUE;
}

int CSkinFrameWnd::OnCreate(LPCREATESTRUCT create) {
  if (CWnd::OnCreate(create) == -1) return -1;
  ApplyRegion();
  return 0;
}

BOOL CSkinFrameWnd::SetPictureFile(LPCTSTR path) {
  pictureFile_ = path ? path : "";
  bitmapId_ = 0;
  if (!LoadPicture()) return FALSE;
  ApplyRegion();
  if (m_hWnd) Invalidate();
  return TRUE;
}

BOOL CSkinFrameWnd::SetPictureResource(UINT id) {
  bitmapId_ = id;
  if (!LoadPicture()) return FALSE;
  ApplyRegion();
  if (m_hWnd) Invalidate();
  return TRUE;
}

BOOL CSkinFrameWnd::OnEraseBkgnd(CDC* dc) {
  if (!picture_ || !picture_->m_hObject || !dc) return static_cast<BOOL>(Default());
  CRect window;
  GetWindowRect(&window);
  HDC source = CreateCompatibleDC(dc->m_hDC);
  HGDIOBJ old = SelectObject(source, *picture_);
  BitBlt(dc->m_hDC, 0, 0, window.Width(), window.Height(), source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
  return static_cast<BOOL>(Default());
}

void CSkinFrameWnd::OnDestroy() {
  if (picture_) picture_->DeleteObject();
  CWnd::OnDestroy();
}

// ----- balloon tip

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
          iconHeight_ = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
        }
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
  const POINT tail[3] = {{w - 12, h - 10}, {w - 12, h + 15}, {w - 37, h - 10}};
  HRGN tip = CreatePolygonRgn(tail, 3, ALTERNATE);
  CombineRgn(outline, outline, tip, RGN_OR);
  DeleteObject(tip);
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
  if (GetWindowRgn(outline) == ERROR) {
    CRect client;
    GetClientRect(&client);
    SetRectRgn(outline, client.left, client.top, client.right, client.bottom);
  }
  FillRgn(dc.m_hDC, outline, GetSysColorBrush(COLOR_WINDOW));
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
