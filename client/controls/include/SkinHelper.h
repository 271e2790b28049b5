// The mix-in that every skinned window shares (region from a picture, picture
// loading, translucency, pixel rotation) and the eight pieces a frame picture
// is cut into.
#pragma once

#include "plat/afx.h"

// Transparent colour of every skin picture.
inline constexpr COLORREF kSkinTransparent = RGB(255, 0, 255);

class CSkinHelper {
 public:
  virtual ~CSkinHelper() = default;

  // Every pixel of `bitmap` whose colour is not `transparent`, in bitmap
  // coordinates (row 0 is the picture's top row). The caller owns the region.
  // Null when the bitmap is null or the working copy cannot be made; a wholly
  // transparent picture gives an empty region.
  static HRGN CreateRegionFromBitmap(HBITMAP bitmap, COLORREF transparent);
  // Decodes a picture file (BMP, JPEG, PNG, GIF, ...) into `bitmap`; its old
  // bitmap is replaced only on success.
  static BOOL LoadPictureFile(LPCTSTR path, CBitmap* bitmap);
  // Makes a top-level window translucent; only the low byte of `alpha` counts
  // (1-255). False, changing nothing, for a null window or a low byte of 0.
  static BOOL SetWindowAlpha(HWND window, int alpha);
  // Rotates a packed pixel buffer by `angle` radians about its centre;
  // destination pixels whose source falls outside keep the copied value.
  static int RotateBits(BYTE* destination, const BYTE* source, double angle, int width, int height,
                        int bitsPerPixel, int copyWidth);
};

// Source rectangles of a frame picture.
class CSkinBorder {
 public:
  enum Part {
    kTopEdge = 0,
    kBottomEdge = 1,
    kLeftEdge = 2,
    kRightEdge = 3,
    kTopLeft = 4,
    kTopRight = 5,
    kBottomLeft = 6,
    kBottomRight = 7,
    kPartCount = 8
  };

  virtual ~CSkinBorder() = default;

  // An index outside 0-7 is ignored.
  void SetPart(int index, int left, int top, int right, int bottom);
  // The stored rectangle; an empty one for a bad index.
  CRect GetPart(int index) const;

 private:
  CRect parts_[kPartCount];
};
