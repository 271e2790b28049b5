// Shows a dialog with one of every standard control kind.
//
//   controls_demo                     shows the dialog until OK or Cancel
//   controls_demo --screenshot FILE   paints, saves what the display shows of
//                                     the dialog as PNG and exits (0 on success)
// The display comes from the environment (PLMT_DISPLAY=sdl for a real window).
#include <cstdio>
#include <cstring>
#include <string>

#include "plat/display.h"
#include "plat/signals.h"
#include "sample_dialog.h"

int main(int argc, char** argv) {
  std::string screenshot;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = argv[i + 1];

  const plat::DisplayBackend backend = plat::StartDisplay();
  std::fprintf(stderr, "controls_demo: %s display\n", backend == plat::DisplayBackend::Sdl ? "SDL" : "headless");
  HWND dialog = demo::CreateSampleDialog(nullptr, true);
  if (!dialog) {
    std::fprintf(stderr, "controls_demo: the dialog could not be created\n");
    return 2;
  }
  if (!screenshot.empty()) {
    UpdateWindow(dialog);
    plat::PumpPending();
    plat::Image image;
    const bool ok = plat::CaptureWindow(dialog, &image) && plat::SaveImageFile(screenshot, image, plat::ImageFormat::Png);
    DestroyWindow(dialog);
    plat::StopDisplay();
    if (!ok) std::fprintf(stderr, "controls_demo: no screenshot\n");
    return ok ? 0 : 1;
  }
  // Ctrl+C or SIGTERM closes the window as its close button would.
  plat::CloseMainWindowOnSignals([dialog] { return dialog; });
  plat::SayWhenHeadless("controls_demo");
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    if (IsWindow(dialog) && IsDialogMessage(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  plat::StopDisplay();
  return 0;
}
