/*
 * Draws a push button from a bitmap strip whose equal-width frames stand for the button states,
 * optionally cutting the window to the shape of the first frame. Creation measures the strip,
 * builds the region and makes an owner-draw control; after that DrawItem composes every layer in
 * an off-screen bitmap and copies it out once. Setters mostly store values and request a repaint,
 * timers request repaints for blinking, and mouse tracking drives the hover state. The command
 * button on top of this posts its two stored values to the parent when the mouse is released
 * inside its shape.
 */
#include "SkinButton.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ClientDrawing.h"
#include "SkinButtonInfo.h"
#include "plat/tooltip.h"

namespace {

constexpr COLORREF kImageListMask = RGB(255, 1, 255);
// Hover time in milliseconds for TrackMouseEvent; a short one makes the hover picture follow the
// pointer almost at once.
constexpr DWORD kHoverMs = 10;
constexpr UINT kFirstTableButtonId = 4357;
constexpr const char* kButtonFace = "\xeb\x8f\x8b\xec\x9d\x8c";  // the dialog face of the skin

}  // namespace

BEGIN_MESSAGE_MAP(CSkinButton, CButton)
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_WM_CREATE()
  ON_WM_LBUTTONUP()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONDOWN()
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_WM_MOUSEHOVER()
  ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CSkinButton::CSkinButton() {
  // Until SetStateColour replaces them, these fill the transparent parts of the picture with the
  // system button colour.
  std::fill(std::begin(stateColours_), std::end(stateColours_), GetSysColor(COLOR_BTNFACE));
}

CSkinButton::~CSkinButton() {
  if (cursor_) DestroyCursor(cursor_);
  // Once a window has taken the region, region_ is null, so a region still held here belongs to
  // this object and must be freed.
  if (region_ && !m_hWnd) DeleteObject(region_);
}

int CSkinButton::FrameForState(int frameCount, int state) {
  // The row is frameCount - 1 and the column is the state. A state with no frame of its own falls
  // back to frame 0, and a four-frame strip runs backwards: state 0 uses frame 3, state 3 uses
  // frame 0. Out-of-range input gives -1, which makes DrawItem leave out the picture.
  static const int kFrames[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {2, 1, 0, 0}, {3, 2, 1, 0}};
  if (frameCount < 1 || frameCount > 4 || state < 0 || state > 3) return -1;
  return kFrames[frameCount - 1][state];
}

bool CSkinButton::LoadStrip(CBitmap& strip) const {
  if (fromResource_) return strip.LoadBitmap(resourceId_) != FALSE;
  return LoadPictureFile(pictureFile_, &strip) != FALSE;
}

BOOL CSkinButton::CreateFromFile(DWORD style, int x, int y, LPCTSTR file, int frameCount, BOOL shaped, int cursorId,
                                 CWnd* parent, UINT id, int spare) {
  pictureFile_ = file ? file : "";
  fromResource_ = false;
  CBitmap strip;
  // 0 means no cursor was asked for. The result is not checked, so a cursor that fails to load
  // does not stop the button from being created.
  if (cursorId != 0) SetCursorId(cursorId);
  if (!LoadPictureFile(pictureFile_, &strip)) return FALSE;
  return CreateFromStrip(strip, style, x, y, frameCount, shaped, cursorId, parent, id, spare);
}

BOOL CSkinButton::CreateFromBitmap(DWORD style, int x, int y, UINT bitmapId, int frameCount, BOOL shaped,
                                   int cursorId, CWnd* parent, UINT id, int spare) {
  resourceId_ = bitmapId;
  fromResource_ = true;
  CBitmap strip;
  if (cursorId != 0) SetCursorId(cursorId);
  if (!strip.LoadBitmap(bitmapId)) return FALSE;
  return CreateFromStrip(strip, style, x, y, frameCount, shaped, cursorId, parent, id, spare);
}

