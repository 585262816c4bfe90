// The printer of velui's benchmarks: a stand-in printer of the default model in a store under a
// temporary folder, its driver data file written there, and the velui code linked into the
// benchmark registered and loaded as its configuration module; and the copy of a record that the
// benchmarks show beside their figures.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkClasses.h"
#include "framework/core/MPersistentComposite.h"
#include "platform/PathMap.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/loader.h"
#include "tests/support/VeluiVirtualModule.h"
#include "tools/veldata/DriverData.h"

namespace vel::bench {

// Sets the platform up under the temporary folder `folder` and adds the printer `name` whose
// configuration module is `velui_path`: the driver data file's host path.
inline std::string MakeVeluiPrinter(const char* folder,
                                    const std::u16string& name,
                                    const std::u16string& velui_path) {
  GRegisterFrameworkClasses();
  const auto root = std::filesystem::temp_directory_path() / folder;
  std::filesystem::create_directories(root / "C" / "drivers");
  vel::platform::SetPlatformRoot(root.string());
  vel::platform::spooler::OpenStore("");
  const std::string data_path = (root / "bench.gdd").string();  // a host path, opened as it is
  const std::unique_ptr<MPersistentComposite> model(
      vel::data::BuildModel(vel::data::kDefaultModel));
  vel::data::WriteDriverData(*model, data_path);
  vel::platform::spooler::PrinterRecord printer;
  printer.name = name;
  printer.driver_name = u"vel-laser";
  printer.port_name = u"LPT1:";
  printer.data_file = std::u16string(data_path.begin(), data_path.end());
  printer.config_file = velui_path;
  vel::platform::spooler::PutPrinter(printer);
  vel::platform::RegisterVirtualModule(vel::test::VeluiVirtualModule(velui_path));
  LoadLibraryW(u"velui.dll");
  return data_path;
}

// The floor of work on a record: one copy of it per iteration.
inline void CopyRecord(benchmark::State& state, const std::vector<std::uint8_t>& record) {
  std::vector<std::uint8_t> out(record.size());
  for (auto _ : state) {
    std::memcpy(out.data(), record.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace vel::bench
