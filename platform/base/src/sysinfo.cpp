/*
 * Answers Windows-style queries about version, processor and network adapters from Linux sources:
 * uname, sysconf, getifaddrs, two /proc/net tables and /etc/resolv.conf. The Parse functions turn
 * text into records and the Read functions feed them live data, so the parsing can be exercised on
 * fixed strings. The global functions at the end pack those records into caller-supplied
 * structures. For the variable-length lists a caller first learns the needed size from a failed
 * call, then calls again with a buffer that large. Adapters are read afresh on each call, so the
 * needed size can change between the two.
 */
#include "plat/sysinfo.h"

#include <atomic>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "plat/handle.h"

namespace plat {
namespace {

// A file that cannot be opened gives an empty string, which the parsers turn into an empty list
// rather than an error. The stream is read to its end instead of by file size, because /proc files
// report a size of zero.
std::string ReadWholeFile(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Dotted(in_addr address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

// Gives an empty string for a null pointer or a family other than IPv4, so an interface entry
// without a netmask can be passed straight in.
std::string Dotted(const sockaddr* address) {
  if (!address || address->sa_family != AF_INET) return {};
  return Dotted(reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
}

// Blank lines are kept as empty strings, but a final newline adds none: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Settled at compile time, so it describes the program and not the machine: a 32-bit x86 build
// gives INTEL even under a 64-bit kernel.
WORD BuildArchitecture() {
#if defined(__x86_64__)
  return PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__i386__)
  return PROCESSOR_ARCHITECTURE_INTEL;
#elif defined(__aarch64__)
  return PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__arm__)
  return PROCESSOR_ARCHITECTURE_ARM;
#else
  return PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
}

void FillSystemInfo(LPSYSTEM_INFO info, WORD architecture) {
  *info = SYSTEM_INFO{};
  info->wProcessorArchitecture = architecture;
  info->dwPageSize = static_cast<DWORD>(::sysconf(_SC_PAGESIZE));
  info->dwAllocationGranularity = info->dwPageSize;
  // The lowest address is one page up, for example 0x1000 with 4096-byte pages, which leaves the
  // page holding the null address out of the range.
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(info->dwPageSize));
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(
      sizeof(void*) == 8 ? static_cast<std::uintptr_t>(0x00007FFFFFFEFFFFull) : static_cast<std::uintptr_t>(0x7FFEFFFFu));
  const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 on failure; one processor is then reported, so the count is never zero and
  // the mask below has at least one bit.
  info->dwNumberOfProcessors = processors > 0 ? static_cast<DWORD>(processors) : 1;
  // One low bit is set per processor: 8 processors give (1 << 8) - 1 = 0xFF. At the full width of
  // the mask the shift would be undefined, so that case takes all ones directly.
  info->dwActiveProcessorMask =
      info->dwNumberOfProcessors >= sizeof(DWORD_PTR) * 8 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << info->dwNumberOfProcessors) - 1;
}

}  // namespace

// Reads up to three dot-separated numbers and stops at the first thing that does not fit, leaving
// the remaining parts as they were initialised. "5.15.0-91-generic" gives 5, 15, 0; "6.8-rc1" sets
// 6 and 8 and stops at the dash.
KernelRelease ParseKernelRelease(std::string_view release) {
  KernelRelease r;
  DWORD* parts[] = {&r.major, &r.minor, &r.build};
  std::size_t i = 0;
  for (DWORD* part : parts) {
    if (i >= release.size() || !std::isdigit(static_cast<unsigned char>(release[i]))) break;
    DWORD value = 0;
    while (i < release.size() && std::isdigit(static_cast<unsigned char>(release[i]))) {
      value = value * 10 + static_cast<DWORD>(release[i++] - '0');
    }
    *part = value;
    if (i >= release.size() || release[i] != '.') break;
    ++i;
  }
  return r;
}