BOOL CSkinButton::CreateFromStrip(CBitmap& strip, DWORD style, int x, int y, int frameCount, BOOL shaped,
                                  int cursorId, CWnd* parent, UINT id, int spare) {
  (void)cursorId;
  frameCount_ = frameCount;
  shaped_ = shaped != FALSE;
  spare_ = spare;
  BITMAP info{};
  strip.GetBitmap(&info);
  // A strip 100 pixels wide with 4 frames gives frames of 25 pixels; a remainder from the division
  // is dropped.
  frameWidth_ = frameCount > 0 ? info.bmWidth / frameCount : info.bmWidth;
  frameHeight_ = info.bmHeight;
  if (region_) DeleteObject(region_);
  region_ = nullptr;
  if (shaped_) {
    region_ = CreateRegionFromBitmap(strip, kSkinTransparent);
    if (region_) {
      // Only the first frame shapes the window.
      HRGN rest = CreateRectRgn(frameWidth_, 0, frameWidth_ + info.bmWidth, info.bmHeight);
      // With 25-pixel frames in a 100-pixel strip, the rectangle from 25 to 125 is taken away,
      // which leaves x = 0 to 25.
      CombineRgn(region_, region_, rest, RGN_DIFF);
      DeleteObject(rest);
      RECT box{};
      GetRgnBox(region_, &box);
      // Window regions are measured from the window's own corner, so the shape is moved to 0,0 and
      // regionBox_ keeps only its size.
      OffsetRgn(region_, -box.left, -box.top);
      regionBox_.SetRect(0, 0, box.right - box.left, box.bottom - box.top);
    }
  }
  if (!region_) regionBox_.SetRect(0, 0, frameWidth_, frameHeight_);
  CRect place = regionBox_;
  place.OffsetRect(x, y);
  if (!CButton::Create("", style | BS_OWNERDRAW, place, parent, id)) return FALSE;
  // The control is subclassed after its creation, so the region is handed
  // over here rather than in its creation message.
  if (region_) {
    // SetWindowRgn passes ownership to the system. Clearing region_ afterwards keeps the
    // destructor and a later creation from deleting a region the window is using.
    SetWindowRgn(region_, TRUE);
    region_ = nullptr;
  }
  return TRUE;
}

int CSkinButton::OnCreate(LPCREATESTRUCT create) {
  const int result = CButton::OnCreate(create);
  // When the creation message does reach this class, the region is handed over here and
  // CreateFromStrip then finds region_ already null.
  if (result == 0 && region_) {
    SetWindowRgn(region_, TRUE);
    region_ = nullptr;
  }
  return result;
}

void CSkinButton::PreSubclassWindow() {
  CButton::PreSubclassWindow();
  // Covers a control that already existed and is being attached to this class; without owner-draw
  // style DrawItem would not be called.
  ModifyStyle(0, BS_OWNERDRAW);
}

HRGN CSkinButton::CopyWindowRegion() const {
  // GetWindowRgn copies into a region that must already exist. The caller owns the returned copy
  // and has to delete it; null means the window has no region.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  if (GetWindowRgn(copy) == ERROR) {
    DeleteObject(copy);
    return nullptr;
  }
  return copy;
}

void CSkinButton::SetBitmapFile(LPCTSTR path) {
  // A null path, or the file already in use under any letter case, changes nothing. The next paint
  // loads the new picture but keeps the frame size and count from creation, so its strip must have
  // the same layout.
  if (!path || (!fromResource_ && pictureFile_.CompareNoCase(path) == 0)) return;
  pictureFile_ = path;
  fromResource_ = false;
  if (m_hWnd) Invalidate();
}

void CSkinButton::SetBitmapResource(UINT id) {
  if (fromResource_ && resourceId_ == id) return;
  resourceId_ = id;
  fromResource_ = true;
  if (m_hWnd) Invalidate();
}

BOOL CSkinButton::SetCursorId(int id) {
  // The old cursor is released first, so after a failed load the button has none. An id of -1 just
  // removes the cursor and counts as success.
  if (cursor_) DestroyCursor(cursor_);
  cursor_ = nullptr;
  cursorId_ = id;
  if (id == -1) return TRUE;
  std::vector<BYTE> bytes;
  if (!plat::LoadBinaryResource(plat::ResourceKind::Cursor, static_cast<UINT>(id), bytes)) return FALSE;
  cursor_ = plat::CreateIconFromImageData(bytes.data(), bytes.size());
  return cursor_ != nullptr;
}

