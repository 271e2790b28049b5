// Device contexts of the framework.
#include <deque>
#include <memory>
#include <unordered_map>

#include "plat/afx.h"
#include "plat/afxgdi.h"

namespace {

// Non-owning wrappers of DCs made elsewhere (see the note in afxgdi.h).
CDC* TemporaryDC(HDC dc) {
  // A null handle gives no wrapper, so callers such as FromHandle and SelectObject pass null
  // straight through.
  if (!dc) return nullptr;
  // The limit is counted per thread. When 256 wrappers exist, a request for a new handle destroys
  // the oldest one, so a CDC* from here must not be stored for long.
  constexpr std::size_t kLimit = 256;
  // Thread-local storage lets the lookup run without a lock, and it means that two threads asking
  // for the same HDC get different CDC objects.
  thread_local std::unordered_map<HDC, std::unique_ptr<CDC>> byHandle;
  // The queue holds the same handles as the map, in order of creation. Both must be changed
  // together, or an eviction would erase the wrong entry.
  thread_local std::deque<HDC> order;
  auto it = byHandle.find(dc);
  // A hit returns the same object again but does not move it back in the queue. Age counts from
  // creation, not from last use.
  if (it != byHandle.end()) return it->second.get();
  if (order.size() >= kLimit) {
    byHandle.erase(order.front());
    order.pop_front();
  }
  // Attach does not set m_bOwned, so destroying this wrapper on eviction leaves the DC itself
  // alive.
  auto object = std::make_unique<CDC>();
  object->Attach(dc);
  CDC* raw = object.get();
  byHandle.emplace(dc, std::move(object));
  order.push_back(dc);
  return raw;
}

// Handlers of WM_ERASEBKGND and WM_CTLCOLOR* receive these.
const int tempFactoryRegistered = (plat::SetTempDCFactory(&TemporaryDC), 0);

// Turns a null wrapper into a null handle, so the drawing calls below can take optional objects
// without testing each one.
HGDIOBJ Handle(const CGdiObject* object) { return object ? object->m_hObject : nullptr; }

}  // namespace

// Only a DC made by CreateCompatibleDC or CreateDC is deleted here. The window DC classes detach
// in their own destructors, which run first, so nothing is left for this one.
CDC::~CDC() {
  if (m_bOwned && m_hDC) ::DeleteDC(m_hDC);
}

// The result belongs to the per-thread cache: don't delete it, and don't keep it beyond the
// current message.
CDC* CDC::FromHandle(HDC dc) { return TemporaryDC(dc); }

// A null handle is refused and leaves the object as it was, which lets the Create functions pass
// an API result in directly. Ownership is not touched, and a handle already held is not released,
// so call Detach or DeleteDC first.
BOOL CDC::Attach(HDC dc) {
  if (!dc) return FALSE;
  m_hDC = m_hAttribDC = dc;
  return TRUE;
}

// Clearing m_bOwned hands the DC to the caller; the destructor will no longer delete it.
HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  m_bOwned = false;
  return dc;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  // Ownership must be read before Detach, which resets m_bOwned.
  const bool owned = m_bOwned;
  HDC dc = Detach();
  // A DC that is not owned is only let go, and that counts as success.
  return owned ? ::DeleteDC(dc) : TRUE;
}

// A null argument asks GDI for a memory DC compatible with the screen. The new DC is marked as
// owned only after Attach has accepted it, so a failed call changes nothing.
BOOL CDC::CreateCompatibleDC(CDC* dc) {
  if (!Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr))) return FALSE;
  m_bOwned = true;
  return TRUE;
}

BOOL CDC::CreateDC(LPCTSTR driver, LPCTSTR device, LPCTSTR port, const void* devmode) {
  if (!Attach(::CreateDC(driver, device, port, devmode))) return FALSE;
  m_bOwned = true;
  return TRUE;
}

