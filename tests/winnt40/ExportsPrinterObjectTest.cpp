// The UI printer object through velui's exports on the fixture printer: capabilities, document
// properties, conversion, the print-time check, upgrade, printer events and the sheets' reasons.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GMedia.h"
#include "framework/core/GMediaPool.h"
#include "framework/core/GPeripheral.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MPersistentComposite.h"
#include "platform/CallLog.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/loader.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/text.h"
#include "platform/win32/user/compstui.h"
#include "platform/win32/winspool.h"
#include "tests/winnt40/VeluiFixture.h"
#include "tools/veldata/DriverData.h"
#include "winnt40/GUIDriverInterface.h"
#include "winnt40/GUIDriverObject.h"
#include "winnt40/GUIPrinterObject.h"
#include "winnt40/nt40qddi.h"

namespace {

using vel::test::VeluiFixture;

class PrinterObjectTest : public VeluiFixture {
 protected:
  // Each call opens the fixture's printer again and passes its name as a writable buffer. A null
  // output asks only for a count, and a null record makes the driver answer for the printer's
  // defaults.
  DWORD Capability(WORD capability, void* output = nullptr, DEVMODEW* record = nullptr) {
    std::u16string name = Name();
    return DrvDeviceCapabilities(OpenPrinter(), name.data(), capability, output, record);
  }
};

// The full record size is the public part plus the driver's private part: 220 + 2664 = 2884 bytes,
// the size both calls answer when given no mode.
TEST_F(PrinterObjectTest, DocumentPropertiesWithoutAModeAnswersTheRecordSize) {
  std::u16string name = Name();
  // The buffer is exactly one full record long, so the DM_OUT_BUFFER copy below has room for both
  // parts and no more.
  std::vector<std::uint8_t> out(2884);
  EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, name.data(), AsRecord(out), nullptr, 0), 2884);
  EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, OpenPrinter(), name.data(), nullptr, nullptr),
            2884);
  // The silent copy: the printer's defaults into the caller's record.
  EXPECT_EQ(DrvDocumentProperties(nullptr, OpenPrinter(), name.data(), AsRecord(out), nullptr,
                                  DM_OUT_BUFFER),
            1);
  // The copy carries the same split that the size query reported: 220 public bytes, then 2664
  // private bytes.
  EXPECT_EQ(AsRecord(out)->dmSize, 220);
  EXPECT_EQ(AsRecord(out)->dmDriverExtra, 2664);
}

TEST_F(PrinterObjectTest, Capabilities) {
  // The paper, resolution and tray counts come from the model the fixture's data file was built
  // from, so these checks follow that model rather than fixed numbers.
  const vel::data::ModelFacts facts = vel::data::FactsOf(vel::data::kDefaultModel);
  EXPECT_EQ(Capability(DC_SIZE), 220u);
  EXPECT_EQ(Capability(DC_EXTRA), 2664u);
  EXPECT_EQ(Capability(DC_VERSION), 0x401u);
  EXPECT_EQ(Capability(DC_DRIVER), 14u);
  EXPECT_EQ(Capability(DC_TRUETYPE), 0u);
  EXPECT_EQ(Capability(DC_FILEDEPENDENCIES), 0u);
  EXPECT_EQ(Capability(DC_PAPERS), facts.papers);
  // One slot more than the count, all filled with 0xFFFF, so a write past the reported count would
  // show in the last slot.
  std::vector<WORD> papers(facts.papers + 1, 0xFFFF);
  EXPECT_EQ(Capability(DC_PAPERS, papers.data()), facts.papers);
  EXPECT_EQ(papers[facts.papers], 0xFFFF);  // nothing past the count
  EXPECT_EQ(Capability(DC_ENUMRESOLUTIONS), facts.resolutions);
  EXPECT_EQ(Capability(DC_BINS), facts.installed_trays);
  EXPECT_EQ(Capability(0x4000), 0xFFFFFFFFu);  // no such question
  EXPECT_NE(Capability(DC_COPIES), 0u);
  // The extents pack the width low and the height high, in tenths of a millimetre.
  const DWORD smallest = Capability(DC_MINEXTENT);
  const DWORD largest = Capability(DC_MAXEXTENT);
  // The smallest extent must not exceed the largest on either axis; each half is compared on its
  // own.
  EXPECT_LE(smallest & 0xFFFF, largest & 0xFFFF);
  EXPECT_LE(smallest >> 16, largest >> 16);
  EXPECT_NE(largest, 0u);
  // Through the spooler's forwarder, as an application asks.
  EXPECT_EQ(DeviceCapabilitiesW(Name().c_str(), u"LPT1:", DC_PAPERS, nullptr, nullptr),
            static_cast<INT>(facts.papers));
}

