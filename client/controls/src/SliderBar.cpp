/*
 * Draws a skinned horizontal slider and turns mouse positions into values posted to its parent.
 * Layout derives the track from the margins and the thumb's width, SetRange turns track and range
 * into pixels per unit, and SetPos and MoveThumbTo apply that scale in opposite directions. Only
 * SetRange computes the scale from the track, so the order is SetBitmaps, a resize or SetMargins,
 * SetRange, then SetPos. A press captures the mouse; moves and the release then report through the
 * message number given to Create.
 */
#include <algorithm>

#include "SliderBar.h"
#include "plat/tooltip.h"

IMPLEMENT_DYNAMIC(CSliderBar, CWnd)

BEGIN_MESSAGE_MAP(CSliderBar, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CSliderBar::Create(const RECT& rect, CWnd* parent, UINT noticeMessage) {
  noticeMessage_ = noticeMessage;
  return CWnd::Create(AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, kControlId);
}

BOOL CSliderBar::PreTranslateMessage(MSG* pMsg) {
  // The tool is registered without TTF_SUBCLASS, so the tooltip sees no mouse traffic unless it is
  // relayed here.
  if (toolTip_ && pMsg && pMsg->hwnd == m_hWnd && pMsg->message >= WM_MOUSEMOVE && pMsg->message <= WM_MBUTTONUP) {
    ::SendMessage(toolTip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg));
  }
  return CWnd::PreTranslateMessage(pMsg);
}

// The result speaks for the background alone. The thumb is loaded here just for its size, and
// DrawThumb loads it again by id for each drawing.
BOOL CSliderBar::SetBitmaps(UINT backgroundId, UINT thumbId) {
  backgroundLoaded_ = background_.LoadFromResource(backgroundId) != FALSE;
  thumbId_ = thumbId;
  CBitmap thumb;
  BITMAP info{};
  if (thumb.LoadBitmap(thumbId) && thumb.GetBitmap(&info)) {
    thumbWidth_ = info.bmWidth;
    thumbHeight_ = info.bmHeight;
    thumbRect_.SetRect(0, 0, thumbWidth_, thumbHeight_);
  }
  return backgroundLoaded_;
}

void CSliderBar::Reset() {
  scale_ = 1.0f;
  minimum_ = maximum_ = position_ = 0;
  if (m_hWnd) InvalidateRect(&thumbRect_);
}

void CSliderBar::RecomputeScale() {
  // An empty range has no scale: the thumb stays at the start.
  const int range = maximum_ - minimum_;
  // A 265-pixel client with a 10-pixel thumb and no margins has a track from 5 to 260, so a range
  // of 0 to 255 gives 1.0.
  scale_ = range != 0 ? static_cast<float>(trackRight_ - trackLeft_) / static_cast<float>(range) : 0.0f;
}

// Position and thumb stay as they were, so SetPos has to follow to place the thumb by the new
// scale.
void CSliderBar::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  RecomputeScale();
}

void CSliderBar::SetRangeMin(int minimum) { SetRange(minimum, maximum_); }
void CSliderBar::SetRangeMax(int maximum) { SetRange(minimum_, maximum); }

void CSliderBar::GetRange(int& minimum, int& maximum) const {
  minimum = minimum_;
  maximum = maximum_;
}

void CSliderBar::SetMargins(int left, int top, int right, int bottom) {
  marginLeft_ = left;
  marginTop_ = top;
  marginRight_ = right;
  marginBottom_ = bottom;
  if (m_hWnd) Layout();
}

void CSliderBar::SetPos(int position, BOOL redraw) {
  position_ = position;
  const CRect old = thumbRect_;
  thumbRect_.left = static_cast<int>(position * scale_ + 0.5f);
  thumbRect_.right = thumbRect_.left + thumbWidth_;
  if (redraw && m_hWnd) {
    // The old place is repainted by a later WM_PAINT, while the thumb is drawn at its new place at
    // once.
    InvalidateRect(&old);
    HDC dc = ::GetDC(m_hWnd);
    DrawThumb(dc);
    ::ReleaseDC(m_hWnd, dc);
  }
}

void CSliderBar::SetTransparentColour(COLORREF colour) {
  transparent_ = colour;
  if (m_hWnd) InvalidateRect(&thumbRect_);
}

void CSliderBar::Layout() {
  CRect client;
  GetClientRect(&client);
  trackLeft_ = marginLeft_ + thumbWidth_ / 2;
  trackTop_ = marginTop_;
  trackRight_ = client.Width() - marginRight_ - thumbWidth_ / 2;
  trackBottom_ = client.Height() - marginBottom_;
  Invalidate();
}

