// The user-mode services against the stand-in spooler, registry, profile and environment: the
// printer-data value format, named parts, the locale, the temporary directory, the lock and the
// printer key.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GLocaleInfo.h"
#include "framework/core/GValueAttribute.h"
#include "tests/winnt40/HostFixture.h"
#include "winnt40/GUserModePrinterKey.h"
#include "winnt40/GUserModeSemaphore.h"

namespace {

using vel::test::HostFixture;
namespace spooler = vel::platform::spooler;

// Each UTF-16 code unit becomes one char by plain conversion, so only ASCII text, such as the
// paths compared below, survives unchanged.
std::string Narrow(const RWWString& text) {
  return std::string(text.Data(), text.Data() + text.Length());
}

// HostFixture::SetUp must run first: it opens the printer store and adds "Vel Laser", and Open
// fails without them.
class UserModeServicesTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // The object is owned by the fixture's objects_ vector, so object_ stays valid until TearDown
    // clears that vector.
    object_ = &MakeObject(Open(u"Vel Laser", PRINTER_ALL_ACCESS));
  }
  // The stored values of the printer whose names start with `prefix`, as (name, type, size).
  std::vector<std::tuple<std::string, DWORD, std::size_t>> Values(const std::string& prefix) {
    // Values from earlier loop cases stay in the store, so the case names B0, B248 and B600 are
    // chosen so that none is a prefix of another.
    std::vector<std::tuple<std::string, DWORD, std::size_t>> values;
    for (const auto& value : spooler::DumpPrinterData(u"Vel Laser")) {
      const std::string name(value.name.begin(), value.name.end());
      // rfind at position 0 is a starts-with test: prefix "B248" matches "B248", "B248:0" and
      // "B248:1".
      if (name.rfind(prefix, 0) == 0) {
        values.emplace_back(name, value.type, value.bytes.size());
      }
    }
    return values;
  }
  GUIDriverObject* object_ = nullptr;
};

TEST_F(UserModeServicesTest, BinaryBlocksAreStoredAsACountAndChunksOf248Bytes) {
  using Value = std::tuple<std::string, DWORD, std::size_t>;
  struct Case {
    std::uint32_t size;
    std::vector<Value> values;
  };
  // The expected layout is a REG_DWORD chunk count, then numbered chunks of at most 248 bytes,
  // always ending with a short or empty chunk. For example, 0 gives one empty chunk, 248 gives 248
  // + 0, and 600 gives 248 + 248 + 104.
  const std::vector<Case> cases = {
      {0, {{"B0", REG_DWORD, 4}, {"B0:0", REG_BINARY, 0}}},
      {248, {{"B248", REG_DWORD, 4}, {"B248:0", REG_BINARY, 248}, {"B248:1", REG_BINARY, 0}}},
      {600,
       {{"B600", REG_DWORD, 4},
        {"B600:0", REG_BINARY, 248},
        {"B600:1", REG_BINARY, 248},
        {"B600:2", REG_BINARY, 104}}},
  };
  for (const Case& c : cases) {
    const std::string name = "B" + std::to_string(c.size);
    std::vector<std::uint8_t> block(c.size);
    for (std::size_t i = 0; i < block.size(); ++i) {
      // The byte values vary with position, so a chunk read back in the wrong place or order fails
      // the comparison below.
      block[i] = static_cast<std::uint8_t>(i * 7);
    }
    ASSERT_EQ(services_->SetPrinterDataBinary(object_, RWWString(name.c_str()), block.data(),
                                              c.size),
              1);
    EXPECT_EQ(Values(name), c.values) << name;
    // The count value reads back as an ordinary number; size() - 1 leaves out the REG_DWORD entry
    // itself.
    EXPECT_EQ(services_->GetPrinterDataNumber(object_, RWWString(name.c_str()), 0),
              c.values.size() - 1);
    const std::uint32_t count = static_cast<std::uint32_t>(c.values.size() - 1);
    // The buffer is filled with 0xEE and holds count * 248 bytes. The reported size is the stored
    // length, not the buffer length.
    std::vector<std::uint8_t> read(count * 248, 0xEE);
    std::uint32_t size = 0;
    ASSERT_EQ(services_->GetPrinterDataBinary(object_, RWWString(name.c_str()), read.data(),
                                              count * 248, &size),
              1);
    EXPECT_EQ(size, c.size);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), read.begin()));
  }
}

