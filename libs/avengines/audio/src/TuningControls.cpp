/*
 * Takes over an existing progress bar and an existing trackbar and paints them itself, the bar as
 * a picture revealed up to its position, the trackbar with its own channel, ticks and thumb. Each
 * object stores its address as a property of the window and puts its own procedure in front of the
 * window's. That procedure finds the object again through the property and passes what it does not
 * handle to the saved one. The window keeps the object's address, so an object must not move, and
 * its destructor gives the window its old procedure back.
 */
#include "TuningControls.h"

#include <algorithm>
#include <cstdlib>

#include "ResourceBitmap.h"
#include "plat/controls.h"

namespace audio {

namespace {

// Both classes use this one name, so a window can carry one such object at a time, and the type
// given to Self must be the class that stored the pointer.
constexpr const char* kSelfProp = "PLMTAudio.TuningControl";

template <class T>
T* Self(HWND hwnd) {
  return static_cast<T*>(GetProp(hwnd, kSelfProp));
}

}  // namespace

// ---------------------------------------------------------------- level meter

CLevelMeterCtrl::CLevelMeterCtrl(HWND bar) : hwnd_(bar) {
  // The property comes before the procedure: a message that reached Proc without it would go to
  // DefWindowProc and bypass the control's own procedure.
  SetProp(hwnd_, kSelfProp, this);
  base_ = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
}

CLevelMeterCtrl::~CLevelMeterCtrl() {
  // The window may have been destroyed before the object; then there is nothing to put back. The
  // picture belongs to the object and is freed either way.
  if (IsWindow(hwnd_)) {
    SetWindowLongPtr(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base_));
    RemoveProp(hwnd_, kSelfProp);
  }
  if (bitmap_) DeleteObject(bitmap_);
}

bool CLevelMeterCtrl::LoadBitmap(HINSTANCE module, UINT id) {
  // The old picture goes first, so after a failed load there is none, and Proc leaves the painting
  // to the bar's own procedure.
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = avengines::LoadResourceBitmap(module, id);
  return bitmap_ != nullptr;
}

void CLevelMeterCtrl::SetRange(int low, int high) {
  low_ = low;
  high_ = high;
  SendMessage(hwnd_, PBM_SETRANGE32, WPARAM(low), LPARAM(high));
  // Setting the old position again clamps it to the new range and repaints.
  SetPos(position_);
}

void CLevelMeterCtrl::SetPos(int position) {
  // std::clamp needs its lower bound first, so the ends are sorted and a range given high to low
  // works too. With 0 to 100, a position of 130 becomes 100.
  position_ = std::clamp(position, std::min(low_, high_), std::max(low_, high_));
  SendMessage(hwnd_, PBM_SETPOS, WPARAM(position_), 0);
  InvalidateRect(hwnd_, nullptr, FALSE);
}

// Gives the x where the picture ends. For a low end of zero or below, |low| + position is the
// distance from that end: with -40 to 0 and position -10 it is 30 of 40, 75 percent, which is x =
// 150 in a bar 200 wide. A full bar stops at 199, one short of the edge.
int CLevelMeterCtrl::FilledRight() const {
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  int span = std::abs(high_ - low_);
  // An empty range would otherwise divide by zero.
  if (span == 0) span = 1;
  // Whole percent first, as the bar has always shown it.
  const int percent = int((std::abs(low_) + position_) * (100.0 / span));
  const int right = rc.left + (rc.right - rc.left) * percent / 100;
  return std::min(right, int(rc.right - 1));
}

