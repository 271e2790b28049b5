// One reader of the image conversion library (PLMT_FUZZ_READER) over any
// bytes; a picture it accepts must hold the pixels its sizes promise, and
// its BMP must be as long as those sizes make it.
#include <cstddef>
#include <cstdint>

#include "ImageReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<imgconv::RgbImage> image = imgconv::PLMT_FUZZ_READER(data, size);
  if (!image) return 0;
  const std::size_t pixels = static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height);
  if (!imgconv::IsTakenSize(static_cast<std::uint64_t>(image->width), static_cast<std::uint64_t>(image->height)) ||
      image->rgb.size() != pixels * 3)
    __builtin_trap();
  const std::size_t row = (static_cast<std::size_t>(image->width) * 3 + 3) & ~std::size_t{3};
  if (imgconv::EncodeBmp(*image).size() != 54 + row * static_cast<std::size_t>(image->height)) __builtin_trap();
  return 0;
}
