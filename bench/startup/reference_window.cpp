// The reference of the start-up figures: a bare platform program that shows
// one top-level window and waits until it is stopped.
#include "plat/display.h"
#include "plat/win.h"

int main() {
  plat::StartDisplay();
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "StartupBenchWindow";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, "StartupBenchWindow", "Reference", WS_POPUP | WS_VISIBLE, 100, 100, 320, 240, nullptr,
                               nullptr, nullptr, nullptr);
  if (!window) return 1;
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  return 0;
}
