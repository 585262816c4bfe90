// velui's document sheet opened over an application's record from arbitrary bytes: the settings
// being edited are restored from the record's private block (whatever it holds, the page modules
// of attribute 63 included), the pages are built, some are shown and OK or Cancel is pressed, so
// that the save and the copy out run over them. The first byte chooses: bit 0 OK (else Cancel),
// bits 1-3 how many pages are shown. The rest is the record, in a buffer of exactly dmSize +
// dmDriverExtra bytes as an application would allocate it.
//
// Nothing may crash, read or write outside a buffer, or end the process.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "VelTargetPaths.h"
#include "framework/core/FrameworkClasses.h"
#include "framework/core/MPersistentComposite.h"
#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/loader.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/winspool.h"
#include "rw/RWError.h"
#include "tests/support/VeluiVirtualModule.h"
#include "tools/veldata/DriverData.h"

namespace {

constexpr char16_t kPrinter[] = u"Fuzz Laser";
constexpr char16_t kVelui[] = u"C:\\drivers\\velui.dll";
const char16_t* const kTitles[] = {u"Effects", u"Paper", u"Destination", u"Basics"};

void IgnoreErrors(const RWErrorBase&) {}

struct Host {
  HANDLE printer = nullptr;
  vel::platform::ScriptedUser* user = nullptr;
  bool ok = false;
  int pages = 0;
};

Host& Setup() {
  static Host host = [] {
    SetErrorHook(&IgnoreErrors);
    GRegisterFrameworkClasses();
    const auto root = std::filesystem::temp_directory_path() / "fuzz_velui_sheet";
    std::filesystem::create_directories(root / "C" / "drivers");
    vel::platform::SetPlatformRoot(root.string());
    vel::platform::spooler::OpenStore("");
    vel::platform::spooler::SetUserIsAdministrator(true);
    vel::platform::SetModuleFolder(VELRES_DIR, u"C:\\drivers");
    const std::unique_ptr<MPersistentComposite> model(
        vel::data::BuildModel(vel::data::kDefaultModel));
    const std::string data_path = (root / "fuzz.gdd").string();
    vel::data::WriteDriverData(*model, data_path);
    vel::platform::spooler::PrinterRecord printer;
    printer.name = kPrinter;
    printer.driver_name = u"vel-laser";
    printer.port_name = u"LPT1:";
    printer.data_file = std::u16string(data_path.begin(), data_path.end());
    printer.config_file = kVelui;
    vel::platform::spooler::PutPrinter(printer);
    vel::platform::RegisterVirtualModule(vel::test::VeluiVirtualModule(kVelui));
    // velres stays loaded: a module whose coverage counters the fuzzer reads must not be
    // unloaded when a sheet ends.
    if (LoadLibraryW(u"velui.dll") == nullptr || LoadLibraryW(u"velres") == nullptr) {
      std::abort();
    }
    Host made;
    std::u16string name = kPrinter;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinterW(name.data(), &made.printer, &defaults);
    made.user = new vel::platform::ScriptedUser;
    made.user->SetErrorSink([](const std::string&) {});
    return made;
  }();
  return host;
}

// The application's record: the input's bytes in a buffer of its two size words.
std::vector<std::uint8_t> Record(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> header(72, 0);
  std::memcpy(header.data(), data, std::min<std::size_t>(size, header.size()));
  std::uint16_t dm_size = static_cast<std::uint16_t>(header[68] | header[69] << 8);
  const std::uint16_t extra = static_cast<std::uint16_t>(header[70] | header[71] << 8);
  if (dm_size < 72) {
    dm_size = 72;
    header[68] = 72;
    header[69] = 0;
  }
  std::vector<std::uint8_t> record(static_cast<std::size_t>(dm_size) + extra, 0);
  std::memcpy(record.data(), data, std::min(size, record.size()));
  std::memcpy(record.data() + 68, header.data() + 68, 2);
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  Host& host = Setup();
  vel::platform::ClearCallLog();
  host.ok = (data[0] & 1) != 0;
  host.pages = std::min<int>((data[0] >> 1) & 7, 4);
  host.user->OnSheet([&host](vel::platform::ScriptedUser& user) {
    for (int i = 0; i < host.pages; ++i) {
      (void)user.ActivatePage(kTitles[i]);
    }
    (void)(host.ok ? user.Ok() : user.Cancel());
  });
  std::vector<std::uint8_t> input = Record(data + 1, size - 1);
  std::vector<std::uint8_t> output(2884, 0);
  std::u16string name = kPrinter;
  DocumentPropertiesW(
      nullptr, host.printer, name.data(), reinterpret_cast<DEVMODEW*>(output.data()),
      reinterpret_cast<DEVMODEW*>(input.data()), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
  return 0;
}
