// velui's entry and exported functions: attach and detach, the document-DC table and the pin, the
// answers without an object, lock failures, and the built module as the spooler loads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "VelTargetPaths.h"
#include "framework/core/DriverError.h"
#include "framework/core/GDriverServer.h"
#include "framework/core/GOSServices.h"
#include "framework/core/GProviderRegistry.h"
#include "framework/core/MPersistentComposite.h"
#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/loader.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/text.h"
#include "platform/win32/user/compstui.h"
#include "tests/support/TempDir.h"
#include "tests/winnt40/VeluiFixture.h"
#include "tests/winnt40/VeluiTestSupport.h"
#include "tools/veldata/DriverData.h"
#include "winnt40/GUserModeOSServices.h"
#include "winnt40/nt40qddi.h"

namespace {

using vel::test::VeluiFixture;

class ExportsTest : public VeluiFixture {
 protected:
  // A create-DC event with an empty input and an output slot for a record. The driver's entry for
  // the handle is made here.
  INT CreateDc(HANDLE printer) {
    DOCEVENT_CREATEDCPRE input{nullptr, nullptr, nullptr, FALSE};
    DEVMODEW* output = nullptr;
    return DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof(input), &input,
                            sizeof(output), &output);
  }
  INT Event(HANDLE printer, INT event) {
    // An event with neither input nor output, which is how the page, document and delete-DC events
    // are sent.
    return DrvDocumentEvent(printer, nullptr, event, 0, nullptr, 0, nullptr);
  }
};

TEST_F(ExportsTest, AttachSetsUpAndDetachClearsAgain) {
  // Attaching registers the provider named "ORBAG 1.0" and logs a setlocale call with the ".ACP"
  // locale.
  EXPECT_NE(GProviderRegistry::Instance().FindByName("ORBAG 1.0"), nullptr);
  bool logged = false;
  for (const std::string& line : vel::platform::CallLogSnapshot()) {
    logged = logged || line == "setlocale(0, .ACP)";
  }
  EXPECT_TRUE(logged);

  // Detaching must undo both: the module reports itself detached and the provider is gone.
  FreeLibrary(velui_);
  velui_ = nullptr;
  EXPECT_FALSE(vel::velui::Attached());
  EXPECT_EQ(GProviderRegistry::Instance().FindByName("ORBAG 1.0"), nullptr);

  // Loading again must restore both, and an export that needs the driver server must then answer
  // the 2884-byte record size.
  velui_ = LoadLibraryW(u"velui.dll");
  ASSERT_NE(velui_, nullptr);
  EXPECT_TRUE(vel::velui::Attached());
  EXPECT_NE(GProviderRegistry::Instance().FindByName("ORBAG 1.0"), nullptr);
  std::u16string name = Name();
  EXPECT_EQ(DrvDocumentProperties(nullptr, nullptr, name.data(), nullptr, nullptr, 0), 2884);
}

TEST_F(ExportsTest, AttachFailsWithoutItsLock) {
  FreeLibrary(velui_);
  velui_ = nullptr;
  // With the semaphore's creation failing, the attach is refused and the load returns null, with
  // nothing registered.
  vel::platform::FailCalls("CreateSemaphoreW", 0, -1);
  EXPECT_EQ(LoadLibraryW(u"velui.dll"), nullptr);
  vel::platform::ClearFailures();
  EXPECT_FALSE(vel::velui::Attached());
  EXPECT_EQ(GProviderRegistry::Instance().FindByName("ORBAG 1.0"), nullptr);
}

