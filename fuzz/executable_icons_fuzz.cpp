// Group-icon resources of an executable's bytes: by index, by group id, and
// the group count.
#include <cstddef>
#include <cstdint>

#include "FileIcons.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t choice = fuzz::TakeByte(data, size);
  const int first = (choice & 0x80) ? -(choice & 0x7F) : (choice & 0x03);
  const int edge = (choice & 0x10) ? 16 : 32;
  ExtractExecutableIcons(data, size, 0, 0, 0, nullptr, nullptr, 0, 0);
  HICON icons[4] = {};
  UINT ids[4] = {};
  const int made = ExtractExecutableIcons(data, size, first, edge, edge, icons, ids, 4, 0);
  for (int i = 0; i < made; ++i) DestroyIcon(icons[i]);
  return 0;
}
