// Copies a rectangle of a window's client area into a 24-bit BMP file.
#pragma once

#include <string>

#include "plat/afx.h"

class ScreenSnapshot {
 public:
  // 1 when the whole file was written; 0 (and no file) for an empty or
  // inverted rectangle, a picture that cannot be made, a file that cannot be
  // created or a write that fell short.
  int SaveWindowArea(HWND window, int left, int top, int right, int bottom, const std::string& path);
};

// The file's size for a picture of that size: 54 header bytes and rows of
// width x 3 bytes padded to a multiple of 4; 0 when it would not fit in the
// header's 32-bit size.
std::uint64_t SnapshotFileSize(int width, int height);
