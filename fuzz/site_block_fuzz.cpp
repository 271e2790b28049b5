// The edition data file read into the edition block, its texts taken out
// within their widths, then written back into the same file.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "SiteBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteScratchFile("PLMT.dat", data, size);
  SiteBlock block;
  if (!block.Read(path)) return 0;
  SiteBlock::FieldText(block.ProgramTitle, sizeof block.ProgramTitle);
  SiteBlock::FieldText(block.AppFolderName, sizeof block.AppFolderName);
  SiteBlock::FieldText(block.ServerAddress, sizeof block.ServerAddress);
  SiteBlock::FieldText(block.UserIdPrefix, sizeof block.UserIdPrefix);
  if (!block.Write(path)) __builtin_trap();
  SiteBlock again;
  if (!again.Read(path) || std::memcmp(&again, &block, SiteBlock::kSize) != 0) __builtin_trap();
  return 0;
}
