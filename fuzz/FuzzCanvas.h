// A small memory DC with a 32-bit bitmap selected, for targets that draw what they read.
#pragma once

#include "plat/gdi.h"

namespace fuzz {

struct Canvas {
  explicit Canvas(int edge) : bitmap(CreateBitmap(edge, edge, 1, 32, nullptr)) { SelectObject(dc, bitmap); }
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
};

}  // namespace fuzz
