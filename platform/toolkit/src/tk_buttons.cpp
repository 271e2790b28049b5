// URL link, colour and check-box buttons.
#include <algorithm>

#include "plat/afxdlgs.h"
#include "plat/toolkit.h"
#include "tk_draw.h"

// Gives standard buttons and a combo box their toolkit behaviour by handling painting and some
// input, and leaving the rest to the base class. The link and check-box buttons let CButton
// process the click, while the colour button opens a palette window whose choice comes back
// through Choose and goes to the parent as BN_CLICKED. The button and its palette point at each
// other: the palette clears m_popup when its window goes, and the button destroys an open palette
// in its own WM_DESTROY. Fonts, brushes and pictures made here are also deleted here.
IMPLEMENT_DYNAMIC(CTkURLLinkButton, CButton)
IMPLEMENT_DYNAMIC(CTkColorButton, CButton)
IMPLEMENT_DYNAMIC(CTkButton, CButton)
IMPLEMENT_DYNAMIC(CTkFontComboBox, CComboBox)

namespace {

constexpr COLORREF kLink = RGB(0, 102, 204);
constexpr COLORREF kVisited = RGB(128, 0, 128);

// Text beyond 1023 characters is cut off, as the buffer keeps one place for the terminator.
std::string TextOf(HWND hwnd) {
  char text[1024] = {};
  ::GetWindowText(hwnd, text, sizeof text);
  return text;
}

// Works on a copy of the font's description, so the control's own font stays as it is. A control
// without a font gets the default GUI font. The caller owns the result and must delete it.
HFONT UnderlinedFont(HWND hwnd) {
  LOGFONT lf{};
  HFONT base = reinterpret_cast<HFONT>(::SendMessage(hwnd, WM_GETFONT, 0, 0));
  ::GetObject(base ? static_cast<HGDIOBJ>(base) : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  lf.lfUnderline = TRUE;
  return CreateFontIndirect(&lf);
}

}  // namespace

// ----- link button

CTkURLLinkButton::CTkURLLinkButton() = default;

void CTkURLLinkButton::PreSubclassWindow() { CButton::PreSubclassWindow(); }

// Measures the text in the underlined font and resizes the window without moving it. Without a
// window it does nothing.
void CTkURLLinkButton::SizeToContent(BOOL) {
  if (!m_hWnd) return;
  HDC dc = ::GetDC(m_hWnd);
  HFONT font = UnderlinedFont(m_hWnd);
  HGDIOBJ old = SelectObject(dc, font);
  const std::string text = TextOf(m_hWnd);
  // DT_CALCRECT changes this rectangle to the size of the text. Multi-line text wraps at 200
  // pixels, while a single line has ample room. Text measured as 90 by 14 gives a window of 92 by
  // 16.
  RECT r{0, 0, m_bMultilineText ? 200 : 10000, 0};
  DrawText(dc, text.c_str(), -1, &r, DT_CALCRECT | (m_bMultilineText ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  DeleteObject(font);
  ::ReleaseDC(m_hWnd, dc);
  SetWindowPos(nullptr, 0, 0, r.right + 2, r.bottom + 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CTkURLLinkButton::Draw(HDC dc) {
  RECT rc;
  ::GetClientRect(m_hWnd, &rc);
  plat::tk::FillControlBackground(m_hWnd, dc, WM_CTLCOLORBTN);
  HFONT font = m_bAlwaysUnderlineText ? UnderlinedFont(m_hWnd) : nullptr;
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, m_bVisited ? kVisited : kLink);
  const std::string text = TextOf(m_hWnd);
  UINT format = DT_NOPREFIX | DT_LEFT;
  format |= m_bMultilineText ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
  DrawText(dc, text.c_str(), -1, &rc, format);
  // The font must be out of the device context before it can be deleted. The stock font, used when
  // font is null, is not deleted.
  SelectObject(dc, old);
  if (font) DeleteObject(font);
  if (::GetFocus() == m_hWnd) DrawFocusRect(dc, &rc);
}

LRESULT CTkURLLinkButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      Draw(dc);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Reporting the background as erased avoids flicker, since Draw fills it during WM_PAINT.
      return 1;
    case WM_LBUTTONUP: {
      RECT rc;
      ::GetClientRect(m_hWnd, &rc);
      const bool inside = PtInRect(&rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE;
      // Capture tells whether the press began on this button. It has to be read before the base
      // class handles the release, because that gives the capture up.
      const bool wasPressed = ::GetCapture() == m_hWnd;
      const LRESULT r = CButton::WindowProc(message, wParam, lParam);  // BN_CLICKED to the parent
      if (inside && wasPressed && m_bDefaultClickProcess) {
        // The prefix goes in front of either source: with no URL set, the visible text serves as
        // the address.
        const std::string target = m_prefix + (m_url.empty() ? TextOf(m_hWnd) : m_url);
        ShellExecute(m_hWnd, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        m_bVisited = TRUE;
        Invalidate();
      }
      return r;
    }
    default:
      return CButton::WindowProc(message, wParam, lParam);
  }
}

// ----- colour button and its palette

namespace {
constexpr int kCell = 18;
constexpr int kRow = 22;
constexpr int kMargin = 2;
constexpr char kPaletteClass[] = "TkColorPalette";

const std::vector<COLORREF>& DefaultPalette() {
  static const std::vector<COLORREF> colours = {
      RGB(0, 0, 0),       RGB(153, 51, 0),    RGB(51, 51, 0),     RGB(0, 51, 0),      RGB(0, 51, 102),
      RGB(0, 0, 128),     RGB(51, 51, 153),   RGB(51, 51, 51),    RGB(128, 0, 0),     RGB(255, 102, 0),
      RGB(128, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 128),   RGB(0, 0, 255),     RGB(102, 102, 153),
      RGB(128, 128, 128), RGB(255, 0, 0),     RGB(255, 153, 0),   RGB(153, 204, 0),   RGB(51, 153, 102),
      RGB(51, 204, 204),  RGB(51, 102, 255),  RGB(128, 0, 128),   RGB(153, 153, 153), RGB(255, 0, 255),
      RGB(255, 204, 0),   RGB(255, 255, 0),   RGB(0, 255, 0),     RGB(0, 255, 255),   RGB(0, 204, 255),
      RGB(153, 51, 102),  RGB(192, 192, 192), RGB(255, 153, 204), RGB(255, 204, 153), RGB(255, 255, 153),
      RGB(204, 255, 204), RGB(204, 255, 255), RGB(153, 204, 255), RGB(204, 153, 255), RGB(255, 255, 255)};
  return colours;
}
}  // namespace

// Lays out, paints and runs the palette window for one button. It keeps no copy of the colours or
// options but reads them from the button, so the button must outlive it. ShowPalette makes the
// object, and Proc deletes it once the window is destroyed.
struct TkColorPalette {
  CTkColorButton* button = nullptr;

  const std::vector<COLORREF>& Colours() const {
    return button->m_palette.empty() ? DefaultPalette() : button->m_palette;
  }
  int Rows() const {
    const int count = static_cast<int>(Colours().size());
    // Rounds up so that a partly filled last row counts: 40 colours in 8 columns make 5 rows, 41
    // make (41 + 7) / 8 = 6.
    return (count + button->m_columns - 1) / button->m_columns;
  }
  int GridTop() const { return kMargin + (button->m_hasAutomatic ? kRow : 0); }
  // With 40 colours, 8 columns and both extra entries, the width is 8 * 18 + 4 = 148 and the
  // height is 24 + 90 + 22 + 2 = 138. The minimum of 80 leaves room for the labels when there are
  // few columns.
  SIZE Size() const {
    const int width = std::max(button->m_columns * kCell, 80) + 2 * kMargin;
    const int height = GridTop() + Rows() * kCell + (button->m_hasOther ? kRow : 0) + kMargin;
    return SIZE{width, height};
  }
  // Client rectangle of an entry: -1 "Automatic", -2 "Other...", else a colour.
  RECT Cell(int index) const {
    const SIZE size = Size();
    if (index == -1) return RECT{kMargin, kMargin, size.cx - kMargin, kMargin + kRow - 2};
    if (index == -2) {
      const int top = GridTop() + Rows() * kCell;
      return RECT{kMargin, top + 2, size.cx - kMargin, top + kRow};
    }
    // Colours fill the grid row by row. With 8 columns and an automatic entry, index 10 is column
    // 2 of row 1, so its corner is at x = 2 + 36 = 38 and y = 24 + 18 = 42.
    const int x = kMargin + (index % button->m_columns) * kCell;
    const int y = GridTop() + (index / button->m_columns) * kCell;
    return RECT{x, y, x + kCell, y + kCell};
  }
  // Returns the same indexes that Cell takes, or -3 for a point on the margin or in an unused part
  // of the grid. The two special entries are tested only when enabled, because Cell returns a
  // rectangle for them either way.
  int HitTest(POINT p) const {
    if (button->m_hasAutomatic) {
      RECT r = Cell(-1);
      if (PtInRect(&r, p)) return -1;
    }
    if (button->m_hasOther) {
      RECT r = Cell(-2);
      if (PtInRect(&r, p)) return -2;
    }
    for (int i = 0; i < static_cast<int>(Colours().size()); ++i) {
      RECT r = Cell(i);
      if (PtInRect(&r, p)) return i;
    }
    return -3;
  }
  void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    HBRUSH face = CreateSolidBrush(RGB(245, 245, 245));
    FillRect(dc, &rc, face);
    DeleteObject(face);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    HBRUSH frame = CreateSolidBrush(RGB(128, 128, 128));
    if (button->m_hasAutomatic) {
      RECT r = Cell(-1);
      RECT swatch{r.left + 3, r.top + 3, r.left + 17, r.bottom - 3};
      HBRUSH b = CreateSolidBrush(button->m_automatic);
      FillRect(dc, &swatch, b);
      DeleteObject(b);
      FrameRect(dc, &swatch, frame);
      RECT label{r.left + 22, r.top, r.right, r.bottom};
      DrawText(dc, button->m_automaticLabel.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    for (int i = 0; i < static_cast<int>(Colours().size()); ++i) {
      RECT r = Cell(i);
      // Drawing the swatch 2 pixels in on each side leaves gaps between colours, yet HitTest uses
      // the full cell, so a click in a gap still picks its colour.
      InflateRect(&r, -2, -2);
      HBRUSH b = CreateSolidBrush(Colours()[i]);
      FillRect(dc, &r, b);
      DeleteObject(b);
      FrameRect(dc, &r, frame);
    }
    if (button->m_hasOther) {
      RECT r = Cell(-2);
      DrawText(dc, button->m_otherLabel.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    FrameRect(dc, &rc, frame);
    DeleteObject(frame);
    SelectObject(dc, oldFont);
    ::EndPaint(hwnd, &ps);
  }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TkColorPalette*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    // Messages sent during creation arrive before ShowPalette has stored the object, so they get
    // default handling. The same holds for messages after WM_NCDESTROY has cleared the pointer.
    if (!self) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
      case WM_PAINT:
        self->Paint(hwnd);
        return 0;
      case WM_MOUSEACTIVATE:
        // A click in the palette must not take activation away from the window the user was
        // working in.
        return MA_NOACTIVATE;
      case WM_LBUTTONDOWN: {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        // The palette holds the mouse capture, so presses outside it arrive here too. The
        // coordinates are signed, and a press to the left or above is negative.
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (!PtInRect(&rc, p)) {
          ::DestroyWindow(hwnd);  // a click elsewhere closes the palette
          return 0;
        }
        const int hit = self->HitTest(p);
        // A press between entries leaves the palette open.
        if (hit == -3) return 0;
        // Everything needed is taken before the window (and this object) goes.
        CTkColorButton* button = self->button;
        // The automatic entry yields its actual colour, so GetColor returns that value afterwards
        // and not CLR_DEFAULT.
        const COLORREF picked = hit >= 0 ? self->Colours()[hit] : button->m_automatic;
        ::DestroyWindow(hwnd);
        if (hit == -2) {
          CHOOSECOLOR cc{};
          cc.lStructSize = sizeof cc;
          cc.hwndOwner = ::GetParent(button->m_hWnd);
          // CLR_DEFAULT is a marker and no real colour, so the dialog starts from the automatic
          // colour in that case.
          cc.rgbResult = button->m_colour == CLR_DEFAULT ? button->m_automatic : button->m_colour;
          cc.lpCustColors = CColorDialog::GetSavedCustomColors();
          cc.Flags = CC_FULLOPEN | CC_RGBINIT;
          // Cancelling the dialog leaves the colour unchanged and sends the parent nothing.
          if (ChooseColor(&cc)) button->Choose(cc.rgbResult);
        } else {
          button->Choose(picked);
        }
        return 0;
      }
      case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) ::DestroyWindow(hwnd);
        return 0;
      case WM_NCDESTROY:
        // Clearing the handle lets the next ShowPalette open a new window. The comparison leaves a
        // handle to a different window alone.
        if (self->button && self->button->m_popup == hwnd) self->button->m_popup = nullptr;
        if (::GetCapture() == hwnd) ::ReleaseCapture();
        // The pointer is cleared before the object is deleted, so no later message can reach freed
        // memory.
        SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
        delete self;
        return DefWindowProc(hwnd, msg, wParam, lParam);
      default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
  }
};

void CTkColorButton::SetColor(COLORREF colour) {
  m_colour = colour;
  if (m_hWnd) Invalidate();
}

void CTkColorButton::EnableAutomaticButton(LPCTSTR label, COLORREF automatic, BOOL enable) {
  m_hasAutomatic = enable != FALSE;
  m_automaticLabel = label ? label : "";
  m_automatic = automatic;
}

void CTkColorButton::EnableOtherButton(LPCTSTR label, BOOL, BOOL enable) {
  m_hasOther = enable != FALSE;
  m_otherLabel = label ? label : "";
}

// The colour is stored before the parent is told, so a handler for the click can call GetColor and
// get the new choice. SendMessage returns only after that handler has run.
void CTkColorButton::Choose(COLORREF colour) {
  SetColor(colour);
  HWND parent = ::GetParent(m_hWnd);
  if (parent)
    ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
}

void CTkColorButton::ShowPalette() {
  if (m_popup && ::IsWindow(m_popup)) return;
  // A function-level static runs its initialiser once, so the window class is registered on the
  // first opening and shared by all colour buttons.
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = &TkColorPalette::Proc;
    wc.lpszClassName = kPaletteClass;
    RegisterClass(&wc);
    return true;
  }();
  (void)registered;
  auto* palette = new TkColorPalette{this};
  const SIZE size = palette->Size();
  RECT wr;
  GetWindowRect(&wr);
  const SIZE screen = plat::GetScreenSize();
  // Keeps the palette within the screen's width. The inner max stops the upper bound from falling
  // below 0 on a screen narrower than the palette, which std::clamp does not permit.
  const int x = std::clamp(static_cast<int>(wr.left), 0, std::max(0, static_cast<int>(screen.cx) - size.cx));
  int y = wr.bottom;
  // Without room below, the palette opens above the button. On a screen 768 high, a button from
  // 700 to 723 and a palette of 138 would reach 861, so the top becomes 700 - 138 = 562.
  if (y + size.cy > screen.cy) y = std::max(0, static_cast<int>(wr.top) - size.cy);
  m_popup = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kPaletteClass, "", WS_POPUP, x, y, size.cx, size.cy,
                           m_hWnd, nullptr, nullptr, nullptr);
  if (!m_popup) {
    // The window never received the object in this case, so Proc can't delete it.
    delete palette;
    return;
  }
  SetWindowLongPtr(m_popup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(palette));
  ::ShowWindow(m_popup, SW_SHOWNOACTIVATE);
  ::SetCapture(m_popup);
}

LRESULT CTkColorButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      // The press does not reach CButton, and neither does the release below, so opening the
      // palette sends no BN_CLICKED. The parent hears one only from Choose.
      ShowPalette();
      return 0;
    case WM_LBUTTONUP:
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE || wParam == VK_RETURN || wParam == VK_DOWN) {
        ShowPalette();
        return 0;
      }
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      RECT rc;
      ::GetClientRect(m_hWnd, &rc);
      if (rc.right > 0 && rc.bottom > 0) {
        HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
        FillRect(dc, &rc, face);
        RECT swatch = rc;
        InflateRect(&swatch, -3, -3);
        HBRUSH b = CreateSolidBrush(m_colour == CLR_DEFAULT ? m_automatic : m_colour);
        FillRect(dc, &swatch, b);
        DeleteObject(b);
        HBRUSH frame = CreateSolidBrush(RGB(128, 128, 128));
        FrameRect(dc, &rc, frame);
        DeleteObject(frame);
      }
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      // The palette holds a pointer to this button and must not outlive it.
      if (m_popup && ::IsWindow(m_popup)) ::DestroyWindow(m_popup);
      break;
    default:
      break;
  }
  return CButton::WindowProc(message, wParam, lParam);
}

