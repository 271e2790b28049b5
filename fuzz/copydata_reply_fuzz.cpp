// The main client's reader of the remote-support programs' replies and
// events: any bytes with any cbData up to their size, then the status parse.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DeskProgramLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // cbData within the bytes that follow the two that give it.
  const DWORD cbData = static_cast<DWORD>((data[0] | data[1] << 8) % (size - 1));
  std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  COPYDATASTRUCT message{30, cbData, bytes.empty() ? nullptr : bytes.data()};
  if (!message.lpData) message.cbData = 0;
  const std::string text = ReadDeskReply(message);
  if (text.size() >= kDeskReplyBuffer) __builtin_trap();
  DeskStatusActive(text);
  return 0;
}
