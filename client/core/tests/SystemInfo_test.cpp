/*
 * Checks how the version functions classify a Windows version, and how the system and network
 * readers agree with the machine the tests run on. The version functions all work from one shared
 * record, WindowsVersionRecord. The table tests fill it through Install and mark it as read, so
 * the answers come from the table row and not from the host. The fixture clears it after each
 * test, which the test of the first read relies on. The last two tests take their expected values
 * from the platform layer at run time.
 */
#include "SystemInfo.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstring>

namespace {

struct Version {
  DWORD platform, major, minor, build;
  const char* servicePack;
  WORD suiteMask;
  BYTE productType;
};

void Install(const Version& v) {
  // Starts from an empty record so that nothing of the previous row remains, above all no longer
  // service pack text.
  WindowsVersionRecord = WindowsVersionData{};
  OSVERSIONINFOEX& info = WindowsVersionRecord.info;
  info.dwOSVersionInfoSize = sizeof info;
  info.dwPlatformId = v.platform;
  info.dwMajorVersion = v.major;
  info.dwMinorVersion = v.minor;
  info.dwBuildNumber = v.build;
  // Copies at most one byte less than the field holds; the last byte keeps the zero from the
  // reset, so the text is terminated.
  std::strncpy(info.szCSDVersion, v.servicePack, sizeof info.szCSDVersion - 1);
  info.wSuiteMask = v.suiteMask;
  info.wProductType = v.productType;
  // Without this mark the first query would read the running system over the values set here.
  WindowsVersionRecord.isRead = true;
}

constexpr DWORD k9x = VER_PLATFORM_WIN32_WINDOWS;
constexpr DWORD kNt = VER_PLATFORM_WIN32_NT;

class VersionTest : public ::testing::Test {
 protected:
  void TearDown() override { WindowsVersionRecord = WindowsVersionData{}; }
};

// Rows sit on both sides of each build limit. For 4.0, build 950 alone gives 1, 951 to 1080 give
// 2, and 1081 gives 3. For 4.10, 1998 alone gives 4, 2000 to 2182 give 5, and 2183 gives 6.
// Versions the table of kinds does not know, such as NT 6.0, give 0.
TEST_F(VersionTest, KindTable) {
  struct Case {
    Version version;
    int kind;
  } cases[] = {
      {{k9x, 4, 0, 950, "", 0, 0}, 1},
      {{k9x, 4, 0, 0x04000000 | 950, "", 0, 0}, 1},  // only the low 16 bits of the build count
      {{k9x, 4, 0, 949, "", 0, 0}, 0},
      {{k9x, 4, 0, 951, "", 0, 0}, 2},
      {{k9x, 4, 0, 1080, "", 0, 0}, 2},
      {{k9x, 4, 0, 1081, "", 0, 0}, 3},
      {{k9x, 4, 10, 1998, "", 0, 0}, 4},
      {{k9x, 4, 10, 1997, "", 0, 0}, 0},
      {{k9x, 4, 10, 2000, "", 0, 0}, 5},
      {{k9x, 4, 10, 2182, "", 0, 0}, 5},
      {{k9x, 4, 10, 2183, "", 0, 0}, 6},
      {{k9x, 4, 10, 2222, "", 0, 0}, 6},
      {{k9x, 4, 90, 3000, "", 0, 0}, 7},
      {{kNt, 3, 51, 1057, "", 0, 0}, 101},
      {{kNt, 4, 0, 1381, "", 0, 0}, 102},
      {{kNt, 5, 0, 2195, "", 0, 0}, 103},
      {{kNt, 5, 1, 2600, "", 0, 1}, 104},
      {{kNt, 5, 2, 3790, "", 0, 3}, 105},
      {{kNt, 6, 0, 6000, "", 0, 1}, 0},
      {{kNt, 6, 1, 0, "", 0, 1}, 0},
      {{VER_PLATFORM_WIN32_CE, 4, 2, 0, "", 0, 0}, 201},
      {{VER_PLATFORM_WIN32s, 3, 1, 0, "", 0, 0}, 0},
  };
  for (const auto& c : cases) {
    Install(c.version);
    EXPECT_EQ(GetWindowsVersionKind(), c.kind)
        << c.version.platform << " " << c.version.major << "." << c.version.minor << " build " << c.version.build;
  }
}

// The service pack is the first run of digits in the text: "Service Pack 12b" gives 12, "SP4"
// gives 4, no digits give 0. The SP2 test wants exactly 2, so 12 fails it. Suite bit 0x200 turns
// Professional into Home, and product type 3 is neither. The 9x row with version 5.1 shows that
// the platform is checked too.
TEST_F(VersionTest, XpEditionsAndServicePacks) {
  struct Case {
    Version version;
    int servicePack;
    bool xp, home, professional, sp2, server2003, orLater2000, orLaterXp;
  } cases[] = {
      {{kNt, 5, 1, 2600, "Service Pack 2", 0, 1}, 2, true, false, true, true, false, true, true},
      {{kNt, 5, 1, 2600, "Service Pack 2", 0x200, 1}, 2, true, true, false, true, false, true, true},
      {{kNt, 5, 1, 2600, "Service Pack 12b", 0, 1}, 12, true, false, true, false, false, true, true},
      {{kNt, 5, 1, 2600, "no pack", 0, 3}, 0, true, false, false, false, false, true, true},
      {{kNt, 5, 2, 3790, "", 0, 3}, 0, false, false, false, false, true, true, true},
      {{kNt, 5, 0, 2195, "SP4", 0, 1}, 4, false, false, false, false, false, true, false},
      {{kNt, 6, 0, 6000, "", 0, 1}, 0, false, false, false, false, false, true, true},
      {{kNt, 4, 0, 1381, "Service Pack 6", 0, 1}, 6, false, false, false, false, false, false, false},
      {{k9x, 5, 1, 2600, "", 0, 1}, 0, false, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    Install(c.version);
    SCOPED_TRACE(std::to_string(c.version.major) + "." + std::to_string(c.version.minor) + " " +
                 c.version.servicePack);
    EXPECT_EQ(GetServicePackNumber(), c.servicePack);
    EXPECT_EQ(IsWindowsXP(), c.xp);
    EXPECT_EQ(IsWindowsXPHome(), c.home);
    EXPECT_EQ(IsWindowsXPProfessional(), c.professional);
    EXPECT_EQ(IsWindowsXPSP2(), c.sp2);
    EXPECT_EQ(IsWindowsServer2003(), c.server2003);
    EXPECT_EQ(IsWindows2000OrLater(), c.orLater2000);
    EXPECT_EQ(IsWindowsXPOrLater(), c.orLaterXp);
  }
}

TEST_F(VersionTest, ServicePackTextIsReadOnlyWithinItsField) {
  Install({kNt, 5, 1, 2600, "", 0, 1});
  // Overwrites the terminator as well, so only the field's size can stop the scan.
  std::memset(WindowsVersionRecord.info.szCSDVersion, 'x', sizeof WindowsVersionRecord.info.szCSDVersion);
  EXPECT_EQ(GetServicePackNumber(), 0);  // no terminator, no digit: nothing read past the field
}

TEST_F(VersionTest, TestsReadTheRunningSystemFirstWhenUnread) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  const DWORD major = plat::ParseKernelRelease(names.release).major;
  // Holds only because every other test of this fixture clears the record in TearDown; the query
  // on the next line then has to do the reading.
  ASSERT_FALSE(WindowsVersionRecord.isRead);
  EXPECT_EQ(IsWindows2000OrLater(), major > 4);
  EXPECT_TRUE(WindowsVersionRecord.isRead);
  EXPECT_EQ(WindowsVersionRecord.info.dwMajorVersion, major);
  // From major version 5 on the extended form is read and its success returned;
  // before that the platform number (NT: 2).
  EXPECT_EQ(InitWindowsVersion(), major > 4 ? 1 : 2);
}

TEST(SystemVersionInfo, SixtyFourBitArchitectures) {
  for (WORD architecture : {6, 7, 9}) EXPECT_TRUE(CSystemVersionInfo::IsArchitecture64Bit(architecture));
  for (WORD architecture : {0, 5, 0xFFFF}) EXPECT_FALSE(CSystemVersionInfo::IsArchitecture64Bit(architecture));
  CSystemVersionInfo info;
  SYSTEM_INFO native{};
  GetNativeSystemInfo(&native);
  // Compared with the live system, since the host's processor is not known in advance; only an
  // x86-64 build can also demand a 64-bit answer.
  EXPECT_EQ(info.GetProcessorArchitecture(), native.wProcessorArchitecture);
  EXPECT_EQ(info.GetVersionInfo().dwPlatformId, VER_PLATFORM_WIN32_NT);
#if defined(__x86_64__)
  EXPECT_TRUE(info.Is64Bit());
#endif
}

TEST(AdapterInfoReader, FirstGatewayOfTheFirstListedAdapter) {
  std::string expected;
  for (const auto& adapter : plat::ReadNetworkAdapters()) {
    if (adapter.loopback) continue;
    if (!adapter.gateways.empty()) expected = adapter.gateways.front();
    // Outside the condition on purpose: the first adapter that is not loopback decides, even
    // without a gateway. With loopback, a card without gateway and a card with one, the expected
    // text is empty.
    break;
  }
  EXPECT_EQ(CAdapterInfoReader().GetFirstGateway(), expected);
}

}  // namespace