// The previous pen comes back as a temporary wrapper from CPen::FromHandle, meant for selecting it
// back later. Do that before the new pen is destroyed, since a pen should not be deleted while a
// DC uses it. The overloads for brushes, fonts and bitmaps work the same way.
CPen* CDC::SelectObject(CPen* pen) {
  return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, Handle(pen))));
}
CBrush* CDC::SelectObject(CBrush* brush) {
  return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, Handle(brush))));
}
CFont* CDC::SelectObject(CFont* font) {
  return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, Handle(font))));
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, Handle(bitmap))));
}
CGdiObject* CDC::SelectObject(CGdiObject* object) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, Handle(object)));
}
// Regions differ from the other objects: GDI copies the region into the clipping area, so the
// result is a region type code instead of a previous object, and there is nothing to select back.
int CDC::SelectObject(CRgn* region) { return SelectClipRgn(region); }
// The raw overload makes no wrapper, so the returned handle does not depend on the lifetime of the
// temporary cache.
HGDIOBJ CDC::SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
// Stock objects belong to the system, so only the handle is passed and nothing has to be deleted
// afterwards. The result wraps the object that was selected before.
CGdiObject* CDC::SelectStockObject(int index) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}
// Palettes need their own API call, as the general SelectObject does not accept them. Call
// RealizePalette afterwards to map the selected entries to the device.
CPalette* CDC::SelectPalette(CPalette* palette, BOOL background) {
  return CPalette::FromHandle(::SelectPalette(m_hDC, palette ? static_cast<HPALETTE>(palette->m_hObject) : nullptr,
                                              background));
}
UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }
// Like the other GetCurrent functions, this asks the DC each time and keeps no record of
// selections, so it also sees objects selected through the raw handle.
CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN))); }
CBrush* CDC::GetCurrentBrush() const {
  return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}
CFont* CDC::GetCurrentFont() const {
  return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
}
CBitmap* CDC::GetCurrentBitmap() const {
  return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

int CDC::SaveDC() { return ::SaveDC(m_hDC); }
// Takes the number returned by SaveDC, or a negative value counted back from the newest state: -1
// restores the last one saved. States saved after the restored one are dropped.
BOOL CDC::RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
COLORREF CDC::SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }
COLORREF CDC::SetBkColor(COLORREF colour) { return ::SetBkColor(m_hDC, colour); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hDC); }
int CDC::SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hDC); }
int CDC::SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
int CDC::GetROP2() const { return ::GetROP2(m_hDC); }
int CDC::SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
UINT CDC::SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
int CDC::SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
int CDC::GetMapMode() const { return ::GetMapMode(m_hDC); }
// Returns the previous origin so that the caller can put it back. The local starts at zero, so a
// failed call yields (0, 0); the other origin, extent and position functions follow this pattern.
CPoint CDC::SetWindowOrg(int x, int y) {
  POINT old{};
  ::SetWindowOrgEx(m_hDC, x, y, &old);
  return old;
}
CPoint CDC::GetWindowOrg() const {
  POINT p{};
  ::GetWindowOrgEx(m_hDC, &p);
  return p;
}
CPoint CDC::SetViewportOrg(int x, int y) {
  POINT old{};
  ::SetViewportOrgEx(m_hDC, x, y, &old);
  return old;
}
CPoint CDC::GetViewportOrg() const {
  POINT p{};
  ::GetViewportOrgEx(m_hDC, &p);
  return p;
}
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  POINT old{};
  ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
  return old;
}
CPoint CDC::OffsetWindowOrg(int dx, int dy) {
  POINT old{};
  ::OffsetWindowOrgEx(m_hDC, dx, dy, &old);
  return old;
}
CSize CDC::SetWindowExt(int x, int y) {
  SIZE old{};
  ::SetWindowExtEx(m_hDC, x, y, &old);
  return old;
}
CSize CDC::SetViewportExt(int x, int y) {
  SIZE old{};
  ::SetViewportExtEx(m_hDC, x, y, &old);
  return old;
}
void CDC::DPtoLP(LPPOINT points, int count) const { ::DPtoLP(m_hDC, points, count); }
// A RECT is four LONGs in the order left, top, right, bottom, so it can be read as two POINTs,
// hence the count of 2. Each corner is converted by itself; if the mapping flips an axis, top can
// end up greater than bottom.
void CDC::DPtoLP(LPRECT rect) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }
void CDC::LPtoDP(LPPOINT points, int count) const { ::LPtoDP(m_hDC, points, count); }
void CDC::LPtoDP(LPRECT rect) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }
int CDC::GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
CPoint CDC::SetBrushOrg(int x, int y) {
  POINT old{};
  ::SetBrushOrgEx(m_hDC, x, y, &old);
  return old;
}

