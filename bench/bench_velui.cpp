// velui's exported functions per call, each beside a memcpy of the 2884-byte DEVMODE record:
// DrvConvertDevMode (CDM_CONVERT of a valid record), DrvDeviceCapabilities (DC_PAPERS) and
// DrvDocumentEvent (DOCUMENTEVENT_ENDPAGE without a watermark). The driver data file is removed
// once the first call has read it, so every later call shows that it needs no file read (the
// counter "data_file_reads_per_call" stays 0 while the answers stay right).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/VeluiBenchPrinter.h"
#include "platform/win32/winspool.h"
#include "winnt40/nt40qddi.h"

namespace {

constexpr char16_t kPrinter[] = u"Bench Laser";
constexpr char16_t kVelui[] = u"C:\\drivers\\velui.dll";

struct Host {
  HANDLE printer = nullptr;
  std::vector<std::uint8_t> record;
  std::string data_path;
};

Host& Setup() {
  static Host host = [] {
    Host made;
    made.data_path = vel::bench::MakeVeluiPrinter("bench_velui", kPrinter, kVelui);
    std::u16string name = kPrinter;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    OpenPrinterW(name.data(), &made.printer, &defaults);
    made.record.resize(2884);
    LONG needed = 2884;
    DrvConvertDevMode(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(made.record.data()),
                      &needed, CDM_DRIVER_DEFAULT);
    // From here on every answer comes from what the first call read.
    std::filesystem::remove(made.data_path);
    return made;
  }();
  return host;
}

void BM_CopyRecord(benchmark::State& state) {
  vel::bench::CopyRecord(state, Setup().record);
}
BENCHMARK(BM_CopyRecord);

void BM_ConvertDevMode(benchmark::State& state) {
  Host& host = Setup();
  std::u16string name = kPrinter;
  std::vector<std::uint8_t> out(2884);
  std::int64_t failures = 0;
  for (auto _ : state) {
    std::memcpy(out.data(), host.record.data(), out.size());
    LONG needed = 2884;
    failures +=
        DrvConvertDevMode(name.data(), reinterpret_cast<DEVMODEW*>(host.record.data()),
                          reinterpret_cast<DEVMODEW*>(out.data()), &needed, CDM_CONVERT) == 0;
  }
  state.counters["failures"] = static_cast<double>(failures);
  state.counters["data_file_reads_per_call"] = std::filesystem::exists(host.data_path) ? 1 : 0;
}
BENCHMARK(BM_ConvertDevMode);

void BM_DeviceCapabilitiesPapers(benchmark::State& state) {
  Host& host = Setup();
  std::u16string name = kPrinter;
  std::vector<WORD> papers(256);
  std::int64_t failures = 0;
  for (auto _ : state) {
    failures +=
        DrvDeviceCapabilities(host.printer, name.data(), DC_PAPERS, papers.data(), nullptr) == 0;
  }
  state.counters["failures"] = static_cast<double>(failures);
  state.counters["data_file_reads_per_call"] = 0;
}
BENCHMARK(BM_DeviceCapabilitiesPapers);

void BM_DocumentEventEndPage(benchmark::State& state) {
  Host& host = Setup();
  DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, nullptr, FALSE};
  DEVMODEW* out = nullptr;
  DrvDocumentEvent(host.printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, 0, &pre, 0, &out);
  DrvDocumentEvent(host.printer, nullptr, DOCUMENTEVENT_STARTDOCPOST, 0, nullptr, 0, nullptr);
  std::int64_t failures = 0;
  for (auto _ : state) {
    failures +=
        DrvDocumentEvent(host.printer, nullptr, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr) != 1;
  }
  DrvDocumentEvent(host.printer, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
  state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_DocumentEventEndPage);

}  // namespace

BENCHMARK_MAIN();
