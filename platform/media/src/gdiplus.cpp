// The GDI+ subset of plat/gdiplus.h over gdi's DIB sections and smooth drawing.
#include "plat/gdiplus.h"

#include <cmath>
#include <cstring>

#include "plat/text.h"

namespace Gdiplus {

// Turns DIBs, image files and bitmap handles into opaque 32-bit bitmaps, and draws those and
// simple shapes into a DC. Each way of making a Bitmap sets a failure status first and changes it
// to Ok only once pixels and size are in place. Graphics keeps the interpolation mode, which
// decides whether an image goes through plat::SmoothGraphics or StretchBlt. Shapes check the pen
// or brush and the DC, then go to a SmoothGraphics made for that call. Startup and shutdown hold
// no state.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void*) {
  if (!token || !input) return InvalidParameter;
  *token = 1;  // nothing to start: drawing needs no service of its own
  return Ok;
}

void GdiplusShutdown(ULONG_PTR) {}

Image::~Image() {
  // The image owns its bitmap; a load that failed has left the handle null.
  if (bitmap_) DeleteObject(bitmap_);
}

// Copies the pixels into a DIB section of its own, so the caller may free info and bits
// afterwards.
Bitmap::Bitmap(const BITMAPINFO* info, void* bits) {
  // Set first, so that the early returns below report failure without setting it themselves.
  status_ = InvalidParameter;
  if (!info) return;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int bytesPerPixel = h.biBitCount / 8;
  const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || (bytesPerPixel != 3 && bytesPerPixel != 4) ||
      h.biWidth <= 0 || height <= 0)
    return;
  // With no separate bits the pixels are taken to follow the header directly, as in a packed DIB
  // without a colour table.
  const auto* src = static_cast<const std::uint8_t*>(bits ? bits : reinterpret_cast<const std::uint8_t*>(info) + h.biSize);
  BITMAPINFO top{};
  // The negative height makes the section top-down, so row y starts at y * width and needs no flip
  // when written.
  top.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), h.biWidth, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* pixels = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &top, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!bitmap_) {
    status_ = OutOfMemory;
    return;
  }
  // DIB rows are padded to four bytes: 5 pixels of 3 bytes are 15, rounded up to 16.
  const std::size_t stride = (std::size_t(h.biWidth) * bytesPerPixel + 3) & ~std::size_t(3);
  for (LONG y = 0; y < height; ++y) {
    // A positive height means the bottom row is stored first: with height 4, output row 0 reads
    // stored row 3.
    const std::uint8_t* row = src + stride * std::size_t(h.biHeight > 0 ? height - 1 - y : y);
    auto* out = static_cast<std::uint32_t*>(pixels) + std::size_t(y) * std::size_t(h.biWidth);
    for (LONG x = 0; x < h.biWidth; ++x) {
      const std::uint8_t* p = row + std::size_t(x) * bytesPerPixel;
      // Source bytes are in blue, green, red order. Alpha is forced to 255 and the fourth byte of
      // a 32-bit source is ignored, so bytes 10 20 30 (hex) become FF302010.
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

// An empty target counts as success, but a missing image, bitmap or DC is an error even then.
Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
  if (!image || !image->Handle() || !dc_) return InvalidParameter;
  if (width <= 0 || height <= 0) return Ok;
  // The modes listed here get smooth scaling; the rest fall through to StretchBlt, which drops or
  // repeats pixels.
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
  // The DC belongs to the caller, so its stretch mode is remembered and put back after the blit.
  const int mode = SetStretchBltMode(dc_, COLORONCOLOR);
  const BOOL done = StretchBlt(dc_, x, y, width, height, source, 0, 0, INT(image->GetWidth()), INT(image->GetHeight()),
                               SRCCOPY);
  SetStretchBltMode(dc_, mode);
  // The bitmap must be out of the memory DC before that DC is deleted, as GDI lets a bitmap be
  // selected into only one DC at a time.
  SelectObject(source, old);
  DeleteDC(source);
  return done ? Ok : GenericError;
}

// ----- Bitmaps from files and bitmap handles.

void Bitmap::TakePixels(const plat::Image& image) {
  status_ = InvalidParameter;
  if (image.width <= 0 || image.height <= 0) return;
  // Works on a copy, because the caller's image is const and its alpha has to be overwritten.
  plat::Image opaque = image;
  for (std::uint32_t& p : opaque.pixels) p |= 0xFF000000u;
  opaque.hasAlpha = false;
  bitmap_ = plat::CreateBitmapFromImage(opaque);
  if (!bitmap_) {
    status_ = OutOfMemory;
    return;
  }
  width_ = UINT(image.width);
  height_ = UINT(image.height);
  status_ = Ok;
}

Bitmap::Bitmap(const char* path) {
  status_ = InvalidParameter;
  plat::Image image;
  // A null path or a file that does not load leaves the failure status from above, with no bitmap.
  if (path && plat::LoadImageFile(path, &image)) TakePixels(image);
}

// The temporary UTF-8 string lives until the delegated constructor returns, so the pointer stays
// valid while the file is read.
Bitmap::Bitmap(const WCHAR* path) : Bitmap(path ? plat::Utf16ToUtf8(path).c_str() : nullptr) {}

// Returns an object even on failure, so callers must look at its status, and they must delete it.
// The pixels are copied and the palette is ignored.
Bitmap* Bitmap::FromHBITMAP(HBITMAP bitmap, HPALETTE) {
  auto* copy = new Bitmap();
  copy->status_ = InvalidParameter;
  plat::Image image;
  if (bitmap && plat::ImageFromBitmap(bitmap, &image)) copy->TakePixels(image);
  return copy;
}

// ----- Images at natural size and from a source rectangle.

Status Graphics::DrawImage(Image* image, INT x, INT y) {
  // Checked here because the sizes are read from the image before the next overload can test it.
  if (!image) return InvalidParameter;
  return DrawImage(image, x, y, INT(image->GetWidth()), INT(image->GetHeight()));
}

Status Graphics::DrawImage(Image* image, const Rect& target, INT srcX, INT srcY, INT srcWidth, INT srcHeight, Unit) {
  if (!image || !image->Handle() || !dc_) return InvalidParameter;
  if (target.Width <= 0 || target.Height <= 0 || srcWidth <= 0 || srcHeight <= 0) return Ok;
  HDC source = CreateCompatibleDC(dc_);
  HGDIOBJ old = SelectObject(source, image->Handle());
  // Unlike the whole-image overload, this one uses StretchBlt in every mode: nearest neighbour
  // drops pixels and the others average through HALFTONE.
  const int mode = SetStretchBltMode(dc_, interpolation_ == InterpolationModeNearestNeighbor ? COLORONCOLOR : HALFTONE);
  const BOOL done = StretchBlt(dc_, target.X, target.Y, target.Width, target.Height, source, srcX, srcY, srcWidth,
                               srcHeight, SRCCOPY);
  SetStretchBltMode(dc_, mode);
  SelectObject(source, old);
  DeleteDC(source);
  return done ? Ok : GenericError;
}

// ----- Shapes, through the platform's smooth drawing.

Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2) {
  return DrawLine(pen, float(x1), float(y1), float(x2), float(y2));
}

