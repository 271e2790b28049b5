/*
 * Holds the drawing helpers behind the skinned windows: turning a bitmap into a window region,
 * loading a picture file, setting window opacity, rotating raw pixels and storing border
 * rectangles. The region path copies the bitmap into a 32-bit section, scans it row by row and
 * feeds each run of visible pixels to RegionBuilder, which batches them into one region. Apart
 * from the builder and the border's rectangles, the functions keep no state between calls.
 */
#include "SkinHelper.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "plat/files.h"

namespace {

constexpr DWORD kRectsPerGrowth = 100;
constexpr DWORD kRectsPerSlice = 2000;

// Collects rectangles into region data and turns them into a region in
// slices, merging each slice into the result.
class RegionBuilder {
 public:
  RegionBuilder() { Reset(); }
  ~RegionBuilder() {
    if (result_) DeleteObject(result_);
  }

  void Add(int left, int top, int right, int bottom) {
    // The buffer grows by 100 rectangles when full and keeps its size across flushes. Since Add
    // flushes at 2000, capacity stops growing there.
    if (Header().nCount >= capacity_) {
      capacity_ += kRectsPerGrowth;
      data_.resize(sizeof(RGNDATAHEADER) + capacity_ * sizeof(RECT));
    }
    // Fetched after the resize, because resizing may move the buffer and leave earlier references
    // dangling.
    RGNDATAHEADER& h = Header();
    RECT* rects = Rects();
    rects[h.nCount] = RECT{left, top, right, bottom};
    if (left < h.rcBound.left) h.rcBound.left = left;
    if (top < h.rcBound.top) h.rcBound.top = top;
    if (right > h.rcBound.right) h.rcBound.right = right;
    if (bottom > h.rcBound.bottom) h.rcBound.bottom = bottom;
    ++h.nCount;
    if (h.nCount == kRectsPerSlice) Flush();
  }

  // Builds the rest and hands the result over.
  HRGN Finish() {
    Flush();
    // With no rectangles the caller gets an empty region, not null, so a wholly transparent
    // picture differs from a failed bitmap or DC.
    if (!result_) result_ = CreateRectRgn(0, 0, 0, 0);
    HRGN out = result_;
    // Clearing the member passes ownership to the caller; otherwise the destructor would delete
    // the returned region.
    result_ = nullptr;
    return out;
  }

 private:
  // The buffer is laid out as RGNDATA: one header, then the rectangles back to back, so
  // ExtCreateRegion can read it as it stands.
  RGNDATAHEADER& Header() { return *reinterpret_cast<RGNDATAHEADER*>(data_.data()); }
  RECT* Rects() { return reinterpret_cast<RECT*>(data_.data() + sizeof(RGNDATAHEADER)); }

