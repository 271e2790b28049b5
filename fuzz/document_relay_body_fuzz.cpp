// A pushed document message (commands 158 to 161 and 208) as the server link
// hands it to the document channel: the whole ServerPacket, header included,
// read as the channel reads it, then the DocumentPacket it carries.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "DocumentChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > sizeof(ServerPacket)) return 0;
  // The link lends a whole packet buffer; only `size` bytes of it arrived.
  auto packet = std::make_unique<ServerPacket>();
  std::memcpy(packet.get(), data, size);
  DocumentRelayBodyView body;
  if (ReadPushedDocumentBody(packet.get(), static_cast<int>(size), body)) return 0;
  const auto* start = reinterpret_cast<const unsigned char*>(packet.get());
  if (body.packet < start || body.packet + body.packetSize > start + size) __builtin_trap();
  DocumentPacketView view;
  ReadDocumentPacket(body.packet, static_cast<std::size_t>(body.packetSize), view);
  return 0;
}