TEST_F(ExportsTest, DocumentDcsPinTheModuleUntilTheirLastDelete) {
  HANDLE printer = OpenPrinter();
  // The load count before any DC is the baseline, and the pin must add exactly one load and later
  // give exactly one back.
  const int loads = vel::platform::ModuleLoadCount(velui_);
  EXPECT_EQ(CreateDc(printer), 1);
  EXPECT_EQ(vel::velui::DocumentDcCount(), 1u);
  EXPECT_EQ(vel::platform::ModuleLoadCount(velui_), loads + 1);
  // A second create on the same handle replaces the entry rather than adding one, so neither the
  // count nor the load changes.
  EXPECT_EQ(CreateDc(printer), 1);  // the same handle: the entry takes the new object
  EXPECT_EQ(vel::velui::DocumentDcCount(), 1u);
  EXPECT_EQ(vel::platform::ModuleLoadCount(velui_), loads + 1);
  // The last delete ends the entry and drops the pin, bringing the load count back to the
  // baseline.
  EXPECT_EQ(Event(printer, DOCUMENTEVENT_DELETEDC), 0);
  EXPECT_EQ(vel::velui::DocumentDcCount(), 0u);
  EXPECT_EQ(vel::velui::PinnedModule(), nullptr);
  EXPECT_EQ(vel::platform::ModuleLoadCount(velui_), loads);
  EXPECT_EQ(Event(printer, DOCUMENTEVENT_STARTPAGE), -1);  // gone with its DC
}

// The user-mode services, except that a printer's object can be refused: the driver server then
// has no object to open.
class RefusingServices : public GUserModeOSServices {
 public:
  // With `refuse` set, no UI object is made for any printer key; otherwise the call is passed to
  // the base services.
  GDeviceSession* CreateUIDriverObject(const GPrinterKey& key) override {
    return refuse ? nullptr : GUserModeOSServices::CreateUIDriverObject(key);
  }
  bool refuse = false;
};

TEST_F(ExportsTest, ADcWithoutAnObjectKeepsNoEntryAndNoPin) {
  // The module attaches to services that can refuse objects.
  FreeLibrary(velui_);
  // The old services are deleted before the new ones are made; the assertion below expects the
  // module to attach to these new services.
  vel::DeleteOSServices();
  auto* services = new RefusingServices;
  velui_ = LoadLibraryW(u"velui.dll");
  ASSERT_NE(velui_, nullptr);
  ASSERT_EQ(GetOSServices(), services);
  GDriverServer* server = GetDriverServer();
  ASSERT_NE(server, nullptr);
  const int loads = vel::platform::ModuleLoadCount(velui_);
  HANDLE first = OpenPrinter();
  HANDLE second = OpenPrinter();

  ASSERT_EQ(CreateDc(first), 1);
  EXPECT_EQ(vel::velui::PinnedModule(), velui_);
  // The object count taken while the first DC lives, so the loss of that DC's object shows as one
  // fewer.
  const std::uint32_t objects = server->UICount();
  services->refuse = true;
  // Closed objects go at once: no spare stands in for a refused one.
  server->DisableSpares();
  // A second DC of the handle without an object: the first DC's entry, object and pin go too.
  EXPECT_EQ(CreateDc(first), -1);
  EXPECT_EQ(vel::velui::DocumentDcCount(), 0u);
  EXPECT_EQ(vel::velui::PinnedModule(), nullptr);
  EXPECT_EQ(vel::platform::ModuleLoadCount(velui_), loads);
  EXPECT_EQ(server->UICount(), objects - 1);
  // Both events then fail (-1), since the handle has no entry left.
  for (INT event : {DOCUMENTEVENT_STARTPAGE, DOCUMENTEVENT_DELETEDC}) {
    EXPECT_EQ(Event(first, event), -1) << event;
  }
  // A handle never seen: nothing is kept at all.
  EXPECT_EQ(CreateDc(second), -1);
  EXPECT_EQ(vel::velui::DocumentDcCount(), 0u);
  EXPECT_EQ(vel::velui::PinnedModule(), nullptr);
  EXPECT_EQ(vel::platform::ModuleLoadCount(velui_), loads);

  // With objects allowed again, a DC on the second handle works and its delete returns the load
  // count to the baseline.
  services->refuse = false;
  EXPECT_EQ(CreateDc(second), 1);
  EXPECT_EQ(Event(second, DOCUMENTEVENT_DELETEDC), 0);
  EXPECT_EQ(vel::platform::ModuleLoadCount(velui_), loads);
}

TEST_F(ExportsTest, EventsOfAHandleNeverSeenAnswerFailure) {
  HANDLE printer = OpenPrinter();
  // A handle that never had a create-DC gets -1 for every event, and no entry is made for it.
  for (INT event : {DOCUMENTEVENT_STARTDOC, DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_DELETEDC}) {
    EXPECT_EQ(Event(printer, event), -1) << event;
  }
  EXPECT_EQ(vel::velui::DocumentDcCount(), 0u);
}

