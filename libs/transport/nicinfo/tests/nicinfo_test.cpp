/*
 * Checks the adapter answers against fake lists, then once against the real host. The fixture's
 * Use installs a reader that returns a prepared list, the exported functions read through it, and
 * TearDown drops the table and puts the system's reader back. That restoring matters, because the
 * host test at the end has no fixture and needs the real reader.
 */
#include <gtest/gtest.h>

#include <string>

#include "NetAdapters.h"
#include "NicInfo.h"
#include "plat/sysinfo.h"

namespace {

using nicinfo::CNetAdapter;

// An empty address or gateway adds no entry at all, which is how the tests build an adapter that
// lacks one.
CNetAdapter Adapter(std::uint32_t index, std::string address, std::string gateway) {
  CNetAdapter a;
  a.index = index;
  a.description = "adapter " + std::to_string(index);
  if (!address.empty()) a.addresses.push_back({address, "255.255.255.0"});
  if (!gateway.empty()) a.gateways.push_back(gateway);
  return a;
}

class NicInfoTest : public ::testing::Test {
 protected:
  // The lambda owns a copy of the list, so it can be read repeatedly after Use returns. With
  // `readable` false it fills `out` and still reports failure.
  void Use(std::vector<CNetAdapter> adapters, bool readable = true) {
    nicinfo::SetAdapterReader([adapters, readable](std::vector<CNetAdapter>& out) {
      out = adapters;
      return readable;
    });
  }
  void TearDown() override {
    NicInfo_Release();
    nicinfo::SetAdapterReader(nullptr);
  }
};

TEST_F(NicInfoTest, PrimaryIsTheLowestIndexEarlierFirst) {
  struct Case {
    std::vector<CNetAdapter> adapters;
    const char* address;
    const char* gateway;
  };
  // The rows cover a lowest index listed second, a tie on index 5, and an adapter with no texts.
  // In the tie the expected gateway is empty although the other adapter has one, so fields of two
  // adapters must not be mixed.
  const Case cases[] = {
      {{Adapter(12, "10.0.0.12", "10.0.0.1"), Adapter(3, "192.168.1.3", "192.168.1.1")}, "192.168.1.3", "192.168.1.1"},
      {{Adapter(5, "10.0.0.5", ""), Adapter(5, "10.0.0.6", "10.0.0.1")}, "10.0.0.5", ""},
      {{Adapter(2, "", "")}, "", ""},
  };
  for (const Case& c : cases) {
    Use(c.adapters);
    // The filler makes an untouched buffer fail the rows that expect empty text.
    char address[16] = "junk";
    char gateway[16] = "junk";
    ASSERT_EQ(NicInfo_GetPrimaryShortInfo(address, gateway), 1);
    EXPECT_STREQ(address, c.address);
    EXPECT_STREQ(gateway, c.gateway);
    // NicInfo_Create has not run here; the count of 2, 2 and 1 comes from
    // NicInfo_GetPrimaryShortInfo itself.
    EXPECT_EQ(NicInfo_GetAdapterCount(), static_cast<int>(c.adapters.size()));
  }
}

TEST_F(NicInfoTest, NoAdaptersOrUnreadableListGiveZero) {
  char address[16], gateway[16];
  Use({});
  EXPECT_EQ(NicInfo_Create(), 0);
  EXPECT_EQ(NicInfo_IsAdapters(), 0);
  EXPECT_EQ(NicInfo_GetPrimaryShortInfo(address, gateway), 0);
  // The reader hands over one adapter but answers false, so this passes only if the result
  // outranks the contents.
  Use({Adapter(1, "10.0.0.1", "")}, false);
  EXPECT_EQ(NicInfo_Create(), 0);
  EXPECT_EQ(NicInfo_GetPrimaryShortInfo(address, gateway), 0);
}

TEST_F(NicInfoTest, AnswersByAdapterNumber) {
  CNetAdapter a = Adapter(7, "10.1.2.3", "10.1.2.1");
  a.physicalAddress = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  a.dnsServers = {"8.8.8.8", "1.1.1.1"};
  a.dhcpEnabled = true;
  a.dhcpServer = "10.1.2.254";
  a.leaseObtained = 1700000000;
  a.leaseExpires = 1700086400;
  // The second adapter has no address, which lets position 1 test a missing entry and position 2 a
  // missing record.
  Use({a, Adapter(9, "", "")});
  ASSERT_EQ(NicInfo_Create(), 1);
  EXPECT_EQ(NicInfo_IsAdapters(), 1);
  EXPECT_EQ(NicInfo_GetAdapterCount(), 2);
  EXPECT_STREQ(NicInfo_GetAdapterAddress(0), "00-1A-2B-3C-4D-5E");
  EXPECT_STREQ(NicInfo_GetIpAddr(0), "10.1.2.3");
  EXPECT_STREQ(NicInfo_GetSubnetForIpAddr(0), "255.255.255.0");
  EXPECT_STREQ(NicInfo_GetGatewayAddr(0), "10.1.2.1");
  EXPECT_STREQ(NicInfo_GetDnsAddr(0, 1), "1.1.1.1");
  EXPECT_STREQ(NicInfo_GetDnsAddr(0, 2), "") << "beyond the list";
  EXPECT_STREQ(NicInfo_GetDchpAddr(0), "10.1.2.254");
  EXPECT_EQ(NicInfo_IsDhcpUsed(0), 1);
  EXPECT_EQ(NicInfo_GetLeaseExpired(0), 1700086400);
  EXPECT_EQ(NicInfo_GetAdapterIndex(1), 9u);
  EXPECT_STREQ(NicInfo_GetIpAddr(1), "") << "a missing entry is empty text";
  EXPECT_STREQ(NicInfo_GetIpAddr(2), "") << "outside the table";
  EXPECT_STREQ(NicInfo_GetAdapterDescription(-1), "");
  // The fake reader does not stand in for ChangeLease, so these two calls reach the platform with
  // index 7 and expect it to decline.
  EXPECT_EQ(NicInfo_ReleaseAddress(0), 0);
  EXPECT_EQ(NicInfo_RenewAddress(0), 0);

  // Both texts are eight characters long, so the shared string can take the second in the same
  // storage and the old pointer reads the gateway.
  const char* first = NicInfo_GetIpAddr(0);
  NicInfo_GetGatewayAddr(0);
  EXPECT_STREQ(first, "10.1.2.1") << "text answers share one buffer";
}

TEST(NicInfoFormat, PhysicalAddressText) {
  EXPECT_EQ(nicinfo::FormatPhysicalAddress({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}), "00-1A-2B-3C-4D-5E");
  EXPECT_EQ(nicinfo::FormatPhysicalAddress({0xFF}), "FF");
  EXPECT_EQ(nicinfo::FormatPhysicalAddress({}), "");
}

}  // namespace