void CLevelMeterCtrl::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  RECT inner{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &rc, face);
  DeleteObject(face);
  // Zeroed first: if the picture's size cannot be read, both sizes stay 0 and the loops below end
  // at once instead of stepping by nothing.
  BITMAP info{};
  GetObject(bitmap_, sizeof info, &info);
  // The picture is tiled over the whole inner area off screen, and then just the filled part is
  // copied. The tiles therefore stay in place while the bar grows.
  HDC tiles = CreateCompatibleDC(dc);
  HBITMAP canvas = CreateCompatibleBitmap(dc, rc.right, rc.bottom);
  HGDIOBJ oldCanvas = SelectObject(tiles, canvas);
  HDC picture = CreateCompatibleDC(dc);
  HGDIOBJ oldPicture = SelectObject(picture, bitmap_);
  // Copies of the picture side by side from the top-left corner of the inner rectangle.
  for (int y = inner.top; info.bmHeight > 0 && y < inner.bottom; y += info.bmHeight)
    for (int x = inner.left; info.bmWidth > 0 && x < inner.right; x += info.bmWidth)
      BitBlt(tiles, x, y, std::min<int>(info.bmWidth, inner.right - x), std::min<int>(info.bmHeight, inner.bottom - y),
             picture, 0, 0, SRCCOPY);
  const int filled = FilledRight();
  // Copying starts at 2,2, so an end at 150 means 148 columns, and an end of 2 or less leaves
  // nothing to draw.
  if (filled > 2) BitBlt(dc, 2, 2, filled - 2, inner.bottom - 2, tiles, 2, 2, SRCCOPY);
  // A bitmap has to be out of its device context before it is deleted, so the old ones are
  // selected back first.
  SelectObject(picture, oldPicture);
  DeleteDC(picture);
  SelectObject(tiles, oldCanvas);
  DeleteObject(canvas);
  DeleteDC(tiles);
  EndPaint(hwnd_, &ps);
}

LRESULT CALLBACK CLevelMeterCtrl::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CLevelMeterCtrl* self = Self<CLevelMeterCtrl>(hwnd);
  if (!self) return DefWindowProc(hwnd, msg, wParam, lParam);
  if (msg == WM_PAINT && self->bitmap_) {
    self->Paint();
    return 0;
  }
  // Paint fills the whole client area itself, so a separate erase would only make the bar flicker.
  if (msg == WM_ERASEBKGND && self->bitmap_) return 1;
  return CallWindowProc(self->base_, hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------- coloured slider

COLORREF CColorSliderCtrl::Shade(COLORREF c, int delta) {
  // Each colour part moves by itself and stops at 0 or 255: 200, 100, 0 moved by 102 gives 255,
  // 202, 102.
  auto move = [delta](int v) { return std::clamp(v + delta, 0, 255); };
  return RGB(move(GetRValue(c)), move(GetGValue(c)), move(GetBValue(c)));
}

CColorSliderCtrl::CColorSliderCtrl(HWND trackbar, SliderColours colours) : hwnd_(trackbar), colours_(colours) {
  // Paint takes the pens by index, so their order matters: 0 and 2 draw the thumb's light and dark
  // edges, 1 its grip, 3 its outline, 6 the channel and the ticks.
  const COLORREF shades[8] = {Shade(colours.face, 51),          Shade(colours.face, 102),
                              Shade(colours.face, -51),         Shade(colours.face, -102),
                              GetSysColor(COLOR_BTNHIGHLIGHT),  GetSysColor(COLOR_3DLIGHT),
                              GetSysColor(COLOR_BTNSHADOW),     GetSysColor(COLOR_3DDKSHADOW)};
  for (int i = 0; i < 8; ++i) pens_[i] = CreatePen(PS_SOLID, 1, shades[i]);
  SetProp(hwnd_, kSelfProp, this);
  base_ = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
}

CColorSliderCtrl::~CColorSliderCtrl() {
  if (IsWindow(hwnd_)) {
    SetWindowLongPtr(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base_));
    RemoveProp(hwnd_, kSelfProp);
  }
  for (HPEN pen : pens_) DeleteObject(pen);
}