// A null region removes the clipping region, so drawing is no longer limited by it. Otherwise GDI
// keeps a copy, and the caller's region can be changed or destroyed at once.
int CDC::SelectClipRgn(CRgn* region) {
  return ::SelectClipRgn(m_hDC, region ? static_cast<HRGN>(region->m_hObject) : nullptr);
}
// The mode says how the region is combined with the present clipping area. Null is accepted only
// with RGN_COPY, where it resets the clipping.
int CDC::SelectClipRgn(CRgn* region, int mode) {
  return ::ExtSelectClipRgn(m_hDC, region ? static_cast<HRGN>(region->m_hObject) : nullptr, mode);
}
int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
  return ::IntersectClipRect(m_hDC, left, top, right, bottom);
}
int CDC::ExcludeClipRect(int left, int top, int right, int bottom) {
  return ::ExcludeClipRect(m_hDC, left, top, right, bottom);
}
int CDC::OffsetClipRgn(int dx, int dy) { return ::OffsetClipRgn(m_hDC, dx, dy); }
int CDC::GetClipBox(LPRECT out) const { return ::GetClipBox(m_hDC, out); }
BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
BOOL CDC::RectVisible(LPCRECT rect) const { return ::RectVisible(m_hDC, rect); }

CPoint CDC::MoveTo(int x, int y) {
  POINT old{};
  ::MoveToEx(m_hDC, x, y, &old);
  return old;
}
BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
CPoint CDC::GetCurrentPosition() const {
  POINT p{};
  ::GetCurrentPositionEx(m_hDC, &p);
  return p;
}
BOOL CDC::Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
BOOL CDC::Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
BOOL CDC::PolyPolygon(const POINT* points, const INT* counts, int polygons) {
  return ::PolyPolygon(m_hDC, points, counts, polygons);
}
BOOL CDC::Rectangle(int left, int top, int right, int bottom) { return ::Rectangle(m_hDC, left, top, right, bottom); }
BOOL CDC::RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  return ::RoundRect(m_hDC, left, top, right, bottom, ellipseWidth, ellipseHeight);
}
BOOL CDC::Ellipse(int left, int top, int right, int bottom) { return ::Ellipse(m_hDC, left, top, right, bottom); }
BOOL CDC::Arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return ::Arc(m_hDC, left, top, right, bottom, x1, y1, x2, y2);
}
BOOL CDC::Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return ::Pie(m_hDC, left, top, right, bottom, x1, y1, x2, y2);
}
void CDC::FillRect(LPCRECT rect, CBrush* brush) {
  ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(brush->m_hObject) : nullptr);
}
// Fills without creating a brush: opaque text output of zero characters paints just the rectangle,
// in the background colour. That colour is therefore set for the call and put back afterwards,
// leaving the DC unchanged for later text.
void CDC::FillSolidRect(LPCRECT rect, COLORREF colour) {
  const COLORREF old = ::SetBkColor(m_hDC, colour);
  ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}
void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF colour) {
  // Right and bottom are exclusive. With x 10 and width 5 the rectangle runs from 10 to 15 and
  // covers columns 10 to 14.
  const RECT r{x, y, x + width, y + height};
  FillSolidRect(&r, colour);
}
void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
  ::FrameRect(m_hDC, rect, brush ? static_cast<HBRUSH>(brush->m_hObject) : nullptr);
}
void CDC::InvertRect(LPCRECT rect) { ::InvertRect(m_hDC, rect); }
void CDC::DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
// Converts the edges to a position and size, so rect must not be null.
void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
  Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}