namespace {

// The platform's own adapter list serves as the reference, with loopback entries taken out.
// Records are compared by position, so the order must match as well as the content.
TEST(NicInfoSystem, ReadsTheHostsNonLoopbackAdapters) {
  std::vector<CNetAdapter> adapters;
  const bool read = nicinfo::ReadSystemAdapters(adapters);
  std::vector<plat::NetworkAdapter> expected;
  for (const plat::NetworkAdapter& a : plat::ReadNetworkAdapters())
    if (!a.loopback) expected.push_back(a);
  // On a host with loopback alone, `read` is left unchecked: an empty list counts, whether it was
  // reported as success or failure.
  if (expected.empty()) {
    EXPECT_TRUE(adapters.empty());
    char address[16], gateway[16];
    EXPECT_EQ(NicInfo_GetPrimaryShortInfo(address, gateway), 0);
    return;
  }
  ASSERT_TRUE(read);
  ASSERT_EQ(adapters.size(), expected.size());
  for (size_t i = 0; i < adapters.size(); ++i) {
    EXPECT_EQ(adapters[i].index, expected[i].index);
    EXPECT_EQ(adapters[i].gateways, expected[i].gateways);
    if (!expected[i].addresses.empty()) {
      EXPECT_EQ(adapters[i].addresses[0].first, expected[i].addresses[0].address);
    }
  }
  // No fixture cleans up after this test, hence the explicit NicInfo_Release below.
  EXPECT_EQ(NicInfo_Create(), 1);
  EXPECT_EQ(NicInfo_ReleaseAddress(0), 0) << "leases belong to the system's network manager";
  NicInfo_Release();
}

}  // namespace
