// The lists demo: a list view, a tree and a chat with a rich edit history.
//
//   lists                     shows the window until it is closed (Escape)
//   lists --screenshot FILE   paints, saves what the display shows of the
//                             window as PNG and exits (0 on success)
//
// Under the SDL display, files dropped on the window become list rows.
#include <cstdio>
#include <cstring>
#include <string>

#include "lists_window.h"
#include "plat/dialog.h"
#include "plat/display.h"
#include "plat/signals.h"

int main(int argc, char** argv) {
  std::string screenshot;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = argv[i + 1];

  const plat::DisplayBackend backend = plat::StartDisplay();
  std::fprintf(stderr, "lists: %s display\n", backend == plat::DisplayBackend::Sdl ? "SDL" : "headless");
  HWND window = listsdemo::CreateListsWindow();
  if (!window) return 2;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);

  if (!screenshot.empty()) {
    plat::PumpPending();
    const bool ok = plat::SaveScreenshotPng(screenshot, window);
    DestroyWindow(window);
    plat::StopDisplay();
    return ok ? 0 : 1;
  }
  // Ctrl+C or SIGTERM closes the window as its close button would.
  plat::CloseMainWindowOnSignals([window] { return window; });
  plat::SayWhenHeadless("lists");
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    if (IsWindow(window) && IsDialogMessage(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  plat::StopDisplay();
  return 0;
}
