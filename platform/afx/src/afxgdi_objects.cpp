// The drawing objects and their temporary wrappers.
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "plat/afx.h"
#include "plat/afxgdi.h"
#include "plat/resource.h"

namespace plat::afxgdi {

// Temporary wrappers of one thread, oldest first. A wrapper stays valid until
// this many newer ones were made.
constexpr std::size_t kTemporaryLimit = 512;

// Finds or makes the wrapper for a handle. Each wrapper type has its own map, queue and limit on
// each thread, so a burst of pens cannot push out fonts. The callers convert their handle to
// HGDIOBJ first.
template <class T, class H>
T* Temporary(H handle) {
  if (!handle) return nullptr;
  thread_local std::unordered_map<H, std::unique_ptr<T>> byHandle;
  thread_local std::deque<H> order;
  auto it = byHandle.find(handle);
  // Finding an existing wrapper does not renew it; it keeps its place in the queue.
  if (it != byHandle.end()) return it->second.get();
  // Evicts before inserting, so there are at most 512 wrappers. Number 513 destroys the first, and
  // pointers to that one become invalid.
  if (order.size() >= kTemporaryLimit) {
    byHandle.erase(order.front());
    order.pop_front();
  }
  auto object = std::make_unique<T>();
  T* raw = object.get();
  raw->Attach(handle);
  // Must happen before the wrapper can be destroyed, because ~CGdiObject deletes the handle of any
  // object whose m_bOwned is set.
  raw->MarkTemporary();
  byHandle.emplace(handle, std::move(object));
  order.push_back(handle);
  return raw;
}

}  // namespace plat::afxgdi

using plat::afxgdi::Temporary;

// A temporary wrapper never deletes the handle it wraps.
namespace {
// Adds only the means to switch off ownership, so a pointer to it can be handed out as a plain T*.
template <class T>
struct TempOf : T {
  // The explicit this-> is required: m_bOwned lives in a base that depends on T, and the compiler
  // would not find the bare name there.
  void MarkTemporary() { this->m_bOwned = false; }
};
}  // namespace

CGdiObject::~CGdiObject() {
  if (m_bOwned) DeleteObject();
}

// The Create functions pass their API result straight in, so a failed creation arrives as null,
// returns FALSE and keeps the present handle. An older handle is not deleted on success; call
// DeleteObject before reusing an object.
BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (!object) return FALSE;
  m_hObject = object;
  return TRUE;
}

// Unlike CDC::Detach this leaves m_bOwned alone, and DeleteObject relies on that.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

// Clears the handle first, so a repeated call, or the destructor after it, finds nothing and
// returns FALSE. An object that is not owned is only let go. Select the object out of its DC
// before calling this.
BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  HGDIOBJ h = Detach();
  return m_bOwned ? ::DeleteObject(h) : TRUE;
}

// Returns the number of bytes written, or 0 when no handle is held, in which case out is
// untouched.
int CGdiObject::GetObject(int size, LPVOID out) const { return m_hObject ? ::GetObject(m_hObject, size, out) : 0; }

BOOL CGdiObject::CreateStockObject(int index) {
  m_hObject = ::GetStockObject(index);
  // Stock objects are shared by the system, so the destructor must not delete them.
  m_bOwned = false;
  return m_hObject != nullptr;
}

// The wrapper is a plain CGdiObject whatever the handle's kind, kept apart from those made by
// CPen::FromHandle and its relatives.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) { return Temporary<TempOf<CGdiObject>>(object); }

BOOL CPen::CreatePen(int style, int width, COLORREF colour) { return Attach(::CreatePen(style, width, colour)); }
BOOL CPen::CreatePenIndirect(const LOGPEN* pen) { return Attach(::CreatePenIndirect(pen)); }
CPen* CPen::FromHandle(HPEN pen) { return Temporary<TempOf<CPen>>(static_cast<HGDIOBJ>(pen)); }

BOOL CBrush::CreateSolidBrush(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }
BOOL CBrush::CreateHatchBrush(int hatch, COLORREF colour) { return Attach(::CreateHatchBrush(hatch, colour)); }
// GDI copies the bitmap into the brush, so the bitmap may be destroyed afterwards. A null pointer
// returns FALSE.
BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
  return bitmap ? Attach(::CreatePatternBrush(static_cast<HBITMAP>(bitmap->m_hObject))) : FALSE;
}
BOOL CBrush::CreateSysColorBrush(int index) {
  m_bOwned = false;  // system colour brushes belong to the system
  return Attach(::GetSysColorBrush(index));
}
CBrush* CBrush::FromHandle(HBRUSH brush) { return Temporary<TempOf<CBrush>>(static_cast<HGDIOBJ>(brush)); }

