// An owner-drawn label: solid, gradient or rounded background, a frame, a
// text colour, alignment and indent.
#pragma once

#include "plat/afx.h"
#include "plat/afxctrl.h"
#include "plat/afxgdi.h"

// Fills a rectangle with a two-colour gradient, top to bottom or left to right.
void FillGradientRect(CDC* dc, const RECT& rect, COLORREF start, COLORREF end, bool vertical);

class CStaticEx : public CStatic {
  DECLARE_DYNCREATE(CStaticEx)
 public:
  enum BackgroundMode { kNoBackground = -1, kSolid = 0, kGradient = 1, kRoundRect = 2 };

  CStaticEx();

  // CLR_INVALID (-1) keeps the context's colour.
  void SetTextColor(COLORREF colour);
  // Mode and brush colour; -1 gives no brush.
  void SetBackground(int mode, COLORREF colour);
  // -1 gives no frame.
  void SetFrameColor(COLORREF colour);
  void SetGradient(COLORREF start, COLORREF end, BOOL vertical);
  // 0 left, 2 right, anything else centre; the whole format becomes this value.
  void SetAlign(int align);
  void SetMultiLine(BOOL multiLine);
  void SetTextIndent(int pixels);
  UINT GetTextFormat() const { return format_; }

  void DrawItem(LPDRAWITEMSTRUCT item) override;

 private:
  UINT format_;
  CBrush background_;
  CBrush frame_;
  COLORREF textColour_;
  int mode_ = kNoBackground;
  COLORREF gradientStart_ = 0, gradientEnd_ = 0;
  bool gradientVertical_ = false;
  int indent_ = 0;
};
