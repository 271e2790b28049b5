// deskfake: a remote-support program for the main client's tests. Started as
// DeskHost, DeskControl or DeskViewer are (address, port, report window), it
// sends event 5 and answers each command from a script:
//   DESKFAKE_SCRIPT  "30=HOST,-1|HOST,0;20=20": replies per code, one after
//                    the other, the last one repeated; "EXIT" ends the
//                    program instead of answering. Other codes answer "0".
//   DESKFAKE_LOG     file that gets one line per command:
//                    "<code> <cbData> <wParam is the report window: 1/0> <text>"
//   DESKFAKE_TITLE   a top-level window of this title is shown after command
//                    20, DESKFAKE_SIZE ("WxH", default 640x480) large.
//   DESKFAKE_READY_FILE  event 5 waits until this file exists.
//   DESKFAKE_FOREIGN     "1": event 5 names the report window as its sender
//                        (a window of another process) instead of its own.
// Command 99 is answered and ends the program.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "CopyDataCommand.h"
#include "plat/display.h"

namespace {

HWND g_report = nullptr;
HWND g_own = nullptr;
std::map<ULONG_PTR, std::vector<std::string>> g_script;
std::map<ULONG_PTR, size_t> g_used;
FILE* g_log = nullptr;

void ReadScript(const char* script) {
  std::string all = script ? script : "";
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find(';', at);
    if (end == std::string::npos) end = all.size();
    const std::string entry = all.substr(at, end - at);
    const size_t equals = entry.find('=');
    if (equals != std::string::npos) {
      std::vector<std::string>& replies = g_script[std::strtoul(entry.substr(0, equals).c_str(), nullptr, 10)];
      std::string rest = entry.substr(equals + 1);
      size_t from = 0;
      for (;;) {
        const size_t bar = rest.find('|', from);
        replies.push_back(rest.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
      }
    }
    at = end + 1;
  }
}

std::string NextReply(ULONG_PTR code) {
  auto found = g_script.find(code);
  if (found == g_script.end() || found->second.empty()) return "0";
  size_t& used = g_used[code];
  const std::string& reply = found->second[std::min(used, found->second.size() - 1)];
  ++used;
  return reply;
}

void Send(HWND to, ULONG_PTR code, const std::string& text) {
  const COPYDATASTRUCT data = DeskReplyData(code, text);
  SendMessage(to, WM_COPYDATA, reinterpret_cast<WPARAM>(g_own), reinterpret_cast<LPARAM>(&data));
}

void ShowDesktopWindow() {
  const char* title = std::getenv("DESKFAKE_TITLE");
  if (!title || !*title) return;
  int width = 640, height = 480;
  if (const char* size = std::getenv("DESKFAKE_SIZE")) std::sscanf(size, "%dx%d", &width, &height);
  HWND window = CreateWindowEx(0, "DeskFake", title, WS_OVERLAPPEDWINDOW, 0, 0, width, height, nullptr, nullptr,
                               nullptr, nullptr);
  ShowWindow(window, SW_SHOW);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA && hwnd == g_own) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    const std::string text(static_cast<const char*>(data->lpData ? data->lpData : ""), data->cbData);
    if (g_log) {
      std::fprintf(g_log, "%lu %lu %d %s\n", static_cast<unsigned long>(data->dwData),
                   static_cast<unsigned long>(data->cbData), reinterpret_cast<HWND>(wParam) == g_report ? 1 : 0,
                   DeskCopyDataText(*data).c_str());
      std::fflush(g_log);
    }
    const std::string reply = NextReply(data->dwData);
    if (reply == "EXIT") std::exit(0);
    Send(reinterpret_cast<HWND>(wParam), data->dwData, reply);
    if (data->dwData == static_cast<ULONG_PTR>(DeskCommand::OpenDesktop)) ShowDesktopWindow();
    if (data->dwData == static_cast<ULONG_PTR>(DeskCommand::Close)) PostQuitMessage(0);
    return 1;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  plat::StartDisplay();
  g_report = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(argv[3], nullptr, 10)));
  ReadScript(std::getenv("DESKFAKE_SCRIPT"));
  if (const char* log = std::getenv("DESKFAKE_LOG")) g_log = std::fopen(log, "a");
  WNDCLASS wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "DeskFake";
  RegisterClass(&wc);
  g_own = CreateWindowEx(0, "DeskFake", "deskfake", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (const char* ready = std::getenv("DESKFAKE_READY_FILE")) {
    while (access(ready, F_OK) != 0) usleep(5000);
  }
  if (const char* foreign = std::getenv("DESKFAKE_FOREIGN"); foreign && *foreign == '1') {
    const COPYDATASTRUCT data = DeskReplyData(static_cast<ULONG_PTR>(DeskEvent::Ready), "0");
    SendMessage(g_report, WM_COPYDATA, reinterpret_cast<WPARAM>(g_report), reinterpret_cast<LPARAM>(&data));
  } else {
    Send(g_report, static_cast<ULONG_PTR>(DeskEvent::Ready), "0");
  }
  MSG message;
  while (GetMessage(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  plat::StopDisplay();
  return 0;
}
