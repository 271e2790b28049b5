/*
 * A static label that paints itself with its own font, colours, gradient, flashing and link
 * behaviour. Setters store a value and return the label so that calls can be chained; those for
 * the font edit logFont_ and let Rebuild remake font_. WindowProc sends painting to PaintTo,
 * clicks to OnClick, and flips the flash state on timer ticks. Text, border and style setters act
 * on the window itself, so they have no effect before it exists.
 */
#include "LinkLabel.h"

#include <algorithm>
#include <cstring>

#include "BufferedPaint.h"
#include "StaticEx.h"

namespace {
constexpr UINT_PTR kFlashTimer = 1;
// Each tick flips the state, so a full cycle of on and off takes one second.
constexpr UINT kFlashMs = 500;
}  // namespace

CLinkLabel::CLinkLabel() : textColour_(GetSysColor(COLOR_WINDOWTEXT)) {
  systemBrush_.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof logFont_, &logFont_);
}

CLinkLabel::~CLinkLabel() = default;

void CLinkLabel::Rebuild() {
  // The old handle is released before a new one is attached. PaintTo puts the previous font back
  // after drawing, so font_ is not in use by a device context here.
  font_.DeleteObject();
  font_.CreateFontIndirect(&logFont_);
  if (GetSafeHwnd()) Invalidate();
}

CLinkLabel& CLinkLabel::SetBkColor(COLORREF colour, COLORREF endColour, BOOL gradient) {
  gradient_ = gradient != FALSE;
  gradientStart_ = colour;
  gradientEnd_ = endColour;
  // A gradient leaves the earlier solid brush and colour in place; flashing text still takes its
  // off colour from them.
  if (!gradient_) {
    ownBrush_.DeleteObject();
    ownBrush_.CreateSolidBrush(colour);
    ownColour_ = colour;
  }
  if (GetSafeHwnd()) Invalidate();
  return *this;
}

CLinkLabel& CLinkLabel::SetTextColor(COLORREF colour) {
  textColour_ = colour;
  if (GetSafeHwnd()) Invalidate();
  return *this;
}

CLinkLabel& CLinkLabel::SetText(const CString& text) {
  if (GetSafeHwnd()) {
    SetWindowText(text);
    Invalidate();
  }
  return *this;
}

CLinkLabel& CLinkLabel::SetFontBold(BOOL bold) {
  logFont_.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  Rebuild();
  return *this;
}

CLinkLabel& CLinkLabel::SetFontName(const CString& face, BYTE charSet) {
  // At most 31 characters: the description's field holds 32 with the end mark.
  std::memset(logFont_.lfFaceName, 0, sizeof logFont_.lfFaceName);
  std::strncpy(logFont_.lfFaceName, face, sizeof logFont_.lfFaceName - 1);
  logFont_.lfCharSet = charSet;
  Rebuild();
  return *this;
}

CLinkLabel& CLinkLabel::SetFontUnderline(BOOL on) {
  logFont_.lfUnderline = on ? 1 : 0;
  Rebuild();
  return *this;
}

CLinkLabel& CLinkLabel::SetFontItalic(BOOL on) {
  logFont_.lfItalic = on ? 1 : 0;
  Rebuild();
  return *this;
}

CLinkLabel& CLinkLabel::SetFontSize(int points) {
  CFont sized;
  // CreatePointFont takes tenths of a point, so 12 becomes 120. The font is made only to have the
  // size converted into the height and width that LOGFONT needs.
  sized.CreatePointFont(points * 10, logFont_.lfFaceName);
  LOGFONT measured{};
  sized.GetLogFont(&measured);
  logFont_.lfHeight = measured.lfHeight;
  logFont_.lfWidth = measured.lfWidth;
  Rebuild();
  return *this;
}

CLinkLabel& CLinkLabel::SetSunken(BOOL on) {
  // The first argument removes bits and the second adds them; SWP_DRAWFRAME makes the changed edge
  // show at once.
  if (GetSafeHwnd()) ModifyStyleEx(on ? 0 : WS_EX_STATICEDGE, on ? WS_EX_STATICEDGE : 0, SWP_DRAWFRAME);
  return *this;
}

CLinkLabel& CLinkLabel::SetBorder(BOOL on) {
  if (GetSafeHwnd()) ModifyStyle(on ? 0 : WS_BORDER, on ? WS_BORDER : 0, SWP_DRAWFRAME);
  return *this;
}

CLinkLabel& CLinkLabel::SetTransparent(BOOL on) {
  transparent_ = on != FALSE;
  if (GetSafeHwnd()) {
    if (on) ModifyStyleEx(0, WS_EX_TRANSPARENT);
    Invalidate();
  }
  return *this;
}

