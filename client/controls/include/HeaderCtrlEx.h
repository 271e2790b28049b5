// A list header painted flat in three colours, optionally fixed (no column
// sizing, no clicks).
#pragma once

#include "plat/afxcview.h"

class CHeaderCtrlEx : public CHeaderCtrl {
  DECLARE_DYNAMIC(CHeaderCtrlEx)
 public:
  CHeaderCtrlEx() = default;
  void SetColors(COLORREF frame, COLORREF background, COLORREF text);
  void SetResizable(bool resizable) { resizable_ = resizable; }
  bool IsResizable() const { return resizable_; }
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  // Paints every column and the area right of the last one.
  void PaintTo(CDC* dc);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  COLORREF frame_ = RGB(255, 255, 255);
  COLORREF background_ = RGB(192, 192, 192);
  COLORREF text_ = RGB(0, 0, 0);
  bool resizable_ = true;
};
