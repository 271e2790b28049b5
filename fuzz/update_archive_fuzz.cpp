// A downloaded update archive unpacked into a scratch folder: every entry is
// extracted or refused, and nothing may appear outside the destination.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "FuzzSupport.h"
#include "launch/UpdateFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  const std::string archivePath = fuzz::WriteScratchFile("update.zip", data, size);
  const std::string destination = fuzz::ScratchFolder() + "/unpacked/inside";
  std::error_code ignored;
  fs::remove_all(fuzz::ScratchFolder() + "/unpacked", ignored);
  fs::create_directories(destination, ignored);
  launch::ZipArchive archive;
  if (archive.Open(archivePath) == launch::UnzipStatus::Ok) {
    const long count = archive.Count();
    for (long i = 0; i < count && i < 64; ++i) archive.Extract(i, destination);
  }
  // The only thing beside the destination is the destination itself.
  for (const auto& entry : fs::directory_iterator(fuzz::ScratchFolder() + "/unpacked", ignored))
    if (entry.path().filename() != "inside") __builtin_trap();
  return 0;
}
