// A peer's voice payload through the reader: the data it hands on lies inside the bytes that arrived.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "VoicePacket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> payload(data, data + size);  // exact size: a read past it is caught
  VoicePacketHeader header{};
  const std::uint8_t* body = nullptr;
  if (!ReadVoicePacket(payload.data(), int(payload.size()), &header, &body)) return 0;
  if (body + header.length > payload.data() + payload.size()) __builtin_trap();
  unsigned sum = 0;
  for (int i = 0; i < header.length; ++i) sum += body[i];
  return int(sum & 0);
}
