// The conference-server stream cut into packets, fed in pieces whose sizes the input chooses.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "ServerPacketStream.h"

// Feeds the stream piece by piece until it ends or Feed returns false, then checks the byte count
// in either case.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int step = 1 + fuzz::TakeByte(data, size) * 157;  // pieces of 1 .. 40,036 bytes
  auto stream = std::make_unique<ServerPacketStream>();
  std::size_t total = 0;
  for (std::size_t at = 0; at < size; at += static_cast<std::size_t>(step)) {
    const int piece = static_cast<int>(size - at < static_cast<std::size_t>(step) ? size - at : step);
    const bool framed = stream->Feed(reinterpret_cast<const char*>(data) + at, piece, [&](const ServerPacket& packet) {
      if (packet.header.length > kServerPacketMaxBody) __builtin_trap();
      // Counts header and body, so bytes handed over twice would push total past size.
      total += kServerPacketHeaderSize + packet.header.length;
    });
    if (!framed) break;
  }
  // Wanted must stay positive even after a refused stream, since a reader asking for 0 bytes would
  // make no progress.
  if (total > size || stream->Wanted() <= 0) __builtin_trap();
  return 0;
}
