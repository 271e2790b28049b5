// PLMT_SCREENSHOT_DIR, when set, keeps a picture of a window there (to look
// at a form under a real display); otherwise nothing.
#pragma once

#include <cstdlib>
#include <string>

#include "plat/display.h"
#include "plat/testdriver.h"

inline void KeepPicture(HWND window, const char* name) {
  const char* folder = std::getenv("PLMT_SCREENSHOT_DIR");
  if (!folder) return;
  plat::test::Pump();
  plat::SaveScreenshotPng(std::string(folder) + "/" + name + ".png", window);
}
