// The GDI+ subset of plat/gdiplus.h over gdi's DIB sections and smooth drawing.
#include "plat/gdiplus.h"

#include <cstring>

namespace Gdiplus {

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void*) {
  if (!token || !input) return InvalidParameter;
  *token = 1;  // nothing to start: drawing needs no service of its own
  return Ok;
}

void GdiplusShutdown(ULONG_PTR) {}

Image::~Image() {
  if (bitmap_) DeleteObject(bitmap_);
}

Bitmap::Bitmap(const BITMAPINFO* info, void* bits) {
  status_ = InvalidParameter;
  if (!info) return;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int bytesPerPixel = h.biBitCount / 8;
  const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || (bytesPerPixel != 3 && bytesPerPixel != 4) ||
      h.biWidth <= 0 || height <= 0)
    return;
  const auto* src = static_cast<const std::uint8_t*>(bits ? bits : reinterpret_cast<const std::uint8_t*>(info) + h.biSize);
  BITMAPINFO top{};
  top.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), h.biWidth, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* pixels = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &top, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!bitmap_) {
    status_ = OutOfMemory;
    return;
  }
  const std::size_t stride = (std::size_t(h.biWidth) * bytesPerPixel + 3) & ~std::size_t(3);
  for (LONG y = 0; y < height; ++y) {
    const std::uint8_t* row = src + stride * std::size_t(h.biHeight > 0 ? height - 1 - y : y);
    auto* out = static_cast<std::uint32_t*>(pixels) + std::size_t(y) * std::size_t(h.biWidth);
    for (LONG x = 0; x < h.biWidth; ++x) {
      const std::uint8_t* p = row + std::size_t(x) * bytesPerPixel;
      out[x] = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    }
  }
  width_ = UINT(h.biWidth);
  height_ = UINT(height);
  status_ = Ok;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode) {
  interpolation_ = mode;
  return Ok;
}

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
  smoothing_ = mode;
  return Ok;
}

Status Graphics::DrawImage(Image* image, const Rect& rect) { return DrawImage(image, rect.X, rect.Y, rect.Width, rect.Height); }

Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
  if (!image || !image->Handle() || !dc_) return InvalidParameter;
  if (width <= 0 || height <= 0) return Ok;
  const bool filtered = interpolation_ == InterpolationModeHighQuality || interpolation_ == InterpolationModeBilinear ||
                        interpolation_ == InterpolationModeBicubic ||
                        interpolation_ == InterpolationModeHighQualityBilinear ||
                        interpolation_ == InterpolationModeHighQualityBicubic;
  if (filtered) {
    plat::SmoothGraphics(dc_).DrawBitmap(image->Handle(), float(x), float(y), float(width), float(height));
    return Ok;
  }
  HDC source = CreateCompatibleDC(dc_);
  HGDIOBJ old = SelectObject(source, image->Handle());
  const int mode = SetStretchBltMode(dc_, COLORONCOLOR);
  const BOOL done = StretchBlt(dc_, x, y, width, height, source, 0, 0, INT(image->GetWidth()), INT(image->GetHeight()),
                               SRCCOPY);
  SetStretchBltMode(dc_, mode);
  SelectObject(source, old);
  DeleteDC(source);
  return done ? Ok : GenericError;
}

}  // namespace Gdiplus