// A model whose custom sizes at 100 dots per inch reach past what the extents can report: the
// largest is 25801 dots wide (65535 tenths of a millimetre) and an inch high.
void WriteWideCustomSizeModel(const std::string& path) {
  // The model starts from the default model and gains one mode and two custom sizes before it is
  // written out as the printer's data file.
  const std::unique_ptr<MPersistentComposite> model(
      vel::data::BuildModel(vel::data::kDefaultModel));
  ASSERT_NE(model, nullptr);
  auto* printer = dynamic_cast<GPeripheral*>(model->FindByKey(vel::key::kPrinterPeripheral));
  ASSERT_NE(printer, nullptr);
  GConfiguration* configuration = printer->Configuration();
  ASSERT_NE(configuration, nullptr);
  auto* pool = dynamic_cast<GMediaPool*>(configuration->FindByKey(vel::key::kMediaPool));
  GBaseObject* modes = configuration->FindByKey(vel::key::kSupportedModes);
  ASSERT_NE(pool, nullptr);
  ASSERT_NE(modes, nullptr);
  // This adds a 100 by 100 dots-per-inch, 1-bit mode, so a record asking for 100 dpi measures the
  // sizes below at that resolution.
  auto* mode = new GAttributeComposite(0);
  mode->Add(new GValueAttribute(100, vel::key::kResolutionX));
  mode->Add(new GValueAttribute(100, vel::key::kResolutionY));
  mode->Add(new GValueAttribute(1, vel::key::kBitsPerPixel));
  modes->Add(mode);
  const std::int16_t origin[2] = {0, 0};
  // 25801 dots at 100 dpi is 258.01 inches, about 6553.5 mm, which rounds to the 65535 tenths of a
  // millimetre noted above.
  const std::int16_t largest[2] = {25801, 100};
  // 300 by 500 dots at 100 dpi is 3 by 5 inches, or 762 by 1270 tenths of a millimetre.
  const std::int16_t smallest[2] = {300, 500};
  pool->Add(new GMedia("MaxSize", largest, largest, origin, 0, 17384, 100, 100, vel::key::kMedia, 0,
                       "MaxSize", ""));
  pool->Add(new GMedia("MinSize", smallest, smallest, origin, 0, 17385, 100, 100, vel::key::kMedia,
                       0, "MinSize", ""));
  ASSERT_TRUE(vel::data::WriteDriverData(*model, path));
}

TEST_F(PrinterObjectTest, ExtentsPastTheirFieldAnswerZero) {
  // The fixture's data file is overwritten with the wide model before any capability call reads
  // it.
  WriteWideCustomSizeModel(root_.File("vel-laser.dat"));
  std::vector<std::uint8_t> record = DefaultRecord();
  // Both resolution fields are flagged and set to 100 so the extents are measured in the added 100
  // dpi mode.
  AsRecord(record)->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
  AsRecord(record)->dmPrintQuality = 100;
  AsRecord(record)->dmYResolution = 100;
  // 300 x 500 dots: 762 x 1270 tenths of a millimetre, the height in the high half.
  EXPECT_EQ(Capability(DC_MINEXTENT, nullptr, AsRecord(record)), 1270u << 16 | 762u);
  // Here the largest width does not fit what the extent can report, so the whole answer is zero
  // rather than a clipped value.
  EXPECT_EQ(Capability(DC_MAXEXTENT, nullptr, AsRecord(record)), 0u);
  // At the record's usual resolution the sizes fit.
  EXPECT_NE(Capability(DC_MAXEXTENT), 0u);
}