TEST_F(ExportsTest, WithoutAnObjectEachExportAnswersItsFailure) {
  // Detached, the module has no driver server to ask.
  FreeLibrary(velui_);
  velui_ = nullptr;
  std::u16string name = Name();
  HANDLE printer = OpenPrinter();
  // Counting and size exports answer 0, while the event and property-sheet exports answer -1.
  EXPECT_EQ(DrvDeviceCapabilities(printer, name.data(), DC_PAPERS, nullptr, nullptr), 0u);
  EXPECT_EQ(DrvDocumentProperties(nullptr, printer, name.data(), nullptr, nullptr, 0), 0);
  EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, printer, name.data(), nullptr, nullptr), 0);
  LONG needed = 2884;
  EXPECT_EQ(DrvConvertDevMode(name.data(), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT), 0);
  DEVQUERYPRINT_INFO query{};
  query.cbSize = sizeof(query);
  query.Level = 1;
  query.hPrinter = printer;
  EXPECT_EQ(DevQueryPrintEx(&query), 0);
  EXPECT_EQ(DevQueryPrintEx(nullptr), 0);
  std::u16string old_directory = u"C:\\old";
  DRIVER_UPGRADE_INFO_1W upgrade{name.data(), old_directory.data()};
  EXPECT_EQ(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&upgrade)), 0);
  EXPECT_EQ(DrvPrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0), 0);
  EXPECT_EQ(DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr),
            -1);
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, 0), -1);
  EXPECT_EQ(DrvDevicePropertySheets(nullptr, 0), -1);
  PROPSHEETUI_INFO info{};
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  EXPECT_EQ(DrvDevicePropertySheets(&info, 0), -1);  // no header
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof(header);
  header.hPrinter = printer;
  info.lParamInit = reinterpret_cast<LPARAM>(&header);
  // With a header present, the document sheet answers 0 instead of -1, for GET_INFO_HEADER and for
  // INIT alike.
  EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), 0);
  info.Reason = PROPSHEETUI_REASON_INIT;
  EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), 0);
}

TEST_F(ExportsTest, UpgradeChecksItsArguments) {
  std::u16string name = Name();
  std::u16string old_directory = u"C:\\old";
  DRIVER_UPGRADE_INFO_1W upgrade{name.data(), old_directory.data()};
  DRIVER_UPGRADE_INFO_1W no_directory{name.data(), nullptr};
  struct Case {
    DWORD level;
    DRIVER_UPGRADE_INFO_1W* info;
  };
  // Three cases: level 2, a null info and a null old directory. Each is refused with the same last
  // error.
  for (const Case& c : {Case{2, &upgrade}, Case{1, nullptr}, Case{1, &no_directory}}) {
    SetLastError(0);
    EXPECT_EQ(DrvUpgradePrinter(c.level, reinterpret_cast<LPBYTE>(c.info)), 0);
    EXPECT_EQ(GetLastError(), 87u);
  }
}

using ExportsDeathTest = ExportsTest;

TEST_F(ExportsDeathTest, LockFailuresEndTheProcess) {
  // The "threadsafe" style runs each death statement in a fresh run of the test binary, so the
  // failures set inside never reach this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  HANDLE printer = OpenPrinter();
  // A failing wait on the lock must end the process; the empty pattern accepts any output.
  EXPECT_DEATH(
      {
        vel::platform::FailCalls("WaitForSingleObject", 0, -1);
        Event(printer, DOCUMENTEVENT_STARTPAGE);
      },
      "");
  // A failing release of the lock must end the process as well.
  EXPECT_DEATH(
      {
        vel::platform::FailCalls("ReleaseSemaphore", 0, -1);
        Event(printer, DOCUMENTEVENT_STARTPAGE);
      },
      "");
}

// --- The built module --------------------------------------------------------------------------