  void Reset() {
    if (data_.empty()) data_.resize(sizeof(RGNDATAHEADER) + capacity_ * sizeof(RECT));
    RGNDATAHEADER& h = Header();
    h.dwSize = sizeof(RGNDATAHEADER);
    h.iType = RDH_RECTANGLES;
    h.nCount = 0;
    h.nRgnSize = 0;
    // The bounds start inverted so that the first rectangle replaces the left and top. Zero works
    // for right and bottom because the coordinates added are pixel positions, never negative.
    h.rcBound = RECT{0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
  }

  void Flush() {
    if (Header().nCount > 0) {
      HRGN slice = ExtCreateRegion(nullptr, static_cast<DWORD>(data_.size()),
                                   reinterpret_cast<const RGNDATA*>(data_.data()));
      if (slice) {
        if (result_) {
          CombineRgn(result_, result_, slice, RGN_OR);
          DeleteObject(slice);
        } else {
          result_ = slice;
        }
      }
    }
    // Resets only the header; old rectangles remain in the buffer but lie beyond nCount and are
    // overwritten.
    Reset();
  }

  DWORD capacity_ = kRectsPerGrowth;
  std::vector<char> data_;
  HRGN result_ = nullptr;
};

}  // namespace

// The caller owns the returned region. Null means that the bitmap was missing or unreadable, or
// that a DC or the section could not be created. Colours are compared exactly, so a pixel one step
// away from the transparent colour stays visible.
HRGN CSkinHelper::CreateRegionFromBitmap(HBITMAP bitmap, COLORREF transparent) {
  if (!bitmap) return nullptr;
  BITMAP info{};
  if (!GetObject(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return nullptr;
  const int width = info.bmWidth;
  const int height = info.bmHeight;

  HDC sectionDC = CreateCompatibleDC(nullptr);
  if (!sectionDC) return nullptr;
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = width;
  header.bmiHeader.biHeight = height;  // bottom-up rows
  header.bmiHeader.biPlanes = 1;
  // Using 32 bits lets BitBlt convert a source of another depth, so the scan can read four bytes
  // per pixel in blue, green, red order.
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(sectionDC, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section || !bits) {
    if (section) DeleteObject(section);
    DeleteDC(sectionDC);
    return nullptr;
  }
  HGDIOBJ oldSection = SelectObject(sectionDC, section);
  HDC sourceDC = CreateCompatibleDC(sectionDC);
  if (!sourceDC) {
    SelectObject(sectionDC, oldSection);
    DeleteObject(section);
    DeleteDC(sectionDC);
    return nullptr;
  }
  BITMAP sectionInfo{};
  GetObject(section, sizeof(sectionInfo), &sectionInfo);
  const int rowBytes = ((sectionInfo.bmWidthBytes > 0 ? sectionInfo.bmWidthBytes : width * 4) + 3) & ~3;
  HGDIOBJ oldSource = SelectObject(sourceDC, bitmap);
  BitBlt(sectionDC, 0, 0, width, height, sourceDC, 0, 0, SRCCOPY);

  const BYTE red = GetRValue(transparent);
  const BYTE green = GetGValue(transparent);
  const BYTE blue = GetBValue(transparent);
  RegionBuilder builder;
  // The section is bottom-up: the picture's top row is the last stored row.
  const BYTE* row = static_cast<const BYTE*>(bits) + static_cast<std::size_t>(height - 1) * rowBytes;
  for (int y = 0; y < height; ++y, row -= rowBytes) {
    // Each pass takes one run of visible pixels, and the loop's own ++x steps over the transparent
    // pixel that ended it. In a row six wide with transparent pixels at 0 and 3, the runs are 1 to
    // 3 and 4 to 6, right edge excluded.
    for (int x = 0; x < width; ++x) {
      const int x0 = x;
      while (x < width) {
        const BYTE* p = row + x * 4;
        if (p[0] == blue && p[1] == green && p[2] == red) break;
        ++x;
      }
      if (x > x0) builder.Add(x0, y, x, y + 1);
    }
  }
  HRGN result = builder.Finish();

  // The bitmaps are deselected first, because GDI will not delete one that is still selected into
  // a DC. The source bitmap belongs to the caller and is only released from the DC.
  SelectObject(sourceDC, oldSource);
  DeleteDC(sourceDC);
  SelectObject(sectionDC, oldSection);
  DeleteObject(section);
  DeleteDC(sectionDC);
  return result;
}

BOOL CSkinHelper::LoadPictureFile(LPCTSTR path, CBitmap* bitmap) {
  if (!bitmap || !path || !*path) return FALSE;
  plat::Picture picture;
  if (!plat::LoadPictureFile(plat::ResolvePath(path), &picture) || !picture.bitmap) return FALSE;
  // The old bitmap is dropped only once the new one has loaded, so a failure here leaves the
  // target as it was. Attach makes the CBitmap own the loaded handle.
  bitmap->DeleteObject();
  bitmap->Attach(picture.bitmap);
  return TRUE;
}

BOOL CSkinHelper::SetWindowAlpha(HWND window, int alpha) {
  // Only the low eight bits count: 300 becomes 44, while 256 becomes 0 and is refused like any
  // other zero level.
  const BYTE level = static_cast<BYTE>(alpha & 0xFF);
  if (!window || level == 0) return FALSE;
  // The layered style has to be on the window before its alpha can be set.
  SetWindowLong(window, GWL_EXSTYLE, GetWindowLong(window, GWL_EXSTYLE) | WS_EX_LAYERED);
  ::SetLayeredWindowAttributes(window, 0, level, LWA_ALPHA);
  return TRUE;
}

// Walks the destination and looks up the source pixel for each position, which leaves no holes.
// The angle is in radians, rows are packed without padding, and the two buffers must not overlap.
// The result is 0 in every case.
int CSkinHelper::RotateBits(BYTE* destination, const BYTE* source, double angle, int width, int height,
                            int bitsPerPixel, int copyWidth) {
  const int bytes = bitsPerPixel / 8;
  if (!destination || !source || bytes <= 0 || width <= 0 || height <= 0) return 0;
  // Destination pixels whose source falls outside the picture keep this copied content. Both
  // buffers must hold height times copyWidth pixels.
  std::memcpy(destination, source, static_cast<std::size_t>(bytes) * height * copyWidth);
  const double cx = width / 2.0;
  const double cy = height / 2.0;
  const int icx = static_cast<int>(cx + 0.5);
  const int icy = static_cast<int>(cy + 0.5);
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  auto roundHalfUp = [](double v) {
    const int whole = static_cast<int>(v);
    return (static_cast<int>(v + 0.5) > whole) ? static_cast<int>(v + 0.5) : whole;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sx = (x - cx) * c + (y - cy) * s + cx;
      double sy = (y - cy) * c - (x - cx) * s + cy;
      // Pulls positions just around the centre onto one pixel. With width 5, cx is 2.5 and icx is
      // 3, so an sx of 2.6 becomes 2, where rounding would give 3.
      if (cx - 0.5 < sx && sx < icx) sx = static_cast<int>(cx);
      if (cy - 0.5 < sy && sy < icy) sy = static_cast<int>(cy);
      const int ix = roundHalfUp(sx);
      const int iy = roundHalfUp(sy);
      // The tests on sx and sy are needed besides those on ix and iy: -0.3 rounds to 0 and would
      // otherwise pass as a valid column.
      if (sx >= 0 && ix < width && sy >= 0 && iy < height && ix >= 0 && iy >= 0) {
        std::memcpy(destination + (static_cast<std::size_t>(y) * width + x) * bytes,
                    source + (static_cast<std::size_t>(iy) * width + ix) * bytes, bytes);
      }
    }
  }
  return 0;
}

// An index out of range is ignored here, and GetPart answers it with an empty rectangle.
void CSkinBorder::SetPart(int index, int left, int top, int right, int bottom) {
  if (index < 0 || index >= kPartCount) return;
  parts_[index] = CRect(left, top, right, bottom);
}

CRect CSkinBorder::GetPart(int index) const {
  if (index < 0 || index >= kPartCount) return CRect(0, 0, 0, 0);
  return parts_[index];
}
