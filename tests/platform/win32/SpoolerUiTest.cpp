// The spooler's side of the UI functions: the printer's configuration module is loaded, its
// export called with the caller's arguments, and freed again.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/CallLog.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/loader.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/text.h"
#include "platform/win32/winspool.h"

namespace {

namespace spooler = vel::platform::spooler;

// Serves both as the printer record's config_file and as the virtual module's path, so the
// spooler's load of the configuration module lands on the exports registered in SetUp.
constexpr char16_t kConfigPath[] = u"C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2\\velui.dll";

// One entry per export call, filled by Record; fields an export does not receive stay at their
// defaults, and mode also carries the capability, the DevQueryPrintEx level or the event number.
struct Seen {
  std::string call;
  HANDLE printer = nullptr;
  std::u16string name;
  DWORD mode = 0;
  DEVMODEW* output = nullptr;
};
// Kept at file scope because the exports are plain functions with fixed signatures and no context
// pointer; SetUp clears it so each test sees only its own calls.
std::vector<Seen> seen;
// Holds the load count sampled by the latest export call, so after a run of calls it reflects only
// the last one.
int loaded_during_call = 0;

void Record(const char* call, HANDLE printer, LPCWSTR name, DWORD mode, DEVMODEW* output) {
  // Sampled inside the export, while the spooler still holds the module; a count of 1 shows it was
  // loaded once for this call and not kept from an earlier one.
  HMODULE module = GetModuleHandleW(kConfigPath);
  loaded_during_call = vel::platform::ModuleLoadCount(module);
  // A null name becomes an empty string, since constructing std::u16string from a null pointer is
  // undefined.
  seen.push_back({call, printer, name != nullptr ? name : u"", mode, output});
}

LONG DocumentProperties(HWND,
                        HANDLE printer,
                        LPWSTR name,
                        DEVMODEW* output,
                        DEVMODEW*,
                        DWORD mode) {
  Record("DrvDocumentProperties", printer, name, mode, output);
  // Each export returns a distinct value so the test can tell that the spooler passed the module's
  // answer back unchanged.
  return 2884;
}
LONG AdvancedProperties(HWND, HANDLE printer, LPWSTR name, DEVMODEW* output, DEVMODEW*) {
  Record("DrvAdvancedDocumentProperties", printer, name, 0, output);
  return 1;
}
BOOL Properties(HWND, HANDLE printer) {
  Record("PrinterProperties", printer, nullptr, 0, nullptr);
  return TRUE;
}
DWORD Capabilities(HANDLE printer, LPWSTR name, WORD capability, void*, DEVMODEW*) {
  Record("DrvDeviceCapabilities", printer, name, capability, nullptr);
  // Capability 18 answers 999; any other gives 0xFFFFFFFF, which the test expects
  // DeviceCapabilitiesW to hand back as -1.
  return capability == 18 ? 999 : 0xFFFFFFFF;
}
BOOL ConvertDevMode(LPWSTR name, DEVMODEW*, DEVMODEW* output, LONG* needed, DWORD mode) {
  Record("DrvConvertDevMode", nullptr, name, mode, output);
  *needed = 2884;
  return TRUE;
}
BOOL QueryPrint(DEVQUERYPRINT_INFO* info) {
  // DevQueryPrintEx gets everything through the info record: its Level is logged as mode and its
  // devmode as output.
  Record("DevQueryPrintEx", info->hPrinter, nullptr, info->Level, info->pDevMode);
  return TRUE;
}
BOOL Upgrade(DWORD level, LPBYTE info) {
  // The upgrade record is read through a level-1 cast; the test passes level 1, so pPrinterName is
  // where the printer name lies.
  Record("DrvUpgradePrinter", nullptr,
         reinterpret_cast<DRIVER_UPGRADE_INFO_1W*>(info)->pPrinterName, level, nullptr);
  return TRUE;
}
BOOL PrinterEvent(LPWSTR name, INT event, DWORD, LPARAM) {
  Record("DrvPrinterEvent", nullptr, name, static_cast<DWORD>(event), nullptr);
  // Answers TRUE only for event 1, the event the test sends.
  return event == 1;
}

class Win32SpoolerUiTest : public testing::Test {
 protected:
  void SetUp() override {
    // The log and the printer store are shared globals, so both are cleared before every test.
    seen.clear();
    spooler::ResetStore();
    spooler::PrinterRecord printer;
    printer.name = u"QZ 6400";
    printer.driver_name = u"QZ Lumavert 6400";
    printer.port_name = u"LPT1:";
    // The store entry links the printer name to kConfigPath; this is how the UI calls find the
    // module to load.
    printer.config_file = kConfigPath;
    ASSERT_TRUE(spooler::PutPrinter(printer));
    vel::platform::VirtualModule module;
    module.path = kConfigPath;
    module.Export("DrvDocumentProperties", &DocumentProperties);
    module.Export("DrvAdvancedDocumentProperties", &AdvancedProperties);
    module.Export("PrinterProperties", &Properties);
    module.Export("DrvDeviceCapabilities", &Capabilities);
    module.Export("DrvConvertDevMode", &ConvertDevMode);
    module.Export("DevQueryPrintEx", &QueryPrint);
    module.Export("DrvUpgradePrinter", &Upgrade);
    module.Export("DrvPrinterEvent", &PrinterEvent);
    // Registration makes the loader resolve kConfigPath to this module without a file on disk;
    // exports are looked up by the names given here.
    vel::platform::RegisterVirtualModule(module);
    std::u16string name = u"QZ 6400";
    // OpenPrinterW takes a non-const name, hence the local string's data().
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
  }
  void TearDown() override {
    // The handle is closed while the store still holds the printer; ResetLoaderFixture also drops
    // any module a test registered itself.
    ClosePrinter(printer_);
    spooler::ResetStore();
    vel::platform::ResetLoaderFixture();
  }

