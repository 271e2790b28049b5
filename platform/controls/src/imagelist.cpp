// Image lists and the drag image.
#include "plat/imagelist.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "ctl_common.h"

// Each picture has its own buffers of cx * cy entries, stored row by row from the top, so pixel
// (x, y) is at y * cx + x in both vectors. `lock` is not recursive: code holding it must not call
// a function that takes it again, such as Append.
struct _IMAGELIST {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  COLORREF background = CLR_NONE;
  struct Picture {
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
    std::vector<std::uint8_t> masked;   // 1: transparent
  };
  std::vector<Picture> images;
  std::mutex lock;
};

namespace plat::ctl {
namespace {

bool HasMask(const _IMAGELIST* list) { return (list->flags & ILC_MASK) != 0; }

// COLORREF keeps red in the low byte and the pixels keep it in the high one, so the channels
// change places: 0x000080FF (red 255, green 128) becomes 0xFF8000.
std::uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

bool ReadBitmap(HBITMAP bitmap, Image* out) { return bitmap && ImageFromBitmap(bitmap, out); }

// Cuts `image` into pictures of the list's size; `maskOf(x, y)` tells which
// pixels are transparent.
template <class MaskOf>
std::vector<_IMAGELIST::Picture> Cut(const _IMAGELIST* list, const Image& image, MaskOf maskOf) {
  std::vector<_IMAGELIST::Picture> out;
  if (list->cx <= 0 || list->cy <= 0) return out;
  // Integer division drops a partial picture at the right edge: a strip 50 pixels wide with cx 16
  // gives 3 pictures and loses its last 2 columns. An image narrower than cx gives none.
  const int count = image.width / list->cx;
  for (int n = 0; n < count; ++n) {
    _IMAGELIST::Picture p;
    p.pixels.assign(static_cast<std::size_t>(list->cx) * list->cy, 0);
    p.masked.assign(p.pixels.size(), 0);
    // Rows that the image is too short for keep the values assigned above, black and opaque.
    for (int y = 0; y < list->cy && y < image.height; ++y) {
      for (int x = 0; x < list->cx; ++x) {
        const int sx = n * list->cx + x;
        const std::size_t at = static_cast<std::size_t>(y) * list->cx + x;
        const std::uint32_t v = image.pixels[static_cast<std::size_t>(y) * image.width + sx] & 0xFFFFFF;
        // `maskOf` gets strip coordinates, not picture ones, and is not asked when the list has no
        // mask; such pictures are stored fully opaque.
        const bool transparent = HasMask(list) && maskOf(sx, y, v);
        p.masked[at] = transparent ? 1 : 0;
        p.pixels[at] = transparent ? 0 : v;
      }
    }
    out.push_back(std::move(p));
  }
  return out;
}

// An unreadable image gives an empty vector, which the callers report as failure, while an
// unreadable mask only makes the pictures opaque.
std::vector<_IMAGELIST::Picture> CutWithMaskBitmap(const _IMAGELIST* list, HBITMAP image, HBITMAP mask) {
  plat::Image colour;
  if (!ReadBitmap(image, &colour)) return {};
  Image maskImage;
  const bool haveMask = ReadBitmap(mask, &maskImage);
  return Cut(list, colour, [&](int x, int y, std::uint32_t) {
    // The mask may be smaller than the image; pixels beyond its edges count as opaque.
    if (!haveMask || x >= maskImage.width || y >= maskImage.height) return false;
    return (maskImage.pixels[static_cast<std::size_t>(y) * maskImage.width + x] & 0xFFFFFF) != 0;
  });
}

// Draws one picture at (x, y) of `dc`, the masked pixels left alone or filled with `fill`.
void DrawPicture(HDC dc, const _IMAGELIST::Picture& p, int cx, int cy, int x, int y, int width, int height,
                 bool transparent, COLORREF fill, UINT style) {
  plat::Image image;
  image.width = cx;
  image.height = cy;
  image.hasAlpha = true;
  image.pixels.resize(p.pixels.size());
  // ILD_MASK draws the mask itself, white for transparent and black for opaque, with neither fill
  // nor blending.
  const bool maskOnly = (style & ILD_MASK) != 0;
  for (std::size_t i = 0; i < p.pixels.size(); ++i) {
    std::uint32_t v = p.pixels[i];
    bool clear = p.masked[i] != 0;
    if (maskOnly) {
      v = clear ? 0xFFFFFF : 0x000000;
      clear = false;
    } else if (clear && !transparent) {
      v = Rgb(fill);
      clear = false;
    }
    if (!clear && (style & (ILD_BLEND25 | ILD_BLEND50)) && !maskOnly) {
      // Selected look: mixed with the highlight colour.
      const unsigned share = (style & ILD_BLEND50) ? 128 : 64;
      const std::uint32_t h = Rgb(kAccent);
      std::uint32_t mixed = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const unsigned a = (v >> shift) & 0xFF, b = (h >> shift) & 0xFF;
        // The weights are out of 256, so the shift divides. With ILD_BLEND25 (share 64), channel
        // 200 mixed with accent 100 gives (200 * 192 + 100 * 64) >> 8 = 175.
        mixed |= ((a * (256 - share) + b * share) >> 8) << shift;
      }
      v = mixed;
    }
    // Per-pixel alpha blending expects premultiplied colours, so a clear pixel must be 0 in its
    // colour bytes too.
    image.pixels[i] = clear ? 0u : (0xFF000000u | v);
  }
  HBITMAP bitmap = CreateBitmapFromImage(image);
  if (!bitmap) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width, height, memory, 0, 0, cx, cy, blend);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

// Takes the list's lock itself, so callers must not hold it. Returns the index of the first new
// picture, or -1 when there is nothing to add; the others follow consecutively.
int Append(HIMAGELIST list, std::vector<_IMAGELIST::Picture> pictures) {
  if (pictures.empty()) return -1;
  std::lock_guard<std::mutex> lock(list->lock);
  const int first = static_cast<int>(list->images.size());
  for (auto& p : pictures) list->images.push_back(std::move(p));
  return first;
}

// Takes no lock: callers hold the list's lock across this check and the use of the index, or the
// vector could change in between.
bool Valid(HIMAGELIST list, int index) { return list && index >= 0 && index < static_cast<int>(list->images.size()); }

HBITMAP BitmapOf(int cx, int cy, const std::vector<std::uint32_t>& pixels) {
  plat::Image image;
  image.width = cx;
  image.height = cy;
  image.pixels.resize(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) image.pixels[i] = 0xFF000000u | pixels[i];
  return CreateBitmapFromImage(image);
}

// ----- drag image
struct Drag {
  HIMAGELIST list = nullptr;  // a copy of the dragged image
  POINT hotspot{};
  HWND lock = nullptr;
  POINT at{};  // lock-window coordinates of the cursor
  bool shown = false;
  HBITMAP saved = nullptr;  // the pixels under the shown image
  POINT savedAt{};
};
// Guards TheDrag. It is taken before a list's own lock, as in ImageList_BeginDrag; taking the two
// in the opposite order could deadlock.
std::mutex& DragMutex() {
  static auto* m = new std::mutex;
  return *m;
}
// One drag for the whole process, to be touched only with DragMutex held. It is never deleted, so
// it does not depend on the order of static destruction.
Drag& TheDrag() {
  static auto* d = new Drag;
  return *d;
}

// Puts back the pixels ShowDrag saved. The window and the size come from `lock` and `list`, so
// callers hide first and change those afterwards.
void HideDrag(Drag& d) {
  if (!d.shown) return;
  d.shown = false;
  if (!d.saved || !IsWindow(d.lock)) return;
  HDC dc = GetWindowDC(d.lock);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, d.saved);
  BitBlt(dc, d.savedAt.x, d.savedAt.y, d.list->cx, d.list->cy, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(d.lock, dc);
  DeleteObject(d.saved);
  d.saved = nullptr;
}

// Does nothing when the image is already shown; otherwise `saved` would be replaced by a copy that
// contains the drag image itself.
void ShowDrag(Drag& d) {
  if (d.shown || !d.list || !IsWindow(d.lock)) return;
  d.shown = true;
  // The hotspot is the point of the image under the cursor: cursor (100, 80) with hotspot (10, 5)
  // puts the top left corner at (90, 75).
  d.savedAt = POINT{d.at.x - d.hotspot.x, d.at.y - d.hotspot.y};
  HDC dc = GetWindowDC(d.lock);
  d.saved = CreateCompatibleBitmap(dc, d.list->cx, d.list->cy);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, d.saved);
  BitBlt(memory, 0, 0, d.list->cx, d.list->cy, dc, d.savedAt.x, d.savedAt.y, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  // The drag's list holds just picture 0. This call takes that list's lock, not DragMutex, which
  // the caller already holds.
  ImageList_Draw(d.list, 0, dc, d.savedAt.x, d.savedAt.y, ILD_TRANSPARENT);
  ReleaseDC(d.lock, dc);
}

}  // namespace
}  // namespace plat::ctl

