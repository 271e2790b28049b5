// The toolkit's animation: a bitmap strip played frame by frame in a static.
#include "plat/toolkit.h"
#include "tk_draw.h"

// Plays a strip of equal frames by advancing a frame index on each timer tick and repainting the
// control. A strip must be set and the window must exist before Play succeeds. Stop keeps the
// current frame, so a later Play goes on from there.
IMPLEMENT_DYNAMIC(CTkAnimCtrl, CStatic)

namespace {
constexpr UINT_PTR kFrameTimer = 1;
}

CTkAnimCtrl::~CTkAnimCtrl() {
  if (m_strip) DeleteObject(m_strip);
}

BOOL CTkAnimCtrl::SetBitmap(UINT bitmapId, int frameWidth, COLORREF transparent) {
  CBitmap strip;
  if (!strip.LoadBitmap(bitmapId)) return FALSE;
  return SetStrip(static_cast<HBITMAP>(strip), frameWidth, transparent);
}

BOOL CTkAnimCtrl::SetStrip(HBITMAP strip, int frameWidth, COLORREF transparent) {
  BITMAP bm{};
  if (!strip || !GetObject(strip, sizeof bm, &bm) || bm.bmHeight <= 0) return FALSE;
  // A 128 by 32 strip with no width given yields 32-pixel squares, so 4 frames. A remainder
  // narrower than a frame is never shown.
  const int width = frameWidth > 0 ? frameWidth : bm.bmHeight;
  if (width > bm.bmWidth) return FALSE;
  // The copy is made before the old strip is deleted, so a failure leaves the present animation
  // intact.
  HBITMAP copy = static_cast<HBITMAP>(CopyImage(strip, IMAGE_BITMAP, 0, 0, 0));
  if (!copy) return FALSE;
  if (m_strip) DeleteObject(m_strip);
  m_strip = copy;
  m_frameWidth = width;
  m_frames = bm.bmWidth / width;
  m_frame = 0;
  m_transparent = transparent;
  if (m_hWnd) Invalidate();
  return TRUE;
}

BOOL CTkAnimCtrl::Play() {
  if (!m_strip || !m_hWnd) return FALSE;
  m_playing = true;
  // Setting a timer with the same id replaces it, so calling Play again applies a changed frame
  // rate.
  SetTimer(kFrameTimer, m_frameMs);
  return TRUE;
}

void CTkAnimCtrl::Stop() {
  if (!m_playing) return;
  m_playing = false;
  if (m_hWnd) KillTimer(kFrameTimer);
}

LRESULT CTkAnimCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam != kFrameTimer) break;
      if (m_frames > 0) m_frame = (m_frame + 1) % m_frames;
      Invalidate();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      RECT rc;
      ::GetClientRect(m_hWnd, &rc);
      plat::tk::FillControlBackground(m_hWnd, dc, WM_CTLCOLORSTATIC);
      if (m_strip) {
        BITMAP bm{};
        GetObject(m_strip, sizeof bm, &bm);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, m_strip);
        // Centred in the control.
        const int x = (rc.right - m_frameWidth) / 2, y = (rc.bottom - bm.bmHeight) / 2;
        if (m_transparent == CLR_NONE) {
          // Frame 2 of 32-pixel frames starts at x = 64 in the strip.
          BitBlt(dc, x, y, m_frameWidth, bm.bmHeight, memory, m_frame * m_frameWidth, 0, SRCCOPY);
        } else {
          TransparentBlt(dc, x, y, m_frameWidth, bm.bmHeight, memory, m_frame * m_frameWidth, 0, m_frameWidth,
                         bm.bmHeight, m_transparent);
        }
        SelectObject(memory, old);
        DeleteDC(memory);
      }
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      // The timer is stopped while the window handle is still valid.
      Stop();
      break;
    default:
      break;
  }
  return CStatic::WindowProc(message, wParam, lParam);
}
