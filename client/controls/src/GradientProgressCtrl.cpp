/*
 * Draws a progress bar filled with a gradient of two or more colours, with optional text and an
 * optional band that travels along the bar. WindowProc intercepts the colour, position and paint
 * messages and passes the rest to CProgressCtrl. Painting starts in PaintTo, which turns the
 * position into a Span along the bar; the drawing helpers work in such spans, and SpanRect alone
 * knows about direction. In band mode the base control holds the head of the band and tail_ its
 * other end. CLevelProgressCtrl presets the colours and a range of 0 to 9.
 */
#include "GradientProgressCtrl.h"

#include <algorithm>
#include <cstdlib>

#include "BufferedPaint.h"
#include "GlobalSettings.h"
#include "plat/controls.h"

#ifndef RC_PALETTE
#define RC_PALETTE 0x0100
#endif

namespace {

// The number put into a format text: "%d" takes the value and "%%" gives
// "%"; every other character, other conversions included, stays as typed.
std::string FormatNumber(const std::string& format, int value) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
      out += std::to_string(value);
      ++i;
    } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      // Taking the pair as a unit makes "%%d" come out as "%d" instead of a number.
      out += '%';
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// Blends the channels separately. Because i stays below steps, the end colour itself is not
// reached: from 0 to 100 in 4 steps a channel takes 0, 25, 50 and 75. The caller must pass at
// least 1 for steps.
COLORREF Mix(COLORREF start, COLORREF end, int i, int steps) {
  auto part = [&](int shift) {
    const int a = int((start >> shift) & 0xFF), b = int((end >> shift) & 0xFF);
    return COLORREF(a + (b - a) * i / steps) << shift;
  };
  return part(0) | part(8) | part(16);
}

std::vector<COLORREF> CaptionColours() {
  // Stays FALSE if the query fails. Two entries are returned even for a plain caption, because the
  // gradient needs a pair of colours.
  BOOL gradient = FALSE;
  SystemParametersInfo(SPI_GETGRADIENTCAPTIONS, 0, &gradient, 0);
  const COLORREF active = GetSysColor(COLOR_ACTIVECAPTION);
  return {active, gradient ? COLORREF(GetSysColor(COLOR_GRADIENTACTIVECAPTION)) : active};
}

}  // namespace

CGradientProgressCtrl::CGradientProgressCtrl()
    : colours_(CaptionColours()),
      background_(GetSysColor(COLOR_BTNFACE)),
      textOverBar_(GetSysColor(COLOR_CAPTIONTEXT)),
      textOverBackground_(GetSysColor(COLOR_BTNTEXT)) {}

void CGradientProgressCtrl::SetTextFormat(LPCTSTR text, DWORD textStyle) {
  // Bits outside the text mask are dropped, so a caller can't change other window styles through
  // this method.
  textStyle &= PGS_TEXT_WINDOW;
  if (!text || !*text || textStyle == 0) {
    ModifyStyle(PGS_TEXT_WINDOW, 0);
    SetWindowText("");
  } else {
    ModifyStyle(PGS_TEXT_WINDOW, textStyle);
    SetWindowText(text);
  }
  Invalidate();
}

void CGradientProgressCtrl::SetGradientColors(const std::vector<COLORREF>& colours) {
  // With fewer than two colours DrawGradientBand paints no bar at all.
  colours_ = colours;
  // The test allows colours to be set before the window exists.
  if (GetSafeHwnd()) Invalidate();
}

// Maps a span to pixels. A horizontal bar grows from the left and a vertical one from the bottom,
// and PGS_REVERSED swaps the side. In a width of 200, the span 0 to 50 covers 0 to 50, or 150 to
// 200 when reversed.
CRect CGradientProgressCtrl::SpanRect(const PaintContext& context, Span span) {
  CRect r = context.inner;
  const bool reversed = (context.style & PGS_REVERSED) != 0;
  if (context.style & PBS_VERTICAL) {
    if (reversed) r.top = context.inner.top + span.start, r.bottom = context.inner.top + span.end;
    else r.top = context.inner.bottom - span.end, r.bottom = context.inner.bottom - span.start;
  } else {
    if (reversed) r.left = context.inner.right - span.end, r.right = context.inner.right - span.start;
    else r.left = context.inner.left + span.start, r.right = context.inner.left + span.end;
  }
  return r;
}

