// The part of the GDI+ drawing interface that smooth video drawing uses: a
// bitmap made from a DIB (BITMAPINFO and bits), graphics on a DC, the
// interpolation and smoothing modes, and drawing an image scaled into a
// rectangle. High-quality interpolation filters bilinearly; the other modes
// take the nearest pixel.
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

struct Rect {
  INT X = 0, Y = 0, Width = 0, Height = 0;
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

 private:
  HDC dc_;
  InterpolationMode interpolation_ = InterpolationModeDefault;
  SmoothingMode smoothing_ = SmoothingModeDefault;
};

}  // namespace Gdiplus
