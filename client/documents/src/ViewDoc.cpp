// The page view window over the canvas and the drawing actions.
#include "ViewDoc.h"

#include "ViewDocCursors.h"
#include "plat/afxdlgs.h"
#include "plat/resource.h"

#include <strings.h>

#include <cmath>

// Shows one page in a scrolling window and turns mouse input into drawing on it. Attach supplies
// the shared services and builds the canvas, the sender and the drawing actions; the window
// procedure then feeds them. Pointer events go to the actions, which call back here for the
// mapping, the permission and the rubber band. Text follows its own path: a box is opened over the
// page, then its content is drawn on the canvas, sent to the others and the box closed. Zoom and
// scroll position meet in Mapping, which painting, text placement and packet headers share.
IMPLEMENT_DYNCREATE(CViewDoc, CScrollView)

namespace {

PLAT_RESOURCES(ViewDocMenus) {
  plat::MenuResource menu;
  menu.id = kViewMenu;
  plat::MenuItemResource preview;
  preview.flags = MF_POPUP;
  preview.text = "Preview";
  preview.items = {{kViewMenuSharedFiles, 0, "Open Shared File Viewer...", {}},
                   {kViewMenuWhiteboardColour, 0, "Whiteboard color setting...", {}}};
  menu.items.push_back(std::move(preview));
  plat::RegisterMenu(std::move(menu));
}

// The tool cursors of tools 8 to 19.
constexpr UINT kToolCursorIds[12] = {159, 8078, 8076, 8074, 8074, 8074, 8074, 8074, 8074, 8072, 8073, 8081};

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain cast
// would give 2 and -2.
int RoundHalfAway(double value) { return static_cast<int>(value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5)); }

// Accepts both separators, since paths may come in either style: "a\b/c.png" gives "c.png", and a
// name without a separator is returned whole.
std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CViewDoc::CViewDoc() = default;
CViewDoc::~CViewDoc() = default;

// Must run before the window is created, because WM_CREATE already uses the tools and the
// environment. The arguments are kept by pointer or handed on by reference, so they have to
// outlive the view.
void CViewDoc::Attach(ViewDocEnvironment& environment, DocumentRoom& room, PageList& pages,
                      DrawingPacketStore& store, DocumentTransport& transport, DrawingToolState& tools) {
  environment_ = &environment;
  room_ = &room;
  pages_ = &pages;
  tools_ = &tools;
  canvas_ = std::make_unique<CPageCanvas>(*this, pages, store);
  sender_ = std::make_unique<DocumentSender>(room, *this, transport, store);
  // Comes last because it takes references to the canvas and the sender built above.
  actions_ = std::make_unique<DrawingActions>(tools, *canvas_, *sender_, store, *this);
  pageExtent_ = environment.DefaultPageSize();
}

BOOL CViewDoc::PreCreateWindow(CREATESTRUCT& cs) {
  cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
  cs.style &= ~static_cast<LONG>(WS_BORDER | WS_CAPTION | WS_THICKFRAME);
  return CScrollView::PreCreateWindow(cs);
}

void CViewDoc::OnInitialUpdate() {
  CScrollView::OnInitialUpdate();
  initialised_ = true;
  SetScrollSizes(MM_TEXT, pageExtent_);
}

bool CViewDoc::ShowPageId(int pageId) {
  int cx = 0, cy = 0;
  if (!canvas_->LoadPage(nullptr, pageId, cx, cy)) return false;
  // The page size is multiplied by zoom and scale here, so a later zoom change reaches pageExtent_
  // only when this runs again or SetPageExtent is called. A failed load returns earlier and leaves
  // the old extent.
  SetPageExtent(static_cast<int>(cx * zoom_ * scaleX_), static_cast<int>(cy * zoom_ * scaleY_));
  Invalidate();
  return true;
}

void CViewDoc::SetZoom(float zoom) {
  zoom_ = zoom;
  // Kept as a percentage: scale 1 and zoom 0.75 give 75. Mapping divides by 100 again, and
  // ApplyMapping sets it against a window extent of 100.
  viewportExtent_ = {RoundHalfAway(scaleX_ * zoom * 100), RoundHalfAway(scaleY_ * zoom * 100)};
  if (GetSafeHwnd()) SetScrollSizes(MM_TEXT, pageExtent_);
}

