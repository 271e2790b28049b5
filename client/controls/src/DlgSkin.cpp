/*
 * Paints the background of a dialog from a picture or, when none is loaded, from a gradient, and
 * supplies its tooltip texts. The setters mostly record state that OnEraseBkgnd reads later: it
 * builds background, overlay, caption and stamp in a memory bitmap and copies the result to the
 * window in one step. The same bitmap is then laid under statics and shaped children, which works
 * together with the null brush OnCtlColor hands out. Tooltip requests arrive through the message
 * map or OnNotify and end in a lookup by control id.
 */
#include "DlgSkin.h"

#include <algorithm>
#include <cstring>

#include "ClientDrawing.h"
#include "DrawingHelpers.h"
#include "PathUtils.h"
#include "plat/tooltip.h"

namespace {

// Control kinds of a colour message.
constexpr UINT kCtlColorDlg = WM_CTLCOLORDLG - WM_CTLCOLORMSGBOX;
// MFC hands OnCtlColor the message's offset from WM_CTLCOLORMSGBOX, not the message itself: 0x0138
// - 0x0132 gives 6 for statics.
constexpr UINT kCtlColorStatic = WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX;
// Matches the fixed szText array inside the tooltip structures, terminator included.
constexpr int kToolTipChars = 80;

// The tool flags of a tip request in either text form.
UINT ToolFlags(const NMHDR* header) {
  // The code decides the cast because uFlags lies behind szText, which is twice as long in bytes
  // in the wide structure. A header of some other code is read as the ANSI form, so callers check
  // the code first.
  return header->code == TTN_NEEDTEXTW ? reinterpret_cast<const NMTTDISPINFOW*>(header)->uFlags
                                       : reinterpret_cast<const NMTTDISPINFOA*>(header)->uFlags;
}

// A memory context with a compatible bitmap, released on scope exit.
struct MemoryCanvas {
  MemoryCanvas(HDC compatible, int width, int height) {
    // The sizes below are raised to at least 1 so that an empty client area still yields a bitmap
    // that can be selected and drawn on.
    dc = CreateCompatibleDC(compatible);
    bitmap = CreateCompatibleBitmap(compatible, std::max(width, 1), std::max(height, 1));
    old = SelectObject(dc, bitmap);
  }
  ~MemoryCanvas() {
    // GDI does not delete a bitmap that is still selected, so the old one goes back in before the
    // deletions.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

void FillColour(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

}  // namespace

// Both text forms of a tip request share one handler, which tells them apart by the code in the
// header.
BEGIN_MESSAGE_MAP(CDlgSkin, CDialog)
  ON_WM_QUERYNEWPALETTE()
  ON_WM_PALETTECHANGED()
  ON_WM_CTLCOLOR()
  ON_WM_ERASEBKGND()
  ON_WM_DESTROY()
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipNeedText)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipNeedText)
END_MESSAGE_MAP()

CDlgSkin::CDlgSkin(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

CDlgSkin::~CDlgSkin() = default;

void CDlgSkin::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

// Freeing has to come first, because it resets the mode to kTiled and would undo the new one. A
// null file or a failed load leaves the dialog without a picture and returns FALSE, yet mode and
// colour are kept.
BOOL CDlgSkin::SetBackgroundPicture(LPCTSTR file, int mode, COLORREF colour, BOOL fit) {
  FreeBackgroundPicture();
  backgroundMode_ = mode;
  backgroundColour_ = colour;
  backgroundLoaded_ = file && background_.LoadPictureFile(file);
  if (fit && backgroundLoaded_) FitWindowToBackground();
  return backgroundLoaded_;
}

// Follows the same order as SetBackgroundPicture and differs only in taking the picture from a
// bitmap resource.
BOOL CDlgSkin::SetBackgroundResource(UINT bitmapId, int mode, COLORREF colour, BOOL fit) {
  FreeBackgroundPicture();
  backgroundMode_ = mode;
  backgroundColour_ = colour;
  backgroundLoaded_ = background_.LoadFromResource(bitmapId);
  if (fit && backgroundLoaded_) FitWindowToBackground();
  return backgroundLoaded_;
}

// With the loaded flag cleared, OnEraseBkgnd falls back to the gradient or the default erase, and
// OnCtlColor returns the normal brushes again. Colour, overlay, caption and stamp settings
// survive.
void CDlgSkin::FreeBackgroundPicture() {
  backgroundMode_ = kTiled;
  backgroundLoaded_ = false;
  background_.Free();
}

void CDlgSkin::FitWindowToBackground() {
  // Before the window exists there is nothing to resize, so asking for a fit that early has no
  // effect.
  if (!backgroundLoaded_ || !m_hWnd) return;
  // The picture's size is applied to the whole window, borders included. SWP_NOMOVE makes the zero
  // position irrelevant, while the null insert-after handle equals HWND_TOP and raises the window.
  SetWindowPos(nullptr, 0, 0, background_.GetWidth(), background_.GetHeight(), SWP_NOMOVE);
}

// The requested flag stays set even when loading fails; painting therefore tests the loaded flag
// as well. A null file removes the overlay, and an existing window is repainted at once.
void CDlgSkin::SetOverlayPicture(LPCTSTR file) {
  overlay_.Free();
  if (file) {
    overlayRequested_ = true;
    overlayPath_ = file;
    overlayLoaded_ = overlay_.LoadPictureFile(file);
  } else {
    overlayRequested_ = false;
    overlayPath_ = "";
    overlayLoaded_ = false;
  }
  if (m_hWnd) Invalidate(TRUE);
}

void CDlgSkin::SetMaximizedBackground(BOOL on, LPCTSTR pictureFile, COLORREF colour) {
  maximizedFillOn_ = on != FALSE;
  maximizedColour_ = colour;
  // The picture is loaded successfully at most once: later calls change the switch and the colour
  // but keep the first picture. A failed load is tried again on the next call.
  if (pictureFile && *pictureFile && !maximizedPictureLoaded_) {
    maximizedPicturePath_ = pictureFile;
    maximizedPictureLoaded_ = maximizedPicture_.LoadPictureFile(pictureFile);
  }
}

// The gradient appears only while no background picture is loaded. The first parameter selects the
// shape in CGradientPainter::ColourAt; the second is passed along as the effect, which the painter
// ignores.
void CDlgSkin::SetGradientBackground(COLORREF colour1, COLORREF colour2, int parameter1, int parameter2) {
  gradientOn_ = true;
  gradientColour1_ = colour1;
  gradientColour2_ = colour2;
  gradientParameter1_ = parameter1;
  gradientParameter2_ = parameter2;
}

void CDlgSkin::SetCaptionBitmap(int x, int y, UINT bitmapId) {
  captionX_ = x;
  captionY_ = y;
  // A CBitmap can take a new handle only after the old one is gone. The loaded bitmap is drawn by
  // PaintFrame, so it shows in kFrame mode only, at a position whose fields SetCaptionText also
  // writes.
  captionBitmap_.DeleteObject();
  captionBitmapLoaded_ = captionBitmap_.LoadBitmap(bitmapId) != FALSE;
  captionKind_ = kCaptionBitmap;
}

void CDlgSkin::SetCaptionText(int x, int y, LPCTSTR text) {
  captionX_ = x;
  captionY_ = y;
  captionText_ = text ? text : "";
  captionKind_ = kCaptionAtPoint;
}

void CDlgSkin::SetCaptionTextRect(int left, int top, int right, int bottom, LPCTSTR text) {
  captionRect_.SetRect(left, top, right, bottom);
  captionText_ = text ? text : "";
  captionKind_ = kCaptionInRect;
}

void CDlgSkin::SetStampPicture(int x, int y, LPCTSTR file) {
  stampOn_ = true;
  stampX_ = x;
  stampY_ = y;
  // Only the path is kept. DrawStampPicture reads the file during each erase, so a replaced file
  // shows up at the next repaint.
  stampPath_ = file ? file : "";
}

void CDlgSkin::EnableToolTips(BOOL on) {
  if (m_hWnd) plat::EnableToolTipsFor(m_hWnd, on != FALSE);
}

// Ids and texts live in two parallel vectors, and an entry's index must be the same in both. When
// an id is added twice, lookups find the first entry.
void CDlgSkin::AddToolTip(UINT controlId, LPCTSTR text) {
  toolTipIds_.push_back(controlId);
  toolTipTexts_.emplace_back(text ? text : "");
}

void CDlgSkin::SetToolTipText(UINT controlId, LPCTSTR text) {
  auto it = std::find(toolTipIds_.begin(), toolTipIds_.end(), controlId);
  // An unknown id is ignored rather than added, so AddToolTip has to come before this call.
  if (it == toolTipIds_.end()) return;
  toolTipTexts_[static_cast<std::size_t>(it - toolTipIds_.begin())] = text ? text : "";
}

CString CDlgSkin::FindToolTipText(UINT controlId) const {
  auto it = std::find(toolTipIds_.begin(), toolTipIds_.end(), controlId);
  if (it == toolTipIds_.end()) return CString("");
  return toolTipTexts_[static_cast<std::size_t>(it - toolTipIds_.begin())];
}

// Without a picture the client area stands in, so callers get a usable width either way.
int CDlgSkin::GetBackgroundWidth() const {
  if (backgroundLoaded_) return background_.GetWidth();
  CRect client;
  GetClientRect(&client);
  return client.Width();
}

int CDlgSkin::GetBackgroundHeight() const {
  if (backgroundLoaded_) return background_.GetHeight();
  CRect client;
  GetClientRect(&client);
  return client.Height();
}

CRect CDlgSkin::GetInnerRect() const {
  // An explicitly set rectangle wins when it has a positive size; otherwise the area is derived
  // from the frame's edge pieces and the current client size.
  if (innerRect_.Width() > 0 && innerRect_.Height() > 0) return innerRect_;
  CRect client;
  GetClientRect(&client);
  const CRect top = frame_.GetPart(CSkinBorder::kTopEdge);
  const CRect left = frame_.GetPart(CSkinBorder::kLeftEdge);
  const CRect right = frame_.GetPart(CSkinBorder::kRightEdge);
  const CRect bottomRight = frame_.GetPart(CSkinBorder::kBottomRight);
  // The top edge's height is taken off the bottom as well.
  return CRect(left.right, top.bottom, client.Width() - right.Width(),
               client.Height() - bottomRight.Height() - top.Height());
}

// Builds a frame of any size from pieces of one picture: frame_ tells where each piece lies,
// background_ supplies the pixels. Later steps cover earlier ones, so the order of edges, corners,
// caption bitmap and inner fill matters.
void CDlgSkin::PaintFrame(HDC memory, int width, int height) {
  // Colour 0 means no fill, so plain black cannot be chosen as the fill colour.
  if (backgroundColour_ != 0) FillColour(memory, RECT{0, 0, width, height}, backgroundColour_);
  auto piece = [&](int index, int x, int y) {
    const CRect part = frame_.GetPart(index);
    background_.DrawPart(memory, x, y, part);
  };
  const CRect top = frame_.GetPart(CSkinBorder::kTopEdge);
  const CRect bottom = frame_.GetPart(CSkinBorder::kBottomEdge);
  const CRect left = frame_.GetPart(CSkinBorder::kLeftEdge);
  const CRect right = frame_.GetPart(CSkinBorder::kRightEdge);
  // A piece without width would never advance x and the loop would not end. A top edge 50 wide on
  // a 120 wide client is drawn at 0, 50 and 100, the last copy running past the border.
  if (top.Width() > 0) {
    for (int x = 0; x < width; x += top.Width()) piece(CSkinBorder::kTopEdge, x, 0);
  }
  if (bottom.Width() > 0) {
    for (int x = 0; x < width; x += bottom.Width()) piece(CSkinBorder::kBottomEdge, x, height - bottom.Height());
  }
  if (left.Height() > 0) {
    for (int y = 0; y < height; y += left.Height()) piece(CSkinBorder::kLeftEdge, 0, y);
  }
  if (right.Height() > 0) {
    for (int y = 0; y < height; y += right.Height()) piece(CSkinBorder::kRightEdge, width - right.Width(), y);
  }
  // The edge tiles start at 0 and run the full length, so the corners have to be drawn over their
  // ends.
  piece(CSkinBorder::kTopLeft, 0, 0);
  piece(CSkinBorder::kTopRight, width - frame_.GetPart(CSkinBorder::kTopRight).Width(), 0);
  piece(CSkinBorder::kBottomLeft, 0, height - frame_.GetPart(CSkinBorder::kBottomLeft).Height());
  const CRect bottomRight = frame_.GetPart(CSkinBorder::kBottomRight);
  piece(CSkinBorder::kBottomRight, width - bottomRight.Width(), height - bottomRight.Height());
  if (captionBitmapLoaded_) DrawTransparentBitmap(captionBitmap_, memory, captionX_, captionY_, kSkinTransparent);
  // Done last, so edge tiles or parts of the caption bitmap that reach into the inner area are
  // covered.
  if (backgroundColour_ != 0 && innerRect_.Width() > 0) FillColour(memory, innerRect_, backgroundColour_);
}

// Returns TRUE once it has painted the client area itself, which tells Windows that no further
// erasing is needed; without a picture or gradient the default erase runs.
BOOL CDlgSkin::OnEraseBkgnd(CDC* dc) {
  HDC target = dc ? dc->GetSafeHdc() : nullptr;
  if (!target) return static_cast<BOOL>(Default());
  CRect client;
  GetClientRect(&client);
  const int W = client.Width();
  const int H = client.Height();

  if (backgroundLoaded_ && !background_.IsEmpty()) {
    const int w = background_.GetWidth();
    const int h = background_.GetHeight();
    MemoryCanvas canvas(target, W, H);
    bool filled = false;
    // In kFrame mode this fill takes the place of the frame, while the other listed modes draw
    // over it. The flag also decides below which picture is centred.
    if (maximizedFillOn_ && IsZoomed()) {
      FillColour(canvas.dc, client, maximizedColour_);
      filled = true;
    }
    switch (backgroundMode_) {
      case kAtOrigin:
        FillColour(canvas.dc, client, GetSysColor(COLOR_3DFACE));
        background_.Draw(canvas.dc, 0, 0);
        break;
      case kTiled:
        // Tiles start at the top left and the last ones are cut by the bitmap's edge: a picture
        // 100 wide on a client 250 wide is drawn at 0, 100 and 200.
        for (int y = 0; y < H; y += h) {
          for (int x = 0; x < W; x += w) background_.Draw(canvas.dc, x, y);
        }
        break;
      case kStretched:
        background_.StretchDraw(canvas.dc, 0, 0, W, H);
        break;
      case kCentred:
        // What the picture leaves uncovered shows the dialog's face colour.
        FillColour(canvas.dc, client, GetSysColor(COLOR_3DFACE));
        // A picture larger than the client gets a negative offset and loses the same amount on
        // both sides: 400 wide on 300 starts at -50.
        background_.Draw(canvas.dc, (W - w) / 2, (H - h) / 2);
        break;
      case kFrame:
        if (!filled) PaintFrame(canvas.dc, W, H);
        break;
      default:
        break;
    }
    // The maximized picture depends on this test too, so it appears only when an overlay is
    // requested, loaded and shown.
    if (overlayShown_ && overlayRequested_ && overlayLoaded_) {
      const CRect inner = GetInnerRect();
      if (filled && maximizedPictureLoaded_) {
        maximizedPicture_.Draw(canvas.dc, (W - maximizedPicture_.GetWidth()) / 2,
                               (H - maximizedPicture_.GetHeight()) / 2);
      } else {
        // Centred in the inner area, not the client: an inner area starting at 10 and 380 wide
        // puts an overlay 100 wide at 10 + 140 = 150.
        overlay_.Draw(canvas.dc, inner.left + (inner.Width() - overlay_.GetWidth()) / 2,
                      inner.top + (inner.Height() - overlay_.GetHeight()) / 2);
      }
    }
    DrawCaptionText(canvas.dc);
    DrawStampPicture(canvas.dc);
    BitBlt(target, 0, 0, W, H, canvas.dc, 0, 0, SRCCOPY);
    // The children get their share from the finished canvas, so this must follow all drawing and
    // run before the canvas goes out of scope.
    ShowSkinUnderChildren(canvas.dc);
    return TRUE;
  }
  // Overlay, caption, stamp and the pass under the children belong to the picture path and are not
  // drawn on a gradient.
  if (gradientOn_) {
    MemoryCanvas canvas(target, W, H);
    CGradientPainter painter;
    painter.Paint(canvas.dc, client, gradientColour1_, gradientColour2_, gradientParameter1_, gradientParameter2_);
    BitBlt(target, 0, 0, W, H, canvas.dc, 0, 0, SRCCOPY);
    return TRUE;
  }
  return static_cast<BOOL>(Default());
}

void CDlgSkin::ShowSkinUnderChildren(HDC skin) {
  // The erase context leaves the children's rectangles out, but statics draw
  // with a null brush and shaped children leave their corners to the dialog:
  // the skin goes under them through the whole-window context.
  HDC window = ::GetWindowDC(m_hWnd);
  if (!window) return;
  CRect frame;
  GetWindowRect(&frame);
  // Becomes the client area's offset inside the whole window. With the window at (100, 100) and
  // its client area at (104, 126) on screen, the offset is (4, 26), and a child at client (10, 10)
  // is painted at (14, 36).
  CPoint origin(0, 0);
  ClientToScreen(&origin);
  origin.Offset(-frame.left, -frame.top);
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    char className[32] = {};
    GetClassName(child, className, sizeof(className));
    // GetWindowRgn copies into a region that must already exist. Only its result matters here:
    // ERROR means the child has no shape of its own.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    const bool shaped = ::GetWindowRgn(child, shape) != ERROR;
    DeleteObject(shape);
    // Other unshaped children paint their full rectangle themselves. Window class names ignore
    // case, hence the comparison without it.
    if (!::IsWindowVisible(child) || (!shaped && strcasecmp(className, "Static") != 0)) continue;
    CRect rect;
    ::GetWindowRect(child, &rect);
    ScreenToClient(&rect);
    // The canvas has the size of the client area, so the child's client coordinates serve directly
    // as the source position.
    BitBlt(window, origin.x + rect.left, origin.y + rect.top, rect.Width(), rect.Height(), skin, rect.left, rect.top,
           SRCCOPY);
  }
  ::ReleaseDC(m_hWnd, window);
}

void CDlgSkin::DrawCaptionText(HDC dc) {
  if (captionKind_ < 0 || captionText_.IsEmpty()) return;
  // Starting from the default GUI font keeps the fields that are not replaced, such as the
  // character set, at sensible values.
  LOGFONT description{};
  GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof(description), &description);
  std::strncpy(description.lfFaceName, "Arial", LF_FACESIZE - 1);
  description.lfWeight = FW_BOLD;
  // A negative height asks for the character height without internal leading: 9 points at 96 dots
  // per inch give 9 * 96 / 72 = 12, so -12.
  description.lfHeight = -MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72);
  HFONT font = CreateFontIndirect(&description);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, RGB(255, 255, 255));
  if (captionKind_ == kCaptionAtPoint) {
    TextOut(dc, captionX_, captionY_, captionText_, captionText_.GetLength());
  } else {
    UINT format = DT_CENTER;
    // DT_VCENTER works only together with DT_SINGLELINE. Text with a line break after its first
    // character is thus centred across the box but starts at its top.
    if (captionText_.Find('\n') <= 0) format |= DT_SINGLELINE | DT_VCENTER;
    CRect box = captionRect_;
    DrawText(dc, captionText_, captionText_.GetLength(), &box, format);
  }
  // The context goes on to the stamp and the copy to the window, so its state is put back; the
  // font must also be deselected before it can be deleted.
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

