// The registry: a store of keys and typed values, kept in the file
// "registry" under $XDG_CONFIG_HOME/palomet (or ~/.config/palomet). Every
// change is written through at once under a lock file, and every call first
// reloads the file when another process changed it. Key and value names are
// matched without regard to (ASCII) case; '\' separates key path components.
#pragma once

#include <string>

#include "plat/handle.h"
#include "plat/types.h"

using REGSAM = DWORD;
using PHKEY = HKEY*;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

#ifndef ERROR_KEY_DELETED
#define ERROR_KEY_DELETED 1018L
#endif

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

// All return ERROR_SUCCESS or an error code (ERROR_FILE_NOT_FOUND for a missing
// key or value, ERROR_MORE_DATA when the caller's buffer is too small,
// ERROR_INVALID_HANDLE for a key that is not open, ERROR_KEY_DELETED for an
// open key deleted since, ERROR_NO_MORE_ITEMS at the end of an enumeration). Access masks are accepted and not enforced.
LONG RegCreateKeyEx(HKEY root, LPCTSTR subKey, DWORD reserved, LPTSTR keyClass, DWORD options, REGSAM access,
                    LPSECURITY_ATTRIBUTES securityAttributes, PHKEY result, LPDWORD disposition);
LONG RegOpenKeyEx(HKEY root, LPCTSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCloseKey(HKEY key);
// REG_SZ data is stored as given (callers pass the text with its zero).
LONG RegSetValueEx(HKEY key, LPCTSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataBytes);
// With `data` null only the type and size are reported. A buffer that is too
// small gives ERROR_MORE_DATA and *dataBytes = the size needed.
LONG RegQueryValueEx(HKEY key, LPCTSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataBytes);
// Subkeys in order of name (case ignored). *nameChars: buffer size in, name length out.
LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, LPDWORD nameChars, LPDWORD reserved, LPTSTR keyClass,
                  LPDWORD classChars, FILETIME* lastWriteTime);
// Values in order of name (case ignored).
LONG RegEnumValue(HKEY key, DWORD index, LPTSTR name, LPDWORD nameChars, LPDWORD reserved, LPDWORD type,
                  LPBYTE data, LPDWORD dataBytes);
LONG RegDeleteValue(HKEY key, LPCTSTR valueName);
// Deletes a subkey that has no subkeys of its own (ERROR_ACCESS_DENIED otherwise).
LONG RegDeleteKey(HKEY key, LPCTSTR subKey);
LONG RegFlushKey(HKEY key);

namespace plat {
// The file that holds the store (for diagnostics and tests).
std::string GetRegistryFile();
}  // namespace plat
