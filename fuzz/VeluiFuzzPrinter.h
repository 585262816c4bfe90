// The printer that velui's fuzz targets drive: a printer of the default model in a fresh printer
// store under a folder of the temporary directory that the run removes as it ends, its
// configuration module velui loaded as the spooler loads it, and the record an application hands
// over, made from the fuzz bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FuzzTempRoot.h"
#include "framework/core/FrameworkClasses.h"
#include "framework/core/MPersistentComposite.h"
#include "platform/PathMap.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/loader.h"
#include "rw/RWError.h"
#include "tests/support/VeluiVirtualModule.h"
#include "tools/veldata/DriverData.h"

namespace vel::fuzz {

inline constexpr char16_t kFuzzPrinter[] = u"Fuzz Laser";
inline constexpr char16_t kFuzzVelui[] = u"C:\\drivers\\velui.dll";

inline void IgnoreErrors(const RWErrorBase&) {}

// Makes the store under the process's folder <temp>/<folder>_<pid> with the printer kFuzzPrinter,
// its driver data file written from the default model, and registers velui as its configuration
// module. Errors go nowhere: the targets feed bad input on purpose.
inline std::filesystem::path InstallFuzzPrinter(const char* folder) {
  SetErrorHook(&IgnoreErrors);
  GRegisterFrameworkClasses();
  const std::filesystem::path& root = ProcessTempRoot(folder);
  std::filesystem::create_directories(root / "C" / "drivers");
  vel::platform::SetPlatformRoot(root.string());
  vel::platform::spooler::OpenStore("");
  const std::unique_ptr<MPersistentComposite> model(
      vel::data::BuildModel(vel::data::kDefaultModel));
  // The data file by its host path, which the UI flavour's files open as it is.
  const std::string data_path = (root / "fuzz.gdd").string();
  vel::data::WriteDriverData(*model, data_path);
  vel::platform::spooler::PrinterRecord printer;
  printer.name = kFuzzPrinter;
  printer.driver_name = u"vel-laser";
  printer.port_name = u"LPT1:";
  printer.data_file = std::u16string(data_path.begin(), data_path.end());
  printer.config_file = kFuzzVelui;
  vel::platform::spooler::PutPrinter(printer);
  vel::platform::RegisterVirtualModule(vel::test::VeluiVirtualModule(kFuzzVelui));
  return root;
}

// The application's record: the input's bytes in a buffer of exactly dmSize + dmDriverExtra
// bytes, dmSize at least the 72 bytes that hold the two size words.
inline std::vector<std::uint8_t> ApplicationRecord(const std::uint8_t* data, std::size_t size) {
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

}  // namespace vel::fuzz
