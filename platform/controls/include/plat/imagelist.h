// Image lists: equally sized images kept together, each with an optional
// mask, drawn opaque or transparent, and the drag image of a drag operation.
//
// Images are kept as 32-bit pixels whatever ILC_COLOR* depth is asked for.
// With ILC_MASK each image has a mask: from the mask bitmap given to
// ImageList_Add (white = transparent), or from a key colour given to
// ImageList_AddMasked (exact match, e.g. 0xFF01FF or magenta 0xFF00FF).
// ILD_TRANSPARENT leaves masked pixels alone; ILD_NORMAL fills them with the
// list's background colour, or leaves them alone when that is CLR_NONE.
#pragma once

#include "plat/controls.h"

#ifndef PLAT_HIMAGELIST_DEFINED
#define PLAT_HIMAGELIST_DEFINED
struct _IMAGELIST;
using HIMAGELIST = _IMAGELIST*;
#endif

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_BLEND25 0x00000002
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND50 0x00000004
#define ILD_SELECTED ILD_BLEND50
#define ILD_BLEND ILD_BLEND50
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020

struct IMAGEINFO {
  HBITMAP hbmImage;
  HBITMAP hbmMask;
  int Unused1;
  int Unused2;
  RECT rcImage;
};

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy);  // removes every image
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
// A bitmap wider than one image adds one image per image width. Returns the
// index of the first image added, or -1.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColour);
// index -1 adds the icon.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
BOOL ImageList_Remove(HIMAGELIST list, int index);  // -1 removes all
inline BOOL ImageList_RemoveAll(HIMAGELIST list) { return ImageList_Remove(list, -1); }
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// dx, dy 0: the image's size. background / foreground are accepted as given
// (CLR_DEFAULT: the list's background colour).
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style);
// A new icon of the image (the caller destroys it).
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
// Fills bitmaps made for the caller (deleted by the caller) and the rectangle.
BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info);
HIMAGELIST ImageList_Duplicate(HIMAGELIST list);

// Drag image: one per process. The image is drawn over the windows' pixels
// while shown (DragEnter/DragShowNolock(TRUE)) and removed when hidden.
BOOL ImageList_BeginDrag(HIMAGELIST track, int index, int dxHotspot, int dyHotspot);
BOOL ImageList_DragEnter(HWND lock, int x, int y);  // window coordinates of `lock`
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragLeave(HWND lock);
BOOL ImageList_DragShowNolock(BOOL show);
void ImageList_EndDrag();
// The drag list (owned by the drag; nullptr when no drag), its position and hot spot.
HIMAGELIST ImageList_GetDragImage(POINT* position, POINT* hotspot);

namespace plat {
// For tests and the display: whether a drag image is shown, where (screen
// coordinates of its top-left corner) and in which window.
struct DragImageState {
  bool dragging = false;
  bool shown = false;
  HWND lock = nullptr;
  POINT topLeft{};
};
DragImageState GetDragImageState();
}  // namespace plat
