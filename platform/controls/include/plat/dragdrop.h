// Files dropped on a window: a window that accepts files (DragAcceptFiles or
// the WS_EX_ACCEPTFILES style) receives WM_DROPFILES with wParam a drop
// handle; the receiver reads it with DragQueryFile / DragQueryPoint and
// releases it with DragFinish.
#pragma once

#include <string>
#include <vector>

#include "plat/types.h"
#include "plat/win.h"

struct HDROP__;
using HDROP = HDROP__*;

void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF: the number of files. With a null buffer: the length of
// the path in bytes (without the NUL). Else copies the path (cut to fit on a
// character boundary, NUL-terminated) and returns the bytes copied.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
inline UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  return DragQueryFile(drop, index, buffer, size);
}
// The drop point in the client coordinates of the receiving window; TRUE when
// it lies in the client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

namespace plat {

// Delivers a drop of `paths` at the screen point: the window there, or the
// nearest ancestor that accepts files, gets WM_DROPFILES posted. False when
// no window there accepts files. Files dropped on the display's windows take
// the same way (this library sets the display's file drop handler when loaded).
bool DropFiles(POINT screenPoint, const std::vector<std::string>& paths);
// The same on a given window (it must accept files); the point is in its client coordinates.
bool DropFilesOn(HWND hwnd, POINT clientPoint, const std::vector<std::string>& paths);
// Drop handles not yet finished (a receiver that forgets DragFinish leaks one).
size_t PendingDropCount();

}  // namespace plat
