// A FileOfferPacket as it arrives from a peer on relay channel 6 or inside
// user message 14: the readers must stay inside the bytes they are given,
// and what they accept must hold together.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FileOfferPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto view = ReadFileOfferPacket(data, size);
  if (!view) return 0;
  if (!IsFileOfferCode(view->code) || view->length > kFileOfferMaxPayload ||
      view->length + kFileOfferHeaderBytes > size || view->senderId.size() > kFileOfferSenderBytes)
    __builtin_trap();
  if (const auto position = ReadFileOfferPosition(*view); position && (*position < 0 || *position > 100))
    __builtin_trap();
  if (const auto details = ReadFileOfferDetails(*view)) {
    if (details->name.size() + kFileOfferPayloadHeaderBytes >= view->length) __builtin_trap();
    if (std::memchr(details->name.data(), 0, details->name.size())) __builtin_trap();
  }
  unsigned sum = 0;
  for (std::uint32_t i = 0; i < view->length; ++i) sum += view->payload[i];
  return static_cast<int>(sum & 0);
}
