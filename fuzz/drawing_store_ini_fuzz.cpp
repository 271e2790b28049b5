// A page's drawing store file "%d.ini" of any content, read in file mode as a
// replay reads it: the count, then every record. A record read must have a
// storable length and never write past the 4,096-byte buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DrawingPacketStore.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DrawingPacketStore store({.memoryMode = [] { return false; }, .pageFolder = [] { return fuzz::ScratchFolder(); }});
  fuzz::WriteScratchFile("7.ini", data, size);
  const int count = store.GetCount(7);
  // A damaged count may be huge; a replay reads every record, the fuzzer a few.
  for (int index = 0; index < count && index < 64; ++index) {
    std::vector<unsigned char> buffer(kDrawingPayloadBytes + 1, 0xA5);
    int command = 0, length = 0;
    DrawingView view;
    if (!store.Get(7, index, command, buffer.data(), length, &view)) continue;
    if (length <= 0 || length >= kDrawingPayloadBytes || buffer[kDrawingPayloadBytes] != 0xA5) __builtin_trap();
    if (view.known && (view.scaleX1000 <= 0 || view.scaleY1000 <= 0)) __builtin_trap();
  }
  return 0;
}
