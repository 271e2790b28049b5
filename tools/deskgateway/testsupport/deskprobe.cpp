// deskprobe: a window for the remote-desktop test on a real X server. It
// shows "desk probe" (red, 200 x 150 at 100,100), prints "click X Y" (client
// pixels) for the first left click it gets and ends.
#include <cstdio>

#include "plat/display.h"

namespace {

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      HBRUSH red = CreateSolidBrush(RGB(220, 0, 0));
      FillRect(dc, &client, red);
      DeleteObject(red);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      std::printf("click %d %d\n", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      std::fflush(stdout);
      PostQuitMessage(0);
      return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

int main() {
  plat::StartDisplay();
  WNDCLASS wc{};
  wc.lpfnWndProc = ProbeProc;
  wc.lpszClassName = "DeskProbe";
  RegisterClass(&wc);
  HWND hwnd = CreateWindowEx(0, "DeskProbe", "desk probe", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, nullptr,
                             nullptr, nullptr);
  UpdateWindow(hwnd);
  std::printf("shown\n");
  std::fflush(stdout);
  MSG message;
  while (GetMessage(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  plat::StopDisplay();
  return 0;
}
