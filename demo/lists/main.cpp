// The lists demo: a list view, a tree and a chat with a rich edit history.
//
//   lists                     shows the window until it is closed (Escape)
//   lists --screenshot FILE   paints, saves what the display shows of the
//                             window as PNG and exits (0 on success)
//
// Under the SDL display, files dropped on the window become list rows.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lists_window.h"
#include "plat/display.h"
#include "plat/dragdrop.h"

namespace {

HWND g_window = nullptr;

// The display has no drop hook of its own yet: watch its SDL events for
// dropped files and deliver them at the pointer (or the window's middle).
int WatchDrops(void*, SDL_Event* event) {
  if (event->type != SDL_DROPFILE || !event->drop.file) return 1;
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  const std::vector<std::string> paths{event->drop.file};
  if (!plat::DropFiles(POINT{x, y}, paths) && g_window) {
    RECT rc;
    GetClientRect(g_window, &rc);
    plat::DropFilesOn(g_window, POINT{rc.right / 2, rc.bottom / 2}, paths);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string screenshot;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = argv[i + 1];

  const plat::DisplayBackend backend = plat::StartDisplay();
  std::fprintf(stderr, "lists: %s display\n", backend == plat::DisplayBackend::Sdl ? "SDL" : "headless");
  if (backend == plat::DisplayBackend::Sdl) SDL_AddEventWatch(&WatchDrops, nullptr);
  g_window = listsdemo::CreateListsWindow();
  if (!g_window) return 2;
  ShowWindow(g_window, SW_SHOW);
  UpdateWindow(g_window);

  if (!screenshot.empty()) {
    plat::PumpPending();
    const bool ok = plat::SaveScreenshotPng(screenshot, g_window);
    DestroyWindow(g_window);
    plat::StopDisplay();
    return ok ? 0 : 1;
  }
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (backend == plat::DisplayBackend::Sdl) SDL_DelEventWatch(&WatchDrops, nullptr);
  plat::StopDisplay();
  return 0;
}
