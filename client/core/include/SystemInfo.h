// Questions about the machine the client runs on: which Windows release the
// version record names (the launcher carries the same tests), whether the
// processor is 64-bit (it picks the driver installer), and the first
// adapter's default gateway (used when the adapter library has none).
#pragma once

#include <string>

#include "plat/sysinfo.h"

// The one version record of the client and whether it has been read.
struct WindowsVersionData {
  OSVERSIONINFOEX info;
  bool isRead;
};
extern WindowsVersionData WindowsVersionRecord;

// Release codes of GetWindowsVersionKind; 0 for anything else.
enum WindowsVersionKind {
  kWindowsUnknown = 0,
  kWindows95 = 1,
  kWindows95SP1 = 2,
  kWindows95OSR2 = 3,
  kWindows98 = 4,
  kWindows98SP1 = 5,
  kWindows98SE = 6,
  kWindowsME = 7,
  kWindowsNT351 = 101,
  kWindowsNT4 = 102,
  kWindows2000 = 103,
  kWindowsXP = 104,
  kWindowsServer2003 = 105,
  kWindowsCE = 201,
};

// Reads the record: 0 when the version cannot be read; on the NT platform from
// major version 5 on, the result of reading the extended form; otherwise the
// platform number.
int InitWindowsVersion();
// The tests below read the record first when it has not been read yet.
int GetWindowsVersionKind();
// The first number in the service-pack text, 0 when it holds none.
int GetServicePackNumber();
bool IsWindowsXP();
bool IsWindowsXPHome();
bool IsWindowsXPProfessional();
bool IsWindowsXPSP2();
bool IsWindowsServer2003();
bool IsWindows2000OrLater();
bool IsWindowsXPOrLater();

// Reads the version record (extended form, else the basic one) and the native
// processor architecture when constructed.
class CSystemVersionInfo {
 public:
  CSystemVersionInfo();
  // Processor architecture IA-64 (6), Alpha 64 (7) or x64 (9).
  bool Is64Bit() const { return IsArchitecture64Bit(m_processorArchitecture); }
  static bool IsArchitecture64Bit(WORD architecture);
  const OSVERSIONINFOEX& GetVersionInfo() const { return m_versionInfo; }
  WORD GetProcessorArchitecture() const { return m_processorArchitecture; }

 private:
  OSVERSIONINFOEX m_versionInfo{};
  WORD m_processorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
};

// Reads the adapter list when constructed and keeps the first adapter's first
// gateway address (empty when there is none or the list cannot be read).
class CAdapterInfoReader {
 public:
  CAdapterInfoReader();
  const std::string& GetFirstGateway() const { return m_firstGateway; }

 private:
  std::string m_firstGateway;
};
