/*
 * Checks system and network information in two ways. Parsers get fixed text in the layout of the
 * kernel's own tables, so their results are known exactly. Calls that read the running machine are
 * compared with uname or with the plat reader, so no particular hardware is assumed. The classic
 * adapter calls are used in two steps: ask for the size with a null buffer, then fetch into
 * storage of that size.
 */
#include "plat/sysinfo.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstring>

#include "plat/handle.h"

namespace {

TEST(SystemInfo, KernelReleaseAndMachineNames) {
  struct Release {
    // Up to three leading numbers are read and a missing one counts as 0, so "4.19" gives 4, 19,
    // 0. Reading stops at the first part that is no number: "x.1" gives 0, 0, 0 and not 0, 1, 0.
    const char* text;
    DWORD major, minor, build;
  } releases[] = {{"6.1.0-18-amd64", 6, 1, 0}, {"5.15.133.1-microsoft-standard-WSL2", 5, 15, 133},
                  {"4.19", 4, 19, 0},          {"", 0, 0, 0},
                  {"x.1", 0, 0, 0}};
  for (const auto& r : releases) {
    const auto parsed = plat::ParseKernelRelease(r.text);
    EXPECT_EQ(parsed.major, r.major) << r.text;
    EXPECT_EQ(parsed.minor, r.minor) << r.text;
    EXPECT_EQ(parsed.build, r.build) << r.text;
  }
  struct Machine {
    // A machine name without a matching constant, such as riscv64, gives UNKNOWN.
    const char* name;
    WORD architecture;
  } machines[] = {{"x86_64", PROCESSOR_ARCHITECTURE_AMD64}, {"aarch64", PROCESSOR_ARCHITECTURE_ARM64},
                  {"i686", PROCESSOR_ARCHITECTURE_INTEL},   {"armv7l", PROCESSOR_ARCHITECTURE_ARM},
                  {"ia64", PROCESSOR_ARCHITECTURE_IA64},    {"riscv64", PROCESSOR_ARCHITECTURE_UNKNOWN}};
  for (const auto& m : machines) EXPECT_EQ(plat::ArchitectureOfMachine(m.name), m.architecture) << m.name;
}

TEST(SystemInfo, VersionRecordComesFromTheRunningKernel) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  const auto release = plat::ParseKernelRelease(names.release);

