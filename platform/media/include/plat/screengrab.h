// One frame of the screen as the screen recorders grab it: the area copied
// from the screen (layered windows included), the cursor drawn in at its hot
// spot, and the rows converted into the frame format. Used by PLMTRec's screen
// thread, the screen codec library's capture thread and the bench.
#pragma once

#include "plat/gdi.h"

namespace plat::media {

struct GrabSetup {
  HDC memoryDC = nullptr;    // with `bitmap` selected, of the area's size
  HBITMAP bitmap = nullptr;
  RECT area{};               // screen coordinates
  POINT cursorOffset{};      // subtracted from the cursor's position
  bool recordCursor = true;
  HCURSOR customCursor = nullptr;  // else the system's current cursor
  BITMAPINFOHEADER format{};       // the frame format (16, 24 or 32 bits)
};

// Copies the screen into the memory bitmap and draws the cursor.
bool CopyScreen(const GrabSetup& setup);
// Converts the memory bitmap into `out` (format.biSizeImage bytes).
bool ConvertFrame(const GrabSetup& setup, void* out);

}  // namespace plat::media
