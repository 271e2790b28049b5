/*
 * Draws a slider from bitmaps and turns mouse and key input into a position. The picture setters
 * load a channel and a thumb, with optional active versions and masks, and their sizes set the
 * geometry that PixelFromPosition and PositionFromPixel convert through. Input handlers go through
 * SetPos, which clamps and repaints, then post the position to the parent: WM_SLIDER_MOVING during
 * a drag, WM_SLIDER_MOVED at its end or after a key. OnPaint keeps the pixels under the thumb and
 * the focus state from one paint to the next, so its steps depend on their order.
 */
#include "BitmapSlider.h"

#include <algorithm>

#include "DrawingHelpers.h"

namespace {

// RGB() leaves the top byte zero, so no colour built with it can equal this marker.
constexpr COLORREF kPixelColour = 0xFF000000;  // "the colour of the picture at (x, y)"

CSize BitmapSize(CBitmap& bitmap) {
  BITMAP info{};
  if (!bitmap.m_hObject || !bitmap.GetBitmap(&info)) return CSize(0, 0);
  return CSize(info.bmWidth, info.bmHeight);
}

}  // namespace

BEGIN_MESSAGE_MAP(CBitmapSlider, CStatic)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_GETDLGCODE()
  ON_WM_KEYDOWN()
  ON_WM_KILLFOCUS()
  ON_WM_SETFOCUS()
  ON_WM_CREATE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CBitmapSlider::~CBitmapSlider() = default;

void CBitmapSlider::MakeMask(CBitmap& picture, CBitmap& mask, COLORREF colour, int x, int y) {
  const CSize size = BitmapSize(picture);
  HDC pictureDC = CreateCompatibleDC(nullptr);
  HGDIOBJ oldPicture = SelectObject(pictureDC, picture);
  // Read before the picture is changed: the last blit here turns the transparent pixels black.
  if (colour == kPixelColour) colour = GetPixel(pictureDC, x, y);
  mask.DeleteObject();
  mask.CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
  HDC maskDC = CreateCompatibleDC(nullptr);
  HGDIOBJ oldMask = SelectObject(maskDC, mask);
  // Copying colour to monochrome turns pixels of the source's background colour into 1 and the
  // others into 0, so 1 marks a transparent pixel.
  SetBkColor(pictureDC, colour);
  BitBlt(maskDC, 0, 0, size.cx, size.cy, pictureDC, 0, 0, SRCCOPY);
  // Black out the transparent pixels of the picture.
  SetTextColor(pictureDC, RGB(255, 255, 255));
  // Going back to colour, 1 bits take the background colour and 0 bits the text colour, so the AND
  // blackens transparent pixels and leaves the rest. DrawMasked relies on that black for its OR.
  SetBkColor(pictureDC, RGB(0, 0, 0));
  BitBlt(pictureDC, 0, 0, size.cx, size.cy, maskDC, 0, 0, SRCAND);
  SelectObject(maskDC, oldMask);
  DeleteDC(maskDC);
  SelectObject(pictureDC, oldPicture);
  DeleteDC(pictureDC);
}

void CBitmapSlider::DrawMasked(HDC dc, int x, int y, int width, int height, CBitmap& picture, CBitmap& mask, int srcX,
                               int srcY) {
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, mask);
  const COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
  const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  // The AND keeps the destination where the mask is 1 and blackens it where it is 0; the OR then
  // adds the picture. A transparent pixel gives dst | 0 = dst, an opaque one 0 | src = src.
  BitBlt(dc, x, y, width, height, source, srcX, srcY, SRCAND);
  SelectObject(source, picture);
  BitBlt(dc, x, y, width, height, source, srcX, srcY, SRCPAINT);
  SetBkColor(dc, oldBk);
  SetTextColor(dc, oldText);
  SelectObject(source, old);
  DeleteDC(source);
}