TEST_F(PrinterObjectTest, ConvertDevMode) {
  std::u16string name = Name();
  std::vector<std::uint8_t> good = DefaultRecord();
  ASSERT_EQ(AsRecord(good)->dmSize, 220);
  // This record is a full 2884 bytes but claims only 12 private bytes, so it is not this driver's
  // record.
  std::vector<std::uint8_t> foreign(2884, 0);
  AsRecord(foreign)->dmSize = 220;
  AsRecord(foreign)->dmDriverExtra = 12;
  AsRecord(foreign)->dmSpecVersion = 0x401;

  // `needed` is the output size handed in; `needed_after` is what the call writes back to it.
  // `error` is the expected last error, and 0 means the error is not checked.
  struct Case {
    const char* what;
    DWORD mode;
    std::vector<std::uint8_t>* input;
    LONG needed;
    BOOL result;
    DWORD error;
    LONG needed_after;
  };
  // For example, "short output" offers 100 bytes: the call fails and reports the full 2884.
  // "driver default" offers 4000 bytes and gets back 2884. "unknown mode" passes mode 8, which no
  // case handles, and fails.
  const Case cases[] = {
      {"convert a foreign record", CDM_CONVERT, &foreign, 2884, 0, 87, 2884},
      {"short output", CDM_CONVERT351, &good, 100, 0, 122, 2884},
      {"convert", CDM_CONVERT, &good, 2884, 1, 0, 2884},
      {"convert 3.51 without input", CDM_CONVERT351, nullptr, 2884, 1, 0, 2884},
      {"driver default", CDM_DRIVER_DEFAULT, nullptr, 4000, 1, 0, 2884},
      {"unknown mode", 8, &good, 2884, 0, 0, 2884},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The output starts as a copy of the defaults, so each case writes into a record of full size.
    std::vector<std::uint8_t> out = good;
    // The last error is cleared first, so any error seen afterwards was set by this call.
    SetLastError(0);
    LONG needed = c.needed;
    EXPECT_EQ(DrvConvertDevMode(name.data(), c.input != nullptr ? AsRecord(*c.input) : nullptr,
                                AsRecord(out), &needed, c.mode),
              c.result);
    // Successful calls leave whatever the system calls inside them left.
    if (c.error != 0) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(needed, c.needed_after);
    if (c.result != 0) {  // the printer's settings in this driver's record
      const DEVMODEW& written = *AsRecord(out);
      EXPECT_EQ(written.dmSize, 220);
      EXPECT_EQ(written.dmDriverExtra, 2664);
      EXPECT_EQ(written.dmPaperSize, AsRecord(good)->dmPaperSize);
      EXPECT_EQ(written.dmOrientation, AsRecord(good)->dmOrientation);
    }
  }
}

// `fields` is OR-ed into dmFields so that the spoiled member counts. `spoil` is a captureless
// lambda stored as a plain function pointer. `text` is the expected message, and empty means none.
struct QueryCase {
  const char* what;
  std::uint32_t fields;
  void (*spoil)(DEVMODEW& record);
  std::u16string text;
};

TEST_F(PrinterObjectTest, QueryPrintRefusesWithTheReasonsText) {
  const QueryCase cases[] = {
      {"paper", DM_PAPERSIZE, [](DEVMODEW& r) { r.dmPaperSize = 9999; },
       u"Paper size not supported on the device"},
      {"tray", DM_DEFAULTSOURCE, [](DEVMODEW& r) { r.dmDefaultSource = 999; },
       u"Mismatch: User selected a tray that has not been installed."},
      // The fixture's printer has no duplex unit.
      {"two sides without the unit", DM_DUPLEX, [](DEVMODEW& r) { r.dmDuplex = 2; },
       u"Mismatch: User selected duplexing when duplex unit not installed."},
  };
  // The load count of velres.dll is taken before the loop and compared after it, so the message
  // lookups must leave the module loaded exactly as often as they found it.
  const int velres_loads = vel::platform::ModuleLoadCount(GetModuleHandleW(u"velres.dll"));
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> record = DefaultRecord();
    AsRecord(record)->dmFields |= c.fields;
    c.spoil(*AsRecord(record));
    // The buffer is filled with '#', so the expected message is only read back correctly if the
    // call writes its terminator.
    std::vector<char16_t> buffer(300, u'#');
    DEVQUERYPRINT_INFO query{};
    query.cbSize = sizeof(query);
    query.Level = 1;
    query.hPrinter = OpenPrinter();
    query.pDevMode = AsRecord(record);
    query.pszErrorStr = buffer.data();
    query.cchErrorStr = 600;  // bytes: 300 characters
    EXPECT_EQ(DevQueryPrintEx(&query), 0);
    EXPECT_EQ(std::u16string(buffer.data()), c.text);
    // The needed count is in characters and includes the terminator, for example 38 + 1 = 39 for
    // the paper message.
    EXPECT_EQ(query.cchNeeded, c.text.size() + 1);
  }
  EXPECT_EQ(vel::platform::ModuleLoadCount(GetModuleHandleW(u"velres.dll")), velres_loads);
}