BOOL CFont::CreateFontIndirect(const LOGFONT* font) { return Attach(::CreateFontIndirect(font)); }
BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCTSTR face) {
  return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                             outPrecision, clipPrecision, quality, pitchAndFamily, face));
}
// The size is in tenths of a point. A given DC supplies its vertical resolution; without one the
// screen value is used.
BOOL CFont::CreatePointFont(int pointSizeTenths, LPCTSTR face, CDC* dc) {
  LOGFONT lf{};
  const int dpi = dc && dc->m_hDC ? ::GetDeviceCaps(dc->m_hDC, LOGPIXELSY) : plat::kScreenDpi;
  // An inch has 72 points, or 720 tenths. At 96 dpi a size of 90 gives 90 * 96 / 720 = 12, and 80
  // gives 10.67, which MulDiv rounds to 11. The minus sign asks for that character height instead
  // of the cell height.
  lf.lfHeight = -MulDiv(pointSizeTenths, dpi, 720);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  // Without a face the name stays empty from the initialisation, and the font is chosen by its
  // other attributes.
  if (face) plat::Utf8CopyTruncated(lf.lfFaceName, sizeof lf.lfFaceName, face);
  return CreateFontIndirect(&lf);
}
int CFont::GetLogFont(LOGFONT* out) const { return GetObject(sizeof(LOGFONT), out); }
CFont* CFont::FromHandle(HFONT font) { return Temporary<TempOf<CFont>>(static_cast<HGDIOBJ>(font)); }

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}
// Works in three steps: read the resource bytes, decode them to an image, and turn that into a GDI
// bitmap. Whichever step fails, the handle held before stays in place.
BOOL CBitmap::LoadBitmap(UINT id) {
  std::vector<BYTE> bytes;
  if (!plat::LoadBinaryResource(plat::ResourceKind::Bitmap, id, bytes)) return FALSE;
  plat::Image image;
  if (!plat::DecodeImage(bytes.data(), bytes.size(), &image)) return FALSE;
  return Attach(plat::CreateBitmapFromImage(image));
}
int CBitmap::GetBitmap(BITMAP* out) const { return GetObject(sizeof(BITMAP), out); }
// Gives the size in pixels. The zeroed struct makes the result (0, 0) when there is no bitmap.
CSize CBitmap::GetBitmapDimension() const {
  BITMAP bm{};
  GetBitmap(&bm);
  return CSize(bm.bmWidth, bm.bmHeight);
}
DWORD CBitmap::SetBitmapBits(DWORD size, const void* bits) {
  return static_cast<DWORD>(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), size, bits));
}
DWORD CBitmap::GetBitmapBits(DWORD size, LPVOID bits) const {
  return static_cast<DWORD>(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), static_cast<LONG>(size), bits));
}
CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return Temporary<TempOf<CBitmap>>(static_cast<HGDIOBJ>(bitmap)); }

BOOL CPalette::CreatePalette(const LOGPALETTE* palette) { return Attach(::CreatePalette(palette)); }
CPalette* CPalette::FromHandle(HPALETTE palette) {
  return Temporary<TempOf<CPalette>>(static_cast<HGDIOBJ>(palette));
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
  return Attach(::CreateRectRgn(left, top, right, bottom));
}
BOOL CRgn::CreateRectRgnIndirect(LPCRECT rect) { return Attach(::CreateRectRgnIndirect(rect)); }
BOOL CRgn::CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  return Attach(::CreateRoundRectRgn(left, top, right, bottom, ellipseWidth, ellipseHeight));
}
BOOL CRgn::CreateEllipticRgn(int left, int top, int right, int bottom) {
  return Attach(::CreateEllipticRgn(left, top, right, bottom));
}
BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT rect) { return Attach(::CreateEllipticRgnIndirect(rect)); }
BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  return Attach(::CreatePolygonRgn(points, count, fillMode));
}
// The count is the size of data in bytes, as reported by GetRegionData. A null transform means the
// identity.
BOOL CRgn::CreateFromData(const void* transform, int count, const RGNDATA* data) {
  return Attach(::ExtCreateRegion(transform, static_cast<DWORD>(count), data));
}
// Writes the result into the region this object already holds, so create one first, for example an
// empty rectangle. The operands may include this region itself, and b may be null only with
// RGN_COPY.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
  return ::CombineRgn(static_cast<HRGN>(m_hObject), a ? static_cast<HRGN>(a->m_hObject) : nullptr,
                      b ? static_cast<HRGN>(b->m_hObject) : nullptr, mode);
}
// Also needs an existing region to write to, and source must not be null.
int CRgn::CopyRgn(const CRgn* source) {
  return ::CombineRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(source->m_hObject), nullptr, RGN_COPY);
}
int CRgn::OffsetRgn(int dx, int dy) { return ::OffsetRgn(static_cast<HRGN>(m_hObject), dx, dy); }
// Reshapes the held region in place, so the handle stays the same and no new object is allocated.
void CRgn::SetRectRgn(int left, int top, int right, int bottom) {
  ::SetRectRgn(static_cast<HRGN>(m_hObject), left, top, right, bottom);
}
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }
BOOL CRgn::RectInRegion(LPCRECT rect) const { return ::RectInRegion(static_cast<HRGN>(m_hObject), rect); }
BOOL CRgn::EqualRgn(const CRgn* other) const {
  return ::EqualRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(other->m_hObject));
}
int CRgn::GetRgnBox(LPRECT out) const { return ::GetRgnBox(static_cast<HRGN>(m_hObject), out); }
// Call it with null data first to learn the size needed, then again with a buffer of that size.
int CRgn::GetRegionData(LPRGNDATA data, int size) const {
  return static_cast<int>(::GetRegionData(static_cast<HRGN>(m_hObject), static_cast<DWORD>(size), data));
}
CRgn* CRgn::FromHandle(HRGN region) { return Temporary<TempOf<CRgn>>(static_cast<HGDIOBJ>(region)); }
