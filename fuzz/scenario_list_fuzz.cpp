// The scenario list the main client hands the studio (records ending with
// 0x02, fields with 0x01), up to 8,192 bytes.
#include <cstddef>
#include <cstdint>

#include "ScenarioFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) size = 8192;
  ScenarioList list;
  list.Parse(reinterpret_cast<const char*>(data), static_cast<int>(size));
  for (int i = 0; i < list.Count(); ++i) {
    const ScenarioListRecord* record = list.GetItem(i);
    if (!record || record->fileName.size() > 259 || record->field0.size() > 259) __builtin_trap();
  }
  return 0;
}