std::set<std::string> DefinedExports(const std::string& path) {
  std::set<std::string> names;
  // `nm -D --defined-only` lists each dynamic symbol the file defines, one per line, as address,
  // type letter and name.
  const std::string command = "nm -D --defined-only " + path;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  if (pipe == nullptr) {
    return names;
  }
  char line[512];
  while (std::fgets(line, sizeof(line), pipe.get()) != nullptr) {
    std::string text(line);
    // The line ending is trimmed first, so the name taken after the last space carries no '\r' or
    // '\n'.
    const auto end = text.find_last_not_of("\r\n");
    text = text.substr(0, end + 1);
    const auto space = text.rfind(' ');
    // The type letter is the single character just before the last space.
    const std::string kind = text.substr(space - 1, 1);
    // Only text, data, read-only, bss and weak symbols are kept, so symbols of any other type
    // letter are not counted.
    if (kind == "T" || kind == "D" || kind == "R" || kind == "B" || kind == "W") {
      names.insert(text.substr(space + 1));
    }
  }
  return names;
}

TEST(VeluiModuleTest, ExportsExactlyTheDriverFunctionsAndThePagePlugInInterface) {
  // The path is the build's module folder plus "velui" and the platform's module suffix.
  const std::string path = std::string(VELUI_MODULE_DIR) + "/velui" +
                           vel::platform::ModuleFileSuffix();
  // Exactly this set: any export added or removed makes the sets differ.
  EXPECT_EQ(DefinedExports(path),
            (std::set<std::string>{"DllMain", "DrvDeviceCapabilities", "DrvDocumentProperties",
                                   "DrvAdvancedDocumentProperties", "PrinterProperties",
                                   "DrvDocumentPropertySheets", "DrvConvertDevMode",
                                   "DrvDevicePropertySheets", "DevQueryPrintEx",
                                   "DrvUpgradePrinter", "DrvPrinterEvent", "DrvDocumentEvent",
                                   "UI_INTERFACEVERSION", "UI_INITIALIZE", "UI_DESTROY",
                                   "UI_CONFIGTOSETTINGS", "UI_SETTINGSTOCONFIG",
                                   "VelModuleDescriptor"}));
}

}  // namespace

namespace {

// The built module as the spooler loads it: the printer's configuration module is a copy of
// velui's file, loaded for each call through the spooler's forwarders.
TEST(VeluiModuleTest, LoadedThroughThePrintersConfigurationModule) {
  vel::test::TempDir root;
  // Everything this test touches, including the drivers folder, the spooler store and the data
  // file, lives under a fresh temporary root.
  vel::platform::SetPlatformRoot(root.Path().string());
  std::filesystem::create_directories(root.Path() / "C" / "drivers");
  vel::platform::spooler::OpenStore((root.Path() / "state").string());
  vel::platform::SetModuleFolder(VELRES_DIR, vel::test::kDriverFolder);
  const std::string suffix = vel::platform::ModuleFileSuffix();
  // The module copy is placed in root/C/drivers, the folder that the printer's configuration path
  // below names.
  std::filesystem::copy_file(std::string(VELUI_MODULE_DIR) + "/velui" + suffix,
                             root.Path() / "C" / "drivers" / ("velui" + suffix));
  const std::unique_ptr<MPersistentComposite> model(
      vel::data::BuildModel(vel::data::kDefaultModel));
  const std::string data_path = root.File("vel-laser.dat");
  ASSERT_TRUE(vel::data::WriteDriverData(*model, data_path));
  vel::platform::spooler::PrinterRecord printer;
  printer.name = u"Vel Laser";
  printer.driver_name = u"vel-laser";
  printer.port_name = u"LPT1:";
  printer.data_file = std::u16string(data_path.begin(), data_path.end());
  // The spooler loads its configuration module from this path on each forwarded call.
  printer.config_file = u"C:\\drivers\\velui.dll";
  ASSERT_TRUE(vel::platform::spooler::PutPrinter(printer));

  std::u16string name = u"Vel Laser";
  // Both calls go only through the spooler's forwarders, which load the copy and answer the record
  // size and the model's paper count.
  EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, name.data(), nullptr, nullptr, 0), 2884);
  EXPECT_EQ(DeviceCapabilitiesW(name.c_str(), u"LPT1:", DC_PAPERS, nullptr, nullptr),
            static_cast<INT>(vel::data::FactsOf(vel::data::kDefaultModel).papers));
  // The loader and the store are reset so later tests do not see this printer or its loaded
  // module.
  vel::platform::ResetLoaderFixture();
  vel::platform::spooler::ResetStore();
}

}  // namespace
