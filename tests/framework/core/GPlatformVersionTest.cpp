// The platform probe against the stand-in platform: platform ids, the product type, the retry and
// the short version number, and the platform family.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/GPlatformVersion.h"
#include "platform/CallLog.h"
#include "platform/win32/sysinfo.h"
#include "platform/win32/winreg.h"

namespace {

using vel::platform::SystemVersion;

// The registry key whose ProductType value the probe reads. The tests set, delete or corrupt it to
// drive the choice between platform 6 and platform 7.
const char16_t kProductOptions[] = u"SYSTEM\\CurrentControlSet\\Control\\ProductOptions";

// Each test starts and ends with the injected failures, the system info and the registry reset, so
// values or failures from one test cannot reach the next.
class GPlatformVersionTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  static void Reset() {
    vel::platform::ClearFailures();
    vel::platform::ResetSystemInfo();
    vel::platform::ResetRegistry();
  }

  // Builds a SystemVersion from the four fields and installs it as what the platform layer
  // reports.
  static void SetVersion(DWORD platform, DWORD major, DWORD minor, DWORD build) {
    SystemVersion version;
    version.platform = platform;
    version.major = major;
    version.minor = minor;
    version.build = build;
    vel::platform::SetSystemVersion(version);
  }

  // A record that shows whether the probe touched it.
  static GPlatformVersion Untouched() { return GPlatformVersion{99, 99, 99}; }
};

TEST_F(GPlatformVersionTest, NtWorkstationAndServer) {
  // Platform id 2 with no ProductType gives platform 6. The version packs major into the high 16
  // bits and minor into the low 16 bits, so 4.0 gives 0x40000.
  SetVersion(2, 4, 0, 1381);
  GPlatformVersion version;
  ASSERT_EQ(version.Probe(), 1);
  EXPECT_EQ(version, (GPlatformVersion{6, 0x40000, 1381}));

  vel::platform::RegistrySetString(kProductOptions, u"ProductType", u"WINNT");  // any case
  // The probe is rerun on the same object; each run overwrites the platform field.
  ASSERT_EQ(version.Probe(), 1);
  EXPECT_EQ(version.platform, 6u);

  // "ServerNT" gives platform 7, and Family maps 7 to 4.
  vel::platform::RegistrySetString(kProductOptions, u"ProductType", u"ServerNT");
  ASSERT_EQ(version.Probe(), 1);
  EXPECT_EQ(version.platform, 7u);
  EXPECT_EQ(version.Family(), 4u);
}

TEST_F(GPlatformVersionTest, OtherPlatformIdsNeedNoProductType) {
  // With the ProductOptions key removed, ids 0 and 1 still probe successfully, giving platforms 4
  // and 5. Version 4.10 packs to 0x4000A.
  vel::platform::RegistryDeleteKey(kProductOptions);
  const struct {
    DWORD id;
    std::uint32_t platform;
  } cases[] = {{0, 4}, {1, 5}};
  for (const auto& c : cases) {
    SetVersion(c.id, 4, 10, 1998);
    GPlatformVersion version;
    ASSERT_EQ(version.Probe(), 1);
    EXPECT_EQ(version, (GPlatformVersion{c.platform, 0x4000A, 1998}));
  }
  SetVersion(3, 5, 0, 2195);  // an unknown platform id fails the probe
  // The {99, 99, 99} record shows that a failed probe writes none of the three fields.
  GPlatformVersion version = Untouched();
  EXPECT_EQ(version.Probe(), 0);
  EXPECT_EQ(version, Untouched());
}

TEST_F(GPlatformVersionTest, UnreadableProductTypeFails) {
  GPlatformVersion version = Untouched();
  // With the system info as reset, the product type decides the result. One failed RegOpenKeyExA,
  // one failed RegQueryValueExA, or a missing key each make the probe return 0 and leave the
  // record as it was.
  vel::platform::FailCalls("RegOpenKeyExA", 0, 1);
  EXPECT_EQ(version.Probe(), 0);
  vel::platform::FailCalls("RegQueryValueExA", 0, 1);
  EXPECT_EQ(version.Probe(), 0);
  vel::platform::RegistryDeleteKey(kProductOptions);
  EXPECT_EQ(version.Probe(), 0);
  EXPECT_EQ(version, Untouched());
}

