// The dumps of velsheet: DEVMODE records of any size, settings listings, and printer data with
// named parts in chunks, whole and damaged.
#include "tools/velsheet/Dumps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <algorithm>
#include <vector>

#include "common/DevModeLayout.h"
#include "common/PrinterDataFormat.h"
#include "framework/core/FrameworkClasses.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GStreamHolders.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "rw/RWCollectable.h"
#include "rw/RWVirtualStream.h"
#include "rw/RWWString.h"

namespace {

namespace spooler = vel::platform::spooler;
namespace dm = vel::devmode;
using vel::velsheet::DevModeText;
using vel::velsheet::DumpOptions;
using vel::velsheet::PrinterDataText;

// Checks velsheet's dump text in three areas. First, a settings composite is streamed into
// portable bytes and placed as the blob of a DEVMODE record built from the shared layout
// constants. DevModeText must then show the record's fields, the listing in kListing, and hex
// bytes when asked. Second, cut and damaged copies of that record must be shown only as far as
// their bytes reach. Third, StoreSeam gathers the values that the shared printer-data writers set,
// and PrinterDataText must join a chunked part back together and report one whose chunk is
// missing.
class DumpsTest : public ::testing::Test {
 protected:
  // Runs before each test, ahead of any streaming of framework objects, so each test can stream
  // and list them.
  void SetUp() override { GRegisterFrameworkClasses(); }

