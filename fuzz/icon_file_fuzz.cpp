// Icon, cursor and animated-cursor files (PLMT_FUZZ_EXTENSION names the kind
// and its seeds) through the file-icon loader and the drawing layer's icon reader.
#include <cstddef>
#include <cstdint>

#include "FileIcons.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t choice = fuzz::TakeByte(data, size);
  const std::string path = fuzz::WriteScratchFile("input" PLMT_FUZZ_EXTENSION, data, size);
  const int edge = choice & 0x3F;  // 0 asks for the largest image
  HICON icon = nullptr;
  if (ExtractFileIcons(path, 0, edge, edge, &icon, nullptr, 1, 0) == 1 && icon) DestroyIcon(icon);
  if (HICON direct = plat::CreateIconFromImageData(data, size, edge, edge)) {
    plat::Image image;
    plat::GetIconImage(direct, &image);
    DestroyIcon(direct);
  }
  return 0;
}