void CGradientProgressCtrl::PaintTo(CDC* dc) {
  CRect inner;
  GetClientRect(&inner);
  // Covers the whole client area, since WM_ERASEBKGND is answered without erasing.
  dc->FillSolidRect(&inner, background_);
  PaintContext context{dc, GetStyle(), inner, GetPos(), 0, 0};
  GetRange(context.lower, context.upper);
  // An empty range has no bar; a position outside it paints nothing more.
  if (context.upper <= context.lower || context.position < context.lower || context.position > context.upper) return;
  const long long range = context.upper - context.lower;
  const int length = (context.style & PBS_VERTICAL) ? inner.Height() : inner.Width();
  // The product is taken in 64 bits because length times position can exceed an int. Position 50
  // in a range of 0 to 100 on 200 pixels ends the bar at 100.
  Span bar{0, int(length * (long long)(context.position - context.lower) / range)};
  if (context.style & PGS_MOVING_BAND) {
    bar.start = int(length * (long long)(tail_ - context.lower) / range);
  }
  // Stretching squeezes the full gradient into the filled part; otherwise it spans the control and
  // the bar uncovers it bit by bit.
  const Span gradient = (context.style & PGS_STRETCH_GRADIENT) ? bar : Span{0, length};
  DrawGradientBand(context, gradient, bar);
  DrawProgressText(context, length, bar);
}

void CGradientProgressCtrl::DrawGradientBand(const PaintContext& context, Span gradient, Span visible) {
  const int n = int(colours_.size());
  if (n < 2) return;
  // Kept as a double so that rounding doesn't add up. Three colours over 101 pixels give segments
  // 0 to 50 and 50 to 101, and the last one ends exactly at the gradient's end.
  const double segment = double(gradient.end - gradient.start) / (n - 1);
  for (int i = 0; i < n - 1; ++i) {
    const int start = int(gradient.start + segment * i);
    const int end = i == n - 2 ? gradient.end : int(gradient.start + segment * (i + 1));
    if (end < visible.start) continue;
    DrawTwoColourGradient(context, Span{start, end}, visible, colours_[i], colours_[i + 1]);
    if (end >= visible.end) break;
  }
}

void CGradientProgressCtrl::DrawTwoColourGradient(const PaintContext& context, Span segment, Span visible,
                                                  COLORREF start, COLORREF end) {
  CDC* dc = context.dc;
  const int length = segment.end - segment.start;
  int steps = std::max({std::abs(int(GetRValue(start)) - int(GetRValue(end))),
                        std::abs(int(GetGValue(start)) - int(GetGValue(end))),
                        std::abs(int(GetBValue(start)) - int(GetBValue(end)))});
  // More steps than pixels or distinct shades would be wasted. Black to a blue of 200 takes 80
  // steps on 80 pixels but 200 steps on 400. The minimum of 1 covers equal colours and keeps the
  // divisions below valid.
  steps = std::max(1, std::min(steps, length));
  const bool palette = (dc->GetDeviceCaps(RASTERCAPS) & RC_PALETTE) != 0;
  // With few colours and no palette, the segment is filled with its start colour.
  if (!palette && dc->GetDeviceCaps(BITSPIXEL) < 8) steps = 1;
  for (int i = 0; i < steps; ++i) {
    Span part{segment.start + length * i / steps, i == steps - 1 ? segment.end : segment.start + length * (i + 1) / steps};
    if (part.end > visible.start && part.start < visible.end) {
      part.start = std::max(part.start, visible.start);
      const bool last = part.end >= visible.end;
      part.end = std::min(part.end, visible.end);
      const CRect r = SpanRect(context, part);
      const COLORREF colour = Mix(start, end, i, steps);
      if (palette) {
        CBrush brush(colour);
        dc->FillRect(&r, &brush);
      } else {
        dc->FillSolidRect(&r, colour);
      }
      if (last) break;
    } else if (part.start >= visible.end) {
      break;
    }
  }
}