// Draws a frame one unit thick from four filled strips. For a 10 by 6 box at (0, 0), the top strip
// covers columns 0 to 8 and the left strip rows 0 to 4; the right strip takes all of column 9 and
// the bottom strip all of row 5. The top right and bottom left corners thus get the bottomRight
// colour.
void CDC::Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight) {
  FillSolidRect(x, y, width - 1, 1, topLeft);
  FillSolidRect(x, y, 1, height - 1, topLeft);
  FillSolidRect(x + width - 1, y, 1, height, bottomRight);
  FillSolidRect(x, y + height - 1, width, 1, bottomRight);
}
BOOL CDC::FillRgn(CRgn* region, CBrush* brush) {
  return ::FillRgn(m_hDC, static_cast<HRGN>(Handle(region)), static_cast<HBRUSH>(Handle(brush)));
}
BOOL CDC::FrameRgn(CRgn* region, CBrush* brush, int width, int height) {
  return ::FrameRgn(m_hDC, static_cast<HRGN>(Handle(region)), static_cast<HBRUSH>(Handle(brush)), width, height);
}
BOOL CDC::PaintRgn(CRgn* region) { return ::PaintRgn(m_hDC, static_cast<HRGN>(Handle(region))); }
BOOL CDC::InvertRgn(CRgn* region) { return ::InvertRgn(m_hDC, static_cast<HRGN>(Handle(region))); }
COLORREF CDC::SetPixel(int x, int y, COLORREF colour) { return ::SetPixel(m_hDC, x, y, colour); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
// The meshes pointer is untyped because mode decides what it refers to: GRADIENT_RECT entries for
// the two rectangle modes, GRADIENT_TRIANGLE entries for the triangle mode.
BOOL CDC::GradientFill(TRIVERTEX* vertices, ULONG count, void* meshes, ULONG meshCount, ULONG mode) {
  return ::GradientFill(m_hDC, vertices, count, meshes, meshCount, mode);
}

// A null source is allowed for raster operations that read no source pixels, such as BLACKNESS or
// PATCOPY.
BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, DWORD rop) {
  return ::BitBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, rop);
}
BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth, int srcHeight,
                     DWORD rop) {
  return ::StretchBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, srcWidth, srcHeight, rop);
}
BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) { return ::PatBlt(m_hDC, x, y, width, height, rop); }
BOOL CDC::TransparentBlt(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth,
                         int srcHeight, UINT transparent) {
  return ::TransparentBlt(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, srcWidth, srcHeight,
                          transparent);
}
BOOL CDC::AlphaBlend(int x, int y, int width, int height, CDC* src, int srcX, int srcY, int srcWidth, int srcHeight,
                     BLENDFUNCTION blend) {
  return ::AlphaBlend(m_hDC, x, y, width, height, src ? src->m_hDC : nullptr, srcX, srcY, srcWidth, srcHeight, blend);
}
BOOL CDC::DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int length) { return ::TextOut(m_hDC, x, y, text, length); }
// The length comes from the string object, so the text is not scanned for its terminator.
BOOL CDC::TextOut(int x, int y, const CString& text) { return ::TextOut(m_hDC, x, y, text, text.GetLength()); }
BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT length, const INT* dx) {
  return ::ExtTextOut(m_hDC, x, y, options, rect, text, length, dx);
}
BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, const INT* dx) {
  return ::ExtTextOut(m_hDC, x, y, options, rect, text, static_cast<UINT>(text.GetLength()), dx);
}
// With DT_CALCRECT in format nothing is drawn; rect is resized to fit the text instead, which is
// why it is not const.
int CDC::DrawText(LPCTSTR text, int length, LPRECT rect, UINT format) {
  return ::DrawText(m_hDC, text, length, rect, format);
}
int CDC::DrawText(const CString& text, LPRECT rect, UINT format) {
  return ::DrawText(m_hDC, text, text.GetLength(), rect, format);
}
// Measures with the font selected at the time of the call, so select the font first. If the call
// fails, the size stays (0, 0).
CSize CDC::GetTextExtent(LPCTSTR text, int length) const {
  SIZE size{0, 0};
  ::GetTextExtentPoint32(m_hDC, text, length, &size);
  return size;
}
CSize CDC::GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
BOOL CDC::GetTextMetrics(TEXTMETRIC* out) const { return ::GetTextMetrics(m_hDC, out); }
int CDC::GetTextFace(int size, LPTSTR out) const { return ::GetTextFace(m_hDC, size, out); }

int CDC::StartDoc(const DOCINFO* info) { return ::StartDoc(m_hDC, info); }
// Shortcut for a print job that needs only a title. The other fields stay zero, so output goes to
// the device the DC was made for. A job then runs StartPage and EndPage for each page, and EndDoc
// to finish.
int CDC::StartDoc(LPCTSTR name) {
  DOCINFO info{};
  info.cbSize = sizeof info;
  info.lpszDocName = name;
  return ::StartDoc(m_hDC, &info);
}
int CDC::StartPage() { return ::StartPage(m_hDC); }
int CDC::EndPage() { return ::EndPage(m_hDC); }
int CDC::EndDoc() { return ::EndDoc(m_hDC); }
int CDC::AbortDoc() { return ::AbortDoc(m_hDC); }

// Belongs in a WM_PAINT handler, since BeginPaint also validates the update region. The DC is
// attached without ownership because EndPaint gives it back, and m_ps must be kept for that call.
CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::BeginPaint(m_hWnd, &m_ps)); }
CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  // Leaves the base destructor with no handle to work on.
  Detach();
}

// A null window yields the DC of the whole screen. The window handle is stored because ReleaseDC
// needs the same one again.
CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }
// Detach both supplies the handle and clears it, so the DC is released here once and is not seen
// again by the base destructor.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

// This DC covers the whole window including its frame and caption, with the origin at the window's
// top left corner instead of the client area's.
CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }
