// A media file of any content as the studio's stage opens it: through the
// player's open (paused on the first frame), seeks and time queries, then
// closed. Nothing plays, so the run never waits on the clock.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "PLMTMMPlayer.h"
#include "plat/clock.h"
#include "plat/com.h"
#include "plat/media_test.h"

namespace {

const std::string& FilePath() {
  static const std::string path = [] {
    plat::SetClock(new plat::ManualClock);  // kept to the end: the wave output reads it
    plat::media::UseAudioDriverForTests("dummy");
    CoInitialize(nullptr);
    return "/tmp/media_render_fuzz_" + std::to_string(::getpid()) + ".bin";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = FilePath();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  void* player = VideoPlayerEx_Create(nullptr);
  int width = 0, height = 0;
  if (VideoPlayerEx_OpenFile(player, path.c_str(), width, height)) {
    VideoPlayerEx_GetDuration(player);
    VideoPlayerEx_SeekTime(player, 0.5);
    VideoPlayerEx_GetCurrentTime(player);
    VideoPlayerEx_Stop(player);
    VideoPlayerEx_Pause(player);
    VideoPlayerEx_SeekTime(player, 1e9);
    VideoPlayerEx_SetVolume(player, 50);
  }
  VideoPlayerEx_Release(player);
  std::remove(path.c_str());
  return 0;
}
