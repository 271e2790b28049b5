// A device-independent frame as a peer's video sends it (info header, colour
// table or masks, rows) drawn through the DIB blits onto a small memory DC.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCanvas.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::Canvas target(16);
  const std::uint8_t mode = fuzz::TakeByte(data, size);
  if (size < sizeof(BITMAPINFOHEADER)) return 0;
  // An aligned copy: the blits read the header and table in place.
  std::vector<std::uint32_t> frame((size + 3) / 4);
  std::memcpy(frame.data(), data, size);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(frame.data());
  const void* bits = nullptr;  // the rows follow the header and its table
  // Only what arrived may be read: rows are drawn from the bytes after the
  // header up to the end, so the header's sizes must not reach beyond them.
  const std::size_t headerBytes = info->bmiHeader.biSize;
  if (headerBytes < sizeof(BITMAPINFOHEADER) || headerBytes > size) return 0;
  const std::size_t tableBytes = 256 * 4;
  if (headerBytes + tableBytes > size) return 0;
  bits = reinterpret_cast<const std::uint8_t*>(frame.data()) + headerBytes + tableBytes;
  const std::size_t rowBytes = size - headerBytes - tableBytes;
  const std::int64_t width = info->bmiHeader.biWidth;
  const std::int64_t height = info->bmiHeader.biHeight < 0 ? -std::int64_t{info->bmiHeader.biHeight}
                                                           : info->bmiHeader.biHeight;
  const std::int64_t stride = (width * info->bmiHeader.biBitCount + 31) / 32 * 4;
  if (width > 0 && stride > 0 && height > static_cast<std::int64_t>(rowBytes) / stride) return 0;
  switch (mode % 3) {
    case 0:
      StretchDIBits(target.dc, 0, 0, 16, 16, 0, 0, info->bmiHeader.biWidth, info->bmiHeader.biHeight, bits, info,
                    DIB_RGB_COLORS, SRCCOPY);
      break;
    case 1:
      SetDIBitsToDevice(target.dc, 0, 0, 16, 16, 0, 0, 0, 16, bits, info, DIB_RGB_COLORS);
      break;
    default:
      SetDIBits(target.dc, target.bitmap, 0, 16, bits, info, DIB_RGB_COLORS);
      break;
  }
  return 0;
}
