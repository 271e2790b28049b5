// Rich text and plain text streamed into a rich edit control in pieces whose
// size the input chooses, then streamed out again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "plat/richedit.h"
#include "plat/win.h"

namespace {

// Read position over the input, which it does not own. `at` never passes `size`, and `step` is at
// least 1, so Give reports 0 bytes only at the end of the data or when given no room.
struct Source {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  LONG step;
};

DWORD CALLBACK Give(DWORD_PTR cookie, LPBYTE buffer, LONG room, LONG* done) {
  auto* in = reinterpret_cast<Source*>(cookie);
  // The smallest of the three limits keeps the copy inside both the control's buffer and the
  // input.
  const std::size_t n = std::min({static_cast<std::size_t>(room), static_cast<std::size_t>(in->step), in->size - in->at});
  std::memcpy(buffer, in->data + in->at, n);
  in->at += n;
  *done = static_cast<LONG>(n);
  return 0;
}

// Appends each piece to the string behind the cookie and reports all of it as taken; returning 0
// lets the stream go on.
DWORD CALLBACK Take(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
  reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size));
  *done = size;
  return 0;
}

// Created on the first call and reused for every later input, which is why each run empties its
// text first.
HWND Edit() {
  static HWND edit = CreateWindowEx(0, RICHEDIT_CLASSA, "", WS_POPUP | ES_MULTILINE, 0, 0, 300, 200, nullptr, nullptr,
                                    nullptr, nullptr);
  return edit;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseHeadlessScreen();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t choice = fuzz::TakeByte(data, size);
  static const WPARAM kFormats[] = {SF_RTF, SF_TEXT, SF_TEXT | SF_UNICODE, SF_RTF | SFF_SELECTION};
  const WPARAM format = kFormats[choice & 3];
  HWND edit = Edit();
  SetWindowText(edit, "");
  // The low two bits chose the format, the upper six choose the piece size: choice 7 gives SF_RTF
  // with SFF_SELECTION and pieces of 68 bytes.
  Source in{data, size, 0, 1 + (choice >> 2) * 67};
  EDITSTREAM streamIn{reinterpret_cast<DWORD_PTR>(&in), 0, &Give};
  SendMessage(edit, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&streamIn));
  std::string out;
  EDITSTREAM streamOut{reinterpret_cast<DWORD_PTR>(&out), 0, &Take};
  SendMessage(edit, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&streamOut));
  return 0;
}
