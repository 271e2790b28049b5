/*
 * Computes MD5 digests of a buffer, an open file or a path, as 32 lowercase hex digits. Each entry
 * point creates an Md5Context, feeds it through Update and closes it with Final. Update collects
 * bytes into 64-byte blocks and hands each full one to Transform, which folds it into the four
 * state words. Final is called once, last, since its padding goes through Update and changes the
 * state.
 */
#include "Md5.h"

#include <algorithm>
#include <cstring>

#include "plat/files.h"
#include "plat/handle.h"

namespace {

constexpr DWORD kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// One row for each round of 16 steps; within a row the four shifts repeat, so step 17 uses row 1,
// column 1, which is 9.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must lie between 1 and 31, because shifting a 32-bit value by 32 is undefined; the values in
// kShift keep to this.
DWORD Rotl(DWORD x, int n) { return (x << n) | (x >> (32 - n)); }

void Transform(DWORD state[4], const BYTE block[64]) {
  DWORD x[16];
  for (int i = 0; i < 16; ++i) {
    // Words are assembled low byte first, whatever the byte order of the machine: bytes 01 02 03
    // 04 give 0x04030201.
    x[i] = static_cast<DWORD>(block[4 * i]) | (static_cast<DWORD>(block[4 * i + 1]) << 8) |
           (static_cast<DWORD>(block[4 * i + 2]) << 16) | (static_cast<DWORD>(block[4 * i + 3]) << 24);
  }
  DWORD a = state[0], b = state[1], c = state[2], d = state[3];
  for (int step = 0; step < 64; ++step) {
    const int round = step / 16;
    DWORD f;
    int k;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        k = step;
        break;
      case 1:
        f = (d & b) | (~d & c);
        // Each round visits the 16 words in another order. Step 17 gives (5 * 17 + 1) % 16 = 6, so
        // it reads x[6].
        k = (5 * step + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        k = (3 * step + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        k = (7 * step) % 16;
        break;
    }
    // next needs the old a and b, so it is computed before the four variables rotate.
    const DWORD next = b + Rotl(a + f + kSine[step] + x[k], kShift[round][step % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

CString ToHex(const BYTE digest[16]) {
  static const char kDigits[] = "0123456789abcdef";
  char text[33];
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = kDigits[digest[i] >> 4];
    text[2 * i + 1] = kDigits[digest[i] & 0xF];
  }
  text[32] = '\0';
  return CString(text);
}

}  // namespace

Md5Context::Md5Context() : state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, count{0, 0}, buffer{} {}

void Md5Context::Update(const void* data, size_t length) {
  const auto* bytes = static_cast<const BYTE*>(data);
  // count holds the total length in bits, low half first. Shifting by 3 gives bytes, and the mask
  // keeps the fill of the current block: after 70 bytes it is 6. It must be read before count
  // changes.
  size_t buffered = (count[0] >> 3) & 0x3F;
  const auto bits = static_cast<ULONGLONG>(length) << 3;
  const DWORD low = count[0] + static_cast<DWORD>(bits);
  // The low half wrapped if the sum is smaller than the old value, and the carry then goes into
  // the high half.
  count[1] += static_cast<DWORD>(bits >> 32) + (low < count[0] ? 1 : 0);
  count[0] = low;
  while (length > 0) {
    const size_t take = std::min(length, 64 - buffered);
    std::memcpy(buffer + buffered, bytes, take);
    buffered += take;
    bytes += take;
    length -= take;
    if (buffered == 64) {
      Transform(state, buffer);
      buffered = 0;
    }
  }
}

void Md5Context::Final(BYTE digest[16]) {
  // The length is saved before padding, because the Update calls below add to count.
  BYTE bits[8];
  for (int i = 0; i < 4; ++i) {
    bits[i] = static_cast<BYTE>(count[0] >> (8 * i));
    bits[4 + i] = static_cast<BYTE>(count[1] >> (8 * i));
  }
  const size_t buffered = (count[0] >> 3) & 0x3F;
  static const BYTE kPadding[64] = {0x80};
  // Pads to 56 bytes modulo 64 so that the 8 length bytes complete a block. With 3 bytes buffered
  // it adds 53; with 60 it adds 60, running into one more block.
  Update(kPadding, buffered < 56 ? 56 - buffered : 120 - buffered);
  Update(bits, 8);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<BYTE>(state[i] >> (8 * j));
  }
}

CString ComputeMd5OfBuffer(const void* data, size_t length) {
  Md5Context context;
  // Null or empty input skips Update and gives the digest of an empty message.
  if (data && length) context.Update(data, length);
  BYTE digest[16];
  context.Final(digest);
  return ToHex(digest);
}

// Hashes from the current file position to the end. The handle stays open and belongs to the
// caller, also when a read failure throws.
CString ComputeMd5OfOpenFile(HANDLE file) {
  Md5Context context;
  BYTE block[1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, block, sizeof block, &got, nullptr)) throw Md5FileError("file cannot be read", GetLastError());
    // A successful read of zero bytes marks the end of the file.
    if (got == 0) break;
    context.Update(block, got);
  }
  BYTE digest[16];
  context.Final(digest);
  return ToHex(digest);
}

CString ComputeMd5OfFile(LPCTSTR path) {
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw Md5FileError("file cannot be opened", GetLastError());
  try {
    CString digest = ComputeMd5OfOpenFile(file);
    CloseHandle(file);
    return digest;
  } catch (...) {
    // Closes the handle on the failure path too, then passes on the original exception.
    CloseHandle(file);
    throw;
  }
}