void CViewDoc::SetPageExtent(int cx, int cy) {
  pageExtent_ = {cx, cy};
  // Before the window exists the extent is only stored; OnInitialUpdate applies it.
  if (GetSafeHwnd()) SetScrollSizes(MM_TEXT, pageExtent_);
}

bool CViewDoc::IsWhiteboardPage() {
  PageRecord record;
  return pages_->FindByItem(canvas_->PageId(), record) && record.kind == kPageWhiteboard;
}

SIZE CViewDoc::GetPageExtent() {
  SIZE size = environment_->DefaultPageSize();
  PageRecord record;
  const bool known = pages_->FindByItem(canvas_->PageId(), record);
  const std::string ext = known ? FileNamePart(record.secondText) : std::string();
  const std::size_t dot = ext.find_last_of('.');
  const std::string extension = dot == std::string::npos ? std::string() : ext.substr(dot + 1);
  // Only the extension decides, in either letter case, and only if the options allow it;
  // whiteboard pages are excluded whatever their name.
  const bool presentation = known && environment_->SecondOptionOn() && !Option('F', 27) && !Option('E', 25) &&
                            record.kind != kPageWhiteboard &&
                            (strcasecmp(extension.c_str(), "ppt") == 0 || strcasecmp(extension.c_str(), "pptx") == 0);
  const int site = SiteCode();
  // In the normal window the default size stands unless a presentation is shown outside the two
  // excepted sites. In full screen a presentation takes the view size and another known page its
  // picture's size; a whiteboard or a page without a picture keeps the default.
  if (!environment_->FullScreen()) {
    if (site != 45 && site != 46 && presentation) size = DocumentViewSize();
  } else if (known && record.kind != kPageWhiteboard) {
    int cx = 0, cy = 0;
    if (presentation) size = DocumentViewSize();
    else if (canvas_->GetPictureSize(cx, cy)) size = {cx, cy};
  }
  // The cast drops the fraction: 1025 at zoom 0.5 becomes 512.
  size.cx = static_cast<LONG>(zoom_ * size.cx);
  size.cy = static_cast<LONG>(zoom_ * size.cy);
  if (Option('E', 25)) size.cx = std::max<LONG>(size.cx, Option('E', 26)), size.cy = std::max<LONG>(size.cy, Option('E', 27));
  return size;
}

CanvasMapping CViewDoc::Mapping() {
  const CPoint scroll = GetSafeHwnd() ? GetScrollPosition() : CPoint(0, 0);
  return {viewportExtent_.cx / 100.0, viewportExtent_.cy / 100.0, scroll.x, scroll.y};
}

void CViewDoc::ApplyMapping(HDC dc) {
  const CanvasMapping m = Mapping();
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 100, 100, nullptr);
  SetViewportExtEx(dc, viewportExtent_.cx, viewportExtent_.cy, nullptr);
  // The negative origin moves the page against the scroll. With a viewport extent of 75 and
  // scrollX 30, logical x 200 lands at 200 * 75 / 100 - 30 = 120 pixels.
  SetViewportOrgEx(dc, -m.scrollX, -m.scrollY, nullptr);
}

void CViewDoc::PrepareWindowDc(HDC dc) { ApplyMapping(dc); }

bool CViewDoc::MayDraw() { return MayDrawOnPage(*room_, Option('D', 31) != 0, environment_->FreeDrawing()); }

void CViewDoc::Repaint(const RECT& client) {
  if (GetSafeHwnd()) ::InvalidateRect(GetSafeHwnd(), &client, FALSE);
}

void CViewDoc::PlaceReceivedPicture(const unsigned char* payload, int length) {
  ReceivedPicture picture{payload, length};
  // SendMessage returns only after the window has handled the message, so the record on this stack
  // and the caller's payload are still valid there. PostMessage would leave the handler with a
  // dangling pointer.
  SendMessage(WM_DOCVIEW_PLACE_PICTURE, 0, reinterpret_cast<LPARAM>(&picture));
}

void CViewDoc::OnPlacePicture(const ReceivedPicture& picture) {
  // The page-file road (fetching a picture not yet here) comes with the
  // document window; here the picture is placed when the page folder has it.
  canvas_->DrawCommand(kDocPicture, picture.payload, picture.length, Mapping(), true);
}

