// fsharing_test_sender <window> <code> <text>: sends one file-sharing record
// to <window> from a process of its own, as a program other than the main
// client would. Exit code 0 when the message was delivered.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FileShareCopyData.h"
#include "plat/win.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  HWND target = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(argv[1], nullptr, 10)));
  FileShareCopyData record = MakeFileShareCopyData(static_cast<FileShareCode>(std::atoi(argv[2])), argv[3]);
  COPYDATASTRUCT data{kFileShareCopyDataWord, sizeof record, &record};
  SendMessage(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  return IsWindow(target) ? 0 : 1;
}
