// MD5 digests (RFC 1321) of memory blocks and files, as 32 lower-case hex digits.
#pragma once

#include <stdexcept>

#include "plat/cstring.h"
#include "plat/types.h"

// The running state of one digest; a new digest starts from a new context.
struct Md5Context {
  Md5Context();
  void Update(const void* data, size_t length);
  // Pads, takes in the bit count and writes the 16 digest bytes.
  void Final(BYTE digest[16]);

  DWORD state[4];
  DWORD count[2];  // bits taken in so far, low word first
  BYTE buffer[64];
};

// A file that could not be opened or read.
class Md5FileError : public std::runtime_error {
 public:
  Md5FileError(const char* what, DWORD error) : std::runtime_error(what), error_(error) {}
  DWORD Error() const { return error_; }

 private:
  DWORD error_;
};

CString ComputeMd5OfBuffer(const void* data, size_t length);
// Reads the file in blocks of 1,024 bytes while denying writers; throws Md5FileError.
CString ComputeMd5OfFile(LPCTSTR path);
// The same over an open file handle, from its current position; throws Md5FileError.
CString ComputeMd5OfOpenFile(HANDLE file);