using namespace plat::ctl;

// `initial` only reserves room, so the new list still has no pictures. The last argument is
// ignored.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int) {
  if (cx <= 0 || cy <= 0) return nullptr;
  auto* list = new _IMAGELIST;
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  list->images.reserve(static_cast<std::size_t>(std::max(0, initial)));
  return list;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  if (!list) return FALSE;
  delete list;
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  if (!list) return 0;
  std::lock_guard<std::mutex> lock(list->lock);
  return static_cast<int>(list->images.size());
}

// Growing appends black, opaque pictures; shrinking drops pictures from the end.
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count) {
  if (!list) return FALSE;
  std::lock_guard<std::mutex> lock(list->lock);
  _IMAGELIST::Picture blank;
  blank.pixels.assign(static_cast<std::size_t>(list->cx) * list->cy, 0);
  blank.masked.assign(blank.pixels.size(), 0);
  list->images.resize(count, blank);
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  if (!list) return FALSE;
  if (cx) *cx = list->cx;
  if (cy) *cy = list->cy;
  return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy) {
  if (!list || cx <= 0 || cy <= 0) return FALSE;
  std::lock_guard<std::mutex> lock(list->lock);
  list->cx = cx;
  list->cy = cy;
  // The stored buffers fit only the old size, so setting a size empties the list, even when the
  // values are unchanged.
  list->images.clear();
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour) {
  if (!list) return CLR_NONE;
  const COLORREF old = list->background;
  list->background = colour;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) { return list ? list->background : CLR_NONE; }

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  if (!list) return -1;
  return Append(list, CutWithMaskBitmap(list, image, mask));
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColour) {
  if (!list) return -1;
  plat::Image colour;
  if (!ReadBitmap(image, &colour)) return -1;
  const std::uint32_t key = Rgb(maskColour);
  return Append(list, Cut(list, colour, [key](int, int, std::uint32_t v) { return v == key; }));
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  if (!list) return -1;
  plat::Image image;
  if (!plat::GetIconImage(icon, &image)) return -1;
  const bool hasMask = HasMask(list);
  auto pictures = Cut(list, image, [&](int x, int y, std::uint32_t) {
    // The mask knows only on and off, so partial alpha is cut at the middle: 127 turns
    // transparent, 128 stays opaque. Alpha is read from `image` because Cut strips it from the
    // value it passes.
    return hasMask && (image.pixels[static_cast<std::size_t>(y) * image.width + x] >> 24) < 128;
  });
  if (pictures.empty()) return -1;
  // An icon wider than the list's pictures is cut into several; only the first is used.
  pictures.resize(1);
  // Append takes the lock, so this case has to return before the lock below.
  if (index < 0) return Append(list, std::move(pictures));
  std::lock_guard<std::mutex> lock(list->lock);
  if (index >= static_cast<int>(list->images.size())) return -1;
  list->images[index] = std::move(pictures[0]);
  return index;
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask) {
  if (!list) return FALSE;
  auto pictures = CutWithMaskBitmap(list, image, mask);
  std::lock_guard<std::mutex> lock(list->lock);
  if (pictures.empty() || !Valid(list, index)) return FALSE;
  list->images[index] = std::move(pictures[0]);
  return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
  if (!list) return FALSE;
  std::lock_guard<std::mutex> lock(list->lock);
  if (index == -1) {
    list->images.clear();
    return TRUE;
  }
  if (!Valid(list, index)) return FALSE;
  list->images.erase(list->images.begin() + index);
  return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF, UINT style) {
  if (!list || !dc) return FALSE;
  _IMAGELIST::Picture picture;
  int cx = 0, cy = 0;
  COLORREF fill = CLR_NONE;
  {
    std::lock_guard<std::mutex> lock(list->lock);
    if (!Valid(list, index)) return FALSE;
    // Copied so that drawing runs without the lock and later changes to the list cannot affect it.
    picture = list->images[index];
    cx = list->cx;
    cy = list->cy;
    fill = background == CLR_DEFAULT ? list->background : background;
  }
  const bool transparent = (style & ILD_TRANSPARENT) || fill == CLR_NONE;
  DrawPicture(dc, picture, cx, cy, x, y, dx > 0 ? dx : cx, dy > 0 ? dy : cy, transparent, fill, style);
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

// Success creates new bitmaps that the caller must delete, as ImageList_GetIcon does; `hbmMask` is
// null for a list without a mask.
BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info) {
  if (!list || !info) return FALSE;
  std::lock_guard<std::mutex> lock(list->lock);
  if (!Valid(list, index)) return FALSE;
  const auto& p = list->images[index];
  std::vector<std::uint32_t> mask(p.masked.size());
  for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = p.masked[i] ? 0xFFFFFF : 0;
  info->hbmImage = BitmapOf(list->cx, list->cy, p.pixels);
  info->hbmMask = HasMask(list) ? BitmapOf(list->cx, list->cy, mask) : nullptr;
  info->rcImage = RECT{0, 0, list->cx, list->cy};
  return TRUE;
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT) {
  IMAGEINFO info{};
  if (!ImageList_GetImageInfo(list, index, &info)) return nullptr;
  // CreateIconIndirect needs a mask; an all-black one makes the whole icon opaque.
  if (!info.hbmMask) {
    std::vector<std::uint32_t> none(static_cast<std::size_t>(list->cx) * list->cy, 0);
    info.hbmMask = BitmapOf(list->cx, list->cy, none);
  }
  ICONINFO icon{};
  icon.fIcon = TRUE;
  icon.hbmColor = info.hbmImage;
  icon.hbmMask = info.hbmMask;
  HICON result = CreateIconIndirect(&icon);
  // CreateIconIndirect copies both bitmaps, so the ones made here are deleted.
  DeleteObject(info.hbmImage);
  DeleteObject(info.hbmMask);
  return result;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST list) {
  if (!list) return nullptr;
  std::lock_guard<std::mutex> lock(list->lock);
  auto* copy = new _IMAGELIST;
  copy->cx = list->cx;
  copy->cy = list->cy;
  copy->flags = list->flags;
  copy->background = list->background;
  copy->images = list->images;
  return copy;
}

