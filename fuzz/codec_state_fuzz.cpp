// A compressor state block from outside (a saved choice of the compressor
// chooser): bytes of any length through ICSetState of each compressor, and a
// frame coded with whatever state was taken.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "plat/vfw.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const DWORD handlers[] = {ICHANDLER_X264, ICHANDLER_MP43, ICHANDLER_DIV3, ICHANDLER_MSVC};
  const std::uint8_t choice = fuzz::TakeByte(data, size);
  HIC hic = ICOpen(ICTYPE_VIDEO, handlers[choice % 4], ICMODE_COMPRESS);
  if (!hic) return 0;
  const std::vector<std::uint8_t> block(data, data + size);  // exactly the bytes, no more
  if (ICSetState(hic, block.empty() ? nullptr : block.data(), DWORD(block.size())) != 0) {
    // Odd sizes, so the padding path runs too.
    BITMAPINFOHEADER in{};
    in.biSize = sizeof(in);
    in.biWidth = 17 + (choice >> 2) % 4;
    in.biHeight = 13;
    in.biPlanes = 1;
    in.biBitCount = 24;
    BITMAPINFOHEADER out{};
    if (ICCompressGetFormat(hic, &in, &out) == ICERR_OK && ICCompressBegin(hic, &in, &out) == ICERR_OK) {
      std::vector<std::uint8_t> bits(std::size_t((in.biWidth * 3 + 3) & ~3) * 13, std::uint8_t(choice));
      std::vector<std::uint8_t> coded(std::size_t(ICCompressGetSize(hic, &in, &out)));
      for (int frame = 0; frame < 3; ++frame) {
        DWORD flags = 0;
        ICCompress(hic, 0, &out, coded.data(), &in, bits.data(), nullptr, &flags, frame, 0, ICQUALITY_DEFAULT,
                   nullptr, nullptr);
      }
      ICCompressEnd(hic);
    }
  }
  ICClose(hic);
  return 0;
}