// Each shape is drawn by inverting pixels, so a second call with the same band and points removes
// it and no repaint is needed. The points are client pixels, as the DC is taken without the page
// mapping.
void CViewDoc::DrawBand(Band band, POINT a, POINT b) {
  HWND hwnd = GetSafeHwnd();
  if (!hwnd) return;
  HDC dc = ::GetDC(hwnd);
  const RECT r{a.x, a.y, b.x, b.y};
  if (band == Band::kRectangle) {
    DrawFocusRect(dc, &r);
  } else {
    const int rop = SetROP2(dc, R2_NOTXORPEN);
    if (band == Band::kLine) {
      MoveToEx(dc, a.x, a.y, nullptr);
      LineTo(dc, b.x, b.y);
    } else {
      // An arc that starts and ends at the same point is a full ellipse; the top centre serves as
      // that point. Left 10 and right 30 give 20.
      const int top = (r.left + r.right) / 2;
      Arc(dc, r.left, r.top, r.right, r.bottom, top, r.top, top, r.top);
    }
    SetROP2(dc, rop);
  }
  ::ReleaseDC(hwnd, dc);
}

bool CViewDoc::FillPacketHeader(DocumentPacketHeader& out) {
  PageRecord record;
  // Page id 0 means that no page is shown. False tells the caller that out was not filled.
  if (canvas_->PageId() == 0 || !pages_->FindByItem(canvas_->PageId(), record)) return false;
  out.pageName = record.kind == kPageWhiteboard ? record.name : FileNamePart(record.imagePath);
  out.pageId = record.pageId;
  out.zoom = tools_->zoomSetting;
  const CanvasMapping m = Mapping();
  out.scrollX = m.scrollX;
  out.scrollY = m.scrollY;
  // The header carries the extents in thousandths: 75 percent goes out as 750.
  out.view = {true, viewportExtent_.cx * 10, viewportExtent_.cy * 10, m.scrollX, m.scrollY};
  return true;
}

void CViewDoc::RepaintBackground() {
  canvas_->RefillBackground();
  Invalidate();
}

void CViewDoc::OnDraw(CDC* cdc) {
  HDC dc = cdc->GetSafeHdc();
  RECT page{0, 0, pageExtent_.cx, pageExtent_.cy};
  HBRUSH white = CreateSolidBrush(0xFFFFFF);
  FillRect(dc, &page, white);
  DeleteObject(white);
  int cx = 0, cy = 0;
  if (canvas_->GetPictureSize(cx, cy)) {
    const RECT target{0, 0, RoundHalfAway(cx * viewportExtent_.cx / 100.0), RoundHalfAway(cy * viewportExtent_.cy / 100.0)};
    canvas_->Paint(dc, target, RECT{0, 0, cx, cy});
  }
  if (!environment_->FullScreen() && zoom_ < 1.0f) {
    const SIZE extent = GetPageExtent();
    HPEN red = CreatePen(PS_DOT, 1, 0x0000FF);
    HGDIOBJ old = SelectObject(dc, red);
    MoveToEx(dc, extent.cx + 5, 0, nullptr);
    LineTo(dc, extent.cx + 5, extent.cy + 5);
    LineTo(dc, 0, extent.cy + 5);
    // A pen still selected into a DC cannot be deleted properly, so the old one is put back first.
    SelectObject(dc, old);
    DeleteObject(red);
  }
}

