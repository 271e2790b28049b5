// A 32-bit off-screen surface for drawing tests.
#pragma once

#include "plat/afxgdi.h"
#include "plat/gdi.h"

// Fills a width x height surface with `fill` (0xAARRGGBB), lets `draw` paint on
// a memory context holding it and returns the pixels.
template <class Draw>
plat::Image RenderOffscreen(int width, int height, std::uint32_t fill, Draw draw) {
  plat::Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(std::size_t(width) * height, fill);
  HBITMAP bitmap = plat::CreateBitmapFromImage(image);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  HGDIOBJ old = dc.SelectObject(static_cast<HGDIOBJ>(bitmap));
  draw(dc);
  dc.SelectObject(old);
  plat::ImageFromBitmap(bitmap, &image);
  DeleteObject(bitmap);
  return image;
}

// A top-level window of a class whose procedure is `proc`, for controls to live on.
inline HWND MakeTestParent(const char* className, WNDPROC proc, int width = 400, int height = 200) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  RegisterClass(&wc);
  return CreateWindowEx(0, className, "", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}
