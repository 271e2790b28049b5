// Private-profile (ini) files.
//
// Sections and keys are matched without regard to (ASCII) case; blanks around
// names and values are ignored, and a value wrapped in matching quotes loses
// them. A key whose value is empty counts as missing: the default is returned.
// Writing keeps every other line of the file (comments included) as it was.
// Files are locked while they are read or rewritten, so several processes may
// share one file.
#pragma once

#include "plat/types.h"

// Copies the value (or `defaultValue` when the key is missing or empty) into
// `buffer` of `size` bytes. Returns the bytes copied without the zero; a value
// that does not fit is cut to at most size - 1 bytes, never inside a character.
// With `section` null the buffer receives every section name, with `key` null
// every key of the section: each name zero-terminated, the list ended by a
// second zero; when the list does not fit it is cut, ended by two zeros, and
// size - 2 is returned.
DWORD GetPrivateProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue, LPTSTR buffer, DWORD size,
                              LPCTSTR fileName);
// The leading decimal number of the value (an optional sign, then digits; 0
// when there are none); `defaultValue` when the key is missing or empty.
UINT GetPrivateProfileInt(LPCTSTR section, LPCTSTR key, INT defaultValue, LPCTSTR fileName);
// Writes key=value, creating the file, the section and the key as needed
// (the file's folder must exist). A null value deletes the key, a null key
// deletes the whole section.
BOOL WritePrivateProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR value, LPCTSTR fileName);
// The struct form: `size` bytes as upper-case hex pairs followed by one more
// pair, the checksum (sum of the bytes modulo 256). The reader refuses
// (FALSE, buffer untouched) a value whose length, digits or checksum do not match.
BOOL GetPrivateProfileStruct(LPCTSTR section, LPCTSTR key, LPVOID data, UINT size, LPCTSTR fileName);
// A null `data` deletes the key.
BOOL WritePrivateProfileStruct(LPCTSTR section, LPCTSTR key, LPCVOID data, UINT size, LPCTSTR fileName);

inline DWORD GetPrivateProfileStringA(LPCTSTR s, LPCTSTR k, LPCTSTR d, LPTSTR b, DWORD n, LPCTSTR f) {
  return GetPrivateProfileString(s, k, d, b, n, f);
}
inline UINT GetPrivateProfileIntA(LPCTSTR s, LPCTSTR k, INT d, LPCTSTR f) { return GetPrivateProfileInt(s, k, d, f); }
inline BOOL WritePrivateProfileStringA(LPCTSTR s, LPCTSTR k, LPCTSTR v, LPCTSTR f) {
  return WritePrivateProfileString(s, k, v, f);
}
inline BOOL GetPrivateProfileStructA(LPCTSTR s, LPCTSTR k, LPVOID d, UINT n, LPCTSTR f) {
  return GetPrivateProfileStruct(s, k, d, n, f);
}
inline BOOL WritePrivateProfileStructA(LPCTSTR s, LPCTSTR k, LPCVOID d, UINT n, LPCTSTR f) {
  return WritePrivateProfileStruct(s, k, d, n, f);
}
