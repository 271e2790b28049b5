// The manager server's replies cut into messages, in the form the first byte
// chooses, fed in pieces whose sizes the second byte chooses.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "launch/ManagerMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto form = (fuzz::TakeByte(data, size) & 1) ? launch::ManagerForm::Long : launch::ManagerForm::Short;
  const std::size_t step = 1 + fuzz::TakeByte(data, size) * 157;
  launch::ManagerStream stream(form);
  std::size_t total = 0;
  for (std::size_t at = 0; at < size; at += step) {
    const std::size_t piece = size - at < step ? size - at : step;
    const bool whole = stream.Feed(reinterpret_cast<const char*>(data) + at, piece,
                                   [&](const launch::ManagerMessage& message, std::string_view raw) {
                                     if (message.body.size() > launch::kManagerMaxBody) __builtin_trap();
                                     if (raw.size() != launch::HeaderSize(form) + message.body.size()) __builtin_trap();
                                     total += raw.size();
                                   });
    if (!whole) break;
  }
  if (total > size) __builtin_trap();
  return 0;
}
