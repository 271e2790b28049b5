// The adapter records of NicInfo and the reader that fills them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nicinfo {

struct CNetAdapter {
  std::string description;
  std::string primaryWins;
  std::string secondaryWins;
  std::string dhcpServer;
  std::vector<std::pair<std::string, std::string>> addresses;  // (address, mask)
  std::vector<std::string> gateways;
  std::vector<std::string> dnsServers;
  std::vector<std::uint8_t> physicalAddress;  // up to 8 bytes
  std::uint32_t index = 0;
  bool dhcpEnabled = false;
  bool winsUsed = false;
  long long leaseObtained = 0;
  long long leaseExpires = 0;
};

// Reads the host's adapters in the system's order; false when they cannot be read.
using AdapterReader = std::function<bool(std::vector<CNetAdapter>& out)>;

// The host's adapters from the platform's adapter reader.
bool ReadSystemAdapters(std::vector<CNetAdapter>& out);

// Releases or renews the DHCP lease of the adapter with that system index.
bool ChangeLease(std::uint32_t adapterIndex, bool renew);

// Replaces the reader (tests give a fake list); nullptr restores the system's reader.
void SetAdapterReader(AdapterReader reader);
bool ReadAdapters(std::vector<CNetAdapter>& out);

// The physical address as "%02X" bytes joined by "-".
std::string FormatPhysicalAddress(const std::vector<std::uint8_t>& bytes);
// The adapter with the lowest index (the earlier one when two are equal), or nullptr.
const CNetAdapter* PrimaryAdapter(const std::vector<CNetAdapter>& adapters);

}  // namespace nicinfo