void CColorSliderCtrl::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &rc, background);
  DeleteObject(background);

  // The trackbar itself is asked for both rectangles, so what is drawn matches the places where it
  // reacts to the mouse.
  RECT channel{}, thumb{};
  SendMessage(hwnd_, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  SendMessage(hwnd_, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  const bool enabled = IsWindowEnabled(hwnd_);
  HBRUSH channelBrush = CreateSolidBrush(enabled ? colours_.channel : GetSysColor(COLOR_BTNFACE));
  HGDIOBJ oldBrush = SelectObject(dc, channelBrush);
  HGDIOBJ oldPen = SelectObject(dc, pens_[6]);
  RoundRect(dc, channel.left, channel.top, channel.right, channel.bottom, 4, 4);

  // Ticks every `frequency` steps below the channel.
  const int low = int(SendMessage(hwnd_, TBM_GETRANGEMIN, 0, 0));
  const int high = int(SendMessage(hwnd_, TBM_GETRANGEMAX, 0, 0));
  constexpr int kTickFrequency = 10;
  // Avoids a division by zero for an empty range. With 0 to 100 and a channel 200 wide starting at
  // 10, the tick for 30 stands at 10 + 200 * 30 / 100 = 70. The high end gets a tick when the
  // range is a multiple of 10.
  if (high > low) {
    const int width = channel.right - channel.left;
    for (int v = low; v <= high; v += kTickFrequency) {
      const int x = channel.left + width * (v - low) / (high - low);
      MoveToEx(dc, x, rc.bottom - 4, nullptr);
      LineTo(dc, x, rc.bottom - 1);
    }
  }

  // The thumb: a rectangle in the face colour (darker while pressed) with a
  // light upper-left and a dark lower-right edge, and grip lines when it is wide enough.
  HBRUSH face = CreateSolidBrush(pressed_ ? Shade(colours_.face, -51) : colours_.face);
  SelectObject(dc, face);
  SelectObject(dc, pens_[3]);
  Rectangle(dc, thumb.left, thumb.top, thumb.right, thumb.bottom);
  SelectObject(dc, pens_[0]);
  MoveToEx(dc, thumb.left + 1, thumb.bottom - 2, nullptr);
  LineTo(dc, thumb.left + 1, thumb.top + 1);
  LineTo(dc, thumb.right - 1, thumb.top + 1);
  SelectObject(dc, pens_[2]);
  MoveToEx(dc, thumb.right - 2, thumb.top + 2, nullptr);
  LineTo(dc, thumb.right - 2, thumb.bottom - 2);
  LineTo(dc, thumb.left + 1, thumb.bottom - 2);
  // The three grip lines stand at the middle and two pixels to either side: a thumb from 20 to 28
  // has them at 22, 24 and 26.
  if (thumb.right - thumb.left >= 8) {
    const int mid = (thumb.left + thumb.right) / 2;
    for (int dx = -2; dx <= 2; dx += 2) {
      SelectObject(dc, pens_[1]);
      MoveToEx(dc, mid + dx, thumb.top + 4, nullptr);
      LineTo(dc, mid + dx, thumb.bottom - 4);
    }
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(face);
  DeleteObject(channelBrush);
  EndPaint(hwnd_, &ps);
  // Called after every paint, whether or not the position has changed. A handler that invalidates
  // this slider would bring on the next paint and so repeat without end.
  if (onDrawn) onDrawn(int(SendMessage(hwnd_, TBM_GETPOS, 0, 0)));
}

LRESULT CALLBACK CColorSliderCtrl::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CColorSliderCtrl* self = Self<CColorSliderCtrl>(hwnd);
  if (!self) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT:
      self->Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    // The mouse cases note the pressed state and then go on to the trackbar's own procedure, which
    // does the dragging.
    case WM_LBUTTONDOWN:
      self->pressed_ = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      // Release and loss of capture can both arrive for one press; the test keeps the second from
      // repainting. The repaint is merely requested here, so Paint already finds the flag cleared.
      if (self->pressed_) InvalidateRect(hwnd, nullptr, FALSE);
      self->pressed_ = false;
      break;
    default:
      break;
  }
  return CallWindowProc(self->base_, hwnd, msg, wParam, lParam);
}

}  // namespace audio