void CDlgSkin::DrawStampPicture(HDC dc) {
  if (!stampOn_) return;
  CBitmap stamp;
  // A file that cannot be loaded simply draws nothing. The local CBitmap releases the picture on
  // return.
  if (LoadPictureFile(stampPath_, &stamp)) DrawTransparentBitmap(stamp, dc, stampX_, stampY_, kSkinTransparent);
}

HBRUSH CDlgSkin::OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
  // The base class runs first so that its colours and brush are ready for the cases that keep the
  // normal look.
  HBRUSH normal = CDialog::OnCtlColor(dc, control, ctlColor);
  if (!backgroundLoaded_) return normal;
  if (ctlColor == kCtlColorStatic) {
    char className[64] = {};
    if (control) GetClassName(control->m_hWnd, className, sizeof(className));
    // A trackbar also asks for its background with the static colour message. It keeps the normal
    // brush, since a null brush would leave its background unpainted.
    if (strcasecmp(className, "msctls_trackbar32") == 0) return normal;
    if (dc) dc->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  // OnEraseBkgnd already paints the dialog's surface, so a brush here could only cover the skin.
  if (ctlColor == kCtlColorDlg) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  return normal;
}

// Returns TRUE and repaints only when realizing changed some palette entries. The previous palette
// is selected again before the context is released.
BOOL CDlgSkin::RealizeBackgroundPalette(bool inBackground) {
  CPalette* palette = background_.GetPalette();
  if (!palette || !palette->m_hObject) return FALSE;
  HDC dc = ::GetDC(m_hWnd);
  HPALETTE old = SelectPalette(dc, *palette, inBackground);
  const UINT changed = RealizePalette(dc);
  SelectPalette(dc, old, TRUE);
  ::ReleaseDC(m_hWnd, dc);
  if (changed) Invalidate(TRUE);
  return changed ? TRUE : FALSE;
}

