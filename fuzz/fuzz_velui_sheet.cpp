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
#include "fuzz/VeluiFuzzPrinter.h"
#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/loader.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/winspool.h"
#include "rw/RWError.h"
#include "tests/support/VeluiVirtualModule.h"
#include "tools/veldata/DriverData.h"

namespace {

using vel::fuzz::kFuzzPrinter;
const char16_t* const kTitles[] = {u"Effects", u"Paper", u"Destination", u"Basics"};

struct Host {
  HANDLE printer = nullptr;
  vel::platform::ScriptedUser* user = nullptr;
  bool ok = false;
  int pages = 0;
};

Host& Setup() {
  static Host host = [] {
    vel::fuzz::InstallFuzzPrinter("fuzz_velui_sheet");
    vel::platform::spooler::SetUserIsAdministrator(true);
    vel::platform::SetModuleFolder(VELRES_DIR, u"C:\\drivers");
    // velres stays loaded: a module whose coverage counters the fuzzer reads must not be
    // unloaded when a sheet ends.
    if (LoadLibraryW(u"velui.dll") == nullptr || LoadLibraryW(u"velres") == nullptr) {
      std::abort();
    }
    Host made;
    std::u16string name = kFuzzPrinter;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinterW(name.data(), &made.printer, &defaults);
    made.user = new vel::platform::ScriptedUser;
    made.user->SetErrorSink([](const std::string&) {});
    return made;
  }();
  return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  Host& host = Setup();
  vel::platform::ClearCallLog();
  vel::platform::ClearGdiJournal();
  host.ok = (data[0] & 1) != 0;
  host.pages = std::min<int>((data[0] >> 1) & 7, 4);
  host.user->OnSheet([&host](vel::platform::ScriptedUser& user) {
    for (int i = 0; i < host.pages; ++i) {
      (void)user.ActivatePage(kTitles[i]);
    }
    (void)(host.ok ? user.Ok() : user.Cancel());
  });
  std::vector<std::uint8_t> input = vel::fuzz::ApplicationRecord(data + 1, size - 1);
  std::vector<std::uint8_t> output(2884, 0);
  std::u16string name = kFuzzPrinter;
  DocumentPropertiesW(
      nullptr, host.printer, name.data(), reinterpret_cast<DEVMODEW*>(output.data()),
      reinterpret_cast<DEVMODEW*>(input.data()), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
  // The input's log lines go with it: an input that leaves more allocations than it frees makes
  // libFuzzer run it again and search the whole heap for leaks.
  vel::platform::ClearCallLog();
  vel::platform::ClearGdiJournal();
  return 0;
}
