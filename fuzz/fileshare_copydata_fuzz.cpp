// A FileShareCopyData record as another program hands it over WM_COPYDATA:
// the reader must stay inside the record and give a text without its zero.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FileShareCopyData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the data word, so records of the wrong word are tried too.
  const ULONG_PTR word = data[0] & 1 ? kFileShareCopyDataWord : 420000003;
  const auto message = ReadFileShareCopyData(word, static_cast<DWORD>(size - 1), data + 1);
  if (!message) return 0;
  if (word != kFileShareCopyDataWord || size - 1 != sizeof(FileShareCopyData)) __builtin_trap();
  if (message->text.size() >= kFileShareTextBytes || std::memchr(message->text.data(), 0, message->text.size()))
    __builtin_trap();
  return 0;
}
