// The settings area of a DEVMODE record (the 2560-byte blob of its private part) from arbitrary
// bytes, in a record of the default model that is sound in every other field. The record goes
// where such records go: as an application's record and as the printer's stored default, through
// the document sheet's open (velui, Cancel pressed) and through the DC's enable (velgr, loaded as
// the engine loads it, with a one-page document printed). Seeds hold settings areas that restore.
//
// An empty or damaged settings area gives the defaults: the sheet opens and the DC prints whatever
// the area holds, and nothing crashes or reads outside a buffer. The target aborts when a sheet
// does not open or a DC fails.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "VelTargetPaths.h"
#include "common/DevModeLayout.h"
#include "fuzz/VeluiFuzzPrinter.h"
#include "platform/CallLog.h"
#include "platform/PathMap.h"
#include "platform/engine/DriverHost.h"
#include "platform/engine/EngineFixture.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/loader.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/winspool.h"

// The drawing stand-in's journal (platform/win32/gdi/GdiFixture.h, whose drawing types clash with
// the engine's of the same names).
namespace vel::platform {
void ClearGdiJournal();
}  // namespace vel::platform

namespace {

namespace dm = vel::devmode;
namespace spooler = vel::platform::spooler;
using vel::fuzz::kFuzzPrinter;
using vel::platform::engine::DriverHost;

struct Host {
  HANDLE printer = nullptr;
  std::unique_ptr<DriverHost> velgr;
  std::vector<std::uint8_t> sound;  // the default record, its settings area stored
};

std::vector<std::uint8_t> DefaultRecord(HANDLE printer) {
  std::vector<std::uint8_t> record(dm::kRecordSize, 0);
  std::u16string name = kFuzzPrinter;
  if (DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(record.data()),
                          nullptr, DM_OUT_BUFFER) != IDOK ||
      record[dm::kBlobOffset] == 0) {
    std::abort();
  }
  return record;
}

Host& Setup() {
  static Host host = [] {
    vel::fuzz::InstallFuzzPrinter("fuzz_settings_area");
    vel::platform::engine::SetDebugPrintEcho(false);
    vel::platform::spooler::SetUserIsAdministrator(true);
    vel::platform::SetModuleFolder(VELRES_DIR, u"C:\\drivers");
    // velui and velres stay loaded: a module whose coverage counters the fuzzer reads must not be
    // unloaded when a sheet ends.
    if (LoadLibraryW(u"velui.dll") == nullptr || LoadLibraryW(u"velres") == nullptr) {
      std::abort();
    }
    Host made;
    std::u16string name = kFuzzPrinter;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinterW(name.data(), &made.printer, &defaults);
    std::string error;
    made.velgr = DriverHost::Load(VELGR_PATH, {}, &error);
    if (made.printer == nullptr || made.velgr == nullptr) {
      std::abort();
    }
    made.sound = DefaultRecord(made.printer);
    static vel::platform::ScriptedUser user;
    user.SetErrorSink([](const std::string&) {});
    user.OnSheet([](vel::platform::ScriptedUser& sheet) { (void)sheet.Cancel(); });
    return made;
  }();
  return host;
}

// The document sheet over the record (or over the printer's stored default when null) opens;
// Cancel closes it.
void OpenSheet(Host& host, std::vector<std::uint8_t>* record) {
  std::vector<std::uint8_t> output(dm::kRecordSize, 0);
  std::u16string name = kFuzzPrinter;
  const DWORD mode = DM_IN_PROMPT | DM_OUT_BUFFER | (record != nullptr ? DM_IN_BUFFER : 0);
  const LONG answer = DocumentPropertiesW(
      nullptr, host.printer, name.data(), reinterpret_cast<DEVMODEW*>(output.data()),
      record != nullptr ? reinterpret_cast<DEVMODEW*>(record->data()) : nullptr, mode);
  if (answer != IDCANCEL) {
    std::abort();
  }
}

// A DC over the record (none: the printer's stored default) is made and prints a page.
void PrintPage(Host& host, const std::vector<std::uint8_t>& record) {
  HANDLE printer = spooler::OpenPrinterHandle(kFuzzPrinter, 8);
  bool printed = false;
  {
    const auto dc = host.velgr->CreateDC({printer, kFuzzPrinter, u"LPT1:", record});
    printed = dc != nullptr && dc->StartDoc(u"Fuzz", 1) && dc->StartPage() && dc->EndPage() &&
              dc->EndDoc(0);
  }
  spooler::ClosePrinterHandle(printer);
  if (!printed) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Host& host = Setup();
  vel::platform::ClearCallLog();
  vel::platform::ClearGdiJournal();
  std::vector<std::uint8_t> record = host.sound;
  std::fill(record.begin() + dm::kBlobOffset, record.begin() + dm::kBlobOffset + dm::kBlobSize, 0);
  std::copy_n(data, std::min<std::size_t>(size, dm::kBlobSize), record.begin() + dm::kBlobOffset);

  std::vector<std::uint8_t> input = record;
  OpenSheet(host, &input);
  PrintPage(host, record);

  std::u16string name = kFuzzPrinter;
  if (!spooler::SetPrinterDevMode(name, record)) {
    std::abort();
  }
  OpenSheet(host, nullptr);
  PrintPage(host, {});
  (void)spooler::SetPrinterDevMode(name, host.sound);
  // The input's log lines go with it: an input that leaves more allocations than it frees makes
  // libFuzzer run it again and search the whole heap for leaks.
  vel::platform::ClearCallLog();
  vel::platform::ClearGdiJournal();
  return 0;
}
