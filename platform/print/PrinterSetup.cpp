// A front end's driver folder and printer.
#include "platform/print/PrinterSetup.h"

#include <filesystem>

#include "platform/WideText.h"
#include "platform/spooler/PrinterStore.h"
#include "platform/win32/loader.h"

namespace vel::platform::print {

void UseDriverFolder(const std::string& host_folder) {
  SetModuleFolder(host_folder, kDriverFolder);
}

// Only the stem of the file name is kept: "lib/velui.so" gives "velui", so the result is
// kDriverFolder + "\\velui.dll". The directory and extension are dropped.
std::u16string DriverFolderName(const std::string& module_file) {
  const std::string stem = std::filesystem::path(module_file).stem().string();
  return std::u16string(kDriverFolder) + u"\\" + ToUtf16(stem) + u".dll";
}

std::optional<std::u16string> PreparePrinter(const PrinterChoice& choice, std::string* problem) {
  spooler::PrinterRecord record;
  // A stored record is the starting point. Only a printer the store lacks gets the default model
  // and port.
  if (std::optional<spooler::PrinterRecord> stored = spooler::GetPrinter(choice.name)) {
    record = *stored;
  } else {
    record.name = choice.name;
    record.driver_name = kDefaultModel;
    record.port_name = kDefaultPort;
  }
  if (choice.model) {
    record.driver_name = *choice.model;
  }
  if (choice.port) {
    record.port_name = *choice.port;
  }
  if (choice.data_file) {
    record.data_file = *choice.data_file;
  }
  if (choice.devmode) {
    record.devmode = *choice.devmode;
  }
  // The module names fill only empty fields, so a stored printer keeps the modules it already
  // names.
  if (record.driver_path.empty()) {
    record.driver_path = choice.render_module;
  }
  if (record.config_file.empty()) {
    record.config_file = choice.config_module;
  }
  // PutPrinter refuses an empty name or a DEVMODE that is not whole.
  if (!spooler::PutPrinter(record)) {
    if (problem != nullptr) {
      *problem = "the printer store refuses the printer '" + ToUtf8(choice.name) +
                 "' (is its DEVMODE dmSize + dmDriverExtra bytes long?)";
    }
    return std::nullopt;
  }
  // An update of a stored printer keeps the stored name's spelling, and this returns that
  // spelling.
  return record.name;
}

}  // namespace vel::platform::print
