// velui's document sheet per run through DocumentPropertiesW and the scripted user, beside a
// memcpy of the 2884-byte DEVMODE record: OK on the first page, and every page shown before OK.
// The driver data file is removed once the first call has read it (the counter
// "data_file_reads_per_call" stays 0 while the sheets keep opening); "resource_loads_per_sheet"
// counts the loads of velres per run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "VelTargetPaths.h"
#include "bench/VeluiBenchPrinter.h"
#include "platform/CallLog.h"
#include "platform/win32/spoolui.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/winspool.h"

namespace {

constexpr char16_t kPrinter[] = u"Bench Laser";
constexpr char16_t kVelui[] = u"C:\\drivers\\velui.dll";
constexpr DWORD kSheetMode = DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER;

struct Host {
  HANDLE printer = nullptr;
  std::vector<std::uint8_t> record;
  std::string data_path;
};

Host& Setup() {
  static Host host = [] {
    Host made;
    made.data_path = vel::bench::MakeVeluiPrinter("bench_velui_sheet", kPrinter, kVelui);
    vel::platform::spooler::SetUserIsAdministrator(true);
    vel::platform::SetModuleFolder(VELRES_DIR, u"C:\\drivers");
    std::u16string name = kPrinter;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinterW(name.data(), &made.printer, &defaults);
    made.record.resize(2884);
    DocumentPropertiesW(nullptr, made.printer, name.data(),
                        reinterpret_cast<DEVMODEW*>(made.record.data()), nullptr, DM_OUT_BUFFER);
    // From here on every sheet works from what the first call read.
    std::filesystem::remove(made.data_path);
    return made;
  }();
  return host;
}

void BM_CopyRecord(benchmark::State& state) {
  vel::bench::CopyRecord(state, Setup().record);
}
BENCHMARK(BM_CopyRecord);

void RunSheets(benchmark::State& state, bool every_page) {
  Host& host = Setup();
  std::u16string name = kPrinter;
  std::vector<std::uint8_t> out(2884);
  vel::platform::ScriptedUser user;
  std::int64_t failures = 0;
  user.OnSheet([&](vel::platform::ScriptedUser& person) {
    if (every_page) {
      for (const char16_t* title : {u"Effects", u"Paper", u"Destination", u"Basics"}) {
        failures += person.ActivatePage(title) ? 0 : 1;
      }
    }
    failures += person.Ok() ? 0 : 1;
  });
  std::int64_t resource_loads = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    failures += DocumentPropertiesW(
                    nullptr, host.printer, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                    reinterpret_cast<DEVMODEW*>(host.record.data()), kSheetMode) != IDOK;
    // The stand-ins' call log would grow with every run: count what matters and drop it.
    for (const std::string& line : vel::platform::CallLogSnapshot()) {
      resource_loads += line.rfind("LoadLibraryW(velres", 0) == 0 ? 1 : 0;
    }
    vel::platform::ClearCallLog();
    ++runs;
  }
  state.counters["failures"] = static_cast<double>(failures);
  state.counters["data_file_reads_per_call"] = std::filesystem::exists(host.data_path) ? 1 : 0;
  state.counters["resource_loads_per_sheet"] =
      runs > 0 ? static_cast<double>(resource_loads) / static_cast<double>(runs) : 0;
}

void BM_DocumentSheetOkOnFirstPage(benchmark::State& state) {
  RunSheets(state, false);
}
BENCHMARK(BM_DocumentSheetOkOnFirstPage)->Unit(benchmark::kMillisecond);

void BM_DocumentSheetEveryPageThenOk(benchmark::State& state) {
  RunSheets(state, true);
}
BENCHMARK(BM_DocumentSheetEveryPageThenOk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
