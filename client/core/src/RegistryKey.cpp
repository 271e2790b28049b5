/*
 * Holds one registry key, with key_ null while none is open: Open closes a key still held before
 * taking the next, the value methods work on the open key, and the destructor closes what is left.
 */
#include "RegistryKey.h"

#include <cstring>

CRegistryKey::~CRegistryKey() {
  if (key_) Close();
}

int CRegistryKey::Open(HKEY root, LPCTSTR subKey) {
  if (key_) Close();
  if (RegOpenKeyEx(root, subKey, 0, KEY_ALL_ACCESS, &key_) != ERROR_SUCCESS) {
    // Keeps the destructor and the next Open from closing a key that was not opened.
    key_ = nullptr;
    return 0;
  }
  return 1;
}

int CRegistryKey::SetDword(LPCTSTR valueName, DWORD value) {
  if (RegSetValueEx(key_, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) !=
      ERROR_SUCCESS) {
    return 0;
  }
  // Flushing writes the change to disk before returning, so 1 stands for both steps.
  return RegFlushKey(key_) == ERROR_SUCCESS ? 1 : 0;
}

int CRegistryKey::QueryString(LPCTSTR valueName, CString& text) {
  char buffer[kQueryBufferBytes];
  std::memset(buffer, 0, sizeof buffer);
  DWORD size = sizeof buffer;
  // A value larger than the buffer counts as a failure too and leaves the text empty.
  if (RegQueryValueEx(key_, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
    text.Empty();
    return 0;
  }
  // A value that fills the buffer without a zero must not be read past its end.
  text = CString(buffer, static_cast<int>(strnlen(buffer, sizeof buffer)));
  return 1;
}

LONG CRegistryKey::Close() {
  const LONG result = RegCloseKey(key_);
  if (key_) key_ = nullptr;
  return result;
}
