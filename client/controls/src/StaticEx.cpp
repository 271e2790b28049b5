/*
 * Paints a static text with its own background, frame and colours. The setters only store state
 * and do not redraw; DrawItem reads it all and paints background, frame and indented text in that
 * order. A brush without a handle means that part is off, while the gradient keeps its colours
 * outside the brushes.
 */
#include "StaticEx.h"

IMPLEMENT_DYNCREATE(CStaticEx, CStatic)

namespace {
constexpr COLORREF kNoColour = COLORREF(-1);

// The old brush must go first, as CreateSolidBrush cannot attach to an object that still holds a
// handle. kNoColour leaves it empty, which DrawItem takes as nothing to fill.
void ReplaceBrush(CBrush& brush, COLORREF colour) {
  brush.DeleteObject();
  if (colour != kNoColour) brush.CreateSolidBrush(colour);
}
}  // namespace

void FillGradientRect(CDC* dc, const RECT& rect, COLORREF start, COLORREF end, bool vertical) {
  // The vertices want 16-bit channels, so each byte moves to the high half: 0xFF becomes 0xFF00.
  TRIVERTEX vertices[2] = {
      {rect.left, rect.top, COLOR16(GetRValue(start) << 8), COLOR16(GetGValue(start) << 8),
       COLOR16(GetBValue(start) << 8), 0},
      {rect.right, rect.bottom, COLOR16(GetRValue(end) << 8), COLOR16(GetGValue(end) << 8),
       COLOR16(GetBValue(end) << 8), 0},
  };
  GRADIENT_RECT mesh{0, 1};
  dc->GradientFill(vertices, 2, &mesh, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

CStaticEx::CStaticEx() : format_(DT_CENTER | DT_VCENTER | DT_SINGLELINE), textColour_(GetSysColor(COLOR_WINDOWTEXT)) {
  frame_.CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
}

void CStaticEx::SetTextColor(COLORREF colour) { textColour_ = colour; }

void CStaticEx::SetBackground(int mode, COLORREF colour) {
  mode_ = mode;
  ReplaceBrush(background_, colour);
}

void CStaticEx::SetFrameColor(COLORREF colour) { ReplaceBrush(frame_, colour); }

void CStaticEx::SetGradient(COLORREF start, COLORREF end, BOOL vertical) {
  gradientStart_ = start;
  gradientEnd_ = end;
  gradientVertical_ = vertical != FALSE;
  mode_ = kGradient;
}

void CStaticEx::SetAlign(int align) { format_ = align == 0 ? DT_LEFT : align == 2 ? DT_RIGHT : DT_CENTER; }

void CStaticEx::SetMultiLine(BOOL multiLine) {
  if (multiLine) format_ &= ~UINT(DT_SINGLELINE);
  else format_ |= DT_SINGLELINE;
}

void CStaticEx::SetTextIndent(int pixels) { indent_ = pixels; }

void CStaticEx::DrawItem(LPDRAWITEMSTRUCT item) {
  CDC* dc = CDC::FromHandle(item->hDC);
  CRect rect = item->rcItem;
  // Holds 256 characters and the terminator; longer text is cut.
  char text[257] = {};
  GetWindowText(text, sizeof text);
  if (textColour_ != kNoColour) dc->SetTextColor(textColour_);
  dc->SetBkMode(TRANSPARENT);
  const bool brush = background_.GetSafeHandle() != nullptr;
  if (mode_ == kSolid && brush) {
    dc->FillRect(&rect, &background_);
  } else if (mode_ == kGradient) {
    FillGradientRect(dc, rect, gradientStart_, gradientEnd_, gradientVertical_);
  } else if (mode_ == kRoundRect && brush) {
    // RoundRect fills with the selected brush, so the old one has to go back afterwards.
    CBrush* old = dc->SelectObject(&background_);
    dc->RoundRect(&rect, CPoint(10, 10));
    dc->SelectObject(old);
  }
  if (frame_.GetSafeHandle()) dc->FrameRect(&rect, &frame_);
  rect.left += indent_;
  dc->DrawText(text, -1, &rect, format_ | DT_EXPANDTABS);
}