std::string CGradientProgressCtrl::ProgressText(const PaintContext& context) const {
  const DWORD kind = context.style & PGS_TEXT_WINDOW;
  if (kind == 0) return {};
  CString windowText;
  GetWindowText(windowText);
  const std::string text = static_cast<LPCTSTR>(windowText);
  // PGS_TEXT_WINDOW is both the mask and a value of its own: with its full pattern set, the window
  // text is shown unformatted.
  if (kind == PGS_TEXT_WINDOW) return text;
  if (kind == PGS_TEXT_PERCENT) {
    if (context.upper <= context.lower) return {};
    // Measured from the lower limit: position 30 in a range of 20 to 60 gives 10 * 100 / 40 = 25.
    const long long percent = (long long)(context.position - context.lower) * 100 / (context.upper - context.lower);
    return FormatNumber(text.empty() ? "%d%%" : text, int(percent));
  }
  return FormatNumber(text.empty() ? "%d" : text, context.position);
}

void CGradientProgressCtrl::DrawProgressText(const PaintContext& context, int length, Span bar) {
  const std::string text = ProgressText(context);
  if (text.empty()) return;
  CDC* dc = context.dc;
  const HFONT font = GetFontHandle();
  const HGDIOBJ oldFont = font ? dc->SelectObject(static_cast<HGDIOBJ>(font)) : nullptr;
  dc->SetBkMode(TRANSPARENT);
  const UINT oldAlign = dc->SetTextAlign(TA_BOTTOM | TA_CENTER);
  CSize box = dc->GetTextExtent(text.c_str(), int(text.size()));
  const int textHeight = box.cy;
  LOGFONT lf{};
  int escapement = 0;
  // Brings the angle, in tenths of a degree, into 0 to 3599, so that -900 is handled as 2700.
  if (font && ::GetObject(font, sizeof lf, &lf)) escapement = ((lf.lfEscapement % 3600) + 3600) % 3600;
  // Text turned by a quarter takes up its height across and its width down.
  if (escapement == 900 || escapement == 2700) std::swap(box.cx, box.cy);
  // Anchor at the middle of the text's bottom edge, turned with the font.
  auto anchor = [&](const CRect& r) {
    CPoint p = r.CenterPoint();
    switch (escapement) {
      case 900: p.x += textHeight / 2; break;
      case 1800: p.y -= textHeight / 2; break;
      case 2700: p.x -= textHeight / 2; break;
      default: p.y += textHeight / 2; break;
    }
    return p;
  };
  const bool vertical = (context.style & PBS_VERTICAL) != 0;
  if (context.style & PGS_TEXT_ON_BAR) {
    // Text that must sit on the bar is left out until the bar is long enough to hold it.
    if (bar.end - bar.start >= (vertical ? box.cy : box.cx)) {
      dc->SetTextColor(textOverBar_);
      DrawClippedText(context, bar, text, anchor(SpanRect(context, bar)));
    }
  } else {
    const CPoint origin = anchor(context.inner);
    if (textOverBar_ == textOverBackground_) {
      dc->SetTextColor(textOverBar_);
      DrawClippedText(context, Span{0, length}, text, origin);
    } else {
      dc->SetTextColor(textOverBar_);
      // The same text is drawn at the same origin under different clips, so a letter crossing the
      // edge of the bar changes colour at that edge. The last call matters for a moving band,
      // whose start can be above 0; an empty span draws nothing.
      DrawClippedText(context, bar, text, origin);
      dc->SetTextColor(textOverBackground_);
      DrawClippedText(context, Span{bar.end, length}, text, origin);
      DrawClippedText(context, Span{0, bar.start}, text, origin);
    }
  }
  dc->SetTextAlign(oldAlign);
  if (oldFont) dc->SelectObject(oldFont);
}