BOOL CDlgSkin::OnQueryNewPalette() {
  if (!background_.GetPalette()) return static_cast<BOOL>(Default());
  return RealizeBackgroundPalette(false);
}

void CDlgSkin::OnPaletteChanged(CWnd* changer) {
  const HWND other = changer ? changer->m_hWnd : nullptr;
  // Answering a change that this window or one of its children caused would start another round of
  // palette messages, so those go to the default handling.
  if (!background_.GetPalette() || other == m_hWnd || ::IsChild(m_hWnd, other)) {
    Default();
    return;
  }
  RealizeBackgroundPalette(true);
}

void CDlgSkin::OnDestroy() {
  CDialog::OnDestroy();
  // A dialog that is created again needs a new SetCaptionBitmap call, whereas the background
  // picture stays loaded.
  if (captionBitmapLoaded_) {
    captionBitmap_.DeleteObject();
    captionBitmapLoaded_ = false;
  }
}

BOOL CDlgSkin::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Tools given as window handles carry the handle as their id, outside the
  // range of control ids the message map covers.
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  // Caught before the base class consults the message map. The handler ignores its first argument,
  // so 0 will do.
  if (header && (header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW) &&
      (ToolFlags(header) & TTF_IDISHWND)) {
    return OnToolTipNeedText(0, header, pResult);
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

// The request counts as handled even when no text is known; the tip then gets an empty string.
BOOL CDlgSkin::OnToolTipNeedText(UINT, NMHDR* header, LRESULT* result) {
  if (!header) return FALSE;
  const UINT id = ToolTipRequestControlId(header);
  AnswerToolTipText(header, id != 0 ? FindToolTipText(id) : CString(""));
  if (result) *result = 0;
  return TRUE;
}

UINT ToolTipRequestControlId(const NMHDR* header) {
  UINT_PTR id = header->idFrom;
  // GetDlgCtrlID returns 0 when it fails, which the handler treats as a tool without text.
  if (ToolFlags(header) & TTF_IDISHWND) id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
  return static_cast<UINT>(id);
}

// The header must belong to a tip request, because every code except TTN_NEEDTEXTA is filled in as
// the wide form.
void AnswerToolTipText(NMHDR* header, const CString& text) {
  auto* ansi = reinterpret_cast<NMTTDISPINFOA*>(header);
  auto* wide = reinterpret_cast<NMTTDISPINFOW*>(header);
  if (header->code == TTN_NEEDTEXTA) {
    // At most 79 bytes and the terminator, never splitting a character.
    int length = std::min(text.GetLength(), kToolTipChars - 1);
    // UTF-8 continuation bytes have 10 as their top bits. If a two-byte character occupies bytes
    // 78 and 79 of a longer text, the cut at 79 falls on a continuation byte and moves back to 78,
    // dropping the character whole.
    while (length > 0 && length < text.GetLength() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
      --length;
    }
    std::memcpy(ansi->szText, static_cast<LPCTSTR>(text), static_cast<std::size_t>(length));
    ansi->szText[length] = '\0';
    // The pointer refers to the buffer inside the request itself, which is still valid after this
    // function and its CString are gone.
    ansi->lpszText = ansi->szText;
  } else {
    NarrowToWide(text, wide->szText, static_cast<int>(sizeof(wide->szText)));
    wide->lpszText = wide->szText;
  }
}
