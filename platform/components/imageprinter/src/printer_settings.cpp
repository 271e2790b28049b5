// The image printer's settings in the registry.
#include "printer_settings.h"

#include <cstring>

#include "plat/printers.h"
#include "plat/registry.h"

namespace imageprinter {

namespace {

// Keeps the printer's settings as values under one registry key, part under the machine root and
// part under the user root. Install registers the printer and then stores through Write, and
// ReadSettings fetches through Read, so the value names and roots on both sides must stay in step.
// The helpers open and close the key within each call, so no handle is carried between them.
bool Write(HKEY root, const char* name, DWORD type, const void* data, DWORD bytes) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(root, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const bool ok = RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), bytes) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

bool WriteText(HKEY root, const char* name, const std::string& text) {
  return Write(root, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

bool Read(HKEY root, const char* name, std::string& out) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char data[1024] = {};
  DWORD bytes = sizeof data - 1;
  // The raw bytes are taken whatever the value's type; a value longer than 1023 bytes makes the
  // query fail.
  const bool ok = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &bytes) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (ok) out.assign(data, bytes);
  return ok;
}

}  // namespace

bool ReadSettings(Settings& out) {
  std::string title, folder, mode;
  if (!Read(HKEY_LOCAL_MACHINE, "TagWndTitle", title) || !Read(HKEY_CURRENT_USER, "OutputFolder", folder)) return false;
  // Going through c_str() cuts the text at its first zero, which drops the terminator stored with
  // it.
  out.tagTitle = title.c_str();
  out.outputFolder = folder.c_str();
  // A DWORD 1 is stored low byte first, so its first byte is 1; the text "1" starts with 49 and
  // leaves this false.
  out.doubleSize = Read(HKEY_CURRENT_USER, "ResizingMode", mode) && !mode.empty() && mode[0] == 1;
  return !out.tagTitle.empty() && !out.outputFolder.empty();
}

bool Install(const std::string& driver, const std::string& outputFolder) {
  const DWORD transMode = 1;
  // The chain stops at the first failure, and steps already done are not undone.
  return plat::AddPrinter(kPrinterName, driver) && WriteText(HKEY_LOCAL_MACHINE, "TagWndTitle", kTagTitle) &&
         Write(HKEY_LOCAL_MACHINE, "TransMode", REG_DWORD, &transMode, sizeof transMode) &&
         WriteText(HKEY_CURRENT_USER, "OutputFolder", outputFolder);
}

}  // namespace imageprinter