WORD ArchitectureOfMachine(std::string_view machine) {
  static const std::pair<std::string_view, WORD> table[] = {
      {"x86_64", PROCESSOR_ARCHITECTURE_AMD64}, {"amd64", PROCESSOR_ARCHITECTURE_AMD64},
      {"aarch64", PROCESSOR_ARCHITECTURE_ARM64}, {"arm64", PROCESSOR_ARCHITECTURE_ARM64},
      {"ia64", PROCESSOR_ARCHITECTURE_IA64},    {"alpha", PROCESSOR_ARCHITECTURE_ALPHA64},
  };
  // Exact names are tried before the patterns below, since "arm64" would otherwise match the "arm"
  // prefix and be taken for 32-bit ARM.
  for (const auto& [name, architecture] : table) {
    if (machine == name) return architecture;
  }
  // Accepts "i" plus one arbitrary character plus "86", so i386 and i686 both match.
  if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") return PROCESSOR_ARCHITECTURE_INTEL;
  if (machine.starts_with("arm")) return PROCESSOR_ARCHITECTURE_ARM;
  return PROCESSOR_ARCHITECTURE_UNKNOWN;
}

// Returns (interface, gateway) pairs, lowest metric first. A row counts as a default route when
// its destination and mask are both zero and it is up and goes through a gateway.
std::vector<std::pair<std::string, std::string>> ParseDefaultGateways(std::string_view routeTable) {
  struct Route {
    std::string name;
    std::string gateway;
    long metric;
  };
  std::vector<Route> routes;
  for (const auto& line : Lines(routeTable)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, flags, refCount, use, metric, mask;
    if (!(fields >> name >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
    // The heading row has enough words to pass the field check above, so it is recognised by its
    // first column.
    if (name == "Iface") continue;
    const unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
    if (std::strtoul(destination.c_str(), nullptr, 16) != 0 || std::strtoul(mask.c_str(), nullptr, 16) != 0 ||
        !(flagBits & RTF_UP) || !(flagBits & RTF_GATEWAY)) {
      continue;
    }
    // The table prints each address as the 32-bit value of its network-order bytes.
    in_addr address{};
    // The parsed number is stored without byte swapping, because printing and parsing use the same
    // host order. On a little-endian machine "0101A8C0" becomes the bytes C0 A8 01 01, that is
    // 192.168.1.1.
    address.s_addr = static_cast<in_addr_t>(std::strtoul(gateway.c_str(), nullptr, 16));
    routes.push_back({name, Dotted(address), std::strtol(metric.c_str(), nullptr, 10)});
  }
  // The sort is stable, so routes with equal metrics stay in table order.
  std::stable_sort(routes.begin(), routes.end(), [](const Route& a, const Route& b) { return a.metric < b.metric; });
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& r : routes) out.emplace_back(std::move(r.name), std::move(r.gateway));
  return out;
}

std::vector<std::string> ParseNameServers(std::string_view resolvConf) {
  std::vector<std::string> servers;
  for (const auto& line : Lines(resolvConf)) {
    std::istringstream fields(line);
    std::string keyword, address;
    if (!(fields >> keyword >> address) || keyword != "nameserver") continue;
    in_addr parsed{};
    // Only addresses that parse as IPv4 are kept; an IPv6 name server is skipped without an error.
    if (::inet_pton(AF_INET, address.c_str(), &parsed) == 1) servers.push_back(address);
  }
  return servers;
}

std::vector<InterfaceCounters> ParseInterfaceCounters(std::string_view netDev) {
  std::vector<InterfaceCounters> out;
  for (const auto& line : Lines(netDev)) {
    const auto colon = line.find(':');
    // The two heading lines of the table contain no colon, so this drops them.
    if (colon == std::string::npos) continue;
    InterfaceCounters c;
    // Extracting through a stream strips the padding that right-aligns the names.
    std::istringstream name(line.substr(0, colon));
    name >> c.name;
    std::istringstream fields(line.substr(colon + 1));
    ULONGLONG v[10];
    bool complete = true;
    // After one failed read the remaining slots are not filled, which is harmless because an
    // incomplete row is dropped before any of them is used.
    for (auto& value : v) complete = complete && static_cast<bool>(fields >> value);
    if (!complete || c.name.empty()) continue;
    c.receivedBytes = v[0];
    c.receivedPackets = v[1];
    // Eight receive columns come first, so the transmit bytes and packets are at positions 8 and
    // 9.
    c.sentBytes = v[8];
    c.sentPackets = v[9];
    c.index = ::if_nametoindex(c.name.c_str());
    out.push_back(std::move(c));
  }
  return out;
}

// getifaddrs lists an interface once per address, so entries are merged by name: one IPv4 entry
// and one link-layer entry for "eth0" become a single adapter. If the list cannot be read the
// result is empty.
std::vector<NetworkAdapter> ReadNetworkAdapters() {
  std::map<std::string, NetworkAdapter> byName;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    NetworkAdapter& adapter = byName[entry->ifa_name];
    adapter.name = adapter.description = entry->ifa_name;
    adapter.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
    adapter.up = (entry->ifa_flags & IFF_UP) != 0;
    // An interface may be listed without an address. Name and flags are already recorded by now,
    // so it still appears in the result.
    if (!entry->ifa_addr) continue;
    if (entry->ifa_addr->sa_family == AF_INET) {
      adapter.addresses.push_back({Dotted(entry->ifa_addr), Dotted(entry->ifa_netmask)});
    } else if (entry->ifa_addr->sa_family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
      // The reported hardware address length is capped at the size of the array it is copied from,
      // so the copy cannot run past it.
      const std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
      adapter.physicalAddress.assign(link->sll_addr, link->sll_addr + length);
    }
  }
  ::freeifaddrs(list);

  const auto gateways = ParseDefaultGateways(ReadWholeFile("/proc/net/route"));
  const auto nameServers = ParseNameServers(ReadWholeFile("/etc/resolv.conf"));
  std::vector<NetworkAdapter> adapters;
  for (auto& [name, adapter] : byName) {
    adapter.index = ::if_nametoindex(name.c_str());
    // The gateways are already ordered by metric, so each adapter's own list keeps its preferred
    // one first.
    for (const auto& [routeName, gateway] : gateways) {
      if (routeName == name) adapter.gateways.push_back(gateway);
    }
    // resolv.conf applies to the whole system, not to one interface, so every adapter except
    // loopback gets the same list.
    if (!adapter.loopback) adapter.dnsServers = nameServers;
    adapters.push_back(std::move(adapter));
  }
  // The map yields adapters in name order; callers get them by interface index instead.
  std::sort(adapters.begin(), adapters.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
  return adapters;
}

std::vector<InterfaceCounters> ReadInterfaceCounters() { return ParseInterfaceCounters(ReadWholeFile("/proc/net/dev")); }

}  // namespace plat

