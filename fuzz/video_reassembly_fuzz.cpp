// Peers' video packets, one after another, into one sender's reassembly: the
// input is a run of packets, each a u16 length and that many bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "VideoFrames.h"
#include "VideoPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto reassembly = std::make_unique<video::FrameReassembly>();
  std::vector<std::uint8_t> frame(kVideoMaxFrame);
  while (size >= 2) {
    std::size_t length = std::size_t(data[0]) | std::size_t(data[1]) << 8;
    data += 2, size -= 2;
    if (length > size) length = size;
    std::vector<std::uint8_t> packet(data, data + length);  // exact size: a read past it is caught
    data += length, size -= length;
    VideoPacketView view;
    if (!ReadVideoPacket(packet.data(), int(packet.size()), &view)) continue;
    if (!reassembly->AddFragment(view.header.frameNumber, view.fragmentBytes, view.fragmentBytesAvailable,
                                 view.header.fragmentLength))
      continue;
    int assembled = 0;
    if (reassembly->Assemble(frame.data(), int(frame.size()), &assembled) && assembled > kVideoMaxFrame)
      __builtin_trap();
  }
  return 0;
}
