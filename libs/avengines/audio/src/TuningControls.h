// The two controls of the tuning wizard's pages: a level meter that paints a
// tiled bitmap over the filled part of a progress bar, and a trackbar that
// draws its channel and thumb in the colours it is given.
#pragma once

#include <functional>

#include "plat/gdi.h"
#include "plat/win.h"

namespace audio {

class CLevelMeterCtrl {
 public:
  // Takes over `bar` (a progress bar) until it is destroyed.
  explicit CLevelMeterCtrl(HWND bar);
  ~CLevelMeterCtrl();
  // The meter's picture (bitmap resource 14004); without it the standard bar paints.
  bool LoadBitmap(HINSTANCE module, UINT id);
  void SetRange(int low, int high);
  // Clamped to the range.
  void SetPos(int position);
  int GetPos() const { return position_; }
  // The right edge of the filled part in client coordinates.
  int FilledRight() const;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Paint();
  HWND hwnd_;
  WNDPROC base_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  int low_ = 0, high_ = 100, position_ = 0;
};

struct SliderColours {
  COLORREF face;       // the thumb
  COLORREF selection;  // the selected part of the channel
  COLORREF channel;
};

class CColorSliderCtrl {
 public:
  CColorSliderCtrl(HWND trackbar, SliderColours colours);
  ~CColorSliderCtrl();
  // Called after every paint of the control with its position.
  std::function<void(int)> onDrawn;
  // A colour component moved by `delta`, kept within 0..255.
  static COLORREF Shade(COLORREF colour, int delta);
  bool Pressed() const { return pressed_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Paint();
  HWND hwnd_;
  WNDPROC base_ = nullptr;
  SliderColours colours_;
  HPEN pens_[8] = {};
  bool pressed_ = false;
};

}  // namespace audio
