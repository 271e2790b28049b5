// The test window painted on the screen (see screen_picture.h).
#include "screen_picture.h"

#include <unistd.h>

#include <filesystem>

#include "plat/gdi.h"
#include "plat/media_test.h"
#include "plat/win.h"

namespace plat::media::testing {

// Sets up the emulated screen for recorder tests and paints numbered synthetic pictures on it; the
// screen mode is set first, and PaintScreenPicture may then be called for each new index.
void UseRecorderScreen() {
  plat::SetScreenSize(1280, 720);
  plat::SetScreenBitsPerPixel(32);
  SetCursor(nullptr);
}

std::string TempAviPath(const std::string& stem) {
  return (std::filesystem::temp_directory_path() / (stem + std::to_string(::getpid()) + ".avi")).string();
}

void PaintScreenPicture(int left, int top, int width, int height, std::uint32_t index) {
  const auto picture = SyntheticPicture(width, height, index);
  BITMAPINFO info{};
  info.bmiHeader = RgbFrameHeader(width, height);
  HDC screen = GetDC(nullptr);
  // The device context of a null window covers the whole screen, so `left` and `top` are screen
  // coordinates. All rows go over in one unscaled call.
  SetDIBitsToDevice(screen, left, top, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), picture.data(), &info,
                    DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
}

}  // namespace plat::media::testing
