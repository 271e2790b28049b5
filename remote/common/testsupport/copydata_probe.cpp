// copydata_probe HWND CODE TEXT: a third program that sends a command to a
// remote-support program (with a window of its own as wParam) and prints the
// send's result and how many replies came back: "result R replies N".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CopyDataCommand.h"

namespace {

int g_replies = 0;

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    ++g_replies;
    return 1;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  WNDCLASS wc{};
  wc.lpfnWndProc = ProbeProc;
  wc.lpszClassName = "CopyDataProbe";
  RegisterClass(&wc);
  HWND own = CreateWindowEx(0, "CopyDataProbe", "probe", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  plat::EndpointPath();
  HWND target = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(argv[1], nullptr, 10)));
  const std::string bytes = DeskCommandBytes(argv[3]);
  const COPYDATASTRUCT data = DeskCommandData(std::strtoul(argv[2], nullptr, 10), bytes);
  const LRESULT result = SendMessage(target, WM_COPYDATA, reinterpret_cast<WPARAM>(own), reinterpret_cast<LPARAM>(&data));
  plat::PumpPending();
  std::printf("result %ld replies %d\n", static_cast<long>(result), g_replies);
  return 0;
}