// ---------------------------------------------------------------------------

namespace {
// Both zero means no override; a nonzero value in either makes GetVersionEx report the pair.
std::atomic<DWORD> g_testMajor{0}, g_testMinor{0};
}  // namespace

void plat::SetVersionRecordForTesting(DWORD major, DWORD minor) {
  g_testMajor = major;
  g_testMinor = minor;
}

BOOL GetVersionEx(LPOSVERSIONINFO info) {
  // The size field tells which of the two structures the caller passed, so it must be set before
  // the call and decides how much memory is written below.
  if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO) &&
                info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEX))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  utsname names{};
  if (::uname(&names) != 0) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  const plat::KernelRelease release = plat::ParseKernelRelease(names.release);
  // Saved first, because the reset below wipes the caller's size field and it has to be put back.
  const DWORD size = info->dwOSVersionInfoSize;
  if (size == sizeof(OSVERSIONINFOEX)) {
    *static_cast<OSVERSIONINFOEX*>(info) = OSVERSIONINFOEX{};
    static_cast<OSVERSIONINFOEX*>(info)->wProductType = VER_NT_WORKSTATION;
  } else {
    *info = OSVERSIONINFO{};
  }
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = release.major;
  info->dwMinorVersion = release.minor;
  info->dwBuildNumber = release.build;
  // The pair is replaced as a whole, so setting 10 and 0 reports 10.0, while the build number
  // still comes from the kernel.
  if (g_testMajor || g_testMinor) {
    info->dwMajorVersion = g_testMajor;
    info->dwMinorVersion = g_testMinor;
  }
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (info) plat::FillSystemInfo(info, plat::BuildArchitecture());
}