  HANDLE printer_ = nullptr;
};

TEST_F(Win32SpoolerUiTest, UiCallsReachTheConfigurationModule) {
  std::u16string name = u"QZ 6400";
  DEVMODEW output{};
  // Mode 14 and &output must arrive in the module as given; 2884 is the module's own return value.
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), &output, nullptr, 14), 2884);
  EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, printer_, name.data(), &output, nullptr), 1);
  EXPECT_TRUE(PrinterProperties(nullptr, printer_));
  // DeviceCapabilitiesW is given a device and port name, not a handle, so the spooler must open
  // the printer itself.
  EXPECT_EQ(DeviceCapabilitiesW(u"QZ 6400", u"LPT1:", 18, nullptr, nullptr), 999);
  EXPECT_EQ(DeviceCapabilitiesW(u"QZ 6400", u"LPT1:", 77, nullptr, nullptr), -1);
  LONG needed = 0;
  EXPECT_TRUE(vel::platform::SpoolerConvertDevMode(name.data(), nullptr, &output, &needed, 4));
  EXPECT_EQ(needed, 2884);
  DEVQUERYPRINT_INFO query{sizeof(DEVQUERYPRINT_INFO), 1, printer_, &output, nullptr, 0, 0};
  EXPECT_TRUE(vel::platform::SpoolerDevQueryPrintEx(&query));
  std::u16string old_directory = u"C:\\old";
  DRIVER_UPGRADE_INFO_1W upgrade{name.data(), old_directory.data()};
  EXPECT_TRUE(
      vel::platform::SpoolerUpgradePrinter(name.data(), 1, reinterpret_cast<LPBYTE>(&upgrade)));
  EXPECT_TRUE(vel::platform::SpoolerPrinterEvent(name.data(), 1, 0, 0));

  const char* const expected[] = {"DrvDocumentProperties", "DrvAdvancedDocumentProperties",
                                  "PrinterProperties",     "DrvDeviceCapabilities",
                                  "DrvDeviceCapabilities", "DrvConvertDevMode",
                                  "DevQueryPrintEx",       "DrvUpgradePrinter",
                                  "DrvPrinterEvent"};
  // The list length is checked first so the loop below never reads past either array.
  ASSERT_EQ(seen.size(), std::size(expected));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].call, expected[i]);
  }
  EXPECT_EQ(seen[0].printer, printer_);
  EXPECT_EQ(seen[0].mode, 14u);
  EXPECT_EQ(seen[0].output, &output);
  EXPECT_EQ(seen[0].name, u"QZ 6400");
  // DeviceCapabilitiesW opens a handle of its own for the call.
  EXPECT_NE(seen[3].printer, nullptr);
  EXPECT_NE(seen[3].printer, printer_);
  // DevQueryPrintEx carries the caller's handle inside the query record, and it reaches the module
  // unchanged.
  EXPECT_EQ(seen[6].printer, printer_);
  EXPECT_EQ(seen[7].name, u"QZ 6400");
  // Loaded for the call and freed after it.
  EXPECT_EQ(loaded_during_call, 1);
  EXPECT_EQ(GetModuleHandleW(kConfigPath), nullptr);

  const auto log = vel::platform::CallLogSnapshot();
  // The call log records DeviceCapabilitiesW with its device name, capability and result in
  // exactly this text.
  EXPECT_NE(std::find(log.begin(), log.end(), "DeviceCapabilitiesW(QZ 6400, 18) = 999"), log.end());
}

TEST_F(Win32SpoolerUiTest, MissingModuleOrExportFails) {
  std::u16string name = u"QZ 6400";
  // A null handle is opened by the device name.
  EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, name.data(), nullptr, nullptr, 0), 2884);
  EXPECT_EQ(seen.back().name, u"QZ 6400");
  // The handle the spooler opened for the device name is non-null and is what the module receives.
  EXPECT_NE(seen.back().printer, nullptr);

  // From here the config path no longer resolves, so every UI call that needs the module must
  // fail.
  vel::platform::UnregisterVirtualModule(kConfigPath);
  SetLastError(0);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), nullptr, nullptr, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_FALSE(PrinterProperties(nullptr, printer_));
  // With the module already gone, ERROR_INVALID_HANDLE here shows the handle is checked before any
  // load is tried; &seen is an address that was never a printer handle.
  EXPECT_EQ(DocumentPropertiesW(nullptr, reinterpret_cast<HANDLE>(&seen), name.data(), nullptr,
                                nullptr, 0),
            -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // An unknown device name fails with -1.
  EXPECT_EQ(DeviceCapabilitiesW(u"Nobody", nullptr, 18, nullptr, nullptr), -1);

  vel::platform::VirtualModule bare;
  bare.path = kConfigPath;
  // A module with the right path but no exports: it loads, and the lookup of DrvPrinterEvent then
  // fails with ERROR_PROC_NOT_FOUND.
  vel::platform::RegisterVirtualModule(bare);
  EXPECT_FALSE(vel::platform::SpoolerPrinterEvent(name.data(), 1, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
}

}  // namespace