void CSkinButton::SetToolTip(UINT toolId, LPCTSTR text, CWnd* noticeWindow, UINT noticeMessage) {
  // With a notice window no tooltip is made: the text is kept in this object and sent to that
  // window on hover.
  if (noticeWindow) {
    std::strncpy(noticeText_, text ? text : "", kNoticeTextChars);
    // strncpy writes no terminator when the text fills the whole length, so the last place is set
    // by hand.
    noticeText_[kNoticeTextChars] = '\0';
    noticeWindow_ = noticeWindow->m_hWnd;
    noticeMessage_ = noticeMessage;
    return;
  }
  // The tooltip needs the button's window, so call this after creation. While a tooltip exists,
  // further calls change nothing.
  if (toolTip_ || !m_hWnd) return;
  toolTip_ = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, m_hWnd,
                            nullptr, nullptr, nullptr);
  if (!toolTip_) return;
  toolId_ = toolId;
  TOOLINFO tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = m_hWnd;
  tool.uId = toolId;
  GetClientRect(&tool.rect);
  tool.lpszText = const_cast<LPSTR>(text ? text : "");
  ::SendMessage(toolTip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool));
}

void CSkinButton::SetColourSwatchRect(int left, int top, int right, int bottom) {
  // Setting the rectangle is what turns the swatch on; SetColourSwatch alone only stores the
  // colour and repaints.
  swatchOn_ = true;
  swatchRect_.SetRect(left, top, right, bottom);
}

void CSkinButton::SetColourSwatch(COLORREF colour) {
  swatchColour_ = colour;
  if (m_hWnd) Invalidate();
}

void CSkinButton::SetCaption(LPCTSTR text, int left, int top, int right, int bottom, COLORREF colour, int pointSize,
                             BOOL bold) {
  caption_ = CString(text ? text : "").Left(kCaptionChars);
  captionRect_.SetRect(left, top, right, bottom);
  captionColour_ = colour;
  captionPointSize_ = pointSize;
  captionBold_ = bold != FALSE;
  if (m_hWnd) Invalidate();
}

void CSkinButton::SetIconResource(UINT id) {
  iconResourceId_ = id;
  if (m_hWnd) Invalidate();
}

void CSkinButton::SetStateColour(int state, COLORREF colour) {
  if (state >= 0 && state < 4) stateColours_[state] = colour;
}

void CSkinButton::StartBlink(int left, int top, int right, int bottom, COLORREF colourA, COLORREF colourB) {
  // Restarting the timer and the count makes a new blink begin with colourA for a full interval.
  // The timer belongs to this window, so the button must have been created.
  KillTimer(kBlinkTimer);
  blinkCounter_ = 0;
  blinkOn_ = true;
  blinkIsText_ = false;
  blinkRect_.SetRect(left, top, right, bottom);
  blinkColourA_ = colourA;
  blinkColourB_ = colourB;
  SetTimer(kBlinkTimer, kBlinkMs);
  Invalidate();
}

void CSkinButton::StartBlinkText(LPCTSTR text, int left, int top, int right, int bottom, COLORREF colourA,
                                 COLORREF colourB) {
  KillTimer(kBlinkTimer);
  blinkCounter_ = 0;
  blinkOn_ = true;
  blinkIsText_ = true;
  blinkText_ = text ? text : "";
  blinkRect_.SetRect(left, top, right, bottom);
  blinkColourA_ = colourA;
  blinkColourB_ = colourB;
  SetTimer(kBlinkTimer, kBlinkMs);
  Invalidate();
}

void CSkinButton::StopBlink() {
  KillTimer(kBlinkTimer);
  blinkOn_ = false;
  Invalidate();
}

void CSkinButton::SetTwoTextRects(const RECT& first, const RECT& second) {
  textRect1_ = first;
  textRect2_ = second;
}

