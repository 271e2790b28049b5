/*
 * Converts bytes to Base64 text and back through one shared alphabet, three bytes to four
 * characters; decoding is strict and gives no value for malformed text.
 */
#include "plat/base64.h"

#include <algorithm>
#include <cstdint>

namespace plat {

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string EncodeBase64(const std::vector<BYTE>& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (n > 1) v |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) v |= bytes[i + 2];
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += n > 1 ? kBase64[(v >> 6) & 63] : '=';
    out += n > 2 ? kBase64[v & 63] : '=';
  }
  return out;
}

// Needs whole groups of four, so unpadded text and line breaks are refused. "TQ==" gives digits
// 19, 16, 0, 0, hence v = 0x4D0000 and the single byte 0x4D.
std::optional<std::vector<BYTE>> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<BYTE> out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t v = 0;
    int padding = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      int digit;
      if (c == '=' && j >= 2 && i + 4 == text.size()) {
        ++padding;
        digit = 0;
      } else {
        // Once padding has begun, another digit is an error. The length 64 leaves out the array's
        // closing zero, so a zero character is refused too.
        const char* at = padding ? nullptr : std::char_traits<char>::find(kBase64, 64, c);
        if (!at) return std::nullopt;
        digit = static_cast<int>(at - kBase64);
      }
      v = (v << 6) | static_cast<std::uint32_t>(digit);
    }
    out.push_back(static_cast<BYTE>(v >> 16));
    if (padding < 2) out.push_back(static_cast<BYTE>(v >> 8));
    if (padding < 1) out.push_back(static_cast<BYTE>(v));
  }
  return out;
}

}  // namespace plat