// A value that no field can hold is read by the one rule of its field, as the job reads it: the
// nearest valid value or the default. The record is printable.
TEST_F(PrinterObjectTest, QueryPrintTakesADamagedValueAsItsFieldsRuleReadsIt) {
  const QueryCase cases[] = {
      {"resolution", DM_PRINTQUALITY, [](DEVMODEW& r) { r.dmPrintQuality = 1234; }, u""},
      {"resolution pair", DM_PRINTQUALITY | DM_YRESOLUTION,
       [](DEVMODEW& r) { r.dmPrintQuality = 30000; r.dmYResolution = -3; }, u""},
      {"duplex", DM_DUPLEX, [](DEVMODEW& r) { r.dmDuplex = 7; }, u""},
      {"duplex 0", DM_DUPLEX, [](DEVMODEW& r) { r.dmDuplex = 0; }, u""},
      {"collation", DM_COLLATE, [](DEVMODEW& r) { r.dmCollate = 2; }, u""},
      {"orientation", DM_ORIENTATION, [](DEVMODEW& r) { r.dmOrientation = 5; }, u""},
      {"copies", DM_COPIES, [](DEVMODEW& r) { r.dmCopies = 5000; }, u""},
      {"copies -1", DM_COPIES, [](DEVMODEW& r) { r.dmCopies = -1; }, u""},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> record = DefaultRecord();
    AsRecord(record)->dmFields |= c.fields;
    c.spoil(*AsRecord(record));
    // This copy is compared after the call to show the check reads the damaged values without
    // writing them back.
    const std::vector<std::uint8_t> before = record;
    DEVQUERYPRINT_INFO query{};
    query.cbSize = sizeof(query);
    query.Level = 1;
    query.hPrinter = OpenPrinter();
    query.pDevMode = AsRecord(record);
    // Each damaged value is mapped to a valid one by its field's rule, so the query answers
    // printable (1) and leaves no message.
    EXPECT_EQ(DevQueryPrintEx(&query), 1);
    EXPECT_EQ(record, before) << "the application's record is left as it is";
  }
}

TEST_F(PrinterObjectTest, QueryPrintKeepsTheMessageInsideTheBuffer) {
  // The expected byte sizes below hold about half as many characters. For example, 300 bytes hold
  // 150 characters, enough for all 38 and the terminator.
  const std::u16string text = u"Paper size not supported on the device";  // 38 characters
  struct Case {
    DWORD size;
    bool buffer;
    std::size_t written;  // characters the call may write
    std::u16string expected;
  };
  // With 1 byte no character fits. With 2 or 3 bytes only the terminator fits, giving an empty
  // string. For 0x80000014 the case expects 10 characters, which is the low part 0x14 = 20 bytes
  // halved, so 9 characters plus the terminator. A null buffer with a size of 300 gets nothing
  // written.
  const Case cases[] = {
      {0, true, 0, u""},    {1, true, 0, u""},      {2, true, 1, u""},
      {3, true, 1, u""},    {300, true, 150, text}, {0x80000014, true, 10, text.substr(0, 9)},
      {300, false, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<std::uint8_t> record = DefaultRecord();
    AsRecord(record)->dmFields |= DM_PAPERSIZE;
    AsRecord(record)->dmPaperSize = 9999;
    // The application's buffer and a guard word after what it said it holds.
    std::vector<char16_t> buffer(c.written + 1, u'#');
    DEVQUERYPRINT_INFO query{};
    query.cbSize = sizeof(query);
    query.Level = 1;
    query.hPrinter = OpenPrinter();
    query.pDevMode = AsRecord(record);
    query.pszErrorStr = c.buffer ? buffer.data() : nullptr;
    query.cchErrorStr = c.size;
    EXPECT_EQ(DevQueryPrintEx(&query), 0);
    // The call may write no further than `c.written` characters, so the '#' just past them must
    // still be there.
    EXPECT_EQ(buffer[c.written], u'#');  // the guard
    if (c.written > 0) {
      EXPECT_EQ(std::u16string(buffer.data()), c.expected);
    }
    // The needed size is reported in full whether or not the message fit, or any buffer was given.
    EXPECT_EQ(query.cchNeeded, text.size() + 1);
  }
}

TEST_F(PrinterObjectTest, QueryPrintAcceptsSoundRecords) {
  std::vector<std::uint8_t> record = DefaultRecord();
  DEVQUERYPRINT_INFO query{};
  query.cbSize = sizeof(query);
  query.Level = 1;
  query.hPrinter = OpenPrinter();
  query.pDevMode = AsRecord(record);
  EXPECT_EQ(DevQueryPrintEx(&query), 1);
  // With no record the check has nothing to refuse and answers printable.
  query.pDevMode = nullptr;
  EXPECT_EQ(DevQueryPrintEx(&query), 1);
  // A cbSize of 23 is smaller than the structure, so the query is refused.
  query.cbSize = 23;
  EXPECT_EQ(DevQueryPrintEx(&query), 0);
}

TEST_F(PrinterObjectTest, UpgradeRepairsAPrinterWithoutARecordOfThisDriver) {
  std::u16string name = Name();
  std::u16string old_directory = u"C:\\old";
  // The upgrade info points into `name` and `old_directory`, so both must outlive the calls below.
  DRIVER_UPGRADE_INFO_1W upgrade{name.data(), old_directory.data()};
  // No stored record yet: the defaults are built and stored.
  vel::platform::spooler::SetPrinterDevMode(vel::test::kVeluiPrinterView(), {});
  EXPECT_EQ(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&upgrade)), 1);
  // A stored record of this driver: nothing to do.
  std::vector<std::uint8_t> record = DefaultRecord();
  ASSERT_TRUE(vel::platform::spooler::SetPrinterDevMode(vel::test::kVeluiPrinterView(), record));
  // A second upgrade, now over a valid stored record, still succeeds and has nothing to rebuild.
  EXPECT_EQ(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&upgrade)), 1);
}

