// Any file taken as an ".ecf" file and decrypted with the key the seeds were
// made with ("0123456789", method 0). A failure must leave neither the plain
// file nor its part file; only a file that verifies to its end gives one.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "PLMTCrypt.h"

namespace {
bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int ready = PLMTCrypt_SetMethod(0, "0123456789AB", 10);
  if (!ready) __builtin_trap();
  const std::string encrypted = fuzz::WriteScratchFile("in.ecf", data, size);
  const std::string plain = fuzz::ScratchFolder() + "/out";
  std::remove(plain.c_str());
  const int result = PLMTCrypt_DecryptFile(encrypted.c_str(), plain.c_str());
  if (Exists(plain + ".part")) __builtin_trap();
  if (Exists(plain) != (result != 0)) __builtin_trap();
  return 0;
}