void CLinkLabel::StartFlash(int kind, BOOL on) {
  if (on) {
    flashKind_ = kind;
    // One timer serves both kinds of flashing, so a second call changes the kind without starting
    // another. Without a window only the kind is stored, and a later call has to start the timer.
    if (!flashTimer_ && GetSafeHwnd()) flashTimer_ = SetTimer(kFlashTimer, kFlashMs, nullptr) != 0;
  } else {
    if (flashTimer_ && GetSafeHwnd()) KillTimer(kFlashTimer);
    flashTimer_ = false;
    flashKind_ = kNoFlash;
    // Back to the on state, so a label stopped in mid-flash is painted in its normal colours.
    flashState_ = true;
    if (GetSafeHwnd()) Invalidate();
  }
}

CLinkLabel& CLinkLabel::FlashText(BOOL on) {
  StartFlash(kFlashText, on);
  return *this;
}

CLinkLabel& CLinkLabel::FlashBackground(BOOL on) {
  StartFlash(kFlashBackground, on);
  return *this;
}

CLinkLabel& CLinkLabel::SetLink(BOOL on, BOOL notifyParent) {
  // Address and mail links share this field, so the later of SetLink and SetMailLink decides.
  linkKind_ = on ? kAddressLink : kNoLink;
  notifyParent_ = notifyParent != FALSE;
  // Without SS_NOTIFY a static control lets mouse clicks fall through to its parent, and OnClick
  // would not be reached.
  if (GetSafeHwnd()) ModifyStyle(on ? 0 : SS_NOTIFY, on ? SS_NOTIFY : 0);
  return *this;
}

CLinkLabel& CLinkLabel::SetMailLink(BOOL on, BOOL notifyParent) {
  linkKind_ = on ? kMailLink : kNoLink;
  notifyParent_ = notifyParent != FALSE;
  if (GetSafeHwnd()) ModifyStyle(on ? 0 : SS_NOTIFY, on ? SS_NOTIFY : 0);
  return *this;
}

CLinkLabel& CLinkLabel::SetLinkCursor(HCURSOR cursor) {
  linkCursor_ = cursor;
  return *this;
}

CLinkLabel& CLinkLabel::SetText3D(BOOL on, BOOL raised) {
  text3D_ = on != FALSE;
  raised_ = raised != FALSE;
  if (GetSafeHwnd()) Invalidate();
  return *this;
}

CLinkLabel& CLinkLabel::SetRotationAngle(int degrees, BOOL rotated) {
  // LOGFONT angles are in tenths of a degree: 90 becomes 900. Escapement turns the line and
  // orientation the characters, so both get the same angle.
  logFont_.lfEscapement = logFont_.lfOrientation = degrees * 10;
  rotated_ = rotated != FALSE;
  Rebuild();
  return *this;
}

CLinkLabel& CLinkLabel::SetText3DHiliteColor(COLORREF colour) {
  hiliteColour_ = colour;
  if (GetSafeHwnd()) Invalidate();
  return *this;
}

CLinkLabel& CLinkLabel::SetFont(const LOGFONT& font) {
  logFont_ = font;
  // The caller's face name may fill the whole field; this guarantees its end mark.
  logFont_.lfFaceName[sizeof logFont_.lfFaceName - 1] = '\0';
  Rebuild();
  return *this;
}

CLinkLabel& CLinkLabel::SetLinkAddress(const CString& address) {
  linkAddress_ = address;
  return *this;
}

void CLinkLabel::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  HFONT controlFont = GetFontHandle();
  // Takes over the font the control has when it is attached, which replaces any font settings made
  // before that.
  GetObject(controlFont ? static_cast<HGDIOBJ>(controlFont) : GetStockObject(SYSTEM_FONT), sizeof logFont_, &logFont_);
  font_.DeleteObject();
  font_.CreateFontIndirect(&logFont_);
}