// 248 bytes are stored as two chunks (248 and 0). A buffer of 248 bytes, one chunk less than the
// count, is enough. A buffer of 247 bytes is refused, and the size then reports count * 248 = 496
// as the room needed.
TEST_F(UserModeServicesTest, ABufferOfCountLessOneChunksIsTakenAndOneByteLessRefused) {
  std::vector<std::uint8_t> block(248, 0x5A);
  ASSERT_EQ(services_->SetPrinterDataBinary(object_, u"Edge", block.data(), 248), 1);
  std::vector<std::uint8_t> read(248, 0);
  std::uint32_t size = 0;
  ASSERT_EQ(services_->GetPrinterDataBinary(object_, u"Edge", read.data(), 248, &size), 1);
  EXPECT_EQ(size, 248u);
  EXPECT_EQ(read, block);
  ASSERT_EQ(services_->GetPrinterDataBinary(object_, u"Edge", read.data(), 247, &size), 0);
  EXPECT_EQ(size, 2u * 248);
  size = 0;
  // A null buffer of length 0 is a size query: it succeeds and reports the same count * 248 bound.
  EXPECT_EQ(services_->GetPrinterDataBinary(object_, u"Edge", nullptr, 0, &size), 1);
  EXPECT_EQ(size, 2u * 248) << "a size query";
}

TEST_F(UserModeServicesTest, StringsAreReadOnlyAsFarAsTheyReach) {
  ASSERT_EQ(services_->SetPrinterDataString(object_, u"Name", u"Laser"), 1);
  RWWString out;
  EXPECT_EQ(services_->GetPrinterDataString(out, object_, u"Name", u"none"), RWWString(u"Laser"));
  // Stored without a NUL, an odd size, or empty.
  const std::vector<std::uint8_t> odd = {'A', 0, 'B', 0, 'C'};
  ASSERT_EQ(spooler::SetPrinterDataValue(u"Vel Laser", u"Odd", REG_SZ, odd.data(),
                                         static_cast<DWORD>(odd.size())),
            0u);
  EXPECT_EQ(services_->GetPrinterDataString(out, object_, u"Odd", u"none"), RWWString(u"AB"));
  // A value of zero bytes reads as missing, so the default comes back.
  ASSERT_EQ(spooler::SetPrinterDataValue(u"Vel Laser", u"Empty", REG_SZ, nullptr, 0), 0u);
  EXPECT_EQ(services_->GetPrinterDataString(out, object_, u"Empty", u"none"), RWWString(u"none"));
  EXPECT_EQ(services_->GetPrinterDataString(out, object_, u"Missing", u"none"),
            RWWString(u"none"));
  // The registry the same way: a string stored without its NUL reads to its end.
  vel::platform::RegistrySetValue(u"SOFTWARE\\Vel", u"Bare", REG_SZ, {'X', 0, 'Y', 0, 'Z'});
  vel::platform::RegistrySetValue(u"SOFTWARE\\Vel", u"Nothing", REG_SZ, {});
  vel::platform::RegistrySetString(u"SOFTWARE\\Vel", u"Full", u"Value");
  vel::platform::RegistrySetDword(u"SOFTWARE\\Vel", u"Number", 42);
  // As with printer data, the trailing odd byte is dropped and the read stops at the end of the
  // data.
  EXPECT_EQ(services_->GetRegistryString(out, u"SOFTWARE\\Vel", u"Bare", u"d"), RWWString(u"XY"));
  EXPECT_EQ(services_->GetRegistryString(out, u"SOFTWARE\\Vel", u"Nothing", u"d"), RWWString(u"d"));
  EXPECT_EQ(services_->GetRegistryString(out, u"SOFTWARE\\Vel", u"Full", u"d"),
            RWWString(u"Value"));
  // A value of the wrong type gives the default: a REG_DWORD read as a string, and below, a REG_SZ
  // read as a number.
  EXPECT_EQ(services_->GetRegistryString(out, u"SOFTWARE\\Vel", u"Number", u"d"), RWWString(u"d"));
  EXPECT_EQ(services_->GetRegistryNumber(u"SOFTWARE\\Vel", u"Number", 7), 42u);
  EXPECT_EQ(services_->GetRegistryNumber(u"SOFTWARE\\Vel", u"Full", 7), 7u);
  EXPECT_EQ(services_->GetRegistryNumber(u"SOFTWARE\\None", u"Number", 7), 7u);
  EXPECT_EQ(services_->RegistryKeyExists(u"SOFTWARE\\Vel"), 1);
  EXPECT_EQ(services_->RegistryKeyExists(u"SOFTWARE\\None"), 0);
  // With RegOpenKeyExW failing, existing values also fall back to their defaults. The failure is
  // cleared in TearDown, not here.
  vel::platform::FailCalls("RegOpenKeyExW", 0, -1);
  EXPECT_EQ(services_->GetRegistryNumber(u"SOFTWARE\\Vel", u"Number", 7), 7u);
  EXPECT_EQ(services_->GetRegistryString(out, u"SOFTWARE\\Vel", u"Full", u"d"), RWWString(u"d"));
}

