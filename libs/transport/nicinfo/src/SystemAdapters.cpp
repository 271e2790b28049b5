// The system's adapter list, read through the platform's adapter reader in its
// classic list form (sized by a first call, then filled).
#include <cstdlib>
#include <memory>

#include "NetAdapters.h"
#include "plat/kernel.h"
#include "plat/sysinfo.h"

namespace nicinfo {
namespace {

// Asks `call` for the size it needs, then fills a zeroed block of that size.
template <class Record, class Call>
std::unique_ptr<char[]> ReadSized(Call call, DWORD tooSmall) {
  // The first call must fail with `tooSmall` and report a size; any other outcome, even success,
  // gives nullptr. Should the list outgrow that size before the second call, that call's error
  // also ends in nullptr, not in a partial list.
  ULONG size = 0;
  if (call(nullptr, &size) != static_cast<DWORD>(tooSmall) || size == 0) return nullptr;
  std::unique_ptr<char[]> block(new char[size]());
  if (call(reinterpret_cast<Record*>(block.get()), &size) != NO_ERROR) return nullptr;
  return block;
}

// The first node sits inside the caller's record, so a list has at least one node even with
// nothing to tell. Skipping blank nodes turns that case into an empty vector.
std::vector<std::string> Texts(const IP_ADDR_STRING& first) {
  std::vector<std::string> out;
  for (const IP_ADDR_STRING* a = &first; a; a = a->Next)
    if (a->IpAddress.String[0]) out.emplace_back(a->IpAddress.String);
  return out;
}

}  // namespace

bool ReadSystemAdapters(std::vector<CNetAdapter>& out) {
  out.clear();
  auto block = ReadSized<IP_ADAPTER_INFO>([](IP_ADAPTER_INFO* b, ULONG* s) { return GetAdaptersInfo(b, s); },
                                          ERROR_BUFFER_OVERFLOW);
  if (!block) return false;
  // The records live in `block`, which must outlast this walk; what goes into `a` is copied out of
  // it.
  for (const IP_ADAPTER_INFO* info = reinterpret_cast<const IP_ADAPTER_INFO*>(block.get()); info; info = info->Next) {
    CNetAdapter a;
    a.description = info->Description;
    a.primaryWins = info->PrimaryWinsServer.IpAddress.String;
    a.secondaryWins = info->SecondaryWinsServer.IpAddress.String;
    a.dhcpServer = info->DhcpServer.IpAddress.String;
    // The same walk as in Texts, written out because the mask has to stay paired with its address.
    for (const IP_ADDR_STRING* ip = &info->IpAddressList; ip; ip = ip->Next)
      if (ip->IpAddress.String[0]) a.addresses.push_back({ip->IpAddress.String, ip->IpMask.String});
    a.gateways = Texts(info->GatewayList);
    // The reported length is capped at the size of the Address array, so the copy cannot run past
    // it.
    const UINT length = info->AddressLength < MAX_ADAPTER_ADDRESS_LENGTH ? info->AddressLength : MAX_ADAPTER_ADDRESS_LENGTH;
    a.physicalAddress.assign(info->Address, info->Address + length);
    a.index = info->Index;
    a.dhcpEnabled = info->DhcpEnabled != 0;
    a.winsUsed = info->HaveWins != 0;
    a.leaseObtained = static_cast<long long>(info->LeaseObtained);
    a.leaseExpires = static_cast<long long>(info->LeaseExpires);
    const ULONG index = info->Index;
    // DNS servers come from a separate query for each adapter. If it fails, the adapter is still
    // added, with an empty dnsServers.
    auto dns = ReadSized<IP_PER_ADAPTER_INFO>(
        [index](IP_PER_ADAPTER_INFO* b, ULONG* s) { return GetPerAdapterInfo(index, b, s); }, ERROR_BUFFER_OVERFLOW);
    if (dns) a.dnsServers = Texts(reinterpret_cast<const IP_PER_ADAPTER_INFO*>(dns.get())->DnsServerList);
    out.push_back(std::move(a));
  }
  return true;
}

// The platform calls take an interface entry, not a bare index, so the interface list is read anew
// and searched. The first entry with the index decides the result; an index that is not listed
// gives false.
bool ChangeLease(std::uint32_t adapterIndex, bool renew) {
  auto block = ReadSized<IP_INTERFACE_INFO>([](IP_INTERFACE_INFO* b, ULONG* s) { return GetInterfaceInfo(b, s); },
                                            ERROR_INSUFFICIENT_BUFFER);
  if (!block) return false;
  auto* list = reinterpret_cast<IP_INTERFACE_INFO*>(block.get());
  for (LONG i = 0; i < list->NumAdapters; ++i) {
    if (list->Adapter[i].Index != adapterIndex) continue;
    return (renew ? IpRenewAddress(&list->Adapter[i]) : IpReleaseAddress(&list->Adapter[i])) == NO_ERROR;
  }
  return false;
}

}  // namespace nicinfo
