// What the machine is: the version record (from uname), processor
// architecture, and the one reader of network adapters and interfaces that
// every caller of this layer shares.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "plat/handle.h"
#include "plat/types.h"

// ---------------------------------------------------------------------------
// Version

#define VER_PLATFORM_WIN32s 0u
#define VER_PLATFORM_WIN32_WINDOWS 1u
#define VER_PLATFORM_WIN32_NT 2u
#define VER_PLATFORM_WIN32_CE 3u

#define VER_NT_WORKSTATION 1
#define VER_NT_DOMAIN_CONTROLLER 2
#define VER_NT_SERVER 3
#define VER_SUITE_PERSONAL 0x0200

struct OSVERSIONINFO {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
using LPOSVERSIONINFO = OSVERSIONINFO*;

// The extended form: the basic fields followed by service pack, suite and product type.
struct OSVERSIONINFOEX : OSVERSIONINFO {
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
using LPOSVERSIONINFOEX = OSVERSIONINFOEX*;

// Fills the record whose size field names the basic or the extended form
// (FALSE with ERROR_INVALID_PARAMETER for any other size). This system reports
// itself as the NT platform; major, minor and build number are those of the
// running kernel's release ("6.1.0-18-amd64" gives 6, 1, 0), with no service
// pack, no suite bits and the workstation product type.
BOOL GetVersionEx(LPOSVERSIONINFO info);

namespace plat {
// Makes GetVersionEx report `major`.`minor` (tests of version-dependent
// behaviour); 0, 0 returns to the kernel's release.
void SetVersionRecordForTesting(DWORD major, DWORD minor);
}  // namespace plat

// ---------------------------------------------------------------------------
// Processor

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_ALPHA64 7
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

// The architecture this program was built for.
void GetSystemInfo(LPSYSTEM_INFO info);
// The architecture of the machine (uname), which a 32-bit build on a 64-bit
// system reports as 64-bit.
void GetNativeSystemInfo(LPSYSTEM_INFO info);

namespace plat {

struct KernelRelease {
  DWORD major = 0;
  DWORD minor = 0;
  DWORD build = 0;
};
// The leading numbers of a kernel release text; missing ones are 0.
KernelRelease ParseKernelRelease(std::string_view release);
// PROCESSOR_ARCHITECTURE_* of a uname machine name ("x86_64", "aarch64", ...).
WORD ArchitectureOfMachine(std::string_view machine);

}  // namespace plat

// ---------------------------------------------------------------------------
// Network adapters

namespace plat {

struct AdapterAddress {
  std::string address;  // dotted IPv4
  std::string mask;
};

struct NetworkAdapter {
  std::string name;         // the system's interface name ("eth0")
  std::string description;  // the same name: the system keeps no other text
  std::vector<BYTE> physicalAddress;
  DWORD index = 0;          // the system's interface index
  bool loopback = false;
  bool up = false;
  bool dhcpEnabled = false;  // not known here: reported as off
  std::vector<AdapterAddress> addresses;  // IPv4, in the system's order
  std::vector<std::string> gateways;      // default routes through this adapter, best metric first
  std::vector<std::string> dnsServers;    // IPv4 name servers of the resolver
};

// Every interface with its IPv4 addresses, in index order (loopback included).
std::vector<NetworkAdapter> ReadNetworkAdapters();

struct InterfaceCounters {
  std::string name;
  DWORD index = 0;
  ULONGLONG receivedBytes = 0;
  ULONGLONG receivedPackets = 0;
  ULONGLONG sentBytes = 0;
  ULONGLONG sentPackets = 0;
};
// The interfaces with their traffic counters (/proc/net/dev).
std::vector<InterfaceCounters> ReadInterfaceCounters();

// The pieces of the reader, open for tests: default gateways by interface from
// the text of /proc/net/route (best metric first), IPv4 name servers from the
// text of /etc/resolv.conf, counters from the text of /proc/net/dev.
std::vector<std::pair<std::string, std::string>> ParseDefaultGateways(std::string_view routeTable);
std::vector<std::string> ParseNameServers(std::string_view resolvConf);
std::vector<InterfaceCounters> ParseInterfaceCounters(std::string_view netDev);

}  // namespace plat

// The adapter list in its classic linked form. It leaves out loopback
// interfaces (as the classic list does); an empty entry text stands for an
// address, mask or gateway that is missing.

#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8
#define MIB_IF_TYPE_OTHER 1
#define MIB_IF_TYPE_ETHERNET 6
#define MIB_IF_TYPE_LOOPBACK 24
#define NO_ERROR 0L

struct IP_ADDRESS_STRING {
  char String[16];
};
using IP_MASK_STRING = IP_ADDRESS_STRING;

struct IP_ADDR_STRING {
  IP_ADDR_STRING* Next;
  IP_ADDRESS_STRING IpAddress;
  IP_MASK_STRING IpMask;
  DWORD Context;
};
using PIP_ADDR_STRING = IP_ADDR_STRING*;

struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO* Next;
  DWORD ComboIndex;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD Index;
  UINT Type;
  UINT DhcpEnabled;
  PIP_ADDR_STRING CurrentIpAddress;
  IP_ADDR_STRING IpAddressList;
  IP_ADDR_STRING GatewayList;
  IP_ADDR_STRING DhcpServer;
  BOOL HaveWins;
  IP_ADDR_STRING PrimaryWinsServer;
  IP_ADDR_STRING SecondaryWinsServer;
  std::time_t LeaseObtained;
  std::time_t LeaseExpires;
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO*;

struct IP_PER_ADAPTER_INFO {
  UINT AutoconfigEnabled;
  UINT AutoconfigActive;
  PIP_ADDR_STRING CurrentDnsServer;
  IP_ADDR_STRING DnsServerList;
};
using PIP_PER_ADAPTER_INFO = IP_PER_ADAPTER_INFO*;

#define MAX_ADAPTER_NAME 128
struct IP_ADAPTER_INDEX_MAP {
  ULONG Index;
  WCHAR Name[MAX_ADAPTER_NAME];
};
using PIP_ADAPTER_INDEX_MAP = IP_ADAPTER_INDEX_MAP*;

// NumAdapters entries follow in Adapter (the buffer holds them all).
struct IP_INTERFACE_INFO {
  LONG NumAdapters;
  IP_ADAPTER_INDEX_MAP Adapter[1];
};
using PIP_INTERFACE_INFO = IP_INTERFACE_INFO*;

// Each fills `buffer` when *size is large enough (NO_ERROR), else sets *size to
// the size needed and gives ERROR_BUFFER_OVERFLOW. ERROR_NO_DATA when there is
// nothing to list, ERROR_INVALID_PARAMETER for a null size.
DWORD GetAdaptersInfo(PIP_ADAPTER_INFO buffer, ULONG* size);
// Name servers of the adapter with that index (ERROR_INVALID_PARAMETER for an unknown one).
DWORD GetPerAdapterInfo(ULONG index, PIP_PER_ADAPTER_INFO buffer, ULONG* size);
// GetInterfaceInfo uses ERROR_INSUFFICIENT_BUFFER for a buffer that is too small.
DWORD GetInterfaceInfo(PIP_INTERFACE_INFO buffer, ULONG* size);
// Address leases belong to the system's network manager: always ERROR_NOT_SUPPORTED.
DWORD IpReleaseAddress(PIP_ADAPTER_INDEX_MAP adapter);
DWORD IpRenewAddress(PIP_ADAPTER_INDEX_MAP adapter);
