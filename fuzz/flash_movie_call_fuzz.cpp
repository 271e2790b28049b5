// A movie's call to its host (its invoke request text), handled by a player
// and posted to the player's parent.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FlashPlayer.h"
#include "FuzzFlashStage.h"
#include "PLMTFlash.h"
#include "plat/moviehost_test.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FlashStage& stage = *new FlashStage;  // kept to the end: windows outlive no exit handler
  if (stage.player < 0) __builtin_trap();
  const std::string request(reinterpret_cast<const char*>(data), size);
  plat::movietest::CallHost(flash::Players().At(stage.player)->GetSafeHwnd(), request.c_str());
  MSG msg;
  while (PeekMessage(&msg, stage.parent.GetSafeHwnd(), 0, 0, PM_REMOVE)) {
    if (msg.message < WM_FLASH_SWF_LOAD_DONE || msg.message > WM_FLASH_PAGE_CHANGED) continue;
    if (msg.message != WM_FLASH_PAGE_CHANGED && msg.wParam != 0) __builtin_trap();
  }
  return 0;
}
