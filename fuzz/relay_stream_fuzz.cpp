// The relay byte stream cut into packets, fed in pieces whose sizes the input chooses.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "RelayStream.h"

// One input byte sets the piece size and the rest is the stream, so a packet may straddle pieces
// and Feed must carry its start over to the next call.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int step = 1 + fuzz::TakeByte(data, size) * 613;  // pieces of 1 .. 156,316 bytes
  auto stream = std::make_unique<RelayStreamBuffer>();
  long total = 0;
  for (std::size_t at = 0; at < size; at += static_cast<std::size_t>(step)) {
    // With step 614 and 1,000 bytes the pieces are 614 and 386.
    const int piece = static_cast<int>(size - at < static_cast<std::size_t>(step) ? size - at : step);
    stream->Feed(reinterpret_cast<const char*>(data) + at, piece, [&](const char* packet, int packetSize) {
      RelayPacketHeader header;
      // Copied out because the packet pointer promises no alignment.
      std::memcpy(&header, packet, sizeof header);
      if (packetSize != kRelayHeaderSize + header.length || header.length > kRelayMaxPayload) __builtin_trap();
      total += packetSize;
    });
  }
  // An unfinished packet at the end is never counted, so total may fall short of size but not pass
  // it.
  if (total > static_cast<long>(size) || stream->Filled() > RelayStreamBuffer::kCapacity) __builtin_trap();
  return 0;
}
