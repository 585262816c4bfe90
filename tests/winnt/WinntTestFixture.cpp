// The fixture of the render module's library tests.
#include "tests/winnt/WinntTestFixture.h"

#include <filesystem>
#include <new>

#include "framework/core/GCharTranslator.h"
#include "framework/core/GPersistableLong.h"
#include "framework/core/GProviderRegistry.h"
#include "framework/output/GOutputPort.h"
#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/engine/EngineFixture.h"
#include "platform/spooler/PrinterStore.h"
#include "framework/core/GDriverServer.h"
#include "winnt/DdiEntries.h"
#include "winnt/GDeviceNT40.h"
#include "winnt/GFontUsageRegistry.h"
#include "winnt/GKernelModeOSServices.h"
#include "winnt/GSpoolerProvider.h"
#include "winnt/KernelRuntime.h"
#include "VelTargetPaths.h"

namespace vel::test {

namespace spooler = vel::platform::spooler;
namespace engine = vel::platform::engine;

// The session is named after the record's printer, driver and port, and a copy of the record is
// kept so that each GetPrinterKey call can hand out a fresh copy.
KeyedRenderDevice::KeyedRenderDevice(const GPrinterHandleRecord& key)
    : GDeviceSession(key.PrinterName(), key.DriverName(), key.PortName()), key_(key) {}

GPrinterKey* KeyedRenderDevice::GetPrinterKey() {
  // Each call returns a new heap copy that the caller owns; with nothrow, a failed allocation
  // gives null instead of throwing.
  return new (std::nothrow) GPrinterHandleRecord(key_);
}

// The handle is opened before BindDevice because the device handle is bound to it, and the render
// device's key then carries both the printer handle and the device handle, with an empty name
// string.
BoundPrinter::BoundPrinter(const std::u16string& name) {
  handle = spooler::OpenPrinterHandle(name, 0xF000C);  // all access
  engine::BindDevice(Hdev(), handle);
  device = std::make_unique<KeyedRenderDevice>(GPrinterHandleRecord(handle, RWWString(), Hdev()));
}

// Undoes the constructor in reverse: the render device goes first, while its device handle is
// still bound, and the printer handle is closed last.
BoundPrinter::~BoundPrinter() {
  device.reset();
  engine::UnbindDevice(Hdev());
  spooler::ClosePrinterHandle(handle);
}

namespace {

// The framework's unit locks and process-wide tables are made once, on first use, and live as long
// as the process (so that code running at unload still finds them). Before the first test this
// environment runs the module's paths once so that they exist; each test's ledger check then sees
// only what that test leaves behind.
class ProcessWideObjects : public ::testing::Environment {
 public:
  void SetUp() override {
    // The store holds only the "Warm-up" printer; the runtime is started for the warm-up and
    // stopped again, and the store reset, so the first test begins in the same state as every
    // later one.
    spooler::OpenStore("");
    spooler::PrinterRecord record;
    record.name = u"Warm-up";
    spooler::PutPrinter(record);
    StartKernelRuntime();
    auto* services = new GKernelModeOSServices;
    {
      BoundPrinter printer(u"Warm-up");
      GPersistableLong value(7);
      // Storing and loading a printer data object, opening an output channel through a registered
      // provider, and taking and releasing the code page translator each reach one of the
      // process-wide objects so that it is made here.
      static_cast<void>(services->StorePrinterDataObject(printer.device.get(), u"v", &value));
      delete services->LoadPrinterDataObject(printer.device.get(), u"v");
      GSpoolerProvider provider;
      GProviderRegistry& registry = GProviderRegistry::Instance();
      static_cast<void>(registry.Register(&provider, vel::kSpoolerProviderName));
      delete registry.OpenOutputChannel(printer.device.get(), nullptr, 0);
      // The provider is a local, so it is unregistered before the scope ends and the registry
      // keeps no pointer to it.
      static_cast<void>(registry.Unregister(vel::kSpoolerProviderName));
      static_cast<void>(GetCodePageTranslator());
      vel::ReleaseCodePageTranslator();
    }
    // The services are deleted after the bound printer's scope has closed and before the runtime
    // they were made under is stopped.
    delete services;
    StopKernelRuntime();
    spooler::ResetStore();
  }
};

// Registering at static initialisation hands the environment to the test framework, which runs its
// SetUp once before the first test.
[[maybe_unused]] ::testing::Environment* const g_process_wide_objects =
    ::testing::AddGlobalTestEnvironment(new ProcessWideObjects);

}  // namespace

void WinntTest::SetUp() {
  // The root is set first so that the drivers directory, the printer store and everything the test
  // writes end up in this test's own temporary directory.
  vel::platform::SetPlatformRoot(root_.Path().string());
  std::filesystem::create_directories(root_.Path() / "C" / "drivers");
  spooler::OpenStore("");
  for (const auto& [name, port] : {std::pair{u"Office", u"LPT1:"}, std::pair{u"Annex", u"LPT2:"}}) {
    spooler::PrinterRecord printer;
    printer.name = name;
    printer.driver_name = u"Vel Laser 4000";
    printer.port_name = port;
    printer.data_file = u"C:\\drivers\\vel4000.dat";
    ASSERT_TRUE(spooler::PutPrinter(printer));
  }
  // Failure switches, the call log and the ledgers are cleared on every SetUp, so a test starts
  // with nothing left over from the previous one.
  vel::platform::ClearFailures();
  vel::platform::ClearCallLog();
  engine::SetDebugPrintEcho(false);
  engine::ClearLedgers();
}

void WinntTest::StartModule() {
  // runtime_started_ lets TearDown stop the runtime only in tests that started it; the services
  // are made after the runtime is running.
  StartKernelRuntime();
  runtime_started_ = true;
  services_ = new GKernelModeOSServices;
}

void WinntTest::TearDown() {
  // Everything the test may still hold is released first (registry, services, runtime, store,
  // clock) and the ledgers are read last, so what these steps release is no longer counted as left
  // behind.
  vel::platform::ClearFailures();
  // The module deletes the font-usage registry (made by the first device cache) when it is
  // disabled; the library's tests do it here.
  GFontUsageRegistry::DestroyInstance();
  if (services_ != nullptr) {
    delete services_;
    services_ = nullptr;
  }
  if (runtime_started_) {
    StopKernelRuntime();
    runtime_started_ = false;
  }
  spooler::SetShortWriteAfter(-1);
  spooler::ResetStore();
  engine::ResetLocalTime();
  for (const std::string& problem : engine::LedgerProblems()) {
    ADD_FAILURE() << "ledger: " << problem;
  }
}

void OfficeTest::SetUp() {
  WinntTest::SetUp();
  StartModule();
  // The bound printer needs the runtime that StartModule has just started.
  office_ = std::make_unique<BoundPrinter>(u"Office");
}

void OfficeTest::TearDown() {
  // The bound printer is released before the base tear-down stops the runtime and checks the
  // ledgers.
  office_.reset();
  WinntTest::TearDown();
}

ModelDevice::ModelDevice(const std::filesystem::path& root) {
  vel::platform::SetPlatformRoot(root.string());
  spooler::OpenStore("");
  spooler::PrinterRecord record;
  record.name = u"Office";
  record.driver_name = u"vel-laser";
  record.port_name = u"LPT1:";
  const std::string data = std::string(VEL_MODELS_DIR) + "/pclxl.dat";
  record.data_file = std::u16string(data.begin(), data.end());
  // On failure the constructor returns with printer null and started false, and the destructor
  // checks both before undoing their steps.
  if (!spooler::PutPrinter(record)) {
    return;
  }
  printer = spooler::OpenPrinterHandle(u"Office", 8);
  engine::BindDevice(Hdev(), printer);
  DRVENABLEDATA enable{};
  // A render device is opened only when EnableDriver succeeds; the dynamic_cast gives null if the
  // driver server hands back a device of another type.
  started = vel::velgr::EnableDriver(0x20000, sizeof enable, &enable) != FALSE;
  if (started) {
    auto* key = new GPrinterHandleRecord(printer, RWWString(u"Office"), Hdev());
    device = dynamic_cast<GDeviceNT40*>(GetDriverServer()->OpenRenderDriver(key, &cookie));
  }
}

ModelDevice::~ModelDevice() {
  if (started) {
    vel::velgr::DisableDriver();
  }
  engine::UnbindDevice(Hdev());
  if (printer != nullptr) {
    spooler::ClosePrinterHandle(printer);
  }
  spooler::ResetStore();
}

// The buffer is zeroed and only the four fields flagged in dmFields are set; the print quality and
// the Y resolution both take dpi, so Devmode(1, 600) gives 600 in each with orientation 1.
std::vector<BYTE> Devmode(SHORT paper, SHORT dpi, SHORT orientation) {
  std::vector<BYTE> record(sizeof(DEVMODEW), 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(record.data());
  dm->dmSpecVersion = 0x0401;
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY | DM_YRESOLUTION;
  dm->dmPaperSize = paper;
  dm->dmOrientation = orientation;
  dm->dmPrintQuality = dpi;
  dm->dmYResolution = dpi;
  return record;
}

Bytes XlStreamOf(const std::vector<BYTE>& job) {
  const std::string text(job.begin(), job.end());
  const std::string enter = "@PJL ENTER LANGUAGE=PCLXL\r\n";
  const std::size_t start = text.find(enter);
  const std::size_t end =
      start == std::string::npos ? std::string::npos : text.find("\x1B%-12345X", start);
  if (end == std::string::npos) {
    return {};
  }
  return Bytes(job.begin() + static_cast<std::ptrdiff_t>(start + enter.size()),
               job.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace vel::test
