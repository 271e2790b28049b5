// The screen copy, the cursor and the conversion of a grab (see plat/screengrab.h).
#include "plat/screengrab.h"

#include "plat/win.h"

namespace plat::media {

// Grabs a screen area into the setup's memory device context, with the cursor drawn on top if
// asked, and hands the result out as pixels in the setup's format. CopyScreen has to run before
// ConvertFrame, which reads the setup's bitmap.
bool CopyScreen(const GrabSetup& s) {
  const int width = s.area.right - s.area.left, height = s.area.bottom - s.area.top;
  HDC screenDC = GetDC(nullptr);
  const BOOL copied = BitBlt(s.memoryDC, 0, 0, width, height, screenDC, s.area.left, s.area.top, SRCCOPY | CAPTUREBLT);
  ReleaseDC(nullptr, screenDC);
  if (!copied) return false;
  CURSORINFO cursor{};
  cursor.cbSize = sizeof(cursor);
  if (s.recordCursor && GetCursorInfo(&cursor) && (cursor.flags & CURSOR_SHOWING)) {
    HCURSOR shape = s.customCursor ? s.customCursor : cursor.hCursor;
    ICONINFO icon{};
    if (shape && GetIconInfo(shape, &icon)) {
      // GetIconInfo creates these bitmaps for the caller; kept, they would leak with each grab.
      // Just the hotspot is needed.
      if (icon.hbmMask) DeleteObject(icon.hbmMask);
      if (icon.hbmColor) DeleteObject(icon.hbmColor);
      DrawIcon(s.memoryDC, cursor.ptScreenPos.x - s.cursorOffset.x - int(icon.xHotspot),
               cursor.ptScreenPos.y - int(icon.yHotspot) - s.cursorOffset.y, shape);
    }
  }
  return true;
}

bool ConvertFrame(const GrabSetup& s, void* out) {
  BITMAPINFO info{};
  info.bmiHeader = s.format;
  // GetDIBits returns the number of rows copied, 0 on failure.
  return GetDIBits(s.memoryDC, s.bitmap, 0, UINT(s.format.biHeight), out, &info, DIB_RGB_COLORS) > 0;
}

}  // namespace plat::media