int CSliderBar::OnCreate(LPCREATESTRUCT create) {
  if (CWnd::OnCreate(create) == -1) return -1;
  toolTip_ = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, m_hWnd, nullptr,
                            nullptr, nullptr);
  if (toolTip_) {
    TOOLINFO tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = m_hWnd;
    tool.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    tool.lpszText = LPSTR_TEXTCALLBACK;
    ::SendMessage(toolTip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool));
  }
  Layout();
  return 0;
}

void CSliderBar::OnSize(UINT, int width, int height) {
  if (width > 0 && height > 0) Layout();
}

void CSliderBar::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  if (backgroundLoaded_) {
    const CRect top = frame_.GetPart(CSkinBorder::kTopEdge);
    // A zero width would never advance the loop.
    if (top.Width() > 0) {
      for (int x = 0; x < client.Width(); x += top.Width()) background_.DrawPart(paint.m_hDC, x, 0, top);
    }
    // The corners go over the tiled edge, so they must come after it.
    background_.DrawPart(paint.m_hDC, 0, 0, frame_.GetPart(CSkinBorder::kTopLeft));
    const CRect topRight = frame_.GetPart(CSkinBorder::kTopRight);
    background_.DrawPart(paint.m_hDC, client.Width() - topRight.Width(), 0, topRight);
  }
  DrawThumb(paint.m_hDC);
}

void CSliderBar::DrawThumb(HDC dc) {
  CBitmap thumb;
  if (!dc || !thumb.LoadBitmap(thumbId_)) return;
  HDC image = CreateCompatibleDC(dc);
  HGDIOBJ oldImage = SelectObject(image, thumb);
  CBitmap mask;
  mask.CreateBitmap(thumbWidth_, thumbHeight_, 1, 1, nullptr);
  HDC maskDC = CreateCompatibleDC(dc);
  HGDIOBJ oldMask = SelectObject(maskDC, mask);
  // Blitting colour to monochrome turns pixels of the source's background colour white and all
  // others black, which makes the mask.
  SetBkColor(image, transparent_);
  BitBlt(maskDC, 0, 0, thumbWidth_, thumbHeight_, image, 0, 0, SRCCOPY);
  const COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
  const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  const int w = thumbRect_.Width();
  const int h = thumbRect_.Height();
  // XOR, AND, XOR: under white mask pixels the two XORs cancel and the target survives; under
  // black ones the AND clears it and the last XOR leaves the thumb. The mask's bits expand to the
  // black and white set on the target above.
  StretchBlt(dc, thumbRect_.left, thumbRect_.top, w, h, image, 0, 0, thumbWidth_, thumbHeight_, SRCINVERT);
  StretchBlt(dc, thumbRect_.left, thumbRect_.top, w, h, maskDC, 0, 0, thumbWidth_, thumbHeight_, SRCAND);
  StretchBlt(dc, thumbRect_.left, thumbRect_.top, w, h, image, 0, 0, thumbWidth_, thumbHeight_, SRCINVERT);
  SetBkColor(dc, oldBk);
  SetTextColor(dc, oldText);
  SelectObject(maskDC, oldMask);
  DeleteDC(maskDC);
  SelectObject(image, oldImage);
  DeleteDC(image);
}

void CSliderBar::MoveThumbTo(int x) {
  const CRect old = thumbRect_;
  thumbRect_.left = x - thumbWidth_ / 2;
  thumbRect_.right = thumbRect_.left + thumbWidth_;
  // The inverse of SetPos: at scale 1.0 a click at 100 with a 10-pixel thumb gives left 95 and
  // position 95. A zero scale cannot be divided by and yields the minimum.
  position_ = scale_ != 0.0f ? static_cast<int>(thumbRect_.left / scale_ + 0.5f) : minimum_;
  InvalidateRect(&old);
  InvalidateRect(&thumbRect_);
  if (CWnd* parent = GetParent()) ::PostMessage(parent->m_hWnd, noticeMessage_, 0, position_);
}

void CSliderBar::OnLButtonDown(UINT, CPoint point) {
  // Captured even when the press misses the track, so the release is still reported to the parent.
  SetCapture();
  if (point.x >= marginLeft_ + trackLeft_ && point.x <= trackRight_) MoveThumbTo(point.x);
}

void CSliderBar::OnMouseMove(UINT, CPoint point) {
  if (GetCapture() != this) return;
  if (point.x >= marginLeft_ + trackLeft_ && point.x <= trackRight_) MoveThumbTo(point.x);
}

void CSliderBar::OnLButtonUp(UINT, CPoint) {
  if (GetCapture() != this) return;
  ReleaseCapture();
  // wParam 1 marks the end of the drag; MoveThumbTo posts 0.
  if (CWnd* parent = GetParent()) ::PostMessage(parent->m_hWnd, noticeMessage_, 1, position_);
}
