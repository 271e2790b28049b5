// A DocumentPacket as it arrives on relay channel 3: the reader must stay
// inside the bytes it is given, and what it accepts must hold together.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DocumentPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DocumentPacketView view;
  if (ReadDocumentPacket(data, size, view)) return 0;
  if (view.length < 0 || static_cast<std::size_t>(view.length) + kDocPacketOverhead > size) __builtin_trap();
  if (!IsPlainDocumentName(view.pageName) || view.pageName.size() > kDocPageNameBytes) __builtin_trap();
  // Touch every payload byte the view lends, so a view past the input shows.
  unsigned sum = 0;
  for (int i = 0; i < view.length; ++i) sum += view.payload[i];
  return static_cast<int>(sum & 0);
}
