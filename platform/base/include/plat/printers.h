// Printers: the platform's printers and its default printer, kept in the
// registry. A printer is a name with a driver: the program that takes a job
// (a PDF) as its last argument. Printers are added by installers (and
// tests) with plat::AddPrinter.
//   HKLM "System\CurrentControlSet\Control\Print\Printers\<name>": "Driver"
//   HKCU "Software\Microsoft\Windows NT\CurrentVersion\Windows": "Device"
//   = "<name>,<driver>,<port>" of the default printer
#pragma once

#include <string>
#include <vector>

#include "plat/types.h"

// A handle for a printer that exists; false (and a null handle) otherwise.
BOOL OpenPrinter(LPCSTR name, HANDLE* printer, void* defaults);
BOOL ClosePrinter(HANDLE printer);
// The default printer's name; false when there is none or `size` is too
// small (then `size` is set to the characters needed, terminator included).
BOOL GetDefaultPrinter(LPSTR buffer, LPDWORD size);
// Refused (false) for a null name or a printer that does not exist.
BOOL SetDefaultPrinter(LPCSTR name);

namespace plat {

bool AddPrinter(const std::string& name, const std::string& driver);
bool RemovePrinter(const std::string& name);
std::vector<std::string> PrinterNames();
// The driver program of a printer; "" when the printer does not exist.
std::string PrinterDriver(const std::string& name);

}  // namespace plat
