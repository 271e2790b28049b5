// A peer's video packet through the reader: nothing is read past the bytes that arrived.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "VideoPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so a read past the end is caught.
  std::vector<std::uint8_t> packet(data, data + size);
  VideoPacketView view;
  if (!ReadVideoPacket(packet.data(), int(packet.size()), &view)) return 0;
  unsigned sum = 0;
  for (int i = 0; i < view.fragment.dataLength; ++i) sum += view.data[i];
  if (view.data + view.fragment.dataLength > packet.data() + packet.size()) __builtin_trap();
  return int(sum & 0);
}