TEST_F(PrinterObjectTest, UpgradeReportsAFailingStep) {
  std::u16string name = Name();
  std::u16string unknown = u"No Such Printer";
  std::u16string old_directory = u"C:\\old";
  // `printer` selects which name the upgrade opens, and `failing` names one platform call that is
  // made to fail for the whole case.
  struct Case {
    const char* what;
    std::u16string* printer;
    const char* failing;  // the platform call made to fail
    DWORD error;          // 0: any error
  };
  const Case cases[] = {
      {"the printer does not open", &unknown, nullptr, 87},
      {"the printer's record cannot be read", &name, "GetPrinterW", 0},
      {"the defaults cannot be stored", &name, "SetPrinterDataW", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty stored record, so a successful upgrade would leave a record
    // behind.
    ASSERT_TRUE(vel::platform::spooler::SetPrinterDevMode(vel::test::kVeluiPrinterView(), {}));
    if (c.failing != nullptr) {
      vel::platform::FailCalls(c.failing, 0, -1);
    }
    DRIVER_UPGRADE_INFO_1W upgrade{c.printer->data(), old_directory.data()};
    SetLastError(0);
    EXPECT_EQ(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&upgrade)), 0);
    if (c.error != 0) {
      EXPECT_EQ(GetLastError(), c.error);
    } else {
      EXPECT_NE(GetLastError(), 0u);
    }
    // Failures are cleared before the store is read, and so they do not carry into the next case.
    vel::platform::ClearFailures();
    // A failed upgrade must leave the record empty, just as it was set before the call.
    EXPECT_TRUE(
        vel::platform::spooler::GetPrinter(vel::test::kVeluiPrinterView())->devmode.empty());
  }
}

TEST_F(PrinterObjectTest, PrinterEventsByKind) {
  std::u16string name = Name();
  struct Case {
    INT event;
    BOOL result;
  };
  // The six named events each answer 1; the unknown kind 99 answers 0.
  for (const Case& c : {Case{PRINTER_EVENT_INITIALIZE, 1}, Case{PRINTER_EVENT_DELETE, 1},
                        Case{PRINTER_EVENT_CACHE_REFRESH, 1}, Case{PRINTER_EVENT_ADD_CONNECTION, 1},
                        Case{PRINTER_EVENT_DELETE_CONNECTION, 1},
                        Case{PRINTER_EVENT_CACHE_DELETE, 1}, Case{99, 0}}) {
    EXPECT_EQ(DrvPrinterEvent(name.data(), c.event, 0, 0), c.result) << c.event;
  }
  // The same event also goes through the spooler's forwarder, which loads the driver as the
  // spooler would.
  EXPECT_EQ(vel::platform::SpoolerPrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0), 1);
}