// With a null session, every set returns 0 and every get returns its default. The size
// out-parameter is left at 99. The final check shows that no set wrote anything.
TEST_F(UserModeServicesTest, ANullSessionFailsEveryPrinterDataCall) {
  const std::uint8_t byte = 1;
  std::uint32_t size = 99;
  RWWString out;
  EXPECT_EQ(services_->SetPrinterDataNumber(nullptr, u"N", 1), 0);
  EXPECT_EQ(services_->SetPrinterDataString(nullptr, u"S", u"x"), 0);
  EXPECT_EQ(services_->SetPrinterDataBinary(nullptr, u"B", &byte, 1), 0);
  EXPECT_EQ(services_->GetPrinterDataNumber(nullptr, u"N", 5), 5u);
  EXPECT_EQ(services_->GetPrinterDataString(out, nullptr, u"S", u"d"), RWWString(u"d"));
  EXPECT_EQ(services_->GetPrinterDataBinary(nullptr, u"B", nullptr, 0, &size), 0);
  EXPECT_EQ(size, 99u);
  EXPECT_TRUE(spooler::DumpPrinterData(u"Vel Laser").empty());
}

TEST_F(UserModeServicesTest, ANamedPartRestoresEqualAndAnotherClassCountsAsMissing) {
  GAttributeComposite part(vel::key::kDetectedConfiguration);
  part.Add(new GValueAttribute(3, vel::key::kDeviceMakesCopies));
  part.Add(new GValueAttribute(9, vel::key::kDetectedMemory));
  ASSERT_EQ(object_->StoreNamedPart(&part), 1);
  // LoadNamedPart returns a new composite that the caller owns, hence the unique_ptr.
  const std::unique_ptr<GAttributeComposite> restored(object_->LoadNamedPart(365));
  ASSERT_NE(restored, nullptr);
  EXPECT_TRUE(restored->IsEqual(&part));
  // Writing a GValueAttribute under the value name "365" replaces the part that LoadNamedPart(365)
  // reads. A stored object of another class then loads as null.
  GValueAttribute other(1, vel::key::kDetectedConfiguration);
  ASSERT_EQ(services_->StorePrinterDataObject(object_, u"365", &other), 1);
  EXPECT_EQ(object_->LoadNamedPart(365), nullptr);
}

TEST_F(UserModeServicesTest, TheLocaleComesFromTheProfilesIntlSection) {
  // Only the Intl keys set here override the result; the keys left unset come back as the values
  // checked below.
  vel::platform::SetProfileString(u"Intl", u"iMeasure", u"0");
  vel::platform::SetProfileString(u"Intl", u"sDecimal", u",");
  const std::unique_ptr<GLocaleInfo> locale(services_->CreateLocaleInfo());
  ASSERT_NE(locale, nullptr);
  EXPECT_EQ(locale->GetNumber(GLocaleInfo::kMeasure), 0);
  EXPECT_TRUE(locale->GetText(GLocaleInfo::kDecimalSeparator) == ",");
  EXPECT_EQ(locale->GetNumber(GLocaleInfo::kCountry), 1);
  EXPECT_TRUE(locale->GetText(GLocaleInfo::kLongDate) == "dddd, MMMM dd, yyyy");
  EXPECT_EQ(locale->GetNumber(GLocaleInfo::kLocale), 409);
}

// The search order is the printer's TempDirectoryLocation, then TMP, then TEMP, then the spool
// folder. Each later step is reached by taking away the source before it.
TEST_F(UserModeServicesTest, TheTemporaryDirectoryTriesPrinterDataTmpTempThenTheSpoolFolder) {
  vel::platform::SetEnvironmentValue(u"TMP", u"C:\\tmp");
  vel::platform::SetEnvironmentValue(u"TEMP", u"C:\\temp");
  RWWString out;
  // The printer-data value is returned as stored.
  ASSERT_EQ(services_->SetPrinterDataString(object_, u"TempDirectoryLocation", u"D:\\none"), 1);
  EXPECT_EQ(Narrow(services_->GetTempDirectory(out, object_)), "D:\\none");
  // Failing GetPrinterDataW makes the printer-data source unavailable, so the lookup moves on to
  // TMP.
  vel::platform::FailCalls("GetPrinterDataW", 0, -1);
  EXPECT_EQ(Narrow(services_->GetTempDirectory(out, object_)), "C:\\tmp");
  // std::nullopt removes the variable from the environment.
  vel::platform::SetEnvironmentValue(u"TMP", std::nullopt);
  EXPECT_EQ(Narrow(services_->GetTempDirectory(out, object_)), "C:\\temp");
  vel::platform::SetEnvironmentValue(u"TEMP", std::nullopt);
  EXPECT_EQ(Narrow(services_->GetTempDirectory(out, object_)),
            "\\SystemRoot\\System32\\Spool\\Printers");
  vel::platform::SetEnvironmentValue(u"TMP", u"C:\\tmp");
  // With GetEnvironmentVariableW failing, even the TMP just set again is skipped, and the spool
  // folder is used.
  vel::platform::FailCalls("GetEnvironmentVariableW", 0, -1);
  EXPECT_EQ(Narrow(services_->GetTempDirectory(out, object_)),
            "\\SystemRoot\\System32\\Spool\\Printers");
}

