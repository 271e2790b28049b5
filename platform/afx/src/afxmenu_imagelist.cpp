// CImageList: the framework's image list object.
#include "plat/afxmenu.h"

// Owns one image list handle and forwards drawing, editing and dragging to the ImageList
// functions. The handle arrives through Create or Attach, both of which refuse if one is already
// held, and it is destroyed with the object unless Detach gives it away first. Bitmaps and icons
// passed in are copied, so they remain the caller's.
IMPLEMENT_DYNCREATE(CImageList, CObject)

CImageList::~CImageList() { DeleteImageList(); }

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  if (m_hImageList) return FALSE;
  m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
  return m_hImageList != nullptr;
}

// Builds the list from a strip of images side by side. A strip of 80 by 16 with cx 16 gives 80 /
// 16 = 5 images, each as high as the bitmap.
BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
  CBitmap strip;
  if (!strip.LoadBitmap(bitmapId)) return FALSE;
  BITMAP info{};
  // The check on cx must precede the division below.
  if (!strip.GetObject(sizeof info, &info) || cx <= 0) return FALSE;
  // CLR_NONE means that the images have no transparent colour, so no mask is allocated.
  const UINT flags = ILC_COLOR24 | (mask != CLR_NONE ? ILC_MASK : 0);
  if (!Create(cx, info.bmHeight, flags, info.bmWidth / cx, grow)) return FALSE;
  if (mask != CLR_NONE) {
    Add(&strip, mask);
  } else {
    // The typed null picks the overload that takes a mask bitmap.
    Add(&strip, static_cast<CBitmap*>(nullptr));
  }
  return TRUE;
}

// Takes ownership: the destructor will destroy the list.
BOOL CImageList::Attach(HIMAGELIST list) {
  if (m_hImageList || !list) return FALSE;
  m_hImageList = list;
  return TRUE;
}

HIMAGELIST CImageList::Detach() {
  HIMAGELIST list = m_hImageList;
  m_hImageList = nullptr;
  return list;
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  // Detach clears the member first, so a second call returns FALSE instead of destroying the list
  // again.
  return ImageList_Destroy(Detach());
}

int CImageList::GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
BOOL CImageList::SetImageCount(UINT count) { return ImageList_SetImageCount(m_hImageList, count); }
int CImageList::Add(CBitmap* image, CBitmap* mask) {
  return ImageList_Add(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr,
                       mask ? static_cast<HBITMAP>(*mask) : nullptr);
}
int CImageList::Add(CBitmap* image, COLORREF mask) {
  return ImageList_AddMasked(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr, mask);
}
int CImageList::Add(HICON icon) { return ImageList_AddIcon(m_hImageList, icon); }
// Later images move down by one, so indexes kept elsewhere must be adjusted. An index of -1
// removes all images.
BOOL CImageList::Remove(int index) { return ImageList_Remove(m_hImageList, index); }
BOOL CImageList::Replace(int index, CBitmap* image, CBitmap* mask) {
  return ImageList_Replace(m_hImageList, index, image ? static_cast<HBITMAP>(*image) : nullptr,
                           mask ? static_cast<HBITMAP>(*mask) : nullptr);
}
int CImageList::Replace(int index, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, index, icon); }
COLORREF CImageList::SetBkColor(COLORREF colour) { return ImageList_SetBkColor(m_hImageList, colour); }
COLORREF CImageList::GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
BOOL CImageList::GetImageInfo(int index, IMAGEINFO* info) const {
  return ImageList_GetImageInfo(m_hImageList, index, info);
}
// Creates a new icon that the caller must free with DestroyIcon.
HICON CImageList::ExtractIcon(int index) { return ImageList_GetIcon(m_hImageList, index, ILD_NORMAL); }
BOOL CImageList::Draw(CDC* dc, int index, POINT at, UINT style) {
  // A null dc returns FALSE before its handle is read.
  return dc && ImageList_Draw(m_hImageList, index, dc->m_hDC, at.x, at.y, style);
}
BOOL CImageList::DrawEx(CDC* dc, int index, POINT at, SIZE size, COLORREF background, COLORREF foreground,
                        UINT style) {
  return dc && ImageList_DrawEx(m_hImageList, index, dc->m_hDC, at.x, at.y, size.cx, size.cy, background,
                                foreground, style);
}
// Starts a drag; then come DragEnter, DragMove for each mouse move, DragLeave and EndDrag. The
// library holds the state of the one current drag, so the later calls don't use m_hImageList.
BOOL CImageList::BeginDrag(int index, CPoint hotspot) {
  return ImageList_BeginDrag(m_hImageList, index, hotspot.x, hotspot.y);
}
// The point is relative to the window's top left corner, not its client area. Null means the whole
// screen.
BOOL CImageList::DragEnter(CWnd* lock, CPoint at) {
  return ImageList_DragEnter(lock ? lock->m_hWnd : nullptr, at.x, at.y);
}
BOOL CImageList::DragMove(CPoint at) { return ImageList_DragMove(at.x, at.y); }
BOOL CImageList::DragLeave(CWnd* lock) { return ImageList_DragLeave(lock ? lock->m_hWnd : nullptr); }
void CImageList::EndDrag() { ImageList_EndDrag(); }
// Hide the drag image before painting beneath it and show it again afterwards, or traces of it
// remain.
BOOL CImageList::DragShowNolock(BOOL show) { return ImageList_DragShowNolock(show); }