TEST_F(PrinterObjectTest, ACacheRefreshKeepsTheStoredDeviceParts) {
  std::u16string name = Name();
  // A printer with its default record (without one, the defaults are saved with their parts).
  ASSERT_TRUE(vel::platform::spooler::SetPrinterDevMode(vel::test::kVeluiPrinter, DefaultRecord()));
  {
    // The handle is opened with administer rights so the parts can be stored. The braces end this
    // object's life before the refresh runs.
    GUIDriverObject printer(OpenPrinter(true), RWWString(vel::test::kVeluiPrinter),
                            RWWString(u"vel-laser"), RWWString(u"LPT1:"));
    GAttributeComposite detected(vel::key::kDetectedConfiguration);
    detected.Add(new GValueAttribute(1, vel::key::kDuplexUnitInstalled));
    ASSERT_EQ(printer.StoreNamedPart(&detected), 1);
    GAttributeComposite further(vel::key::kFurtherSettings);
    further.Add(new GAttributeComposite(vel::key::kNamedJobOptions));
    ASSERT_EQ(printer.StoreNamedPart(&further), 1);
  }
  // The refresh must keep both parts stored above and add any part the printer lacked.
  ASSERT_EQ(DrvPrinterEvent(name.data(), PRINTER_EVENT_CACHE_REFRESH, 0, 0), 1);
  GUIDriverObject printer(OpenPrinter(), RWWString(vel::test::kVeluiPrinter),
                          RWWString(u"vel-laser"), RWWString(u"LPT1:"));
  const std::unique_ptr<GAttributeComposite> detected(
      printer.LoadNamedPart(vel::key::kDetectedConfiguration));
  ASSERT_NE(detected, nullptr);
  EXPECT_NE(detected->FindByKey(vel::key::kDuplexUnitInstalled), nullptr);
  const std::unique_ptr<GAttributeComposite> further(
      printer.LoadNamedPart(vel::key::kFurtherSettings));
  ASSERT_NE(further, nullptr);
  EXPECT_NE(further->FindByKey(vel::key::kNamedJobOptions), nullptr);
  // kDeviceGroupPart was never stored here, so finding it shows that the refresh created it.
  const std::unique_ptr<GAttributeComposite> other(
      printer.LoadNamedPart(vel::key::kDeviceGroupPart));
  EXPECT_NE(other, nullptr) << "a part the printer lacked is stored empty";
}

// --- Sheets ------------------------------------------------------------------------------------

struct SheetRun {
  // The info persists across calls, so the UserData and Result that the sheet sets on one call are
  // there for the next.
  PROPSHEETUI_INFO info{};
  // Only the reason changes between calls; every other field stays as the earlier calls left it.
  LONG Call(LONG (*sheet)(PROPSHEETUI_INFO*, LPARAM), WORD reason, LPARAM lparam = 0) {
    info.Reason = reason;
    return sheet(&info, lparam);
  }
  // The first call, as the common property sheet makes it: the header the application gave.
  LONG Init(LONG (*sheet)(PROPSHEETUI_INFO*, LPARAM), const void* header) {
    // cbSize and lParamInit are set once here and kept for every later call on this run.
    info.cbSize = sizeof(info);
    info.lParamInit = reinterpret_cast<LPARAM>(header);
    return Call(sheet, PROPSHEETUI_REASON_INIT);
  }
};

// The header of the document sheet on `printer` in `mode`, its record out to `out` if given.
DOCUMENTPROPERTYHEADER DocumentHeader(HANDLE printer,
                                      std::u16string& name,
                                      DWORD mode,
                                      DEVMODEW* out = nullptr) {
  // The header points into `name` and `out` rather than copying them, so both must outlive the
  // sheet's calls.
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof(header);
  header.hPrinter = printer;
  header.pszPrinterName = name.data();
  header.pdmOut = out;
  header.fMode = mode;
  return header;
}

