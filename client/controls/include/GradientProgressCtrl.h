// Progress bars that paint themselves: a multi-colour gradient, a background,
// an optional text in two colours, vertical and reversed layouts and a moving
// band for work of unknown length.
#pragma once

#include <string>
#include <vector>

#include "plat/afx.h"
#include "plat/afxctrl.h"
#include "plat/afxgdi.h"

// Style bits besides PBS_VERTICAL.
inline constexpr DWORD PGS_TEXT_PERCENT = 0x100;
inline constexpr DWORD PGS_TEXT_POSITION = 0x200;
inline constexpr DWORD PGS_TEXT_WINDOW = 0x300;
inline constexpr DWORD PGS_TEXT_ON_BAR = 0x1000;
inline constexpr DWORD PGS_STRETCH_GRADIENT = 0x2000;
inline constexpr DWORD PGS_REVERSED = 0x4000;
inline constexpr DWORD PGS_MOVING_BAND = 0x8000;

class CGradientProgressCtrl : public CProgressCtrl {
 public:
  // What the drawing steps share: the off-screen context, the style bits, the
  // inner rectangle, the position and the range.
  struct PaintContext {
    CDC* dc;
    DWORD style;
    CRect inner;
    int position, lower, upper;
  };
  // A stretch along the bar in pixels from its origin.
  struct Span {
    int start, end;
  };

  CGradientProgressCtrl();

  // Shows `text` (with "%d" for the number) by the text bits; an empty text
  // or no bits clears the text bits and the window text. Repaints.
  void SetTextFormat(LPCTSTR text, DWORD textStyle);
  void SetGradientColors(const std::vector<COLORREF>& colours);
  const std::vector<COLORREF>& GetGradientColors() const { return colours_; }
  COLORREF GetBkColour() const { return background_; }
  void SetTextColours(COLORREF overBar, COLORREF overBackground) {
    textOverBar_ = overBar;
    textOverBackground_ = overBackground;
  }
  int GetBandTail() const { return tail_; }

  // Paints the whole control into `dc` (what WM_PAINT copies to the screen).
  void PaintTo(CDC* dc);
  // The span's rectangle inside the inner rectangle, by the layout bits.
  static CRect SpanRect(const PaintContext& context, Span span);
  // The text the style asks for; empty when none.
  std::string ProgressText(const PaintContext& context) const;

 protected:
  virtual void DrawGradientBand(const PaintContext& context, Span gradient, Span visible);
  virtual void DrawTwoColourGradient(const PaintContext& context, Span segment, Span visible, COLORREF start,
                                     COLORREF end);
  virtual void DrawProgressText(const PaintContext& context, int length, Span bar);
  virtual void DrawClippedText(const PaintContext& context, Span span, const std::string& text, CPoint origin);
  // Moves the band; false when the control is not in moving-band mode.
  virtual BOOL UpdateMovingBand(LRESULT& result, int value, BOOL relative);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  std::vector<COLORREF> colours_;
  COLORREF background_;
  COLORREF textOverBar_;
  COLORREF textOverBackground_;
  int tail_ = 0;
  int bandLength_ = 40;
  int step_ = 10;
};

// The audio check's level bar.
class CProgressCtrlEx : public CGradientProgressCtrl {};

// A ten-step level bar (range 0 to 9) on white with black text; yellow for
// the editions that asked for it, else white to grey.
class CLevelProgressCtrl : public CGradientProgressCtrl {
 public:
  CLevelProgressCtrl();
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;

 protected:
  void PreSubclassWindow() override;
};
