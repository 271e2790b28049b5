// Chat packets as a peer sends them on relay channel 4: the header, the font
// record and the text are read; a packet read is shown as the history would
// (cut, surrogates checked, character format built) without reading past it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ChatFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy: any read past the payload is caught.
  std::vector<std::uint8_t> payload(data, data + size);
  ChatPacketView view;
  if (!ReadChatPacket(payload.data(), static_cast<int>(payload.size()), view)) return 0;
  if (view.textBytes < 0 || view.text + view.textBytes > payload.data() + payload.size()) __builtin_trap();
  const int cut = ChatTextCut(view.text, view.textBytes, 4096);
  if (cut < 0 || cut > view.textBytes || (cut & 1)) __builtin_trap();
  const std::u16string units = ChatTextUnits(view.text, cut);
  // Only whole surrogate pairs remain.
  auto high = [](char16_t u) { return u >= 0xD800 && u <= 0xDBFF; };
  auto low = [](char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (high(units[i]) && !(i + 1 < units.size() && low(units[i + 1]))) __builtin_trap();
    if (low(units[i]) && !(i > 0 && high(units[i - 1]))) __builtin_trap();
  }
  const CHARFORMAT2 format = ChatCharFormat(view.font);
  if (format.yHeight < kChatMinTwips || format.yHeight > kChatMaxTwips) __builtin_trap();
  std::uint8_t back[kChatFontRecordBytes];
  view.font.Write(back);
  if (!(ChatFontRecord::Read(back) == view.font)) __builtin_trap();
  return 0;
}
