// Text conversion and UTF-8 helpers.
//
// The platform's "ANSI code page" is UTF-8: CP_ACP and CP_UTF8 mean the same.
// Conversions honour the destination size and never write half a character
// (neither half a UTF-8 sequence nor half a UTF-16 surrogate pair).
#pragma once

#include <string>
#include <string_view>

#include "plat/types.h"

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_UTF8 65001u

// Converts `srcBytes` bytes of UTF-8 (-1: up to and including the terminating
// zero) to UTF-16. With `dstUnits` 0 returns the units needed. When the
// destination is too small, it is filled with the whole characters that fit,
// 0 is returned and the last error is ERROR_INSUFFICIENT_BUFFER. Invalid bytes
// become U+FFFD.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst, int dstUnits);
// The reverse: UTF-16 to UTF-8, same rules (unpaired surrogates become U+FFFD).
// `defaultChar` and `usedDefaultChar` are accepted and ignored (every character
// has a UTF-8 form); *usedDefaultChar is set to FALSE.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcUnits, LPSTR dst, int dstBytes,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);

// Zero-terminated string helpers.
int lstrlen(LPCSTR text);                       // bytes; 0 for null
int lstrlenW(LPCWSTR text);                     // UTF-16 units; 0 for null
int lstrcmp(LPCSTR a, LPCSTR b);                // byte-wise
int lstrcmpi(LPCSTR a, LPCSTR b);               // ASCII letters folded
// Copies at most `maxBytes` - 1 bytes and a zero; never cuts a character in two.
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int maxBytes);

// Multi-byte character scanning over UTF-8.
// True for the first byte of a sequence of two or more bytes.
BOOL IsDBCSLeadByte(BYTE byte);
// The next character after `p` (stays on the terminating zero).
LPSTR CharNext(LPCSTR p);
// The character before `p`, not before `start`.
LPSTR CharPrev(LPCSTR start, LPCSTR p);
// Upper/lower-case the ASCII letters of a zero-terminated text in place.
LPSTR CharUpper(LPSTR text);
LPSTR CharLower(LPSTR text);

namespace plat {

// Length in bytes of the UTF-8 sequence that `lead` starts: 1 for ASCII and for
// bytes that cannot start a sequence (so a scan always moves forward).
int Utf8SequenceLength(unsigned char lead);
// True for bytes 0x80..0xBF (continuation bytes).
inline bool IsUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
// The longest prefix of `text` of at most `maxBytes` bytes that ends on a
// character boundary.
size_t Utf8CutLength(std::string_view text, size_t maxBytes);
// `text` cut to at most `maxBytes` bytes on a character boundary.
std::string Utf8Cut(std::string_view text, size_t maxBytes);
// Byte offset of the start of the character containing byte `pos`.
size_t Utf8CharStart(std::string_view text, size_t pos);
// Copies `text` into `dst` of `dstBytes` bytes, zero-terminated, cut on a
// character boundary. Returns the bytes copied (without the zero).
size_t Utf8CopyTruncated(char* dst, size_t dstBytes, std::string_view text);
// ASCII letters upper/lower-cased; every other byte stays as it is.
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);  // ASCII letters folded
int CompareNoCase(std::string_view a, std::string_view b);  // <0, 0, >0; ASCII letters folded

// Whole-text conversions (invalid input becomes U+FFFD).
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Converts into `dst` of `dstUnits` UTF-16 units, always zero-terminated when
// dstUnits > 0, cut on a character boundary. Returns the units written without the zero.
size_t Utf8ToUtf16Truncated(std::string_view text, WCHAR* dst, size_t dstUnits);
// Converts into `dst` of `dstBytes` bytes, always zero-terminated when
// dstBytes > 0, cut on a character boundary. Returns the bytes written without the zero.
size_t Utf16ToUtf8Truncated(std::u16string_view text, char* dst, size_t dstBytes);

}  // namespace plat