  // A settings composite: copies 3 and a group with a range and a text.
  static std::unique_ptr<GAttributeComposite> Settings() {
    auto settings = std::make_unique<GAttributeComposite>(360);
    settings->Add(new GValueAttribute(3, 291));
    auto* group = new GAttributeComposite(362);
    group->Add(new GRangeAttribute(1, 999, 1, 100, 269));
    group->Add(new GStringAttribute("Top \"Secret\"", 382));
    settings->Add(group);
    return settings;
  }
  // Writes into a zeroed 2560-byte buffer, the same as the blob size the dump reports, then trims
  // it to the writer's position. The result fits the record's blob area.
  static std::vector<std::uint8_t> Stream(const GBaseObject& object) {
    std::vector<std::uint8_t> bytes(2560, 0);
    GStreamWriter writer(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                         vel::kPortableFormat);
    *writer.Stream() << &object;
    bytes.resize(static_cast<std::size_t>(writer.Position()));
    return bytes;
  }
  // Each group level indents two more spaces. GRangeAttribute(1, 999, 1, 100, 269) lists as "269 =
  // 100 range 1..999 step 1", and the quotes inside the text are escaped.
  static constexpr const char* kListing =
      "  360 group\n"
      "    291 = 3\n"
      "    362 group\n"
      "      269 = 100 range 1..999 step 1\n"
      "      382 = \"Top \\\"Secret\\\"\"\n";
};

// Stores the value little-endian, low byte first; bits above 16 are dropped.
void Put16(std::vector<std::uint8_t>& record, std::size_t at, std::uint32_t value) {
  record[at] = static_cast<std::uint8_t>(value);
  record[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
// Stores two 16-bit halves, so 0x11001 becomes the bytes 01 10 01 00.
void Put32(std::vector<std::uint8_t>& record, std::size_t at, std::uint32_t value) {
  Put16(record, at, value);
  Put16(record, at + 2, value >> 16);
}

// A record of this driver's layout with the given blob.
std::vector<std::uint8_t> Record(const std::vector<std::uint8_t>& blob) {
  std::vector<std::uint8_t> record(dm::kRecordSize, 0);
  // Only the first byte of the name is set and the rest stays zero, so the device name dumps as
  // "P" and the hex starts "50 00 00".
  record[0] = 'P';
  Put16(record, dm::kSpecVersionOffset, dm::kSpecVersion);
  Put16(record, dm::kDriverVersionOffset, dm::kDriverVersion);
  Put16(record, dm::kSizeOffset, dm::kPublicSize);
  Put16(record, dm::kDriverExtraOffset, dm::kDriverExtra);
  // 0x11001 is expected to decode as ORIENTATION|DUPLEX|FORMNAME.
  Put32(record, dm::kFieldsOffset, 0x11001);
  // Offset 94 holds dmDuplex, which the test expects to read as 3.
  Put16(record, 94, 3);
  Put32(record, dm::kTotalSizeOffset, dm::kRecordSize);
  Put32(record, dm::kHeaderSizeOffset, dm::kHeaderSize);
  Put32(record, dm::kFormatWordOffset, dm::kFormatWord);
  Put32(record, dm::kRevisionWordOffset, dm::kRevisionWord);
  Put32(record, dm::kBlobSizeOffset, dm::kBlobSize);
  std::memcpy(record.data() + dm::kBlobOffset, blob.data(), blob.size());
  Put32(record, dm::kTailSizeOffset, dm::kTailSize);
  return record;
}

TEST_F(DumpsTest, ARecordShowsItsFieldsAndListsItsBlob) {
  const std::vector<std::uint8_t> record = Record(Stream(*Settings()));
  const std::string text = DevModeText(record.data(), record.size(), DumpOptions{});
  EXPECT_NE(text.find("  dmDeviceName = \"P\"\n  dmSpecVersion = 0x0401\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("  dmFields = 0x00011001 ORIENTATION|DUPLEX|FORMNAME\n"), std::string::npos);
  EXPECT_NE(text.find("  dmDuplex = 3\n"), std::string::npos);
  EXPECT_NE(text.find("  revision word = 46\n  blob size = 2560\n  tail size = 16\n"),
            std::string::npos);
  EXPECT_NE(text.find(std::string("settings:\n") + kListing), std::string::npos) << text;
  EXPECT_EQ(text.find("bytes:"), std::string::npos);
  const std::string hex = DevModeText(record.data(), record.size(), DumpOptions{true});
  EXPECT_NE(hex.find("bytes:\n  0000: 50 00 00"), std::string::npos);
}

TEST_F(DumpsTest, ShortAndDamagedRecordsAreShownWithinTheirBytes) {
  std::vector<std::uint8_t> record = Record(Stream(*Settings()));
  struct Case {
    std::size_t size;
    const char* shown;
    const char* absent;
  };
  // At 60 bytes the record is too short for a DEVMODE. At 90 bytes it reaches dmCopies but stops
  // before dmDuplex at offset 94. At 400 bytes the header still claims 2884 bytes, and the blob
  // lies past the cut, so no settings are listed.
  const Case cases[] = {
      {60, "(60 bytes: too short for a DEVMODE)\n", "dmFields"},
      {90, "  dmCopies = 0\n", "dmDuplex"},
      {400, "(the record claims 2884 bytes; 400 are there)\n", "291 = 3"},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> cut(record.begin(), record.begin() + c.size);
    const std::string text = DevModeText(cut.data(), cut.size(), DumpOptions{});
    EXPECT_NE(text.find(c.shown), std::string::npos) << c.size << "\n" << text;
    EXPECT_EQ(text.find(c.absent), std::string::npos) << c.size << "\n" << text;
  }
  // A blob that is no object record.
  std::memset(record.data() + dm::kBlobOffset, 0x7A, 64);
  EXPECT_NE(DevModeText(record.data(), record.size(), DumpOptions{})
                .find("settings:\n  (damaged: no whole object record)\n"),
            std::string::npos);
  // An empty blob.
  record[dm::kBlobOffset] = 0;
  EXPECT_NE(DevModeText(record.data(), record.size(), DumpOptions{}).find("settings:\n  (empty)\n"),
            std::string::npos);
}

// Printer data as the store keeps it, written through the shared printer-data format.
class StoreSeam : public vel::PrinterDataSeam {
 public:
  // Every read answers status 2 and fills nothing; only writes are kept.
  std::uint32_t GetValue(const char16_t*, std::uint32_t*, std::uint8_t*, std::uint32_t,
                         std::uint32_t*) override {
    return 2;
  }
  std::uint32_t SetValue(const char16_t* name, std::uint32_t type, const std::uint8_t* data,
                         std::uint32_t size) override {
    // Copies the bytes, so the stored value outlives the writer's buffer.
    values.push_back(spooler::PrinterDataValue{name, type, std::vector<BYTE>(data, data + size)});
    return 0;
  }
  std::vector<spooler::PrinterDataValue> values;
};

TEST_F(DumpsTest, PrinterDataReassemblesItsPartsAndReportsDamagedOnes) {
  StoreSeam seam;
  // Settings with a long text: a part of two chunks.
  const std::unique_ptr<GAttributeComposite> settings = Settings();
  // The 200-character text pushes the streamed part past kPrinterDataChunk, so it is written as
  // two chunks.
  settings->Add(new GStringAttribute(std::string(200, 'x').c_str(), 401));
  const std::vector<std::uint8_t> part = Stream(*settings);
  ASSERT_GT(part.size(), vel::kPrinterDataChunk);
  ASSERT_EQ(vel::SetPrinterDataBinary(seam, RWWString(u"360"), part.data(),
                                      static_cast<std::uint32_t>(part.size())),
            1);
  ASSERT_EQ(vel::SetPrinterDataNumber(seam, RWWString(u"RegWriteTest"), 1), 1);
  ASSERT_EQ(vel::SetPrinterDataString(seam, RWWString(u"Name"), RWWString(u"Vel")), 1);
  // Sorting by name fixes the order as "360", "Name", "RegWriteTest", which the expected text
  // relies on.
  std::sort(seam.values.begin(), seam.values.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  const std::string text = PrinterDataText(seam.values, DumpOptions{});
  // The part is listed two spaces deeper than a record's settings.
  EXPECT_EQ(text, "  \"360\" REG_DWORD 2\n"
                  "    part of " + std::to_string(part.size()) + " bytes:\n" +
                      vel::velsheet::SettingsText(*settings, 4) +
                      "  \"Name\" REG_SZ \"Vel\"\n"
                      "  \"RegWriteTest\" REG_DWORD 1\n")
      << text;

  // The second chunk lost: the part is reported, its chunks are not listed as values.
  std::vector<spooler::PrinterDataValue> damaged;
  for (const auto& value : seam.values) {
    // Dropping chunk "360:1" leaves only "360:0". The part is then reported as damaged, and its
    // remaining chunk must not appear as an ordinary value.
    if (value.name != u"360:1") {
      damaged.push_back(value);
    }
  }
  const std::string report = PrinterDataText(damaged, DumpOptions{});
  EXPECT_NE(report.find("  \"360\" REG_DWORD 2\n    (damaged part: a chunk is missing or malformed)\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("360:0"), std::string::npos) << report;
}

}  // namespace
