// The DEVMODE record of the document settings on the fixture model's driver object: MatchesRecord
// and CopyOut beside a memcpy of the 2884-byte record; Validate and MergePublic of a record that
// flags every field; StoreSettings then RestoreSettings of the default settings composite. The
// counter "forms" is the number of spooler form enumerations per call.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/DevModeLayout.h"
#include "common/GDocumentSettings.h"
#include "framework/core/FrameworkClasses.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GResourceMapping.h"
#include "framework/core/GResourceMappingList.h"
#include "framework/core/MPersistentComposite.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/winspool.h"
#include "tools/veldata/DriverData.h"
#include "winnt40/GUIDriverObject.h"
#include "winnt40/GUserModeOSServices.h"

namespace {

// Builds the shared driver object once, on the first call, and returns the same object on every
// later call; it is never deleted. The order matters: framework classes are registered, the store
// is opened and the printer "Bench" is put there, and user-mode services are started before the
// printer is opened and the object is filled from the "vel-laser" model. Every benchmark here uses
// this one object, so settings written by one benchmark are still there for the next.
GUIDriverObject& Object() {
  static GUIDriverObject* object = [] {
    GRegisterFrameworkClasses();
    vel::platform::spooler::OpenStore("");
    vel::platform::spooler::PrinterRecord printer;
    printer.name = u"Bench";
    printer.driver_name = u"vel-laser";
    vel::platform::spooler::PutPrinter(printer);
    vel::StartUserModeServices();
    HANDLE handle = nullptr;
    OpenPrinterW(u"Bench", &handle, nullptr);
    auto* made = new GUIDriverObject(handle, u"Bench", u"vel-laser", u"LPT1:");
    const std::unique_ptr<MPersistentComposite> model(vel::data::BuildModel("vel-laser"));
    vel::data::FillSession(*made, *model);
    return made;
  }();
  return *object;
}

// The ten field flags that EveryFieldRecord ORs into the settings' own record before copying it
// out.
constexpr DWORD kEveryField = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE |
                              DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION |
                              DM_COLLATE | DM_FORMNAME;

// The settings' record with every field flagged and valid, as an application hands it back.
std::vector<std::uint8_t> EveryFieldRecord(GDocumentSettings& settings) {
  // These writes go into the settings' own record, not into a copy, so the shared document
  // settings keep these values for every later benchmark.
  DEVMODEW& own = *settings.GetRecord();
  own.dmFields |= kEveryField;
  own.dmOrientation = 1;
  own.dmPaperSize = 1;
  own.dmCopies = 1;
  // The source is the DEVMODE id of the first tray mapping, so the record names a tray that the
  // filled model knows.
  own.dmDefaultSource = static_cast<SHORT>(
      dynamic_cast<GResourceMapping*>(Object().GetTrayMappingList()->ChildAt(0))->GetDevModeId());
  own.dmPrintQuality = 600;
  own.dmYResolution = 600;
  own.dmCollate = 1;
  std::vector<std::uint8_t> bytes(vel::devmode::kRecordSize);
  // The record is copied out in full, and then three fields of the copy are changed. The copy
  // therefore differs from the settings' own record (orientation 1 to 2, copies 1 to 3, and a
  // duplex value), and MatchesRecord and MergePublic see changed fields rather than an identical
  // record.
  settings.CopyOut(reinterpret_cast<DEVMODEW*>(bytes.data()));
  auto* in = reinterpret_cast<DEVMODEW*>(bytes.data());
  in->dmOrientation = 2;
  in->dmCopies = 3;
  in->dmDuplex = 2;
  return bytes;
}

// Reports form enumerations per iteration. For example, if the count rises from 40 to 1040 over
// 1000 iterations, "forms" is 1.
void ReportForms(benchmark::State& state, std::uint32_t before) {
  state.counters["forms"] = benchmark::Counter(
      static_cast<double>(Object().FormEnumerations() - before) /
      static_cast<double>(state.iterations()));
}

// The floor for the record benchmarks: a plain copy of kRecordSize bytes, with the copy kept from
// being optimised away.
void BM_MemcpyRecord(benchmark::State& state) {
  std::vector<std::uint8_t> from(vel::devmode::kRecordSize, 1);
  std::vector<std::uint8_t> to(vel::devmode::kRecordSize);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyRecord);

// The record is built once, outside the timing, so only the comparison is timed.
void BM_MatchesRecord(benchmark::State& state) {
  GDocumentSettings& settings = *Object().GetDocumentSettings();
  const std::vector<std::uint8_t> record = EveryFieldRecord(settings);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        settings.MatchesRecord(reinterpret_cast<const DEVMODEW*>(record.data())));
  }
}
BENCHMARK(BM_MatchesRecord);

void BM_CopyOut(benchmark::State& state) {
  GDocumentSettings& settings = *Object().GetDocumentSettings();
  std::vector<std::uint8_t> to(vel::devmode::kRecordSize);
  for (auto _ : state) {
    settings.CopyOut(reinterpret_cast<DEVMODEW*>(to.data()));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyOut);

void BM_Validate(benchmark::State& state) {
  GDocumentSettings& settings = *Object().GetDocumentSettings();
  const std::vector<std::uint8_t> record = EveryFieldRecord(settings);
  // The count is read after EveryFieldRecord, so enumerations made while building the record are
  // not counted.
  const std::uint32_t before = Object().FormEnumerations();
  std::uint32_t bits = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        settings.Validate(nullptr, reinterpret_cast<const DEVMODEW*>(record.data()), 1, &bits));
  }
  ReportForms(state, before);
  // bits is checked only once, after the loop, and a nonzero value marks the whole run as failed.
  if (bits != 0) {
    state.SkipWithError("the record does not validate");
  }
}
BENCHMARK(BM_Validate);

void BM_MergePublic(benchmark::State& state) {
  GDocumentSettings& settings = *Object().GetDocumentSettings();
  const std::vector<std::uint8_t> record = EveryFieldRecord(settings);
  const std::uint32_t before = Object().FormEnumerations();
  // size receives MergePublic's output through the pointer on each call; the benchmark does not
  // read it.
  std::uint32_t size = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        settings.MergePublic(reinterpret_cast<const DEVMODEW*>(record.data()), &size));
  }
  ReportForms(state, before);
}
BENCHMARK(BM_MergePublic);

void BM_StoreThenRestoreSettings(benchmark::State& state) {
  GDocumentSettings& settings = *Object().GetDocumentSettings();
  // The defaults are built once and owned here. Each iteration stores them and then restores a new
  // composite, which is freed at the end of that iteration inside the timing.
  const std::unique_ptr<GAttributeComposite> defaults(Object().CreateDefaultAttributes());
  const std::uint32_t before = Object().FormEnumerations();
  for (auto _ : state) {
    settings.StoreSettings(defaults.get());
    const std::unique_ptr<GAttributeComposite> restored(settings.RestoreSettings());
    benchmark::DoNotOptimize(restored.get());
  }
  ReportForms(state, before);
}
BENCHMARK(BM_StoreThenRestoreSettings);

}  // namespace