void CLinkLabel::PaintTo(CDC* dc) {
  CRect rect;
  GetClientRect(&rect);
  if (!transparent_) {
    if (gradient_) {
      // At most 100 bands, fewer on a narrow label.
      const int bands = std::max(1, std::min(100, rect.Width()));
      for (int i = 0; i < bands; ++i) {
        auto mix = [&](int shift) {
          // Blends one colour channel: from 0 to 200 over 100 bands, band 50 gets 100 and the
          // last, 99, gets 198.
          const int a = int((gradientStart_ >> shift) & 0xFF), b = int((gradientEnd_ >> shift) & 0xFF);
          return COLORREF(a + (b - a) * i / bands) << shift;
        };
        // Each band ends where the next begins, so rounding leaves no gaps: at width 250 with 100
        // bands, the first covers 0 to 2 and the second 2 to 5.
        CRect band(rect.left + rect.Width() * i / bands, rect.top, rect.left + rect.Width() * (i + 1) / bands,
                   rect.bottom);
        dc->FillSolidRect(&band, mix(0) | mix(8) | mix(16));
      }
    } else if (flashKind_ == kFlashBackground && !flashState_) {
      dc->FillRect(&rect, &systemBrush_);
    } else {
      dc->FillRect(&rect, ownBrush_.GetSafeHandle() ? &ownBrush_ : &systemBrush_);
    }
  }
  CString text;
  GetWindowText(text);
  COLORREF colour = textColour_;
  // A flashing text takes the colour of the own background while it is off.
  if (flashKind_ == kFlashText && !flashState_) colour = ownBrush_.GetSafeHandle() ? ownColour_ : RGB(0, 0, 0);
  CFont* oldFont = dc->SelectObject(&font_);
  dc->SetBkMode(TRANSPARENT);
  const DWORD style = GetStyle();
  UINT format = DT_LEFT | DT_WORDBREAK;
  // The low five bits hold one alignment type as a number, not separate flags, so they are
  // compared as a whole.
  switch (style & 0x1F) {
    case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: format = DT_LEFT; break;
    default: break;
  }
  const std::string value = static_cast<LPCTSTR>(text);
  if (value.find('\t') != std::string::npos) format |= DT_EXPANDTABS;
  if (style & SS_CENTERIMAGE) {
    // Replaces the format chosen above instead of adding to it. Vertical centring works only
    // together with DT_SINGLELINE, so text with a line break is centred just horizontally.
    format = DT_CENTER | DT_VCENTER;
    if (value.find('\n') == std::string::npos) format |= DT_SINGLELINE;
  }
  if (rotated_) {
    // Rotated text is anchored by the middle of its baseline at the centre of the label, without
    // wrapping.
    const UINT oldAlign = dc->SetTextAlign(TA_BASELINE | TA_CENTER);
    dc->SetTextColor(colour);
    const CPoint centre = rect.CenterPoint();
    dc->TextOut(centre.x, centre.y, text);
    dc->SetTextAlign(oldAlign);
  } else {
    // The highlight copy is drawn first, one pixel off, so that the main text lies over it: down
    // and right when raised, up and left otherwise.
    if (text3D_) {
      CRect copy = rect;
      copy.OffsetRect(raised_ ? 1 : -1, raised_ ? 1 : -1);
      dc->SetTextColor(hiliteColour_);
      dc->DrawText(text, &copy, format);
    }
    dc->SetTextColor(colour);
    dc->DrawText(text, &rect, format);
  }
  dc->SelectObject(oldFont);
}

void CLinkLabel::OnClick() {
  // Notifying the parent takes precedence over opening anything. SendMessage returns only after
  // the parent has handled it, so the header can live on the stack.
  if (notifyParent_) {
    NMHDR header{GetSafeHwnd(), UINT_PTR(GetDlgCtrlID()), NM_LINKCLICK};
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_NOTIFY, WPARAM(header.idFrom), LPARAM(&header));
    return;
  }
  CString text;
  GetWindowText(text);
  if (linkKind_ == kAddressLink) {
    // A stored address wins; otherwise the caption itself is opened.
    ShellExecute(nullptr, "open", linkAddress_.IsEmpty() ? text : linkAddress_, nullptr, nullptr, SW_SHOWNORMAL);
  } else if (linkKind_ == kMailLink) {
    const std::string mail = std::string("mailto:") + static_cast<LPCTSTR>(text);
    ShellExecute(nullptr, nullptr, mail.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }
}

LRESULT CLinkLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT:
      // A transparent label draws straight onto the window, so what is already there stays visible
      // around the text.
      if (transparent_) {
        CPaintDC paint(this);
        PaintTo(&paint);
      } else {
        PaintBuffered(this, [this](CDC* dc) { PaintTo(dc); });
      }
      return 0;
    case WM_TIMER:
      if (wParam == kFlashTimer) {
        flashState_ = !flashState_;
        Invalidate();
        // The parent's area under the label is repainted too; otherwise a transparent label would
        // draw each flash state over the last.
        if (CWnd* parent = GetParent()) {
          CRect area;
          GetWindowRect(&area);
          parent->ScreenToClient(&area);
          parent->InvalidateRect(&area);
        }
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      OnClick();
      break;
    case WM_SYSCOLORCHANGE:
      // The brush keeps the colour it was made with, so it must be remade when the system colours
      // change.
      systemBrush_.DeleteObject();
      systemBrush_.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
      break;
    case WM_NCDESTROY:
      // The timer ends with the window; clearing the flag lets a newly attached window start its
      // own.
      flashTimer_ = false;
      break;
    default:
      break;
  }
  return CStatic::WindowProc(message, wParam, lParam);
}

BOOL SetLayeredTransparency(HWND hwnd, DWORD exStyle) {
  // The layered style must be set before the attributes, or that call fails. exStyle replaces all
  // extended bits, so the caller passes the ones to keep. Alpha 180 of 255 is about 71 percent
  // opaque.
  SetWindowLong(hwnd, GWL_EXSTYLE, LONG(exStyle | WS_EX_LAYERED));
  return SetLayeredWindowAttributes(hwnd, 0, 180, LWA_ALPHA);
}
