// The part of the GDI+ drawing interface that smooth video drawing and the
// page canvas use: bitmaps made from a DIB, a file or a bitmap handle,
// graphics on a DC, the interpolation and smoothing modes, drawing an image
// scaled into a rectangle, and pens (float widths, round or flat caps),
// solid brushes, lines, rectangles, ellipses and arcs. High-quality
// interpolation filters bilinearly; the other modes take the nearest pixel.
// Anti-aliased smoothing draws the shapes with coverage at their edges; the
// other smoothing modes draw them the same way (nothing here asks for jagged
// edges). Colours are ARGB, taken as opaque.
#pragma once

#include <memory>

#include "plat/gdi.h"
#include "plat/types.h"

namespace Gdiplus {

enum Status { Ok = 0, GenericError = 1, InvalidParameter = 2, OutOfMemory = 3 };

enum InterpolationMode {
  InterpolationModeDefault = 0,
  InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7,
};

enum SmoothingMode {
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
};

enum LineCap { LineCapFlat = 0, LineCapSquare = 1, LineCapRound = 2, LineCapTriangle = 3, LineCapNoAnchor = 16 };
enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2 };

struct Rect {
  INT X = 0, Y = 0, Width = 0, Height = 0;
};

class Color {
 public:
  Color() = default;
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_((DWORD(a) << 24) | (DWORD(r) << 16) | (DWORD(g) << 8) | b) {}
  Color(BYTE r, BYTE g, BYTE b) : Color(255, r, g, b) {}
  DWORD GetValue() const { return argb_; }
  COLORREF ToCOLORREF() const { return RGB((argb_ >> 16) & 0xFF, (argb_ >> 8) & 0xFF, argb_ & 0xFF); }
  static Color FromCOLORREF(COLORREF c) { return Color(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

 private:
  DWORD argb_ = 0xFF000000u;
};

class Pen {
 public:
  explicit Pen(const Color& colour, float width = 1.0f) : colour_(colour), width_(width) {}
  Status SetStartCap(LineCap cap) {
    start_ = cap;
    return Ok;
  }
  Status SetEndCap(LineCap cap) {
    end_ = cap;
    return Ok;
  }
  Color GetColor() const { return colour_; }
  float GetWidth() const { return width_; }
  LineCap GetStartCap() const { return start_; }
  LineCap GetEndCap() const { return end_; }

 private:
  Color colour_;
  float width_;
  LineCap start_ = LineCapFlat;
  LineCap end_ = LineCapFlat;
};

class SolidBrush {
 public:
  explicit SolidBrush(const Color& colour) : colour_(colour) {}
  Color GetColor() const { return colour_; }

 private:
  Color colour_;
};

struct GdiplusStartupInput {
  UINT GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* output);
void GdiplusShutdown(ULONG_PTR token);

class Image {
 public:
  virtual ~Image();
  UINT GetWidth() const { return width_; }
  UINT GetHeight() const { return height_; }
  Status GetLastStatus() const { return status_; }
  HBITMAP Handle() const { return bitmap_; }  // a 32-bit DIB section, opaque

 protected:
  Image() = default;
  HBITMAP bitmap_ = nullptr;
  UINT width_ = 0, height_ = 0;
  Status status_ = Ok;
};

class Bitmap : public Image {
 public:
  // A copy of a 24- or 32-bit uncompressed DIB (bits null: they follow the header).
  Bitmap(const BITMAPINFO* info, void* bits);
  // A picture file the platform's picture loader reads (UTF-8 or UTF-16 path).
  explicit Bitmap(const char* path);
  explicit Bitmap(const WCHAR* path);
  static Bitmap* FromFile(const char* path) { return new Bitmap(path); }
  static Bitmap* FromFile(const WCHAR* path) { return new Bitmap(path); }
  // A copy of a bitmap's pixels (the palette is not used).
  static Bitmap* FromHBITMAP(HBITMAP bitmap, HPALETTE palette);

 private:
  Bitmap() = default;
  void TakePixels(const plat::Image& image);
};

class Graphics {
 public:
  explicit Graphics(HDC dc) : dc_(dc) {}
  static Graphics* FromHDC(HDC dc) { return new Graphics(dc); }
  Status SetInterpolationMode(InterpolationMode mode);
  Status SetSmoothingMode(SmoothingMode mode);
  InterpolationMode GetInterpolationMode() const { return interpolation_; }
  SmoothingMode GetSmoothingMode() const { return smoothing_; }
  Status DrawImage(Image* image, const Rect& rect);
  Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
  // At natural size.
  Status DrawImage(Image* image, INT x, INT y);
  // The source rectangle of the image scaled into `target` (unit pixel).
  Status DrawImage(Image* image, const Rect& target, INT srcX, INT srcY, INT srcWidth, INT srcHeight, Unit unit);
  // Caps: round when the pen's start and end caps are both round, else flat.
  Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2);
  Status DrawLine(const Pen* pen, float x1, float y1, float x2, float y2);
  Status DrawRectangle(const Pen* pen, INT x, INT y, INT width, INT height);
  Status FillRectangle(const SolidBrush* brush, INT x, INT y, INT width, INT height);
  Status DrawEllipse(const Pen* pen, INT x, INT y, INT width, INT height);
  Status FillEllipse(const SolidBrush* brush, INT x, INT y, INT width, INT height);
  // An elliptic arc from `startAngle` over `sweepAngle` degrees (clockwise, 0 at three o'clock).
  Status DrawArc(const Pen* pen, INT x, INT y, INT width, INT height, float startAngle, float sweepAngle);

 private:
  HDC dc_;
  InterpolationMode interpolation_ = InterpolationModeDefault;
  SmoothingMode smoothing_ = SmoothingModeDefault;
};

}  // namespace Gdiplus
