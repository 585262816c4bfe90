// What a front end that prints (the job player, the PDF printer) does before its first DC: the
// driver folder its modules are loaded from, and its printer in the spooler's store, kept as the
// store has it where the front end names nothing else.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/PlatformTypes.h"

namespace vel::platform::print {

// The printer driver folder. The spooler names a printer's modules by their paths in it, and the
// configuration module loads its resource module and page plug-ins by their names from it.
inline constexpr char16_t kDriverFolder[] = u"C:\\WINNT\\System32\\spool\\drivers\\w32x86\\2";

// Makes a host folder the driver folder: the modules named in it (the configuration module, the
// resource module) are the shared libraries of that folder.
void UseDriverFolder(const std::string& host_folder);

// The Windows name in the driver folder of a module file of the host ("velui.so" ->
// C:\...\2\velui.dll).
std::u16string DriverFolderName(const std::string& module_file);

// A front end's printer: the fields it sets; those left empty keep what the store holds for a
// printer of that name.
struct PrinterChoice {
  std::u16string name;
  std::optional<std::u16string> model;      // the driver (model) name
  std::optional<std::u16string> port;
  std::optional<std::u16string> data_file;  // the driver data file
  std::optional<std::vector<BYTE>> devmode;  // the printer's default DEVMODE
  std::u16string render_module;  // Windows names of the modules for a printer that has none
  std::u16string config_module;  // (empty: none)
};

// Defaults of a printer that the store does not hold yet.
inline constexpr char16_t kDefaultModel[] = u"vel-laser";
inline constexpr char16_t kDefaultPort[] = u"LPT1:";

// Adds the printer, or updates the one of that name with the fields the choice sets; the record
// as stored afterwards, or nullopt when the store refuses it (a DEVMODE that is not whole).
std::optional<std::u16string> PreparePrinter(const PrinterChoice& choice, std::string* problem);

}  // namespace vel::platform::print
