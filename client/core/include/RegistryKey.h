// A thin wrapper of one open registry key.
#pragma once

#include "plat/cstring.h"
#include "plat/registry.h"
#include "plat/types.h"

class CRegistryKey {
 public:
  // Values read through QueryString must fit this buffer, zero included.
  static constexpr DWORD kQueryBufferBytes = 1024;

  CRegistryKey() = default;
  CRegistryKey(const CRegistryKey&) = delete;
  CRegistryKey& operator=(const CRegistryKey&) = delete;
  virtual ~CRegistryKey();

  // Opens an existing key; 1 on success, else 0 and no key held.
  int Open(HKEY root, LPCTSTR subKey);
  // Writes a DWORD value and flushes the key; 1 on success.
  int SetDword(LPCTSTR valueName, DWORD value);
  // Reads a value into `text`; 1 on success, else 0 and `text` emptied.
  int QueryString(LPCTSTR valueName, CString& text);
  // Closes the key and forgets it; the platform's result (an error without a key).
  LONG Close();

 private:
  HKEY key_ = nullptr;
};