void CSkinButton::SetTwoTexts(LPCTSTR first, LPCTSTR second, BOOL blink) {
  KillTimer(kTwoTextTimer);
  twoTextCounter_ = 0;
  twoTextsOn_ = true;
  text1_ = first ? first : "";
  text2_ = second ? second : "";
  // The blink flag is cleared first and set again only when blinking is wanted; without it the
  // first text stays black.
  blinkOn_ = false;
  blinkIsText_ = true;
  if (blink) {
    blinkOn_ = true;
    SetTimer(kTwoTextTimer, kBlinkMs);
  }
  Invalidate();
}

void CSkinButton::DrawTextInRect(HDC dc, const CString& text, const CRect& rect, COLORREF colour, UINT format,
                                 int pointSize, bool bold) const {
  LOGFONT description{};
  GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof(description), &description);
  std::strncpy(description.lfFaceName, kButtonFace, LF_FACESIZE - 1);
  // A negative height asks for character height, converted from points: 9 points at 96 dots per
  // inch gives -12.
  description.lfHeight = -MulDiv(pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
  if (bold) description.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirect(&description);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  CRect box = rect;
  DrawText(dc, text, text.GetLength(), &box, format);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

void CSkinButton::DrawItem(LPDRAWITEMSTRUCT item) {
  if (!item || !item->hDC) return;
  int state = kNormal;
  // The first match wins: disabled beats pressed, and pressed beats hover.
  if (item->itemState & ODS_DISABLED) {
    state = kDisabled;
  } else if (item->itemState & ODS_SELECTED) {
    state = kPressed;
  } else if (hovering_) {
    state = kHover;
  }
  itemState_ = item->itemState;

  HDC target = item->hDC;
  HDC memory = CreateCompatibleDC(target);
  HRGN region = CopyWindowRegion();
  // A bitmap needs a size of at least one pixel, so an empty box is drawn as 1 by 1.
  const int width = std::max(regionBox_.Width(), 1);
  const int height = std::max(regionBox_.Height(), 1);
  HBITMAP canvas = CreateCompatibleBitmap(target, width, height);
  HGDIOBJ oldCanvas = SelectObject(memory, canvas);

  CBitmap strip;
  const int frame = FrameForState(frameCount_, state);
  // The strip is loaded again for each paint, which is how a picture changed by a setter takes
  // effect without other work.
  if (LoadStrip(strip)) {
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT box{0, 0, width, height};
    FillRect(memory, &box, black);
    HBRUSH stateBrush = CreateSolidBrush(stateColours_[state]);
    if (region) {
      // The state colour goes in below the picture and shows wherever the strip holds the mask
      // colour that TransparentBlt skips.
      FillRgn(memory, region, stateBrush);
    } else {
      FillRect(memory, &box, stateBrush);
    }
    DeleteObject(stateBrush);
    if (frame >= 0) {
      HDC stripDC = CreateCompatibleDC(target);
      HGDIOBJ oldStrip = SelectObject(stripDC, strip);
      TransparentBlt(memory, 0, 0, frameWidth_, frameHeight_, stripDC, frame * frameWidth_, 0, frameWidth_,
                     frameHeight_, kImageListMask);
      SelectObject(stripDC, oldStrip);
      DeleteDC(stripDC);
    }
    lastState_ = state;
  }

  if (!caption_.IsEmpty()) {
    const UINT format = caption_.Find('\n') > 0 ? (DT_LEFT | DT_TOP) : (DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    DrawTextInRect(memory, caption_, captionRect_, captionColour_, format, captionPointSize_, captionBold_);
  }
  if (twoTextsOn_) {
    COLORREF colour = RGB(0, 0, 0);
    if (blinkOn_ && (twoTextCounter_ % 2) == 1) colour = RGB(0, 0, 255);
    if (blinkOn_) ++twoTextCounter_;
    DrawTextInRect(memory, text1_, textRect1_, colour, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 9, true);
    if (textRect2_.Width() > 0 && textRect2_.Height() > 0) {
      DrawTextInRect(memory, text2_, textRect2_, RGB(0, 0, 255), DT_CENTER | DT_VCENTER | DT_SINGLELINE, 9, true);
    }
  }
  if (blinkOn_) {
    // The parity of the count picks the colour: 0 gives A, 1 gives B, 2 gives A again. The count
    // moves on here and not in OnTimer, so each paint advances it.
    const COLORREF colour = (blinkCounter_ % 2) == 1 ? blinkColourB_ : blinkColourA_;
    ++blinkCounter_;
    if (blinkIsText_) {
      DrawTextInRect(memory, blinkText_, blinkRect_, colour, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 9, true);
    } else {
      HPEN pen = CreatePen(PS_SOLID, 1, colour);
      HBRUSH brush = CreateSolidBrush(colour);
      HGDIOBJ oldPen = SelectObject(memory, pen);
      HGDIOBJ oldBrush = SelectObject(memory, brush);
      Ellipse(memory, blinkRect_.left, blinkRect_.top, blinkRect_.right, blinkRect_.bottom);
      SelectObject(memory, oldPen);
      SelectObject(memory, oldBrush);
      DeleteObject(pen);
      DeleteObject(brush);
    }
  }
  if (iconResourceId_ != 0) {
    CBitmap icon;
    if (icon.LoadBitmap(iconResourceId_)) DrawTransparentBitmap(icon, memory, 20, 20, kSkinTransparent);
  }
  if (swatchOn_) {
    HBRUSH brush = CreateSolidBrush(swatchColour_);
    FillRect(memory, &swatchRect_, brush);
    DeleteObject(brush);
  }

  // Clipping keeps the black around the shape off the screen. The clip is removed right after the
  // copy because the target context belongs to the caller.
  if (shaped_ && region) SelectClipRgn(target, region);
  BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  if (shaped_ && region) SelectClipRgn(target, nullptr);

  // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
  // first.
  SelectObject(memory, oldCanvas);
  DeleteObject(canvas);
  DeleteDC(memory);
  if (region) DeleteObject(region);
}

void CSkinButton::OnTimer(UINT_PTR id) {
  if (id == kBlinkTimer) {
    // The timers only mark the area as dirty; DrawItem changes the colour when the paint arrives.
    InvalidateRect(&blinkRect_, TRUE);
  } else if (id == kTwoTextTimer) {
    InvalidateRect(&textRect1_, TRUE);
  }
  Default();
}

// Reporting the background as erased avoids flicker, since DrawItem covers the area with its
// finished canvas.
BOOL CSkinButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CSkinButton::ArmTracking() {
  if (!m_hWnd) return;
  // A disabled button drops its hover state and asks for no tracking.
  if (!IsWindowEnabled()) {
    hovering_ = false;
    return;
  }
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  // Windows ends a hover request once it has reported it, so mouse moves keep asking again while
  // the button is not pressed.
  track.dwFlags = TME_HOVER;
  track.hwndTrack = m_hWnd;
  track.dwHoverTime = kHoverMs;
  ::TrackMouseEvent(&track);
  track.dwFlags = TME_LEAVE;
  ::TrackMouseEvent(&track);
}

void CSkinButton::RedrawNow() {
  Invalidate(TRUE);
  // Paints at once instead of waiting until the message queue is empty.
  UpdateWindow();
}

void CSkinButton::OnMouseMove(UINT, CPoint) {
  if (!pressed_) ArmTracking();
  Default();
}

void CSkinButton::OnLButtonDown(UINT, CPoint) {
  Default();
  pressed_ = true;
}

void CSkinButton::OnLButtonUp(UINT, CPoint) {
  Default();
  pressed_ = false;
  ArmTracking();
}

BOOL CSkinButton::OnSetCursor(CWnd*, UINT, UINT) {
  // The window layer shows no per-window pointer shapes; having one is enough.
  if (cursor_) return TRUE;
  return static_cast<BOOL>(Default());
}

void CSkinButton::OnDestroy() {
  if (cursor_) {
    DestroyCursor(cursor_);
    cursor_ = nullptr;
  }
  if (toolTip_) {
    ::DestroyWindow(toolTip_);
    toolTip_ = nullptr;
  }
  Default();
}

void CSkinButton::OnMouseHover(UINT, CPoint) {
  // hoverArmed_ lets one hover through and OnMouseLeave sets it again, so repeated hover messages
  // during one visit send the notice once.
  if (!hoverArmed_) return;
  hoverArmed_ = false;
  if (hovering_) return;
  if (noticeWindow_ && ::IsWindow(noticeWindow_)) {
    ::SendMessage(noticeWindow_, noticeMessage_, 0, reinterpret_cast<LPARAM>(noticeText_));
  }
  hovering_ = true;
  RedrawNow();
}

void CSkinButton::OnMouseLeave() {
  // Repaints the notice window so that it can drop what it drew for the hover text.
  if (noticeWindow_ && ::IsWindow(noticeWindow_)) ::InvalidateRect(noticeWindow_, nullptr, TRUE);
  hoverArmed_ = true;
  hovering_ = false;
  RedrawNow();
}

LRESULT CSkinButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A fast second click is a click.
  if (message == WM_LBUTTONDBLCLK) message = WM_LBUTTONDOWN;
  return CButton::DefWindowProc(message, wParam, lParam);
}

LRESULT CSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The tooltip was added without subclassing, so it sees mouse messages only when they are
  // relayed. This must happen before the normal handling, which may end the message.
  if (toolTip_ && message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP && message != WM_LBUTTONDBLCLK &&
      message != WM_RBUTTONDBLCLK) {
    MSG relayed{};
    relayed.hwnd = m_hWnd;
    relayed.message = message;
    relayed.wParam = wParam;
    relayed.lParam = lParam;
    ::SendMessage(toolTip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
  }
  return CButton::WindowProc(message, wParam, lParam);
}

// ----- command button

BEGIN_MESSAGE_MAP(CSkinCommandButton, CSkinButton)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CSkinCommandButton::CSkinCommandButton(LPARAM lParamValue, WPARAM wParamValue)
    : lParamValue_(lParamValue), wParamValue_(wParamValue) {}

CSkinCommandButton::~CSkinCommandButton() = default;

BOOL CSkinCommandButton::CreateFromInfo(const SkinButtonInfo& info, CWnd* parent, UINT id) {
  // Without an explicit id the number comes from the stored value: lParamValue_ = 3 gives 4360.
  const UINT controlId = id != 0 ? id : kFirstTableButtonId + static_cast<UINT>(lParamValue_);
  if (!CreateFromFile(0x50010000, info.x, info.y, info.picturePath, info.frames, TRUE, info.cursor, parent,
                      controlId)) {
    return FALSE;
  }
  // The style already includes the visible bit, so a button meant to be hidden has to be hidden
  // after creation.
  if (info.show != kSkinButtonShown) ShowWindow(info.show);
  if (info.tip[0]) SetToolTip(0, info.tip);
  return TRUE;
}

int CSkinCommandButton::OnCreate(LPCREATESTRUCT create) { return CSkinButton::OnCreate(create); }

void CSkinCommandButton::OnDestroy() { CSkinButton::OnDestroy(); }

void CSkinCommandButton::OnLButtonUp(UINT flags, CPoint point) {
  bool inside = false;
  HRGN region = CopyWindowRegion();
  if (region) {
    // The bounding box is a cheap first test; the exact region then leaves out the transparent
    // corners.
    RECT box{};
    GetRgnBox(region, &box);
    inside = CRect(box).PtInRect(point) && PtInRegion(region, point.x, point.y);
    DeleteObject(region);
  } else {
    CRect client;
    GetClientRect(&client);
    inside = client.PtInRect(point) != FALSE;
  }
  if (inside) {
    // PostMessage does not wait, so the release is finished here without running the parent's
    // reaction in the middle of it.
    if (CWnd* parent = GetParent()) ::PostMessage(parent->m_hWnd, WM_DIALOG_NOTIFY, wParamValue_, lParamValue_);
  }
  CSkinButton::OnLButtonUp(flags, point);
}