// ----- check-box button with pictures

CTkButton::~CTkButton() {
  if (m_unchecked) DeleteObject(m_unchecked);
  if (m_checked) DeleteObject(m_checked);
}

// The two pictures load independently, and one that fails to load keeps its former bitmap. Detach
// hands the bitmap over to the member, since the local CBitmap would otherwise delete it on
// return.
void CTkButton::SetCheckImages(UINT uncheckedId, UINT checkedId) {
  CBitmap unchecked, checked;
  if (unchecked.LoadBitmap(uncheckedId)) {
    if (m_unchecked) DeleteObject(m_unchecked);
    m_unchecked = static_cast<HBITMAP>(unchecked.Detach());
  }
  if (checked.LoadBitmap(checkedId)) {
    if (m_checked) DeleteObject(m_checked);
    m_checked = static_cast<HBITMAP>(checked.Detach());
  }
  if (m_hWnd) Invalidate();
}

void CTkButton::Draw(HDC dc) {
  RECT rc;
  ::GetClientRect(m_hWnd, &rc);
  plat::tk::FillControlBackground(m_hWnd, dc, WM_CTLCOLORBTN);
  const bool checked = GetCheck() == BST_CHECKED;
  HBITMAP picture = checked ? m_checked : m_unchecked;
  // Text starts 5 pixels after the 13-pixel drawn box. With a picture it starts 4 pixels after
  // that picture, so a 16-pixel bitmap puts it at 20.
  int textLeft = rc.left + 18;
  if (picture) {
    BITMAP bm{};
    GetObject(picture, sizeof bm, &bm);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, picture);
    const int y = (rc.bottom - bm.bmHeight) / 2;
    // Magenta pixels of the picture are left out, so the control's background shows through.
    TransparentBlt(dc, rc.left, y, bm.bmWidth, bm.bmHeight, memory, 0, 0, bm.bmWidth, bm.bmHeight, RGB(255, 0, 255));
    SelectObject(memory, old);
    DeleteDC(memory);
    textLeft = rc.left + bm.bmWidth + 4;
  } else {
    // Without a picture for the current state, a plain box is drawn, centred by height: in a
    // control 21 high it spans 4 to 17. The check mark is a filled 7 by 7 square inside it.
    RECT box{rc.left, (rc.bottom - 13) / 2, rc.left + 13, (rc.bottom - 13) / 2 + 13};
    HBRUSH frame = CreateSolidBrush(RGB(80, 80, 80));
    FrameRect(dc, &box, frame);
    if (checked) {
      InflateRect(&box, -3, -3);
      FillRect(dc, &box, frame);
    }
    DeleteObject(frame);
  }
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled() ? RGB(0, 0, 0) : RGB(150, 150, 150));
  RECT text{textLeft, rc.top, rc.right, rc.bottom};
  const std::string label = TextOf(m_hWnd);
  DrawText(dc, label.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  SelectObject(dc, oldFont);
}