// Unlike GetSystemInfo this asks the running kernel, so a 32-bit x86 build on an x86_64 kernel
// gets AMD64. If uname fails or the name is not recognised, it falls back to the architecture of
// the build.
void GetNativeSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  utsname names{};
  const WORD architecture =
      ::uname(&names) == 0 ? plat::ArchitectureOfMachine(names.machine) : PROCESSOR_ARCHITECTURE_UNKNOWN;
  plat::FillSystemInfo(info, architecture == PROCESSOR_ARCHITECTURE_UNKNOWN ? plat::BuildArchitecture() : architecture);
}

namespace {

// Copies text into a fixed field, always terminated (cut where it does not fit).
template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  // One byte is held back for the terminator: a 20-character text in a 16-byte field keeps 15
  // characters.
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

void FillEntry(IP_ADDR_STRING* entry, const std::string& address, const std::string& mask) {
  *entry = IP_ADDR_STRING{};
  CopyText(entry->IpAddress.String, address);
  CopyText(entry->IpMask.String, mask);
}

// Lays a list of (address, mask) pairs out as a chain: the first entry in
// `head`, the others taken from `pool`.
void FillChain(IP_ADDR_STRING* head, const std::vector<std::pair<std::string, std::string>>& items,
               IP_ADDR_STRING*& pool) {
  // The head is part of the caller's structure and cannot be left out, so an empty list is shown
  // as one entry with blank address and mask.
  FillEntry(head, items.empty() ? std::string() : items[0].first, items.empty() ? std::string() : items[0].second);
  IP_ADDR_STRING* last = head;
  for (std::size_t i = 1; i < items.size(); ++i) {
    // The pool pointer is taken by reference and moves on with each entry, so successive calls
    // share one pool without overlapping. The caller must have reserved items.size() - 1 entries
    // for each list.
    IP_ADDR_STRING* entry = pool++;
    FillEntry(entry, items[i].first, items[i].second);
    last->Next = entry;
    last = entry;
  }
}

std::vector<std::pair<std::string, std::string>> Pairs(const std::vector<std::string>& addresses) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& a : addresses) out.emplace_back(a, std::string());
  return out;
}

std::vector<std::pair<std::string, std::string>> Pairs(const std::vector<plat::AdapterAddress>& addresses) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& a : addresses) out.emplace_back(a.address, a.mask);
  return out;
}

// The adapters of the classic lists: every one but loopback.
std::vector<plat::NetworkAdapter> ListedAdapters() {
  std::vector<plat::NetworkAdapter> adapters;
  for (auto& adapter : plat::ReadNetworkAdapters()) {
    if (!adapter.loopback) adapters.push_back(std::move(adapter));
  }
  return adapters;
}

// The first item of a list sits inside the structure itself, so only the rest need pool space: 0
// or 1 items need none, 3 need 2. The test also keeps 0 - 1 from wrapping around.
std::size_t ExtraEntries(std::size_t count) { return count > 1 ? count - 1 : 0; }

}  // namespace