Status Graphics::DrawLine(const Pen* pen, float x1, float y1, float x2, float y2) {
  if (!pen || !dc_) return InvalidParameter;
  // The smooth line has one flag for both ends, so round ends are drawn only when the pen asks for
  // them at start and end alike.
  const bool round = pen->GetStartCap() == LineCapRound && pen->GetEndCap() == LineCapRound;
  plat::SmoothGraphics(dc_).DrawLine(pen->GetColor().ToCOLORREF(), pen->GetWidth(), x1, y1, x2, y2, round);
  return Ok;
}

Status Graphics::DrawRectangle(const Pen* pen, INT x, INT y, INT width, INT height) {
  if (!pen || !dc_) return InvalidParameter;
  // The platform call takes edges, not a size: x 10 with width 20 becomes left 10 and right 30.
  // The other shapes convert the same way.
  plat::SmoothGraphics(dc_).DrawRectangle(pen->GetColor().ToCOLORREF(), pen->GetWidth(), float(x), float(y),
                                          float(x + width), float(y + height));
  return Ok;
}

Status Graphics::FillRectangle(const SolidBrush* brush, INT x, INT y, INT width, INT height) {
  if (!brush || !dc_) return InvalidParameter;
  plat::SmoothGraphics(dc_).FillRectangle(brush->GetColor().ToCOLORREF(), float(x), float(y), float(x + width),
                                          float(y + height));
  return Ok;
}

Status Graphics::DrawEllipse(const Pen* pen, INT x, INT y, INT width, INT height) {
  if (!pen || !dc_) return InvalidParameter;
  plat::SmoothGraphics(dc_).DrawEllipse(pen->GetColor().ToCOLORREF(), pen->GetWidth(), float(x), float(y),
                                        float(x + width), float(y + height));
  return Ok;
}

Status Graphics::FillEllipse(const SolidBrush* brush, INT x, INT y, INT width, INT height) {
  if (!brush || !dc_) return InvalidParameter;
  plat::SmoothGraphics(dc_).FillEllipse(brush->GetColor().ToCOLORREF(), float(x), float(y), float(x + width),
                                        float(y + height));
  return Ok;
}

Status Graphics::DrawArc(const Pen* pen, INT x, INT y, INT width, INT height, float startAngle, float sweepAngle) {
  if (!pen || !dc_) return InvalidParameter;
  // A full turn or more in either direction covers the whole ellipse, so it needs no segments.
  if (sweepAngle >= 360.0f || sweepAngle <= -360.0f) return DrawEllipse(pen, x, y, width, height);
  // A partial arc: short flat segments along the ellipse.
  const float cx = x + width / 2.0f, cy = y + height / 2.0f, rx = width / 2.0f, ry = height / 2.0f;
  // Fixed whatever the sweep: 90 degrees gives segments of about 1.4 degrees, 180 degrees about
  // 2.8.
  const int steps = 64;
  plat::SmoothGraphics smooth(dc_);
  float px = 0, py = 0;
  for (int i = 0; i <= steps; ++i) {
    // Angles are in degrees from the right-hand end of the ellipse. Start 0 and sweep 90 give 45
    // degrees at i = 32; with y growing downwards, a positive sweep runs clockwise.
    const float angle = (startAngle + sweepAngle * float(i) / steps) * 3.14159265f / 180.0f;
    const float ax = cx + rx * std::cos(angle), ay = cy + ry * std::sin(angle);
    // The first pass only finds the starting point, so 65 points make 64 segments. Round ends
    // cover the small gaps where segments meet at an angle.
    if (i > 0) smooth.DrawLine(pen->GetColor().ToCOLORREF(), pen->GetWidth(), px, py, ax, ay, true);
    px = ax, py = ay;
  }
  return Ok;
}

}  // namespace Gdiplus
