/*
 * Shows a borderless popup window whose size and outline come from a bitmap. CreateFromPicture
 * stores the picture source and starts creation; PreCreateWindow then loads the bitmap and takes
 * the window size from it, and OnCreate cuts the window to the picture's non-transparent pixels.
 * OnEraseBkgnd paints the same bitmap. The two setters load another picture, before or after the
 * window exists.
 */
#include "SkinFrameWnd.h"

BEGIN_MESSAGE_MAP(CSkinFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CSkinFrameWnd::~CSkinFrameWnd() { delete picture_; }

// A non-zero bitmapId_ wins over pictureFile_. The old bitmap goes before the new one loads, so a
// failed load leaves an empty CBitmap and a zero size; picture_ itself stays non-null, which is
// why other methods also test m_hObject.
bool CSkinFrameWnd::LoadPicture() {
  if (!picture_) picture_ = new CBitmap;
  picture_->DeleteObject();
  const bool loaded =
      bitmapId_ != 0 ? picture_->LoadBitmap(bitmapId_) != FALSE : LoadPictureFile(pictureFile_, picture_) != FALSE;
  BITMAP info{};
  if (loaded && picture_->GetBitmap(&info)) {
    pictureSize_ = CSize(info.bmWidth, info.bmHeight);
    return true;
  }
  picture_->DeleteObject();
  pictureSize_ = CSize(0, 0);
  return false;
}

void CSkinFrameWnd::ApplyRegion() {
  if (!picture_ || !picture_->m_hObject || !m_hWnd) return;
  // After a successful SetWindowRgn the system owns the region, so it must not be deleted or
  // reused here.
  if (HRGN region = CreateRegionFromBitmap(*picture_, kSkinTransparent)) SetWindowRgn(region, TRUE);
}

BOOL CSkinFrameWnd::CreateFrame(DWORD exStyle, LPCTSTR className, UINT iconId) {
  (void)iconId;  // the window layer draws no caption icons
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hCursor = nullptr;
  wc.lpszClassName = className;
  AfxRegisterClass(&wc);
  return CreateEx(exStyle, className, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
}

BOOL CSkinFrameWnd::CreateFromPicture(UINT iconId, LPCTSTR pictureFile, UINT bitmapId, int spare) {
  pictureFile_ = pictureFile ? pictureFile : "";
  bitmapId_ = bitmapId;
  spare_ = spare;
  return CreateFrame(WS_EX_OVERLAPPEDWINDOW, "ff", iconId);
}

BOOL CSkinFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE);
  cs.style &= ~static_cast<LONG>(WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | WS_MAXIMIZEBOX | 0x8000 | 0x4000);
  cs.style |= static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX);
  cs.hMenu = nullptr;
  // Returning FALSE cancels the creation, so no window appears without a picture. A bitmap that is
  // already loaded is reused.
  if ((!picture_ || !picture_->m_hObject) && !LoadPicture()) return FALSE;
  cs.cx = pictureSize_.cx;
  cs.cy = pictureSize_.cy;
  return TRUE;
}

int CSkinFrameWnd::OnCreate(LPCREATESTRUCT create) {
  if (CWnd::OnCreate(create) == -1) return -1;
  ApplyRegion();
  return 0;
}

BOOL CSkinFrameWnd::SetPictureFile(LPCTSTR path) {
  pictureFile_ = path ? path : "";
  // LoadPicture prefers a resource id, so the id must be cleared for the file to be used.
  bitmapId_ = 0;
  if (!LoadPicture()) return FALSE;
  ApplyRegion();
  if (m_hWnd) Invalidate();
  return TRUE;
}

BOOL CSkinFrameWnd::SetPictureResource(UINT id) {
  bitmapId_ = id;
  if (!LoadPicture()) return FALSE;
  ApplyRegion();
  if (m_hWnd) Invalidate();
  return TRUE;
}

BOOL CSkinFrameWnd::OnEraseBkgnd(CDC* dc) {
  if (!picture_ || !picture_->m_hObject || !dc) return static_cast<BOOL>(Default());
  CRect window;
  GetWindowRect(&window);
  HDC source = CreateCompatibleDC(dc->m_hDC);
  HGDIOBJ old = SelectObject(source, *picture_);
  BitBlt(dc->m_hDC, 0, 0, window.Width(), window.Height(), source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
  // CreateFrame registers its class without a background brush, so the default handling does not
  // paint over the picture just drawn.
  return static_cast<BOOL>(Default());
}

void CSkinFrameWnd::OnDestroy() {
  // Only the GDI bitmap is freed here; the CBitmap object lives until the destructor, and a later
  // creation loads the picture again.
  if (picture_) picture_->DeleteObject();
  CWnd::OnDestroy();
}
