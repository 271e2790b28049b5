// One picture decoder (PLMT_FUZZ_FORMAT names it): bytes of another format are
// skipped so the fuzzer stays on this decoder. Whatever decodes also goes
// through the bitmap and picture loaders.
#include <cstddef>
#include <cstdint>

#include "plat/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (plat::DetectImageFormat(data, size) != plat::ImageFormat::PLMT_FUZZ_FORMAT) return 0;
  plat::Image image;
  if (!plat::DecodeImage(data, size, &image)) return 0;
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    __builtin_trap();
  }
  plat::Picture picture;
  if (plat::LoadPicture(data, size, &picture)) DeleteObject(picture.bitmap);
  return 0;
}
