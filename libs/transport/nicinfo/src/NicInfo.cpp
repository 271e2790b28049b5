/*
 * Answers C callers' questions about the host's network adapters from a table that NicInfo_Create
 * fills and NicInfo_Release empties. Lookups by adapter number go through At, so a number outside
 * the table, or no table, gives zero or empty text. Text answers then pass through Text, which
 * keeps them in one shared string. NicInfo_GetPrimaryShortInfo works without NicInfo_Create: it
 * reads a fresh list for itself and shares nothing with the table but the count.
 */
#include <cstdio>
#include <cstring>
#include <mutex>

#include "NetAdapters.h"
#include "NicInfo.h"

namespace nicinfo {
namespace {

// Being local to a function, the reader is built on first use, so it is ready even for a static
// initializer in another source file.
AdapterReader& Reader() {
  static AdapterReader reader = ReadSystemAdapters;
  return reader;
}

// The table of the last NicInfo_Create and the one text every text answer shares.
std::vector<CNetAdapter> g_table;
bool g_haveTable = false;
// Held apart from g_table's size because NicInfo_GetPrimaryShortInfo also sets it, from a list it
// does not keep; it can be 2 while g_haveTable is false.
int g_count = 0;
std::string g_text;

// Borrows a record from g_table, so the pointer must not be kept across NicInfo_Create or
// NicInfo_Release. With two adapters, 0 and 1 find a record, while -1 and 2 give nullptr.
const CNetAdapter* At(int adapter) {
  if (!g_haveTable || adapter < 0 || adapter >= static_cast<int>(g_table.size())) return nullptr;
  return &g_table[static_cast<size_t>(adapter)];
}

// The pointer leads into g_text and holds its answer just until the next text call, so a caller
// copies the text before asking again.
const char* Text(std::string value) {
  g_text = std::move(value);
  return g_text.c_str();
}

// `get` runs only when a record was found. A miss still goes through Text, so it too replaces the
// previous answer.
template <class Get>
const char* TextOf(int adapter, Get get) {
  const CNetAdapter* a = At(adapter);
  return Text(a ? get(*a) : std::string());
}

void CopyShort(char* out, const std::string& text) {
  if (!out) return;
  const size_t n = text.size() < 15 ? text.size() : 15;  // the caller's buffers hold 16 characters
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

// An empty std::function would throw when called, so it is swapped for the system's reader here.
void SetAdapterReader(AdapterReader reader) { Reader() = reader ? std::move(reader) : AdapterReader(ReadSystemAdapters); }

// `out` may hold records even when the answer is false, so callers go by the result and not by the
// contents.
bool ReadAdapters(std::vector<CNetAdapter>& out) {
  out.clear();
  return Reader()(out);
}

std::string FormatPhysicalAddress(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size() && i < 8; ++i) {
    // Two hex digits and the terminator need three characters; 0x0A becomes "0A", which keeps the
    // text at a fixed width per byte.
    char part[4];
    std::snprintf(part, sizeof part, "%02X", bytes[i]);
    if (i) text += '-';
    text += part;
  }
  return text;
}

// The result points into `adapters` and lives no longer than that vector. The strict comparison
// keeps the first of equals: indexes 12, 3 pick the second record, 5, 5 the first.
const CNetAdapter* PrimaryAdapter(const std::vector<CNetAdapter>& adapters) {
  const CNetAdapter* best = nullptr;
  for (const CNetAdapter& a : adapters)
    if (!best || a.index < best->index) best = &a;
  return best;
}

}  // namespace nicinfo

using nicinfo::CNetAdapter;

extern "C" {

int NicInfo_Create() {
  // Reading into a local table means a failed or empty read returns 0 with the earlier table and
  // count still in place.
  std::vector<CNetAdapter> table;
  if (!nicinfo::ReadAdapters(table) || table.empty()) return 0;
  nicinfo::g_table = std::move(table);
  nicinfo::g_count = static_cast<int>(nicinfo::g_table.size());
  nicinfo::g_haveTable = true;
  return 1;
}

void NicInfo_Release() {
  nicinfo::g_table.clear();
  nicinfo::g_haveTable = false;
  nicinfo::g_count = 0;
}

int NicInfo_GetAdapterCount() { return nicinfo::g_count; }
int NicInfo_IsAdapters() { return nicinfo::g_haveTable ? 1 : 0; }

int NicInfo_IsDhcpUsed(int adapter) {
  const CNetAdapter* a = nicinfo::At(adapter);
  return a && a->dhcpEnabled ? 1 : 0;
}

const char* NicInfo_GetDchpAddr(int adapter) {
  return nicinfo::TextOf(adapter, [](const CNetAdapter& a) { return a.dhcpServer; });
}

long long NicInfo_GetLeaseObtained(int adapter) {
  const CNetAdapter* a = nicinfo::At(adapter);
  return a ? a->leaseObtained : 0;
}

long long NicInfo_GetLeaseExpired(int adapter) {
  const CNetAdapter* a = nicinfo::At(adapter);
  return a ? a->leaseExpires : 0;
}

int NicInfo_IsWinsUsed(int adapter) {
  const CNetAdapter* a = nicinfo::At(adapter);
  return a && a->winsUsed ? 1 : 0;
}

const char* NicInfo_GetPrimaryWinsServer(int adapter) {
  return nicinfo::TextOf(adapter, [](const CNetAdapter& a) { return a.primaryWins; });
}

const char* NicInfo_GetSecondaryWinsServer(int adapter) {
  return nicinfo::TextOf(adapter, [](const CNetAdapter& a) { return a.secondaryWins; });
}

const char* NicInfo_GetIpAddr(int adapter) {
  return nicinfo::TextOf(adapter,
                         [](const CNetAdapter& a) { return a.addresses.empty() ? std::string() : a.addresses[0].first; });
}

const char* NicInfo_GetSubnetForIpAddr(int adapter) {
  return nicinfo::TextOf(
      adapter, [](const CNetAdapter& a) { return a.addresses.empty() ? std::string() : a.addresses[0].second; });
}

const char* NicInfo_GetGatewayAddr(int adapter) {
  return nicinfo::TextOf(adapter, [](const CNetAdapter& a) { return a.gateways.empty() ? std::string() : a.gateways[0]; });
}

const char* NicInfo_GetDnsAddr(int adapter, int n) {
  return nicinfo::TextOf(adapter, [n](const CNetAdapter& a) {
    return n >= 0 && n < static_cast<int>(a.dnsServers.size()) ? a.dnsServers[static_cast<size_t>(n)] : std::string();
  });
}

const char* NicInfo_GetAdapterDescription(int adapter) {
  return nicinfo::TextOf(adapter, [](const CNetAdapter& a) { return a.description; });
}

const char* NicInfo_GetAdapterAddress(int adapter) {
  return nicinfo::TextOf(adapter, [](const CNetAdapter& a) { return nicinfo::FormatPhysicalAddress(a.physicalAddress); });
}

unsigned int NicInfo_GetAdapterIndex(int adapter) {
  const CNetAdapter* a = nicinfo::At(adapter);
  return a ? a->index : 0;
}

int NicInfo_ReleaseAddress(int adapter) {
  const CNetAdapter* a = nicinfo::At(adapter);
  // The system index from the record is passed on, not the caller's table position. The answer 0
  // covers both an unknown position and a refused change.
  return a && nicinfo::ChangeLease(a->index, false) ? 1 : 0;
}

int NicInfo_RenewAddress(int adapter) {
  const CNetAdapter* a = nicinfo::At(adapter);
  return a && nicinfo::ChangeLease(a->index, true) ? 1 : 0;
}

int NicInfo_GetPrimaryShortInfo(char* address, char* gateway) {
  std::vector<CNetAdapter> table;
  if (!nicinfo::ReadAdapters(table)) return 0;
  // Set before the search, so a list that reads well but is empty makes the count 0; a failed read
  // leaves the count and both buffers untouched.
  nicinfo::g_count = static_cast<int>(table.size());
  const CNetAdapter* primary = nicinfo::PrimaryAdapter(table);
  if (!primary) return 0;
  // A primary adapter without an address or gateway still counts as success and writes empty text.
  // Either buffer may be null, and CopyShort then skips it.
  nicinfo::CopyShort(address, primary->addresses.empty() ? std::string() : primary->addresses[0].first);
  nicinfo::CopyShort(gateway, primary->gateways.empty() ? std::string() : primary->gateways[0]);
  return 1;
}

}  // extern "C"