BOOL ImageList_BeginDrag(HIMAGELIST track, int index, int dxHotspot, int dyHotspot) {
  if (!track) return FALSE;
  std::lock_guard<std::mutex> lock(DragMutex());
  Drag& d = TheDrag();
  if (d.list) return FALSE;
  {
    std::lock_guard<std::mutex> listLock(track->lock);
    if (!Valid(track, index)) return FALSE;
    d.list = new _IMAGELIST;
    d.list->cx = track->cx;
    d.list->cy = track->cy;
    d.list->flags = track->flags | ILC_MASK;
    // A copy, so the source list may be changed or destroyed during the drag.
    d.list->images.push_back(track->images[index]);
  }
  d.hotspot = POINT{dxHotspot, dyHotspot};
  d.lock = nullptr;
  d.shown = false;
  return TRUE;
}

BOOL ImageList_DragEnter(HWND lockWindow, int x, int y) {
  std::lock_guard<std::mutex> lock(DragMutex());
  Drag& d = TheDrag();
  if (!d.list) return FALSE;
  // Hidden first, while `lock` still names the window the image was drawn on.
  HideDrag(d);
  d.lock = lockWindow ? lockWindow : GetDesktopWindow();
  d.at = POINT{x, y};
  ShowDrag(d);
  return TRUE;
}