  OSVERSIONINFOEX ex{};
  // The size must be set before the call, as it is how the callee tells which record it was given.
  ex.dwOSVersionInfoSize = sizeof ex;
  // Filled beforehand so that the empty text checked below must have been written by the call.
  ex.szCSDVersion[0] = 'x';
  ASSERT_TRUE(GetVersionEx(&ex));
  EXPECT_EQ(ex.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(ex.dwMajorVersion, release.major);
  EXPECT_EQ(ex.dwMinorVersion, release.minor);
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
  EXPECT_STREQ(ex.szCSDVersion, "");

  OSVERSIONINFO basic{};
  basic.dwOSVersionInfoSize = sizeof basic;
  ASSERT_TRUE(GetVersionEx(&basic));
  EXPECT_EQ(basic.dwOSVersionInfoSize, sizeof basic);
  EXPECT_EQ(basic.dwMajorVersion, release.major);

  // 12 is the size of neither record, so the call must refuse it.
  basic.dwOSVersionInfoSize = 12;
  EXPECT_FALSE(GetVersionEx(&basic));

  SYSTEM_INFO native{}, own{};
  GetNativeSystemInfo(&native);
  GetSystemInfo(&own);
  EXPECT_EQ(native.wProcessorArchitecture, plat::ArchitectureOfMachine(names.machine));
  // Processor count and page size differ between machines, so only lower bounds are checked.
  EXPECT_GE(native.dwNumberOfProcessors, 1u);
  EXPECT_GT(own.dwPageSize, 0u);
}

TEST(Adapters, RouteTableGivesDefaultGatewaysBestMetricFirst) {
  // Addresses are hexadecimal with the first byte last: 0101A8C0 reads backwards as C0 A8 01 01,
  // which is 192.168.1.1. In the flags, 1 means up and 2 means gateway, so a usable route has
  // 0003. The metric 600 row stands before the metric 100 row to show that the result is sorted.
  const char* table =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
      "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
      "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"  // the local net: no gateway
      "eth1\t0010A8C0\t0200A8C0\t0003\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"    // a gateway, but not the default route
      "eth2\t00000000\t0300A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"    // a default route that is down
      "garbage line\n";
  // eth2 has metric 0 and would come first if its missing up flag were ignored.
  const auto gateways = plat::ParseDefaultGateways(table);
  const std::vector<std::pair<std::string, std::string>> expected = {{"eth0", "192.168.0.1"},
                                                                     {"wlan0", "192.168.1.1"}};
  EXPECT_EQ(gateways, expected);
}

TEST(Adapters, ResolverAndCounterTexts) {
  EXPECT_EQ(plat::ParseNameServers("# comment\nnameserver 10.0.0.2\nsearch example\nnameserver ::1\n"
                                   "nameserver 8.8.8.8 # second\nnameserver not-an-address\n"),
            (std::vector<std::string>{"10.0.0.2", "8.8.8.8"}));

  // The two heading lines carry no counters. After the colon come eight receive columns and then
  // eight transmit columns, so sent bytes are the ninth number and sent packets the tenth: 77 and
  // 5 for eth0.
  const char* dev =
      "Inter-|   Receive                                                |  Transmit\n"
      " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
      "carrier compressed\n"
      "    lo:  123456     789    0    0    0     0          0         0   123456     789    0    0    0     0 "
      "      0          0\n"
      "  eth0: 9000000000 42 0 0 0 0 0 0 77 5 0 0 0 0 0 0\n";
  const auto counters = plat::ParseInterfaceCounters(dev);
  ASSERT_EQ(counters.size(), 2u);
  EXPECT_EQ(counters[0].name, "lo");
  EXPECT_EQ(counters[0].receivedBytes, 123456u);
  EXPECT_EQ(counters[0].sentPackets, 789u);
  EXPECT_EQ(counters[1].name, "eth0");
  // This count is above 4294967295, so it would be cut short in 32 bits.
  EXPECT_EQ(counters[1].receivedBytes, 9000000000ull);
  EXPECT_EQ(counters[1].receivedPackets, 42u);
  EXPECT_EQ(counters[1].sentBytes, 77u);
  EXPECT_EQ(counters[1].sentPackets, 5u);
}

TEST(Adapters, ReaderFindsLoopbackWithItsAddress) {
  const auto adapters = plat::ReadNetworkAdapters();
  const auto lo = std::find_if(adapters.begin(), adapters.end(), [](const auto& a) { return a.loopback; });
  ASSERT_NE(lo, adapters.end());
  // Interface indexes start at 1 on Linux; 0 stands for no interface.
  EXPECT_GT(lo->index, 0u);
  ASSERT_FALSE(lo->addresses.empty());
  EXPECT_EQ(lo->addresses[0].address, "127.0.0.1");
  EXPECT_EQ(lo->addresses[0].mask, "255.0.0.0");
  // The order by index matters to the classic list test, which compares entries position by
  // position.
  EXPECT_TRUE(std::is_sorted(adapters.begin(), adapters.end(),
                             [](const auto& a, const auto& b) { return a.index < b.index; }));
  const auto counters = plat::ReadInterfaceCounters();
  // The name is what links an adapter to its counters.
  EXPECT_TRUE(std::any_of(counters.begin(), counters.end(), [&](const auto& c) { return c.name == lo->name; }));
}

TEST(Adapters, ClassicListAsksForItsSizeAndLeavesOutLoopback) {
  std::vector<plat::NetworkAdapter> expected;
  for (auto& a : plat::ReadNetworkAdapters()) {
    if (!a.loopback) expected.push_back(a);
  }
  ULONG size = 0;
  const DWORD first = GetAdaptersInfo(nullptr, &size);
  // A null buffer is a valid size query, but a null size pointer leaves nowhere to put the answer.
  EXPECT_EQ(GetAdaptersInfo(nullptr, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A machine with only loopback has no list to fetch, so the rest of the test does not apply.
  if (expected.empty()) {
    EXPECT_EQ(first, static_cast<DWORD>(ERROR_NO_DATA));
    return;
  }
  ASSERT_EQ(first, static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  // One byte below the reported size must be refused. A separate variable is used so that size
  // keeps its value for the real fetch.
  ULONG small = size - 1;
  // 64-bit elements give the alignment that records with pointers need. Dividing and adding one
  // rounds up: 20 bytes would take 3 elements, or 24 bytes.
  std::vector<std::uint64_t> storage(size / 8 + 1);
  auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(storage.data());
  EXPECT_EQ(GetAdaptersInfo(list, &small), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  ASSERT_EQ(GetAdaptersInfo(list, &size), static_cast<DWORD>(NO_ERROR));
  std::size_t i = 0;
  for (IP_ADAPTER_INFO* a = list; a; a = a->Next, ++i) {
    // Stops before expected is read past its end, should the list be longer.
    ASSERT_LT(i, expected.size());
    EXPECT_EQ(a->Index, expected[i].index);
    EXPECT_STREQ(a->AdapterName, expected[i].name.c_str());
    EXPECT_EQ(a->AddressLength, expected[i].physicalAddress.size());
    // The first address entry is part of the record itself, so an adapter without an address shows
    // an empty string there, not a null pointer.
    const std::string firstAddress = expected[i].addresses.empty() ? "" : expected[i].addresses[0].address;
    EXPECT_STREQ(a->IpAddressList.IpAddress.String, firstAddress.c_str());
    std::size_t gateways = 0;
    for (IP_ADDR_STRING* g = &a->GatewayList; g; g = g->Next) {
      // The head of the gateway list exists even without a gateway, so only entries with text are
      // counted.
      if (g->IpAddress.String[0]) ++gateways;
    }
    EXPECT_EQ(gateways, expected[i].gateways.size());

    ULONG perSize = 0;
    ASSERT_EQ(GetPerAdapterInfo(a->Index, nullptr, &perSize), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    std::vector<std::uint64_t> per(perSize / 8 + 1);
    auto* perInfo = reinterpret_cast<IP_PER_ADAPTER_INFO*>(per.data());
    ASSERT_EQ(GetPerAdapterInfo(a->Index, perInfo, &perSize), static_cast<DWORD>(NO_ERROR));
    const std::string firstDns = expected[i].dnsServers.empty() ? "" : expected[i].dnsServers[0];
    EXPECT_STREQ(perInfo->DnsServerList.IpAddress.String, firstDns.c_str());
  }
  // Catches a list that ends too early, which the check inside the loop cannot see.
  EXPECT_EQ(i, expected.size());

  ULONG interfacesSize = 0;
  // The same kind of size query has a different code here: ERROR_INSUFFICIENT_BUFFER, not
  // ERROR_BUFFER_OVERFLOW.
  ASSERT_EQ(GetInterfaceInfo(nullptr, &interfacesSize), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<std::uint64_t> interfaces(interfacesSize / 8 + 1);
  auto* info = reinterpret_cast<IP_INTERFACE_INFO*>(interfaces.data());
  ASSERT_EQ(GetInterfaceInfo(info, &interfacesSize), static_cast<DWORD>(NO_ERROR));
  ASSERT_EQ(info->NumAdapters, static_cast<LONG>(expected.size()));
  IP_ADAPTER_INDEX_MAP* maps = info->Adapter;
  // Entry 0 exists because the empty case returned earlier.
  EXPECT_EQ(maps[0].Index, expected[0].index);
  // Names are wide characters in this record, unlike AdapterName above.
  EXPECT_EQ(maps[0].Name[0], static_cast<WCHAR>(expected[0].name[0]));
  EXPECT_EQ(IpRenewAddress(&maps[0]), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(Adapters, UnknownIndexHasNoNameServers) {
  ULONG size = 0;
  // The index is judged before the size query is answered; a known index would give
  // ERROR_BUFFER_OVERFLOW here.
  EXPECT_EQ(GetPerAdapterInfo(0xFFFFFF, nullptr, &size), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
