// Server bodies split into fields; each field is rebuilt and split again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FieldList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto fields = SplitFieldList(std::string_view(reinterpret_cast<const char*>(data), size));
  if (fields.empty()) return 0;
  // A list rebuilt from what was read splits back into the same fields
  // (fields never hold a separator after a split).
  if (SplitFieldList(BuildFieldList(fields)) != fields) __builtin_trap();
  return 0;
}
