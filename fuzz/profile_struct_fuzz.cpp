// Struct records (hex pairs and a checksum) read from a settings file into
// buffers of the sizes the input chooses; a record read is written and read back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "plat/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const UINT recordSize = fuzz::TakeByte(data, size);
  // The input is the value of one key.
  std::vector<std::uint8_t> file = {'[', 'S', ']', '\n', 'k', '='};
  file.insert(file.end(), data, data + size);
  const std::string path = fuzz::WriteScratchFile("struct.ini", file.data(), file.size());
  std::vector<std::uint8_t> record(recordSize + 1, 0xA5);
  if (!GetPrivateProfileStruct("S", "k", record.data(), recordSize, path.c_str())) {
    for (std::uint8_t b : record) if (b != 0xA5) __builtin_trap();  // a refusal leaves the buffer alone
    return 0;
  }
  if (record[recordSize] != 0xA5) __builtin_trap();  // never past the size asked for
  if (!WritePrivateProfileStruct("S", "k", record.data(), recordSize, path.c_str())) return 0;
  std::vector<std::uint8_t> back(recordSize + 1, 0);
  if (!GetPrivateProfileStruct("S", "k", back.data(), recordSize, path.c_str()) ||
      std::memcmp(back.data(), record.data(), recordSize) != 0) {
    __builtin_trap();
  }
  return 0;
}