// C: paths resolve under the fixture's platform root, whose C folder HostFixture::SetUp creates.
TEST_F(UserModeServicesTest, FilesAreProbedAndEmptied) {
  const std::u16string name = u"C:\\probe.txt";
  EXPECT_EQ(services_->FileExists(name.c_str()), 0);
  ASSERT_EQ(services_->CreateEmptyFile(name.c_str()), 1);
  EXPECT_EQ(services_->FileExists(name.c_str()), 1);
}

TEST_F(UserModeServicesTest, TheUIObjectIsTheDriverObjectOfTheKey) {
  GUserModePrinterKey key(object_->GetOrdinaryHandle(), u"Vel Laser", u"vel-laser", u"LPT1:");
  // The session is built over the key's handle and names, so its UI interface hands back the same
  // printer handle.
  const std::unique_ptr<GDeviceSession> made(services_->CreateUIDriverObject(key));
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->GetUIInterface(), nullptr);
  EXPECT_EQ(made->GetUIInterface()->GetPrinterHandle(), object_->GetOrdinaryHandle());
  EXPECT_EQ(made->GetPrinterName(), RWWString(u"Vel Laser"));
  // These user-mode services return null for a render device and for a character translator.
  EXPECT_EQ(services_->CreateRenderDevice(key), nullptr);
  EXPECT_EQ(services_->CreateCharacterTranslator(), nullptr);
}

TEST(UserModePrinterKey, SamePrinterMeansSameHandleAndNamesCaseForCase) {
  // The addresses of a and b serve only as two distinct printer handles.
  int a = 0;
  int b = 0;
  const GUserModePrinterKey key(&a, u"Laser", u"vel-laser", u"LPT1:");
  // IsSamePrinter requires an equal handle, an equal port, and a printer name equal case for case.
  EXPECT_EQ(key.IsSamePrinter(GUserModePrinterKey(&a, u"Laser", u"vel-laser", u"LPT1:")), 1);
  EXPECT_EQ(key.IsSamePrinter(GUserModePrinterKey(&b, u"Laser", u"vel-laser", u"LPT1:")), 0);
  EXPECT_EQ(key.IsSamePrinter(GUserModePrinterKey(&a, u"LASER", u"vel-laser", u"LPT1:")), 0);
  EXPECT_EQ(key.IsSamePrinter(GUserModePrinterKey(&a, u"Laser", u"vel-laser", u"LPT2:")), 0);
  // IsSameDriver compares only the driver name: a different handle, name and port still count as
  // the same driver.
  EXPECT_EQ(key.IsSameDriver(GUserModePrinterKey(&b, u"Other", u"vel-laser", u"LPT2:")), 1);
  EXPECT_EQ(key.IsSameDriver(GUserModePrinterKey(&a, u"Laser", u"vel-jet", u"LPT1:")), 0);
  // A default-constructed key has a null handle and an empty printer name.
  const GUserModePrinterKey empty;
  EXPECT_EQ(empty.GetPrinterHandle(), nullptr);
  EXPECT_EQ(empty.PrinterName().Length(), 0u);
}

// Acquire and Release return 0 on success. A failed ReleaseSemaphore gives -2, and a failed
// WaitForSingleObject gives -1.
TEST(UserModeSemaphore, AcquireAndReleaseAnswerTheirFailures) {
  GUserModeSemaphore lock;
  ASSERT_TRUE(lock.IsValid());
  EXPECT_EQ(lock.Acquire(), 0);
  EXPECT_EQ(lock.Release(), 0);
  vel::platform::FailCalls("ReleaseSemaphore", 0, 1);
  EXPECT_EQ(lock.Release(), -2);
  vel::platform::FailCalls("WaitForSingleObject", 0, 1);
  EXPECT_EQ(lock.Acquire(), -1);
  // This plain TEST has no fixture TearDown, so it clears the injected failures itself.
  vel::platform::ClearFailures();
}

}  // namespace