TEST_F(PrinterObjectTest, DocumentSheetHeaderAndResult) {
  std::u16string name = Name();
  std::vector<std::uint8_t> out(2884);
  struct Case {
    DWORD mode;
    WORD flags;
  };
  // The two modes expect different header flags, 6 and 0x16, so the mode changes what the frame
  // asks of the common sheet.
  for (const Case& c : {Case{DM_IN_PROMPT | DM_OUT_BUFFER, 6}, Case{DM_USER_DEFAULT, 0x16}}) {
    DOCUMENTPROPERTYHEADER header = DocumentHeader(OpenPrinter(), name, c.mode, AsRecord(out));
    SheetRun run;
    run.Init(&DrvDocumentPropertySheets, &header);
    // A nonzero UserData after INIT is the sheet's object, which every later reason uses.
    ASSERT_NE(run.info.UserData, 0u);
    PROPSHEETUI_INFO_HEADER frame{};
    EXPECT_EQ(run.Call(&DrvDocumentPropertySheets, PROPSHEETUI_REASON_GET_INFO_HEADER,
                       reinterpret_cast<LPARAM>(&frame)),
              1);
    EXPECT_EQ(frame.Flags, c.flags);
    EXPECT_EQ(frame.IconID, 0u);
    // The title is the very pointer handed in through the header, not a copy of the name.
    EXPECT_EQ(frame.pTitle, name.data());
    EXPECT_EQ(frame.hInst, velui_);
    SETRESULT_INFO result{};
    result.Result = CPSUI_OK;
    EXPECT_EQ(run.Call(&DrvDocumentPropertySheets, PROPSHEETUI_REASON_SET_RESULT,
                       reinterpret_cast<LPARAM>(&result)),
              1);
    // SET_RESULT copies the result it is given into the info.
    EXPECT_EQ(run.info.Result, static_cast<ULONG_PTR>(CPSUI_OK));
    EXPECT_EQ(run.Call(&DrvDocumentPropertySheets, PROPSHEETUI_REASON_DESTROY), 1);
    // DESTROY frees the object and clears UserData, so later calls find nothing.
    EXPECT_EQ(run.info.UserData, 0u);
  }
}

// This scans the whole call log for any line naming RegWriteTest, so the log must be cleared
// before the calls it should judge.
bool LoggedRegWriteTest() {
  for (const std::string& line : vel::platform::CallLogSnapshot()) {
    if (line.find("RegWriteTest") != std::string::npos) {
      return true;
    }
  }
  return false;
}