void CViewDoc::LayoutChildren() {
  if (!fontToolbar_ || !fontToolbar_->GetSafeHwnd()) return;
  CRect client, strip;
  GetClientRect(&client);
  fontToolbar_->GetWindowRect(&strip);
  // Room for the vertical scroll bar when the page is taller than the default.
  const int narrower = pageExtent_.cy > environment_->DefaultPageSize().cy ? 18 : 0;
  fontToolbar_->SetWindowPos(nullptr, 0, 0, client.Width() - narrower, strip.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CViewDoc::ApplyTextFormat(const TextFormat& format) {
  // With no box open there is nothing to change; the next box picks up the toolbar's settings
  // through Current.
  if (textBox_) textBox_->ApplyFormat(format);
}

void CViewDoc::OnTextTool(POINT newPoint, POINT storedPoint) {
  // While a box is open, a click with the text tool finishes that text and opens no second box.
  if (textBox_) {
    CommitText(storedPoint);
    return;
  }
  const CanvasMapping m = Mapping();
  textBox_ = std::make_unique<CDlgTextBox>(textEndPoster_);
  // The point arrives in scrolled page pixels while the box is a child in client pixels: x 500
  // with scrollX 120 puts it at 380.
  if (!textBox_->CreateAt(this, POINT{newPoint.x - m.scrollX, newPoint.y - m.scrollY})) {
    textBox_.reset();
    return;
  }
  if (fontToolbar_ && fontToolbar_->GetSafeHwnd()) {
    textBox_->ApplyFormat(fontToolbar_->Current());
    fontToolbar_->ShowWindow(SW_SHOWNOACTIVATE);
    LayoutChildren();
  }
}

void CViewDoc::OnTextEnd(bool commit) {
  if (!textBox_) return;
  if (!commit) {
    CloseTextBox(false);
    return;
  }
  CRect box;
  textBox_->GetWindowRect(&box);
  ScreenToClient(&box);
  const CanvasMapping m = Mapping();
  // The reverse of the placing in OnTextTool: the box's client corner plus the scroll offset gives
  // the place on the page.
  CommitText(POINT{box.left + m.scrollX, box.top + m.scrollY});
}

// Needs an open box. The text is copied out before anything else, because the last step destroys
// the box. Drawing and sending use the same point, font and bytes, so this page and the others
// receive the same item.
void CViewDoc::CommitText(POINT at) {
  DocFontRecord font{};
  COLORREF colour = 0;
  std::u16string text;
  textBox_->GetText(font, colour, text);
  const int bytes = static_cast<int>(text.size() * 2);
  canvas_->DrawText(at, font, colour, text.data(), bytes, true);
  sender_->SendDocumentTextItem(kDocText, at.x, at.y, font, static_cast<int>(colour), text.data(), bytes);
  CloseTextBox(true);
}

void CViewDoc::CloseTextBox(bool keepDrawingTool) {
  if (fontToolbar_ && fontToolbar_->GetSafeHwnd()) fontToolbar_->ShowWindow(SW_HIDE);
  // A cancelled text returns to the pen, and so does a tool outside the range from pen to area
  // eraser; otherwise the current tool stays. The toolbar is then told to refresh.
  if (!keepDrawingTool || tools_->tool < kToolPen || tools_->tool > kToolEraseArea) tools_->tool = kToolPen;
  if (HWND toolbar = environment_->DrawingToolbar()) ::PostMessage(toolbar, WM_DOCTOOLBAR_REFRESH, 0, 0);
  CRect box;
  textBox_->GetWindowRect(&box);
  ScreenToClient(&box);
  // The repainted area reaches past the box to the right and below. It is taken before
  // DestroyWindow, since the window's rectangle is gone afterwards.
  box.right += 100;
  box.bottom += 10;
  Repaint(box);
  textBox_->DestroyWindow();
  textBox_.reset();
}

// Called when the window is created and needed again after a change of width. The old cursor is
// destroyed only once the new one exists, so a failure leaves the eraser with its former shape.
void CViewDoc::RebuildEraserCursor() {
  int width = tools_->width;
  if (environment_->Option('D', 21)) width = tools_->tool == kToolMarker ? tools_->markerWidth : tools_->penWidth;
  HCURSOR cursor = MakeEraserCursor(width);
  if (!cursor) {
    ::MessageBox(GetSafeHwnd(), "Cannot create And and Xor masks...!", "", MB_OK);
    return;
  }
  if (eraserCursor_) DestroyCursor(eraserCursor_);
  eraserCursor_ = cursor;
  // The table begins at tool 8, so a tool's slot is its number minus 8.
  cursors_[kToolEraser - 8] = cursor;
}

bool CViewDoc::MayChooseWhiteboardColour() { return IsWhiteboardPage() && room_->IsSelfLecturer(); }

void CViewDoc::ShowContextMenu(POINT client) {
  CMenu menu;
  if (!menu.LoadMenu(kViewMenu)) return;
  CMenu* preview = menu.GetSubMenu(0);
  if (!preview) return;
  if (!MayChooseWhiteboardColour()) preview->EnableMenuItem(kViewMenuWhiteboardColour, MF_GRAYED);
  CPoint screen(client);
  ClientToScreen(&screen);
  preview->TrackPopupMenu(TPM_LEFTALIGN, screen.x, screen.y, this);
}

void CViewDoc::ChooseWhiteboardColour() {
  // Tested again although the menu greys the item: the page or the lecturer role may change while
  // the menu is open.
  if (!MayChooseWhiteboardColour()) return;
  CColorDialog dialog(environment_->WhiteboardColour(), CC_FULLOPEN | CC_RGBINIT, this);
  if (dialog.DoModal() != IDOK) return;
  ApplyWhiteboardColour(dialog.GetColor());
}

void CViewDoc::ApplyWhiteboardColour(COLORREF colour) {
  // Stored first, so that the refill and the room state sent at the end both run with the new
  // colour in force.
  environment_->SetWhiteboardColour(colour);
  canvas_->RefillBackground();
  Invalidate();
  environment_->SendRoomState();
}

void CViewDoc::SendScroll() {
  const CPoint scroll = GetScrollPosition();
  sender_->SendDocumentScroll(kDocScroll, scroll.x, scroll.y);
}

LRESULT CViewDoc::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_LBUTTONDOWN:
      // Capture brings the moves and the button release here even when the pointer leaves the
      // window in the middle of a stroke.
      SetCapture();
      actions_->ButtonDown(point);
      return 0;
    case WM_MOUSEMOVE:
      if (!actions_->IsDrawing()) {
        // The document window follows the pointer while nothing is drawn.
        if (CWnd* parent = GetParent()) {
          CPoint at(point);
          // The position is relative to this view and must be converted to the parent's client
          // area before it is posted.
          MapWindowPoints(parent, &at, 1);
          parent->PostMessage(WM_MOUSEMOVE, wParam, MAKELPARAM(at.x, at.y));
        }
        return 0;
      }
      actions_->MouseMove(point);
      return 0;
    case WM_RBUTTONDOWN:
      ShowContextMenu(point);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        if (HCURSOR cursor = ToolCursor(tools_->tool); cursor && tools_->tool <= kToolEraseArea) {
          ::SetCursor(cursor);
          return TRUE;
        }
      }
      return CScrollView::WindowProc(message, wParam, lParam);
    case WM_COMMAND:
      if (LOWORD(wParam) == kViewMenuSharedFiles) {
        environment_->OpenSharedFileViewer();
        return 0;
      }
      if (LOWORD(wParam) == kViewMenuWhiteboardColour) {
        ChooseWhiteboardColour();
        return 0;
      }
      return CScrollView::WindowProc(message, wParam, lParam);
    case WM_LBUTTONUP:
      // Capture may have passed to another window since the press; only our own is released.
      if (GetCapture() == this) ReleaseCapture();
      actions_->ButtonUp(point);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      LayoutChildren();
      SendScroll();
      return CScrollView::WindowProc(message, wParam, lParam);
    case WM_MOUSEWHEEL: {
      // The base class scrolls first, so SendScroll reads the position after the wheel step.
      const LRESULT result = CScrollView::WindowProc(message, wParam, lParam);
      LayoutChildren();
      SendScroll();
      return result;
    }
    case WM_CREATE: {
      const LRESULT result = CScrollView::WindowProc(message, wParam, lParam);
      // -1 means that creation failed, and then no child window or cursor is made.
      if (result != -1) {
        fontToolbar_ = std::make_unique<CDlgFontToolbar>(*this, *tools_);
        // A strip that cannot be created is dropped and the view works on without it, which is why
        // its users test the pointer first.
        if (!fontToolbar_->CreateHidden(this)) fontToolbar_.reset();
        for (std::size_t i = 0; i < cursors_.size(); ++i) cursors_[i] = LoadToolCursor(kToolCursorIds[i]);
        // Runs after the loop, because it replaces the eraser slot that the loop has just filled
        // with the resource cursor.
        RebuildEraserCursor();
      }
      return result;
    }
    case WM_DESTROY:
      if (textBox_) textBox_->DestroyWindow(), textBox_.reset();
      if (fontToolbar_) fontToolbar_->DestroyWindow(), fontToolbar_.reset();
      // The resource cursors are shared; only the drawn eraser is ours.
      if (eraserCursor_) DestroyCursor(eraserCursor_), eraserCursor_ = nullptr;
      // The eraser slot holds the handle just destroyed; clearing the table keeps a late
      // WM_SETCURSOR from using it.
      cursors_.fill(nullptr);
      return CScrollView::WindowProc(message, wParam, lParam);
    case WM_DOCVIEW_PLACE_PICTURE:
      if (lParam) OnPlacePicture(*reinterpret_cast<const ReceivedPicture*>(lParam));
      return 0;
    case WM_DOCVIEW_TEXT_END:
      OnTextEnd(lParam != 0);
      return 0;
    default:
      return CScrollView::WindowProc(message, wParam, lParam);
  }
}
