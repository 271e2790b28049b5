// The system folder's sound settings: started as the volume control (no
// arguments) or as the control panel's sound page ("mmsys.cpl" and its page
// name); both show the volume control window until it is closed. Any other
// control panel page is not provided here: the program ends with 1.
#include <strings.h>

#include "VolumeControl.h"
#include "plat/display.h"
#include "plat/kernel.h"

int main(int argc, char** argv) {
  if (argc > 1 && strcasecmp(argv[1], "mmsys.cpl") != 0) return 1;
  plat::StartDisplay();
  plat::SayWhenHeadless("Volume Control");
  plat::SaveScreenshotWhenIdle(GetCurrentThreadId());  // with PLMT_SCREENSHOT only
  HWND window = plat::media::CreateVolumeControlWindow();
  if (!window) return 1;
  MSG msg;
  while (IsWindow(window) && GetMessage(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (IsWindow(window)) DestroyWindow(window);
  plat::StopDisplay();
  return 0;
}
