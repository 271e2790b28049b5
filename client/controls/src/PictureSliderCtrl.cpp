/*
 * Replaces the look and mouse tracking of a slider with bitmaps and its own drag handling. Create
 * loads the channel and thumb images, and OnCustomDraw paints them in place of the native drawing.
 * A press captures the mouse; press, move and release turn the pointer into a position through
 * MoveToPoint, and PostScroll reports changes to the parent as scroll messages. dragging_ and
 * moved_ link the three handlers over one drag.
 */
#include "PictureSliderCtrl.h"

BEGIN_MESSAGE_MAP(CPictureSliderCtrl, CSliderCtrl)
  ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
  ON_WM_DESTROY()
  ON_WM_CREATE()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BOOL CPictureSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, int endCapWidth, UINT channelId,
                                UINT thumbId, UINT id) {
  BITMAP info{};
  // The images are loaded before the window exists, so they are ready for its first paint. If one
  // fails to load, its size stays unchanged and its draw method returns early.
  if (channel_.LoadBitmap(channelId) && channel_.GetBitmap(&info)) channelSize_ = CSize(info.bmWidth, info.bmHeight);
  if (thumb_.LoadBitmap(thumbId) && thumb_.GetBitmap(&info)) thumbSize_ = CSize(info.bmWidth, info.bmHeight);
  endCapWidth_ = endCapWidth;
  return CSliderCtrl::Create(style, rect, parent, id);
}

int CPictureSliderCtrl::OnCreate(LPCREATESTRUCT create) { return CSliderCtrl::OnCreate(create); }

void CPictureSliderCtrl::OnDestroy() {
  memoryDC_.DeleteDC();
  Default();
}

void CPictureSliderCtrl::DrawChannel(HDC dc, const RECT& rect) {
  (void)rect;
  if (!channel_.m_hObject) return;
  CRect client;
  GetClientRect(&client);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, channel_);
  const int h = channelSize_.cy;
  const int cap = endCapWidth_;
  BitBlt(dc, 0, 0, cap, h, source, 0, 0, SRCCOPY);
  // The end caps are copied unscaled and just the middle is stretched. With a client width of 200,
  // a cap of 10 and a bitmap 50 wide, 30 source pixels fill 180.
  StretchBlt(dc, cap, 0, client.Width() - 2 * cap, h, source, cap, 0, channelSize_.cx - 2 * cap, h, SRCCOPY);
  BitBlt(dc, client.Width() - cap, 0, cap, h, source, channelSize_.cx - cap, 0, SRCCOPY);
  // The bitmap must be deselected before the device context is deleted, so that it can be selected
  // again at the next paint.
  SelectObject(source, old);
  DeleteDC(source);
}

void CPictureSliderCtrl::DrawThumb(HDC dc) {
  if (!thumb_.m_hObject) return;
  CRect thumbRect;
  GetThumbRect(&thumbRect);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, thumb_);
  // Centring on the native thumb rectangle lets the bitmap differ from it in size: a 21-wide image
  // around x = 100 starts at 90.
  const CPoint centre = thumbRect.CenterPoint();
  BitBlt(dc, centre.x - thumbSize_.cx / 2, centre.y - thumbSize_.cy / 2, thumbSize_.cx, thumbSize_.cy, source, 0, 0,
         SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

void CPictureSliderCtrl::OnCustomDraw(NMHDR* header, LRESULT* result) {
  auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(header);
  *result = CDRF_SKIPDEFAULT;
  if (!draw || !draw->hdc) return;
  switch (draw->dwDrawStage) {
    case CDDS_PREPAINT:
      // The channel goes first, since the thumb lies on top of it. The skip-default result keeps
      // the control from painting over both.
      DrawChannel(draw->hdc, draw->rc);
      DrawThumb(draw->hdc);
      break;
    case CDDS_POSTPAINT:
      if (draw->dwItemSpec != 0) {
        DrawThumb(draw->hdc);
      } else {
        DrawChannel(draw->hdc, draw->rc);
      }
      break;
    case CDDS_ITEMPREPAINT:
      if (draw->dwItemSpec == TBCD_THUMB) {
        DrawThumb(draw->hdc);
      } else {
        DrawChannel(draw->hdc, draw->rc);
      }
      break;
    default:
      break;
  }
}

// Maps the point along the channel to the slider range. With a channel from 10 to 110 and a range
// of 0 to 100, x = 35 gives 0.25 and position 25. A channel of zero length gives the minimum.
int CPictureSliderCtrl::PositionFromPoint(CPoint point) const {
  CRect channel;
  GetChannelRect(&channel);
  const bool vertical = (GetStyle() & TBS_VERT) != 0;
  const int low = vertical ? channel.top : channel.left;
  const int high = vertical ? channel.bottom : channel.right;
  const int at = vertical ? point.y : point.x;
  const double ratio = high != low ? static_cast<double>(at - low) / (high - low) : 0.0;
  // Adding 0.5 before the cast rounds non-negative values to the nearest position instead of down.
  return static_cast<int>(GetRangeMin() + 0.5 + ratio * (GetRangeMax() - GetRangeMin()));
}

// Posts rather than sends, so the parent handles it later; the position in the message is the one
// held at the time of posting.
void CPictureSliderCtrl::PostScroll(UINT code) {
  CWnd* parent = GetParent();
  if (!parent) return;
  const UINT message = (GetStyle() & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  ::PostMessage(parent->m_hWnd, message, MAKEWPARAM(code, static_cast<WORD>(GetPos())),
                reinterpret_cast<LPARAM>(m_hWnd));
}

bool CPictureSliderCtrl::MoveToPoint(CPoint point) {
  const int position = PositionFromPoint(point);
  // Returning false for an unchanged position keeps the callers from posting scroll messages for
  // pointer moves within one step.
  if (position == GetPos()) return false;
  SetPos(position);
  Invalidate();
  return true;
}

// The native handler is not called, so the control does not start its own tracking beside this
// one.
void CPictureSliderCtrl::OnLButtonDown(UINT, CPoint point) {
  dragging_ = 1;
  moved_ = 0;
  SetCapture();
  SetFocus();
  if (MoveToPoint(point)) {
    PostScroll(TB_THUMBTRACK);
    moved_ = 1;
  }
}

void CPictureSliderCtrl::OnMouseMove(UINT, CPoint point) {
  if (!dragging_) {
    Default();
    return;
  }
  if (MoveToPoint(point)) {
    PostScroll(TB_THUMBTRACK);
    moved_ = 1;
  }
}

void CPictureSliderCtrl::OnLButtonUp(UINT, CPoint point) {
  Default();
  if (!dragging_) return;
  // Cleared before the capture is released, so that messages arriving from then on no longer count
  // as part of the drag.
  dragging_ = 0;
  ReleaseCapture();
  if (MoveToPoint(point)) {
    PostScroll(TB_ENDTRACK);
    moved_ = 1;
  }
  // moved_ remembers a change from any point of the drag. If the press moved the thumb and the
  // release did not, TB_THUMBPOSITION is still posted, once and last.
  if (moved_) {
    PostScroll(TB_THUMBPOSITION);
    moved_ = 0;
  }
}
