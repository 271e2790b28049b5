// A movie's reply text to a script call, read by the player.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzFlashStage.h"
#include "PLMTFlash.h"
#include "plat/moviehost_test.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FlashStage& stage = *new FlashStage;  // kept to the end: windows outlive no exit handler
  if (stage.player < 0) __builtin_trap();
  plat::movietest::MovieScript script;
  script.replies["f"] = std::string(reinterpret_cast<const char*>(data), size);
  plat::movietest::RegisterMovie("fuzz.swf", script);
  PLMTFlash_LoadSWF(stage.player, "fuzz.swf");
  const int answered = PLMTFlash_CallFunc(stage.player, "f", "x");
  const char* error = PLMTFlash_GetLastError(stage.player);
  if (!error || (answered != 0 && answered != 1)) __builtin_trap();
  plat::movietest::ClearReceivedLog();
  return 0;
}