DWORD GetAdaptersInfo(PIP_ADAPTER_INFO buffer, ULONG* size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  const std::vector<plat::NetworkAdapter> adapters = ListedAdapters();
  if (adapters.empty()) return ERROR_NO_DATA;
  std::size_t extra = 0;
  for (const auto& a : adapters) extra += ExtraEntries(a.addresses.size()) + ExtraEntries(a.gateways.size());
  // Two adapters, one with three addresses and one gateway, the other with one address and none,
  // need two adapter structures plus two extra address entries. This sum must match what FillChain
  // takes from the pool.
  const std::size_t needed = adapters.size() * sizeof(IP_ADAPTER_INFO) + extra * sizeof(IP_ADDR_STRING);
  if (!buffer || *size < needed) {
    *size = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  // The pool starts right after the adapter array in the same buffer. The links point into that
  // buffer, so they hold only while it stays where it is.
  auto* pool = reinterpret_cast<IP_ADDR_STRING*>(buffer + adapters.size());
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    const auto& a = adapters[i];
    IP_ADAPTER_INFO& info = buffer[i];
    info = IP_ADAPTER_INFO{};
    info.Next = i + 1 < adapters.size() ? &buffer[i + 1] : nullptr;
    info.ComboIndex = a.index;
    info.Index = a.index;
    CopyText(info.AdapterName, a.name);
    CopyText(info.Description, a.description);
    info.AddressLength = static_cast<UINT>(std::min<std::size_t>(a.physicalAddress.size(), MAX_ADAPTER_ADDRESS_LENGTH));
    std::copy_n(a.physicalAddress.begin(), info.AddressLength, info.Address);
    // The type is inferred from the hardware address alone: six bytes count as Ethernet, any other
    // length as other.
    info.Type = info.AddressLength == 6 ? MIB_IF_TYPE_ETHERNET : MIB_IF_TYPE_OTHER;
    info.DhcpEnabled = a.dhcpEnabled ? 1 : 0;
    FillChain(&info.IpAddressList, Pairs(a.addresses), pool);
    FillChain(&info.GatewayList, Pairs(a.gateways), pool);
  }
  return NO_ERROR;
}

DWORD GetPerAdapterInfo(ULONG index, PIP_PER_ADAPTER_INFO buffer, ULONG* size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  const auto adapters = plat::ReadNetworkAdapters();
  // Searches all adapters, loopback included, so the loopback index is accepted here although
  // GetAdaptersInfo does not list it; its server list is then a single blank entry.
  const auto it = std::find_if(adapters.begin(), adapters.end(), [&](const auto& a) { return a.index == index; });
  if (it == adapters.end()) return ERROR_INVALID_PARAMETER;
  const std::size_t needed = sizeof(IP_PER_ADAPTER_INFO) + ExtraEntries(it->dnsServers.size()) * sizeof(IP_ADDR_STRING);
  if (!buffer || *size < needed) {
    *size = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  *buffer = IP_PER_ADAPTER_INFO{};
  // Name servers after the first go directly behind the one fixed structure.
  auto* pool = reinterpret_cast<IP_ADDR_STRING*>(buffer + 1);
  FillChain(&buffer->DnsServerList, Pairs(it->dnsServers), pool);
  return NO_ERROR;
}

DWORD GetInterfaceInfo(PIP_INTERFACE_INFO buffer, ULONG* size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  const std::vector<plat::NetworkAdapter> adapters = ListedAdapters();
  if (adapters.empty()) return ERROR_NO_DATA;
  // Counted from the offset of the trailing array rather than from sizeof the structure, so array
  // elements declared inside it are not counted twice.
  const std::size_t needed = offsetof(IP_INTERFACE_INFO, Adapter) + adapters.size() * sizeof(IP_ADAPTER_INDEX_MAP);
  if (!buffer || *size < needed) {
    *size = static_cast<ULONG>(needed);
    // A short buffer is reported with a different code than in the two functions above, so a
    // caller's retry check must test for this one.
    return ERROR_INSUFFICIENT_BUFFER;
  }
  buffer->NumAdapters = static_cast<LONG>(adapters.size());
  IP_ADAPTER_INDEX_MAP* maps = buffer->Adapter;
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    maps[i] = IP_ADAPTER_INDEX_MAP{};
    maps[i].Index = adapters[i].index;
    const std::string& name = adapters[i].name;  // interface names are ASCII
    // Stops one short of the field, so the last character keeps the zero from the reset above and
    // the name is terminated even when cut.
    for (std::size_t k = 0; k < name.size() && k + 1 < MAX_ADAPTER_NAME; ++k) {
      maps[i].Name[k] = static_cast<WCHAR>(static_cast<unsigned char>(name[k]));
    }
  }
  return NO_ERROR;
}

// Releasing and renewing a lease always fail with this code, without looking at the argument.
DWORD IpReleaseAddress(PIP_ADAPTER_INDEX_MAP) { return ERROR_NOT_SUPPORTED; }
DWORD IpRenewAddress(PIP_ADAPTER_INDEX_MAP) { return ERROR_NOT_SUPPORTED; }
