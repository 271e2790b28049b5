// A bitmap resource of a module as a bitmap handle (the caller deletes it).
#pragma once

#include <vector>

#include "plat/gdi.h"
#include "plat/resource.h"

namespace avengines {

inline HBITMAP LoadResourceBitmap(HINSTANCE module, UINT id) {
  std::vector<BYTE> bytes;
  if (!plat::LoadBinaryResource(plat::ResourceKind::Bitmap, id, bytes, module)) return nullptr;
  plat::Image image;
  if (!plat::DecodeImage(bytes.data(), bytes.size(), &image)) return nullptr;
  return plat::CreateBitmapFromImage(image);
}

}  // namespace avengines