TEST_F(GPlatformVersionTest, RetryKeepsTheLow16BitsOfTheBuild) {
  // The build 0x12345 does not fit in 16 bits. After the first GetVersionExW fails, the retried
  // query's build is cut to 0x2345.
  SetVersion(2, 5, 1, 0x12345);
  vel::platform::FailCalls("GetVersionExW", 0, 1);
  vel::platform::ClearCallLog();
  GPlatformVersion version;
  ASSERT_EQ(version.Probe(), 1);
  EXPECT_EQ(version, (GPlatformVersion{6, 0x50001, 0x2345}));
  // The call log shows the two attempts in order: the first passes 276 and fails, the second
  // passes 552 and succeeds.
  const std::vector<std::string> log = vel::platform::CallLogSnapshot();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "GetVersionExW(276) = FALSE");
  EXPECT_EQ(log[1], "GetVersionExW(552) = TRUE");
}

TEST_F(GPlatformVersionTest, ShortVersionNumberWhenBothQueriesFail) {
  // Even with both version queries failing the probe returns 1. Version 3.51 packs to 0x30033 (51
  // is 0x33), and the build is 0.
  SetVersion(2, 3, 51, 1057);
  vel::platform::FailCalls("GetVersionExW", 0, 2);
  GPlatformVersion version;
  ASSERT_EQ(version.Probe(), 1);
  // The stand-in's short number has the top bit clear: Windows NT, and the product type decides.
  EXPECT_EQ(version, (GPlatformVersion{6, 0x30033, 0}));
}

TEST_F(GPlatformVersionTest, UnterminatedProductTypeOf128Bytes) {
  // 128 bytes without a NUL: read whole, terminated behind them, and not "Winnt".
  std::vector<std::uint8_t> bytes(128, 'A');
  // Only the first byte is 'W' and the other 127 are 'A'. Platform 7 shows that a product type
  // other than the workstation one counts as server.
  bytes[0] = 'W';
  vel::platform::RegistrySetValue(kProductOptions, u"ProductType", REG_BINARY, bytes);
  GPlatformVersion version;
  ASSERT_EQ(version.Probe(), 1);
  EXPECT_EQ(version.platform, 7u);
  // "Winnt" followed by 123 more bytes is not "Winnt" either.
  const char winnt[] = "Winnt";
  // Copies the five letters without their NUL, so 123 'A' bytes still follow them in the value.
  std::copy(winnt, winnt + 5, bytes.begin());
  vel::platform::RegistrySetValue(kProductOptions, u"ProductType", REG_BINARY, bytes);
  ASSERT_EQ(version.Probe(), 1);
  EXPECT_EQ(version.platform, 7u);
}

TEST(GPlatformVersionFamilyTest, FamiliesAndEquality) {
  // Expected Family for platforms 0 through 10. Platforms 2 to 4 map to 2 and 6 to 8 map to 4,
  // while 10 and the out-of-range 0xFFFFFFFF map to 0.
  const std::uint32_t want[] = {0, 1, 2, 2, 2, 3, 4, 4, 4, 5, 0};
  for (std::uint32_t platform = 0; platform < std::size(want); ++platform) {
    EXPECT_EQ((GPlatformVersion{platform, 0, 0}.Family()), want[platform]) << platform;
  }
  EXPECT_EQ((GPlatformVersion{0xFFFFFFFFu, 0, 0}.Family()), 0u);
  // Equality compares all three fields, so builds 2 and 3 alone make the records unequal.
  EXPECT_NE((GPlatformVersion{6, 1, 2}), (GPlatformVersion{6, 1, 3}));
}

}  // namespace
