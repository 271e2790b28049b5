// Printers kept in the registry.
#include "plat/printers.h"

#include <cstring>

#include "plat/registry.h"

namespace {

constexpr const char* kPrinters = "System\\CurrentControlSet\\Control\\Print\\Printers";
constexpr const char* kWindows = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";

// Returns false if the key or value is missing, the type isn't REG_SZ or the data exceeds 1023
// bytes; `out` is then left alone. The stored zero may or may not be part of the data, so strnlen
// ends the text at the first zero or at the byte count.
bool ReadText(HKEY root, const std::string& path, const char* value, std::string& out) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char text[1024] = {};
  DWORD bytes = sizeof text - 1;
  DWORD type = 0;
  const bool ok = RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes) == ERROR_SUCCESS &&
                  type == REG_SZ;
  RegCloseKey(key);
  if (ok) out.assign(text, strnlen(text, bytes));
  return ok;
}

// Creates the key if needed. The size includes the closing zero, as is usual for REG_SZ.
bool WriteText(HKEY root, const std::string& path, const char* value, const std::string& text) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const bool ok = RegSetValueEx(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// A printer name is one key name (no separator) and the first field of "Device" (no comma).
bool PlainName(const std::string& name) { return !name.empty() && name.find_first_of("\\,") == std::string::npos; }

}  // namespace

namespace plat {

// Adding a name that exists already replaces its driver.
bool AddPrinter(const std::string& name, const std::string& driver) {
  return PlainName(name) && WriteText(HKEY_LOCAL_MACHINE, std::string(kPrinters) + "\\" + name, "Driver", driver);
}

// RegDeleteKey refuses a key that has subkeys, so such an entry stays and the result is false. The
// user's "Device" value isn't changed; GetDefaultPrinter notices that its printer is gone.
bool RemovePrinter(const std::string& name) {
  HKEY key = nullptr;
  if (!PlainName(name) || RegOpenKeyEx(HKEY_LOCAL_MACHINE, kPrinters, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  const bool ok = RegDeleteKey(key, name.c_str()) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

std::vector<std::string> PrinterNames() {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kPrinters, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    char name[260] = {};
    // Set anew on each pass, because RegEnumKeyEx replaces it with the length of the name found.
    DWORD chars = sizeof name - 1;
    if (RegEnumKeyEx(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name);
  }
  RegCloseKey(key);
  return names;
}

// An empty result stands for an unusable name, a missing printer and an empty driver alike.
std::string PrinterDriver(const std::string& name) {
  std::string driver;
  if (!PlainName(name) || !ReadText(HKEY_LOCAL_MACHINE, std::string(kPrinters) + "\\" + name, "Driver", driver)) return {};
  return driver;
}

}  // namespace plat

BOOL OpenPrinter(LPCSTR name, HANDLE* printer, void*) {
  // Cleared first so that a failed call leaves no stale handle with the caller.
  if (printer) *printer = nullptr;
  if (!name || !printer) return FALSE;
  std::string driver;
  if (!PlainName(name) || !ReadText(HKEY_LOCAL_MACHINE, std::string(kPrinters) + "\\" + name, "Driver", driver))
    return FALSE;
  *printer = reinterpret_cast<HANDLE>(new std::string(name));
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  if (!printer) return FALSE;
  delete reinterpret_cast<std::string*>(printer);
  return TRUE;
}

BOOL GetDefaultPrinter(LPSTR buffer, LPDWORD size) {
  std::string device;
  if (!size || !ReadText(HKEY_CURRENT_USER, kWindows, "Device", device)) return FALSE;
  // "Device" holds name, driver and port separated by commas; the name ends at the first comma, or
  // is the whole text if there is none.
  const std::string name = device.substr(0, device.find(','));
  if (name.empty() || plat::PrinterDriver(name).empty()) return FALSE;
  // Sizes count the closing zero: for "Office" the buffer needs 7 characters. A null or short
  // buffer fails but reports that number, so the caller can ask first and allocate afterwards.
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}

BOOL SetDefaultPrinter(LPCSTR name) {
  if (!name) return FALSE;
  // Refuses a printer that isn't registered or has no driver text, the same test GetDefaultPrinter
  // makes when reading.
  const std::string driver = plat::PrinterDriver(name);
  if (driver.empty()) return FALSE;
  return WriteText(HKEY_CURRENT_USER, kWindows, "Device", std::string(name) + "," + driver + ",PORT:") ? TRUE : FALSE;
}
