/*
 * Converts text between UTF-8 and UTF-16, cuts UTF-8 at character borders, and compares or changes
 * case for ASCII letters only. Conversions run through Convert, which decodes one character to a
 * code point and encodes it again; malformed input becomes U+FFFD instead of an error. Cuts go
 * through Utf8CharStart, so a well-formed character is kept whole or dropped. The Win32-style
 * functions at the end build on these helpers and ignore code pages. No state is shared;
 * ConvertCall reports failures through the thread's last error.
 */
#include "plat/text.h"

#include <cstring>

#include "plat/handle.h"

namespace plat {
namespace {

// Takes three bytes in UTF-8, so output can be longer than malformed input: one bad byte grows to
// three.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 character at text[pos]; advances pos by the bytes used.
// Malformed or overlong sequences consume one byte and give U+FFFD.
char32_t DecodeUtf8(std::string_view text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  // The length is 1 for ASCII and also for bytes that cannot start a character, hence the 0x80
  // test below.
  const int length = Utf8SequenceLength(lead);
  if (length == 1) {
    ++pos;
    return lead < 0x80 ? lead : kReplacement;
  }
  // A sequence cut off by the end of text gives one U+FFFD per byte: E2 82 at the end yields two.
  if (pos + static_cast<size_t>(length) > text.size()) {
    ++pos;
    return kReplacement;
  }
  // Keeps the payload bits of the lead byte: mask 0x1F for length 2, 0x0F for 3, 0x07 for 4.
  char32_t cp = lead & (0xFF >> (length + 1));
  for (int i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + static_cast<size_t>(i)]);
    if (!IsUtf8Continuation(b)) {
      // Only the lead byte is consumed, so the byte that broke the sequence is decoded in its own
      // right: E2 41 42 gives U+FFFD, A, B.
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Indexed by length: the smallest code point that needs that many bytes. E0 80 80 decodes to 0,
  // below 0x800, and is refused as overlong.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += static_cast<size_t>(length);
  return cp;
}

// Needs pos < text.size(). An unpaired surrogate consumes one unit and gives U+FFFD; the unit
// after a lone high surrogate is left for the next call.
char32_t DecodeUtf16(std::u16string_view text, size_t& pos) {
  const char16_t u = text[pos++];
  if (u >= 0xD800 && u <= 0xDBFF) {
    if (pos < text.size() && text[pos] >= 0xDC00 && text[pos] <= 0xDFFF) {
      const char16_t low = text[pos++];
      // D83C DFA5 gives 0x10000 + (0x3C << 10) + 0x3A5 = 0x1F3A5.
      return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
    }
    return kReplacement;
  }
  if (u >= 0xDC00 && u <= 0xDFFF) return kReplacement;
  return u;
}

// Appends the UTF-8 form of cp to out (at most 4 bytes); returns the byte count.
int EncodeUtf8(char32_t cp, char* out) {
  // The value is not checked here: surrogates and values above 0x10FFFF must be ruled out
  // beforehand, as both decoders do.
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

int EncodeUtf16(char32_t cp, char16_t* out) {
  if (cp < 0x10000) {
    out[0] = static_cast<char16_t>(cp);
    return 1;
  }
  // Leaves 20 bits, split ten and ten over the high and low surrogate.
  cp -= 0x10000;
  out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  return 2;
}

// Converts whole characters of src into dst (capacity units/bytes). Returns the
// units written; *complete tells whether all of src fitted.
template <class SrcView, class Decode, class Dst, class Encode>
size_t Convert(SrcView src, Dst* dst, size_t capacity, Decode decode, Encode encode, bool* complete) {
  size_t pos = 0;
  size_t written = 0;
  // Four units hold the longest result of either encoder, a 4-byte UTF-8 character.
  Dst unit[4];
  while (pos < src.size()) {
    const int n = encode(decode(src, pos), unit);
    // With a null dst nothing is stored and capacity is ignored, so the same loop measures the
    // size needed.
    if (dst) {
      // Tested before copying, so no partial character is written: two 3-byte characters into 4
      // bytes stop after 3.
      if (written + static_cast<size_t>(n) > capacity) {
        *complete = false;
        return written;
      }
      std::memcpy(dst + written, unit, sizeof(Dst) * static_cast<size_t>(n));
    }
    written += static_cast<size_t>(n);
  }
  *complete = true;
  return written;
}

}  // namespace

// C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so they count as
// single bytes, like stray continuation bytes.
int Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// Returns the start of the character that covers pos, or pos itself if none does. In 61 E2 82 AC
// 62, pos 3 steps back to 1, because the lead E2 covers bytes 1 to 3.
size_t Utf8CharStart(std::string_view text, size_t pos) {
  if (pos >= text.size()) return text.size();
  size_t start = pos;
  // A character is at most 4 bytes: look back over at most 3 continuation bytes.
  while (start > 0 && pos - start < 3 && IsUtf8Continuation(static_cast<unsigned char>(text[start]))) --start;
  const auto lead = static_cast<unsigned char>(text[start]);
  // The lead must reach past pos; otherwise the byte at pos is a stray continuation and stands
  // alone.
  if (start != pos && start + static_cast<size_t>(Utf8SequenceLength(lead)) > pos) return start;
  return pos;
}

size_t Utf8CutLength(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  // maxBytes is the index of the first byte left out; if it falls inside a character, the cut
  // moves back to that character's start.
  return Utf8CharStart(text, maxBytes);
}

std::string Utf8Cut(std::string_view text, size_t maxBytes) {
  return std::string(text.substr(0, Utf8CutLength(text, maxBytes)));
}

// dstBytes includes the terminating zero. The return value leaves it out, and a null or zero-sized
// dst is not touched.
size_t Utf8CopyTruncated(char* dst, size_t dstBytes, std::string_view text) {
  if (!dst || dstBytes == 0) return 0;
  const size_t n = Utf8CutLength(text, dstBytes - 1);
  if (n > 0) std::memcpy(dst, text.data(), n);  // an empty view may have no data at all
  dst[n] = '\0';
  return n;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Letters fold to lower case, so '_' (0x5F) sorts before them. Bytes compare as unsigned, which
// puts non-ASCII text after ASCII.
int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareNoCase(a, b) == 0; }

std::u16string Utf8ToUtf16(std::string_view text) {
  bool complete = false;
  // First pass measures, second fills. Both must use the same decoder and encoder, or the string's
  // size would not match.
  const size_t n = Convert(text, static_cast<char16_t*>(nullptr), 0, DecodeUtf8, EncodeUtf16, &complete);
  std::u16string out(n, u'\0');
  Convert(text, out.data(), n, DecodeUtf8, EncodeUtf16, &complete);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  bool complete = false;
  const size_t n = Convert(text, static_cast<char*>(nullptr), 0, DecodeUtf16, EncodeUtf8, &complete);
  std::string out(n, '\0');
  Convert(text, out.data(), n, DecodeUtf16, EncodeUtf8, &complete);
  return out;
}

// dstUnits includes the terminating zero. A surrogate pair is not split: with dstUnits 2, U+1F3A5
// does not fit the one free unit and the result is empty.
size_t Utf8ToUtf16Truncated(std::string_view text, WCHAR* dst, size_t dstUnits) {
  if (!dst || dstUnits == 0) return 0;
  bool complete = false;
  const size_t n = Convert(text, dst, dstUnits - 1, DecodeUtf8, EncodeUtf16, &complete);
  dst[n] = u'\0';
  return n;
}

size_t Utf16ToUtf8Truncated(std::u16string_view text, char* dst, size_t dstBytes) {
  if (!dst || dstBytes == 0) return 0;
  bool complete = false;
  const size_t n = Convert(text, dst, dstBytes - 1, DecodeUtf16, EncodeUtf8, &complete);
  dst[n] = '\0';
  return n;
}

}  // namespace plat

namespace {

// Shared body of the two Win32-style conversions.
template <class SrcChar, class DstChar, class Decode, class Encode>
int ConvertCall(const SrcChar* src, int srcCount, DstChar* dst, int dstCount, Decode decode, Encode encode) {
  if (!src || srcCount < -1 || dstCount < 0 || (dstCount > 0 && !dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t length = 0;
  if (srcCount == -1) {
    while (src[length]) ++length;
    // For "ab" with srcCount -1 the result is 3. With an explicit count no zero is added.
    ++length;  // the terminating zero is converted too
  } else {
    length = static_cast<size_t>(srcCount);
  }
  const std::basic_string_view<SrcChar> view(src, length);
  bool complete = false;
  if (dstCount == 0) {
    return static_cast<int>(plat::Convert(view, static_cast<DstChar*>(nullptr), 0, decode, encode, &complete));
  }
  const size_t n = plat::Convert(view, dst, static_cast<size_t>(dstCount), decode, encode, &complete);
  // A short buffer makes the whole call fail, though the characters that fitted are already in
  // dst.
  if (!complete) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return static_cast<int>(n);
}

}  // namespace

int MultiByteToWideChar(UINT, DWORD, LPCSTR src, int srcBytes, LPWSTR dst, int dstUnits) {
  return ConvertCall(src, srcBytes, dst, dstUnits, plat::DecodeUtf8, plat::EncodeUtf16);
}

int WideCharToMultiByte(UINT, DWORD, LPCWSTR src, int srcUnits, LPSTR dst, int dstBytes, LPCSTR,
                        BOOL* usedDefaultChar) {
  // Stays FALSE even where an unpaired surrogate was replaced by U+FFFD.
  if (usedDefaultChar) *usedDefaultChar = FALSE;
  return ConvertCall(src, srcUnits, dst, dstBytes, plat::DecodeUtf16, plat::EncodeUtf8);
}

int lstrlen(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

int lstrlenW(LPCWSTR text) {
  if (!text) return 0;
  int n = 0;
  while (text[n]) ++n;
  return n;
}

int lstrcmp(LPCSTR a, LPCSTR b) {
  const int r = std::strcmp(a ? a : "", b ? b : "");
  // Reduces strcmp's result, of which only the sign is defined, to -1, 0 or 1.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int lstrcmpi(LPCSTR a, LPCSTR b) { return plat::CompareNoCase(a ? a : "", b ? b : ""); }

LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int maxBytes) {
  if (!dst || maxBytes <= 0) return dst;
  plat::Utf8CopyTruncated(dst, static_cast<size_t>(maxBytes), src ? src : "");
  return dst;
}

BOOL IsDBCSLeadByte(BYTE byte) { return plat::Utf8SequenceLength(byte) > 1 ? TRUE : FALSE; }

LPSTR CharNext(LPCSTR p) {
  // Standing still at the terminating zero keeps a caller's loop from running past the end.
  if (!p || !*p) return const_cast<LPSTR>(p);
  const int length = plat::Utf8SequenceLength(static_cast<unsigned char>(*p));
  int step = 1;
  // Stop early at a zero or a byte that does not continue the sequence.
  while (step < length && p[step] && plat::IsUtf8Continuation(static_cast<unsigned char>(p[step]))) ++step;
  return const_cast<LPSTR>(p + step);
}

LPSTR CharPrev(LPCSTR start, LPCSTR p) {
  if (!start || !p || p <= start) return const_cast<LPSTR>(start);
  // The view ends just before p, so its last byte belongs to the previous character.
  const std::string_view text(start, static_cast<size_t>(p - start));
  return const_cast<LPSTR>(start + plat::Utf8CharStart(text, text.size() - 1));
}

LPSTR CharUpper(LPSTR text) {
  for (char* c = text; c && *c; ++c) {
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  }
  return text;
}

LPSTR CharLower(LPSTR text) {
  for (char* c = text; c && *c; ++c) {
    if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
  }
  return text;
}