void CBitmapSlider::DrawPicture(HDC dc, int x, int y, int width, int height, CBitmap& picture, CBitmap& mask,
                                bool transparent, int srcX, int srcY) {
  // The split of the channel in OnPaint can yield a part with no width or height, which is skipped
  // here.
  if (width <= 0 || height <= 0 || !picture.m_hObject) return;
  if (transparent && mask.m_hObject) {
    DrawMasked(dc, x, y, width, height, picture, mask, srcX, srcY);
    return;
  }
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, picture);
  BitBlt(dc, x, y, width, height, source, srcX, srcY, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

BOOL CBitmapSlider::LoadPictures(CBitmap& picture, CBitmap& mask, CBitmap& active, CBitmap& activeMask,
                                 bool fromFile, LPCTSTR file, LPCTSTR activeFile, UINT id, UINT activeId,
                                 BOOL transparent, COLORREF colour, int x, int y, bool& activePresent) {
  auto load = [&](CBitmap& target, LPCTSTR path, UINT resource) {
    target.DeleteObject();
    return fromFile ? LoadPictureFile(path, &target) != FALSE : target.LoadBitmap(resource) != FALSE;
  };
  if (!load(picture, file, id)) return FALSE;
  if (transparent) MakeMask(picture, mask, colour, x, y);
  activePresent = false;
  if (fromFile ? (activeFile && *activeFile) : activeId != 0) {
    if (!load(active, activeFile, activeId)) {
      // Both pictures load or neither stays: a failed active picture takes the plain one with it.
      picture.DeleteObject();
      mask.DeleteObject();
      return FALSE;
    }
    if (transparent) MakeMask(active, activeMask, colour, x, y);
    activePresent = true;
  }
  return TRUE;
}

void CBitmapSlider::FreeChannel() {
  channel_.DeleteObject();
  channelMask_.DeleteObject();
  activeChannel_.DeleteObject();
  activeChannelMask_.DeleteObject();
  channelPresent_ = false;
  channelActivePresent_ = false;
}

void CBitmapSlider::FreeThumb() {
  thumb_.DeleteObject();
  thumbMask_.DeleteObject();
  activeThumb_.DeleteObject();
  activeThumbMask_.DeleteObject();
  thumbPresent_ = false;
  thumbActivePresent_ = false;
}

BOOL CBitmapSlider::SetChannelPictures(bool fromFile, LPCTSTR file, LPCTSTR activeFile, UINT id, UINT activeId,
                                       BOOL transparent, COLORREF colour, int x, int y) {
  // No file name, or id 0, means removing the channel, which counts as success.
  if (fromFile ? (!file || !*file) : id == 0) {
    FreeChannel();
    return TRUE;
  }
  if (!LoadPictures(channel_, channelMask_, activeChannel_, activeChannelMask_, fromFile, file, activeFile, id,
                    activeId, transparent, colour, x, y, channelActivePresent_)) {
    channelPresent_ = false;
    return FALSE;
  }
  const CSize size = BitmapSize(channel_);
  channelWidth_ = size.cx;
  channelHeight_ = size.cy;
  // The control takes the size of its channel, so client and picture coordinates agree.
  if (m_hWnd) SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
  transparentChannel_ = transparent != FALSE;
  channelPresent_ = true;
  return TRUE;
}

BOOL CBitmapSlider::SetThumbPictures(bool fromFile, LPCTSTR file, LPCTSTR activeFile, UINT id, UINT activeId,
                                     BOOL transparent, COLORREF colour, int x, int y) {
  if (fromFile ? (!file || !*file) : id == 0) {
    FreeThumb();
    return TRUE;
  }
  if (!LoadPictures(thumb_, thumbMask_, activeThumb_, activeThumbMask_, fromFile, file, activeFile, id, activeId,
                    transparent, colour, x, y, thumbActivePresent_)) {
    thumbPresent_ = false;
    return FALSE;
  }
  const CSize size = BitmapSize(thumb_);
  thumbWidth_ = size.cx;
  thumbHeight_ = size.cy;
  transparentThumb_ = transparent != FALSE;
  thumbPresent_ = true;
  return TRUE;
}

BOOL CBitmapSlider::SetChannelBitmapFiles(LPCTSTR file, LPCTSTR activeFile, BOOL transparent, COLORREF colour, int x,
                                          int y) {
  return SetChannelPictures(true, file, activeFile, 0, 0, transparent, colour, x, y);
}

BOOL CBitmapSlider::SetChannelBitmap(UINT id, UINT activeId, BOOL transparent, COLORREF colour, int x, int y) {
  return SetChannelPictures(false, nullptr, nullptr, id, activeId, transparent, colour, x, y);
}

BOOL CBitmapSlider::SetThumbBitmapFiles(LPCTSTR file, LPCTSTR activeFile, BOOL transparent, COLORREF colour, int x,
                                        int y) {
  return SetThumbPictures(true, file, activeFile, 0, 0, transparent, colour, x, y);
}

BOOL CBitmapSlider::SetThumbBitmap(UINT id, UINT activeId, BOOL transparent, COLORREF colour, int x, int y) {
  return SetThumbPictures(false, nullptr, nullptr, id, activeId, transparent, colour, x, y);
}

void CBitmapSlider::SetRange(int minimum, int maximum, BOOL redraw) {
  minimum_ = minimum;
  maximum_ = maximum;
  if (redraw && m_hWnd) Invalidate();
}

void CBitmapSlider::SetRangeMin(int minimum, BOOL redraw) { SetRange(minimum, maximum_, redraw); }
void CBitmapSlider::SetRangeMax(int maximum, BOOL redraw) { SetRange(minimum_, maximum, redraw); }

void CBitmapSlider::SetPos(int position) {
  // Upper bound first, lower bound second: should the range be reversed, minimum_ wins.
  position = std::min(position, maximum_);
  position = std::max(position, minimum_);
  position_ = position;
  if (m_hWnd) Invalidate();
}

int CBitmapSlider::SetPageSize(int size) {
  const int old = pageSize_;
  pageSize_ = size;
  return old;
}

void CBitmapSlider::SetMargins(int left, int top, int right, int bottom) {
  marginLeft_ = left;
  marginTop_ = top;
  marginRight_ = right;
  marginBottom_ = bottom;
}

void CBitmapSlider::Enable(BOOL on) {
  enabled_ = on != FALSE;
  // Capture is given up here because OnLButtonUp returns early once the slider is disabled.
  if (!enabled_ && dragging_) {
    dragging_ = false;
    ReleaseCapture();
  }
  if (m_hWnd) Invalidate();
}

void CBitmapSlider::SetDrawFocusRect(BOOL on, BOOL redraw) {
  drawFocusRect_ = on != FALSE;
  if (redraw && m_hWnd) Invalidate();
}

// Pixels the thumb can move: a 200-pixel channel with margins of 5 and a 20-pixel thumb leaves
// 170. The result is zero or negative when the thumb fills the channel or does not fit.
int CBitmapSlider::AxisTravel() const {
  return vertical_ ? channelHeight_ - marginBottom_ - thumbHeight_ - marginTop_
                   : channelWidth_ - marginRight_ - thumbWidth_ - marginLeft_;
}

// Gives the thumb's centre, not its edge. With a 200-pixel channel, a 20-pixel thumb, no margins
// and a range of 0 to 100, position 50 becomes 180 * 50 / 100 + 10 = 100. The product is taken in
// 64 bits because it can exceed an int when the range is large.
int CBitmapSlider::PixelFromPosition(int position) const {
  const int range = maximum_ - minimum_;
  // An empty range draws the thumb at position 0 instead of dividing by zero.
  const long long offset = range != 0 ? static_cast<long long>(AxisTravel()) * (position - minimum_) / range : 0;
  return vertical_ ? marginTop_ + static_cast<int>(offset) + thumbHeight_ / 2
                   : marginLeft_ + static_cast<int>(offset) + thumbWidth_ / 2;
}

// Inverse of PixelFromPosition, dropping the fraction: in the same slider, pixel 101 gives 91 /
// 180 * 100 = 50.6, so 50. A travel of zero cannot be divided by and gives the minimum.
int CBitmapSlider::PositionFromPixel(int pixel) const {
  const int travel = AxisTravel();
  if (travel == 0) return minimum_;
  const double start = vertical_ ? pixel - thumbHeight_ / 2 - marginTop_ : pixel - thumbWidth_ / 2 - marginLeft_;
  return static_cast<int>(start / travel * (maximum_ - minimum_) + minimum_);
}

void CBitmapSlider::PostToParent(UINT message) {
  // Posted rather than sent, so the parent handles it later, with the position of this moment.
  if (CWnd* parent = GetParent()) {
    ::PostMessage(parent->m_hWnd, message, static_cast<WPARAM>(GetDlgCtrlID()), static_cast<LPARAM>(position_));
  }
}

// Reports the background as done, so nothing is wiped before OnPaint covers it.
BOOL CBitmapSlider::OnEraseBkgnd(CDC*) { return TRUE; }

void CBitmapSlider::OnPaint() {
  CPaintDC paint(this);
  GetClientRect(&client_);
  CRect area = paint.m_ps.rcPaint;
  if (area.IsRectEmpty()) area = client_;
  COffscreenDC dc(&paint, &area);
  HDC h = dc.m_hDC;
  if (transparentChannel_ || !channelPresent_) {
    // What lies under a see-through channel is what the screen shows there.
    BitBlt(h, area.left, area.top, area.Width(), area.Height(), paint.m_hDC, area.left, area.top, SRCCOPY);
  }
  if (focusRectShown_) {
    // DrawFocusRect inverts, so drawing it again on the copied screen removes the old one; an
    // opaque channel paints over it anyway.
    if (!(channelPresent_ && !transparentChannel_)) DrawFocusRect(h, &client_);
    focusRectShown_ = false;
  }
  const int centre = PixelFromPosition(position_);
  if (channelPresent_) {
    // The active picture covers the part from the start to the thumb's centre, the plain one the
    // rest: with the centre at 100 of 200, 100 pixels each. Without an active picture, or when
    // disabled, the plain one covers it all.
    if (!channelActivePresent_ || !enabled_) {
      DrawPicture(h, 0, 0, channelWidth_, channelHeight_, channel_, channelMask_, transparentChannel_, 0, 0);
    } else if (!vertical_) {
      DrawPicture(h, centre, 0, channelWidth_ - centre, channelHeight_, channel_, channelMask_, transparentChannel_,
                  centre, 0);
      DrawPicture(h, 0, 0, centre, channelHeight_, activeChannel_, activeChannelMask_, transparentChannel_, 0, 0);
    } else {
      DrawPicture(h, 0, centre, channelWidth_, channelHeight_ - centre, channel_, channelMask_, transparentChannel_, 0,
                  centre);
      DrawPicture(h, 0, 0, channelWidth_, centre, activeChannel_, activeChannelMask_, transparentChannel_, 0, 0);
    }
  }
  // The copied screen still holds the old thumb, so the pixels saved from under it go back before
  // those at the new place are saved.
  if (savedX_ >= 0 && savedBackground_.m_hObject) {
    HDC saved = CreateCompatibleDC(h);
    HGDIOBJ old = SelectObject(saved, savedBackground_);
    BitBlt(h, savedX_, savedY_, thumbWidth_, thumbHeight_, saved, 0, 0, SRCCOPY);
    SelectObject(saved, old);
    DeleteDC(saved);
    savedX_ = savedY_ = -1;
  }
  if (thumbPresent_ && enabled_) {
    const int x = vertical_ ? marginLeft_ : centre - thumbWidth_ / 2;
    const int y = vertical_ ? centre - thumbHeight_ / 2 : marginTop_;
    // Needed only when the channel will not cover the old thumb at the next paint. It runs before
    // the thumb and the focus rectangle are drawn, so neither gets into the copy.
    if (transparentChannel_ || !channelPresent_) {
      savedBackground_.DeleteObject();
      savedBackground_.CreateCompatibleBitmap(&paint, thumbWidth_, thumbHeight_);
      HDC saved = CreateCompatibleDC(h);
      HGDIOBJ old = SelectObject(saved, savedBackground_);
      BitBlt(saved, 0, 0, thumbWidth_, thumbHeight_, h, x, y, SRCCOPY);
      SelectObject(saved, old);
      DeleteDC(saved);
      savedX_ = x;
      savedY_ = y;
    }
    const bool active = dragging_ && thumbActivePresent_;
    DrawPicture(h, x, y, thumbWidth_, thumbHeight_, active ? activeThumb_ : thumb_,
                active ? activeThumbMask_ : thumbMask_, transparentThumb_, 0, 0);
  }
  if (drawFocusRect_ && hasFocus_ && enabled_) {
    DrawFocusRect(h, &client_);
    focusRectShown_ = true;
  }
}

void CBitmapSlider::OnLButtonDown(UINT flags, CPoint point) {
  if (!enabled_) return;
  SetCapture();
  SetFocus();
  dragging_ = true;
  const int centre = PixelFromPosition(position_);
  const int click = vertical_ ? point.y : point.x;
  const int half = vertical_ ? thumbHeight_ / 2 : thumbWidth_ / 2;
  // A press on the thumb keeps its distance from the centre, so the thumb does not jump: centre
  // 100 and click 106 give 6. A press more than half a thumb away gives 0 and brings the centre to
  // the pointer.
  mouseOffset_ = std::abs(click - centre) > half ? 0 : click - centre;
  OnMouseMove(flags, point);
  Invalidate();
}

void CBitmapSlider::OnMouseMove(UINT, CPoint point) {
  if (!enabled_ || !dragging_) return;
  const int pointer = (vertical_ ? point.y : point.x) - mouseOffset_;
  const int low = vertical_ ? marginTop_ + thumbHeight_ / 2 : marginLeft_ + thumbWidth_ / 2;
  const int high = vertical_ ? channelHeight_ - thumbHeight_ / 2 - marginBottom_
                             : channelWidth_ - thumbWidth_ / 2 - marginRight_;
  const int centre = std::max(low, std::min(pointer, high));
  if (centre == PixelFromPosition(position_)) return;
  // With an odd thumb size, high lies one pixel past the centre that belongs to maximum_, so the
  // converted value can exceed it; SetPos clamps it.
  SetPos(PositionFromPixel(centre));
  PostToParent(WM_SLIDER_MOVING);
}

void CBitmapSlider::OnLButtonUp(UINT, CPoint) {
  if (!enabled_) return;
  ReleaseCapture();
  dragging_ = false;
  Invalidate();
  PostToParent(WM_SLIDER_MOVED);
}

UINT CBitmapSlider::OnGetDlgCode() {
  // While Tab is down the default answer applies, which lets the dialog move the focus; otherwise
  // keys come to OnKeyDown.
  if (GetKeyState(VK_TAB) < 0) return static_cast<UINT>(Default());
  return DLGC_WANTALLKEYS;
}

void CBitmapSlider::OnKeyDown(UINT key, UINT, UINT) {
  // The eight navigation keys have consecutive codes, from Page Up to Down, so the default case is
  // left with just Left and Up.
  if (enabled_ && key >= VK_PRIOR && key <= VK_DOWN) {
    int position = position_;
    switch (key) {
      case VK_PRIOR: position -= pageSize_; break;
      case VK_NEXT: position += pageSize_; break;
      case VK_END: position = maximum_; break;
      case VK_HOME: position = minimum_; break;
      case VK_RIGHT:
      case VK_DOWN: position += 1; break;
      default: position -= 1; break;  // left and up
    }
    SetPos(position);
    PostToParent(WM_SLIDER_MOVED);
  }
  Default();
}

void CBitmapSlider::OnKillFocus(CWnd*) {
  hasFocus_ = false;
  Invalidate();
}

void CBitmapSlider::OnSetFocus(CWnd*) {
  hasFocus_ = true;
  Invalidate();
}

int CBitmapSlider::OnCreate(LPCREATESTRUCT create) { return CStatic::OnCreate(create); }

void CBitmapSlider::OnDestroy() {
  FreeThumb();
  savedBackground_.DeleteObject();
  FreeChannel();
  Default();
}
