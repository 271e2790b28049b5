/*
 * Tells which Windows the program runs on, from one version record that is filled on first use and
 * shared by the free functions. GetWindowsVersionKind maps platform, major, minor and build to a
 * kind, and the yes/no tests build on that or on the record itself. CSystemVersionInfo takes a
 * reading of its own and adds the processor architecture, while CAdapterInfoReader separately
 * fetches the first network adapter's gateway.
 */
#include "SystemInfo.h"

#include <cctype>
#include <cstdlib>
#include <vector>

WindowsVersionData WindowsVersionRecord{};

namespace {

const OSVERSIONINFOEX& Version() {
  // A failed first reading leaves isRead false, so the next query tries again.
  if (!WindowsVersionRecord.isRead) InitWindowsVersion();
  return WindowsVersionRecord.info;
}

bool IsNt() { return Version().dwPlatformId == VER_PLATFORM_WIN32_NT; }

bool ReadVersion(OSVERSIONINFOEX* info, DWORD size) {
  *info = OSVERSIONINFOEX{};
  // GetVersionEx learns from this size which structure it was handed, so it must be set before the
  // call.
  info->dwOSVersionInfoSize = size;
  return GetVersionEx(info) != FALSE;
}

}  // namespace

int InitWindowsVersion() {
  WindowsVersionRecord = WindowsVersionData{};
  OSVERSIONINFOEX& info = WindowsVersionRecord.info;
  if (!ReadVersion(&info, sizeof(OSVERSIONINFO))) return 0;
  WindowsVersionRecord.isRead = true;
  // The suite mask and product type behind the XP edition tests exist only in the larger
  // structure, hence a second reading for systems after NT 4.
  if (info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion > 4) {
    return ReadVersion(&info, sizeof(OSVERSIONINFOEX)) ? 1 : 0;
  }
  // The platform id is the result here: 1 for Windows 95 to ME, 2 for NT 4 and older.
  return static_cast<int>(info.dwPlatformId);
}

int GetWindowsVersionKind() {
  const OSVERSIONINFOEX& v = Version();
  const DWORD major = v.dwMajorVersion;
  const DWORD minor = v.dwMinorVersion;
  // On Windows 9x the high word repeats the version, so only the low word is the build; 4.0 with
  // build 1111 becomes kWindows95OSR2.
  const DWORD build = v.dwBuildNumber & 0xFFFF;
  switch (v.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
      if (minor < 10) {
        if (major == 4 && build == 950) return kWindows95;
        if (build > 950 && build <= 1080) return kWindows95SP1;
        if (build > 1080) return kWindows95OSR2;
        return kWindowsUnknown;
      }
      if (major == 4 && minor == 10) {
        if (build == 1998) return kWindows98;
        if (build > 1998 && build < 2183) return kWindows98SP1;
        if (build >= 2183) return kWindows98SE;
        return kWindowsUnknown;
      }
      if (major == 4 && minor == 90) return kWindowsME;
      return kWindowsUnknown;
    case VER_PLATFORM_WIN32_NT:
      if (major == 3 && minor == 51) return kWindowsNT351;
      if (major == 4 && minor == 0) return kWindowsNT4;
      if (major == 5 && minor == 0) return kWindows2000;
      if (major == 5 && minor == 1) return kWindowsXP;
      if (major == 5 && minor == 2) return kWindowsServer2003;
      // Version 6 and up ends here too; only the "OrLater" tests recognise such systems.
      return kWindowsUnknown;
    case VER_PLATFORM_WIN32_CE:
      return kWindowsCE;
    default:
      return kWindowsUnknown;
  }
}

int GetServicePackNumber() {
  const CHAR* text = Version().szCSDVersion;
  const std::size_t limit = sizeof Version().szCSDVersion;
  // Reads the first run of digits: "Service Pack 2" gives 2, and a text without digits gives 0.
  for (std::size_t i = 0; i < limit && text[i]; ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      int number = 0;
      for (; i < limit && std::isdigit(static_cast<unsigned char>(text[i])); ++i) number = number * 10 + (text[i] - '0');
      return number;
    }
  }
  return 0;
}

bool IsWindowsXP() { return GetWindowsVersionKind() == kWindowsXP; }

bool IsWindowsXPHome() { return IsWindowsXP() && (Version().wSuiteMask & VER_SUITE_PERSONAL) != 0; }

bool IsWindowsXPProfessional() {
  return IsWindowsXP() && Version().wProductType == VER_NT_WORKSTATION && !IsWindowsXPHome();
}

bool IsWindowsXPSP2() { return IsWindowsXP() && GetServicePackNumber() == 2; }

bool IsWindowsServer2003() { return IsNt() && Version().dwMajorVersion == 5 && Version().dwMinorVersion == 2; }

bool IsWindows2000OrLater() { return IsNt() && Version().dwMajorVersion > 4; }

bool IsWindowsXPOrLater() {
  const OSVERSIONINFOEX& v = Version();
  return IsNt() && (v.dwMajorVersion > 5 || (v.dwMajorVersion == 5 && v.dwMinorVersion > 0));
}

CSystemVersionInfo::CSystemVersionInfo() {
  if (!ReadVersion(&m_versionInfo, sizeof(OSVERSIONINFOEX))) ReadVersion(&m_versionInfo, sizeof(OSVERSIONINFO));
  SYSTEM_INFO system{};
  // Reports the real processor even to a 32-bit process on 64-bit Windows.
  GetNativeSystemInfo(&system);
  m_processorArchitecture = system.wProcessorArchitecture;
}

bool CSystemVersionInfo::IsArchitecture64Bit(WORD architecture) {
  return architecture == PROCESSOR_ARCHITECTURE_IA64 || architecture == PROCESSOR_ARCHITECTURE_ALPHA64 ||
         architecture == PROCESSOR_ARCHITECTURE_AMD64;
}

CAdapterInfoReader::CAdapterInfoReader() {
  ULONG size = 0;
  // The call without a buffer only asks for the size needed.
  if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return;
  // IP_ADAPTER_INFO holds pointers: keep the buffer aligned for them.
  std::vector<IP_ADAPTER_INFO> buffer(size / sizeof(IP_ADAPTER_INFO) + 1);
  // States the whole allocation: a need of exactly two entries allocates three.
  size = static_cast<ULONG>(buffer.size() * sizeof(IP_ADAPTER_INFO));
  if (GetAdaptersInfo(buffer.data(), &size) != NO_ERROR) return;
  m_firstGateway = buffer[0].GatewayList.IpAddress.String;
}
