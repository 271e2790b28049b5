// What a native movie reads from its host: an invoke request, the fields of
// its arguments and a server address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plat/movieinvoke.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  plat::movies::InvokeRequest request;
  if (plat::movies::ParseInvoke(bytes, &request)) {
    if (request.name.empty()) __builtin_trap();
    for (const std::string& argument : request.arguments) {
      std::size_t total = 0;
      for (const std::string& field : plat::movies::SplitFields(argument)) total += field.size() + 1;
      if (total > argument.size()) __builtin_trap();
      plat::movies::ServerAddress address;
      if (plat::movies::ParseServerAddress(argument, &address) &&
          (address.port < 1 || address.port > 65535 || !plat::movies::IsPlainName(address.app)))
        __builtin_trap();
    }
  }
  for (const std::string& field : plat::movies::SplitFields(bytes))
    if (field.find('\x02') != std::string::npos) __builtin_trap();
  return 0;
}