void CGradientProgressCtrl::DrawClippedText(const PaintContext& context, Span span, const std::string& text,
                                            CPoint origin) {
  if (span.end <= span.start) return;
  CDC* dc = context.dc;
  // Saving and restoring keeps the clip from narrowing the next call's area.
  const int saved = dc->SaveDC();
  const CRect clip = SpanRect(context, span);
  dc->IntersectClipRect(&clip);
  dc->TextOut(origin.x, origin.y, text.c_str(), int(text.size()));
  dc->RestoreDC(saved);
}

BOOL CGradientProgressCtrl::UpdateMovingBand(LRESULT& result, int value, BOOL relative) {
  // FALSE tells WindowProc to let the base class handle the message.
  if (!(GetStyle() & PGS_MOVING_BAND)) return FALSE;
  int lower = 0, upper = 0;
  GetRange(lower, upper);
  int position = value;
  if (relative) {
    const int current = GetPos();
    // The base control clamps its position to upper, so the real one is rebuilt from the tail.
    // With upper 100 and a band of 20, position 110 is stored as 100 with tail 90; a step of 5
    // then starts from 90 + 20 and gives 115.
    const int base = current == upper && current - tail_ < bandLength_ ? tail_ + bandLength_ : current;
    position = base + std::abs(value);
  }
  if (position > upper + bandLength_) {
    // Past the end the band starts again from the other side.
    position = std::min(position - upper - bandLength_ + lower, upper + bandLength_);
    ModifyStyle((GetStyle() & PGS_REVERSED) ? PGS_REVERSED : 0, (GetStyle() & PGS_REVERSED) ? 0 : PGS_REVERSED);
  } else if (position >= upper) {
    // The clamped position stays the same here while the tail moves, so the repaint has to be
    // requested.
    Invalidate();
  }
  tail_ = std::max(position - bandLength_, lower);
  // Calls the base class directly, because sending PBM_SETPOS to this control would come back into
  // this method.
  result = CProgressCtrl::WindowProc(PBM_SETPOS, WPARAM(position), 0);
  return TRUE;
}

LRESULT CGradientProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  switch (message) {
    case PBM_SETBARCOLOR:
      // A zero wParam repeats the first colour, which gives a plain bar.
      colours_ = {COLORREF(lParam), wParam ? COLORREF(wParam) : COLORREF(lParam)};
      Invalidate();
      return LRESULT(CLR_DEFAULT);
    case CCM_SETBKCOLOR:
      background_ = COLORREF(lParam);
      Invalidate();
      return LRESULT(CLR_DEFAULT);
    case PBM_SETPOS:
      if (UpdateMovingBand(result, int(wParam), FALSE)) return result;
      break;
    case PBM_DELTAPOS:
      if (UpdateMovingBand(result, int(wParam), TRUE)) return result;
      break;
    case PBM_STEPIT:
      if (UpdateMovingBand(result, step_, TRUE)) return result;
      break;
    case PBM_SETSTEP:
      // Keeps a copy for PBM_STEPIT in band mode, and still forwards the message so the base
      // control knows the step too.
      step_ = int(wParam);
      break;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT:
      PaintBuffered(this, [this](CDC* dc) { PaintTo(dc); });
      return 0;
    default:
      break;
  }
  return CProgressCtrl::WindowProc(message, wParam, lParam);
}

CLevelProgressCtrl::CLevelProgressCtrl() {
  background_ = RGB(255, 255, 255);
  // Equal text colours make DrawProgressText draw the text in a single pass.
  textOverBar_ = textOverBackground_ = RGB(0, 0, 0);
  const int site = TheSettings().OriginalSiteCode;
  // Codes 128 and 129 get plain yellow; other codes get white fading to grey.
  colours_ = site == 128 || site == 129 ? std::vector<COLORREF>{RGB(255, 255, 0), RGB(255, 255, 0)}
                                        : std::vector<COLORREF>{RGB(255, 255, 255), RGB(100, 100, 100)};
}

BOOL CLevelProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CGradientProgressCtrl::Create(style, rect, parent, id)) return FALSE;
  SetRange(0, 9);
  return TRUE;
}

void CLevelProgressCtrl::PreSubclassWindow() {
  CGradientProgressCtrl::PreSubclassWindow();
  // Covers a control attached to an existing window, which doesn't go through Create.
  SetRange(0, 9);
}