// The old spot is restored before the background at the new one is saved. A hidden image stays
// hidden, but its position is remembered for the next show.
BOOL ImageList_DragMove(int x, int y) {
  std::lock_guard<std::mutex> lock(DragMutex());
  Drag& d = TheDrag();
  if (!d.list) return FALSE;
  const bool wasShown = d.shown;
  HideDrag(d);
  d.at = POINT{x, y};
  if (wasShown) ShowDrag(d);
  return TRUE;
}

BOOL ImageList_DragLeave(HWND) {
  std::lock_guard<std::mutex> lock(DragMutex());
  Drag& d = TheDrag();
  if (!d.list) return FALSE;
  HideDrag(d);
  d.lock = nullptr;
  return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show) {
  std::lock_guard<std::mutex> lock(DragMutex());
  Drag& d = TheDrag();
  if (!d.list) return FALSE;
  if (show) {
    ShowDrag(d);
  } else {
    HideDrag(d);
  }
  return TRUE;
}

void ImageList_EndDrag() {
  std::lock_guard<std::mutex> lock(DragMutex());
  Drag& d = TheDrag();
  // Restoring the background reads the size from `list`, so this comes before the delete.
  HideDrag(d);
  delete d.list;
  d = Drag{};
}

// The returned list still belongs to the drag and is deleted by ImageList_EndDrag; callers must
// not destroy it or keep it beyond that.
HIMAGELIST ImageList_GetDragImage(POINT* position, POINT* hotspot) {
  std::lock_guard<std::mutex> lock(DragMutex());
  Drag& d = TheDrag();
  if (!d.list) return nullptr;
  if (position) *position = d.at;
  if (hotspot) *hotspot = d.hotspot;
  return d.list;
}

namespace plat {
DragImageState GetDragImageState() {
  std::lock_guard<std::mutex> lock(ctl::DragMutex());
  ctl::Drag& d = ctl::TheDrag();
  DragImageState state;
  state.dragging = d.list != nullptr;
  state.shown = d.shown;
  state.lock = d.lock;
  if (d.lock) {
    RECT wr{};
    GetWindowRect(d.lock, &wr);
    // Turns window coordinates into screen ones: a window at (300, 200), cursor (100, 80) and
    // hotspot (10, 5) give (390, 275).
    state.topLeft = POINT{wr.left + d.at.x - d.hotspot.x, wr.top + d.at.y - d.hotspot.y};
  }
  return state;
}
}  // namespace plat
