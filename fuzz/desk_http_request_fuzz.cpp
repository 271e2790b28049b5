// The gateway's HTTP request reader, fed in pieces whose size the first byte picks.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "deskgateway/HttpRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t step = 1 + fuzz::TakeByte(data, size) * 37;
  deskgateway::HttpRequestReader reader;
  std::size_t bodies = 0;
  for (std::size_t at = 0; at < size; at += step) {
    if (!reader.Feed(data + at, size - at < step ? size - at : step)) break;
    while (auto request = reader.Next()) {
      if (request->body.size() > deskgateway::kMaxBodyBytes) __builtin_trap();
      bodies += request->body.size();
    }
  }
  if (bodies > size) __builtin_trap();
  return 0;
}
