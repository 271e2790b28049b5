// A scenario file (".vrs", ini text) read by the studio: the size check,
// the presenter rectangle and the items, whatever the file holds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "ScenarioFile.h"
#include "plat/gdi.h"
#include "plat/win.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseHeadlessScreen();
  fuzz::ScratchFolder();
  plat::SetScreenSize(1920, 1080);
  plat::SetMessageBoxHook([](const plat::MessageBoxInfo&) { return IDOK; });  // another screen size: no box
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteScratchFile("scenario.vrs", data, size);
  ScenarioFile file;
  file.Load(path);
  for (int i = 0; i < file.ItemCount(); ++i) {
    const ScenarioItem* item = file.GetItem(i);
    if (!item || !std::memchr(item->path, 0, sizeof item->path)) __builtin_trap();
  }
  return 0;
}