TEST_F(PrinterObjectTest, DocumentSheetPermissions) {
  std::u16string name = Name();
  struct Case {
    const char* what;
    DWORD mode;
    bool connection;
    bool administrator;      // the user may open the printer to administer it
    bool administer_header;  // the sheet's own handle may administer
    // `permission` is the value SheetPermission() should report. `write_test` says whether a
    // RegWriteTest call shows in the log.
    std::int32_t permission;
    bool write_test;
    bool admin_handle;  // the administrator handle in use afterwards
  };
  // For example, "nobody writes" tries the write test because neither handle may administer, and
  // it ends with permission 2 and no administrator handle. "own handle writes" tries it too,
  // succeeds on its own handle, and reports 0.
  const Case cases[] = {
      {"no permission", DM_NOPERMISSION | DM_ADVANCED, false, true, false, 1, false, false},
      {"advanced", DM_ADVANCED | DM_USER_DEFAULT, false, true, false, 2, false, false},
      {"user default", DM_USER_DEFAULT, false, true, true, 0, false, false},
      {"connection", DM_IN_PROMPT, true, true, true, 2, false, false},
      {"own handle writes", DM_IN_PROMPT, false, true, true, 0, true, false},
      {"administrator handle writes", DM_IN_PROMPT, false, true, false, 0, true, true},
      {"nobody writes", DM_IN_PROMPT, false, false, false, 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This takes a copy of the stored printer and changes only its attributes, so the connection
    // case marks the printer as a network printer.
    auto record = *vel::platform::spooler::GetPrinter(vel::test::kVeluiPrinterView());
    record.attributes = c.connection ? PRINTER_ATTRIBUTE_NETWORK : 0;
    ASSERT_TRUE(vel::platform::spooler::PutPrinter(record));
    HANDLE printer = OpenPrinter(c.administer_header);
    vel::platform::spooler::SetUserIsAdministrator(c.administrator);
    // The log is cleared just before INIT, so only this sheet's calls are searched.
    vel::platform::ClearCallLog();
    DOCUMENTPROPERTYHEADER header = DocumentHeader(printer, name, c.mode);
    SheetRun run;
    run.Init(&DrvDocumentPropertySheets, &header);
    auto* object = reinterpret_cast<GUIDriverInterface*>(run.info.UserData);
    ASSERT_NE(object, nullptr);
    // UserData holds the interface object, and its driver object on this printer is the printer
    // object whose state is checked.
    auto& printer_object = static_cast<GUIPrinterObject&>(object->DriverObject());
    EXPECT_EQ(printer_object.SheetPermission(), c.permission);
    EXPECT_EQ(LoggedRegWriteTest(), c.write_test);
    EXPECT_EQ(printer_object.GetAdminHandle() != nullptr, c.admin_handle);
    EXPECT_EQ(printer_object.GetAdminMode(), c.admin_handle ? 1 : 0);
    EXPECT_EQ(run.Call(&DrvDocumentPropertySheets, PROPSHEETUI_REASON_DESTROY), 1);
    // The administrator flag is set back to true so later cases and tests start from the usual
    // user.
    vel::platform::spooler::SetUserIsAdministrator(true);
  }
}

// The settings and the sheet's record look the forms up at several steps; each lookup enumerated
// the spooler's forms again (an RPC to a print server).
TEST_F(PrinterObjectTest, OpeningTheDocumentSheetReadsTheFormsOnce) {
  std::u16string name = Name();
  std::vector<std::uint8_t> out(2884);
  DOCUMENTPROPERTYHEADER header =
      DocumentHeader(OpenPrinter(), name, DM_IN_PROMPT | DM_OUT_BUFFER, AsRecord(out));
  SheetRun run;
  run.Init(&DrvDocumentPropertySheets, &header);
  auto* object = reinterpret_cast<GUIDriverInterface*>(run.info.UserData);
  ASSERT_NE(object, nullptr);
  // One enumeration for the whole opening, although several steps look the forms up.
  EXPECT_EQ(static_cast<GUIPrinterObject&>(object->DriverObject()).FormEnumerations(), 1u);
  EXPECT_EQ(run.Call(&DrvDocumentPropertySheets, PROPSHEETUI_REASON_DESTROY), 1);
}

TEST_F(PrinterObjectTest, DeviceSheetCancelStoresNothing) {
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof(header);
  // An administer handle, so cancelling is a real choice between storing and not storing.
  header.hPrinter = OpenPrinter(true);
  SheetRun run;
  // Unlike the document sheet, INIT here is checked to return 1.
  EXPECT_EQ(run.Init(&DrvDevicePropertySheets, &header), 1);
  PROPSHEETUI_INFO_HEADER frame{};
  EXPECT_EQ(run.Call(&DrvDevicePropertySheets, PROPSHEETUI_REASON_GET_INFO_HEADER,
                     reinterpret_cast<LPARAM>(&frame)),
            1);
  EXPECT_EQ(frame.Flags, 6);
  EXPECT_EQ(frame.IconID, 64082u);
  // The header names no printer: the sheet is titled with the printer's own name.
  ASSERT_NE(frame.pTitle, nullptr);
  EXPECT_EQ(std::u16string(frame.pTitle), std::u16string(vel::test::kVeluiPrinterView()));
  // The printer data entries and the stored record are taken before the cancel, so anything the
  // cancel wrote would show as a difference.
  const auto before = vel::platform::spooler::DumpPrinterData(vel::test::kVeluiPrinterView());
  const auto record_before =
      vel::platform::spooler::GetPrinter(vel::test::kVeluiPrinterView())->devmode;
  SETRESULT_INFO result{};
  result.Result = CPSUI_CANCEL;
  EXPECT_EQ(run.Call(&DrvDevicePropertySheets, PROPSHEETUI_REASON_SET_RESULT,
                     reinterpret_cast<LPARAM>(&result)),
            1);
  EXPECT_EQ(run.info.Result, static_cast<ULONG_PTR>(CPSUI_CANCEL));
  // The dump is compared only by its number of entries, while the record is compared byte for
  // byte.
  EXPECT_EQ(vel::platform::spooler::DumpPrinterData(vel::test::kVeluiPrinterView()).size(),
            before.size());
  EXPECT_EQ(vel::platform::spooler::GetPrinter(vel::test::kVeluiPrinterView())->devmode,
            record_before);
  EXPECT_EQ(run.Call(&DrvDevicePropertySheets, PROPSHEETUI_REASON_DESTROY), 1);
}

}  // namespace