LRESULT CTkButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    Draw(dc);
    ::EndPaint(m_hWnd, &ps);
    return 0;
  }
  if (message == WM_ERASEBKGND) return 1;
  return CButton::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Font faces.

int CTkFontComboBox::FillFonts() {
  // Emptying the list first keeps a second call from adding each face twice. It also drops the
  // selection and faces added by SelectFont.
  ResetContent();
  for (const std::string& face : plat::InstalledFontFaces()) AddString(face.c_str());
  return GetCount();
}

BOOL CTkFontComboBox::SelectFont(LPCTSTR face) {
  if (!face || !*face) return FALSE;
  int index = FindStringExact(-1, face);
  if (index < 0) {
    // A face not in the list goes before the first entry that does not sort below it, ignoring
    // case, which keeps the order. Adding Georgia to Arial, Courier and Verdana passes two entries
    // and inserts at 2.
    int at = 0;
    CString item;
    while (at < GetCount() && (GetLBText(at, item), item.CompareNoCase(face) < 0)) ++at;
    index = InsertString(at, face);
  }
  return index >= 0 && SetCurSel(index) == index;
}

CString CTkFontComboBox::GetSelFont() const {
  CString face;
  const int index = GetCurSel();
  // Without a selection the index is negative and the string stays empty.
  if (index >= 0) GetLBText(index, face);
  return face;
}
