// Small fixtures for pixel tests: a memory DC with a 32-bit DIB section.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "plat/gdi.h"

namespace gditest {

// Gives tests a drawing surface whose pixels they can read straight from memory after GDI calls.
// The constructor selects the bitmap into the DC and fills it, and the destructor undoes that in
// reverse.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  std::uint32_t* bits = nullptr;  // bottom-up rows
  int w = 0, h = 0;

  Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : w(width), h(height) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<std::uint32_t*>(p);
    old = SelectObject(dc, bitmap);
    Fill(fill);
  }
  // Order matters: GDI does not delete a bitmap that is still selected into a DC.
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void Fill(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  // Colour at (x, y), top-down, as COLORREF.
  COLORREF At(int x, int y) const {
    // Row 0 in memory is the bottom one, so with h = 4, y = 0 reads row 3. Red sits in bits 16-23
    // here but in the low byte of a COLORREF, hence the repacking.
    std::uint32_t p = bits[(h - 1 - y) * w + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  void Put(int x, int y, COLORREF c) {
    bits[(h - 1 - y) * w + x] = (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
  }
  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += At(x, y) == c;
    return n;
  }
};

}  // namespace gditest
